// The pager strip and the root background with real clients: the strip's
// size and place (inside the work area), a click on a cell switching desktops, the strip gone with
// `pager = false`; a PNG background installed on the root and published for
// other programs, and a background command started on a switch.
#include <cairo.h>

#include <cstdio>
#include <sstream>
#include <string>

#include "support/png_bomb.h"
#include "support/wm_fixture.h"

namespace halvane::e2e {
namespace {

class PagerTest : public WmTest {
protected:
    XServer::Options server_options() const override { return {.width = 1920, .height = 1080}; }

    // The root's children that xwininfo lists with this geometry ("136x22+0+1058").
    size_t windows_with_geometry(std::string_view geometry) {
        std::string out = x->output({"xwininfo", "-root", "-children"});
        size_t n = 0;
        for (size_t at = out.find(geometry); at != std::string::npos; at = out.find(geometry, at + 1)) ++n;
        return n;
    }
    bool current_desktop_is(uint32_t d) {
        return wait_until([&] { return property_u32(conn(), root(), "_NET_CURRENT_DESKTOP") == std::vector{d}; });
    }
};

TEST_F(PagerTest, StripAtBottomLeftSwitchesOnClick) {
    start_wm();
    ASSERT_TRUE(wait_until([&] { return windows_with_geometry(" 136x22+0+1058 ") == 1; }))
        << x->output({"xwininfo", "-root", "-children"}) << x->log_text();
    // Placed is not yet mapped: the manager may send the map later on a busy
    // machine, and a click before it reaches the root.
    handled_by_wm(conn());
    auto r = x->run({"xdotool", "mousemove", "40", "1070", "click", "1"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(current_desktop_is(1)) << x->log_text();
    // Switched from elsewhere, the strip follows and stays clickable.
    ASSERT_EQ(x->run({"wmctrl", "-s", "3"}).status, 0);
    EXPECT_TRUE(current_desktop_is(3));
    ASSERT_EQ(x->run({"xdotool", "mousemove", "5", "1060", "click", "1"}).status, 0);
    EXPECT_TRUE(current_desktop_is(0));
}

// A press while the warnings banner shows only hides it, with Super held too
// (that press comes through the manager's grab on the root first).
TEST_F(PagerTest, ASuperClickOnTheStripWhileTheBannerShowsOnlyHidesTheBanner) {
    start_wm("border-width = \"wide\"\n");
    ASSERT_TRUE(x->wait_for_log("halvane", "showing banner"));
    ASSERT_TRUE(wait_until([&] { return windows_with_geometry(" 136x22+0+1058 ") == 1; }));
    handled_by_wm(conn());
    auto r = x->run({"xdotool", "mousemove", "40", "1070", "keydown", "super", "click", "1", "keyup", "super"});
    ASSERT_EQ(r.status, 0) << r.err;
    // Nothing to wait for when nothing happens: give a switch time to show.
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(property_u32(conn(), root(), "_NET_CURRENT_DESKTOP"), std::vector<uint32_t>{0});
    // The next click is the strip's.
    ASSERT_EQ(x->run({"xdotool", "click", "1"}).status, 0);
    EXPECT_TRUE(current_desktop_is(1)) << x->log_text();
}

TEST_F(PagerTest, StripStaysInsideTheWorkAreaAboveABottomPanel) {
    start_wm();
    ASSERT_TRUE(wait_until([&] { return windows_with_geometry(" 136x22+0+1058 ") == 1; }));
    auto own = x->connect();
    xcb_window_t panel = own_window(own.get(), 0, 1040, 1920, 40, "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_DOCK");
    const uint32_t strut[12] = {0, 0, 0, 40, 0, 0, 0, 0, 0, 0, 0, 1919};
    xcb_change_property(own.get(), XCB_PROP_MODE_REPLACE, panel, intern_atom(own.get(), "_NET_WM_STRUT_PARTIAL"),
                        XCB_ATOM_CARDINAL, 32, 12, strut);
    xcb_map_window(own.get(), panel);
    xcb_flush(own.get());
    EXPECT_TRUE(wait_until([&] { return windows_with_geometry(" 136x22+0+1018 ") == 1; }))
        << x->output({"xwininfo", "-root", "-children"}) << x->log_text();
    // The panel going away gives the strip its place back.
    xcb_destroy_window(own.get(), panel);
    xcb_flush(own.get());
    EXPECT_TRUE(wait_until([&] { return windows_with_geometry(" 136x22+0+1058 ") == 1; }));
}

TEST_F(PagerTest, NoStripWithPagerOff) {
    start_wm("pager = false\n");
    ASSERT_TRUE(x->wait_for_log("halvane", "setup complete", startup_timeout));
    EXPECT_EQ(windows_with_geometry("x22+0+1058"), 0u) << x->output({"xwininfo", "-root", "-children"});
}

// A 100x50 PNG, left half red, right half blue.
void write_two_colour_png(const fs::path& path) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 100, 50);
    cairo_t* cr = cairo_create(s);
    cairo_set_source_rgb(cr, 1, 0, 0);
    cairo_rectangle(cr, 0, 0, 50, 50);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0, 0, 1);
    cairo_rectangle(cr, 50, 0, 50, 50);
    cairo_fill(cr);
    cairo_destroy(cr);
    ASSERT_EQ(cairo_surface_write_to_png(s, path.c_str()), CAIRO_STATUS_SUCCESS);
    cairo_surface_destroy(s);
}

// One pixel of a PNG file as 0xRRGGBB.
std::optional<uint32_t> png_pixel(const fs::path& path, int x, int y) {
    cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
    std::optional<uint32_t> px;
    if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS && x < cairo_image_surface_get_width(s) &&
        y < cairo_image_surface_get_height(s)) {
        const unsigned char* row = cairo_image_surface_get_data(s) + size_t(y) * cairo_image_surface_get_stride(s);
        px = reinterpret_cast<const uint32_t*>(row)[x] & 0xFFFFFF;
    }
    cairo_surface_destroy(s);
    return px;
}

