// Focus with real clients: activation through _NET_ACTIVE_WINDOW gives the
// keyboard focus and the focused frame colour; under the sloppy models the
// pointer entering a frame focuses it, under click it does not; panels and
// notifications never take it, a desktop window only when clicked or when
// nothing else on its desktop can, a window that takes no keys never; a focus
// a program moves itself is followed; and whatever happens, the window named
// active, the one drawn focused and the one the keys go to are the same.
#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <map>
#include <set>
#include <sstream>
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

    // The managed client that holds the keyboard focus, itself or in a window
    // inside it; 0 for none.
    xcb_window_t focus_client() {
        const auto listed = property_u32(conn(), root(), "_NET_CLIENT_LIST");
        for (std::optional<xcb_window_t> w = keyboard_focus(); w && *w != 0 && *w != root(); w = parent_of(conn(), *w))
            if (std::ranges::find(listed, *w) != listed.end()) return *w;
        return 0;
    }

    // A desktop window is named active and holds the keys.
    void desktop_has_the_keys(xcb_window_t desk, std::string_view when) {
        EXPECT_TRUE(wait_until([&] { return active_window() == desk && focus_client() == desk; }))
            << when << ": active is 0x" << std::hex << active_window() << ", the keys go to 0x" << keyboard_focus()
            << " in 0x" << focus_client() << ", the desktop is 0x" << desk << "\n"
            << x->log_text();
    }
    // wmctrl switches to desktop d, and what the switch hides is hidden.
    void switch_to(uint32_t d) {
        ASSERT_EQ(x->run({"wmctrl", "-s", std::to_string(d)}).status, 0);
        ASSERT_TRUE(wait_until([&] { return property_u32(conn(), root(), "_NET_CURRENT_DESKTOP") == std::vector{d}; }));
        handled_by_wm(conn());
    }
    // The group showing `shown`, a tab that takes no keys, is named active
    // and its frame holds the keys, as for a shaded group: a letter typed
    // reaches none of the hidden tabs.
    void frame_has_the_keys(xcb_window_t shown, xcb_window_t frame, std::initializer_list<const Typist*> hidden) {
        EXPECT_TRUE(wait_until([&] { return active_window() == shown && keyboard_focus() == frame; }))
            << "active is 0x" << std::hex << active_window() << ", the keys go to 0x" << keyboard_focus() << "\n"
            << x->log_text("sofara");
        type("q");
        handled_by_wm(conn());
        // Nothing to wait for when nothing happens: give a stray letter time to land.
        std::this_thread::sleep_for(300ms);
        for (const Typist* t : hidden) EXPECT_FALSE(t->received("q")) << "a letter reached a hidden tab";
    }
    // The window is named active and holds the keys, which reach it.
    void has_the_keys(const Typist& t, std::string_view letters) {
        ASSERT_TRUE(wait_until([&] { return active_window() == t.client; }))
            << "active is 0x" << std::hex << active_window() << "\n" << x->log_text();
        ASSERT_NO_FATAL_FAILURE(type(letters));
        ASSERT_TRUE(wait_until([&] { return t.received(letters); }))
            << letters << " went to 0x" << std::hex << keyboard_focus();
    }
    void click_at(int px, int py) {
        ASSERT_EQ(x->run({"xdotool", "mousemove", std::to_string(px), std::to_string(py), "click", "1"}).status, 0);
    }
    // A point inside a frame's client area, clear of its title bar.
    std::pair<int, int> inside(xcb_window_t frame) {
        auto g = geometry_of(conn(), frame);
        EXPECT_TRUE(g);
        return g ? std::pair{g->x + g->width / 2, g->y + g->height / 2} : std::pair{0, 0};
    }
    void click(xcb_window_t frame) {
        auto [px, py] = inside(frame);
        click_at(px, py);
    }
    // The pointer comes to rest inside a frame, without a click.
    void rest_pointer_on(xcb_window_t frame) {
        auto [px, py] = inside(frame);
        ASSERT_EQ(x->run({"xdotool", "mousemove", std::to_string(px), std::to_string(py)}).status, 0);
    }

    // A program that takes the keys only by answering WM_TAKE_FOCUS, at the
    // message's time, as Java's windows do (tests/tools/take_focus_client.cpp);
    // each key it receives is a line of its file, and so is each answer the
    // server has handled. With `busy_until` it reads nothing from its map
    // until that file exists.
    struct Answerer {
        Child* program = nullptr;
        xcb_window_t client = 0, frame = 0;
        fs::path file;
        size_t keys() const { return count_of(read_file(file), "key "); }
        // The time each answer carried, in order.
        std::vector<uint32_t> answers() const {
            std::vector<uint32_t> times;
            std::istringstream lines(read_file(file));
            for (std::string line; std::getline(lines, line);)
                if (line.starts_with("answered ")) times.push_back(uint32_t(std::stoul(line.substr(9))));
            return times;
        }
    };
    Answerer answerer(std::string_view name, int x0, int y0, const fs::path& busy_until = {},
                      std::vector<std::string> options = {}) {
        Answerer a;
        a.file = x->root() / (std::string(name) + ".keys");
        std::vector<std::string> argv{TAKE_FOCUS_CLIENT_BIN, std::string(name), a.file.string(), std::to_string(x0),
                                      std::to_string(y0)};
        if (!busy_until.empty()) argv.insert(argv.end(), {"--busy-until", busy_until.string()});
        argv.insert(argv.end(), options.begin(), options.end());
        a.program = &x->start(argv);
        std::tie(a.client, a.frame) = framed(name);
        return a;
    }
    // It sets the focus on its own window again, at CurrentTime, as Java
    // does after a click: the server sends no FocusIn, but its last focus
    // change is now later than any time the manager has seen.
    void refocuses_itself(const Answerer& a) {
        const size_t before = count_of(read_file(a.file), "refocused");
        a.program->signal(SIGUSR1);
        ASSERT_TRUE(wait_until([&] { return count_of(read_file(a.file), "refocused") > before; }))
            << read_file(a.file);
    }
    // The answerer is named active, holds the keys, and they reach it.
    void has_the_keys(const Answerer& a, std::string_view letter) {
        ASSERT_TRUE(wait_until([&] { return active_window() == a.client && focus_client() == a.client; }))
            << "active is 0x" << std::hex << active_window() << ", the keys go to 0x" << keyboard_focus() << "\n"
            << x->log_text();
        const size_t before = a.keys();
        ASSERT_NO_FATAL_FAILURE(type(letter));
        ASSERT_TRUE(wait_until([&] { return a.keys() > before; }));
    }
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

// A panel or a notification never takes the focus; a desktop window takes
// none when it maps, and takes it when clicked or asked for.
TEST_F(FocusTest, PanelsAndNotificationsNeverTakeTheFocusADesktopWindowWhenClicked) {
    start_wm();
    auto [a, frame_a] = framed_xterm("stays-active", {"-geometry", "40x10+600+400"});
    ASSERT_TRUE(wait_until([&] { return active_window() == a; }));
    auto own = x->connect();
    struct Case {
        const char* type;
        bool takes;
    };
    for (const Case& c : {Case{"_NET_WM_WINDOW_TYPE_DOCK", false}, Case{"_NET_WM_WINDOW_TYPE_NOTIFICATION", false},
                          Case{"_NET_WM_WINDOW_TYPE_DESKTOP", true}}) {
        SCOPED_TRACE(c.type);
        xcb_window_t w = own_window(own.get(), 0, 0, 200, 100, "_NET_WM_WINDOW_TYPE", c.type);
        set_name(own.get(), w, c.type);
        xcb_map_window(own.get(), w);
        xcb_flush(own.get());
        auto [client, frame] = framed(c.type);
        ASSERT_EQ(client, w);
        handled_by_wm(conn());
        EXPECT_EQ(active_window(), a) << "its map";
        for (const char* how : {"click", "activation"}) {
            if (std::string_view(how) == "click")
                click_at(100, 50);
            else
                x->run({"xdotool", "windowactivate", std::to_string(w)});
            if (c.takes) {
                EXPECT_TRUE(wait_until([&] { return active_window() == w && keyboard_focus() == w; })) << how;
                x->run({"xdotool", "windowactivate", std::to_string(a)});
                EXPECT_TRUE(wait_until([&] { return active_window() == a && keyboard_focus() == a; })) << how;
            } else {
                // Nothing to wait for when nothing happens: give a focus time to show.
                std::this_thread::sleep_for(300ms);
                EXPECT_EQ(active_window(), a) << how << "\n" << x->log_text();
                EXPECT_NE(keyboard_focus(), w) << how;
            }
        }
        xcb_destroy_window(own.get(), w);
        xcb_flush(own.get());
    }
}

