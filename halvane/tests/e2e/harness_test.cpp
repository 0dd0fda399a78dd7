// The harness itself: a private server that real clients and xcb reach, and a
// teardown that leaves no process behind.
#include <signal.h>

#include <cairo.h>
#include <xcb/xcb.h>

#include "support/xserver.h"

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
    auto id = x->wait_for_window("harness-term", 30s);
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
