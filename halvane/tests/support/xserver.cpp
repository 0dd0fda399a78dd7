/*
 * Starts and tears down the processes of an end-to-end test: X servers found through -displayfd,
 * the programs under test, and one-shot commands whose output is captured in files. Each Child
 * runs in a process group of its own, and every group and temporary folder is announced to a
 * reaper process, so a test that dies without running its destructors still gets them cleaned up.
 * XSession ties one server to a private home and XDG tree, builds the environment its clients get,
 * owns every client it starts and stops them before the server. Small helpers cover environment
 * lists, files, atoms, 32-bit properties and screenshots, and the fixtures make one session per
 * test.
 */
#include "support/xserver.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include <cairo.h>
#include <xcb/xcb.h>

namespace halvane::e2e {

namespace {

std::chrono::steady_clock::time_point deadline_in(std::chrono::milliseconds d) {
    return std::chrono::steady_clock::now() + d;
}

bool past(std::chrono::steady_clock::time_point t) { return std::chrono::steady_clock::now() >= t; }

// Numbers the capture files of run(); atomic, so runs on different threads never share a name.
std::atomic<int> temp_counter{0};

// A fatal failure (ASSERT_*, FAIL) in a helper leaves only the helper, and the
// test would go on with a half-made fixture (a null connection) and crash.
// Thrown, it ends the test where it failed; gtest catches it as a failure it
// has already reported. Only on the thread that runs the tests, and never
// while an exception is on its way out.
class EndTestOnFatalFailure : public ::testing::EmptyTestEventListener {
    // Throwing while another exception unwinds would call std::terminate, hence the
    // uncaught_exceptions check; fatal failures on other threads are only recorded.
    void OnTestPartResult(const ::testing::TestPartResult& r) override {
        if (r.fatally_failed() && std::this_thread::get_id() == tests_thread_ && std::uncaught_exceptions() == 0)
            throw ::testing::AssertionException(r);
    }
    // Captured when the listener is built, during static initialisation below, which is the thread
    // that later runs the tests.
    const std::thread::id tests_thread_ = std::this_thread::get_id();
};
// Registers the listener once, before main, through the initialiser of an otherwise unused
// constant.
[[maybe_unused]] const bool fatal_failures_end_the_test = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new EndTestOnFatalFailure);
    return true;
}();

// The reaper (tools/e2e_reaper.cpp) ends the process groups and removes the
// folders a test made when the test dies without its destructors. It is
// started with the first of them; the test holds the only other end of its
// standard input, so the test's death, however it comes, reaches it as end of
// input. A socket, not a pipe: a write to a reaper that is gone must not
// raise SIGPIPE in the test.
class Reaper {
public:
    // Sends one line to the reaper ("dir", "undir", "group" or "ungroup" followed by a path or
    // pid). The first call starts the reaper as a function-local static, made once even across
    // threads; when it could not be started every line is dropped. Partial sends are continued,
    // EINTR is retried, and any other error gives the line up.
    static void tell(const std::string& line) {
        static Reaper reaper;
        std::lock_guard lock(reaper.mutex_);
        if (reaper.fd_ < 0) return;
        const std::string msg = line + "\n";
        for (size_t done = 0; done < msg.size();) {
            ssize_t n = ::send(reaper.fd_, msg.data() + done, msg.size() - done, MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return;
            done += static_cast<size_t>(n);
        }
    }

private:
    // Both ends are close-on-exec, so only the end duplicated onto standard input reaches the
    // reaper; stdout and stderr go to /dev/null, every other descriptor is closed, and it gets an
    // empty environment.
    Reaper() {
        int fds[2];
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return;
        posix_spawn_file_actions_t fa;
        posix_spawnattr_t attr;
        posix_spawn_file_actions_init(&fa);
        posix_spawnattr_init(&attr);
        posix_spawn_file_actions_adddup2(&fa, fds[1], 0);
        posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addclosefrom_np(&fa, 3);
        // A group of its own: a signal to the test's group (Control+C) must
        // leave it to clean up after the test.
        sigset_t all, none;
        // An empty mask and default dispositions for every signal, so nothing the test runner
        // blocked or ignored carries over.
        sigfillset(&all);
        sigemptyset(&none);
        posix_spawnattr_setsigmask(&attr, &none);
        posix_spawnattr_setsigdefault(&attr, &all);
        posix_spawnattr_setpgroup(&attr, 0);
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
        char* argv[] = {const_cast<char*>(E2E_REAPER_BIN), nullptr};
        char* envp[] = {nullptr};
        pid_t pid = -1;
        const int rc = posix_spawn(&pid, E2E_REAPER_BIN, &fa, &attr, argv, envp);
        posix_spawn_file_actions_destroy(&fa);
        posix_spawnattr_destroy(&attr);
        ::close(fds[1]);
        // What was started forks the reaper off and ends at once.
        int status = -1;
        // Only the started process is waited for, and it has to exit with status 0; a failed start
        // or any other status leaves fd_ at -1, and every later line is dropped.
        if (rc == 0)
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        if (rc != 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            fmt::print(stderr, "cannot start {}: {}; a crashed test may leave its processes behind\n", E2E_REAPER_BIN,
                       rc != 0 ? std::strerror(rc) : "it could not fork");
            ::close(fds[0]);
            return;
        }
        // From here the test holds fds[0] alone; closing it, or the test ending, gives the reaper
        // end of input.
        fd_ = fds[0];
    }
    std::mutex mutex_;
    int fd_ = -1;
};

}  // namespace

