// Focus with real clients: activation through _NET_ACTIVE_WINDOW gives the
// keyboard focus and the focused frame colour; under the sloppy models the
// pointer entering a frame focuses it, under click it does not; panels,
// desktop windows and notifications never take it.
#include <algorithm>
#include <map>
#include <set>
#include <thread>

#include "support/record.h"
#include "support/wm_fixture.h"

namespace halvane::e2e {
namespace {

constexpr uint32_t UNFOCUSED = 0x203040, FOCUSED = 0xC0FFEE;

class FocusTest : public WmTest {
protected:
    xcb_window_t keyboard_focus() {
        auto r = x->run({"xdotool", "getwindowfocus"});
        return r.status == 0 ? xcb_window_t(std::strtoul(r.out.c_str(), nullptr, 10)) : 0;
    }
    // A pixel of the frame's left border, halfway down.
    std::optional<uint32_t> border_pixel(xcb_window_t frame) {
        auto g = geometry_of(conn(), frame);
        if (!g) return std::nullopt;
        return pixel_at(conn(), frame, 1, int16_t(g->height / 2));
    }
    // tint2 with one row of tasks along the bottom edge, 200 pixels each, a
    // click on a task minimizing or activating its window; `more` adds to
    // its configuration. Returns once the panel is in place: mapped and its
    // strut read.
    void start_taskbar(std::string_view more = {}) {
        const fs::path rc = x->root() / "tint2rc";
        write_file(rc, "panel_items = T\npanel_position = bottom left horizontal\npanel_size = 100% 30\n"
                       "panel_layer = top\nstrut_policy = follow_size\nautohide = 0\nwm_menu = 0\n"
                       "taskbar_mode = single_desktop\ntask_maximum_size = 200 30\ntask_icon = 0\n"
                       "mouse_left = toggle_iconify\n" +
                           std::string(more));
        x->start({"tint2", "-c", rc.string()});
        auto [panel, panel_frame] = framed("tint2");
        ASSERT_NE(panel_frame, 0u);
        ASSERT_TRUE(wait_until([&] {
            auto wa = property_u32(conn(), root(), "_NET_WORKAREA");
            return wa.size() >= 4 && wa[3] == 994;
        })) << x->output({"xprop", "-root", "_NET_WORKAREA"});
        taskbar = panel;
    }
    xcb_window_t taskbar = 0;
};

TEST_F(FocusTest, ActivatingAWindowFocusesItAndColoursItsFrame) {
    start_wm("border-width = 4\nborder-color = \"#203040\"\nborder-color-focused = \"#c0ffee\"\n");
    auto [a, frame_a] = framed_xterm("focus-a", {"-geometry", "40x10+0+0"});
    auto [b, frame_b] = framed_xterm("focus-b", {"-geometry", "40x10+400+0"});
    ASSERT_NE(frame_a, 0u);
    ASSERT_NE(frame_b, 0u);
    ASSERT_TRUE(x->run({"xdotool", "windowactivate", std::to_string(a)}).status == 0) << x->log_text();
    EXPECT_TRUE(wait_until([&] { return active_window() == a; }));
    // The second window takes everything from the first.
    ASSERT_EQ(x->run({"xdotool", "windowactivate", std::to_string(b)}).status, 0) << x->log_text();
    EXPECT_TRUE(wait_until([&] { return active_window() == b; })) << x->log_text();
    EXPECT_TRUE(wait_until([&] { return keyboard_focus() == b; })) << "focus is on " << keyboard_focus();
    EXPECT_TRUE(wait_until([&] { return border_pixel(frame_b) == FOCUSED; }))
        << std::hex << border_pixel(frame_b).value_or(0);
    EXPECT_TRUE(wait_until([&] { return border_pixel(frame_a) == UNFOCUSED; }))
        << std::hex << border_pixel(frame_a).value_or(0);
}

struct EntryCase {
    const char* name;
    const char* model;
    bool follows;
};
void PrintTo(const EntryCase& c, std::ostream* os) { *os << c.name; }
class PointerEntryTest : public FocusTest, public ::testing::WithParamInterface<EntryCase> {};

TEST_P(PointerEntryTest, FocusesUnderTheSloppyModelsOnly) {
    const EntryCase c = GetParam();
    // The pointer waits away from where the windows open.
    ASSERT_EQ(x->run({"xdotool", "mousemove", "1200", "1000"}).status, 0);
    start_wm(std::string("focus = \"") + c.model + "\"\n");
    auto [a, frame_a] = framed_xterm("enter-a", {"-geometry", "40x10+0+0"});
    auto [b, frame_b] = framed_xterm("enter-b", {"-geometry", "40x10+500+0"});
    ASSERT_NE(frame_b, 0u);
    ASSERT_TRUE(wait_until([&] { return active_window() == b; })) << "a new window takes the focus";
    auto ga = geometry_of(conn(), frame_a);
    ASSERT_TRUE(ga);
    ASSERT_EQ(x->run({"xdotool", "mousemove", std::to_string(ga->x + ga->width / 2),
                      std::to_string(ga->y + ga->height / 2)})
                  .status,
              0);
    if (!c.follows) {
        // Nothing to wait for: give the manager time to react wrongly.
        std::this_thread::sleep_for(500ms);
        EXPECT_EQ(active_window(), b);
        return;
    }
    EXPECT_TRUE(wait_until([&] { return active_window() == a; })) << x->log_text();
    auto gb = geometry_of(conn(), frame_b);
    ASSERT_TRUE(gb);
    x->run({"xdotool", "mousemove", std::to_string(gb->x + 20), std::to_string(gb->y + 40)});
    EXPECT_TRUE(wait_until([&] { return active_window() == b; }));
}

// A panel that took the focus would see its own window active: a click on the
// active window's task would then raise it instead of minimizing it.
TEST_F(FocusTest, APanelTakesNoFocusSoItsTaskbarMinimizesTheActiveWindow) {
    start_wm();
    auto [a, frame_a] = framed_xterm("task-a", {"-geometry", "40x10+100+100"});
    ASSERT_TRUE(wait_until([&] { return active_window() == a; }));
    ASSERT_NO_FATAL_FAILURE(start_taskbar());
    EXPECT_EQ(active_window(), a) << "the panel took the focus";

    ASSERT_EQ(x->run({"xdotool", "mousemove", "100", "1009", "click", "1"}).status, 0);
    EXPECT_TRUE(wait_until([&] {
        auto states = property_u32(conn(), a, "_NET_WM_STATE");
        return std::find(states.begin(), states.end(), intern_atom(conn(), "_NET_WM_STATE_HIDDEN")) != states.end();
    })) << "active is 0x" << std::hex << active_window() << "\n" << x->log_text();
    EXPECT_NE(active_window(), taskbar);
}

TEST_F(FocusTest, PanelsDesktopWindowsAndNotificationsNeverTakeTheFocus) {
    start_wm();
    auto [a, frame_a] = framed_xterm("stays-active", {"-geometry", "40x10+600+400"});
    ASSERT_TRUE(wait_until([&] { return active_window() == a; }));
    auto own = x->connect();
    for (const char* type : {"_NET_WM_WINDOW_TYPE_DOCK", "_NET_WM_WINDOW_TYPE_DESKTOP",
                             "_NET_WM_WINDOW_TYPE_NOTIFICATION"}) {
        SCOPED_TRACE(type);
        xcb_window_t w = own_window(own.get(), 0, 0, 200, 100, "_NET_WM_WINDOW_TYPE", type);
        set_name(own.get(), w, type);
        xcb_map_window(own.get(), w);
        xcb_flush(own.get());
        auto [client, frame] = framed(type);
        ASSERT_EQ(client, w);
        ASSERT_EQ(x->run({"xdotool", "mousemove", "100", "50", "click", "1"}).status, 0);
        // Asked for by a client, too.
        x->run({"xdotool", "windowactivate", std::to_string(w)});
        // Nothing to wait for when nothing happens: give a focus time to show.
        std::this_thread::sleep_for(300ms);
        EXPECT_EQ(active_window(), a) << x->log_text();
        EXPECT_NE(keyboard_focus(), w);
        xcb_destroy_window(own.get(), w);
        xcb_flush(own.get());
    }
}

// What a panel reads of the root, as the server received it: a window named
// in _NET_ACTIVE_WINDOW is held by both client lists as last written before
// it, and lists written while it is named still hold it. A panel looks the
// active window up among its tasks when it is named, and not again when the
// lists change. New windows, a tab joining a group, a window withdrawn and
// mapped again, one shown again on a hidden desktop and left for another
// hidden one and for a shown one, and the windows a restart adopts.
TEST_F(FocusTest, EveryWindowNamedActiveIsListedBeforeIt) {
    RequestRecorder rec(x->display(), XCB_CHANGE_PROPERTY);
    auto started = rec.start();
    ASSERT_TRUE(started) << started.error().message;
    write_file(x->config_dir() / "keys.toml", "[keys]\n\"Super+Shift+r\" = \"restart\"\n");
    start_wm("auto-group = \"same-class\"\n[workspaces]\ncount = 4\nhidden = [2, 3]\n");
    std::vector<xcb_window_t> opened;
    auto open = [&](std::string_view title, std::string_view cls, std::string_view geometry) {
        auto [w, frame] = framed_xterm(title, {"-class", std::string(cls), "-geometry", std::string(geometry)});
        EXPECT_NE(frame, 0u) << title;
        EXPECT_TRUE(wait_until([&] { return active_window() == w; })) << title << "\n" << x->log_text();
        opened.push_back(w);
        return w;
    };
    auto run_ok = [&](std::vector<std::string> argv) {
        auto r = x->run(argv);
        EXPECT_EQ(r.status, 0) << r.out << r.err;
    };

    open("listed-one", "One", "40x10+0+0");
    xcb_window_t again = open("listed-two", "Two", "40x10+400+0");
    xcb_window_t tab_a = open("listed-tab-a", "Tabs", "40x10+0+300");
    xcb_window_t tab_b = open("listed-tab-b", "Tabs", "40x10+0+300");
    ASSERT_TRUE(wait_until([&] { return parent_of(conn(), tab_b) == parent_of(conn(), tab_a); })) << x->log_text();

    run_ok({"xdotool", "windowunmap", std::to_string(again)});
    ASSERT_TRUE(wait_until([&] { return parent_of(conn(), again) == root(); })) << x->log_text();
    run_ok({"xdotool", "windowmap", std::to_string(again)});
    ASSERT_TRUE(wait_until([&] { return active_window() == again; })) << x->log_text();

    // Desktops 2 and 3 are hidden: their windows are listed only while shown.
    run_ok({"wmctrl", "-s", "1"});
    xcb_window_t hidden = open("listed-hidden", "Hidden", "40x10+400+300");
    run_ok({"wmctrl", "-s", "0"});
    ASSERT_TRUE(wait_until([&] { return active_window() != hidden && active_window() != 0; })) << x->log_text();
    run_ok({"wmctrl", "-s", "1"});
    ASSERT_TRUE(wait_until([&] { return active_window() == hidden; })) << x->log_text();
    run_ok({"wmctrl", "-s", "2"});
    xcb_window_t hidden_too = open("listed-hidden-too", "HiddenToo", "40x10+400+300");
    run_ok({"wmctrl", "-s", "1"});
    ASSERT_TRUE(wait_until([&] { return active_window() == hidden; })) << x->log_text();
    run_ok({"wmctrl", "-s", "2"});
    ASSERT_TRUE(wait_until([&] { return active_window() == hidden_too; })) << x->log_text();
    run_ok({"wmctrl", "-s", "0"});

    run_ok({"xdotool", "key", "super+shift+r"});
    ASSERT_TRUE(wait_until([&] { return count_of(x->log_text(), "adopted 6 pre-existing") == 1; }, startup_timeout))
        << x->log_text();
    open("listed-after-restart", "After", "40x10+800+0");

    std::map<xcb_atom_t, std::vector<uint32_t>> lists;
    const xcb_atom_t client_list = intern_atom(conn(), "_NET_CLIENT_LIST");
    const xcb_atom_t stacking = intern_atom(conn(), "_NET_CLIENT_LIST_STACKING");
    const xcb_atom_t active = intern_atom(conn(), "_NET_ACTIVE_WINDOW");
    std::set<xcb_window_t> named;
    xcb_window_t now_active = 0;
    for (const RawRequest& req : rec.stop()) {
        auto p = as_change_property(req);
        if (!p || p->window != root() || p->format != 32) continue;
        if (p->property == client_list || p->property == stacking) {
            auto& held = lists[p->property];
            if (p->mode == XCB_PROP_MODE_REPLACE) held.clear();
            held.insert(p->mode == XCB_PROP_MODE_PREPEND ? held.begin() : held.end(), p->values.begin(),
                        p->values.end());
            EXPECT_TRUE(now_active == 0 || std::ranges::find(held, now_active) != held.end())
                << "a client list dropped 0x" << std::hex << now_active << " while it was named active";
        } else if (p->property == active) {
            now_active = p->values.empty() ? 0 : p->values[0];
            if (now_active == 0) continue;
            const xcb_window_t w = now_active;
            named.insert(w);
            for (xcb_atom_t list : {client_list, stacking})
                EXPECT_TRUE(std::ranges::find(lists[list], w) != lists[list].end())
                    << "0x" << std::hex << w << " named active before "
                    << (list == client_list ? "_NET_CLIENT_LIST" : "_NET_CLIENT_LIST_STACKING") << " held it";
        }
    }
    for (xcb_window_t w : opened) EXPECT_TRUE(named.contains(w)) << "0x" << std::hex << w << " was never named";
}

// tint2 as a user starts it, with its tasks in colours of their own: each
// new window's task is drawn active as the window opens, and one click on
// it minimizes the window.
TEST_F(FocusTest, ANewWindowsTaskIsDrawnActiveInAPanel) {
    constexpr uint32_t TASK = 0x203040, ACTIVE_TASK = 0xC0FFEE;
    start_wm();
    // Tasks flush with the left edge, plain colours and nothing drawn on them.
    ASSERT_NO_FATAL_FAILURE(start_taskbar(
        "rounded = 0\nborder_width = 0\nbackground_color = #203040 100\nborder_color = #000000 0\n"
        "rounded = 0\nborder_width = 0\nbackground_color = #c0ffee 100\nborder_color = #000000 0\n"
        "panel_padding = 0 0 0\ntaskbar_padding = 0 0 0\ntask_padding = 0 0 0\ntask_text = 0\n"
        "task_background_id = 1\ntask_active_background_id = 2\n"));
    // A pixel of task i, clear of its edges.
    auto task = [&](int i) { return pixel_at(conn(), root(), int16_t(i * 200 + 100), 1009); };

    std::vector<xcb_window_t> terms;
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const std::string geometry = "40x10+" + std::to_string(100 + 300 * i) + "+100";
        auto [w, frame] = framed_xterm("task-" + std::to_string(i), {"-geometry", geometry});
        ASSERT_NE(frame, 0u);
        terms.push_back(w);
        EXPECT_TRUE(wait_until([&] {
            for (int t = 0; t <= i; ++t)
                if (task(t) != (t == i ? ACTIVE_TASK : TASK)) return false;
            return true;
        })) << "active is 0x" << std::hex << active_window() << ", tasks " << task(0).value_or(0) << " "
            << task(1).value_or(0) << " " << task(2).value_or(0);
    }

    // The newest task is the active one to tint2 too: one click minimizes.
    ASSERT_EQ(x->run({"xdotool", "mousemove", "500", "1009", "click", "1"}).status, 0);
    EXPECT_TRUE(wait_until([&] {
        auto states = property_u32(conn(), terms[2], "_NET_WM_STATE");
        return std::ranges::find(states, intern_atom(conn(), "_NET_WM_STATE_HIDDEN")) != states.end();
    })) << "active is 0x" << std::hex << active_window() << "\n" << x->log_text();
}

INSTANTIATE_TEST_SUITE_P(Models, PointerEntryTest,
                         ::testing::Values(EntryCase{"Sloppy", "sloppy", true},
                                           EntryCase{"FollowsMouse", "follows-mouse", true},
                                           EntryCase{"Click", "click", false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace halvane::e2e
