// Desktops with real clients: wmctrl switches desktops and moves windows
// between them, sticky windows and desktop windows stay on every desktop;
// and, under Xorg with two dummy outputs, a second output's desktops switch
// on their own, fold into the primary set when the output goes and unfold
// when it returns, and without a set of its own every window on an output
// that goes comes onto the one left, its title bar under no panel there, also
// where the one left takes its place, and when the panel comes only after a
// second change; a window across the seam of stacked outputs stays where it
// is put; a window its program puts across the border opens on the output it
// mostly covers, and one that grows or moves itself is held by the outputs it
// covers; panels and desktop windows stay where their clients put them.
#include <algorithm>
#include <array>
#include <functional>
#include <ostream>
#include <string>
#include <thread>
#include <tuple>

#include <fmt/format.h>

#include "support/wm_fixture.h"

namespace halvane::e2e {
namespace {

struct Place {
    int x = 0, y = 0, w = 0, h = 0;
    bool operator==(const Place&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Place& p) { return os << p.w << "x" << p.h << "+" << p.x << "+" << p.y; }

class DesktopsTest : public WmTest {
protected:
    // xwininfo's word for the window's map state: IsViewable, IsUnMapped, IsUnviewable.
    std::string map_state(xcb_window_t w) {
        std::string out = x->output({"xwininfo", "-id", std::to_string(w)});
        auto at = out.find("Map State: ");
        if (at == std::string::npos) return "?";
        at += 11;
        return out.substr(at, out.find('\n', at) - at);
    }
    bool root_is(std::string_view name, std::vector<uint32_t> want) {
        return wait_until([&] { return property_u32(conn(), root(), name) == want; });
    }
    bool state_is(xcb_window_t w, std::string_view want) {
        return wait_until([&] { return map_state(w) == want; });
    }
    bool desktop_is(xcb_window_t w, uint32_t want) {
        return wait_until([&] { return property_u32(conn(), w, "_NET_WM_DESKTOP") == std::vector<uint32_t>{want}; });
    }
    void wmctrl(std::vector<std::string> args) {
        args.insert(args.begin(), "wmctrl");
        auto r = x->run(args);
        EXPECT_EQ(r.status, 0) << r.err;
    }
};

TEST_F(DesktopsTest, SwitchingShowsTheOtherDesktopAndFocusesItsWindow) {
    start_wm();
    EXPECT_TRUE(root_is("_NET_DESKTOP_GEOMETRY", {1280, 1024})) << x->log_text();
    EXPECT_TRUE(root_is("_NET_NUMBER_OF_DESKTOPS", {4}));
    auto [a, frame_a] = framed_xterm("desk-first", {"-geometry", "40x10+0+0"});
    auto [b, frame_b] = framed_xterm("desk-second", {"-geometry", "40x10+400+0"});
    ASSERT_NE(frame_b, 0u);

    // Sent to desktop 1, the second window leaves the screen.
    wmctrl({"-r", "desk-second", "-t", "1"});
    EXPECT_TRUE(desktop_is(b, 1)) << x->log_text();
    EXPECT_TRUE(state_is(frame_b, "IsUnMapped"));
    EXPECT_EQ(map_state(frame_a), "IsViewable");

    wmctrl({"-s", "1"});
    EXPECT_TRUE(root_is("_NET_CURRENT_DESKTOP", {1})) << x->log_text();
    EXPECT_TRUE(state_is(frame_a, "IsUnMapped"));
    EXPECT_TRUE(state_is(frame_b, "IsViewable"));
    EXPECT_TRUE(wait_until([&] { return active_window() == b; })) << x->log_text();
    EXPECT_TRUE(x->wait_for_log("halvane", "switched to desktop 1 (set 0)"));

    // Moved on from the desktop it is shown on, it goes again.
    wmctrl({"-r", "desk-second", "-t", "2"});
    EXPECT_TRUE(desktop_is(b, 2));
    EXPECT_TRUE(state_is(frame_b, "IsUnMapped"));
    // Past the last desktop: ignored.
    wmctrl({"-r", "desk-first", "-t", "9"});
    wmctrl({"-s", "0"});
    EXPECT_TRUE(state_is(frame_a, "IsViewable"));
    EXPECT_TRUE(desktop_is(a, 0));
}

TEST_F(DesktopsTest, OverlappingWindowsSwitchByMessageAndKeyKeepingTheirStacking) {
    start_wm();
    std::vector<std::pair<xcb_window_t, xcb_window_t>> w;  // client, frame
    for (int i = 0; i < 4; ++i)
        w.push_back(framed_xterm("overlap-" + std::to_string(i),
                                 {"-geometry", "40x10+" + std::to_string(60 * i) + "+" + std::to_string(40 * i)}));
    ASSERT_NE(w[3].second, 0u);
    wmctrl({"-r", "overlap-1", "-t", "1"});
    wmctrl({"-r", "overlap-3", "-t", "1"});
    ASSERT_TRUE(desktop_is(w[3].first, 1));
    wmctrl({"-a", "overlap-0"});  // raised over overlap-2
    ASSERT_TRUE(wait_until([&] { return active_window() == w[0].first; })) << x->log_text();
    auto frames_from_top = [&] {
        std::vector<xcb_window_t> out;
        for (xcb_window_t c : stacking_from_top(*x))
            for (auto& [client, frame] : w)
                if (c == frame) out.push_back(frame);
        return out;
    };
    const std::vector<xcb_window_t> stack = frames_from_top();
    ASSERT_EQ(stack, (std::vector<xcb_window_t>{w[0].second, w[3].second, w[2].second, w[1].second}));
    // A title-bar pixel of the raised frame, to see it painted again.
    auto title_pixel = [&] { return pixel_at(conn(), w[0].second, 40, 6); };
    const auto painted = title_pixel();
    ASSERT_TRUE(painted);
    auto shown_are = [&](std::vector<size_t> shown) {
        return wait_until([&] {
            for (size_t i = 0; i < w.size(); ++i) {
                bool want = std::find(shown.begin(), shown.end(), i) != shown.end();
                if (viewable(conn(), w[i].second) != want) return false;
            }
            return true;
        });
    };

    wmctrl({"-s", "1"});
    EXPECT_TRUE(root_is("_NET_CURRENT_DESKTOP", {1})) << x->log_text();
    EXPECT_TRUE(shown_are({1, 3}));
    EXPECT_TRUE(wait_until([&] { return active_window() == w[3].first; })) << "the new desktop's top window";

    auto r = x->run({"xdotool", "key", "super+F1"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(root_is("_NET_CURRENT_DESKTOP", {0})) << x->log_text();
    EXPECT_TRUE(shown_are({0, 2}));
    EXPECT_TRUE(wait_until([&] { return active_window() == w[0].first; }));
    EXPECT_TRUE(wait_until([&] { return title_pixel() == painted; })) << "the title bar is painted again";

    wmctrl({"-k", "on"});
    EXPECT_TRUE(shown_are({}));
    wmctrl({"-k", "off"});
    EXPECT_TRUE(shown_are({0, 2}));
    EXPECT_EQ(frames_from_top(), stack) << "hiding and showing leaves the stacking as it was";
}

// A window's family (the window, a dialog attached to it, and that one's own
// dialog) goes to another desktop whole, sent by a pager's message or by a
// key, from whichever member it was sent.
TEST_F(DesktopsTest, DialogsGoToAnotherDesktopWithTheirWindow) {
    enum Member { PARENT, ATTACHED, INNER };
    struct Case {
        std::string name;
        // A modal dialog keeps the focus from its window, which the key needs.
        bool modal;
        Member sent;  // the member the message names, or the one focused for the key
        std::vector<std::string> send;  // the command that sends it; SENT is its id
        uint32_t desktop;
    };
    const Case cases[] = {
        {"message", true, PARENT, {"wmctrl", "-i", "-r", "SENT", "-t", "1"}, 1},
        {"key", false, PARENT, {"xdotool", "key", "super+3"}, 2},
        {"message to the dialog", true, ATTACHED, {"wmctrl", "-i", "-r", "SENT", "-t", "2"}, 2},
        {"message to the dialog's dialog", false, INNER, {"wmctrl", "-i", "-r", "SENT", "-t", "3"}, 3},
        // Activating the window focuses its modal dialog.
        {"key on the modal dialog", true, ATTACHED, {"xdotool", "key", "super+2"}, 1},
    };
    start_wm();
    auto own = x->connect();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string name = c.name;
        std::replace(name.begin(), name.end(), ' ', '-');
        auto [parent, parent_frame] = framed_xterm("follow-" + name, {"-geometry", "60x20+100+100"});
        std::vector<std::string> zenity = {"zenity", "--info", "--title", "follow-" + name + "-dialog", "--text",
                                           "dialog", "--attach=" + std::to_string(parent)};
        if (c.modal) zenity.push_back("--modal");
        x->start(zenity);
        auto [attached, attached_frame] = framed("follow-" + name + "-dialog");
        ASSERT_NE(attached_frame, 0u);
        auto [inner, inner_frame] = dialog(own.get(), attached, "follow-" + name + "-inner", 400, 400);
        ASSERT_NE(inner_frame, 0u);
        const std::pair<xcb_window_t, xcb_window_t> windows[] = {
            {parent, parent_frame}, {attached, attached_frame}, {inner, inner_frame}};
        auto every = [&](auto pred) { return std::all_of(std::begin(windows), std::end(windows), pred); };
        const xcb_window_t sent = windows[c.sent].first;
        if (c.send[0] == "xdotool") {
            ASSERT_EQ(x->run({"xdotool", "windowactivate", std::to_string(parent)}).status, 0);
            ASSERT_TRUE(wait_until([&] { return active_window() == sent; })) << x->log_text();
        }
        std::vector<std::string> send = c.send;
        std::replace(send.begin(), send.end(), std::string("SENT"), std::to_string(sent));
        ASSERT_EQ(x->run(send).status, 0);

        EXPECT_TRUE(wait_until([&] {
            return every([&](const auto& w) {
                return property_u32(conn(), w.first, "_NET_WM_DESKTOP") == std::vector<uint32_t>{c.desktop} &&
                       !viewable(conn(), w.second);
            });
        })) << x->log_text();
        wmctrl({"-s", std::to_string(c.desktop)});
        EXPECT_TRUE(wait_until([&] { return every([&](const auto& w) { return viewable(conn(), w.second); }); }));
        wmctrl({"-s", "0"});
        ASSERT_TRUE(root_is("_NET_CURRENT_DESKTOP", {0}));
    }
}

TEST_F(DesktopsTest, StickyWindowStaysOnEveryDesktop) {
    start_wm();
    auto [a, frame_a] = framed_xterm("desk-sticky", {"-geometry", "40x10+0+0"});
    ASSERT_NE(frame_a, 0u);
    wmctrl({"-r", "desk-sticky", "-b", "add,sticky"});
    EXPECT_TRUE(desktop_is(a, 0xFFFFFFFF)) << x->log_text();
    xcb_atom_t sticky = intern_atom(conn(), "_NET_WM_STATE_STICKY");
    EXPECT_TRUE(wait_until([&] { return property_u32(conn(), a, "_NET_WM_STATE") == std::vector<uint32_t>{sticky}; }));
    for (uint32_t d : {1u, 2u, 3u}) {
        wmctrl({"-s", std::to_string(d)});
        EXPECT_TRUE(root_is("_NET_CURRENT_DESKTOP", {d}));
        EXPECT_EQ(map_state(frame_a), "IsViewable") << "desktop " << d;
    }
    // No longer sticky, it stays on the desktop it was seen on.
    wmctrl({"-r", "desk-sticky", "-b", "remove,sticky"});
    EXPECT_TRUE(desktop_is(a, 3));
    wmctrl({"-s", "0"});
    EXPECT_TRUE(state_is(frame_a, "IsUnMapped"));
}

// A desktop window is on every desktop, though it asked for desktop 2
// before it mapped: under the terminal on desktop 1 and shown on desktop 2,
// and nothing a pager, a key or a panel asks of it takes it off a desktop or
// hides it.
TEST_F(DesktopsTest, ADesktopWindowIsOnEveryDesktopWhateverItAskedFor) {
    write_file(x->config_dir() / "keys.toml",
               "[keys]\n\"Super+n\" = \"iconify\"\n\"Super+3\" = \"move-to-desktop:3\"\n");
    start_wm();
    auto own = x->connect();
    xcb_connection_t* oc = own.get();
    const xcb_window_t w = own_window(oc, 0, 0, 1280, 1024, "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_DESKTOP");
    set_name(oc, w, "asks-for-desktop-2");
    const uint32_t second_desktop = 1;
    xcb_change_property(oc, XCB_PROP_MODE_REPLACE, w, intern_atom(oc, "_NET_WM_DESKTOP"), XCB_ATOM_CARDINAL, 32, 1,
                        &second_desktop);
    xcb_map_window(oc, w);
    xcb_flush(oc);
    auto [client, frame] = framed("asks-for-desktop-2");
    ASSERT_EQ(client, w);
    auto [t, frame_t] = framed_xterm("over-the-desktop", {"-geometry", "40x10+100+100"});
    ASSERT_NE(frame_t, 0u);
    const xcb_atom_t sticky = intern_atom(conn(), "_NET_WM_STATE_STICKY");
    auto on_every_desktop = [&] {
        auto states = property_u32(conn(), w, "_NET_WM_STATE");
        return property_u32(conn(), w, "_NET_WM_DESKTOP") == std::vector<uint32_t>{0xFFFFFFFF} &&
               std::ranges::find(states, sticky) != states.end();
    };
    auto under_the_terminal = [&] {
        auto stack = stacking_from_top(*x);
        auto at = [&](xcb_window_t f) { return std::ranges::find(stack, f) - stack.begin(); };
        return at(frame_t) < at(frame);
    };
    EXPECT_TRUE(wait_until(on_every_desktop)) << x->log_text();
    EXPECT_TRUE(viewable(conn(), frame));
    EXPECT_TRUE(under_the_terminal());
    // Shown on the desktop once what the switch hides is hidden.
    auto shown_on = [&](uint32_t d) {
        wmctrl({"-s", std::to_string(d)});
        ASSERT_TRUE(root_is("_NET_CURRENT_DESKTOP", {d}));
        handled_by_wm(oc);
        EXPECT_TRUE(viewable(conn(), frame)) << "desktop " << d + 1;
    };
    for (uint32_t d : {1u, 0u}) ASSERT_NO_FATAL_FAILURE(shown_on(d));

    const struct {
        const char* what;
        std::vector<std::string> ask;  // W is the desktop window's id
    } asks[] = {
        {"a pager's desktop message", {"wmctrl", "-i", "-r", "W", "-t", "2"}},
        {"a pager's sticky state taken off", {"wmctrl", "-i", "-r", "W", "-b", "remove,sticky"}},
        {"a pager's sticky toggle", {"wmctrl", "-i", "-r", "W", "-b", "toggle,sticky"}},
        {"a panel's minimize", {"xdotool", "windowminimize", "W"}},
        {"the move-to-desktop key", {"xdotool", "windowactivate", "--sync", "W", "key", "super+3"}},
        {"the iconify key", {"xdotool", "windowactivate", "--sync", "W", "key", "super+n"}},
        {"show-desktop", {"wmctrl", "-k", "on"}},
        {"the terminal sent to desktop 2", {"wmctrl", "-i", "-r", std::to_string(t), "-t", "1"}},
    };
    for (const auto& a : asks) {
        SCOPED_TRACE(a.what);
        std::vector<std::string> ask = a.ask;
        std::replace(ask.begin(), ask.end(), std::string("W"), std::to_string(w));
        ASSERT_EQ(x->run(ask).status, 0);
        handled_by_wm(oc);
        EXPECT_TRUE(on_every_desktop()) << x->log_text();
        EXPECT_TRUE(viewable(conn(), frame));
        for (uint32_t d : {2u, 0u}) ASSERT_NO_FATAL_FAILURE(shown_on(d));
    }
    wmctrl({"-k", "off"});
    wmctrl({"-s", "1"});
    EXPECT_TRUE(state_is(frame_t, "IsViewable"));
    EXPECT_TRUE(under_the_terminal());
    const auto listed = property_u32(conn(), root(), "_NET_CLIENT_LIST");
    EXPECT_EQ(std::ranges::count(listed, w), 1);
}

// Xorg with the dummy driver: DUMMY0 (primary) and, when turned on, DUMMY1 to
// its right. Skipped where Xorg cannot start (not root, driver missing).
class TwoOutputsTest : public DesktopsTest {
protected:
    ServerKind server_kind() const override { return ServerKind::XorgDummy; }
    void xrandr(std::vector<std::string> args) { e2e::xrandr(*x, std::move(args)); }
    void second_output(bool on) { e2e::second_output(*x, on); }
    // Two desktops on DUMMY0 and two of DUMMY1's own.
    static constexpr std::string_view TWO_SETS =
        "[workspaces]\ncount = 2\n[[workspaces.monitor]]\noutput = \"DUMMY1\"\ncount = 2\n";
    void add_second_output(const std::string& place = "--right-of") { e2e::add_second_output(*x, place); }
    // DUMMY0 at 1280x720, as a laptop's screen beside a bigger monitor.
    void small_first_output() {
        xrandr({"--newmode", "small", "74.25", "1280", "1390", "1430", "1650", "720", "725", "730", "750", "+hsync",
                "+vsync"});
        xrandr({"--addmode", "DUMMY0", "small"});
        xrandr({"--output", "DUMMY0", "--mode", "small"});
    }
    // The manager on DUMMY0 at 1280x720 and DUMMY1 at 1920x1080 right of it.
    void start_small_beside_big() {
        start_wm();
        small_first_output();
        add_second_output();
        ASSERT_TRUE(root_is("_NET_DESKTOP_GEOMETRY", {3200, 1080})) << x->log_text();
    }
    size_t log_count(std::string_view text) {
        std::string log = x->log_text();
        size_t n = 0;
        for (auto at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
        return n;
    }
    int16_t x_of(xcb_window_t frame) {
        auto g = geometry_of(conn(), frame);
        return g ? g->x : -1;
    }
    // Whether the frame comes to stand at (x, y); where it stands if not.
    ::testing::AssertionResult comes_to(xcb_window_t frame, int x, int y) {
        Place f;
        if (wait_until([&] {
                auto g = geometry_of(conn(), frame);
                if (g) f = Place{g->x, g->y, g->width, g->height};
                return f.x == x && f.y == y;
            }))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "frame " << f << ", want at " << x << "," << y;
    }
    bool work_area_top_is(uint32_t top) {
        return wait_until([&] {
            auto wa = property_u32(conn(), root(), "_NET_WORKAREA");
            return wa.size() >= 4 && wa[1] == top;
        });
    }
    Place place_of(xcb_window_t frame) {
        auto g = geometry_of(conn(), frame);
        return g ? Place{g->x, g->y, g->width, g->height} : Place{};
    }
    // A window a monitor change carried under where the panel comes
    // (`panel`, a dock window of the test's own along the top of the
    // 1920-pixel-wide DUMMY0 at 0,0, reserving 36 rows) is moved to y 0 by
    // its program; then the panel lays itself out again, 40 rows high. The
    // moved window stays where its program put it, while one still where
    // the change put it (`held`, at x `held_x`) keeps clear of the panel.
    void moved_by_its_program_stays(xcb_connection_t* oc, xcb_window_t panel, xcb_window_t moved, xcb_window_t held,
                                    int held_x) {
        const xcb_window_t frame = parent_of(conn(), moved).value_or(0);
        const int at_x = place_of(frame).x;
        ASSERT_EQ(x->run({"xdotool", "windowmove", std::to_string(moved), std::to_string(at_x), "0"}).status, 0);
        ASSERT_TRUE(wait_until([&] { return place_of(frame).y < 36; })) << place_of(frame);
        handled_by_wm(oc);
        const Place put = place_of(frame);
        set_panel_strut(oc, panel, {0, 0, 40, 0, 0, 0, 0, 0, 0, 1919, 0, 0});
        ASSERT_TRUE(work_area_top_is(40)) << x->output({"xprop", "-root", "_NET_WORKAREA"});
        EXPECT_TRUE(comes_to(held, held_x, 40)) << "still where the change put it";
        handled_by_wm(oc);
        EXPECT_EQ(place_of(frame), put) << "moved by its program since";
    }
    // `primary` desktops on DUMMY0, then `second` of DUMMY1's own.
    static std::string two_sets(int primary, int second) {
        return fmt::format("[workspaces]\ncount = {}\n[[workspaces.monitor]]\noutput = \"DUMMY1\"\ncount = {}\n",
                           primary, second);
    }
    // DUMMY1 on, right of DUMMY0, with its desktops a set of their own.
    void start_with_second_output(std::string_view keys = {}) {
        if (!keys.empty()) write_file(x->config_dir() / "keys.toml", keys);
        started = &start_wm(TWO_SETS);
        add_second_output();
        ASSERT_TRUE(x->wait_for_log("halvane", "DUMMY1: output present; desktops 3-4 now independent"))
            << x->log_text();
    }
    Child* started = nullptr;  // by start_with_second_output
};

// The outputs trade places: each set's windows go with their monitor, as
// they do when it is turned off and on again.
TEST_F(TwoOutputsTest, WindowsFollowAnOutputThatOnlyMoves) {
    start_with_second_output();
    auto [a, frame_a] = framed_xterm("stays-left", {"-geometry", "40x10+100+100"});
    auto [b, frame_b] = framed_xterm("stays-right", {"-geometry", "40x10+2020+100"});
    ASSERT_NE(frame_b, 0u);
    ASSERT_TRUE(desktop_is(b, 2));

    xrandr({"--output", "DUMMY1", "--pos", "0x0", "--output", "DUMMY0", "--pos", "1920x0"});
    xrandr({"-q"});
    EXPECT_TRUE(wait_until([&] { return x_of(frame_b) == 100 && x_of(frame_a) == 2020; }))
        << x_of(frame_a) << " " << x_of(frame_b) << "\n" << x->log_text();
    EXPECT_TRUE(desktop_is(a, 0));
    EXPECT_TRUE(desktop_is(b, 2));
    // Each set still switches on its own monitor.
    wmctrl({"-s", "3"});
    EXPECT_TRUE(state_is(frame_b, "IsUnMapped"));
    EXPECT_EQ(map_state(frame_a), "IsViewable");
}

// Each monitor shows its set's second desktop and the terminal on the second
// monitor's has the keys. After a restart in place and after a new instance
// both monitors show what they showed and the terminal keeps the keys, its
// set the active one: also when a click on the first monitor's empty
// desktop had made the first set the active one.
TEST_F(TwoOutputsTest, EachMonitorShowsWhatItShowedAfterARestart) {
    start_with_second_output("[keys]\n\"Super+Shift+r\" = \"restart\"\n");
    const Typist first_one = typist("first-on-one", "40x10+100+100");
    const Typist first_two = typist("first-on-two", "40x10+500+100");
    const Typist second_one = typist("second-on-one", "40x10+2020+100");
    const Typist second_two = typist("second-on-two", "40x10+2420+100");
    ASSERT_TRUE(desktop_is(second_one.client, 2));
    wmctrl({"-i", "-r", std::to_string(first_two.client), "-t", "1"});
    wmctrl({"-i", "-r", std::to_string(second_two.client), "-t", "3"});
    ASSERT_TRUE(desktop_is(second_two.client, 3));
    wmctrl({"-s", "1"});
    wmctrl({"-s", "3"});
    wmctrl({"-i", "-a", std::to_string(second_two.client)});
    auto focus = [&] { return input_focus(conn()); };
    auto shown_as_left = [&] {
        return viewable(conn(), first_two.client) && viewable(conn(), second_two.client) &&
               !viewable(conn(), first_one.client) && !viewable(conn(), second_one.client);
    };
    auto keys_as_left = [&] { return active_window() == second_two.client && focus() == second_two.client; };
    auto what_is_seen = [&] {
        return fmt::format("desktop {}, active 0x{:x}, focus 0x{:x}, shown {}{}{}{}",
                           ::testing::PrintToString(property_u32(conn(), root(), "_NET_CURRENT_DESKTOP")),
                           active_window(), focus(), viewable(conn(), first_one.client),
                           viewable(conn(), first_two.client), viewable(conn(), second_one.client),
                           viewable(conn(), second_two.client));
    };
    ASSERT_TRUE(wait_until([&] { return root_is("_NET_CURRENT_DESKTOP", {3}) && shown_as_left() && keys_as_left(); }))
        << what_is_seen();

    const struct {
        const char* name;
        bool first_clicked;  // the first set made active by a click on its empty desktop
    } cases[] = {{"the keys' set active", false}, {"the first monitor clicked", true}};
    Child* wm = started;
    char letter = 'a';
    for (const auto& k : cases) {
        for (bool in_place : {true, false}) {
            SCOPED_TRACE(std::string(k.name) + (in_place ? ", restart" : ", new instance"));
            if (k.first_clicked) {
                ASSERT_EQ(x->run({"xdotool", "mousemove", "900", "900", "click", "1"}).status, 0);
                ASSERT_TRUE(root_is("_NET_CURRENT_DESKTOP", {1})) << what_is_seen();
                ASSERT_TRUE(keys_as_left()) << what_is_seen();
            }
            ASSERT_NO_FATAL_FAILURE(take_over_again(in_place, wm));
            handled_by_wm(conn());
            EXPECT_TRUE(wait_until([&] {
                return property_u32(conn(), root(), "_NET_CURRENT_DESKTOP") == std::vector<uint32_t>{3} &&
                       shown_as_left() && keys_as_left();
            })) << what_is_seen() << "\n" << x->log_text();
            const std::string typed(1, letter++);
            ASSERT_NO_FATAL_FAILURE(type(typed));
            EXPECT_TRUE(wait_until([&] { return second_two.received(typed); })) << typed;
        }
    }
}

// The second monitor shows its set's second desktop; it is turned off, the
// manager restarts (or a new instance takes over) while it is away, and it
// is turned on again: it shows that desktop again, with the window left there.
TEST_F(TwoOutputsTest, AMonitorAwayAtARestartShowsWhatItShowedOnItsReturn) {
    start_with_second_output("[keys]\n\"Super+Shift+r\" = \"restart\"\n");
    auto [first, frame_first] = framed_xterm("set-first", {"-geometry", "40x10+2020+100"});
    auto [second, frame_second] = framed_xterm("set-second", {"-geometry", "40x10+2420+100"});
    ASSERT_NE(frame_second, 0u);
    ASSERT_TRUE(desktop_is(first, 2));
    wmctrl({"-i", "-r", std::to_string(second), "-t", "3"});
    wmctrl({"-s", "3"});
    auto on_second_monitor = [&](xcb_window_t w) {
        auto f = parent_of(conn(), w);
        return f && viewable(conn(), w) && x_of(*f) >= 1920;
    };
    auto as_left = [&] {
        return property_u32(conn(), second, "_NET_WM_DESKTOP") == std::vector<uint32_t>{3} &&
               on_second_monitor(second) && !viewable(conn(), first);
    };
    auto what_is_seen = [&] {
        return fmt::format("desktop {}; first: {} {}; second: {} {}\n{}",
                           ::testing::PrintToString(property_u32(conn(), root(), "_NET_CURRENT_DESKTOP")),
                           ::testing::PrintToString(property_u32(conn(), first, "_NET_WM_DESKTOP")),
                           viewable(conn(), first),
                           ::testing::PrintToString(property_u32(conn(), second, "_NET_WM_DESKTOP")),
                           viewable(conn(), second), x->log_text());
    };
    ASSERT_TRUE(wait_until(as_left)) << what_is_seen();
    Child* wm = started;
    for (bool in_place : {true, false}) {
        SCOPED_TRACE(in_place ? "restart" : "new instance");
        second_output(false);
        ASSERT_TRUE(wait_until([&] { return !on_second_monitor(second); })) << what_is_seen();
        ASSERT_NO_FATAL_FAILURE(take_over_again(in_place, wm));
        handled_by_wm(conn());
        second_output(true);
        EXPECT_TRUE(wait_until(as_left)) << what_is_seen();
    }
}

// Two monitors side by side without desktop sets, as the starter
// configuration has them: one set shows on both. A window on the right one
// sent to another desktop by the starter key or by a pager's request
// (wmctrl -t), made sticky and unstuck again, or left on a desktop not shown
// at a restart stays where it is, and is shown there with its desktop.
TEST_F(TwoOutputsTest, AWindowSentToAnotherDesktopStaysOnItsMonitor) {
    write_file(x->config_dir() / "keys.toml",
               "[keys]\n\"Super+2\" = \"move-to-desktop:2\"\n\"Super+Shift+s\" = \"toggle-sticky\"\n"
               "\"Super+Shift+r\" = \"restart\"\n");
    Child* wm = &start_wm();
    add_second_output();
    ASSERT_TRUE(root_is("_NET_DESKTOP_GEOMETRY", {3840, 1080})) << x->log_text();
    auto key = [&](xcb_window_t w, const char* keys) {
        ASSERT_TRUE(wait_until([&] { return active_window() == w; })) << x->log_text();
        ASSERT_EQ(x->run({"xdotool", "key", keys}).status, 0);
    };
    const struct {
        const char* name;
        std::function<void(xcb_window_t)> send;
        uint32_t desktop;  // where it ends up
        bool opens_there = false;  // else on the desktop shown, the first
    } paths[] = {
        {"Super+2", [&](xcb_window_t w) { key(w, "super+2"); }, 1},
        {"a _NET_WM_DESKTOP request", [&](xcb_window_t w) { wmctrl({"-i", "-r", std::to_string(w), "-t", "2"}); }, 2},
        {"sticky, then not",
         [&](xcb_window_t w) {
             key(w, "super+shift+s");
             ASSERT_TRUE(desktop_is(w, 0xFFFFFFFF)) << x->log_text();
             key(w, "super+shift+s");
         },
         0},
        {"a restart with its desktop not shown",
         [&](xcb_window_t w) {
             wmctrl({"-s", "0"});
             ASSERT_TRUE(state_is(parent_of(conn(), w).value_or(0), "IsUnMapped"));
             ASSERT_NO_FATAL_FAILURE(take_over_again(true, wm));
             handled_by_wm(conn());
         },
         3, true},
    };
    std::vector<std::pair<xcb_window_t, Place>> left;
    int y = 100;
    for (const auto& p : paths) {
        SCOPED_TRACE(p.name);
        wmctrl({"-s", p.opens_there ? std::to_string(p.desktop) : "0"});
        auto [w, frame] = framed_xterm(std::string("stays-") + std::to_string(y),
                                       {"-geometry", "40x10+2300+" + std::to_string(y)});
        ASSERT_NE(frame, 0u);
        y += 200;
        const Place put = place_of(frame);
        ASSERT_GE(put.x, 1920) << put;
        ASSERT_NO_FATAL_FAILURE(p.send(w));
        EXPECT_TRUE(desktop_is(w, p.desktop)) << x->log_text();
        frame = parent_of(conn(), w).value_or(0);
        EXPECT_EQ(place_of(frame), put) << x->log_text();
        left.emplace_back(w, put);
    }
    // Each is shown where it was when its desktop is.
    for (auto [w, put] : left) {
        wmctrl({"-s", std::to_string(property_u32(conn(), w, "_NET_WM_DESKTOP").at(0))});
        const xcb_window_t frame = parent_of(conn(), w).value_or(0);
        EXPECT_TRUE(state_is(frame, "IsViewable"));
        EXPECT_EQ(place_of(frame), put);
    }
}

// With a set of its own on the second output, a window changes monitor when
// it is sent to a desktop of the other monitor's set, and only then.
TEST_F(TwoOutputsTest, AWindowSentToADesktopOfAnotherSetGoesToItsMonitor) {
    start_with_second_output();
    auto [a, frame_a] = framed_xterm("to-second", {"-geometry", "40x10+100+100"});
    auto [b, frame_b] = framed_xterm("within-second", {"-geometry", "40x10+2300+300"});
    auto [c2, frame_c] = framed_xterm("to-first", {"-geometry", "40x10+2300+600"});
    ASSERT_NE(frame_c, 0u);
    ASSERT_TRUE(desktop_is(b, 2));
    const Place b_put = place_of(frame_b);
    wmctrl({"-i", "-r", std::to_string(a), "-t", "2"});
    wmctrl({"-i", "-r", std::to_string(b), "-t", "3"});
    wmctrl({"-i", "-r", std::to_string(c2), "-t", "1"});
    EXPECT_TRUE(desktop_is(a, 2) && desktop_is(b, 3) && desktop_is(c2, 1)) << x->log_text();
    EXPECT_TRUE(comes_to(frame_a, 1920 + 100, 100));
    EXPECT_TRUE(comes_to(frame_c, 2300 - 1920, 600));
    EXPECT_EQ(place_of(frame_b), b_put);
}

// A window maximized on the larger monitor and dragged by its title onto the
// smaller one comes off maximized at its own size, held where the pointer
// took it, and lies wholly on the smaller monitor, also when dropped low on
// it; maximized and restored again it has that size. One too large for the
// smaller monitor is maximized there, and restored it has its own size too.
// A click on the title that trembles leaves a maximized window as it is.
TEST_F(TwoOutputsTest, AMaximizedWindowDraggedOntoASmallerMonitorLiesOnItAtItsOwnSize) {
    ASSERT_NO_FATAL_FAILURE(start_small_beside_big());
    const struct {
        const char* name;
        const char* geometry;
        int drop_y;
        bool fits;  // its own size on the 1280x720 monitor
    } cases[] = {{"fits", "60x16+1500+200", 300, true},
                 {"fits, dropped low", "60x16+1500+200", 700, true},
                 {"too large", "200x60+1400+100", 300, false}};
    int n = 0;
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        auto [w, frame] = framed_xterm(fmt::format("dragged-{}", n++), {"-geometry", k.geometry});
        ASSERT_NE(frame, 0u);
        const Place own = place_of(frame);
        ASSERT_GE(own.x, 1280) << own;
        auto maximized = [&] { return has_state(w, "_NET_WM_STATE_MAXIMIZED_VERT"); };
        wmctrl({"-i", "-r", std::to_string(w), "-b", "add,maximized_vert,maximized_horz"});
        ASSERT_TRUE(wait_until([&] { return maximized() && place_of(frame).w == 1920; })) << place_of(frame);
        const Place big = place_of(frame);
        // Taken by the title a little past the middle.
        const int px = big.x + 1100, py = big.y + 10;
        auto drag = [&](std::vector<std::string> moves) {
            std::vector<std::string> a{"xdotool", "mousemove", std::to_string(px), std::to_string(py), "mousedown", "1"};
            for (auto& m : moves) a.push_back(m);
            a.insert(a.end(), {"sleep", "0.1", "mouseup", "1"});
            ASSERT_EQ(x->run(a).status, 0);
            handled_by_wm(conn());
        };
        if (n == 1) {
            drag({"sleep", "0.05", "mousemove", std::to_string(px + 2), std::to_string(py + 1)});
            EXPECT_TRUE(maximized()) << "a trembling click";
            EXPECT_EQ(place_of(frame), big);
            // The drag's press is no second click of a double click.
            std::this_thread::sleep_for(300ms);
        }
        drag({"sleep", "0.05", "mousemove", std::to_string(px - 40), std::to_string(py + 20), "sleep", "0.05",
              "mousemove", "700", std::to_string(k.drop_y)});
        auto on_small = [&](const Place& p) { return p.x >= 0 && p.y >= 0 && p.x + p.w <= 1280 && p.y + p.h <= 720; };
        Place dropped;
        EXPECT_TRUE(wait_until([&] {
            dropped = place_of(frame);
            return on_small(dropped) && (k.fits ? !maximized() && dropped.w == own.w && dropped.h == own.h
                                                : maximized());
        })) << dropped << "\n" << x->log_text();
        if (k.fits && k.drop_y == 300) {
            // Held where the pointer took it: a little past its middle.
            EXPECT_GT(700 - dropped.x, own.w / 2) << dropped;
            EXPECT_LT(700 - dropped.x, own.w * 2 / 3) << dropped;
        }
        if (k.fits) {
            wmctrl({"-i", "-r", std::to_string(w), "-b", "add,maximized_vert,maximized_horz"});
            ASSERT_TRUE(wait_until(maximized));
        }
        wmctrl({"-i", "-r", std::to_string(w), "-b", "remove,maximized_vert,maximized_horz"});
        EXPECT_TRUE(wait_until([&] { return !maximized() && place_of(frame).w == own.w; })) << place_of(frame);
        EXPECT_EQ(place_of(frame).h, own.h);
    }
}

// A reload that drops the second output's block: its window moves to the
// last desktop left.
TEST_F(TwoOutputsTest, DroppingAMonitorBlockMovesItsWindowsOntoTheLastDesktopLeft) {
    start_with_second_output("[keys]\n\"Super+r\" = \"reconfigure\"\n");
    auto [b, frame_b] = framed_xterm("block-term", {"-geometry", "40x10+2020+100"});
    ASSERT_NE(frame_b, 0u);
    wmctrl({"-s", "3"});
    wmctrl({"-i", "-r", std::to_string(b), "-t", "3"});
    ASSERT_TRUE(desktop_is(b, 3));

    write_file(x->config_dir() / "config.toml", "[workspaces]\ncount = 2\n");
    xrandr({"-q"});
    ASSERT_EQ(x->run({"xdotool", "key", "super+r"}).status, 0);
    ASSERT_TRUE(x->wait_for_log("halvane", "config reloaded")) << x->log_text();
    EXPECT_TRUE(desktop_is(b, 1)) << x->log_text();
    EXPECT_TRUE(root_is("_NET_NUMBER_OF_DESKTOPS", {2}));
    EXPECT_TRUE(wait_until([&] { return property_u32(conn(), root(), "_NET_WORKAREA").size() == 8u; }));
    wmctrl({"-s", "1"});
    EXPECT_TRUE(state_is(frame_b, "IsViewable")) << "the window cannot be reached";
}

// The primary's desktop count edited at a reload, then both counts shrunk
// and grown back: every window stays in its own monitor's set at its place
// there (first stays first), on its monitor; one whose desktop goes lands on
// its set's last desktop; each monitor shows the place within its set it
// showed.
TEST_F(TwoOutputsTest, ChangedDesktopCountsKeepEveryWindowAtItsPlaceInItsOwnSet) {
    write_file(x->config_dir() / "keys.toml", "[keys]\n\"Super+r\" = \"reconfigure\"\n");
    start_wm(two_sets(4, 3));
    add_second_output();
    ASSERT_TRUE(x->wait_for_log("halvane", "DUMMY1: output present; desktops 5-7 now independent")) << x->log_text();
    // On DUMMY0: p on its 2nd desktop and q on its 4th, the 2nd shown; on
    // DUMMY1 one window on each of its three desktops, the 2nd shown.
    struct Win {
        const char* title;
        std::string geometry;
        uint32_t desktop;
        xcb_window_t w = 0, frame = 0;
    };
    Win wins[] = {{"p-second", "40x10+100+100", 1},
                  {"q-fourth", "40x10+600+100", 3},
                  {"a-first", "40x10+2020+100", 4},
                  {"b-second", "40x10+2520+100", 5},
                  {"c-third", "40x10+3020+100", 6}};
    for (Win& v : wins) {
        std::tie(v.w, v.frame) = framed_xterm(v.title, {"-geometry", v.geometry});
        ASSERT_NE(v.frame, 0u) << v.title;
        wmctrl({"-i", "-r", std::to_string(v.w), "-t", std::to_string(v.desktop)});
        ASSERT_TRUE(desktop_is(v.w, v.desktop)) << v.title << "\n" << x->log_text();
    }
    wmctrl({"-s", "1"});
    wmctrl({"-s", "5"});
    ASSERT_TRUE(root_is("_NET_CURRENT_DESKTOP", {5}));
    const int xs[] = {100, 600, 2020, 2520, 3020};
    // Each window's desktop by its index, the monitors' shown desktops (the
    // second output's set active) and the desktop count.
    auto expect = [&](const std::string& when, std::array<uint32_t, 5> want, std::array<uint32_t, 2> shown,
                      uint32_t count) {
        SCOPED_TRACE(when);
        for (size_t i = 0; i < 5; ++i) {
            EXPECT_TRUE(desktop_is(wins[i].w, want[i]))
                << wins[i].title << " on " << ::testing::PrintToString(property_u32(conn(), wins[i].w, "_NET_WM_DESKTOP"))
                << ", want " << want[i] << "\n" << x->log_text();
            EXPECT_EQ(x_of(wins[i].frame), xs[i]) << wins[i].title << " left its monitor";
            const bool on_show = want[i] == shown[0] || want[i] == shown[1];
            EXPECT_TRUE(state_is(wins[i].frame, on_show ? "IsViewable" : "IsUnMapped")) << wins[i].title;
        }
        EXPECT_TRUE(root_is("_NET_NUMBER_OF_DESKTOPS", {count}));
        EXPECT_TRUE(root_is("_NET_CURRENT_DESKTOP", {shown[1]}));
    };
    auto reload_with = [&](int primary, int second) {
        write_file(x->config_dir() / "config.toml", two_sets(primary, second));
        const size_t before = log_count("config reloaded");
        ASSERT_EQ(x->run({"xdotool", "key", "super+r"}).status, 0);
        ASSERT_TRUE(wait_until([&] { return log_count("config reloaded") > before; })) << x->log_text();
        handled_by_wm(conn());
    };
    ASSERT_NO_FATAL_FAILURE(expect("as set up", {1, 3, 4, 5, 6}, {1, 5}, 7));

    ASSERT_NO_FATAL_FAILURE(reload_with(5, 3));
    ASSERT_NO_FATAL_FAILURE(expect("the primary's count 4 -> 5", {1, 3, 5, 6, 7}, {1, 6}, 8));
    // Still the second output's own desktops: switching there shows them.
    wmctrl({"-s", "5"});
    EXPECT_TRUE(state_is(wins[2].frame, "IsViewable"));
    EXPECT_EQ(map_state(wins[0].frame), "IsViewable") << "the primary's desktop stays shown";
    wmctrl({"-s", "6"});
    ASSERT_TRUE(state_is(wins[3].frame, "IsViewable"));

    ASSERT_NO_FATAL_FAILURE(reload_with(2, 1));
    ASSERT_NO_FATAL_FAILURE(expect("shrunk to 2 + 1", {1, 1, 2, 2, 2}, {1, 2}, 3));
    ASSERT_NO_FATAL_FAILURE(reload_with(4, 3));
    ASSERT_NO_FATAL_FAILURE(expect("grown back to 4 + 3", {1, 1, 4, 4, 4}, {1, 4}, 7));
}

// The same edits to the counts in the file, each followed by a restart in
// place or a new instance in place of a reload: every window keeps its place
// in its own monitor's set, one whose desktop goes lands on its set's last;
// each monitor shows the place within its set it showed, and the window with
// the keys keeps them.
TEST_F(TwoOutputsTest, ChangedDesktopCountsKeepEveryWindowAtItsPlaceInItsOwnSetAcrossARestart) {
    write_file(x->config_dir() / "keys.toml", "[keys]\n\"Super+Shift+r\" = \"restart\"\n");
    Child* wm = &start_wm(two_sets(4, 3));
    add_second_output();
    ASSERT_TRUE(x->wait_for_log("halvane", "DUMMY1: output present; desktops 5-7 now independent")) << x->log_text();
    // p on DUMMY0's 4th desktop, shown; a and b on DUMMY1's first and
    // second, the second shown and b with the keys.
    const Typist p = typist("p-fourth", "40x10+100+100");
    const Typist a = typist("a-first", "40x10+2020+100");
    const Typist b = typist("b-second", "40x10+2520+100");
    const Typist* wins[] = {&p, &a, &b};
    wmctrl({"-i", "-r", std::to_string(p.client), "-t", "3"});
    wmctrl({"-i", "-r", std::to_string(b.client), "-t", "5"});
    wmctrl({"-s", "3"});
    wmctrl({"-s", "5"});
    wmctrl({"-i", "-a", std::to_string(b.client)});
    // Each window's desktop, by its index, and the monitors' shown desktops.
    auto as_left = [&](std::array<uint32_t, 3> on, std::array<uint32_t, 2> shown, uint32_t count) {
        for (size_t i = 0; i < 3; ++i)
            if (property_u32(conn(), wins[i]->client, "_NET_WM_DESKTOP") != std::vector<uint32_t>{on[i]} ||
                viewable(conn(), wins[i]->client) != (on[i] == shown[0] || on[i] == shown[1]))
                return false;
        return property_u32(conn(), root(), "_NET_NUMBER_OF_DESKTOPS") == std::vector<uint32_t>{count} &&
               property_u32(conn(), root(), "_NET_CURRENT_DESKTOP") == std::vector<uint32_t>{shown[1]} &&
               active_window() == b.client && input_focus(conn()) == b.client;
    };
    auto what_is_seen = [&] {
        std::string out = fmt::format("{} desktops, on {}, active 0x{:x}, focus 0x{:x}",
                                      ::testing::PrintToString(property_u32(conn(), root(), "_NET_NUMBER_OF_DESKTOPS")),
                                      ::testing::PrintToString(property_u32(conn(), root(), "_NET_CURRENT_DESKTOP")),
                                      active_window(), input_focus(conn()));
        for (const Typist* t : wins)
            out += fmt::format("; 0x{:x} on {} {}", t->client,
                               ::testing::PrintToString(property_u32(conn(), t->client, "_NET_WM_DESKTOP")),
                               viewable(conn(), t->client) ? "shown" : "hidden");
        return out + "\n" + x->log_text();
    };
    ASSERT_TRUE(wait_until([&] { return as_left({3, 4, 5}, {3, 5}, 7); })) << what_is_seen();

    const struct {
        const char* name;
        int primary, second;
        bool in_place;
        std::array<uint32_t, 3> on;
        std::array<uint32_t, 2> shown;
    } rows[] = {
        {"4+3 -> 5+3, restart", 5, 3, true, {3, 5, 6}, {3, 6}},
        {"5+3 -> 2+1, new instance", 2, 1, false, {1, 2, 2}, {1, 2}},
        {"2+1 -> 4+3, restart", 4, 3, true, {1, 4, 4}, {1, 4}},
    };
    char letter = 'a';
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        write_file(x->config_dir() / "config.toml", two_sets(r.primary, r.second));
        ASSERT_NO_FATAL_FAILURE(take_over_again(r.in_place, wm));
        handled_by_wm(conn());
        EXPECT_TRUE(wait_until([&] { return as_left(r.on, r.shown, uint32_t(r.primary + r.second)); }))
            << what_is_seen();
        EXPECT_EQ(x_of(parent_of(conn(), a.client).value_or(0)), 2020) << "a left its monitor";
        const std::string typed(1, letter++);
        ASSERT_NO_FATAL_FAILURE(type(typed));
        EXPECT_TRUE(wait_until([&] { return b.received(typed); })) << typed;
    }
}

TEST_F(TwoOutputsTest, TheSecondOutputsDesktopsSwitchFoldAndUnfold) {
    start_wm(TWO_SETS);
    const std::string unfolded = "[[workspaces.monitor]] DUMMY1: output present; desktops 3-4 now independent";
    EXPECT_TRUE(x->wait_for_log("halvane",
                                "[[workspaces.monitor]] DUMMY1: output not present; its desktops fold into the primary"))
        << x->log_text();
    EXPECT_TRUE(root_is("_NET_DESKTOP_GEOMETRY", {1920, 1080}));
    EXPECT_TRUE(root_is("_NET_NUMBER_OF_DESKTOPS", {2})) << "the folded desktops hold nothing yet";

    add_second_output();
    EXPECT_TRUE(x->wait_for_log("halvane", unfolded)) << x->log_text();
    EXPECT_TRUE(root_is("_NET_DESKTOP_GEOMETRY", {3840, 1080}));
    EXPECT_TRUE(root_is("_NET_NUMBER_OF_DESKTOPS", {4}));
    auto area = property_u32(conn(), root(), "_NET_WORKAREA");
    ASSERT_EQ(area.size(), 16u);
    EXPECT_EQ(std::vector<uint32_t>(area.begin(), area.begin() + 4), (std::vector<uint32_t>{0, 0, 3840, 1080}));

    auto [a, frame_a] = framed_xterm("left-term", {"-geometry", "40x10+100+100"});
    auto [b, frame_b] = framed_xterm("right-term", {"-geometry", "40x10+2020+100"});
    ASSERT_NE(frame_b, 0u);
    EXPECT_TRUE(desktop_is(a, 0));
    EXPECT_TRUE(desktop_is(b, 2)) << "a window opened on DUMMY1 takes its set's desktop";

    // The second output switches; the first keeps showing its window.
    wmctrl({"-s", "3"});
    EXPECT_TRUE(root_is("_NET_CURRENT_DESKTOP", {3}));
    EXPECT_TRUE(state_is(frame_b, "IsUnMapped"));
    EXPECT_EQ(map_state(frame_a), "IsViewable");
    wmctrl({"-s", "2"});
    EXPECT_TRUE(state_is(frame_b, "IsViewable"));

    // Moved by a pager onto DUMMY1, a window takes the desktop shown there,
    // and back on DUMMY0 the one shown on the primary.
    wmctrl({"-r", "left-term", "-e", "0,2100,300,-1,-1"});
    EXPECT_TRUE(desktop_is(a, 2)) << x->log_text();
    EXPECT_EQ(map_state(frame_a), "IsViewable");
    wmctrl({"-r", "left-term", "-e", "0,100,100,-1,-1"});
    EXPECT_TRUE(desktop_is(a, 0));
    EXPECT_TRUE(state_is(frame_a, "IsViewable"));

    // A sticky window on DUMMY1 is on no desktop that folds.
    auto [s, frame_s] = framed_xterm("sticky-term", {"-geometry", "40x10+2300+400"});
    ASSERT_NE(frame_s, 0u);
    wmctrl({"-r", "sticky-term", "-b", "add,sticky"});
    EXPECT_TRUE(desktop_is(s, 0xFFFFFFFF));

    // DUMMY1 goes: its desktops fold into the primary set and its window moves
    // onto DUMMY0 at the same offset, shown only on its own desktop; the
    // sticky one comes along once, and is shown on every desktop.
    second_output(false);
    EXPECT_TRUE(x->wait_for_log("halvane",
                                "[[workspaces.monitor]] DUMMY1: output gone; desktops 3-4 folded into the primary"))
        << x->log_text();
    EXPECT_TRUE(root_is("_NET_DESKTOP_GEOMETRY", {1920, 1080}));
    EXPECT_TRUE(wait_until([&] { return x_of(frame_b) == 100; })) << x_of(frame_b);
    EXPECT_TRUE(wait_until([&] { return x_of(frame_s) == 380; })) << x_of(frame_s);
    EXPECT_TRUE(desktop_is(b, 2));
    EXPECT_TRUE(state_is(frame_b, "IsUnMapped"));
    EXPECT_TRUE(root_is("_NET_NUMBER_OF_DESKTOPS", {3})) << "desktop 4 is empty and folded";
    EXPECT_TRUE(root_is("_NET_CURRENT_DESKTOP", {0}));
    area = property_u32(conn(), root(), "_NET_WORKAREA");
    ASSERT_GE(area.size(), 4u);
    EXPECT_EQ(std::vector<uint32_t>(area.begin(), area.begin() + 4), (std::vector<uint32_t>{0, 0, 1920, 1080}));
    // The folded desktop is reached from the primary set.
    wmctrl({"-s", "2"});
    EXPECT_TRUE(state_is(frame_b, "IsViewable"));
    EXPECT_TRUE(state_is(frame_a, "IsUnMapped"));
    EXPECT_EQ(map_state(frame_s), "IsViewable");

    // Back again: DUMMY1 takes over the desktop the primary set showed.
    second_output(true);
    EXPECT_TRUE(wait_until([&] { return log_count(unfolded) == 2; })) << x->log_text();
    EXPECT_TRUE(wait_until([&] { return x_of(frame_b) == 2020; })) << x_of(frame_b);
    EXPECT_TRUE(state_is(frame_b, "IsViewable"));
    EXPECT_TRUE(state_is(frame_a, "IsViewable"));
    EXPECT_TRUE(root_is("_NET_DESKTOP_GEOMETRY", {3840, 1080}));
    EXPECT_TRUE(wait_until([&] {
        area = property_u32(conn(), root(), "_NET_WORKAREA");
        return area.size() >= 4 && std::vector<uint32_t>(area.begin(), area.begin() + 4) ==
                                       std::vector<uint32_t>{0, 0, 3840, 1080};
    }));
}

// pcmanfm's desktop, one window on each monitor, and a desktop window of the
// test's own on DUMMY1 (pcmanfm makes none for an output that comes back):
// each stays shown on its monitor whatever desktop that monitor's set shows,
// and through a fold and an unfold of DUMMY1's set.
TEST_F(TwoOutputsTest, ADesktopOfIconsStaysOnEachMonitorThroughItsSetsSwitchFoldAndUnfold) {
    start_with_second_output();
    const std::string unfolded = "[[workspaces.monitor]] DUMMY1: output present; desktops 3-4 now independent";
    ASSERT_EQ(desktop_of_icons(2).size(), 2u);
    auto own = x->connect();
    ASSERT_NE(framed_own(own.get(), "own-desktop", 1920, 0, 1920, 1080, "_NET_WM_WINDOW_TYPE",
                         "_NET_WM_WINDOW_TYPE_DESKTOP")
                  .second,
              0u);
    // Whether each monitor left of `width` has desktop windows over it, all
    // of them shown.
    auto shown_on_each = [&](int width) {
        std::vector<bool> covered(size_t(width / 1920), false);
        for (xcb_window_t d : desktop_windows()) {
            auto frame = parent_of(conn(), d);
            auto g = frame ? geometry_of(conn(), *frame) : std::nullopt;
            if (!g) return false;
            size_t m = size_t((g->x + g->width / 2) / 1920);
            if (m >= covered.size()) continue;
            if (!viewable(conn(), *frame)) return false;
            covered[m] = true;
        }
        return std::ranges::all_of(covered, std::identity{});
    };
    auto step = [&](std::string_view what, int width) {
        // What the switch or the change hides is hidden by then.
        handled_by_wm(conn());
        EXPECT_TRUE(wait_until([&] { return shown_on_each(width); }))
            << what << ": " << x->output({"xwininfo", "-root", "-children"}) << x->log_text();
    };
    step("both outputs", 3840);
    wmctrl({"-s", "3"});
    ASSERT_TRUE(root_is("_NET_CURRENT_DESKTOP", {3}));
    step("DUMMY1's set switched", 3840);
    wmctrl({"-s", "1"});
    ASSERT_TRUE(root_is("_NET_CURRENT_DESKTOP", {1}));
    step("the primary set switched", 3840);

    second_output(false);
    ASSERT_TRUE(x->wait_for_log("halvane", "DUMMY1: output gone; desktops 3-4 folded into the primary"))
        << x->log_text();
    step("DUMMY1 gone", 1920);
    wmctrl({"-s", "0"});
    ASSERT_TRUE(root_is("_NET_CURRENT_DESKTOP", {0}));
    step("the primary set switched with DUMMY1 gone", 1920);

    second_output(true);
    ASSERT_TRUE(wait_until([&] { return log_count(unfolded) == 2; })) << x->log_text();
    step("DUMMY1 back", 3840);
    wmctrl({"-s", "2"});
    ASSERT_TRUE(root_is("_NET_CURRENT_DESKTOP", {2}));
    step("DUMMY1's set switched back", 3840);
}

// A desktop window of the test's own over both monitors, each with desktops
// of its own: whichever monitor's set goes to an empty desktop, the keys and
// the name go to the desktop window, the fallback's last resort there, and
// that set stays the current one. It stays shown through a fold and an
// unfold of DUMMY1's set.
TEST_F(TwoOutputsTest, ADesktopWindowOverBothMonitorsHasTheKeysOnEitherSetsEmptyDesktop) {
    start_with_second_output();
    auto own = x->connect();
    auto [desk, desk_frame] =
        framed_own(own.get(), "wide-desktop", 0, 0, 3840, 1080, "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_DESKTOP");
    ASSERT_NE(desk_frame, 0u);
    auto [a, frame_a] = framed_xterm("left-term", {"-geometry", "40x10+100+100"});
    auto [b, frame_b] = framed_xterm("right-term", {"-geometry", "40x10+2020+100"});
    ASSERT_NE(frame_b, 0u);
    auto named_active = [&](xcb_window_t w) { return wait_until([&] { return active_window() == w; }); };
    auto desk_has_the_keys = [&](std::string_view when) {
        xcb_window_t at = 0;
        EXPECT_TRUE(wait_until([&] {
            auto* r = xcb_get_input_focus_reply(conn(), xcb_get_input_focus(conn()), nullptr);
            at = r ? r->focus : 0;
            free(r);
            return active_window() == desk && at == desk;
        })) << when << ": active is 0x" << std::hex << active_window() << ", the keys go to 0x" << at
            << ", the desktop is 0x" << desk << "\n"
            << x->log_text();
    };
    ASSERT_TRUE(named_active(b)) << x->log_text();

    wmctrl({"-s", "3"});
    ASSERT_TRUE(root_is("_NET_CURRENT_DESKTOP", {3}));
    ASSERT_TRUE(state_is(frame_b, "IsUnMapped"));
    desk_has_the_keys("DUMMY1's set on an empty desktop");
    handled_by_wm(conn());
    EXPECT_EQ(property_u32(conn(), root(), "_NET_CURRENT_DESKTOP"), std::vector<uint32_t>{3});
    wmctrl({"-a", "left-term"});
    ASSERT_TRUE(named_active(a)) << x->log_text();
    wmctrl({"-s", "1"});
    ASSERT_TRUE(root_is("_NET_CURRENT_DESKTOP", {1}));
    ASSERT_TRUE(state_is(frame_a, "IsUnMapped"));
    desk_has_the_keys("the primary set on an empty desktop");
    handled_by_wm(conn());
    EXPECT_EQ(property_u32(conn(), root(), "_NET_CURRENT_DESKTOP"), std::vector<uint32_t>{1})
        << "the keys on the desktop window keep the primary set the one switched";
    EXPECT_EQ(map_state(desk_frame), "IsViewable");

    second_output(false);
    ASSERT_TRUE(x->wait_for_log("halvane", "DUMMY1: output gone; desktops 3-4 folded into the primary"))
        << x->log_text();
    handled_by_wm(conn());
    EXPECT_EQ(map_state(desk_frame), "IsViewable") << "DUMMY1 gone";
    second_output(true);
    ASSERT_TRUE(wait_until([&] {
        return log_count("DUMMY1: output present; desktops 3-4 now independent") == 2;
    })) << x->log_text();
    handled_by_wm(conn());
    EXPECT_EQ(map_state(desk_frame), "IsViewable") << "DUMMY1 back";
}

// tint2 keeps a panel along the bottom of each monitor. Turned off and on
// again, the second output gets its window back before tint2 has put its
// panel back there: the maximized window makes room once the panel comes.
TEST_F(TwoOutputsTest, AMaximizedWindowMakesRoomForItsMonitorsPanelWhenTheMonitorReturns) {
    start_with_second_output();
    const fs::path rc = x->root() / "tint2rc";
    write_file(rc, "panel_items = T\npanel_position = bottom left horizontal\npanel_size = 100% 40\n"
                   "panel_monitor = all\npanel_layer = top\nstrut_policy = follow_size\nautohide = 0\n");
    x->start({"tint2", "-c", rc.string()});
    auto work_height_is = [&](uint32_t h) {
        return wait_until([&] {
            auto wa = property_u32(conn(), root(), "_NET_WORKAREA");
            return wa.size() >= 4 && wa[3] == h;
        });
    };
    ASSERT_TRUE(work_height_is(1040)) << x->output({"xprop", "-root", "_NET_WORKAREA"});
    auto [w, frame] = framed_xterm("right-max", {"-geometry", "40x10+2020+100"});
    ASSERT_NE(frame, 0u);
    wmctrl({"-r", "right-max", "-b", "add,maximized_vert,maximized_horz"});
    auto fitted = [&](int left) {
        return wait_until([&] { return fills_in_steps(conn(), w, frame, left, 0, 1920, 1040); });
    };
    ASSERT_TRUE(fitted(1920)) << x->log_text();

    second_output(false);
    ASSERT_TRUE(x->wait_for_log("halvane", "DUMMY1: output gone; desktops 3-4 folded into the primary"))
        << x->log_text();
    EXPECT_TRUE(fitted(0)) << "folded onto the primary, beside its panel";
    second_output(true);
    ASSERT_TRUE(wait_until([&] { return log_count("DUMMY1: output present; desktops 3-4 now independent") == 2; }))
        << x->log_text();
    EXPECT_TRUE(fitted(1920)) << x->output({"xprop", "-root", "_NET_WORKAREA"}) << x->log_text();
    auto g = geometry_of(conn(), frame);
    ASSERT_TRUE(g);
    EXPECT_LE(g->y + g->height, 1040) << "the window covers the panel";
}

// DUMMY1 goes, with no monitor block of its own: every window on it, whatever
// its state and desktop, comes onto DUMMY0 at the same place on it; the
// fullscreen one covers DUMMY0, and the minimized one is shown there again.
// A window mostly on DUMMY0 stays where it is.
TEST_F(TwoOutputsTest, EveryWindowOfAnOutputThatGoesComesOntoTheOneLeft) {
    start_wm();
    add_second_output();
    ASSERT_TRUE(root_is("_NET_DESKTOP_GEOMETRY", {3840, 1080})) << x->log_text();
    struct Win {
        const char* title;
        const char* geometry;
        std::vector<std::string> act;  // what is done to it on DUMMY1
        xcb_window_t client = 0, frame = 0;
        Place on_dummy1{};
    };
    Win wins[] = {
        {"gone-elsewhere", "40x10+3000+600", {}},  // opened on desktop 2
        {"gone-plain", "40x10+2300+100", {}},
        {"gone-shaded", "40x10+2400+200", {"wmctrl", "-r", "gone-shaded", "-b", "add,shaded"}},
        {"gone-above", "40x10+2500+300", {"wmctrl", "-r", "gone-above", "-b", "add,above"}},
        {"gone-tall", "40x10+2600+150", {"wmctrl", "-r", "gone-tall", "-b", "add,maximized_vert"}},
        {"gone-fullscreen", "40x10+2200+400", {"wmctrl", "-r", "gone-fullscreen", "-b", "add,fullscreen"}},
        {"gone-minimized", "40x10+2700+500", {"xdotool", "search", "--name", "^gone-minimized$", "windowminimize"}},
        {"gone-sticky", "40x10+2800+700", {"wmctrl", "-r", "gone-sticky", "-b", "add,sticky"}},
    };
    auto place = [&](xcb_window_t frame) {
        auto g = geometry_of(conn(), frame);
        return g ? Place{g->x, g->y, g->width, g->height} : Place{};
    };
    wmctrl({"-s", "1"});
    for (Win& v : wins) {
        std::tie(v.client, v.frame) = framed_xterm(v.title, {"-geometry", v.geometry});
        ASSERT_NE(v.frame, 0u) << v.title;
        if (v.client == wins[0].client) wmctrl({"-s", "0"});
    }
    const xcb_window_t frame_mostly_left = framed_xterm("mostly-left", {"-geometry", "40x10+1700+800"}).second;
    ASSERT_NE(frame_mostly_left, 0u);
    const Place left_place = place(frame_mostly_left);
    ASSERT_GT(left_place.x + left_place.w, 1920) << left_place;
    for (Win& v : wins) {
        if (!v.act.empty()) {
            ASSERT_EQ(x->run(v.act).status, 0) << v.title;
        }
    }
    handled_by_wm(conn());
    ASSERT_TRUE(state_is(wins[6].frame, "IsUnMapped"));
    ASSERT_TRUE(desktop_is(wins[0].client, 1));
    ASSERT_EQ(place(wins[5].frame), (Place{1920, 0, 1920, 1080})) << "fullscreen on DUMMY1";
    for (Win& v : wins) {
        v.on_dummy1 = place(v.frame);
        ASSERT_GE(v.on_dummy1.x, 1920) << v.title;
    }

    second_output(false);
    ASSERT_TRUE(root_is("_NET_DESKTOP_GEOMETRY", {1920, 1080})) << x->log_text();
    for (const Win& v : wins) {
        const Place want{v.on_dummy1.x - 1920, v.on_dummy1.y, v.on_dummy1.w, v.on_dummy1.h};
        EXPECT_TRUE(wait_until([&] { return place(v.frame) == want; }))
            << v.title << ": " << place(v.frame) << ", want " << want << "\n" << x->log_text();
    }
    EXPECT_EQ(place(frame_mostly_left), left_place);
    // Brought back from the task bar, it shows where it went.
    wmctrl({"-a", "gone-minimized"});
    EXPECT_TRUE(state_is(wins[6].frame, "IsViewable"));
    EXPECT_EQ(place(wins[6].frame).x, wins[6].on_dummy1.x - 1920);
    wmctrl({"-s", "1"});
    EXPECT_TRUE(state_is(wins[0].frame, "IsViewable"));
}

// DUMMY1 shrinks where it stands, to 1280x720: a window that would now lie
// past its edge comes back onto it, a fullscreen one covers it, and one that
// still fits stays where it is.
TEST_F(TwoOutputsTest, AWindowPastTheEdgeOfAMonitorThatShrinksComesBackOntoIt) {
    start_wm();
    add_second_output();
    ASSERT_TRUE(root_is("_NET_DESKTOP_GEOMETRY", {3840, 1080})) << x->log_text();
    auto place = [&](xcb_window_t frame) {
        auto g = geometry_of(conn(), frame);
        return g ? Place{g->x, g->y, g->width, g->height} : Place{};
    };
    const xcb_window_t past = framed_xterm("past-the-edge", {"-geometry", "40x10+3400+600"}).second;
    const xcb_window_t fits = framed_xterm("still-fits", {"-geometry", "40x10+2000+100"}).second;
    const xcb_window_t cover = framed_xterm("covers-it", {"-geometry", "40x10+2200+300"}).second;
    ASSERT_NE(past, 0u);
    ASSERT_NE(fits, 0u);
    ASSERT_NE(cover, 0u);
    wmctrl({"-r", "covers-it", "-b", "add,fullscreen"});
    ASSERT_TRUE(wait_until([&] { return place(cover) == Place{1920, 0, 1920, 1080}; })) << place(cover);
    const Place fits_before = place(fits), past_before = place(past);

    xrandr({"--newmode", "small", "74.25", "1280", "1390", "1430", "1650", "720", "725", "730", "750", "+hsync",
            "+vsync"});
    xrandr({"--addmode", "DUMMY1", "small"});
    xrandr({"--output", "DUMMY1", "--mode", "small"});
    xrandr({"-q"});
    ASSERT_TRUE(root_is("_NET_DESKTOP_GEOMETRY", {3200, 1080})) << x->log_text();
    const Place want{3200 - past_before.w, 720 - past_before.h, past_before.w, past_before.h};
    EXPECT_TRUE(wait_until([&] { return place(past) == want; })) << place(past) << ", want " << want;
    EXPECT_TRUE(wait_until([&] { return place(cover) == Place{1920, 0, 1280, 720}; })) << place(cover);
    EXPECT_EQ(place(fits), fits_before);
}

// DUMMY1, the primary, right of DUMMY0, no panels. A window placed where its
// program chose, across the border or over the screen's edge, is held on the
// work area of the monitor it mostly covers (the one listed first on a
// tie), its title bar reachable; asked for maximized or fullscreen before
// its first map, it fills that monitor. A place the user gave is kept as
// given; a window on no monitor goes to the primary.
TEST_F(TwoOutputsTest, AProgramPlacedWindowStaysOnTheMonitorItMostlyCovers) {
    add_second_output();
    xrandr({"--output", "DUMMY1", "--primary"});
    xrandr({"-q"});
    start_wm();
    ASSERT_TRUE(root_is("_NET_DESKTOP_GEOMETRY", {3840, 1080})) << x->log_text();
    // Listed first, DUMMY1 wins a tie.
    ASSERT_TRUE(x->wait_for_log("halvane", "monitors (2): DUMMY1* 1920x1080+1920+0, DUMMY0 1920x1080+0+0"))
        << x->log_text();
    auto own = x->connect();
    xcb_connection_t* oc = own.get();
    constexpr uint32_t US_POSITION = 1, P_POSITION = 4;
    const std::vector<std::string_view> maximized{"_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ"},
        fullscreen{"_NET_WM_STATE_FULLSCREEN"};
    const struct {
        const char* name;
        int16_t x, y;
        uint16_t w, h;
        uint32_t position;  // the flag saying who chose it
        std::vector<std::string_view> states;  // its _NET_WM_STATE before its first map
        Place frame;  // width and height 0: the frame's own size
    } cases[] = {
        {"mostly-on-dummy1", 1880, 300, 800, 400, P_POSITION, {}, {1920, 300}},
        {"mostly-on-dummy0", -100, 500, 400, 300, P_POSITION, {}, {0, 500}},
        {"over-the-top", 300, -10, 400, 300, P_POSITION, {}, {300, 0}},
        {"half-on-each", 1720, 300, 400, 300, P_POSITION, {}, {1920, 300}},
        {"maximized-mostly-on-dummy1", 1900, 100, 1000, 600, P_POSITION, maximized, {1920, 0, 1920, 1080}},
        {"fullscreen-mostly-on-dummy1", 1900, 100, 1000, 600, P_POSITION, fullscreen, {1920, 0, 1920, 1080}},
        {"user-across", 1880, 300, 800, 400, US_POSITION, {}, {1880, 300}},
        {"on-no-monitor", -900, 500, 400, 300, P_POSITION, {}, {1920, 500}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        xcb_window_t w = stated_window(oc, k.name, k.x, k.y, k.w, k.h, k.states);
        const uint32_t hints[18] = {k.position, uint32_t(k.x), uint32_t(k.y)};
        xcb_change_property(oc, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32, 18,
                            hints);
        xcb_map_window(oc, w);
        xcb_flush(oc);
        auto [client, frame] = framed(k.name);
        ASSERT_EQ(client, w);
        Place f;
        EXPECT_TRUE(wait_until([&] {
            auto g = geometry_of(conn(), frame);
            if (!g) return false;
            f = Place{g->x, g->y, g->width, g->height};
            return f.x == k.frame.x && f.y == k.frame.y && (k.frame.w == 0 || f == k.frame);
        })) << "frame " << f << ", want at " << k.frame.x << "," << k.frame.y << "\n" << x->log_text();
        xcb_destroy_window(oc, w);
        xcb_flush(oc);
    }
}

// A window across the border of DUMMY0 and DUMMY1 that grows, by its own
// request, a pager's or a terminal's escape sequence, grows where it stands.
TEST_F(TwoOutputsTest, AWindowAcrossTwoOutputsGrowsWhereItStands) {
    start_wm();
    add_second_output();
    ASSERT_TRUE(root_is("_NET_DESKTOP_GEOMETRY", {3840, 1080})) << x->log_text();
    auto own = x->connect();
    xcb_connection_t* oc = own.get();
    const fs::path go = x->root() / "grow";
    const struct {
        const char* name;
        std::function<xcb_window_t()> open;
        std::function<void(xcb_window_t)> grow;
        int x, y;  // where the frame stands
    } cases[] = {
        {"own-size-at-1800", [&] { return framed_user_placed(oc, "own-size-at-1800", 1800, 300, 400, 300).first; },
         [&](xcb_window_t w) {
             const uint32_t size[] = {900, 650};
             xcb_configure_window(oc, w, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size);
             xcb_flush(oc);
         },
         1800, 300},
        {"pager-size-at-1500", [&] { return framed_user_placed(oc, "pager-size-at-1500", 1500, 300, 400, 300).first; },
         [&](xcb_window_t) { wmctrl({"-r", "pager-size-at-1500", "-e", "0,-1,-1,900,650"}); }, 1500, 300},
        {"xterm-at-1800",
         [&] {
             return framed_xterm("xterm-at-1800",
                                 {"-xrm", "XTerm*allowWindowOps: true", "-geometry", "80x24+1800+300", "-e", "sh", "-c",
                                  "while [ ! -e '" + go.string() + "' ]; do sleep 0.05; done; printf '\\033[8;34;118t'; exec sleep 600"})
                 .first;
         },
         [&](xcb_window_t) { write_file(go, ""); }, 1800, 300},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        const xcb_window_t w = k.open();
        ASSERT_NE(w, 0u);
        const auto frame = parent_of(conn(), w);
        ASSERT_TRUE(frame);
        auto place = [&] {
            auto g = geometry_of(conn(), *frame);
            return g ? Place{g->x, g->y, g->width, g->height} : Place{};
        };
        const Place before = place();
        ASSERT_EQ(before.x, k.x) << before;
        ASSERT_EQ(before.y, k.y) << before;
        k.grow(w);
        EXPECT_TRUE(wait_until([&] { return place().w > before.w && place().h > before.h; })) << place();
        EXPECT_EQ(place().x, k.x) << place() << ", was " << before;
        EXPECT_EQ(place().y, k.y) << place() << ", was " << before;
    }
}

// DUMMY0 at 1280x720 with DUMMY1 at 1920x1080 to its right: a window at
// 1200,100, mostly on DUMMY1, that asks for 1800x900, with or without a
// place, gets that size there; it is not cut to DUMMY0 under its corner.
TEST_F(TwoOutputsTest, ASizeIsCutOnlyToTheOutputTheWindowMostlyCovers) {
    ASSERT_NO_FATAL_FAILURE(start_small_beside_big());
    auto own = x->connect();
    xcb_connection_t* oc = own.get();
    const struct {
        const char* name;
        std::function<std::vector<std::string>(const std::string& id)> ask;
    } cases[] = {
        {"sized-alone", [](const std::string& id) { return std::vector<std::string>{"xdotool", "windowsize", id, "1800", "900"}; }},
        {"placed-and-sized", [](const std::string& id) {
             return std::vector<std::string>{"wmctrl", "-i", "-r", id, "-e", "0,1200,100,1800,900"};
         }},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        auto [w, frame] = framed_user_placed(oc, k.name, 1200, 100, 400, 300);
        ASSERT_NE(frame, 0u);
        ASSERT_EQ(x->run(k.ask(std::to_string(w))).status, 0);
        Place client;
        EXPECT_TRUE(wait_until([&] {
            auto g = geometry_of(conn(), w);
            if (g) client = Place{g->x, g->y, g->width, g->height};
            return client.w == 1800 && client.h == 900;
        })) << "client " << client << "\n" << x->log_text();
        auto f = geometry_of(conn(), frame);
        ASSERT_TRUE(f);
        EXPECT_EQ((Place{f->x, f->y, 0, 0}), (Place{1200, 100, 0, 0})) << "frame at " << f->x << "," << f->y;
    }
}

// DUMMY1 goes; a window that then moves itself to where DUMMY1 was, as a
// program that remembers it there does, stays on DUMMY0, wholly.
TEST_F(TwoOutputsTest, AWindowMovingItselfWhereAnOutputWasStaysReachable) {
    start_wm();
    add_second_output();
    ASSERT_TRUE(root_is("_NET_DESKTOP_GEOMETRY", {3840, 1080})) << x->log_text();
    auto [w, frame] = framed_xterm("moves-itself", {"-geometry", "40x10+100+100"});
    ASSERT_NE(frame, 0u);
    second_output(false);
    ASSERT_TRUE(root_is("_NET_DESKTOP_GEOMETRY", {1920, 1080})) << x->log_text();
    ASSERT_EQ(x->run({"xdotool", "windowmove", std::to_string(w), "2300", "300"}).status, 0);
    Place f;
    EXPECT_TRUE(wait_until([&] {
        auto g = geometry_of(conn(), frame);
        if (g) f = Place{g->x, g->y, g->width, g->height};
        return f.y == 300 && f.x >= 0 && f.x + f.w == 1920;
    })) << "frame " << f << "\n" << x->log_text();
}

// DUMMY1 under DUMMY0, as a laptop under an external monitor. A window whose
// title bar lies on the upper output and whose body reaches over the seam
// shows whole: it stays where its user, its program's geometry or its own
// move put it. One showing 10 rows at the bottom of the lower output comes up
// until its title bar and 48 rows show.
TEST_F(TwoOutputsTest, AWindowAcrossTheSeamOfStackedOutputsStaysWhereItIsPut) {
    start_wm();
    add_second_output("--below");
    ASSERT_TRUE(root_is("_NET_DESKTOP_GEOMETRY", {1920, 2160})) << x->log_text();
    auto own = x->connect();
    xcb_connection_t* oc = own.get();
    const struct {
        const char* name;
        std::function<xcb_window_t()> open;  // gives the client
        std::function<void(xcb_window_t)> then;
        int x, y;  // where its frame ends
    } cases[] = {
        {"seam-user-placed", [&] { return framed_user_placed(oc, "seam-user-placed", 300, 1040, 600, 400).first; },
         {}, 300, 1040},
        {"seam-xterm", [&] { return framed_xterm("seam-xterm", {"-geometry", "80x24+300+1050"}).first; }, {}, 300,
         1050},
        {"seam-moves-itself", [&] { return framed_xterm("seam-moves-itself", {"-geometry", "80x24+100+100"}).first; },
         [&](xcb_window_t w) {
             ASSERT_EQ(x->run({"xdotool", "windowmove", std::to_string(w), "300", "1045"}).status, 0);
         },
         300, 1045},
        {"seam-low", [&] { return framed_user_placed(oc, "seam-low", 300, 2150, 600, 400).first; }, {}, 300,
         2160 - 48},
    };
    for (const auto& k : cases) {
        const xcb_window_t w = k.open();
        ASSERT_NE(w, 0u) << k.name;
        if (k.then) k.then(w);
        EXPECT_TRUE(comes_to(parent_of(conn(), w).value_or(0), k.x, k.y)) << k.name << "\n" << x->log_text();
    }
}

// DUMMY0 at 1280x720 with a 36-pixel panel along its top, DUMMY1 at
// 1920x1080 to its right. DUMMY1 goes: a window larger than DUMMY0 comes
// over at the work area's corner, and a small one whose place there would
// put its title bar under the panel comes just below it, at its own x. The
// panel is a dock window of the test's own that stays as it is, or tint2,
// which lays its panel out again once the output has gone. A panel that grows
// then leaves a carried window where it is once the user has moved it, and
// every one once the user has clicked.
struct CarryCase {
    const char* name;
    bool tint2;
};
void PrintTo(const CarryCase& c, std::ostream* os) { *os << c.name; }
class CarriedTest : public TwoOutputsTest, public ::testing::WithParamInterface<CarryCase> {};

TEST_P(CarriedTest, AWindowCarriedOffAnOutputThatGoesLandsWithItsTitleBarUnderNoPanel) {
    ASSERT_NO_FATAL_FAILURE(start_small_beside_big());
    auto own = x->connect();
    xcb_connection_t* oc = own.get();
    xcb_window_t panel = 0;
    if (GetParam().tint2) {
        const fs::path rc = x->root() / "tint2rc";
        write_file(rc, "panel_items = T\npanel_position = top left horizontal\npanel_size = 100% 36\n"
                       "panel_monitor = 1\npanel_layer = top\nstrut_policy = follow_size\nautohide = 0\n");
        x->start({"tint2", "-c", rc.string()});
    } else {
        panel = map_panel(oc, 0, 0, 1280, 36, {0, 0, 36, 0, 0, 0, 0, 0, 0, 1279, 0, 0});
    }
    ASSERT_TRUE(work_area_top_is(36)) << x->output({"xprop", "-root", "_NET_WORKAREA"});
    const struct {
        const char* name;
        int16_t x, y;
        uint16_t w, h;
        int want_x, want_y;
    } cases[] = {
        {"carried-big", 1400, 100, 1600, 900, 0, 36},
        {"carried-high", 1380, 10, 400, 300, 100, 36},
    };
    std::vector<xcb_window_t> frames;
    for (const auto& k : cases) {
        auto [w, frame] = framed_user_placed(oc, k.name, k.x, k.y, k.w, k.h);
        ASSERT_NE(frame, 0u) << k.name;
        ASSERT_TRUE(wait_until([&] { return x_of(frame) == k.x; })) << k.name << " at " << x_of(frame);
        frames.push_back(frame);
    }
    second_output(false);
    ASSERT_TRUE(root_is("_NET_DESKTOP_GEOMETRY", {1280, 720})) << x->log_text();
    for (size_t i = 0; i < frames.size(); ++i)
        EXPECT_TRUE(comes_to(frames[i], cases[i].want_x, cases[i].want_y)) << cases[i].name << "\n" << x->log_text();
    if (!panel) return;

    wmctrl({"-r", "carried-high", "-e", "0,100,5,-1,-1"});
    ASSERT_TRUE(comes_to(frames[1], 100, 5));
    set_panel_strut(oc, panel, {0, 0, 40, 0, 0, 0, 0, 0, 0, 1279, 0, 0});
    ASSERT_TRUE(work_area_top_is(40)) << x->output({"xprop", "-root", "_NET_WORKAREA"});
    EXPECT_TRUE(comes_to(frames[0], 0, 40)) << "still where the change put it";
    handled_by_wm(oc);
    EXPECT_TRUE(comes_to(frames[1], 100, 5)) << "moved by its user since";

    // Once the user is at work (a click on its title bar, below the panel),
    // the panel growing again moves nothing.
    ASSERT_EQ(x->run({"xdotool", "mousemove", "900", "52", "click", "1"}).status, 0);
    set_panel_strut(oc, panel, {0, 0, 44, 0, 0, 0, 0, 0, 0, 1279, 0, 0});
    ASSERT_TRUE(work_area_top_is(44)) << x->output({"xprop", "-root", "_NET_WORKAREA"});
    handled_by_wm(oc);
    EXPECT_TRUE(comes_to(frames[0], 0, 40));
}

INSTANTIATE_TEST_SUITE_P(Panels, CarriedTest,
                         ::testing::Values(CarryCase{"AStillPanel", false}, CarryCase{"Tint2", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// DUMMY0 is a laptop's screen, primary, with a 36-row panel along its top,
// and DUMMY1 an external monitor of the same size on its left (or above it).
// DUMMY1 is switched off and xrandr moves DUMMY0 into its place; the panel
// lays itself out again there. The windows near the top of DUMMY1 come over
// with their title bars below the panel, though the monitor they come to now
// stands where theirs stood, also when DUMMY1's desktops fold into DUMMY0's;
// the laptop's own window keeps its place on it.
struct UndockCase {
    const char* name;
    const char* place;  // where DUMMY1 stands, as xrandr says it
    int laptop_x, laptop_y;
    std::array<uint32_t, 12> strut;  // the panel's before the change: none between stacked monitors
    std::string_view config;
};
void PrintTo(const UndockCase& c, std::ostream* os) { *os << c.name; }
class UndockTest : public TwoOutputsTest, public ::testing::WithParamInterface<UndockCase> {};

TEST_P(UndockTest, WindowsOffAMonitorTheLaptopTakesThePlaceOfLandBelowItsPanel) {
    const UndockCase& k = GetParam();
    start_wm(k.config);
    xrandr({"--output", "DUMMY0", "--primary"});
    add_second_output(k.place);
    const std::string both = fmt::format("DUMMY0* 1920x1080+{}+{}", k.laptop_x, k.laptop_y);
    ASSERT_TRUE(x->wait_for_log("halvane", both)) << x->log_text();
    auto own = x->connect();
    xcb_connection_t* oc = own.get();
    const xcb_window_t panel = map_panel(oc, int16_t(k.laptop_x), int16_t(k.laptop_y), 1920, 36, k.strut);
    handled_by_wm(oc);
    const int16_t lx = int16_t(k.laptop_x), ly = int16_t(k.laptop_y);
    const struct {
        const char* name;
        std::function<xcb_window_t()> open;  // gives the client
        int x, y;                            // where it opens
        int want_x, want_y;                  // where its frame ends
    } cases[] = {
        {"undock-user", [&] { return framed_user_placed(oc, "undock-user", 300, 10, 600, 400).first; }, 300, 10, 300,
         36},
        {"undock-program", [&] { return framed_program_placed(oc, "undock-program", 1000, 5, 600, 400).first; }, 1000,
         5, 1000, 36},
        {"undock-xterm", [&] { return framed_xterm("undock-xterm", {"-geometry", "80x24+600+5"}).first; }, 600, 5,
         600, 36},
        {"laptop-own",
         [&] { return framed_user_placed(oc, "laptop-own", int16_t(lx + 400), int16_t(ly + 500), 600, 400).first; },
         lx + 400, ly + 500, 400, 500},
    };
    std::vector<xcb_window_t> clients, frames;
    for (const auto& c : cases) {
        clients.push_back(c.open());
        ASSERT_NE(clients.back(), 0u) << c.name;
        frames.push_back(parent_of(conn(), clients.back()).value_or(0));
        ASSERT_TRUE(comes_to(frames.back(), c.x, c.y)) << c.name;
    }

    second_output(false);
    ASSERT_TRUE(root_is("_NET_DESKTOP_GEOMETRY", {1920, 1080})) << x->log_text();
    handled_by_wm(oc);
    const uint32_t pos[2] = {0, 0};
    xcb_configure_window(oc, panel, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, pos);
    set_panel_strut(oc, panel, {0, 0, 36, 0, 0, 0, 0, 0, 0, 1919, 0, 0});
    ASSERT_TRUE(work_area_top_is(36)) << x->output({"xprop", "-root", "_NET_WORKAREA"});
    for (size_t i = 0; i < frames.size(); ++i)
        EXPECT_TRUE(comes_to(frames[i], cases[i].want_x, cases[i].want_y)) << cases[i].name << "\n" << x->log_text();
    // The folded windows are on a desktop not shown: nothing to move them.
    if (k.config.empty()) moved_by_its_program_stays(oc, panel, clients[2], frames[0], 300);
}

INSTANTIATE_TEST_SUITE_P(
    Laptop, UndockTest,
    ::testing::Values(UndockCase{"ExternalOnTheLeft", "--left-of", 1920, 0, {0, 0, 36, 0, 0, 0, 0, 0, 1920, 3839, 0, 0}},
                      UndockCase{"ExternalAbove", "--above", 0, 1080, {}},
                      UndockCase{"ExternalOnTheLeftWithItsOwnDesktops", "--left-of", 1920, 0,
                                 {0, 0, 36, 0, 0, 0, 0, 0, 1920, 3839, 0, 0},
                                 "[workspaces]\ncount = 2\n[[workspaces.monitor]]\noutput = \"DUMMY1\"\ncount = 2\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// An undock applied in two steps, as profile tools apply a layout: DUMMY1
// goes, and its windows come onto DUMMY0 (1280x720); then DUMMY0 takes a
// 1920x1080 mode; only then does a panel start along its top. The second
// change carried nothing: the windows the first one carried still come clear
// of the panel.
TEST_F(TwoOutputsTest, WindowsCarriedByTheFirstOfTwoChangesComeClearOfAPanelStartedAfterTheSecond) {
    ASSERT_NO_FATAL_FAILURE(start_small_beside_big());
    auto own = x->connect();
    xcb_connection_t* oc = own.get();
    const xcb_window_t clients[] = {
        framed_user_placed(oc, "steps-user", 1400, 10, 400, 300).first,
        framed_program_placed(oc, "steps-program", 2000, 5, 600, 400).first,
        framed_xterm("steps-xterm", {"-geometry", "80x24+2500+5"}).first,
    };
    std::vector<xcb_window_t> frames;
    for (xcb_window_t w : clients) {
        ASSERT_NE(w, 0u);
        frames.push_back(parent_of(conn(), w).value_or(0));
        ASSERT_TRUE(wait_until([&] { return place_of(frames.back()).x >= 1280; })) << place_of(frames.back());
    }
    second_output(false);
    ASSERT_TRUE(root_is("_NET_DESKTOP_GEOMETRY", {1280, 720})) << x->log_text();
    for (xcb_window_t f : frames)
        ASSERT_TRUE(wait_until([&] { return place_of(f).x + place_of(f).w <= 1280; })) << place_of(f);
    xrandr({"--addmode", "DUMMY0", "second"});
    xrandr({"--output", "DUMMY0", "--mode", "second"});
    xrandr({"-q"});
    ASSERT_TRUE(root_is("_NET_DESKTOP_GEOMETRY", {1920, 1080})) << x->log_text();
    handled_by_wm(oc);
    std::vector<Place> carried;
    for (xcb_window_t f : frames) carried.push_back(place_of(f));

    const xcb_window_t panel = map_panel(oc, 0, 0, 1920, 36, {0, 0, 36, 0, 0, 0, 0, 0, 0, 1919, 0, 0});
    ASSERT_TRUE(work_area_top_is(36)) << x->output({"xprop", "-root", "_NET_WORKAREA"});
    for (size_t i = 0; i < frames.size(); ++i)
        EXPECT_TRUE(comes_to(frames[i], carried[i].x, 36)) << "carried to " << carried[i] << "\n" << x->log_text();
    moved_by_its_program_stays(oc, panel, clients[2], frames[0], carried[0].x);
}

// A window on DUMMY1 held near the left end of its title bar and dragged to
// the screen's outer right edge hangs off it; it goes to the next desktop of
// DUMMY1's own set and stays there, and DUMMY0 keeps showing what it showed.
TEST_F(TwoOutputsTest, AnEdgeDragOnTheSecondOutputStaysOnIt) {
    start_wm(TWO_SETS);
    add_second_output();
    ASSERT_TRUE(x->wait_for_log("halvane", "[[workspaces.monitor]] DUMMY1: output present; desktops 3-4 now independent"))
        << x->log_text();
    auto [a, frame_a] = framed_xterm("left-stays", {"-geometry", "40x10+100+100"});
    auto [b, frame_b] = framed_xterm("right-walker", {"-geometry", "40x10+2600+300"});
    ASSERT_NE(frame_b, 0u);
    ASSERT_TRUE(desktop_is(b, 2)) << x->log_text();
    auto g = geometry_of(conn(), frame_b);
    ASSERT_TRUE(g);
    // Held 40 px into the bar, past the tab's icon and short of the frame's
    // middle, which ends up beyond the edge.
    const int gx = g->x, gy = g->y;
    ASSERT_GT(g->width, 6 * 40);
    auto r = x->run({"xdotool", "mousemove", std::to_string(gx + 40), std::to_string(gy + 10), "mousedown", "1",
                     "sleep", "0.05", "mousemove", std::to_string(gx + 200), std::to_string(gy + 10), "sleep", "0.05",
                     "mousemove", "3839", std::to_string(gy + 10), "sleep", "0.1", "mouseup", "1"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(desktop_is(b, 3)) << x->log_text();
    EXPECT_TRUE(root_is("_NET_CURRENT_DESKTOP", {3}));
    EXPECT_TRUE(wait_until([&] { return x_of(frame_b) == 1920; })) << "enters DUMMY1 at its left edge, not at "
                                                                    << x_of(frame_b);
    EXPECT_TRUE(state_is(frame_b, "IsViewable"));
    EXPECT_TRUE(desktop_is(a, 0));
    EXPECT_EQ(map_state(frame_a), "IsViewable") << "DUMMY0 still shows its desktop";
    EXPECT_TRUE(pointer_free(conn())) << "the drag let the pointer go";
}

// DUMMY1 mirrors DUMMY0, then goes back to its right: while they share one
// rectangle the windows of DUMMY1's own desktops lie on both, and afterwards
// they go back with DUMMY1, in any state and on either of its desktops;
// DUMMY0's window stays, and DUMMY0's desktop switches leave DUMMY1's alone.
TEST_F(TwoOutputsTest, TheWindowsOfAMirroringOutputsDesktopsGoBackWithIt) {
    struct Win {
        const char* title;
        const char* geometry;
        uint32_t desktop;
        std::vector<std::string> act;  // what is done to it first
        xcb_window_t client = 0, frame = 0;
        Place before{};
    };
    Win wins[] = {
        {"mirror-left", "40x10+100+100", 0, {}},
        {"mirror-right", "40x10+2300+300", 2, {}},
        {"mirror-hidden", "40x10+2500+400", 3, {"wmctrl", "-r", "mirror-hidden", "-t", "3"}},
        {"mirror-tall", "40x10+2600+150", 2, {"wmctrl", "-r", "mirror-tall", "-b", "add,maximized_vert"}},
    };
    start_with_second_output();
    auto place = [&](xcb_window_t frame) {
        auto g = geometry_of(conn(), frame);
        return g ? Place{g->x, g->y, g->width, g->height} : Place{};
    };
    for (Win& v : wins) {
        std::tie(v.client, v.frame) = framed_xterm(v.title, {"-geometry", v.geometry});
        ASSERT_NE(v.frame, 0u) << v.title;
        if (!v.act.empty()) {
            ASSERT_EQ(x->run(v.act).status, 0) << v.title;
        }
        ASSERT_TRUE(desktop_is(v.client, v.desktop)) << v.title;
    }
    handled_by_wm(conn());
    for (Win& v : wins) v.before = place(v.frame);

    xrandr({"--output", "DUMMY1", "--same-as", "DUMMY0"});
    xrandr({"-q"});
    ASSERT_TRUE(x->wait_for_log("halvane", "monitors (2): DUMMY0* 1920x1080+0+0, DUMMY1 1920x1080+0+0"))
        << x->log_text();
    EXPECT_TRUE(wait_until([&] { return x_of(wins[1].frame) == 380; })) << x_of(wins[1].frame);

    xrandr({"--output", "DUMMY1", "--right-of", "DUMMY0"});
    xrandr({"-q"});
    ASSERT_TRUE(root_is("_NET_DESKTOP_GEOMETRY", {3840, 1080})) << x->log_text();
    for (const Win& v : wins)
        EXPECT_TRUE(wait_until([&] { return place(v.frame) == v.before; }))
            << v.title << ": " << place(v.frame) << ", want " << v.before << "\n" << x->log_text();
    wmctrl({"-s", "1"});
    EXPECT_TRUE(state_is(wins[0].frame, "IsUnMapped"));
    EXPECT_EQ(map_state(wins[1].frame), "IsViewable") << "DUMMY1 still shows its desktop";
}

// polybar keeps a bar at the top of each monitor named in the case
// (monitor-strict), and each monitor has a desktop window of the test's own
// covering it, as a file manager draws the desktop. Their clients put them
// there: DUMMY1 going and coming back leaves them where they are, and a
// panel's strut counts only while it lies on a monitor.
struct PanelCase {
    const char* name;
    const char* config;
    std::vector<std::string> bars;  // the outputs with a bar
};
void PrintTo(const PanelCase& c, std::ostream* os) { *os << c.name; }
class PanelsTest : public TwoOutputsTest, public ::testing::WithParamInterface<PanelCase> {};

TEST_P(PanelsTest, PanelsAndDesktopWindowsStayWhereTheirClientsPutThem) {
    const PanelCase& k = GetParam();
    start_wm(k.config);
    add_second_output();
    ASSERT_TRUE(root_is("_NET_DESKTOP_GEOMETRY", {3840, 1080})) << x->log_text();
    auto place = [&](xcb_window_t frame) {
        auto g = geometry_of(conn(), frame);
        return g ? Place{g->x, g->y, g->width, g->height} : Place{};
    };
    auto overlaps = [](const Place& a, const Place& b) {
        return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
    };
    const fs::path ini = x->home() / "polybar.ini";
    std::string bars;
    for (const std::string& out : k.bars)
        bars += "[bar/" + out + "]\nmonitor = " + out + "\nmonitor-strict = true\nheight = 30\nmodules-center = hello\n";
    write_file(ini, bars + "[module/hello]\ntype = custom/text\ncontent = hello\n");
    struct Placed {
        std::string name;
        Place want;
        xcb_window_t frame = 0;
    };
    std::vector<Placed> placed;
    for (const std::string& out : k.bars) {
        x->start({"polybar", "-c", ini.string(), out});
        placed.push_back({"polybar-" + out + "_" + out, Place{out == "DUMMY0" ? 0 : 1920, 0, 1920, 30}});
        auto [bar, bar_frame] = framed(placed.back().name);
        placed.back().frame = bar_frame;
        ASSERT_TRUE(wait_until([&] { return property_u32(conn(), bar, "_NET_WM_STRUT_PARTIAL").size() == 12; }))
            << placed.back().name;
    }
    handled_by_wm(conn());
    // The desktop windows come after the bars, as a file manager started
    // after the panel maps them: the bars' struts neither shrink nor move them.
    auto own = x->connect();
    for (int left : {0, 1920}) {
        const std::string name = "desktop-at-" + std::to_string(left);
        placed.push_back({name, Place{left, 0, 1920, 1080},
                          framed_own(own.get(), name, int16_t(left), 0, 1920, 1080, "_NET_WM_WINDOW_TYPE",
                                     "_NET_WM_WINDOW_TYPE_DESKTOP")
                              .second});
    }
    for (const Placed& p : placed) {
        ASSERT_NE(p.frame, 0u) << p.name << "\n" << x->log_text();
        ASSERT_TRUE(wait_until([&] { return place(p.frame) == p.want; })) << p.name << ": " << place(p.frame);
    }
    const bool left_bar = std::ranges::find(k.bars, "DUMMY0") != k.bars.end();
    const int top = left_bar ? 30 : 0;
    auto [w, frame] = framed_xterm("left-max", {"-geometry", "40x10+100+100"});
    ASSERT_NE(frame, 0u);
    wmctrl({"-r", "left-max", "-b", "add,maximized_vert,maximized_horz"});
    ASSERT_TRUE(wait_until([&] { return fills_in_steps(conn(), w, frame, 0, top, 1920, 1080 - top); }))
        << place(frame);

    // DUMMY1 goes: what its clients put there stays there, and its bar's
    // strut, now on no monitor, reserves nothing on DUMMY0.
    second_output(false);
    ASSERT_TRUE(root_is("_NET_DESKTOP_GEOMETRY", {1920, 1080})) << x->log_text();
    handled_by_wm(conn());
    for (const Placed& p : placed) EXPECT_EQ(place(p.frame), p.want) << p.name << "\n" << x->log_text();
    const std::vector<uint32_t> left_area{0, uint32_t(top), 1920, uint32_t(1080 - top)};
    EXPECT_TRUE(wait_until([&] {
        auto area = property_u32(conn(), root(), "_NET_WORKAREA");
        return area.size() >= 4 && std::vector<uint32_t>(area.begin(), area.begin() + 4) == left_area;
    })) << x->output({"xprop", "-root", "_NET_WORKAREA"});
    EXPECT_TRUE(wait_until([&] { return fills_in_steps(conn(), w, frame, 0, top, 1920, 1080 - top); }))
        << place(frame);
    for (const Placed& p : placed) {
        if (p.want.h == 30) EXPECT_FALSE(overlaps(place(frame), place(p.frame))) << "under " << p.name;
    }

    // DUMMY1 is back: so are its bar and its desktop window, and the bar's
    // strut makes room on it.
    second_output(true);
    ASSERT_TRUE(root_is("_NET_DESKTOP_GEOMETRY", {3840, 1080})) << x->log_text();
    handled_by_wm(conn());
    for (const Placed& p : placed) {
        EXPECT_EQ(place(p.frame), p.want) << p.name;
        EXPECT_TRUE(wait_until([&] { return viewable(conn(), p.frame); })) << p.name;
    }
    auto [r, frame_r] = framed_xterm("right-max", {"-geometry", "40x10+2020+100"});
    ASSERT_NE(frame_r, 0u);
    wmctrl({"-r", "right-max", "-b", "add,maximized_vert,maximized_horz"});
    EXPECT_TRUE(wait_until([&] { return fills_in_steps(conn(), r, frame_r, 1920, 30, 1920, 1050); }))
        << place(frame_r) << "\n" << x->log_text();
}

INSTANTIATE_TEST_SUITE_P(
    Bars, PanelsTest,
    ::testing::Values(PanelCase{"OnEachMonitor", "", {"DUMMY0", "DUMMY1"}},
                      PanelCase{"OnTheSecondOnlyWithItsOwnDesktops",
                                "[workspaces]\ncount = 2\n[[workspaces.monitor]]\noutput = \"DUMMY1\"\ncount = 2\n",
                                {"DUMMY1"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace halvane::e2e