// Polls pred every interval until it holds or the deadline passes. pred runs before the deadline
// is checked, so it is called at least once even with a zero timeout.
bool wait_until(const std::function<bool()>& pred, std::chrono::milliseconds timeout,
                std::chrono::milliseconds interval) {
    auto end = deadline_in(timeout);
    for (;;) {
        if (pred()) return true;
        if (past(end)) return false;
        std::this_thread::sleep_for(interval);
    }
}

// mkdtemp replaces the six X's with a unique suffix and creates the folder with owner-only access;
// failure throws. The path goes to the reaper so it is removed even if the destructor never runs.
TempDir::TempDir(std::string_view prefix) {
    std::string tmpl = (fs::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed: " + std::string(std::strerror(errno)));
    path_ = tmpl;
    Reaper::tell("dir " + path_.string());
}

// Removal errors are ignored; "undir" tells the reaper the folder needs no more care.
TempDir::~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
    Reaper::tell("undir " + path_.string());
}

// Counts matches that may overlap, since the search resumes one past the start of the last:
// count_of("aaaa", "aa") is 3.
size_t count_of(std::string_view text, std::string_view needle) {
    size_t n = 0;
    for (size_t pos = text.find(needle); pos != std::string_view::npos; pos = text.find(needle, pos + 1)) ++n;
    return n;
}

// Reads the whole file as bytes; a file that cannot be opened reads as empty, like an empty one.
std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in) return {};
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Creates missing parent folders and replaces any earlier contents.
void write_file(const fs::path& p, std::string_view contents) {
    if (p.has_parent_path()) fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
}

// Removing first keeps one entry per name, so a later set replaces rather than shadows.
void env_set(Env& env, std::string_view name, std::string_view value) {
    env_unset(env, name);
    env.push_back(std::string(name) + "=" + std::string(value));
}

// Matches only the exact name followed by '=': unsetting "PATH" leaves "PATHEXT=..." alone, and an
// entry "PATH" with no '=' never matches.
void env_unset(Env& env, std::string_view name) {
    std::erase_if(env, [&](const std::string& e) {
        return e.size() > name.size() && e.compare(0, name.size(), name) == 0 && e[name.size()] == '=';
    });
}

// Gives the text after the name's '=' in the first matching entry; "PATH=/bin:/usr/bin" gives
// "/bin:/usr/bin".
std::optional<std::string> env_get(const Env& env, std::string_view name) {
    for (auto& e : env)
        if (e.size() > name.size() && e.compare(0, name.size(), name) == 0 && e[name.size()] == '=')
            return e.substr(name.size() + 1);
    return std::nullopt;
}

// ---- Child ----

