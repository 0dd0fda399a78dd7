#pragma once
// End-to-end test harness: a private X server (Xvfb, or Xorg with the dummy
// driver for several monitors), a private HOME and XDG_* tree, programs under
// test and helper clients started with that environment. Everything is torn
// down by destructors, so a failing ASSERT never leaves a server behind.
//
//   TEST_F(XvfbTest, Something) {
//       auto& wm = x->start_wm();                       // halvane, logs to x->log_text()
//       ASSERT_TRUE(x->wait_for_start(wm));               // its event loop runs
//       auto r = x->run({"xprop", "-root", "_NET_SUPPORTED"});
//       EXPECT_EQ(r.status, 0) << r.err;
//   }
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>
#include <xcb/xcb.h>
#include <sys/types.h>

#include "common/result.h"

namespace halvane::e2e {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Env = std::vector<std::string>;  // "NAME=value" entries, the whole environment

// How long a server, a window manager or a first window may take to come up.
// A busy machine (CI at a load of 50 and more) can take many seconds; the wait
// costs nothing when they come early.
inline constexpr std::chrono::milliseconds startup_timeout = 60s;
// How long a test waits for anything else that must happen, for the same
// reason: a step that is instant on a quiet machine can take seconds on a
// busy one. What must not happen is looked for after a settle instead.
inline constexpr std::chrono::milliseconds wait_timeout = 60s;

// Polls pred until it holds or the timeout passes; returns the last answer.
bool wait_until(const std::function<bool()>& pred, std::chrono::milliseconds timeout = wait_timeout,
                std::chrono::milliseconds interval = 10ms);

// Waits until read() has given the same answer for `quiet` on end: a settle
// that a loaded machine stretches instead of cutting short. False when the
// answer still changes at the timeout.
template <class Read>
bool settles(Read read, std::chrono::milliseconds quiet, std::chrono::milliseconds timeout = wait_timeout) {
    auto last = read();
    auto since = std::chrono::steady_clock::now();
    return wait_until([&] {
        auto now = read();
        if (now != last) {
            last = std::move(now);
            since = std::chrono::steady_clock::now();
        }
        return std::chrono::steady_clock::now() - since >= quiet;
    }, timeout);
}

// A directory removed with its contents on destruction.
class TempDir {
public:
    explicit TempDir(std::string_view prefix = "halvane-test");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

std::string read_file(const fs::path& p);  // empty when missing
void write_file(const fs::path& p, std::string_view contents);  // creates parent dirs
// How many times needle occurs in text, overlaps counted.
size_t count_of(std::string_view text, std::string_view needle);

// PATH, LANG and the sanitizer options of the test run: what every child gets.
Env base_env();

// Env helpers: set replaces an existing entry, unset removes it.
void env_set(Env& env, std::string_view name, std::string_view value);
void env_unset(Env& env, std::string_view name);
std::optional<std::string> env_get(const Env& env, std::string_view name);

// A child process in its own process group, stdin from /dev/null, stdout and
// stderr into files so they can be read at any time without blocking it.
class Child {
public:
    struct Options {
        std::vector<std::string> argv;
        Env env;
        fs::path out_file;             // stdout goes here
        fs::path err_file;             // stderr goes here
        std::optional<int> pass_fd;    // this descriptor becomes fd 3 in the child
        // RLIMIT_FSIZE of the child (`ulimit -f`, a quota): set between fork
        // and exec, so the test process keeps its own.
        std::optional<uint64_t> file_size_limit;
    };
    static Result<std::unique_ptr<Child>> spawn(Options o);
    ~Child();  // kills the whole group and reaps the leader
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    pid_t pid() const { return pid_; }
    bool running();
    // Waits for exit; the status is the exit code, or 128 + signal number.
    std::optional<int> wait(std::chrono::milliseconds timeout = wait_timeout);
    // The last exit status, once wait or running saw the exit.
    std::optional<int> status() const { return status_; }
    void signal(int sig);  // to the leader only
    // SIGTERM to the group, then SIGKILL to all of it after the grace time;
    // returns the status.
    int stop(std::chrono::milliseconds grace = 2s);
    std::string out() const;
    std::string err() const;
    const std::vector<std::string>& argv() const { return argv_; }

private:
    Child() = default;
    void finish();
    pid_t pid_ = -1;
    bool reaped_ = false;
    std::optional<int> status_;
    std::vector<std::string> argv_;
    fs::path out_file_, err_file_;
};

struct RunResult {
    int status = -1;        // exit code, 128 + signal, or -1 when it could not start or timed out
    bool timed_out = false;
    std::string out;
    std::string err;
};
// Runs a command to completion (killed after the timeout). A program that
// ends at once on a quiet machine can take many seconds to start on a busy one.
RunResult run(const std::vector<std::string>& argv, const Env& env, const fs::path& scratch,
              std::chrono::milliseconds timeout = startup_timeout, std::optional<uint64_t> file_size_limit = std::nullopt);

// A running X server; stopped on destruction.
class XServer {
public:
    struct Options {
        int width = 1280;
        int height = 1024;
        int depth = 24;
        std::chrono::milliseconds timeout = startup_timeout;
    };
    static Result<std::unique_ptr<XServer>> xvfb(const fs::path& dir, Options o);
    static Result<std::unique_ptr<XServer>> xvfb(const fs::path& dir) { return xvfb(dir, Options{}); }
    // Xorg with the dummy video driver: sixteen RandR outputs DUMMY0..DUMMY15 on a
    // 3840x1080 virtual screen. Needs root; the error says why it could not start.
    static Result<std::unique_ptr<XServer>> xorg_dummy(const fs::path& dir);