// A desktop of icons takes the keys when the user clicks it, as its icons
// need them, and gives them back when the user clicks a terminal; it takes
// none when it starts.
TEST_F(FocusTest, ADesktopOfIconsTakesTheKeysWhenClicked) {
    write_file(x->home() / "Desktop" / "notes.txt", "notes\n");
    start_wm();
    const Typist term = typist("desk-term", "60x10+700+400");
    ASSERT_NO_FATAL_FAILURE(has_the_keys(term, "a"));
    x->start({"pcmanfm", "--desktop"});
    // Its group leader has the same name: the desktop is the listed window of that type.
    const xcb_atom_t desktop_type = intern_atom(conn(), "_NET_WM_WINDOW_TYPE_DESKTOP");
    xcb_window_t desk = 0;
    ASSERT_TRUE(wait_until([&] {
        for (uint32_t w : property_u32(conn(), root(), "_NET_CLIENT_LIST"))
            if (property_u32(conn(), w, "_NET_WM_WINDOW_TYPE") == std::vector<uint32_t>{desktop_type}) desk = w;
        return desk != 0;
    }, startup_timeout)) << x->log_text();
    handled_by_wm(conn());
    ASSERT_NO_FATAL_FAILURE(has_the_keys(term, "b"));

    click_at(300, 900);
    EXPECT_TRUE(wait_until([&] { return active_window() == desk && focus_client() == desk; }))
        << "active is 0x" << std::hex << active_window() << ", the keys go to 0x" << keyboard_focus() << " in 0x"
        << focus_client() << ", the desktop is 0x" << desk << "\n"
        << x->log_text();
    type("q");
    x->run({"xdotool", "key", "Escape"});
    auto [cx, cy] = inside(term.frame);
    click_at(cx, cy);
    ASSERT_NO_FATAL_FAILURE(has_the_keys(term, "z"));
    EXPECT_FALSE(term.received("q")) << "a letter typed on the desktop reached the terminal";
}

// The desktop of icons is on every desktop. On one where no other window
// is, the keys go to it, and a click on it keeps them there; a new terminal
// there takes them, and the next-window key passes the desktop by; back on
// the first terminal's desktop it is still there, and a click on the
// terminal gives the keys back to it.
TEST_F(FocusTest, ADesktopOfIconsHasTheKeysOnADesktopWithNoOtherWindow) {
    start_wm();
    const Typist term = typist("lone-term", "60x10+700+400");
    ASSERT_NO_FATAL_FAILURE(has_the_keys(term, "a"));
    const std::vector<xcb_window_t> desks = desktop_of_icons();
    ASSERT_EQ(desks.size(), 1u);
    const xcb_window_t desk = desks[0];
    const xcb_window_t desk_frame = parent_of(conn(), desk).value_or(0);
    ASSERT_NO_FATAL_FAILURE(has_the_keys(term, "b"));
    auto desk_has_the_keys = [&](std::string_view when) { desktop_has_the_keys(desk, when); };

    ASSERT_NO_FATAL_FAILURE(switch_to(1));
    EXPECT_TRUE(viewable(conn(), desk_frame)) << "the desktop went with the switch";
    EXPECT_EQ(property_u32(conn(), desk, "_NET_WM_DESKTOP"), std::vector<uint32_t>{0xFFFFFFFF});
    desk_has_the_keys("after the switch");
    type("q");
    x->run({"xdotool", "key", "Escape"});
    click_at(300, 900);
    handled_by_wm(conn());
    desk_has_the_keys("after a click on the bare desktop");
    type("w");
    x->run({"xdotool", "key", "Escape"});
    const Typist second = typist("second-term", "60x10+100+100");
    ASSERT_NO_FATAL_FAILURE(has_the_keys(second, "x"));
    ASSERT_EQ(x->run({"xdotool", "key", "super+Tab"}).status, 0);
    handled_by_wm(conn());
    ASSERT_NO_FATAL_FAILURE(has_the_keys(second, "y")) << "next-window stopped on the desktop";

    ASSERT_NO_FATAL_FAILURE(switch_to(0));
    EXPECT_TRUE(viewable(conn(), desk_frame)) << "the desktop went with the switch back";
    auto [cx, cy] = inside(term.frame);
    click_at(cx, cy);
    ASSERT_NO_FATAL_FAILURE(has_the_keys(term, "z"));
    EXPECT_FALSE(term.received("q") || term.received("w")) << "a letter typed on the desktop reached the terminal";
}

// A desktop of icons that shows up while nothing has the keys takes them,
// as the fallback's last resort: on an empty screen, and on an empty desktop
// when pcmanfm puts its desktop off and on again. A letter typed there
// reaches no terminal.
TEST_F(FocusTest, ADesktopOfIconsThatShowsUpWhileNothingHasTheKeysTakesThem) {
    start_wm();
    std::vector<xcb_window_t> desks = desktop_of_icons();
    ASSERT_EQ(desks.size(), 1u);
    desktop_has_the_keys(desks[0], "on an empty screen");
    const Typist term = typist("on-the-first-desktop", "60x10+700+400");
    ASSERT_NO_FATAL_FAILURE(has_the_keys(term, "a"));
    ASSERT_NO_FATAL_FAILURE(switch_to(1));
    desktop_has_the_keys(desks[0], "on an empty desktop");
    ASSERT_EQ(x->run({"pcmanfm", "--desktop-off"}).status, 0);
    ASSERT_TRUE(wait_until([&] { return desktop_windows().empty(); })) << x->log_text();
    ASSERT_TRUE(wait_until([&] { return active_window() == 0; })) << "nothing left to take the keys";
    // The first instance may have ended with its desktop: this one stays.
    x->start({"pcmanfm", "--desktop"});
    ASSERT_TRUE(wait_until([&] { return (desks = desktop_windows()).size() == 1; }, startup_timeout)) << x->log_text();
    desktop_has_the_keys(desks[0], "on again on an empty desktop");
    type("q");
    ASSERT_NO_FATAL_FAILURE(switch_to(0));
    ASSERT_NO_FATAL_FAILURE(has_the_keys(term, "z"));
    EXPECT_FALSE(term.received("q")) << "a letter typed on the desktop reached the terminal";
}

// A clock takes no keys: its map, a desktop switch and back and a click on it
// all leave them, and the name of the active window, with the terminal.
TEST_F(FocusTest, AWindowThatTakesNoKeysLeavesThemWithTheTerminal) {
    start_wm();
    const Typist term = typist("clock-term", "60x10+700+400");
    ASSERT_NO_FATAL_FAILURE(has_the_keys(term, "a"));
    x->start({"xclock", "-geometry", "200x200+100+100"});
    auto [clock, clock_frame] = framed("xclock");
    ASSERT_NE(clock, 0u);
    handled_by_wm(conn());
    ASSERT_NO_FATAL_FAILURE(has_the_keys(term, "b")) << "at its map";

    for (const char* d : {"1", "0"}) {
        ASSERT_EQ(x->run({"wmctrl", "-s", d}).status, 0);
        ASSERT_TRUE(wait_until([&] {
            auto cur = property_u32(conn(), root(), "_NET_CURRENT_DESKTOP");
            return !cur.empty() && cur[0] == uint32_t(std::stoul(d));
        }));
    }
    handled_by_wm(conn());
    ASSERT_NO_FATAL_FAILURE(has_the_keys(term, "c")) << "after a desktop switch and back";

    auto [cx, cy] = inside(clock_frame);
    click_at(cx, cy);
    handled_by_wm(conn());
    ASSERT_NO_FATAL_FAILURE(has_the_keys(term, "d")) << "after a click on the clock";
}