namespace {

// posix_spawn cannot set a resource limit: the same start by hand, with only
// async-signal-safe calls between fork and exec. Exits 127 when it cannot.
pid_t spawn_limited(const std::string& prog, const Child::Options& o, char* const* argv, char* const* envp) {
    // The parent gets the child's pid, or -1 with errno set when fork fails; everything after this
    // runs in the child only.
    const pid_t pid = ::fork();
    if (pid != 0) return pid;
    // Moves a freshly opened descriptor onto its standard number and closes the original; a failed
    // open or dup2 ends the child with 127.
    auto onto = [](int fd, int target) {
        if (fd < 0 || ::dup2(fd, target) < 0) ::_exit(127);
        if (fd != target) ::close(fd);
    };
    // The passed descriptor is moved onto 3 first, so the opens below take other free numbers and
    // cannot land on 3; dup2 onto a different number also clears its close-on-exec flag.
    if (o.pass_fd && ::dup2(*o.pass_fd, 3) < 0) ::_exit(127);
    onto(::open("/dev/null", O_RDONLY), 0);
    onto(::open(o.out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 1);
    onto(::open(o.err_file.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644), 2);
    ::close_range(o.pass_fd ? 4 : 3, ~0u, 0);
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    for (int sig = 1; sig < NSIG; ++sig) ::sigaction(sig, &dfl, nullptr);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::setpgid(0, 0);
    // Only the soft limit changes; the hard limit read here is kept, and setrlimit refuses a soft
    // limit above it, which ends the child with 127.
    struct rlimit limit {};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = static_cast<rlim_t>(*o.file_size_limit);
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(127);
    ::execve(prog.c_str(), argv, envp);
    ::_exit(127);
}

}  // namespace

// Uses posix_spawn, or spawn_limited when a file size limit is asked for; there an exec failure
// shows up later as exit status 127 instead of an error here. Standard input is /dev/null, stdout
// truncates out_file, stderr appends to err_file, and only pass_fd, moved to 3, is inherited
// beyond them. The new pid is announced to the reaper as a group before the Child is returned.
Result<std::unique_ptr<Child>> Child::spawn(Options o) {
    if (o.argv.empty()) return fail("spawn: empty command");
    posix_spawn_file_actions_t fa;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&fa);
    posix_spawnattr_init(&attr);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, o.out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&fa, 2, o.err_file.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (o.pass_fd) posix_spawn_file_actions_adddup2(&fa, *o.pass_fd, 3);
    posix_spawn_file_actions_addclosefrom_np(&fa, o.pass_fd ? 4 : 3);

    // Own process group so teardown reaches everything it starts; signals as
    // a freshly started program expects them (the test runner may ignore some).
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::vector<char*> argv, envp;
    for (auto& a : o.argv) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (auto& e : o.env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);

    // posix_spawnp looks the program up in the PATH of this process; look it
    // up in the child's PATH instead by resolving it here.
    std::string prog = o.argv[0];
    // Names with a slash are used as given. Each PATH entry is tried in order, an empty one
    // meaning the current folder, and the first executable match wins; with none, the name goes on
    // as it stands. With PATH "/opt/x::/usr/bin" and "xterm", the tries are /opt/x/xterm, ./xterm,
    // /usr/bin/xterm.
    if (prog.find('/') == std::string::npos) {
        std::string path = env_get(o.env, "PATH").value_or("/usr/local/bin:/usr/bin:/bin");
        std::stringstream ss(path);
        std::string d;
        while (std::getline(ss, d, ':')) {
            fs::path cand = fs::path(d.empty() ? "." : d) / prog;
            if (access(cand.c_str(), X_OK) == 0) {
                prog = cand.string();
                break;
            }
        }
    }

    pid_t pid = -1;
    int rc = 0;
    if (o.file_size_limit) {
        pid = spawn_limited(prog, o, argv.data(), envp.data());
        // fork reports its failure in errno, while posix_spawn returns it; both end up in rc.
        if (pid < 0) rc = errno;
    } else {
        rc = posix_spawn(&pid, prog.c_str(), &fa, &attr, argv.data(), envp.data());
    }
    posix_spawn_file_actions_destroy(&fa);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) return fail("cannot start {}: {}", o.argv[0], std::strerror(rc));

    // The pid is also the group id, since the child leads a new group (setpgroup 0, or setpgid(0,
    // 0) in spawn_limited).
    Reaper::tell(fmt::format("group {}", pid));
    std::unique_ptr<Child> c(new Child);
    c->pid_ = pid;
    c->argv_ = std::move(o.argv);
    c->out_file_ = std::move(o.out_file);
    c->err_file_ = std::move(o.err_file);
    return c;
}

// The leader is left a zombie until the end: while it is unreaped its pid, and
// so the group id, cannot be handed to another process, and the group kill can
// never reach a stranger (pids wrap quickly on a busy machine).
Child::~Child() {
    // Only a spawned Child has a pid; finish() does nothing once it has reaped.
    if (pid_ > 0) finish();
}