TEST_F(PagerTest, PngBackgroundCoversTheRootAndIsPublished) {
    const fs::path png = x->root() / "wall.png";
    write_two_colour_png(png);
    start_wm("desktop-color = \"#00ff00\"\n[workspaces]\nbackgrounds = [\"" + png.string() + "\"]\n");
    ASSERT_TRUE(wait_until([&] { return property_u32(conn(), root(), "_XROOTPMAP_ID").size() == 1; }))
        << x->log_text();
    EXPECT_EQ(property_u32(conn(), root(), "ESETROOT_PMAP_ID"), property_u32(conn(), root(), "_XROOTPMAP_ID"));
    EXPECT_TRUE(x->wait_for_log("halvane", "100x50 scaled into 1920x1080+0+0"));

    // Scaled by 21.6 and centred: red left of the middle, blue right of it.
    const fs::path shot = x->root() / "shot.png";
    ASSERT_TRUE(x->screenshot(shot));
    EXPECT_EQ(png_pixel(shot, 200, 500), 0xff0000u);
    EXPECT_EQ(png_pixel(shot, 1700, 500), 0x0000ffu);

    // Desktop 1 has no image: the root goes back to the desktop colour.
    ASSERT_EQ(x->run({"wmctrl", "-s", "1"}).status, 0);
    EXPECT_TRUE(wait_until([&] { return pixel_at(conn(), root(), 200, 500) == 0x00ff00u; }));
    ASSERT_EQ(x->run({"wmctrl", "-s", "0"}).status, 0);
    EXPECT_TRUE(wait_until([&] { return pixel_at(conn(), root(), 200, 500) == 0xff0000u; }));
}

// The most the process has held in memory at once.
size_t peak_rss_kb(pid_t pid) {
    std::istringstream in(read_file(fmt::format("/proc/{}/status", pid)));
    for (std::string line; std::getline(in, line);)
        if (line.starts_with("VmHWM:")) return std::stoul(line.substr(6));
    return 0;
}

// PNGs of a few kilobytes that decode to 12000x12000, named as the
// background and as the close button's image: both are refused by their
// headers with a line naming the file, and a window is framed.
TEST_F(PagerTest, ImageBombsAreRefusedAndTheManagerAnswers) {
    const fs::path wall = x->root() / "wall.png", close = x->root() / "close.png";
    halvane::testing::write_png_bomb(wall, 12000, 12000);
    halvane::testing::write_png_bomb(close, 12000, 12000);
    Child& wm = start_wm("desktop-color = \"#00ff00\"\n[workspaces]\nbackgrounds = [\"" + wall.string() +
                         "\"]\n[titlebar.buttons.close]\nimage = \"" + close.string() + "\"\n");
    EXPECT_TRUE(x->wait_for_log("halvane", "background image " + wall.string() +
                                               ": 12000x12000 pixels is more than can be shown; not loaded"))
        << x->log_text();
    auto [term, frame] = framed_xterm("after-the-bomb");
    ASSERT_NE(frame, 0u);
    EXPECT_TRUE(x->wait_for_log("halvane", "image " + close.string() +
                                               ": 12000x12000 pixels is more than can be shown; not loaded"))
        << x->log_text();
    // Decoded, each image would take 576 MB (12000 x 12000 x 4 bytes) at
    // once: a figure no load changes, where a time would.
    const size_t peak = peak_rss_kb(wm.pid());
    std::printf("peak resident memory %zu kB\n", peak);
    EXPECT_GT(peak, 0u);
    EXPECT_LT(peak, 300'000u) << "an image was decoded";
    EXPECT_EQ(pixel_at(conn(), root(), 1000, 900), 0x00ff00u) << "the desktop colour where the image would be";
}

TEST_F(PagerTest, BackgroundCommandRunsOnSwitch) {
    const fs::path mark = x->root() / "ran";
    start_wm("[workspaces]\nbackgrounds = [\"\", \"\", \"touch " + mark.string() + "\"]\n");
    ASSERT_TRUE(x->wait_for_log("halvane", "setup complete", startup_timeout));
    EXPECT_FALSE(fs::exists(mark));
    ASSERT_EQ(x->run({"wmctrl", "-s", "2"}).status, 0);
    EXPECT_TRUE(wait_until([&] { return fs::exists(mark); })) << x->log_text();
}

}  // namespace
}  // namespace halvane::e2e