// A program that moves the focus between its own windows, and a script that
// moves it to another terminal: the window that has the keys is named active
// and drawn focused, and the next-window key steps on from it.
TEST_F(FocusTest, AFocusAProgramMovesItselfIsFollowed) {
    start_wm("border-width = 4\nborder-color = \"#203040\"\nborder-color-focused = \"#c0ffee\"\n");
    const Typist a = typist("moved-a", "40x10+0+0");
    const Typist b = typist("moved-b", "40x10+500+0");
    TkWindow tk(*x, "tk-one", "300x200+0+400");
    auto [one, one_frame] = framed("tk-one");
    tk.tcl("toplevel .two; wm title .two tk-two; wm geometry .two 300x200+500+400");
    auto [two, two_frame] = framed("tk-two");
    ASSERT_TRUE(one && two);
    ASSERT_TRUE(wait_until([&] { return active_window() == two; }));

    tk.tcl("focus -force .");
    EXPECT_TRUE(wait_until([&] { return focus_client() == one; })) << "Tk did not move its focus";
    EXPECT_TRUE(wait_until([&] { return active_window() == one && border_pixel(one_frame) == FOCUSED; }))
        << "active is 0x" << std::hex << active_window() << "\n" << x->log_text();
    EXPECT_EQ(border_pixel(two_frame), UNFOCUSED);

    ASSERT_EQ(x->run({"xdotool", "windowfocus", std::to_string(b.client)}).status, 0);
    EXPECT_TRUE(wait_until([&] { return active_window() == b.client && border_pixel(b.frame) == FOCUSED; }))
        << "active is 0x" << std::hex << active_window() << "\n" << x->log_text();
    EXPECT_EQ(border_pixel(one_frame), UNFOCUSED);
    ASSERT_NO_FATAL_FAILURE(has_the_keys(b, "k"));
    // Nothing was raised: from the top two, one, b, a. The next window after b is a.
    ASSERT_EQ(x->run({"xdotool", "key", "super+Tab"}).status, 0);
    ASSERT_NO_FATAL_FAILURE(has_the_keys(a, "n")) << "next-window did not step on from the window with the keys";
}

// Key presses and clicks sent in a rush, each moving the focus, over two
// terminals and a GTK dialog that answers WM_TAKE_FOCUS: at the end the keys,
// the name and the focused frame are all on the window the last step chose.
TEST_F(FocusTest, AfterARushOfKeysAndClicksTheFocusIsWhereTheLastStepPutIt) {
    start_wm("border-width = 4\nborder-color = \"#203040\"\nborder-color-focused = \"#c0ffee\"\n");
    const Typist a = typist("rush-a", "40x10+0+0");
    const Typist b = typist("rush-b", "40x10+500+0");
    x->start({"yad", "--title=rush-c", "--text=c", "--no-buttons", "--geometry=300x200+1000+0"});
    auto [c_client, c_frame] = framed("rush-c");
    ASSERT_NE(c_frame, 0u);
    const std::vector<std::pair<xcb_window_t, xcb_window_t>> windows{{a.client, a.frame}, {b.client, b.frame},
                                                                     {c_client, c_frame}};
    std::vector<std::pair<int, int>> points;
    for (const auto& w : windows) points.push_back(inside(w.second));
    auto presses = [] {
        std::vector<std::string> v{"key", "--delay", "0"};
        for (int i = 0; i < 20; ++i) v.push_back("super+Tab");
        return v;
    };
    // Clicks on a, b, c, a, ... `n` of them.
    auto clicks = [&](int n) {
        std::vector<std::string> v;
        for (int i = 0; i < n; ++i)
            for (const std::string& arg : {std::string("mousemove"), std::to_string(points[size_t(i % 3)].first),
                                           std::to_string(points[size_t(i % 3)].second), std::string("click"),
                                           std::string("1")})
                v.push_back(arg);
        return v;
    };
    struct Round {
        const char* name;
        std::vector<std::vector<std::string>> steps;
        size_t last;  // the window the last step chose
    };
    // Nine clicks end on c and stack c, b, a from the top; twenty presses
    // then walk that order six times and two steps more, to a.
    const Round rounds[] = {{"clicks, then presses", {clicks(9), presses()}, 0},
                            {"presses, then clicks ending on b", {presses(), clicks(11)}, 1}};
    for (const Round& r : rounds) {
        SCOPED_TRACE(r.name);
        std::vector<std::string> argv{"xdotool"};
        for (const auto& part : r.steps) argv.insert(argv.end(), part.begin(), part.end());
        ASSERT_EQ(x->run(argv).status, 0);
        const xcb_window_t want = windows[r.last].first;
        EXPECT_TRUE(wait_until([&] {
            if (active_window() != want || focus_client() != want) return false;
            for (const auto& [client, frame] : windows)
                if (border_pixel(frame) != (client == want ? FOCUSED : UNFOCUSED)) return false;
            return true;
        })) << "want 0x" << std::hex << want << ": active 0x" << active_window() << ", keys to 0x" << focus_client()
            << ", borders " << border_pixel(a.frame).value_or(0) << " " << border_pixel(b.frame).value_or(0) << " "
            << border_pixel(c_frame).value_or(0) << "\n"
            << x->log_text();
    }
    ASSERT_NO_FATAL_FAILURE(has_the_keys(b, "y"));
}

// A program that is slow to answer WM_TAKE_FOCUS: its answer comes after the
// user has clicked elsewhere, and does not take the keys back.
TEST_F(FocusTest, ALateAnswerToAFocusTheUserLeftDoesNotTakeTheKeysBack) {
    start_wm();
    const Typist term = typist("late-term", "60x10+0+0");
    Child& slow = x->start({"yad", "--title=late-yad", "--text=slow", "--no-buttons", "--geometry=300x200+800+100"});
    auto [dialog, dialog_frame] = framed("late-yad");
    ASSERT_NE(dialog_frame, 0u);
    const auto [tx, ty] = inside(term.frame);
    const auto [dx, dy] = inside(dialog_frame);
    click_at(tx, ty);
    ASSERT_NO_FATAL_FAILURE(has_the_keys(term, "a"));

    slow.signal(SIGSTOP);
    click_at(dx, dy);
    ASSERT_TRUE(wait_until([&] { return active_window() == dialog; }));
    click_at(tx, ty);
    ASSERT_TRUE(wait_until([&] { return active_window() == term.client; }));
    slow.signal(SIGCONT);
    // Nothing to wait for when nothing happens: give the answer time to come.
    std::this_thread::sleep_for(1s);
    ASSERT_NO_FATAL_FAILURE(has_the_keys(term, "b"));
    EXPECT_EQ(focus_client(), term.client);
}