// Kills the whole group with SIGKILL, tells the reaper the group is gone, then reaps the leader. A
// status already taken by running() is kept; otherwise an exit gives its code and a signal 128
// plus its number, e.g. 137 for SIGKILL.
void Child::finish() {
    if (reaped_) return;
    kill(-pid_, SIGKILL);
    Reaper::tell(fmt::format("ungroup {}", pid_));
    int ws = 0;
    while (waitpid(pid_, &ws, 0) < 0 && errno == EINTR) {
    }
    if (!status_) {
        if (WIFEXITED(ws)) status_ = WEXITSTATUS(ws);
        else if (WIFSIGNALED(ws)) status_ = 128 + WTERMSIG(ws);
    }
    reaped_ = true;
}

// Checks without reaping: WNOWAIT leaves the leader a zombie, so the group id stays reserved until
// finish(). With WNOHANG and nothing to report, si_pid stays 0 and the child counts as running.
// The first exit seen is stored, after which the answer is false without a system call; a failing
// waitid also answers false.
bool Child::running() {
    if (status_) return false;
    siginfo_t info{};
    if (waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) != 0) return false;
    if (info.si_pid != pid_) return true;
    status_ = info.si_code == CLD_EXITED ? info.si_status : 128 + info.si_status;
    return false;
}

// Naps grow 0.2, 0.4, 0.8, 1.6, 3.2, 6.4 ms, then stay at 10 ms. Gives the status once the child
// has ended, nullopt on timeout with the child left running.
std::optional<int> Child::wait(std::chrono::milliseconds timeout) {
    // Short sleeps first: most helper clients finish within milliseconds.
    auto end = deadline_in(timeout);
    auto nap = std::chrono::microseconds(200);
    while (running()) {
        if (past(end)) return std::nullopt;
        std::this_thread::sleep_for(nap);
        nap = std::min<std::chrono::microseconds>(nap * 2, 10ms);
    }
    return status_;
}

// Unlike stop(), reaches the leader only, not the rest of its group.
void Child::signal(int sig) {
    if (!reaped_) kill(pid_, sig);
}

// SIGTERM goes to the whole group, which has the grace period to end; whether it did or not,
// finish() then kills and reaps. Returns the status, -1 only when none was read; a leader that
// ended on SIGTERM reports 143.
int Child::stop(std::chrono::milliseconds grace) {
    if (!reaped_ && running()) {
        kill(-pid_, SIGTERM);
        wait(grace);
    }
    finish();  // SIGKILL to whatever is left of the group, then reap
    return status_.value_or(-1);
}

std::string Child::out() const { return read_file(out_file_); }
std::string Child::err() const { return read_file(err_file_); }

// Runs one command to completion with stdout and stderr captured in numbered files under scratch,
// which are read into the result and removed. A command still running at the timeout is marked
// timed_out and stopped with 100 ms grace; a spawn failure leaves its message in err.
RunResult run(const std::vector<std::string>& argv, const Env& env, const fs::path& scratch,
              std::chrono::milliseconds timeout, std::optional<uint64_t> file_size_limit) {
    RunResult res;
    int n = temp_counter++;
    fs::path out = scratch / fmt::format("run-{}.out", n), err = scratch / fmt::format("run-{}.err", n);
    auto c = Child::spawn({argv, env, out, err, std::nullopt, file_size_limit});
    if (!c) {
        res.err = c.error().message;
        return res;
    }
    auto st = (*c)->wait(timeout);
    if (!st) {
        res.timed_out = true;
        (*c)->stop(100ms);
    } else {
        res.status = *st;
    }
    res.out = read_file(out);
    res.err = read_file(err);
    std::error_code ec;
    fs::remove(out, ec);
    fs::remove(err, ec);
    return res;
}

// ---- XServer ----

Env base_env() {
    // The environment every started process begins with, rather than the test's own: PATH is
    // inherited, or a fixed default when unset or empty, the locale is fixed, and sanitizer
    // settings pass through so instrumented children report the same way.
    Env env;
    const char* path = std::getenv("PATH");
    env_set(env, "PATH", path && *path ? path : "/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin");
    env_set(env, "LANG", "C.UTF-8");
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
        if (const char* v = std::getenv(name)) env_set(env, name, v);
    return env;
}

