#include "wm/spawn.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "common/utf8.h"
#include "config/files.h"
#include "log.h"

extern char** environ;

namespace halvane::wm {

namespace {
constexpr std::string_view TARGET = "halvane::wm";
}

void spawn(std::string_view command) {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // Whatever a library opened without close-on-exec must not reach the command.
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    // The window manager ignores SIGPIPE and SIGXFSZ; ignored dispositions
    // survive exec, so give the child the defaults back, and no blocked signals.
    sigset_t def, empty;
    sigemptyset(&def);
    sigaddset(&def, SIGPIPE);
    sigaddset(&def, SIGXFSZ);
    sigemptyset(&empty);
    posix_spawnattr_setsigdefault(&attr, &def);
    posix_spawnattr_setsigmask(&attr, &empty);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    std::string cmd(command);
    char arg0[] = "sh";
    char arg1[] = "-c";
    char arg2[] = "sh -c \"$1\" &";
    char arg3[] = "sh";
    char* argv[] = {arg0, arg1, arg2, arg3, cmd.data(), nullptr};
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, "sh", &actions, &attr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) {
        log::warn(TARGET, "failed to spawn '{}': {}", command, std::strerror(rc));
        return;
    }
    // The outer shell only forks the inner one and exits; reaping it leaves the
    // command to init.
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
}

std::string startup_command(std::string_view path) {
    std::string quoted;
    for (char c : path) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return "exec sh '" + quoted + "'";
}

void run_startup_script(bool restarted) {
    // A restarted image adopts the session the script already set up.
    if (restarted) {
        log::info(TARGET, "restart: skipping startup script");
        return;
    }
    run_startup_script_in(config::config_dir());
}

void run_startup_script_in(const std::optional<std::filesystem::path>& config_dir) {
    if (!config_dir) return;
    std::filesystem::path script = *config_dir / "startup";
    std::string text = utf8::sanitize(script.native());
    struct stat st {};
    if (::stat(script.c_str(), &st) != 0) {
        log::info(TARGET, "no startup script at {}", text);
        return;
    }
    log::info(TARGET, "running startup script {}", text);
    spawn(startup_command(text));
}

}  // namespace halvane::wm