// A program that takes the keys only by answering WM_TAKE_FOCUS and answers
// late, stopped or busy starting up: its answer comes after the user has
// clicked another window, and the server refuses it, as it carries the time
// of the message, which was a real server time.
TEST_F(FocusTest, ALateAnswerAfterAnActivationOrAMapTakesNoKeys) {
    start_wm();
    const Typist term = typist("answer-term", "60x10+0+0");
    Answerer stopped = answerer("answer-stopped", 700, 100);
    ASSERT_NO_FATAL_FAILURE(has_the_keys(stopped, "a")) << "it answers at its map";
    click(term.frame);
    ASSERT_NO_FATAL_FAILURE(has_the_keys(term, "b"));

    // Asked by a pager while it is stopped; the user clicks the terminal.
    const size_t answered = stopped.answers().size();
    stopped.program->signal(SIGSTOP);
    ASSERT_EQ(x->run({"wmctrl", "-i", "-a", std::to_string(stopped.client)}).status, 0);
    handled_by_wm(conn());
    click(term.frame);
    ASSERT_TRUE(wait_until([&] { return active_window() == term.client && focus_client() == term.client; }));
    stopped.program->signal(SIGCONT);
    // It answers, at the time the message carried: a real one.
    ASSERT_TRUE(wait_until([&] { return stopped.answers().size() > answered; })) << read_file(stopped.file);
    EXPECT_NE(stopped.answers().back(), 0u);
    ASSERT_NO_FATAL_FAILURE(has_the_keys(term, "c")) << "after an activation";
    EXPECT_EQ(stopped.keys(), 1u);

    // Busy from its map on; the user clicks the terminal meanwhile.
    const fs::path ready = x->root() / "busy-ready";
    Answerer busy = answerer("answer-busy", 700, 500, ready);
    click(term.frame);
    ASSERT_TRUE(wait_until([&] { return active_window() == term.client && focus_client() == term.client; }));
    write_file(ready, "");
    ASSERT_TRUE(wait_until([&] { return !busy.answers().empty(); })) << read_file(busy.file);
    EXPECT_NE(busy.answers().back(), 0u);
    ASSERT_NO_FATAL_FAILURE(has_the_keys(term, "d")) << "after its map";
    EXPECT_EQ(busy.keys(), 0u);
}

// Two programs that take the keys only by answering, the one clicked setting
// the focus on itself again: the other, activated by a request without a
// time (wmctrl, xdotool), is asked at a server time later than that focus
// change, so its answer takes the keys, and a letter typed reaches it.
TEST_F(FocusTest, AProgramThatAnswersTakesTheKeysWhenActivatedAfterTheFocusedOneRefocusedItself) {
    start_wm();
    Answerer first = answerer("refocus-first", 0, 0);
    Answerer second = answerer("refocus-second", 700, 300);
    struct Row {
        const char* tool;
        const Answerer* from;
        const Answerer* to;
    };
    const Row rows[] = {
        {"wmctrl", &first, &second},
        {"xdotool", &second, &first},
        {"wmctrl", &first, &second},
    };
    std::string letter = "a";
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.tool) + " to " + (r.to == &first ? "the first" : "the second"));
        click(r.from->frame);
        ASSERT_NO_FATAL_FAILURE(has_the_keys(*r.from, letter));
        ++letter[0];
        ASSERT_NO_FATAL_FAILURE(refocuses_itself(*r.from));
        const std::string id = std::to_string(r.to->client);
        const auto argv = std::string_view(r.tool) == "wmctrl" ? std::vector<std::string>{"wmctrl", "-i", "-a", id}
                                                                 : std::vector<std::string>{"xdotool", "windowactivate", id};
        ASSERT_EQ(x->run(argv).status, 0);
        ASSERT_NO_FATAL_FAILURE(has_the_keys(*r.to, letter)) << read_file(r.to->file);
        ++letter[0];
    }
}

// The same for a new such program that maps after the focused one set the
// focus on itself: it is named and has the keys.
TEST_F(FocusTest, ANewProgramThatAnswersTakesTheKeysAfterTheFocusedOneRefocusedItself) {
    start_wm();
    Answerer first = answerer("mapped-first", 0, 0);
    click(first.frame);
    ASSERT_NO_FATAL_FAILURE(has_the_keys(first, "a"));
    ASSERT_NO_FATAL_FAILURE(refocuses_itself(first));
    Answerer fresh = answerer("mapped-fresh", 700, 300);
    ASSERT_NO_FATAL_FAILURE(has_the_keys(fresh, "b")) << read_file(fresh.file);
    EXPECT_EQ(first.keys(), 1u);
}

// Such a program, stopped and clicked, has no keys until it answers: the
// window that holds them stays named until then; continued, it answers, and
// it is named and has the keys.
TEST_F(FocusTest, AProgramThatTakesTheKeysByAnsweringIsNamedWhenItHasThem) {
    start_wm();
    const Typist term = typist("named-term", "60x10+0+0");
    Answerer slow = answerer("named-slow", 700, 100);
    ASSERT_NO_FATAL_FAILURE(has_the_keys(slow, "a"));
    click(term.frame);
    ASSERT_NO_FATAL_FAILURE(has_the_keys(term, "b"));

    slow.program->signal(SIGSTOP);
    click(slow.frame);
    handled_by_wm(conn());
    // Nothing to wait for when nothing happens: give a wrong name time to show.
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(active_window(), term.client) << "named before it has the keys";
    ASSERT_NO_FATAL_FAILURE(has_the_keys(term, "c"));

    slow.program->signal(SIGCONT);
    ASSERT_NO_FATAL_FAILURE(has_the_keys(slow, "d"));
    EXPECT_FALSE(term.received("d"));
}

// Such a program, running, clicked after a terminal: the press comes to its
// frame twice (the click-to-focus grab's, then the same replayed, as the
// program selects none), and four times with a double click. It ends named,
// drawn focused and with the keys, every time.
TEST_F(FocusTest, AProgramThatTakesTheKeysByAnsweringClickedOnceOrTwiceEndsWithThem) {
    start_wm("border-width = 4\nborder-color = \"#203040\"\nborder-color-focused = \"#c0ffee\"\n");
    const Typist term = typist("clicked-term", "60x10+0+0");
    Answerer program = answerer("clicked-program", 700, 300);
    ASSERT_NO_FATAL_FAILURE(has_the_keys(program, "a"));
    const auto [px, py] = inside(program.frame);
    std::string letter = "b";
    for (int round = 0; round < 3; ++round)
        for (const char* clicks : {"1", "2"}) {
            SCOPED_TRACE(std::string("round ") + std::to_string(round) + ", clicks " + clicks);
            click(term.frame);
            ASSERT_NO_FATAL_FAILURE(has_the_keys(term, letter));
            ++letter[0];
            ASSERT_EQ(x->run({"xdotool", "mousemove", std::to_string(px), std::to_string(py), "click", "--repeat",
                              clicks, "--delay", "60", "1"})
                          .status,
                      0);
            ASSERT_TRUE(wait_until([&] {
                return active_window() == program.client && focus_client() == program.client &&
                       border_pixel(program.frame) == FOCUSED && border_pixel(term.frame) == UNFOCUSED;
            })) << "active 0x" << std::hex << active_window() << ", keys to 0x" << focus_client() << ", borders "
                << border_pixel(term.frame).value_or(0) << " " << border_pixel(program.frame).value_or(0) << "\n"
                << x->log_text();
            ASSERT_NO_FATAL_FAILURE(has_the_keys(program, letter));
            ++letter[0];
        }
}

// Such a program that lists WM_TAKE_FOCUS only from its MapNotify on, as
// Java shows a window that is not to take the focus at its map: it takes no
// keys at the map, and from then on a click on its title or inside it, or an
// activation, gives it the keys as to any such program.
TEST_F(FocusTest, AProgramThatComesToAnswerAfterItsMapTakesTheKeysWhenAskedFor) {
    start_wm();
    const Typist term = typist("late-term", "60x10+0+0");
    click(term.frame);
    ASSERT_NO_FATAL_FAILURE(has_the_keys(term, "a"));
    Answerer late = answerer("late-program", 700, 300, {}, {"--late-take-focus"});
    ASSERT_TRUE(wait_until([&] { return count_of(read_file(late.file), "protocols") == 1; })) << read_file(late.file);
    handled_by_wm(conn());
    ASSERT_NO_FATAL_FAILURE(has_the_keys(term, "b"));
    const auto title = [&] {
        auto g = geometry_of(conn(), late.frame);
        EXPECT_TRUE(g);
        if (g) click_at(g->x + g->width / 2, g->y + 6);
    };
    const auto inside_it = [&] { click(late.frame); };
    const auto activation = [&] {
        ASSERT_EQ(x->run({"wmctrl", "-i", "-a", std::to_string(late.client)}).status, 0);
    };
    const std::pair<const char*, std::function<void()>> ways[] = {
        {"a click on its title", title}, {"a click inside it", inside_it}, {"wmctrl -a", activation}};
    std::string letter = "c";
    for (const auto& [way, ask] : ways) {
        SCOPED_TRACE(way);
        click(term.frame);
        ASSERT_NO_FATAL_FAILURE(has_the_keys(term, letter));
        ++letter[0];
        ask();
        ASSERT_NO_FATAL_FAILURE(has_the_keys(late, letter)) << read_file(late.file);
        EXPECT_FALSE(term.received(letter));
        ++letter[0];
    }
}