namespace {

// Starts a server that writes its display number to fd 3 once it accepts
// connections (-displayfd), so no display number is ever guessed.
Result<std::unique_ptr<Child>> start_with_displayfd(std::vector<std::string> argv, const fs::path& dir,
                                                      std::string_view tag, std::chrono::milliseconds timeout,
                                                      std::string& display) {
    // The read end stays here; the write end goes to the server as fd 3.
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return fail("pipe: {}", std::strerror(errno));
    // Keep the write end away from 0..3 so the dup2 to 3 always clears close-on-exec.
    int w = fcntl(fds[1], F_DUPFD_CLOEXEC, 10);
    close(fds[1]);
    // Inserted after the program name, before its own arguments.
    argv.insert(argv.begin() + 1, {"-displayfd", "3"});
    Env env = base_env();
    fs::path out = dir / fmt::format("{}.out", tag), err = dir / fmt::format("{}.err", tag);
    auto c = Child::spawn({argv, env, out, err, w});
    close(w);
    if (!c) {
        close(fds[0]);
        return fail("{}", c.error().message);
    }
    std::string got;
    auto end = deadline_in(timeout);
    // Reads until the announcement's newline, each poll waiting only for what is left of the
    // timeout.
    while (got.find('\n') == std::string::npos) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd p{fds[0], POLLIN, 0};
        int r = poll(&p, 1, static_cast<int>(left.count()));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        char buf[32];
        ssize_t n = read(fds[0], buf, sizeof buf);
        if (n <= 0) break;  // server exited before announcing a display
        got.append(buf, static_cast<size_t>(n));
    }
    close(fds[0]);
    // Without a full line the server is stopped, and the last 2000 bytes of its stderr go into the
    // error.
    if (got.find('\n') == std::string::npos) {
        (*c)->stop(1s);
        std::string e = (*c)->err();
        if (e.size() > 2000) e = e.substr(e.size() - 2000);
        return fail("{} did not start: {}", argv[0], e);
    }
    // The announced number becomes a display name: "7\n" gives ":7".
    display = ":" + got.substr(0, got.find('\n'));
    return std::move(*c);
}

}  // namespace

// Screen 0 is sized from the options as WIDTHxHEIGHTxDEPTH, e.g. 1920, 1080 and 24 give
// "1920x1080x24"; no TCP listener, no reset when the last client leaves, and RandR enabled.
Result<std::unique_ptr<XServer>> XServer::xvfb(const fs::path& dir, Options o) {
    std::string display;
    auto c = start_with_displayfd(
        {"Xvfb", "-screen", "0", fmt::format("{}x{}x{}", o.width, o.height, o.depth), "-nolisten", "tcp",
         "-noreset", "+extension", "RANDR"},
        dir, "xvfb", o.timeout, display);
    if (!c) return fail(c.error());
    auto s = std::unique_ptr<XServer>(new XServer);
    s->display_ = display;
    s->proc_ = std::move(*c);
    return s;
}

// Needs root and the dummy driver at one of two known paths. The config turns off device
// autodetection, blanking and VT switching, and gives a virtual screen 3840 wide so a second
// 1920-wide output fits beside the first; the server log goes into dir, and its tail into any
// error.
Result<std::unique_ptr<XServer>> XServer::xorg_dummy(const fs::path& dir) {
    if (geteuid() != 0) return fail("Xorg with the dummy driver needs root");
    bool driver = false;
    for (const char* d : {"/usr/lib/xorg/modules/drivers/dummy_drv.so",
                          "/usr/lib/x86_64-linux-gnu/xorg/modules/drivers/dummy_drv.so"})
        driver = driver || fs::exists(d);
    if (!driver) return fail("the Xorg dummy driver is not installed");
    fs::path conf = dir / "xorg.conf", confdir = dir / "xorg.conf.d", log = dir / "xorg.log";
    fs::create_directories(confdir);  // empty: keeps the system's snippets out
    write_file(conf, R"(Section "ServerFlags"
    Option "AutoAddDevices" "false"
    Option "AutoEnableDevices" "false"
    Option "DontVTSwitch" "true"
    Option "BlankTime" "0"
    Option "StandbyTime" "0"
    Option "SuspendTime" "0"
    Option "OffTime" "0"
EndSection
Section "Device"
    Identifier "dummy"
    Driver "dummy"
    VideoRam 256000
EndSection
Section "Monitor"
    Identifier "monitor"
    HorizSync 5.0 - 1000.0
    VertRefresh 5.0 - 200.0
    Modeline "1920x1080" 148.50 1920 2008 2052 2200 1080 1084 1089 1125 +hsync +vsync
EndSection
Section "Screen"
    Identifier "screen"
    Device "dummy"
    Monitor "monitor"
    DefaultDepth 24
    SubSection "Display"
        Depth 24
        Virtual 3840 1080
        Modes "1920x1080"
    EndSubSection
EndSection
)");
    std::string display;
    auto c = start_with_displayfd({"Xorg", "-config", conf.string(), "-configdir", confdir.string(), "-logfile",
                                   log.string(), "-nolisten", "tcp", "-noreset", "-novtswitch", "-sharevts"},
                                  dir, "xorg", startup_timeout, display);
    if (!c) {
        std::string l = read_file(log);
        if (l.size() > 2000) l = l.substr(l.size() - 2000);
        return fail("{}\n{}", c.error().message, l);
    }
    auto s = std::unique_ptr<XServer>(new XServer);
    s->display_ = display;
    s->proc_ = std::move(*c);
    s->log_file_ = log;
    return s;
}

