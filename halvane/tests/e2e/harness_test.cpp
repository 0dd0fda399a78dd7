// The harness itself: a private server that real clients and xcb reach, and a
// teardown that leaves no process behind, even when the test dies.
#include <sys/stat.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <regex>

#include <cairo.h>
#include <xcb/xcb.h>

#include "support/wm_fixture.h"

namespace halvane::e2e {
namespace {

TEST_F(XvfbTest, RootGeometryThroughClientAndXcb) {
    std::string info = x->output({"xwininfo", "-root"});
    EXPECT_NE(info.find("Width: 1280"), std::string::npos) << info;
    EXPECT_NE(info.find("Height: 1024"), std::string::npos) << info;

    auto c = x->connect();
    ASSERT_TRUE(c);
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c.get())).data;
    EXPECT_EQ(screen->width_in_pixels, 1280);
    EXPECT_EQ(screen->height_in_pixels, 1024);
    EXPECT_NE(x->display(), std::string(getenv("DISPLAY") ? getenv("DISPLAY") : "-"));
}

TEST_F(XvfbTest, ScreenshotIsAPngOfTheWholeScreen) {
    fs::path png = x->root() / "shot.png";
    auto r = x->screenshot(png);
    ASSERT_TRUE(r) << r.error().message;
    cairo_surface_t* s = cairo_image_surface_create_from_png(png.c_str());
    EXPECT_EQ(cairo_surface_status(s), CAIRO_STATUS_SUCCESS);
    EXPECT_EQ(cairo_image_surface_get_width(s), 1280);
    EXPECT_EQ(cairo_image_surface_get_height(s), 1024);
    cairo_surface_destroy(s);
}

class SmallXvfbTest : public XvfbTest {
    XServer::Options server_options() const override { return {.width = 640, .height = 480}; }
};

TEST_F(SmallXvfbTest, ClientsSeeTheSessionEnvironment) {
    EXPECT_NE(x->output({"xwininfo", "-root"}).find("Width: 640"), std::string::npos);
    x->set_env("HALVANE_LOG", "debug");
    std::string env = x->output({"env"});
    for (std::string want : {"HOME=" + x->home().string(), "XDG_STATE_HOME=" + x->state_home().string(),
                             "DISPLAY=" + x->display(), std::string("HALVANE_LOG=debug")})
        EXPECT_NE(env.find(want + "\n"), std::string::npos) << want;
}

TEST_F(XvfbTest, XtermWindowAppearsAndTeardownKillsItsGroup) {
    Child& term = x->start_xterm("harness-term", {"-e", "sleep", "600"});
    auto id = x->wait_for_window("harness-term");
    ASSERT_TRUE(id) << term.err();
    EXPECT_NE(x->output({"xprop", "-id", std::to_string(*id), "WM_NAME"}).find("\"harness-term\""),
              std::string::npos);
    pid_t pid = term.pid();
    x.reset();
    EXPECT_NE(kill(-pid, 0), 0) << "the xterm's process group outlived the session";
}

TEST(Harness, RunTimesOutAndReportsExitCodes) {
    TempDir dir;
    Env env{"PATH=/usr/bin:/bin"};
    auto slow = run({"sleep", "5"}, env, dir.path(), 100ms);
    EXPECT_TRUE(slow.timed_out);
    auto r = run({"sh", "-c", "echo out; echo err >&2; exit 3"}, env, dir.path());
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.out, "out\n");
    EXPECT_EQ(r.err, "err\n");
    EXPECT_EQ(run({"no-such-program-here"}, env, dir.path()).status, -1);
}

// Run only by the tests below, each in a test process of its own: a test that
// dies halfway, and fixtures that cannot start.
TEST_F(WmTest, DISABLED_DiesWithoutItsDestructors) {
    Child& wm = start_wm();
    std::cout << "started " << x->server().process().pid() << " " << wm.pid() << " in " << x->root().string()
              << std::endl;
    const std::string how = std::getenv("HARNESS_DEATH");
    if (how == "segfault") std::raise(SIGSEGV);
    if (how == "abort") std::abort();
    if (how == "hang")  // until ctest's timeout ends it
        for (;;) pause();
    kill(getpid(), SIGKILL);
}

class CannotStart : public WmTest {
protected:
    // As an end-to-end fixture starts: the fatal failure is in a helper.
    void start() {
        ASSERT_TRUE(x->wait_for_start(x->start_wm({"--no-such-option"})));
        c = x->connect();
    }
};

TEST_F(CannotStart, DISABLED_ManagerThatExitsAtOnce) {
    start();
    x->start_xterm("never-framed");
    framed("never-framed");
}

// Keeps a display number from being taken when its server is killed. A
// server started with -displayfd writes no lock: it takes the first number
// whose sockets it can make. The server's socket file is replaced, while it
// still runs (it goes on listening on its abstract socket), by a directory,
// where no server can make its socket and no client can connect. Claimed only
// after the server's end, the number could go to a server started beside this
// test meanwhile, and the manager here would reach that server instead of
// failing.
class DisplayClaim {
public:
    explicit DisplayClaim(const std::string& display)
        : path_(fmt::format("/tmp/.X11-unix/X{}", display.substr(display.find(':') + 1))) {
        if (::unlink(path_.c_str()) != 0 || ::mkdir(path_.c_str(), 0700) != 0)
            ADD_FAILURE() << "cannot claim " << path_ << ": " << std::strerror(errno);
    }
    ~DisplayClaim() { ::rmdir(path_.c_str()); }

private:
    std::string path_;
};