// The same with a real Java frame shown with setAutoRequestFocus(false): AWT
// adds WM_TAKE_FOCUS at its MapNotify. Clicked on its title, it takes the
// keys, and a letter typed reaches it.
TEST_F(FocusTest, AJavaFrameShownWithoutTheFocusTakesTheKeysWhenItsTitleIsClicked) {
    if (x->run({"sh", "-c", "command -v java"}).status != 0) GTEST_SKIP() << "no Java runtime";
    start_wm();
    const Typist term = typist("java-term", "60x10+0+0");
    click(term.frame);
    ASSERT_NO_FATAL_FAILURE(has_the_keys(term, "a"));
    const fs::path source = x->root() / "LateFocusFrame.java", keys = x->root() / "java.keys";
    write_file(source, R"java(import java.awt.*;
import java.awt.event.*;
import java.nio.file.*;

public class LateFocusFrame {
    static void note(Path file, String line) {
        try {
            Files.writeString(file, line + "\n", StandardOpenOption.CREATE, StandardOpenOption.APPEND);
        } catch (Exception e) {
        }
    }
    public static void main(String[] args) {
        Path keys = Paths.get(args[0]);
        EventQueue.invokeLater(() -> {
            Frame f = new Frame("java-late");
            f.setAutoRequestFocus(false);
            f.setBounds(700, 300, 300, 200);
            f.addKeyListener(new KeyAdapter() {
                public void keyTyped(KeyEvent e) { note(keys, "key " + e.getKeyChar()); }
            });
            f.addWindowListener(new WindowAdapter() {
                public void windowOpened(WindowEvent e) { note(keys, "shown"); }
            });
            f.setVisible(true);
        });
    }
}
)java");
    x->start({"java", "-Djava.awt.headless=false", source.string(), keys.string()});
    auto [frame_client, frame] = framed("java-late", 3 * startup_timeout);
    ASSERT_NE(frame, 0u);
    ASSERT_TRUE(wait_until([&] { return count_of(read_file(keys), "shown") == 1; })) << read_file(keys);
    handled_by_wm(conn());
    ASSERT_NO_FATAL_FAILURE(has_the_keys(term, "b"));
    auto g = geometry_of(conn(), frame);
    ASSERT_TRUE(g);
    click_at(g->x + g->width / 2, g->y + 6);
    ASSERT_TRUE(wait_until([&] { return active_window() == frame_client; }))
        << "active is 0x" << std::hex << active_window() << "\n" << x->log_text();
    // AWT takes a moment to settle its focus after the answer.
    ASSERT_TRUE(wait_until([&] {
        type("c");
        return count_of(read_file(keys), "key c") > 0;
    })) << read_file(keys);
    EXPECT_FALSE(term.received("c"));
}

// Under sloppy focus the pointer passes over a terminal onto such a program
// in one move: the terminal takes the keys on the way, and the program's
// answer, which comes after, takes them from it: the server does not refuse
// it as older than the terminal's focus.
TEST_F(FocusTest, UnderSloppyFocusAProgramThatAnswersTakesTheKeysWhenThePointerComesPastATerminal) {
    ASSERT_EQ(x->run({"xdotool", "mousemove", "1200", "1000"}).status, 0);
    start_wm("focus = \"sloppy\"\n");
    const Typist start = typist("pass-start", "60x10+0+0");
    const Typist over = typist("pass-over", "60x10+0+400");
    Answerer program = answerer("pass-program", 700, 300);
    const auto [ox, oy] = inside(over.frame);
    const auto [px, py] = inside(program.frame);
    std::string letter = "a";
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        ASSERT_NO_FATAL_FAILURE(rest_pointer_on(start.frame));
        ASSERT_NO_FATAL_FAILURE(has_the_keys(start, letter));
        ++letter[0];
        ASSERT_EQ(x->run({"xdotool", "mousemove", std::to_string(ox), std::to_string(oy), "mousemove",
                          std::to_string(px), std::to_string(py)})
                      .status,
                  0);
        ASSERT_NO_FATAL_FAILURE(has_the_keys(program, letter));
        EXPECT_FALSE(over.received(letter));
        ++letter[0];
    }
}