void XcbDeleter::operator()(xcb_connection_t* c) const { xcb_disconnect(c); }

// xcb_connect returns an object even on failure, which still has to be disconnected; here failure
// becomes nullptr.
XcbPtr xcb_connect_to(const std::string& display) {
    xcb_connection_t* c = xcb_connect(display.c_str(), nullptr);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return nullptr;
    }
    return XcbPtr(c);
}

// Creates the atom when it does not exist yet (only_if_exists 0); an error gives XCB_ATOM_NONE.
xcb_atom_t intern_atom(xcb_connection_t* c, std::string_view name) {
    auto* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(name.size()), name.data()), nullptr);
    xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(r);
    return a;
}

// Reads up to 4096 32-bit units of any type; a missing property, an error or a format other than
// 32 gives an empty vector. The value length is in bytes, hence the division by 4.
std::vector<uint32_t> property_u32(xcb_connection_t* c, xcb_window_t w, std::string_view name) {
    auto* r = xcb_get_property_reply(c, xcb_get_property(c, 0, w, intern_atom(c, name), XCB_ATOM_ANY, 0, 4096),
                                     nullptr);
    std::vector<uint32_t> out;
    if (r && r->format == 32) {
        auto* v = static_cast<uint32_t*>(xcb_get_property_value(r));
        out.assign(v, v + xcb_get_property_value_length(r) / 4);
    }
    free(r);
    return out;
}

// Copies the root window into a PNG through a connection of its own. Only depth 24 or 32 stored as
// 32 bits per pixel, least significant byte first, is accepted; those bytes are copied unchanged
// into cairo's RGB24 rows.
Result<void> save_screenshot(const std::string& display, const fs::path& png) {
    auto c = xcb_connect_to(display);
    if (!c) return fail("cannot connect to {}", display);
    const xcb_setup_t* setup = xcb_get_setup(c.get());
    xcb_screen_t* screen = xcb_setup_roots_iterator(setup).data;
    if (screen->root_depth != 24 && screen->root_depth != 32) return fail("unsupported depth {}", screen->root_depth);
    int bpp = 0;
    for (auto it = xcb_setup_pixmap_formats_iterator(setup); it.rem; xcb_format_next(&it))
        if (it.data->depth == screen->root_depth) bpp = it.data->bits_per_pixel;
    if (bpp != 32 || setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST)
        return fail("unsupported pixel layout ({} bits per pixel)", bpp);
    uint16_t w = screen->width_in_pixels, h = screen->height_in_pixels;
    cairo_surface_t* surf = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    unsigned char* dst = cairo_image_surface_get_data(surf);
    int stride = cairo_image_surface_get_stride(surf);
    // Strips of rows keep each request under the maximum request length.
    for (uint16_t y = 0; y < h;) {
        // Each strip holds about 1 MiB: at 1920 wide a row is 7680 bytes, so 136 rows per request
        // and eight requests for 1080 rows, the last of 128. The max(1, ...) keeps at least one
        // row on very wide screens.
        uint16_t rows = static_cast<uint16_t>(std::min<int>(h - y, std::max(1, (1 << 20) / (w * 4))));
        xcb_get_image_reply_t* r = xcb_get_image_reply(
            c.get(), xcb_get_image(c.get(), XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root, 0, static_cast<int16_t>(y), w, rows, ~0u),
            nullptr);
        if (!r) {
            cairo_surface_destroy(surf);
            return fail("GetImage failed");
        }
        const uint8_t* src = xcb_get_image_data(r);
        int len = xcb_get_image_data_length(r);
        // Rows are copied one by one because cairo's stride may differ from w*4; a reply shorter
        // than expected gives only the rows it holds.
        for (int row = 0; row < rows && (row + 1) * w * 4 <= len; ++row)
            std::memcpy(dst + static_cast<size_t>(y + row) * stride, src + static_cast<size_t>(row) * w * 4,
                        static_cast<size_t>(w) * 4);
        free(r);
        y = static_cast<uint16_t>(y + rows);
    }
    // Needed after writing cairo's pixel data directly, before cairo reads the surface.
    cairo_surface_mark_dirty(surf);
    cairo_status_t st = cairo_surface_write_to_png(surf, png.c_str());
    cairo_surface_destroy(surf);
    if (st != CAIRO_STATUS_SUCCESS) return fail("cannot write {}: {}", png.string(), cairo_status_to_string(st));
    return {};
}

