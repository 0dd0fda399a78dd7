#include "cli.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <exception>
#include <memory>
#include <typeinfo>
#include <fcntl.h>
#include <unistd.h>

#include <sys/stat.h>

#include <fmt/format.h>

#include "config/files.h"
#include "config/handover.h"
#include "config/whats_new.h"
#include "log.h"
#include "wm/wm.h"

namespace halvane::cli {

namespace {

constexpr std::string_view TARGET = "halvane::cli";

bool has_any(std::span<const std::string> args, std::initializer_list<std::string_view> words) {
    for (const auto& a : args)
        for (auto w : words)
            if (a == w) return true;
    return false;
}

bool is_replace(std::string_view a) { return a == "--replace" || a == "-replace"; }

// The arguments this image was started with, kept for a restart.
std::vector<std::string>& saved_args() {
    static std::vector<std::string> args;
    return args;
}

std::string_view panic_title;

// The description of the exception in flight in the runtime's own words. The
// runtime's handler would abort after it; ending with 101 instead keeps the
// status of an internal error distinct from a crash.
std::string describe_current_exception() {
    std::type_info* t = abi::__cxa_current_exception_type();
    if (!t) return "terminate called without an active exception\n";
    int status = 0;
    char* demangled = abi::__cxa_demangle(t->name(), nullptr, nullptr, &status);
    std::string name = status == 0 && demangled ? demangled : t->name();
    std::free(demangled);
    std::string out = fmt::format("terminate called after throwing an instance of '{}'\n", name);
    try {
        throw;
    } catch (const std::exception& e) {
        out += fmt::format("  what():  {}\n", e.what());
    } catch (...) {
    }
    return out;
}

void write_stderr(std::string_view text) {
    while (!text.empty()) {
        ssize_t n = ::write(STDERR_FILENO, text.data(), text.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        text.remove_prefix(static_cast<size_t>(n));
    }
}

[[noreturn]] void terminate_with_notice() {
    write_stderr(panic_notice(panic_title));
    write_stderr(describe_current_exception());
    std::_Exit(101);
}

}  // namespace

CommandLine parse_args(std::span<const std::string> args) {
    CommandLine cl;
    if (has_any(args, {"-V", "--version"})) {
        cl.kind = CommandLine::Kind::Version;
        return cl;
    }
    if (has_any(args, {"--whats-new"})) {
        cl.kind = CommandLine::Kind::WhatsNew;
        return cl;
    }
    if (has_any(args, {"-h", "--help"})) {
        cl.kind = CommandLine::Kind::Help;
        return cl;
    }
    cl.replace = has_any(args, {"--replace", "-replace"});
    for (const auto& a : args) {
        if (!is_replace(a)) {
            cl.kind = CommandLine::Kind::Unknown;
            cl.unknown = a;
            return cl;
        }
    }
    return cl;
}

std::string version_line(const Profile& p) { return fmt::format("{} {}\n", p.name, VERSION); }

std::string help_text(const Profile& p) {
    auto n = p.name;
    std::string s;
    s += fmt::format("{} {} — {}\n", n, VERSION, p.title);
    s += "\n";
    s += fmt::format("Usage: {} [--replace]\n", n);
    s += "\n";
    s += "Options:\n";
    s += "  --replace    replace a window manager already running on this display\n";
    s += "               (via the ICCCM manager selection; it asks the WM to step down)\n";
    s += "  --whats-new  list config keys/bindings added in each version and exit\n";
    s += "  -V, --version  print the version and exit\n";
    s += "  -h, --help     print this help and exit\n";
    s += "\n";
    s += fmt::format("Configuration:  ~/.config/{}/  (config.toml, keys.toml, theme.toml,\n", n);
    s += "                menu.toml, startup, slitlist — seeded on first run)\n";
    s += fmt::format("Reference:      ~/.config/{}/defaults/  (rewritten each start; diff\n", n);
    s += "                against your files after an upgrade — never edit)\n";
    s += fmt::format("Log file:       ~/.local/state/{}/{}.log\n", n, n);
    s += "\n";
    s += fmt::format("See the {}(1) man page for full configuration and keybinding docs.\n", n);
    return s;
}

std::string whats_new_text(const Profile& p, std::span<const config::WhatsNewEntry> table) {
    std::string s = fmt::format("{} {} — config changes by version (newest first)\n", p.name, VERSION);
    for (const auto& v : table) {
        s += fmt::format("\n{}:\n", v.version);
        for (auto item : v.items) s += fmt::format("  - {}\n", item);
    }
    s += fmt::format("\nReference files for the installed version: ~/.config/{}/defaults/\n", p.name);
    return s;
}

std::vector<std::string> restart_args(std::span<const std::string> args) {
    std::vector<std::string> out(args.begin(), args.end());
    if (!has_any(args, {"--replace", "-replace"})) out.emplace_back("--replace");
    return out;
}

Result<std::string> own_executable() {
    std::string buf(4096, '\0');
    ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
    if (n < 0) return fail("{}", std::strerror(errno));
    if (static_cast<size_t>(n) >= buf.size()) return fail("executable path too long");
    buf.resize(static_cast<size_t>(n));
    auto executable = [](const std::string& path) {
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
    };
    auto same_image = [](const std::string& path) {
        struct stat a {}, b {};
        return ::stat(path.c_str(), &a) == 0 && ::stat("/proc/self/exe", &b) == 0 && a.st_dev == b.st_dev &&
               a.st_ino == b.st_ino;
    };
    return resolve_exe_link(std::move(buf), executable, same_image);
}

bool take_restart_marker() {
    const bool set = std::getenv(RESTART_MARKER) != nullptr;
    // Whatever this image starts, another halvane among them, is no
    // restarted image.
    ::unsetenv(RESTART_MARKER);
    return set;
}

void restart() {
    auto exe = own_executable();
    if (!exe) {
        log::error(TARGET, "restart: cannot find own executable: {}", exe.error().message);
        config::drop_last_good();
        std::exit(1);
    }
    log::info(TARGET, "restarting: re-execing {}", *exe);
    std::vector<std::string> args = restart_args(saved_args());
    std::vector<char*> argv;
    argv.push_back(exe->data());
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (::setenv(RESTART_MARKER, "1", 1) != 0) {
        log::error(TARGET, "restart failed: {}", std::strerror(errno));
        config::drop_last_good();
        std::exit(1);
    }
    ::execv(exe->c_str(), argv.data());
    log::error(TARGET, "restart failed: {}", std::strerror(errno));
    config::drop_last_good();
    std::exit(1);
}

std::string panic_notice(std::string_view title) {
    return fmt::format(
        "{0}: the window manager panicked and is shutting down.\n"
        "{0}: your open windows are preserved — the X server will return them to the root window (via the "
        "save-set).\n",
        title);
}

void install_panic_notice(std::string_view title) {
    panic_title = title;
    std::set_terminate(terminate_with_notice);
}

namespace {

// A session script may start the program with a standard descriptor closed;
// the next file opened (the log, the X connection) would then take its
// place and receive whatever is written to it as standard error or output.
void fill_standard_descriptors() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
        int null = ::open("/dev/null", O_RDWR);
        if (null >= 0 && null != fd) {
            ::dup2(null, fd);
            ::close(null);
        }
    }
}

// An error that ends the program before its event loop: the log line, and
// the same words on standard error, so that a session started by hand, or a
// display manager's session log, shows why nothing came up. When the log
// line itself went to standard error it is not said twice.
void fail_start(const Profile& p, bool logging_to_stderr, const std::string& message) {
    const bool shown = logging_to_stderr && log::enabled(log::Level::Error, TARGET);
    log::error(TARGET, "{}", message);
    if (!shown) write_stderr(fmt::format("{}: {}\n", p.name, message));
}

int run_checked(const Profile& profile, int argc, char** argv) {
    fill_standard_descriptors();
    const bool restarted = take_restart_marker();
    cli::set_profile(profile);
    const Profile& p = cli::profile();
    // A client that goes away must not take the window manager with it, nor
    // must a file-size limit (a quota, a full disk): the write fails instead
    // and is handled where it happens. Children get both back (spawn).
    std::signal(SIGPIPE, SIG_IGN);
    ignore_file_size_signal();
    std::optional<std::string> log_path = log::init();
    install_panic_notice(p.title);

    std::vector<std::string>& args = saved_args();
    args.assign(argv + (argc > 0 ? 1 : 0), argv + argc);
    CommandLine cl = parse_args(args);
    switch (cl.kind) {
    case CommandLine::Kind::Version:
        std::fputs(version_line(p).c_str(), stdout);
        return 0;
    case CommandLine::Kind::WhatsNew:
        std::fputs(whats_new_text(p, config::WHATS_NEW).c_str(), stdout);
        return 0;
    case CommandLine::Kind::Help:
        std::fputs(help_text(p).c_str(), stdout);
        return 0;
    case CommandLine::Kind::Unknown:
        fail_start(p, !log_path, fmt::format("unknown argument {} (try --help)", cl.unknown));
        return 2;
    case CommandLine::Kind::Run:
        break;
    }

    if (log_path)
        log::info(TARGET, "{} starting; logging to {}", p.title, *log_path);
    else
        log::info(TARGET, "{} starting; logging to stderr only", p.title);

    // First-start work, before any X connection exists; a restarted image skips it.
    std::optional<std::string> notice;
    config::LastGood last_good;
    if (!restarted) {
        config::seed_starter_set();
        (void)config::refresh_reference_files();
        notice = config::whats_new_notice();
    } else {
        // A file broken at the restart keeps what it gave the image before.
        last_good = config::take_last_good();
    }

    bool restart_requested = false;
    {
        auto created = wm::Wm::create(std::move(last_good));
        if (!created) {
            fail_start(p, !log_path, fmt::format("failed to connect to X server: {}", created.error().message));
            return 1;
        }
        std::unique_ptr<wm::Wm> state = std::move(*created);
        state->notice = std::move(notice);
        state->restarted = restarted;
        if (auto r = state->setup(cl.replace); !r) {
            fail_start(p, !log_path, fmt::format("failed to initialize WM: {}", r.error().message));
            return 1;
        }
        log::info(TARGET, "setup complete");
        auto ran = state->run();
        restart_requested = ran && *ran;
        // Handed over as the restart was asked for; a signal or an error
        // since called it off.
        if (!restart_requested) config::drop_last_good();
        if (!ran) {
            log::error(TARGET, "fatal: {}", ran.error().message);
            return 1;
        }
        // Leaving the scope drops the state and closes the connection: the
        // server hands every framed client back to the root.
    }
    log::flush();
    if (restart_requested) restart();
    return 0;
}

}  // namespace

int run(const Profile& profile, int argc, char** argv) {
    // An internal error unwinds to here, dropping the state on the way so the
    // connection closes and the clients go back to the root.
    try {
        return run_checked(profile, argc, argv);
    } catch (...) {
        write_stderr(panic_notice(cli::profile().title));
        write_stderr(describe_current_exception());
        return 101;
    }
}

}  // namespace halvane::cli