// Another program moves the focus onto the root, PointerRoot or None, or
// onto a frame: the keys go back to the window named active, and never to
// the terminal the pointer rests on.
TEST_F(FocusTest, AFocusAnotherProgramMovesOntoNothingGoesBack) {
    start_wm();
    const Typist named = typist("back-named", "60x10+0+0");
    const Typist under = typist("back-under", "60x10+700+400");
    click(named.frame);
    ASSERT_NO_FATAL_FAILURE(has_the_keys(named, "a"));
    ASSERT_NO_FATAL_FAILURE(rest_pointer_on(under.frame));
    auto own = x->connect();
    auto set_focus = [&](xcb_window_t w) {
        xcb_set_input_focus(own.get(), XCB_INPUT_FOCUS_PARENT, w, XCB_CURRENT_TIME);
        // Carried out once the server answers a later request.
        std::free(xcb_get_input_focus_reply(own.get(), xcb_get_input_focus(own.get()), nullptr));
    };
    struct Case {
        const char* how;
        std::function<void()> move;
        const char* letter;
    };
    const Case cases[] = {
        {"xdotool windowfocus onto the root",
         [&] { ASSERT_EQ(x->run({"xdotool", "windowfocus", std::to_string(root())}).status, 0); }, "b"},
        {"a program's XSetInputFocus(None)", [&] { set_focus(XCB_NONE); }, "c"},
        {"a program's XSetInputFocus(PointerRoot)", [&] { set_focus(XCB_INPUT_FOCUS_POINTER_ROOT); }, "d"},
        {"xdotool windowfocus onto a frame",
         [&] { ASSERT_EQ(x->run({"xdotool", "windowfocus", std::to_string(under.frame)}).status, 0); }, "e"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        ASSERT_NO_FATAL_FAILURE(c.move());
        EXPECT_TRUE(wait_until([&] { return focus_client() == named.client; }))
            << "the keys go to 0x" << std::hex << keyboard_focus() << "\n"
            << x->log_text();
        ASSERT_NO_FATAL_FAILURE(has_the_keys(named, c.letter));
        EXPECT_FALSE(under.received(c.letter)) << "it went to the window under the pointer";
    }
}

// Xorg with the dummy driver: DUMMY0 and DUMMY1 to its right, DUMMY1 with
// a desktop set of its own (desktops 3 and 4).
class TwoOutputFocusTest : public FocusTest {
protected:
    ServerKind server_kind() const override { return ServerKind::XorgDummy; }
    void start_with_second_output() {
        start_wm("[workspaces]\ncount = 2\n[[workspaces.monitor]]\noutput = \"DUMMY1\"\ncount = 2\n");
        add_second_output(*x);
        ASSERT_TRUE(x->wait_for_log("halvane", "DUMMY1: output present; desktops 3-4 now independent"))
            << x->log_text();
    }
    void output(bool on) {
        const size_t before = count_of(x->log_text(), on ? "now independent" : "folded into the primary");
        second_output(*x, on);
        ASSERT_TRUE(wait_until([&] {
            return count_of(x->log_text(), on ? "now independent" : "folded into the primary") > before;
        })) << x->log_text();
        handled_by_wm(conn());
    }
    // A terminal on each output, the right one in DUMMY1's set.
    std::pair<Typist, Typist> terminals_on_both(std::string_view name) {
        const std::string n(name);
        Typist left = typist(n + "-left", "60x10+100+100");
        return {left, typist(n + "-right", "60x10+2020+100")};
    }
    // The window named active is one of these terminals, is shown, holds
    // the keys, and a letter typed reaches it.
    void the_named_one_has_the_keys(const std::vector<const Typist*>& typists, std::string_view letter) {
        const Typist* named = nullptr;
        ASSERT_TRUE(wait_until([&] {
            const xcb_window_t active = active_window();
            for (const Typist* t : typists)
                if (t->client == active) named = t;
            return named && viewable(conn(), named->frame) && focus_client() == named->client;
        })) << "active is 0x" << std::hex << active_window() << ", the keys go to 0x" << keyboard_focus() << "\n"
            << x->log_text();
        ASSERT_NO_FATAL_FAILURE(has_the_keys(*named, letter));
    }
};

// The focused window's output goes off: its set folds and the window is
// hidden; the focus goes on to a window left on the other monitor. The
// output comes back: the window is shown again and takes nothing.
TEST_F(TwoOutputFocusTest, TheKeysGoToTheWindowNamedThroughAMonitorChange) {
    ASSERT_NO_FATAL_FAILURE(start_with_second_output());
    const auto [left, right] = terminals_on_both("change");
    click(right.frame);
    ASSERT_NO_FATAL_FAILURE(has_the_keys(right, "a"));

    ASSERT_NO_FATAL_FAILURE(output(false));
    ASSERT_NO_FATAL_FAILURE(the_named_one_has_the_keys({&left, &right}, "b")) << "DUMMY1 off";
    EXPECT_EQ(active_window(), left.client);
    ASSERT_NO_FATAL_FAILURE(output(true));
    ASSERT_TRUE(wait_until([&] { return viewable(conn(), right.frame); }));
    ASSERT_NO_FATAL_FAILURE(the_named_one_has_the_keys({&left, &right}, "c")) << "DUMMY1 on";
    EXPECT_EQ(active_window(), left.client);
}

// The user reaches a folded set's window through a pager and clicks it; its
// output comes back with it: the window keeps the keys, its set is the
// active one, and desktop-next switches that monitor, not the other.
TEST_F(TwoOutputFocusTest, AWindowClickedOnAFoldedDesktopKeepsTheKeysWhenItsOutputReturns) {
    ASSERT_NO_FATAL_FAILURE(start_with_second_output());
    const auto [left, right] = terminals_on_both("fold");
    ASSERT_NO_FATAL_FAILURE(output(false));
    ASSERT_EQ(x->run({"wmctrl", "-s", "2"}).status, 0);
    ASSERT_TRUE(wait_until([&] { return viewable(conn(), right.frame); })) << x->log_text();
    click(right.frame);
    ASSERT_NO_FATAL_FAILURE(has_the_keys(right, "a"));

    ASSERT_NO_FATAL_FAILURE(output(true));
    ASSERT_TRUE(wait_until([&] { return geometry_of(conn(), right.frame).value_or(xcb_get_geometry_reply_t{}).x >= 1920; }));
    ASSERT_NO_FATAL_FAILURE(has_the_keys(right, "b")) << "DUMMY1 back";
    ASSERT_TRUE(wait_until([&] {
        auto cur = property_u32(conn(), root(), "_NET_CURRENT_DESKTOP");
        return !cur.empty() && cur[0] == 2;
    })) << "the active set is the one holding the window with the keys";
    ASSERT_EQ(x->run({"xdotool", "key", "super+shift+Right"}).status, 0);
    ASSERT_TRUE(wait_until([&] {
        auto cur = property_u32(conn(), root(), "_NET_CURRENT_DESKTOP");
        return !cur.empty() && cur[0] == 3;
    })) << x->log_text();
    handled_by_wm(conn());
    EXPECT_TRUE(viewable(conn(), left.frame)) << "desktop-next switched DUMMY0";
    EXPECT_FALSE(viewable(conn(), right.frame));
}

// A set switched to an empty desktop while the pointer rests on a window of
// the other monitor: nothing is named, and a letter typed reaches no window.
TEST_F(TwoOutputFocusTest, WithNothingFocusedAKeyReachesNoWindow) {
    ASSERT_NO_FATAL_FAILURE(start_with_second_output());
    const auto [left, right] = terminals_on_both("empty");
    click(right.frame);
    ASSERT_NO_FATAL_FAILURE(has_the_keys(right, "a"));
    ASSERT_NO_FATAL_FAILURE(rest_pointer_on(left.frame));
    ASSERT_EQ(x->run({"wmctrl", "-s", "3"}).status, 0);
    ASSERT_TRUE(wait_until([&] { return !viewable(conn(), right.frame) && active_window() == 0; })) << x->log_text();
    handled_by_wm(conn());
    ASSERT_NO_FATAL_FAILURE(type("q"));
    // Nothing to wait for when nothing happens: give the letter time to land.
    std::this_thread::sleep_for(1s);
    EXPECT_FALSE(left.received("q")) << "the window under the pointer, not named, took it";
    EXPECT_FALSE(right.received("q"));
    EXPECT_EQ(focus_client(), 0u);
}

// The focused terminal A leaves DUMMY0 for DUMMY1 by each way a window
// moves between monitors. Whatever moved it, it joins the desktop DUMMY1
// shows, keeps the keys, and its set becomes the active one: desktop-next
// then switches DUMMY1, and A2, left on DUMMY0, stays shown.
using Args = std::vector<std::string>;
struct CrossingCase {
    const char* name;
    // What moves A (client window, frame) onto DUMMY1.
    std::function<Args(xcb_window_t, const xcb_get_geometry_reply_t&)> move;
};
void PrintTo(const CrossingCase& c, std::ostream* os) { *os << c.name; }
class CrossingTest : public TwoOutputFocusTest, public ::testing::WithParamInterface<CrossingCase> {};

std::string num(int v) { return std::to_string(v); }
// An xdotool press at (px, py), moved in steps by (dx, dy), released there;
// `held` is kept down throughout.
Args drag_by(int px, int py, int dx, int dy, const std::string& held = {}) {
    Args a{"xdotool", "mousemove", num(px), num(py)};
    if (!held.empty()) a.insert(a.end(), {"keydown", held});
    a.insert(a.end(), {"mousedown", "1"});
    for (int step = 1; step <= 4; ++step)
        a.insert(a.end(), {"sleep", "0.05", "mousemove", num(px + dx * step / 4), num(py + dy * step / 4)});
    a.insert(a.end(), {"sleep", "0.05", "mouseup", "1"});
    if (!held.empty()) a.insert(a.end(), {"keyup", held});
    return a;
}

TEST_P(CrossingTest, AWindowMovedOntoAnotherSetsMonitorJoinsItsDesktopAndItsSetFollowsTheKeys) {
    ASSERT_NO_FATAL_FAILURE(start_with_second_output());
    const Typist a = typist("crossing", "60x10+100+100");
    const Typist a2 = typist("crossing-stays", "60x10+100+500");
    const Typist b = typist("crossing-right", "60x10+2020+100");
    click(a.frame);
    ASSERT_NO_FATAL_FAILURE(has_the_keys(a, "a"));
    ASSERT_TRUE(wait_until([&] { return property_u32(conn(), root(), "_NET_CURRENT_DESKTOP") == std::vector{0u}; }));
    handled_by_wm(conn());

    const auto frame = geometry_of(conn(), a.frame);
    ASSERT_TRUE(frame);
    ASSERT_EQ(x->run(GetParam().move(a.client, *frame)).status, 0);
    ASSERT_TRUE(wait_until([&] {
        auto g = geometry_of(conn(), a.frame);
        return g && g->x >= 1920;
    })) << "A stays on DUMMY0\n" << x->log_text();
    EXPECT_TRUE(wait_until([&] { return property_u32(conn(), a.client, "_NET_WM_DESKTOP") == std::vector{2u}; }))
        << "A keeps the desktop of DUMMY0's set\n" << x->log_text();
    EXPECT_TRUE(wait_until([&] { return property_u32(conn(), root(), "_NET_CURRENT_DESKTOP") == std::vector{2u}; }))
        << "the active set is not the one holding the window with the keys\n" << x->log_text();
    ASSERT_NO_FATAL_FAILURE(has_the_keys(a, "b"));

    ASSERT_EQ(x->run({"xdotool", "key", "super+shift+Right"}).status, 0);
    ASSERT_TRUE(wait_until([&] { return property_u32(conn(), root(), "_NET_CURRENT_DESKTOP") == std::vector{3u}; }))
        << x->log_text();
    handled_by_wm(conn());
    EXPECT_TRUE(viewable(conn(), a2.frame)) << "desktop-next switched DUMMY0";
    EXPECT_FALSE(viewable(conn(), a.frame));
    EXPECT_FALSE(viewable(conn(), b.frame));
}

INSTANTIATE_TEST_SUITE_P(
    Causes, CrossingTest,
    ::testing::Values(
        CrossingCase{"WmctrlMoveResize",
                     [](xcb_window_t w, const xcb_get_geometry_reply_t& f) {
                         return Args{"wmctrl", "-i", "-r", num(int(w)), "-e",
                                     "0," + num(f.x + 2000) + "," + num(f.y + 300) + ",-1,-1"};
                     }},
        CrossingCase{"SuperDrag",
                     [](xcb_window_t, const xcb_get_geometry_reply_t& f) {
                         return drag_by(f.x + f.width / 2, f.y + f.height / 2, 2000, 300, "super");
                     }},
        CrossingCase{"TitleBarDrag",
                     [](xcb_window_t, const xcb_get_geometry_reply_t& f) {
                         return drag_by(f.x + 60, f.y + 8, 2000, 300);
                     }},
        CrossingCase{"WmctrlToTheShownDesktop",
                     [](xcb_window_t w, const xcb_get_geometry_reply_t&) {
                         return Args{"wmctrl", "-i", "-r", num(int(w)), "-t", "2"};
                     }},
        CrossingCase{"XdotoolWindowmove",
                     [](xcb_window_t w, const xcb_get_geometry_reply_t& f) {
                         return Args{"xdotool", "windowmove", num(int(w)), num(f.x + 2000), num(f.y + 300)};
                     }}),
    [](const auto& info) { return std::string(info.param.name); });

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

// sofara on its own defaults, every window a tab of one frame: a clock, which
// takes no keys, shown in place of the terminal that had them keeps the group
// answering its keys, and types into no hidden tab.
TEST_F(FocusTest, ATabThatTakesNoKeysKeepsItsGroupAnsweringTheGroupKeys) {
    start_wm({}, true);
    const Typist a = typist("tv-a", "60x10+100+100");
    const Typist b = typist("tv-b", "60x10+100+100");
    ASSERT_TRUE(wait_until([&] { return parent_of(conn(), b.client) == parent_of(conn(), a.client); }))
        << "not tabs of one frame\n" << x->log_text("sofara");
    const xcb_window_t frame = *parent_of(conn(), a.client);
    ASSERT_NO_FATAL_FAILURE(has_the_keys(b, "a"));

    x->start({"xclock"});
    auto [clock, clock_frame] = framed("xclock");
    ASSERT_EQ(clock_frame, frame) << "the clock did not join the group";
    // Shown, the clock is named and the frame holds the keys.
    frame_has_the_keys(clock, frame, {&a, &b});

    // Tabs [a, b, clock]: next-tab steps on from the clock to a, then b.
    ASSERT_EQ(x->run({"xdotool", "key", "super+Tab"}).status, 0);
    ASSERT_NO_FATAL_FAILURE(has_the_keys(a, "n")) << "next-tab did not step on from the clock";
    ASSERT_EQ(x->run({"xdotool", "key", "super+Tab"}).status, 0);
    ASSERT_NO_FATAL_FAILURE(has_the_keys(b, "m"));
    ASSERT_EQ(x->run({"xdotool", "key", "super+Tab"}).status, 0);
    ASSERT_TRUE(wait_until([&] { return viewable(conn(), clock) && active_window() == clock; }))
        << x->log_text("sofara");
    // Close closes the clock; the tab shown then gets the keys.
    ASSERT_EQ(x->run({"xdotool", "key", "super+shift+c"}).status, 0);
    ASSERT_TRUE(wait_until([&] { return !exists(conn(), clock); })) << "close did not close the clock\n"
                                                                     << x->log_text("sofara");
    ASSERT_NO_FATAL_FAILURE(has_the_keys(b, "z"));
    EXPECT_FALSE(a.received("z"));
}

// sofara on its own defaults: a group whose shown tab is a clock, with a
// typing tab hidden, takes the keys back when the window that had them
// closes, on its frame, so the group keys act on it again and a letter
// reaches no hidden tab.
TEST_F(FocusTest, AGroupShowingATabThatTakesNoKeysHasTheKeysBackWhenTheFocusedWindowCloses) {
    start_wm({}, true);
    const Typist a = typist("tv-a", "60x10+100+100");
    const Typist b = typist("tv-b", "60x10+100+100");
    ASSERT_TRUE(wait_until([&] { return parent_of(conn(), b.client) == parent_of(conn(), a.client); }))
        << "not tabs of one frame\n" << x->log_text("sofara");
    const xcb_window_t frame = *parent_of(conn(), a.client);
    x->start({"xclock"});
    auto [clock, clock_frame] = framed("xclock");
    ASSERT_EQ(clock_frame, frame) << "the clock did not join the group";
    // Tabs [a, b, clock]: b shown, then torn off; the group left shows the clock.
    ASSERT_EQ(x->run({"xdotool", "key", "super+shift+Tab"}).status, 0);
    ASSERT_NO_FATAL_FAILURE(has_the_keys(b, "b"));
    ASSERT_EQ(x->run({"xdotool", "key", "super+x", "d"}).status, 0);
    ASSERT_TRUE(wait_until([&] { return parent_of(conn(), b.client) != frame && viewable(conn(), clock); }))
        << x->log_text("sofara");
    ASSERT_NO_FATAL_FAILURE(has_the_keys(b, "t"));

    ASSERT_EQ(x->run({"xdotool", "key", "super+shift+c"}).status, 0);
    ASSERT_TRUE(wait_until([&] { return !exists(conn(), b.client); })) << x->log_text("sofara");
    frame_has_the_keys(clock, frame, {&a});
    // The group keys act on it: next-tab shows a, which gets the keys.
    ASSERT_EQ(x->run({"xdotool", "key", "super+Tab"}).status, 0);
    ASSERT_NO_FATAL_FAILURE(has_the_keys(a, "n"));
}

// sofara on its own defaults: a group whose shown tab is a clock, minimized,
// comes back with the keys on its frame when it is asked for, by the
// remote's Back key (last-window) and by name (a panel's task, wmctrl -a).
TEST_F(FocusTest, AGroupShowingATabThatTakesNoKeysTakesTheKeysWhenRestored) {
    start_wm({}, true);
    const Typist a = typist("tv-a", "60x10+100+100");
    const xcb_window_t frame = a.frame;
    x->start({"xclock"});
    auto [clock, clock_frame] = framed("xclock");
    ASSERT_EQ(clock_frame, frame) << "the clock did not join the group";
    const Typist b = typist("tv-b", "60x10+100+100");
    ASSERT_EQ(parent_of(conn(), b.client), frame) << "tv-b did not join the group";
    ASSERT_NO_FATAL_FAILURE(has_the_keys(b, "b"));
    // Tabs [a, clock, b]: b closed, the clock is shown in its place.
    ASSERT_EQ(x->run({"xdotool", "key", "super+shift+c"}).status, 0);
    ASSERT_TRUE(wait_until([&] { return !exists(conn(), b.client); })) << x->log_text("sofara");
    ASSERT_TRUE(wait_until([&] { return active_window() == clock && keyboard_focus() == frame; }))
        << x->log_text("sofara");

    const std::vector<std::vector<std::string>> restores{{"xdotool", "key", "XF86Back"},
                                                         {"wmctrl", "-a", "xclock"}};
    for (const auto& restore : restores) {
        SCOPED_TRACE(restore[2]);
        ASSERT_EQ(x->run({"xdotool", "key", "super+n"}).status, 0);
        ASSERT_TRUE(wait_until([&] { return !viewable(conn(), frame) && active_window() == 0; }))
            << x->log_text("sofara");
        ASSERT_EQ(x->run(restore).status, 0);
        EXPECT_TRUE(wait_until([&] { return viewable(conn(), clock); })) << x->log_text("sofara");
        frame_has_the_keys(clock, frame, {&a});
    }
    ASSERT_EQ(x->run({"xdotool", "key", "super+Tab"}).status, 0);
    ASSERT_NO_FATAL_FAILURE(has_the_keys(a, "n"));
}

// The tab in front of a Tk program's window is torn off the group: the
// program's window shows, and a dialog the program held back for it maps.
// The dialog, else the torn-off tab, holds the keys and the name, also once
// the pointer has crossed the program's window onto the torn-off frame. (Tk
// takes the keys for itself when the pointer enters its window while the
// frame around it holds them, and hands them to PointerRoot when the pointer
// leaves.)
struct TearOffCase {
    const char* name;
    // The tab torn off is fullscreen, and the pointer rests in its middle;
    // else it rests near the group's left edge, where the torn-off frame
    // does not come.
    bool fullscreen;
    bool dialog;  // the program holds a dialog back until its window shows
};
void PrintTo(const TearOffCase& c, std::ostream* os) { *os << c.name; }
class TearOffTest : public FocusTest, public ::testing::WithParamInterface<TearOffCase> {};

TEST_P(TearOffTest, TheKeysEndOnTheWindowNamedActive) {
    const TearOffCase k = GetParam();
    start_wm({}, true);
    const fs::path typed = x->root() / "dialog.typed", ready = x->root() / "dialog.ready";
    TkWindow tk(*x, "tv-program", "400x300+100+100");
    auto [program, frame] = framed("tv-program");
    ASSERT_NE(frame, 0u);
    if (k.dialog) {
        // The dialog waits, withdrawn, for the program's window to be shown.
        tk.tcl("toplevel .d; wm withdraw .d; wm title .d tv-dialog; wm transient .d .; "
               "wm geometry .d 200x100+250+150; "
               "bind .d <Key> {set f [open " + typed.string() + " a]; puts -nonewline $f %A; close $f}; "
               "bind . <Map> {if {[wm state .d] eq {withdrawn}} {wm deiconify .d}}; "
               "close [open " + ready.string() + " w]");
        ASSERT_TRUE(wait_until([&] { return fs::exists(ready); }));
    }
    const Typist video = typist("tv-video", "60x10+100+100");
    ASSERT_EQ(parent_of(conn(), video.client), frame) << "the video did not join the group";
    ASSERT_TRUE(wait_until([&] { return unmapped(conn(), program); }));
    if (k.fullscreen) {
        ASSERT_EQ(x->run({"xdotool", "key", "super+f"}).status, 0);
        const xcb_atom_t fullscreen = intern_atom(conn(), "_NET_WM_STATE_FULLSCREEN");
        ASSERT_TRUE(wait_until([&] {
            auto states = property_u32(conn(), video.client, "_NET_WM_STATE");
            return std::ranges::find(states, fullscreen) != states.end();
        })) << x->log_text("sofara");
    }
    ASSERT_NO_FATAL_FAILURE(has_the_keys(video, "v"));
    auto g = geometry_of(conn(), frame);
    ASSERT_TRUE(g);
    const int px = k.fullscreen ? g->x + g->width / 2 : g->x + 12, py = g->y + g->height / 2;
    ASSERT_EQ(x->run({"xdotool", "mousemove", std::to_string(px), std::to_string(py)}).status, 0);

    // What the server tells of the keys going to PointerRoot (or None), where
    // they reach whatever lies under the pointer: the root's FocusIn.
    XcbPtr watch = x->connect();
    ASSERT_TRUE(watch);
    const uint32_t focus_change = XCB_EVENT_MASK_FOCUS_CHANGE;
    xcb_change_window_attributes(watch.get(), root(), XCB_CW_EVENT_MASK, &focus_change);
    free(xcb_get_input_focus_reply(watch.get(), xcb_get_input_focus(watch.get()), nullptr));

    // Torn off with the chord: Super+x, then d.
    ASSERT_EQ(x->run({"xdotool", "key", "super+x", "d"}).status, 0);
    xcb_window_t torn = 0;
    ASSERT_TRUE(wait_until([&] {
        auto p = parent_of(conn(), video.client);
        torn = p && *p != frame && *p != root() && viewable(conn(), video.client) ? *p : 0;
        return torn != 0 && viewable(conn(), program);
    })) << x->log_text("sofara");
    xcb_window_t want = video.client;
    if (k.dialog) want = framed("tv-dialog").first;
    ASSERT_NE(want, 0u);
    ASSERT_TRUE(wait_until([&] { return active_window() == want && focus_client() == want; }))
        << "active is 0x" << std::hex << active_window() << ", the keys go to 0x" << keyboard_focus() << " in 0x"
        << focus_client() << ", want 0x" << want << "\n"
        << x->log_text("sofara");

    // The pointer crosses the program's window onto the torn-off frame.
    auto [tx, ty] = inside(torn);
    ASSERT_EQ(x->run({"xdotool", "mousemove", std::to_string(px), std::to_string(py), "mousemove", std::to_string(tx),
                      std::to_string(ty)})
                  .status,
              0);
    // Nothing to wait for when nothing happens: give a program time to move the keys.
    EXPECT_TRUE(settles([&] { return keyboard_focus(); }, 500ms));
    type("k");
    if (k.dialog) {
        EXPECT_TRUE(wait_until([&] { return read_file(typed).find('k') != std::string::npos; }))
            << "k went to 0x" << std::hex << keyboard_focus();
        EXPECT_FALSE(video.received("k"));
    } else {
        EXPECT_TRUE(wait_until([&] { return video.received("k"); })) << "k went to 0x" << std::hex << keyboard_focus();
    }
    EXPECT_EQ(focus_client(), want);
    EXPECT_EQ(active_window(), want);
    // Not for a moment: a key typed then would have reached the program.
    size_t to_pointer_root = 0;
    while (xcb_generic_event_t* ev = xcb_poll_for_event(watch.get())) {
        if ((ev->response_type & 0x7f) == XCB_FOCUS_IN) {
            const uint8_t detail = reinterpret_cast<xcb_focus_in_event_t*>(ev)->detail;
            if (detail == XCB_NOTIFY_DETAIL_POINTER_ROOT || detail == XCB_NOTIFY_DETAIL_NONE) ++to_pointer_root;
        }
        free(ev);
    }
    EXPECT_EQ(to_pointer_root, 0u) << "the keys went to PointerRoot or None\n" << x->log_text("sofara");
}

INSTANTIATE_TEST_SUITE_P(Cases, TearOffTest,
                         ::testing::Values(TearOffCase{"AFullscreenTabRevealingADialog", true, true},
                                           TearOffCase{"ATabRevealingATkWindow", false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(Models, PointerEntryTest,
                         ::testing::Values(EntryCase{"Sloppy", "sloppy", true},
                                           EntryCase{"FollowsMouse", "follows-mouse", true},
                                           EntryCase{"Click", "click", false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace halvane::e2e