// ---- XSession ----

Result<std::unique_ptr<XSession>> XSession::create(ServerKind kind, XServer::Options o) {
    // The session folder exists before the server is started in it; then come a private home with
    // its XDG folders, and a runtime folder limited to its owner, as XDG_RUNTIME_DIR must be.
    std::unique_ptr<XSession> s(new XSession);
    auto server = kind == ServerKind::Xvfb ? XServer::xvfb(s->root(), o) : XServer::xorg_dummy(s->root());
    if (!server) return fail(server.error());
    s->server_ = std::move(*server);
    for (auto& d : {s->config_home(), s->state_home(), s->data_home(), s->home() / ".cache"})
        fs::create_directories(d);
    fs::create_directories(s->root() / "runtime");
    fs::permissions(s->root() / "runtime", fs::perms::owner_all, fs::perm_options::replace);
    return s;
}

XSession::~XSession() {
    // Clients first, so nothing complains about a vanished server; then the server.
    while (!children_.empty()) {
        // Latest first, each with a second's grace; the server goes last, with two.
        children_.back()->stop(1s);
        children_.pop_back();
    }
    if (server_) server_->process().stop(2s);
}

// For "halvane" this gives <state_home>/halvane/halvane.log.
fs::path XSession::log_path(std::string_view name) const {
    return state_home() / name / (std::string(name) + ".log");
}

std::string XSession::log_text(std::string_view name) const { return read_file(log_path(name)); }

// Layers, later winning: the base environment, the session's display, home and XDG folders,
// removals from unset_env, then values from set_env. set_env and unset_env keep a name in only one
// of the two lists, so the last call for a name decides.
Env XSession::env() const {
    Env env = base_env();
    env_set(env, "DISPLAY", display());
    env_set(env, "HOME", home().string());
    env_set(env, "XDG_CONFIG_HOME", config_home().string());
    env_set(env, "XDG_STATE_HOME", state_home().string());
    env_set(env, "XDG_DATA_HOME", data_home().string());
    env_set(env, "XDG_CACHE_HOME", (home() / ".cache").string());
    env_set(env, "XDG_RUNTIME_DIR", (root() / "runtime").string());
    for (auto& n : unset_) env_unset(env, n);
    for (auto& e : extra_) {
        // Values may themselves contain '='; the split is at the first one.
        auto eq = e.find('=');
        env_set(env, e.substr(0, eq), e.substr(eq + 1));
    }
    return env;
}

void XSession::set_env(std::string_view name, std::string_view value) {
    std::erase(unset_, std::string(name));
    env_set(extra_, name, value);
}

void XSession::unset_env(std::string_view name) {
    env_unset(extra_, name);
    unset_.emplace_back(name);
}

Child& XSession::start(const std::vector<std::string>& argv) { return start(argv, env()); }

Child& XSession::start(const std::vector<std::string>& argv, const Env& env) {
    // Capture files are named after the program and a running count: /usr/bin/xterm as the fourth
    // start gives xterm-3.out and xterm-3.err in the session folder. A failed spawn throws; the
    // reference stays valid for the session's life, as the session owns the Child.
    int n = runs_++;
    std::string base = fs::path(argv.at(0)).filename().string();
    auto c = Child::spawn({argv, env, root() / fmt::format("{}-{}.out", base, n),
                           root() / fmt::format("{}-{}.err", base, n), std::nullopt});
    if (!c) throw std::runtime_error(c.error().message);
    children_.push_back(std::move(*c));
    return *children_.back();
}

Child& XSession::start_wm(const std::vector<std::string>& args, bool sofara) {
    // The halvane binary, or sofara's when asked, run with the session environment.
    std::vector<std::string> argv{sofara ? SOFARA_BIN : HALVANE_BIN};
    argv.insert(argv.end(), args.begin(), args.end());
    return start(argv);
}

