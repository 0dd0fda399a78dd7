/*
 * Tests that spawn runs a command line through the shell, detached and with its standard streams
 * on the null device. The command gets no inherited descriptors or ignored signals, and the caller
 * is left with no child to reap. Other tests cover startup_command quoting a path for sh,
 * run_startup_script_in running a startup script that need not be executable, and what gets logged
 * when a spawn fails or the script is missing. A detached command reports back only through a file
 * in a TempDir, so its results are read with wait_for_file. Log lines are caught by a LogCapture
 * for as long as it lives.
 */
#include "wm/spawn.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "log.h"

namespace halvane::wm {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// mkdtemp fills in the XXXXXX in place to make a fresh directory, and the destructor removes the
// whole tree, so each test's files go with it.
struct TempDir {
    fs::path path;
    TempDir() {
        std::string tmpl = (fs::temp_directory_path() / "spawn-test-XXXXXX").string();
        path = ::mkdtemp(tmpl.data());
    }
    ~TempDir() { fs::remove_all(path); }
};

std::string slurp(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Commands run detached, so their output shows up a little later.
std::string wait_for_file(const fs::path& p) {
    // Polls 500 times 10 ms apart, about five seconds, and accepts the contents only once they end
    // in a newline so that half-written output is not taken. After that it returns whatever is
    // there so that the failing expectation shows it.
    for (int i = 0; i < 500; ++i) {
        std::string s = slurp(p);
        if (!s.empty() && s.back() == '\n') return s;
        std::this_thread::sleep_for(10ms);
    }
    return slurp(p);
}

TEST(Spawn, ShellSyntaxWorksAsTyped) {
    TempDir d;
    auto out = d.path / "out";
    spawn("printf 'a b\\nc\\n' | grep c && echo ok > '" + out.string() + "' 2>&1");
    EXPECT_EQ(wait_for_file(out), "ok\n");
}

TEST(Spawn, LeavesNoChildAndNoInheritedState) {
    TempDir d;
    auto out = d.path / "out";
    // A descriptor opened without close-on-exec, and SIGPIPE and SIGXFSZ
    // ignored as in the window manager: none may reach the command.
    int fd = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(fd, 0);
    ASSERT_GE(::dup2(fd, 57), 0);
    auto old_pipe = std::signal(SIGPIPE, SIG_IGN);
    auto old_xfsz = std::signal(SIGXFSZ, SIG_IGN);
    // $$ is the shell run for the command, so /proc/$$ shows what that shell inherited. The sleep
    // keeps the command alive past the waitpid check, where a direct child still running would
    // make waitpid return 0 rather than fail.
    spawn("{ ls /proc/$$/fd; grep SigIgn /proc/$$/status; } > '" + out.string() + "'; sleep 0.3");
    std::signal(SIGPIPE, old_pipe);
    std::signal(SIGXFSZ, old_xfsz);
    ::close(57);
    ::close(fd);

    // The outer shell was reaped and the command belongs to init: nothing to wait for.
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
    // ECHILD means the process has no children at all, neither exited nor still running.
    EXPECT_EQ(errno, ECHILD);

    std::string s = wait_for_file(out);
    std::istringstream lines(s);
    std::string line;
    std::vector<std::string> fds;
    unsigned long long ignored = 0;
    while (std::getline(lines, line)) {
        // substr(7) drops the "SigIgn:" prefix, and stoull skips the tab before the hex mask.
        if (line.starts_with("SigIgn:"))
            ignored = std::stoull(line.substr(7), nullptr, 16);
        else
            fds.push_back(line);
    }
    EXPECT_EQ(std::count(fds.begin(), fds.end(), "57"), 0) << s;
    // Signal n is bit n − 1 of the mask, so SIGPIPE, 13 on Linux, is bit 12.
    EXPECT_EQ(ignored & (1ull << (SIGPIPE - 1)), 0u) << s;
    EXPECT_EQ(ignored & (1ull << (SIGXFSZ - 1)), 0u) << s;
}

TEST(Spawn, StandardStreamsAreTheNullDevice) {
    TempDir d;
    auto out = d.path / "out";
    // The links read are the shell's own descriptors, not readlink's, whose standard output is the
    // pipe.
    spawn("readlink /proc/$$/fd/0 /proc/$$/fd/1 /proc/$$/fd/2 | cat > '" + out.string() + "'");
    EXPECT_EQ(wait_for_file(out), "/dev/null\n/dev/null\n/dev/null\n");
}

TEST(StartupScript, CommandQuotesThePath) {
    struct Case {
        std::string path, want;
    };
    // A single quote inside the path closes the quoting, is written as \' and reopens it, so
    // o'brien becomes 'o'\''brien'.
    const Case cases[] = {
        {"/home/u/.config/halvane/startup", "exec sh '/home/u/.config/halvane/startup'"},
        {"/home/o'brien/startup", "exec sh '/home/o'\\''brien/startup'"},
    };
    for (const auto& c : cases) EXPECT_EQ(startup_command(c.path), c.want);
}

struct LogCapture {
    std::vector<std::string> lines;
    LogCapture() {
        // Each message is stored as "target: message" so that tests can compare whole lines.
        log::set_sink([this](log::Level, std::string_view target, std::string_view msg) {
            lines.push_back(std::string(target) + ": " + std::string(msg));
        });
    }
    // An empty sink stops later logging from writing into this object once it is gone.
    ~LogCapture() { log::set_sink({}); }
};

TEST(StartupScript, RunsWithoutExecutePermissionUnderAQuotedPath) {
    TempDir d;
    // A quote and a space in the directory name test the quoting end to end.
    fs::path dir = d.path / "it's config";
    fs::create_directories(dir);
    auto marker = d.path / "ran";
    {
        std::ofstream(dir / "startup") << "echo \"$0\" > '" << marker.string() << "'\n";
    }
    // Without execute permission the script can only run when it is passed to sh as an argument.
    fs::permissions(dir / "startup", fs::perms::owner_read | fs::perms::owner_write);
    LogCapture cap;
    run_startup_script_in(dir);
    // In a script run as sh path, $0 is that path, so the marker holds the path exactly as the
    // shell received it.
    EXPECT_EQ(wait_for_file(marker), (dir / "startup").string() + "\n");
    ASSERT_EQ(cap.lines.size(), 1u);
    EXPECT_EQ(cap.lines[0], "halvane::wm: running startup script " + (dir / "startup").string());
}

// A command too long for the system is quoted cut short, with the reason
// still at the end of the line.
TEST(Spawn, AFailedSpawnQuotesTheCommandCutShort) {
    LogCapture cap;
    // A 1 MiB single argument is beyond what the system accepts for exec, so the spawn fails with
    // E2BIG.
    spawn(std::string(1u << 20, 'x'));
    ASSERT_EQ(cap.lines.size(), 1u);
    EXPECT_EQ(cap.lines[0], "halvane::wm: failed to spawn '" + std::string(log::MAX_QUOTED, 'x') +
                                "…': Argument list too long");
}

TEST(StartupScript, MissingScriptIsReported) {
    TempDir d;
    LogCapture cap;
    run_startup_script_in(d.path);
    // With no directory at all nothing is logged, so only the existing directory without a script
    // adds a line.
    run_startup_script_in(std::nullopt);
    ASSERT_EQ(cap.lines.size(), 1u);
    EXPECT_EQ(cap.lines[0], "halvane::wm: no startup script at " + (d.path / "startup").string());
}

}  // namespace
}  // namespace halvane::wm