TEST_F(WmTest, DISABLED_ServerGoneBeforeTheManager) {
    DisplayClaim claim(x->display());
    x->server().process().signal(SIGKILL);
    x->server().process().wait();
    start_wm();
    framed("never-framed");
}

// The test binary itself, running one of the cases above.
RunResult run_case(const std::string& name, const std::string& death, const fs::path& scratch) {
    Env env = base_env();
    env_set(env, "HARNESS_DEATH", death);
    char exe[4096];
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    exe[n > 0 ? n : 0] = 0;
    return run({exe, "--gtest_also_run_disabled_tests", "--gtest_filter=" + name}, env, scratch, 3 * startup_timeout);
}

// Gone, or a zombie nobody reaps: nothing of it runs.
bool ended(pid_t pid) {
    std::string stat = read_file(fmt::format("/proc/{}/stat", pid));
    const auto close = stat.rfind(')');
    return stat.empty() || (close != std::string::npos && stat.compare(close, 4, ") Z ") == 0);
}

TEST(Harness, ATestThatDiesTakesItsServerManagerAndFolderWithIt) {
    TempDir scratch;
    for (std::string death : {"segfault", "abort", "killed"}) {
        SCOPED_TRACE(death);
        const RunResult r = run_case("WmTest.DISABLED_DiesWithoutItsDestructors", death, scratch.path());
        std::smatch m;
        ASSERT_TRUE(std::regex_search(r.out, m, std::regex("started (\\d+) (\\d+) in (\\S+)\n"))) << r.out << r.err;
        const pid_t server = std::stoi(m[1]), wm = std::stoi(m[2]);
        const fs::path folder = m[3].str();
        EXPECT_TRUE(wait_until([&] { return ended(server) && ended(wm) && !fs::exists(folder); }))
            << "server " << (ended(server) ? "ended" : "runs") << ", window manager "
            << (ended(wm) ? "ended" : "runs") << ", " << folder << (fs::exists(folder) ? " is left" : " is gone");
    }
}

std::string listing(const fs::path& dir) {
    std::string out;
    for (const auto& e : fs::directory_iterator(dir)) out += e.path().string() + " ";
    return out;
}

// ctest ends a test past its timeout by killing it and every process below
// it at once. The test here gets a timeout that lets it start; one that took
// longer to start on a busy machine is run again with a longer one.
TEST(Harness, ATestThatCtestsTimeoutEndsLeavesNoFolder) {
    TempDir scratch;
    char exe[4096];
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    exe[n > 0 ? n : 0] = 0;
    const fs::path tmp = scratch.path() / "tmp";
    fs::create_directories(tmp);
    for (int timeout : {30, 90}) {
        SCOPED_TRACE(timeout);
        const fs::path tests = scratch.path() / fmt::format("ctest-{}", timeout);
        write_file(tests / "CTestTestfile.cmake",
                   fmt::format("add_test(hang \"{}\" --gtest_also_run_disabled_tests "
                               "--gtest_filter=WmTest.DISABLED_DiesWithoutItsDestructors)\n"
                               "set_tests_properties(hang PROPERTIES TIMEOUT {} ENVIRONMENT "
                               "\"HARNESS_DEATH=hang;TMPDIR={}\")\n",
                               exe, timeout, tmp.string()));
        const RunResult r = run({CTEST_BIN, "--test-dir", tests.string(), "-V"}, base_env(), scratch.path(),
                                std::chrono::seconds(timeout) + startup_timeout);
        ASSERT_NE(r.out.find("***Timeout"), std::string::npos) << r.out << r.err;
        EXPECT_TRUE(wait_until([&] { return fs::is_empty(tmp); })) << listing(tmp) << "is left";
        std::smatch m;
        if (!std::regex_search(r.out, m, std::regex("started (\\d+) (\\d+) in (\\S+)\n"))) continue;
        const pid_t server = std::stoi(m[1]), wm = std::stoi(m[2]);
        EXPECT_EQ(fs::path(m[3].str()).parent_path(), tmp);
        EXPECT_TRUE(wait_until([&] { return ended(server) && ended(wm); }))
            << "server " << (ended(server) ? "ended" : "runs") << ", window manager " << (ended(wm) ? "ended" : "runs");
        return;
    }
    FAIL() << "the test did not start within 90 s";
}

TEST(Harness, AFixtureThatCannotStartFailsWithAMessage) {
    TempDir scratch;
    const struct {
        std::string test, message;
    } cases[] = {
        {"CannotStart.DISABLED_ManagerThatExitsAtOnce",
         "halvane exited with status 2 before it entered its event loop"},
        {"WmTest.DISABLED_ServerGoneBeforeTheManager", "cannot connect to :"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.test);
        const RunResult r = run_case(c.test, "", scratch.path());
        EXPECT_EQ(r.status, 1) << r.out << r.err;
        EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out << r.err;
        EXPECT_NE(r.out.find("[  FAILED  ] " + c.test), std::string::npos) << r.out << r.err;
        EXPECT_EQ(r.err.find("Sanitizer"), std::string::npos) << r.err;
    }
}

TEST_F(XorgDummyTest, DummyServerOffersSeveralOutputs) {
    auto c = x->connect();
    ASSERT_TRUE(c);
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c.get())).data;
    EXPECT_EQ(screen->width_in_pixels, 1920);
    std::string outputs = x->output({"xrandr", "--query"});
    EXPECT_NE(outputs.find("DUMMY1"), std::string::npos) << outputs;
}

}  // namespace
}  // namespace halvane::e2e