Child& XSession::start_xterm(std::string_view title, const std::vector<std::string>& args) {
    // -T sets the title and -n the icon name, both to the given title.
    std::vector<std::string> argv{"xterm", "-T", std::string(title), "-n", std::string(title)};
    argv.insert(argv.end(), args.begin(), args.end());
    return start(argv);
}

RunResult XSession::run(const std::vector<std::string>& argv, std::chrono::milliseconds timeout) const {
    return e2e::run(argv, env(), root(), timeout);
}

std::string XSession::output(const std::vector<std::string>& argv, std::chrono::milliseconds timeout) const {
    // A nonzero status is a non-fatal test failure and gives an empty string.
    auto r = run(argv, timeout);
    if (r.status != 0) {
        ADD_FAILURE() << argv.at(0) << " failed (status " << r.status << (r.timed_out ? ", timed out" : "")
                      << "): " << r.err;
        return {};
    }
    return r.out;
}

bool XSession::wait_for_log(std::string_view name, std::string_view text, std::chrono::milliseconds timeout) const {
    // Rereads the whole log on every poll until it holds the text.
    return wait_until([&] { return log_text(name).find(text) != std::string::npos; }, timeout);
}

::testing::AssertionResult XSession::wait_for_start(Child& wm, size_t times) const {
    // Counts "entering event loop" lines, so times = 2 waits for the second start after a restart.
    // Waiting stops as soon as the process exits, and the failure carries its stderr and log.
    const std::string name = fs::path(wm.argv().at(0)).filename().string();
    auto started = [&] { return count_of(log_text(name), "entering event loop") >= times; };
    if (wait_until([&] { return started() || !wm.running(); }, startup_timeout) && started())
        return ::testing::AssertionSuccess();
    auto failure = ::testing::AssertionFailure() << name;
    if (wm.running())
        failure << " did not enter its event loop within " << startup_timeout.count() / 1000 << " s";
    else
        failure << " exited with status " << wm.status().value_or(-1) << " before it entered its event loop";
    return failure << "\n" << wm.err() << log_text(name);
}

std::optional<uint32_t> XSession::wait_for_window(std::string_view name, std::chrono::milliseconds timeout) const {
    std::optional<uint32_t> id;
    wait_until(
        [&] {
            // Anchored with ^ and $ so only an exact name matches; each search may itself take the
            // full timeout, and polls come every 20 ms.
            auto r = run({"xdotool", "search", "--name", "^" + std::string(name) + "$"}, timeout);
            if (r.status != 0 || r.out.empty()) return false;
            // strtoul reads the first id of the output and stops at its newline.
            id = static_cast<uint32_t>(std::strtoul(r.out.c_str(), nullptr, 10));
            return true;
        },
        timeout, 20ms);
    return id;
}

// ---- fixtures ----

void XvfbTest::SetUp() {
    // Only a dummy-Xorg session that cannot start is skipped; any other failure is fatal.
    auto s = XSession::create(server_kind(), server_options());
    if (!s && server_kind() == ServerKind::XorgDummy) GTEST_SKIP() << s.error().message;
    ASSERT_TRUE(s) << s.error().message;
    x = std::move(*s);
}

void xrandr(const XSession& x, std::vector<std::string> args) {
    args.insert(args.begin(), "xrandr");
    auto r = x.run(args);
    // A timeout is fatal; a failing status is a non-fatal failure with xrandr's stderr.
    ASSERT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, 0) << r.err;
}

void second_output(const XSession& x, bool on, const std::string& place) {
    // Switches DUMMY1 on in the "second" mode, placed by the given xrandr option relative to
    // DUMMY0, or off; a query follows either change.
    if (on)
        xrandr(x, {"--output", "DUMMY1", "--mode", "second", place, "DUMMY0"});
    else
        xrandr(x, {"--output", "DUMMY1", "--off"});
    xrandr(x, {"-q"});
}

void add_second_output(const XSession& x, const std::string& place) {
    // Defines "second" with the same timings as the config's 1920x1080 Modeline, adds it to DUMMY1
    // and switches it on.
    xrandr(x, {"--newmode", "second", "148.50", "1920", "2008", "2052", "2200", "1080", "1084", "1089", "1125",
               "+hsync", "+vsync"});
    xrandr(x, {"--addmode", "DUMMY1", "second"});
    second_output(x, true, place);
}

void XorgDummyTest::SetUp() {
    // Any failure to start, such as not being root or a missing driver, skips the test.
    auto s = XSession::create(ServerKind::XorgDummy);
    if (!s) GTEST_SKIP() << s.error().message;
    x = std::move(*s);
}

}  // namespace halvane::e2e
