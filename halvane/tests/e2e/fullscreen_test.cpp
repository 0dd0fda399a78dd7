// A fullscreen window covers its whole monitor, read off the screen itself:
// a real panel (tint2, polybar), the slit and windows kept above stay under it
// while it or its dialog has the focus, while the focus is on the other
// monitor, whatever is clicked, activated or cycled to; the focus on another
// window of its monitor lets the panel show again, and the pager strip the
// same. A panel kept below stays below. Work on one monitor sends the
// fullscreen windows of the other no Expose. A fullscreen window in a group
// fills its monitor again when a tab that joined leaves. Another client restacking
// a frame moves nothing past the manager's stacking, and the stacking list
// stays what the screen shows.
#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "support/wm_fixture.h"

namespace halvane::e2e {
namespace {

constexpr uint32_t PANEL = 0xff0000;
constexpr uint32_t VIDEO = 0x20c040;
constexpr uint32_t DIALOG = 0xffd000;
constexpr uint32_t TERMINAL = 0x0000ff;

// A window of the test's own in one colour, named, with _NET_WM_STATE (and
// WM_TRANSIENT_FOR) set before it is first mapped, as a video player or a
// game that opens fullscreen does.
xcb_window_t solid_window(xcb_connection_t* own, std::string_view name, int16_t x, int16_t y, uint16_t w, uint16_t h,
                          uint32_t colour, const std::vector<std::string_view>& states,
                          xcb_window_t transient_for = XCB_NONE) {
    xcb_window_t win = stated_window(own, name, x, y, w, h, states, colour);
    if (transient_for != XCB_NONE)
        xcb_change_property(own, XCB_PROP_MODE_REPLACE, win, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 32, 1,
                            &transient_for);
    xcb_map_window(own, win);
    xcb_flush(own);
    return win;
}

// What the user does, and the colour the screen then shows at the place looked at.
struct Step {
    const char* name;
    std::function<void()> act;
    uint32_t colour;
};

class FullscreenTest : public WmTest {
protected:
    std::optional<uint32_t> screen_at(int px, int py) { return pixel_at(conn(), root(), int16_t(px), int16_t(py)); }
    // Once the manager has handled what came before, the screen shows this
    // colour at the point.
    ::testing::AssertionResult shows(int px, int py, uint32_t colour) {
        handled_by_wm(conn());
        if (wait_until([&] { return screen_at(px, py) == colour; })) return ::testing::AssertionSuccess();
        auto now = screen_at(px, py);
        return ::testing::AssertionFailure() << fmt::format("{},{} shows {:06x}, not {:06x}", px, py, now.value_or(0),
                                                            colour);
    }
    // A point of a window, on the root.
    std::pair<int, int> on_screen(xcb_window_t w, int16_t wx, int16_t wy) {
        auto* at = xcb_translate_coordinates_reply(conn(), xcb_translate_coordinates(conn(), w, root(), wx, wy), nullptr);
        std::pair<int, int> p{at ? at->dst_x : -1, at ? at->dst_y : -1};
        free(at);
        return p;
    }
    void run_ok(const std::vector<std::string>& argv) {
        auto r = x->run(argv);
        EXPECT_EQ(r.status, 0) << r.err;
    }
    void click(int px, int py) { run_ok({"xdotool", "mousemove", std::to_string(px), std::to_string(py), "click", "1"}); }
    // A fullscreen window of one colour, as a video player maps it: framed and
    // focused, else 0 and a failure.
    xcb_window_t fullscreen_window(xcb_connection_t* own, std::string_view name, int16_t x, int16_t y, uint32_t colour) {
        xcb_window_t w = solid_window(own, name, x, y, 640, 360, colour, {"_NET_WM_STATE_FULLSCREEN"});
        if (framed(name).second == 0) return 0;
        becomes_active(w);
        return w;
    }
    void becomes_active(xcb_window_t w) {
        EXPECT_TRUE(wait_until([&] { return active_window() == w; })) << std::hex << active_window() << "\n"
                                                                      << x->log_text();
    }
};

enum class Panel { Tint2, Polybar };
void PrintTo(Panel p, std::ostream* os) { *os << (p == Panel::Tint2 ? "tint2" : "polybar"); }

class PanelTest : public FullscreenTest, public ::testing::WithParamInterface<Panel> {
protected:
    // A red bar 30 pixels tall along the bottom, kept over the windows as
    // each program's own configuration has it.
    void start_panel() {
        if (GetParam() == Panel::Tint2) {
            const fs::path rc = x->root() / "tint2rc";
            write_file(rc, "rounded = 0\nborder_width = 0\nbackground_color = #ff0000 100\n"
                           "border_color = #ff0000 100\n"
                           "panel_items = T\npanel_position = bottom center horizontal\npanel_size = 100% 30\n"
                           "panel_layer = top\npanel_background_id = 1\ntaskbar_background_id = 0\n"
                           "task_background_id = 0\ntask_maximum_size = 200 30\nstrut_policy = follow_size\n"
                           "autohide = 0\nwm_menu = 0\n");
            x->start({"tint2", "-c", rc.string()});
        } else {
            const fs::path ini = x->home() / "polybar.ini";
            write_file(ini, "[bar/bottom]\nbottom = true\nheight = 30\nbackground = #ff0000\n"
                            "modules-left = hello\n[module/hello]\ntype = custom/text\ncontent = hello\n");
            x->start({"polybar", "-c", ini.string(), "bottom"});
        }
        ASSERT_TRUE(shows(PANEL_X, PANEL_Y, PANEL)) << x->log_text();
    }
    static constexpr int PANEL_X = 1270, PANEL_Y = 1010;
};

// What users do with a video or a game in fullscreen: click into it to pause,
// bring it back from a task bar, Super+Tab away and back, press Super+f in a
// terminal and click into it, or open a new window, which shows over it.
TEST_P(PanelTest, AFullscreenWindowStaysOverThePanelWhileItHasTheFocus) {
    start_wm();
    start_panel();
    auto [term, term_frame] = framed_xterm("fs-terminal", {"-bg", "#0000ff", "-geometry", "60x20+100+100"});
    ASSERT_NE(term_frame, 0u);
    auto own = x->connect();
    xcb_window_t video = fullscreen_window(own.get(), "fs-video", 200, 200, VIDEO);
    ASSERT_NE(video, 0u);
    const Step steps[] = {
        {"mapped fullscreen", [] {}, VIDEO},
        {"a click into it", [&] { click(640, 500); }, VIDEO},
        {"wmctrl -a", [&] { run_ok({"wmctrl", "-a", "fs-video"}); }, VIDEO},
        {"Super+Tab to an ordinary window", [&] {
             run_ok({"xdotool", "key", "super+Tab"});
             becomes_active(term);
         }, PANEL},
        {"Super+Tab back", [&] {
             run_ok({"xdotool", "key", "super+Tab"});
             becomes_active(video);
         }, VIDEO},
        {"Super+f in a terminal and a click into it", [&] {
             run_ok({"wmctrl", "-a", "fs-terminal"});
             becomes_active(term);
             run_ok({"xdotool", "key", "super+f"});
             EXPECT_TRUE(wait_until([&] { return has_state(term, "_NET_WM_STATE_FULLSCREEN"); })) << x->log_text();
             click(640, 500);
         }, TERMINAL},
        {"a new window opening over it", [&] {
             auto [fresh, fresh_frame] = framed_xterm("fs-new", {"-bg", "#ffd000", "-geometry", "40x10+300+300"});
             ASSERT_NE(fresh_frame, 0u);
             becomes_active(fresh);
             auto [px, py] = on_screen(fresh, 100, 100);
             EXPECT_TRUE(shows(px, py, DIALOG)) << "the new window shows";
         }, PANEL},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        s.act();
        EXPECT_TRUE(shows(PANEL_X, PANEL_Y, s.colour)) << x->log_text();
    }
}

INSTANTIATE_TEST_SUITE_P(Panels, PanelTest, ::testing::Values(Panel::Tint2, Panel::Polybar));

// A panel in its bottom layer (tint2's own default: a dock kept below) stays
// under the windows, as its client asked.
TEST_F(FullscreenTest, APanelKeptBelowStaysUnderTheWindows) {
    start_wm();
    const fs::path rc = x->root() / "tint2rc";
    write_file(rc, "rounded = 0\nborder_width = 0\nbackground_color = #ff0000 100\nborder_color = #ff0000 100\n"
                   "panel_items = T\npanel_position = bottom center horizontal\npanel_size = 100% 30\n"
                   "panel_layer = bottom\npanel_background_id = 1\ntaskbar_background_id = 0\n"
                   "task_background_id = 0\ntask_maximum_size = 200 30\nautohide = 0\nwm_menu = 0\n");
    x->start({"tint2", "-c", rc.string()});
    ASSERT_TRUE(shows(1270, 1010, PANEL)) << x->log_text();
    // Placed by the user over the panel, and clicked.
    auto [term, term_frame] = framed_xterm("over-panel", {"-bg", "#0000ff", "-geometry", "60x20+100+900"});
    ASSERT_NE(term_frame, 0u);
    auto [px, py] = on_screen(term, 200, 0);
    click(px, py + 20);
    becomes_active(term);
    EXPECT_TRUE(shows(px, 1010, TERMINAL)) << x->log_text();
}

// Its dialog shows over it, also after a click into the fullscreen window,
// and a window kept above stays under both.
TEST_F(FullscreenTest, ItsDialogShowsOverItAndAWindowKeptAboveUnder) {
    start_wm();
    auto own = x->connect();
    solid_window(own.get(), "kept-above", 1000, 40, 200, 100, PANEL, {"_NET_WM_STATE_ABOVE"});
    ASSERT_NE(framed("kept-above").second, 0u);
    xcb_window_t video = fullscreen_window(own.get(), "fs-video", 100, 100, VIDEO);
    ASSERT_NE(video, 0u);
    EXPECT_TRUE(shows(1100, 90, VIDEO));
    xcb_window_t dialog = solid_window(own.get(), "fs-dialog", 500, 400, 240, 120, DIALOG, {}, video);
    ASSERT_NE(framed("fs-dialog").second, 0u);
    auto [dx, dy] = on_screen(dialog, 120, 60);
    EXPECT_TRUE(shows(dx, dy, DIALOG));
    EXPECT_TRUE(shows(1100, 90, VIDEO)) << "the dialog's focus keeps its window over the one kept above";
    click(100, 900);
    becomes_active(video);
    EXPECT_TRUE(shows(dx, dy, DIALOG));
    EXPECT_TRUE(shows(1100, 90, VIDEO));
}

// A dock application joining the slit while a fullscreen window is up: the
// slit is laid out anew, and stays under the fullscreen window.
TEST_F(FullscreenTest, TheSlitStaysUnderItWhenADockApplicationJoins) {
    start_wm();
    auto [clock, clock_icon] = dockapp("wmclock");
    ASSERT_NE(clock_icon, 0u);
    auto own = x->connect();
    xcb_window_t video = fullscreen_window(own.get(), "fs-video", 100, 100, VIDEO);
    ASSERT_NE(video, 0u);
    auto [cpu, cpu_icon] = dockapp("wmcpuload");
    ASSERT_NE(cpu_icon, 0u);
    auto slit = parent_of(conn(), cpu_icon);
    ASSERT_TRUE(slit);
    // Both dock applications' places on the screen.
    for (xcb_window_t icon : {clock_icon, cpu_icon}) {
        auto [px, py] = on_screen(icon, 20, 20);
        EXPECT_TRUE(shows(px, py, VIDEO)) << "laid out anew";
        click(640, 500);
        EXPECT_TRUE(shows(px, py, VIDEO)) << "after a click into the fullscreen window";
    }
}

// The pager strip (on, as built in) stays under a focused fullscreen window,
// also after a desktop round trip, and shows again over it when an ordinary
// window of its monitor has the focus.
TEST_F(FullscreenTest, ThePagerStripStaysUnderItWhileItHasTheFocus) {
    start_wm();
    auto [term, term_frame] = framed_xterm("strip-terminal", {"-bg", "#0000ff", "-geometry", "60x20+100+100"});
    ASSERT_NE(term_frame, 0u);
    // A corner of the strip's first cell, along the bottom of the screen.
    constexpr int STRIP_X = 2, STRIP_Y = 1021;
    handled_by_wm(conn());
    const std::optional<uint32_t> strip = screen_at(STRIP_X, STRIP_Y);
    ASSERT_TRUE(strip && *strip != VIDEO && *strip != TERMINAL);
    auto own = x->connect();
    xcb_window_t video = fullscreen_window(own.get(), "fs-video", 200, 200, VIDEO);
    ASSERT_NE(video, 0u);
    EXPECT_TRUE(shows(STRIP_X, STRIP_Y, VIDEO)) << "mapped fullscreen";
    run_ok({"wmctrl", "-s", "1"});
    EXPECT_TRUE(wait_until([&] { return !viewable(conn(), video); }));
    run_ok({"wmctrl", "-s", "0"});
    EXPECT_TRUE(wait_until([&] { return viewable(conn(), video); }));
    becomes_active(video);
    EXPECT_TRUE(shows(STRIP_X, STRIP_Y, VIDEO)) << "after a desktop round trip";
    run_ok({"wmctrl", "-a", "strip-terminal"});
    becomes_active(term);
    EXPECT_TRUE(shows(STRIP_X, STRIP_Y, *strip)) << "the focus on another window of its monitor";
}

// The television edition groups a new window with the focused one and fills
// the free area in fullscreen: a terminal that joins a fullscreen video's
// group fits the frame to its cells, and the video fills the screen again
// when its tab is selected and when the terminal has gone.
TEST_F(FullscreenTest, AGroupedFullscreenWindowFillsItsMonitorByTheTabItShows) {
    start_wm({}, true);
    if (HasFatalFailure()) return;
    auto own = x->connect();
    xcb_window_t video = fullscreen_window(own.get(), "fs-video", 200, 200, VIDEO);
    ASSERT_NE(video, 0u);
    const xcb_window_t frame = *parent_of(conn(), video);
    auto fills = [&] {
        auto f = geometry_of(conn(), frame);
        auto v = geometry_of(conn(), video);
        return f && v && f->x == 0 && f->y == 0 && f->width == 1280 && f->height == 1024 && v->width == 1280 &&
               v->height == 1024;
    };
    ASSERT_TRUE(wait_until(fills)) << x->log_text("sofara");
    Child& term = x->start({"xterm", "-T", "fs-joiner", "-bg", "#0000ff"});
    auto id = x->wait_for_window("fs-joiner");
    ASSERT_TRUE(id);
    ASSERT_TRUE(wait_until([&] { return parent_of(conn(), *id) == frame && active_window() == *id; }))
        << "the terminal joins the video's group\n" << x->log_text("sofara");
    EXPECT_TRUE(wait_until([&] { return !fills(); })) << "fitted to the terminal's cells";
    const Step steps[] = {
        {"the video's tab selected", [&] {
             run_ok({"wmctrl", "-i", "-a", std::to_string(video)});
             becomes_active(video);
         }, VIDEO},
        {"the terminal's tab selected, then the terminal gone", [&] {
             run_ok({"wmctrl", "-i", "-a", std::to_string(*id)});
             becomes_active(*id);
             EXPECT_TRUE(wait_until([&] { return !fills(); }));
             term.stop();
             becomes_active(video);
         }, VIDEO},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        s.act();
        EXPECT_TRUE(wait_until(fills)) << x->log_text("sofara");
        EXPECT_TRUE(shows(0, 0, s.colour));
        EXPECT_TRUE(shows(1279, 1023, s.colour));
    }
    EXPECT_TRUE(has_state(video, "_NET_WM_STATE_FULLSCREEN"));
}

// Xorg with the dummy driver, DUMMY1 to be turned on right of DUMMY0.
class TwoMonitorsTest : public FullscreenTest {
protected:
    ServerKind server_kind() const override { return ServerKind::XorgDummy; }
    void start_with_two_monitors() {
        start_wm();
        add_second_output(*x);
        ASSERT_TRUE(wait_until([&] { return property_u32(conn(), root(), "_NET_DESKTOP_GEOMETRY") ==
                                            std::vector<uint32_t>{3840, 1080}; }))
            << x->log_text();
    }
    // Two blue terminals on DUMMY0, framed: their windows, else 0.
    std::pair<xcb_window_t, xcb_window_t> left_terminals() {
        xcb_window_t a = framed_xterm("left-a", {"-bg", "#0000ff", "-geometry", "60x20+100+100"}).first;
        xcb_window_t b = framed_xterm("left-b", {"-bg", "#0000ff", "-geometry", "60x20+700+400"}).first;
        return {a, a && b ? b : 0};
    }
};

// Two monitors, a bar along the bottom of each: a video on DUMMY1 stays over
// its bar while the user works on DUMMY0, in a terminal or in a second
// fullscreen window going in and out of fullscreen.
TEST_F(TwoMonitorsTest, AVideoOnOneMonitorStaysOverItsBarWhileTheOtherIsWorkedOn) {
    start_with_two_monitors();
    if (HasFatalFailure()) return;
    const fs::path ini = x->home() / "polybar.ini";
    std::string bars;
    for (const char* out : {"DUMMY0", "DUMMY1"})
        bars += fmt::format("[bar/{0}]\nmonitor = {0}\nmonitor-strict = true\nbottom = true\nheight = 30\n"
                            "background = #ff0000\nmodules-left = hello\n",
                            out);
    write_file(ini, bars + "[module/hello]\ntype = custom/text\ncontent = hello\n");
    for (const char* out : {"DUMMY0", "DUMMY1"}) x->start({"polybar", "-c", ini.string(), out});
    constexpr int LEFT_BAR = 1910, RIGHT_BAR = 3830, BAR_Y = 1070;
    ASSERT_TRUE(shows(LEFT_BAR, BAR_Y, PANEL));
    ASSERT_TRUE(shows(RIGHT_BAR, BAR_Y, PANEL));

    auto [term, term_frame] = framed_xterm("left-terminal", {"-bg", "#0000ff", "-geometry", "60x20+100+100"});
    ASSERT_NE(term_frame, 0u);
    auto own = x->connect();
    xcb_window_t video = fullscreen_window(own.get(), "right-video", 2200, 200, VIDEO);
    ASSERT_NE(video, 0u);
    ASSERT_TRUE(shows(RIGHT_BAR, BAR_Y, VIDEO)) << x->log_text();
    xcb_window_t second = 0;
    const Step steps[] = {
        {"a click into the terminal", [&] {
             click(300, 200);
             becomes_active(term);
         }, PANEL},
        {"wmctrl -a of the terminal", [&] {
             run_ok({"wmctrl", "-a", "right-video"});
             becomes_active(video);
             run_ok({"wmctrl", "-a", "left-terminal"});
             becomes_active(term);
         }, PANEL},
        {"a second fullscreen window, clicked", [&] {
             second = fullscreen_window(own.get(), "left-video", 300, 300, DIALOG);
             click(900, 500);
             becomes_active(second);
         }, DIALOG},
        {"the second one out of fullscreen and clicked", [&] {
             run_ok({"wmctrl", "-r", "left-video", "-b", "remove,fullscreen"});
             EXPECT_TRUE(wait_until([&] { return !has_state(second, "_NET_WM_STATE_FULLSCREEN"); }));
             click(500, 500);
         }, PANEL},
        {"the second one into fullscreen again", [&] {
             run_ok({"wmctrl", "-r", "left-video", "-b", "add,fullscreen"});
             EXPECT_TRUE(wait_until([&] { return has_state(second, "_NET_WM_STATE_FULLSCREEN"); }));
         }, DIALOG},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        s.act();
        EXPECT_TRUE(shows(LEFT_BAR, BAR_Y, s.colour)) << x->log_text();
        EXPECT_TRUE(shows(RIGHT_BAR, BAR_Y, VIDEO)) << x->log_text();
    }
}

// Work on DUMMY0 leaves DUMMY1's fullscreen windows as they were: the one on
// top stays on top, closing a window gives the focus to the next one on
// DUMMY0, not to the video; the focused window moved onto DUMMY1 shows over
// the video there.
TEST_F(TwoMonitorsTest, WorkOnTheOtherMonitorLeavesItsFullscreenWindowsAsTheyWere) {
    start_with_two_monitors();
    if (HasFatalFailure()) return;
    auto [a, b] = left_terminals();
    ASSERT_NE(b, 0u);
    auto own = x->connect();
    xcb_window_t one = fullscreen_window(own.get(), "video-one", 2200, 200, VIDEO);
    ASSERT_NE(fullscreen_window(own.get(), "video-two", 2300, 300, DIALOG), 0u);
    run_ok({"wmctrl", "-a", "video-one"});
    becomes_active(one);
    constexpr int RIGHT_X = 2880, RIGHT_Y = 540;
    ASSERT_TRUE(shows(RIGHT_X, RIGHT_Y, VIDEO)) << x->log_text();

    click(300, 200);
    becomes_active(a);
    EXPECT_TRUE(shows(RIGHT_X, RIGHT_Y, VIDEO)) << "the video on top stays on top";
    click(900, 500);
    becomes_active(b);
    run_ok({"wmctrl", "-c", "left-b"});
    EXPECT_TRUE(wait_until([&] { return !exists(conn(), b); }));
    becomes_active(a);
    EXPECT_TRUE(shows(RIGHT_X, RIGHT_Y, VIDEO));

    run_ok({"wmctrl", "-r", "left-a", "-e", "0,2310,305,-1,-1"});
    EXPECT_TRUE(wait_until([&] { return on_screen(a, 0, 0).first > 1920; })) << x->log_text();
    auto [px, py] = on_screen(a, 100, 100);
    EXPECT_TRUE(shows(px, py, TERMINAL)) << "the focused window moved onto the video's monitor shows";
    EXPECT_EQ(active_window(), a);
}

// Two fullscreen windows on DUMMY1 while the user works on DUMMY0: switching
// between two terminals there sends them no Expose, so a video does not
// redraw (or flash, without a compositor) on every click elsewhere.
TEST_F(TwoMonitorsTest, ActivationsOnOneMonitorSendTheOtherMonitorsFullscreenWindowsNoExpose) {
    start_with_two_monitors();
    if (HasFatalFailure()) return;
    auto [a, b] = left_terminals();
    ASSERT_NE(b, 0u);
    auto own = x->connect();
    std::vector<xcb_window_t> videos;
    for (auto [name, colour] : {std::pair{"video-one", VIDEO}, std::pair{"video-two", DIALOG}}) {
        xcb_window_t w = fullscreen_window(own.get(), name, 2200, 200, colour);
        ASSERT_NE(w, 0u);
        const uint32_t mask = XCB_EVENT_MASK_EXPOSURE;
        xcb_change_window_attributes(own.get(), w, XCB_CW_EVENT_MASK, &mask);
        videos.push_back(w);
    }
    constexpr int RIGHT_X = 2880, RIGHT_Y = 540;
    ASSERT_TRUE(shows(RIGHT_X, RIGHT_Y, DIALOG));
    run_ok({"wmctrl", "-a", "left-a"});
    becomes_active(a);
    // The Exposes the videos were sent since the last look, once the manager
    // has handled all that came before.
    auto exposes = [&] {
        handled_by_wm(own.get());
        free(xcb_get_input_focus_reply(own.get(), xcb_get_input_focus(own.get()), nullptr));
        int n = 0;
        while (xcb_generic_event_t* ev = xcb_poll_for_event(own.get())) {
            if ((ev->response_type & 0x7f) == XCB_EXPOSE) {
                auto* e = reinterpret_cast<xcb_expose_event_t*>(ev);
                n += std::find(videos.begin(), videos.end(), e->window) != videos.end();
            }
            free(ev);
        }
        return n;
    };
    exposes();
    for (int i = 0; i < 20; ++i) {
        const bool to_b = i % 2 == 0;
        run_ok({"wmctrl", "-a", to_b ? "left-b" : "left-a"});
        becomes_active(to_b ? b : a);
    }
    EXPECT_EQ(exposes(), 0);
    EXPECT_TRUE(shows(RIGHT_X, RIGHT_Y, DIALOG)) << "the one on top stays on top";
}

}  // namespace
}  // namespace halvane::e2e