    const std::string& display() const { return display_; }  // ":N"
    Child& process() { return *proc_; }
    fs::path log_file() const { return log_file_; }  // Xorg only

private:
    std::string display_;
    std::unique_ptr<Child> proc_;
    fs::path log_file_;
};

// RAII xcb connection to the test server.
struct XcbDeleter {
    void operator()(xcb_connection_t* c) const;
};
using XcbPtr = std::unique_ptr<xcb_connection_t, XcbDeleter>;
XcbPtr xcb_connect_to(const std::string& display);  // null on failure
// The atom of a name (interned if new); XCB_ATOM_NONE when the request fails.
xcb_atom_t intern_atom(xcb_connection_t* c, std::string_view name);
// A format-32 property's values, empty when it is absent or of another format.
std::vector<uint32_t> property_u32(xcb_connection_t* c, xcb_window_t w, std::string_view name);

// Saves the root window of a display (depth 24 or 32) as a PNG file.
Result<void> save_screenshot(const std::string& display, const fs::path& png);

enum class ServerKind { Xvfb, XorgDummy };

// One test's world: the server, a temporary HOME with XDG_CONFIG_HOME,
// XDG_STATE_HOME, XDG_DATA_HOME, XDG_CACHE_HOME and XDG_RUNTIME_DIR inside,
// and every process started in it. Destruction stops the processes (newest
// first), then the server, then removes the directories.
class XSession {
public:
    static Result<std::unique_ptr<XSession>> create(ServerKind kind = ServerKind::Xvfb,
                                                    XServer::Options o = {});
    ~XSession();

    const std::string& display() const { return server_->display(); }
    XServer& server() { return *server_; }
    const fs::path& root() const { return dir_.path(); }  // scratch space for the test
    fs::path home() const { return root() / "home"; }
    fs::path config_home() const { return home() / ".config"; }
    fs::path state_home() const { return home() / ".local/state"; }
    fs::path data_home() const { return home() / ".local/share"; }
    // <config_home>/<name>, where the program reads its configuration.
    fs::path config_dir(std::string_view name = "halvane") const { return config_home() / name; }
    // <state_home>/<name>/<name>.log
    fs::path log_path(std::string_view name = "halvane") const;
    std::string log_text(std::string_view name = "halvane") const;

    // The environment every child gets: PATH, LANG, sanitizer options, DISPLAY,
    // HOME and the XDG_* variables, plus whatever set_env added.
    Env env() const;
    void set_env(std::string_view name, std::string_view value);
    void unset_env(std::string_view name);

    // Starts a program with env() (or the given environment); owned by the session.
    Child& start(const std::vector<std::string>& argv);
    Child& start(const std::vector<std::string>& argv, const Env& env);
    // Starts halvane (or sofara with sofara = true) with extra arguments.
    Child& start_wm(const std::vector<std::string>& args = {}, bool sofara = false);
    // An xterm with a title to find it by (xterm -T title); extra args go after.
    Child& start_xterm(std::string_view title, const std::vector<std::string>& args = {});

    // Runs a helper client (xprop, xwininfo, wmctrl, xdotool, xrandr ...) to completion.
    RunResult run(const std::vector<std::string>& argv, std::chrono::milliseconds timeout = startup_timeout) const;
    // Shorthand: stdout of a command that must succeed, else empty and a test failure.
    std::string output(const std::vector<std::string>& argv, std::chrono::milliseconds timeout = startup_timeout) const;

    // Waits until the program's log file contains the text.
    bool wait_for_log(std::string_view name, std::string_view text,
                      std::chrono::milliseconds timeout = wait_timeout) const;
    // Waits until the window manager started as `wm` (halvane or sofara) has
    // entered its event loop `times` times in all (a restart enters it again);
    // false at once when it exits first. Failures say why.
    ::testing::AssertionResult wait_for_start(Child& wm, size_t times = 1) const;
    // Waits until a top-level window with this WM_NAME exists (xdotool search);
    // returns its id.
    std::optional<uint32_t> wait_for_window(std::string_view name,
                                            std::chrono::milliseconds timeout = startup_timeout) const;

    XcbPtr connect() const { return xcb_connect_to(display()); }
    // A PNG of the whole screen, for looking at what a test produced.
    Result<void> screenshot(const fs::path& png) const { return save_screenshot(display(), png); }

private:
    XSession() = default;
    TempDir dir_{"halvane-e2e"};
    std::unique_ptr<XServer> server_;
    std::vector<std::unique_ptr<Child>> children_;
    Env extra_;
    std::vector<std::string> unset_;
    mutable int runs_ = 0;
};

// Fixtures: `x` is the session of the running test.
class XvfbTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override { x.reset(); }
    virtual XServer::Options server_options() const { return {}; }
    // Xorg with the dummy driver, for several monitors: the test is skipped
    // where it cannot start (not root, driver missing).
    virtual ServerKind server_kind() const { return ServerKind::Xvfb; }
    std::unique_ptr<XSession> x;
};

// Runs xrandr with these arguments on the session's display; a failure fails the test.
void xrandr(const XSession& x, std::vector<std::string> args);
// DUMMY1 given a 1920x1080 mode named "second" and turned on to the right of
// DUMMY0 (Xorg with the dummy driver), or where `place` (an xrandr option
// such as "--below") puts it.
void add_second_output(const XSession& x, const std::string& place = "--right-of");
// DUMMY1 on (with the mode above) or off. The dummy driver refreshes an
// output's state only when a client polls with a full GetScreenResources, as
// xrandr -q does.
void second_output(const XSession& x, bool on, const std::string& place = "--right-of");

// Skips the test when Xorg with the dummy driver cannot start (not root, driver missing).
class XorgDummyTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override { x.reset(); }
    std::unique_ptr<XSession> x;
};

}  // namespace halvane::e2e
