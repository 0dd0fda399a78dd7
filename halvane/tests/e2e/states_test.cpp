// Window states with real clients on a 1920x1080 screen: minimize and
// restore, show-desktop, maximize beside a panel (one asking for more than
// the screen too), shade, fullscreen, the states a window asks for before it
// maps, and a title bar wider than one X request can carry.
#include <xcb/shape.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <functional>
#include <sstream>
#include <tuple>

#include "support/wm_fixture.h"

namespace halvane::e2e {
namespace {

struct Geometry {
    int x, y, width, height;
    bool operator==(const Geometry&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Geometry& g) {
    return os << g.width << "x" << g.height << "+" << g.x << "+" << g.y;
}

// An SDL2 game of pygame's SDL2 API, run by Debian's /usr/bin/python3 (the
// python3 on PATH may have no pygame): a window made fullscreen before its
// first map, as a game starts, and driven through a file: each line added
// with command() is "windowed" or "fullscreen", what the game's own toggle
// (Alt+Enter in many) asks of SDL. Its WM_NAME is UTF8_STRING, which
// xdotool's name search passes by: it is found by its class, the title too.
class SdlGame {
public:
    SdlGame(XSession& x, std::string_view title, int width, int height) : x_(x), title_(title) {
        const fs::path dir = x.root() / ("sdl-" + std::string(title));
        commands_ = dir / "commands";
        write_file(commands_, "");
        // Only whole lines are run.
        write_file(dir / "game.py", R"py(import os, sys, time
os.environ["PYGAME_HIDE_SUPPORT_PROMPT"] = "1"
os.environ["SDL_VIDEO_X11_WMCLASS"] = sys.argv[1]
import pygame
from pygame._sdl2 import video
title, width, height, commands = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
pygame.display.init()
window = video.Window(title, size=(width, height), fullscreen_desktop=True)
done = 0
while True:
    # SDL turns SIGTERM into a quit event.
    if any(event.type == pygame.QUIT for event in pygame.event.get()):
        sys.exit()
    with open(commands) as f:
        lines = f.read().split("\n")[:-1]
    while done < len(lines):
        done += 1
        if lines[done - 1] == "windowed":
            window.set_windowed()
        else:
            window.set_fullscreen(desktop=True)
    time.sleep(0.02)
)py");
        x.start({"/usr/bin/python3", (dir / "game.py").string(), std::string(title), std::to_string(width),
                 std::to_string(height), commands_.string()});
    }
    void command(std::string_view line) { std::ofstream(commands_, std::ios::app) << line << '\n'; }
    // Its window once it exists, else 0.
    xcb_window_t window() const {
        xcb_window_t w = 0;
        wait_until([&] {
            auto r = x_.run({"xdotool", "search", "--classname", "^" + title_ + "$"});
            w = r.status == 0 ? xcb_window_t(std::strtoul(r.out.c_str(), nullptr, 10)) : 0;
            return w != 0;
        }, startup_timeout);
        return w;
    }

private:
    const XSession& x_;
    std::string title_;
    fs::path commands_;
};

// A 500x300 window of a toolkit (Qt through PyQt5, or GTK 3 through
// python3-gi), run by Debian's /usr/bin/python3 and driven through a file:
// each line added with call() names a method of the window, run as the
// program would (showMaximized, hide, show, ... of a QWidget; maximize,
// hide, show, ... of a Gtk.Window); state() is the window state the toolkit
// knows of: "maximized", "fullscreen" or "".
class ToolkitWindow {
public:
    enum class Kit { Qt, Gtk };
    ToolkitWindow(XSession& x, Kit kit, std::string_view title) {
        const fs::path dir = x.root() / ("toolkit-" + std::string(title));
        commands_ = dir / "commands";
        state_ = dir / "state";
        write_file(commands_, "");
        // Only whole lines are run; the state file is replaced, never half
        // written.
        const std::string poll = R"py(
done = 0
def poll():
    global done
    with open(commands) as f:
        lines = f.read().split("\n")[:-1]
    while done < len(lines):
        done += 1
        getattr(window, lines[done - 1])()
    with open(state + ".new", "w") as f:
        f.write(known_state())
    os.replace(state + ".new", state)
    return True
)py";
        const std::string qt = R"py(import os, sys
from PyQt5 import QtCore, QtWidgets
title, commands, state = sys.argv[1:4]
def known_state():
    s = window.windowState()
    return "fullscreen" if s & QtCore.Qt.WindowFullScreen else "maximized" if s & QtCore.Qt.WindowMaximized else ""

app = QtWidgets.QApplication(sys.argv[:1])
window = QtWidgets.QWidget()
window.setWindowTitle(title)
window.resize(500, 300)
window.move(300, 200)
window.show()
)py" + poll + R"py(
timer = QtCore.QTimer()
timer.timeout.connect(poll)
timer.start(20)
app.exec_()
)py";
        const std::string gtk = R"py(import os, sys
import gi
gi.require_version("Gtk", "3.0")
from gi.repository import Gdk, GLib, Gtk
title, commands, state = sys.argv[1:4]
def known_state():
    s = window.get_window().get_state() if window.get_window() else 0
    return "fullscreen" if s & Gdk.WindowState.FULLSCREEN else "maximized" if s & Gdk.WindowState.MAXIMIZED else ""

window = Gtk.Window(title=title)
window.set_default_size(500, 300)
window.move(300, 200)
window.show()
)py" + poll + R"py(
GLib.timeout_add(20, poll)
Gtk.main()
)py";
        write_file(dir / "window.py", kit == Kit::Qt ? qt : gtk);
        Env env = x.env();
        env_set(env, "NO_AT_BRIDGE", "1");  // no accessibility bus to look for
        x.start({"/usr/bin/python3", (dir / "window.py").string(), std::string(title), commands_.string(),
                 state_.string()},
                env);
    }
    void call(std::string_view method) { std::ofstream(commands_, std::ios::app) << method << '\n'; }
    std::string state() const { return read_file(state_); }

private:
    fs::path commands_, state_;
};

// A top-level window of the test's own, with a format-32 list of atoms in one
// property; mapped by the caller.
class StatesTest : public WmTest {
protected:
    XServer::Options server_options() const override { return {.width = 1920, .height = 1080}; }

    Geometry frame_geometry(xcb_window_t frame) {
        auto g = geometry_of(conn(), frame);
        return g ? Geometry{g->x, g->y, g->width, g->height} : Geometry{};
    }
    uint32_t wm_state(xcb_window_t w) {
        auto v = property_u32(conn(), w, "WM_STATE");
        return v.empty() ? 0 : v[0];
    }
    // Whether the frame carries a bounding shape (its rounded corners).
    bool shaped(xcb_window_t frame) {
        auto* r = xcb_shape_query_extents_reply(conn(), xcb_shape_query_extents(conn(), frame), nullptr);
        bool on = r && r->bounding_shaped;
        free(r);
        return on;
    }
    // Whether the frame's bounding shape covers the frame pixel (x, y).
    bool covers(xcb_window_t frame, int x, int y) {
        auto* r = xcb_shape_get_rectangles_reply(
            conn(), xcb_shape_get_rectangles(conn(), frame, XCB_SHAPE_SK_BOUNDING), nullptr);
        bool in = false;
        if (r) {
            auto* rs = xcb_shape_get_rectangles_rectangles(r);
            for (int i = 0; i < xcb_shape_get_rectangles_rectangles_length(r); ++i)
                in = in || (x >= rs[i].x && x < rs[i].x + rs[i].width && y >= rs[i].y && y < rs[i].y + rs[i].height);
        }
        free(r);
        return in;
    }
    xcb_window_t input_focus() {
        auto* r = xcb_get_input_focus_reply(conn(), xcb_get_input_focus(conn()), nullptr);
        xcb_window_t w = r ? r->focus : 0;
        free(r);
        return w;
    }
    void run_ok(const std::vector<std::string>& argv) {
        auto r = x->run(argv);
        ASSERT_EQ(r.status, 0) << r.out << r.err;
    }
    // xfce4-panel along the bottom edge, 30 pixels high, holding one plugin,
    // on a session bus of its own; framed.
    std::pair<xcb_window_t, xcb_window_t> xfce4_panel(std::string_view plugin) {
        write_file(x->config_home() / "xfce4/xfconf/xfce-perchannel-xml/xfce4-panel.xml",
                   "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                   "<channel name=\"xfce4-panel\" version=\"1.0\">\n"
                   "  <property name=\"configver\" type=\"int\" value=\"2\"/>\n"
                   "  <property name=\"panels\" type=\"array\">\n"
                   "    <value type=\"int\" value=\"1\"/>\n"
                   "    <property name=\"panel-1\" type=\"empty\">\n"
                   "      <property name=\"position\" type=\"string\" value=\"p=8;x=0;y=0\"/>\n"
                   "      <property name=\"length\" type=\"uint\" value=\"100\"/>\n"
                   "      <property name=\"position-locked\" type=\"bool\" value=\"true\"/>\n"
                   "      <property name=\"size\" type=\"uint\" value=\"30\"/>\n"
                   "      <property name=\"plugin-ids\" type=\"array\"><value type=\"int\" value=\"1\"/></property>\n"
                   "    </property>\n"
                   "  </property>\n"
                   "  <property name=\"plugins\" type=\"empty\">\n"
                   "    <property name=\"plugin-1\" type=\"string\" value=\"" + std::string(plugin) + "\"/>\n"
                   "  </property>\n"
                   "</channel>\n");
        x->start({"dbus-run-session", "--", "xfce4-panel"});
        // It has windows of that name that never map: the panel is the one
        // managed.
        xcb_window_t panel = 0;
        EXPECT_TRUE(wait_until([&] {
            auto listed = property_u32(conn(), root(), "_NET_CLIENT_LIST");
            std::istringstream ids(x->run({"xdotool", "search", "--classname", "xfce4-panel"}).out);
            for (uint32_t id; ids >> id;)
                if (std::find(listed.begin(), listed.end(), id) != listed.end() && viewable(conn(), id)) panel = id;
            return panel != 0;
        }, startup_timeout)) << x->log_text();
        auto frame = panel ? parent_of(conn(), panel) : std::nullopt;
        return {panel, frame ? *frame : 0};
    }
};

TEST_F(StatesTest, MinimizedWindowIsIconicUnmappedAndActivationBringsItBack) {
    start_wm();
    auto [w, frame] = framed_xterm("mini", {"-geometry", "40x10+100+100"});
    ASSERT_NE(frame, 0u);
    run_ok({"xdotool", "windowminimize", std::to_string(w)});
    EXPECT_TRUE(wait_until([&] { return wm_state(w) == 3 && !viewable(conn(), frame); })) << x->log_text();
    // The focus goes on once the state is published.
    EXPECT_TRUE(wait_until([&] { return has_state(w, "_NET_WM_STATE_HIDDEN") && active_window() != w; }));
    run_ok({"xdotool", "windowactivate", std::to_string(w)});
    EXPECT_TRUE(wait_until([&] { return wm_state(w) == 1 && viewable(conn(), frame) && active_window() == w; }))
        << x->log_text();
    EXPECT_FALSE(has_state(w, "_NET_WM_STATE_HIDDEN"));
}

// A window's dialogs (a modal one, and that one's own dialog) are minimized
// with it and come back with it, the modal one taking the focus.
TEST_F(StatesTest, DialogsAreMinimizedAndRestoredWithTheirWindow) {
    start_wm();
    auto [parent, parent_frame] = framed_xterm("mini-parent", {"-geometry", "60x20+100+100"});
    ASSERT_NE(parent_frame, 0u);
    x->start({"zenity", "--info", "--title", "mini-modal", "--text", "modal", "--modal",
              "--attach=" + std::to_string(parent)});
    auto [modal, modal_frame] = framed("mini-modal");
    ASSERT_NE(modal_frame, 0u);
    auto own = x->connect();
    auto [inner, inner_frame] = dialog(own.get(), modal, "mini-inner", 400, 400);
    ASSERT_NE(inner_frame, 0u);
    const std::pair<xcb_window_t, xcb_window_t> windows[] = {
        {parent, parent_frame}, {modal, modal_frame}, {inner, inner_frame}};
    auto every = [&](bool iconic) {
        return std::all_of(std::begin(windows), std::end(windows), [&](const auto& w) {
            return wm_state(w.first) == (iconic ? 3u : 1u) && has_state(w.first, "_NET_WM_STATE_HIDDEN") == iconic &&
                   viewable(conn(), w.second) != iconic;
        });
    };

    run_ok({"xdotool", "windowminimize", std::to_string(parent)});
    EXPECT_TRUE(wait_until([&] { return every(true); })) << x->log_text();
    run_ok({"xdotool", "windowactivate", std::to_string(parent)});
    EXPECT_TRUE(wait_until([&] { return every(false); })) << x->log_text();
    EXPECT_TRUE(wait_until([&] { return active_window() == modal; })) << x->log_text();
}

TEST_F(StatesTest, ShowDesktopHidesEveryWindowAndRestoresExactlyThose) {
    start_wm();
    auto [a, frame_a] = framed_xterm("desk-a", {"-geometry", "40x10+0+0"});
    auto [b, frame_b] = framed_xterm("desk-b", {"-geometry", "40x10+400+0"});
    auto [c, frame_c] = framed_xterm("desk-c", {"-geometry", "40x10+800+0"});
    ASSERT_NE(frame_c, 0u);
    // Minimized by the user before: show-desktop does not bring it back.
    run_ok({"xdotool", "windowminimize", std::to_string(c)});
    ASSERT_TRUE(wait_until([&] { return !viewable(conn(), frame_c); }));
    // The focus is not on the top window: it comes back where it was.
    run_ok({"xdotool", "windowactivate", std::to_string(a)});
    ASSERT_TRUE(wait_until([&] { return active_window() == a; }));
    run_ok({"wmctrl", "-k", "on"});
    EXPECT_TRUE(wait_until([&] { return property_u32(conn(), root(), "_NET_SHOWING_DESKTOP") == std::vector<uint32_t>{1}; }))
        << x->log_text();
    EXPECT_FALSE(viewable(conn(), frame_a));
    EXPECT_FALSE(viewable(conn(), frame_b));
    EXPECT_EQ(wm_state(a), 3u);
    run_ok({"wmctrl", "-k", "off"});
    EXPECT_TRUE(wait_until([&] { return property_u32(conn(), root(), "_NET_SHOWING_DESKTOP") == std::vector<uint32_t>{0}; }));
    EXPECT_TRUE(wait_until([&] { return viewable(conn(), frame_a) && viewable(conn(), frame_b); }));
    EXPECT_FALSE(viewable(conn(), frame_c));
    EXPECT_EQ(wm_state(c), 3u);
    EXPECT_TRUE(wait_until([&] { return active_window() == a && input_focus() == a; })) << "the focus is not given back";
}

// A window shown while show-desktop is on ends it, so a panel's button no
// longer shows it pressed: one activated, one newly mapped, and one activated
// on another desktop. The others it minimized stay minimized, to come back
// one by one.
TEST_F(StatesTest, ShowingAWindowEndsShowDesktop) {
    start_wm();
    auto [a, frame_a] = framed_xterm("shown-a", {"-geometry", "40x10+0+0"});
    auto [b, frame_b] = framed_xterm("shown-b", {"-geometry", "40x10+400+0"});
    auto [elsewhere, frame_elsewhere] = framed_xterm("shown-elsewhere", {"-geometry", "40x10+0+400"});
    ASSERT_NE(frame_b, 0u);
    ASSERT_NE(frame_elsewhere, 0u);
    run_ok({"wmctrl", "-i", "-r", std::to_string(elsewhere), "-t", "1"});
    ASSERT_TRUE(wait_until([&] { return !viewable(conn(), frame_elsewhere); }));
    auto showing = [&] { return property_u32(conn(), root(), "_NET_SHOWING_DESKTOP"); };
    const struct {
        const char* name;
        std::function<std::pair<xcb_window_t, xcb_window_t>()> show;  // the window it shows, and its frame
    } roads[] = {
        {"activated", [&] {
             run_ok({"wmctrl", "-i", "-a", std::to_string(a)});
             return std::pair{a, frame_a};
         }},
        {"mapped", [&] { return framed_xterm("shown-new", {"-geometry", "40x10+800+0"}); }},
        {"activated on another desktop", [&] {
             run_ok({"wmctrl", "-i", "-a", std::to_string(elsewhere)});
             return std::pair{elsewhere, frame_elsewhere};
         }},
    };
    for (const auto& road : roads) {
        SCOPED_TRACE(road.name);
        for (xcb_window_t w : {a, b}) run_ok({"wmctrl", "-i", "-a", std::to_string(w)});
        ASSERT_TRUE(wait_until([&] { return viewable(conn(), frame_a) && viewable(conn(), frame_b); }));
        run_ok({"wmctrl", "-k", "on"});
        ASSERT_TRUE(wait_until([&] { return showing() == std::vector<uint32_t>{1} && !viewable(conn(), frame_b); }))
            << x->log_text();
        auto [w, frame] = road.show();
        ASSERT_NE(frame, 0u);
        EXPECT_TRUE(wait_until([&] { return showing() == std::vector<uint32_t>{0}; })) << x->log_text();
        EXPECT_TRUE(wait_until([&] { return viewable(conn(), frame) && wm_state(w) == 1; }));
        EXPECT_FALSE(viewable(conn(), frame_b));
        EXPECT_EQ(wm_state(b), 3u);
        EXPECT_TRUE(has_state(b, "_NET_WM_STATE_HIDDEN"));
    }

    // A notification that pops up is no window shown to work in.
    run_ok({"wmctrl", "-k", "on"});
    ASSERT_TRUE(wait_until([&] { return showing() == std::vector<uint32_t>{1}; })) << x->log_text();
    auto own = x->connect();
    xcb_window_t note =
        own_window(own.get(), 1500, 50, 300, 80, "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NOTIFICATION");
    xcb_map_window(own.get(), note);
    xcb_flush(own.get());
    ASSERT_TRUE(wait_until([&] {
        auto parent = parent_of(conn(), note);
        return parent && *parent != root();
    })) << "the notification is framed\n" << x->log_text();
    handled_by_wm(conn());
    EXPECT_EQ(showing(), std::vector<uint32_t>{1});
}

// Show-desktop hides the windows a user works in: the panel whose button
// turned it on stays to turn it off, and desktop windows and the slits stay.
TEST_F(StatesTest, ShowDesktopKeepsPanelsDesktopWindowsAndSlits) {
    write_file(x->config_dir() / "keys.toml", "[keys]\n\"Super+d\" = \"show-desktop\"\n");
    start_wm();
    auto [w, frame] = framed_xterm("works", {"-geometry", "40x10+100+100"});
    ASSERT_NE(frame, 0u);
    auto own = x->connect();
    auto [desk, desk_frame] =
        framed_own(own.get(), "the-desktop", 0, 0, 1920, 1080, "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_DESKTOP");
    ASSERT_NE(desk_frame, 0u);
    auto [clock_proc, clock] = dockapp("wmclock");
    auto slit = parent_of(conn(), clock);
    ASSERT_TRUE(slit);
    auto [panel, panel_frame] = xfce4_panel("showdesktop");
    ASSERT_NE(panel_frame, 0u) << x->log_text();
    auto g = geometry_of(conn(), panel_frame);
    ASSERT_TRUE(g);
    // The show-desktop button is the panel's only item, at its left end.
    const std::vector<std::string> button = {"xdotool", "mousemove", std::to_string(g->x + 12),
                                             std::to_string(g->y + g->height / 2), "click", "1"};
    auto showing = [&](uint32_t v) {
        return wait_until([&] { return property_u32(conn(), root(), "_NET_SHOWING_DESKTOP") == std::vector<uint32_t>{v}; });
    };
    struct Case {
        const char* name;
        std::vector<std::string> on, off;
    };
    const Case cases[] = {
        {"the panel's button", button, button},
        {"wmctrl", {"wmctrl", "-k", "on"}, {"wmctrl", "-k", "off"}},
        {"the key", {"xdotool", "key", "super+d"}, {"xdotool", "key", "super+d"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        run_ok(c.on);
        ASSERT_TRUE(showing(1)) << x->log_text();
        EXPECT_TRUE(wait_until([&] { return !viewable(conn(), frame) && wm_state(w) == 3; }));
        for (xcb_window_t stays : {panel_frame, desk_frame, *slit}) EXPECT_TRUE(viewable(conn(), stays)) << stays;
        EXPECT_EQ(wm_state(panel), 1u);
        EXPECT_EQ(wm_state(desk), 1u);
        EXPECT_FALSE(has_state(panel, "_NET_WM_STATE_HIDDEN"));
        run_ok(c.off);
        ASSERT_TRUE(showing(0)) << x->log_text();
        EXPECT_TRUE(wait_until([&] { return viewable(conn(), frame) && wm_state(w) == 1; }));
    }
}

TEST_F(StatesTest, MaximizeFillsTheAreaAPanelLeavesAndRestores) {
    start_wm();
    // A panel reserving the bottom 40 pixels.
    auto panel_conn = x->connect();
    xcb_connection_t* pc = panel_conn.get();
    xcb_window_t panel = own_window(pc, 0, 1040, 1920, 40, "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_DOCK");
    const uint32_t strut[12] = {0, 0, 0, 40, 0, 0, 0, 0, 0, 0, 0, 1919};
    xcb_change_property(pc, XCB_PROP_MODE_REPLACE, panel, intern_atom(pc, "_NET_WM_STRUT_PARTIAL"), XCB_ATOM_CARDINAL,
                        32, 12, strut);
    xcb_map_window(pc, panel);
    xcb_flush(pc);
    ASSERT_TRUE(wait_until([&] {
        auto wa = property_u32(conn(), root(), "_NET_WORKAREA");
        return wa.size() >= 4 && wa[3] == 1040;
    })) << x->log_text();

    auto [w, frame] = framed_xterm("maxi", {"-geometry", "40x10+100+100"});
    ASSERT_NE(frame, 0u);
    Geometry before = frame_geometry(frame);
    run_ok({"wmctrl", "-r", "maxi", "-b", "add,maximized_vert,maximized_horz"});
    // The terminal keeps to whole cells: its frame fills the 1920x1040 the
    // panel leaves to less than a cell, centred in it.
    EXPECT_TRUE(wait_until([&] { return fills_in_steps(conn(), w, frame, 0, 0, 1920, 1040); }))
        << frame_geometry(frame) << "\n" << x->log_text();
    EXPECT_TRUE(wait_until(
        [&] { return has_state(w, "_NET_WM_STATE_MAXIMIZED_VERT") && has_state(w, "_NET_WM_STATE_MAXIMIZED_HORZ"); }));
    EXPECT_TRUE(wait_until([&] { return !shaped(frame); })) << "a maximized frame is square";
    run_ok({"wmctrl", "-r", "maxi", "-b", "remove,maximized_vert,maximized_horz"});
    EXPECT_TRUE(wait_until([&] { return frame_geometry(frame) == before; })) << frame_geometry(frame);
    EXPECT_TRUE(wait_until([&] { return !has_state(w, "_NET_WM_STATE_MAXIMIZED_VERT"); }));
    EXPECT_TRUE(wait_until([&] { return shaped(frame); }));
}

// A panel asking for more than the screen, a top strut of 5000 or 1500 on
// both sides, still leaves a work area a maximized window can use: a strut
// takes at most half of what is left to it.
TEST_F(StatesTest, APanelAskingForMoreThanTheScreenLeavesAWorkArea) {
    start_wm();
    auto [w, frame] = framed_xterm("beside-greedy", {"-geometry", "40x10+100+100"});
    ASSERT_NE(frame, 0u);
    run_ok({"wmctrl", "-r", "beside-greedy", "-b", "add,maximized_vert,maximized_horz"});
    ASSERT_TRUE(wait_until([&] { return fills_in_steps(conn(), w, frame, 0, 0, 1920, 1080); })) << frame_geometry(frame);
    auto work_area = [&] {
        auto wa = property_u32(conn(), root(), "_NET_WORKAREA");
        return wa.size() >= 4 ? Geometry{int(wa[0]), int(wa[1]), int(wa[2]), int(wa[3])} : Geometry{};
    };
    auto own = x->connect();
    xcb_connection_t* pc = own.get();
    struct Case {
        const char* name;
        std::array<uint32_t, 12> strut;
        Geometry area;
    };
    const Case cases[] = {
        {"top 5000", {0, 0, 5000, 0, 0, 0, 0, 0, 0, 1919, 0, 0}, {0, 540, 1920, 540}},
        {"left and right 1500", {1500, 1500, 0, 0, 0, 1079, 0, 1079, 0, 0, 0, 0}, {960, 0, 480, 1080}},
    };
    for (const Case& k : cases) {
        xcb_window_t panel = map_panel(pc, 0, 0, 1920, 30, k.strut);
        EXPECT_TRUE(wait_until([&] { return work_area() == k.area; })) << k.name << ": " << work_area();
        EXPECT_TRUE(wait_until([&] { return fills_in_steps(conn(), w, frame, k.area.x, k.area.y, k.area.width, k.area.height); }))
            << k.name << ": " << frame_geometry(frame);
        xcb_destroy_window(pc, panel);
        xcb_flush(pc);
        EXPECT_TRUE(wait_until([&] { return work_area() == Geometry{0, 0, 1920, 1080}; })) << k.name;
    }
}

// A window of fixed size (yad --fixed) asked to maximize, by any road, stays
// where it is and is not marked maximized: it would only move. Its title bar
// offers no maximize button, and its allowed actions list what is done: no
// resize or maximize, but fullscreen, which it is given.
TEST_F(StatesTest, AFixedSizeWindowStaysWhereItIsWhenAskedToMaximize) {
    write_file(x->config_dir() / "theme.toml", "");
    write_file(x->config_dir() / "keys.toml", "[keys]\n\"Super+m\" = \"maximize\"\n");
    start_wm("border-width = 2\n[titlebar]\nheight = 20\nright = [\"maximize\"]\nfg = \"#ff00ff\"\n"
             "[[window-rule]]\ntitle = \"fixed-ruled\"\nmaximized = true\n");
    // Whether the maximize glyph shows at the right end of a frame's title bar.
    auto maximize_button = [&](xcb_window_t frame) {
        auto f = geometry_of(conn(), frame);
        if (!f) return false;
        for (int px = f->width - 22; px < f->width - 2; ++px)
            for (int py = 2; py < 22; ++py)
                if (pixel_at(conn(), frame, int16_t(px), int16_t(py)) == 0xff00ff) return true;
        return false;
    };
    auto [term, term_frame] = framed_xterm("resizable", {"-geometry", "40x10+1000+100"});
    ASSERT_NE(term_frame, 0u);
    ASSERT_TRUE(wait_until([&] { return maximize_button(term_frame); })) << "a resizable window shows the button";

    auto [w, frame] = framed_fixed_yad("fixed-max");
    ASSERT_NE(frame, 0u);
    // Away from the middle, where maximized it would go.
    const std::string id = std::to_string(w);
    run_ok({"wmctrl", "-i", "-r", id, "-e", "0,100,100,-1,-1"});
    ASSERT_TRUE(wait_until([&] { return frame_geometry(frame).x == 100 && frame_geometry(frame).y == 100; }));
    const Geometry placed = frame_geometry(frame);
    handled_by_wm(conn());
    EXPECT_FALSE(maximize_button(frame)) << x->log_text();

    auto own = x->connect();
    auto own_request = [&] {
        xcb_connection_t* oc = own.get();
        xcb_client_message_event_t msg{};
        msg.response_type = XCB_CLIENT_MESSAGE;
        msg.format = 32;
        msg.window = w;
        msg.type = intern_atom(oc, "_NET_WM_STATE");
        msg.data.data32[0] = 1;  // add
        msg.data.data32[1] = intern_atom(oc, "_NET_WM_STATE_MAXIMIZED_VERT");
        msg.data.data32[2] = intern_atom(oc, "_NET_WM_STATE_MAXIMIZED_HORZ");
        msg.data.data32[3] = 1;  // from the application itself
        xcb_send_event(oc, 0, root_of(oc), XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&msg));
        xcb_flush(oc);
    };
    // Where the button would be: the right end of the title bar.
    const std::vector<std::string> click = {"xdotool", "mousemove", std::to_string(placed.x + placed.width - 12),
                                            std::to_string(placed.y + 12), "click", "1"};
    const struct {
        const char* name;
        std::function<void()> ask;
    } roads[] = {
        {"wmctrl", [&] { run_ok({"wmctrl", "-i", "-r", id, "-b", "add,maximized_vert,maximized_horz"}); }},
        {"wmctrl, one axis", [&] { run_ok({"wmctrl", "-i", "-r", id, "-b", "toggle,maximized_horz"}); }},
        {"its own request", own_request},
        {"the key", [&] {
             run_ok({"xdotool", "windowactivate", "--sync", id});
             run_ok({"xdotool", "key", "super+m"});
         }},
        {"the title bar", [&] { run_ok(click); }},
    };
    for (const auto& road : roads) {
        SCOPED_TRACE(road.name);
        road.ask();
        handled_by_wm(conn());
        EXPECT_EQ(frame_geometry(frame), placed);
        EXPECT_FALSE(has_state(w, "_NET_WM_STATE_MAXIMIZED_VERT"));
        EXPECT_FALSE(has_state(w, "_NET_WM_STATE_MAXIMIZED_HORZ"));
    }

    // Fullscreen it is offered, and given.
    auto actions = property_u32(conn(), w, "_NET_WM_ALLOWED_ACTIONS");
    for (const char* not_offered : {"_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_MAXIMIZE_VERT"})
        EXPECT_EQ(std::count(actions.begin(), actions.end(), intern_atom(conn(), not_offered)), 0) << not_offered;
    EXPECT_EQ(std::count(actions.begin(), actions.end(), intern_atom(conn(), "_NET_WM_ACTION_FULLSCREEN")), 1);
    run_ok({"wmctrl", "-i", "-r", id, "-b", "add,fullscreen"});
    EXPECT_TRUE(wait_until([&] {
        return has_state(w, "_NET_WM_STATE_FULLSCREEN") && frame_geometry(frame) == Geometry{0, 0, 1920, 1080};
    })) << frame_geometry(frame);
    run_ok({"wmctrl", "-i", "-r", id, "-b", "remove,fullscreen"});
    EXPECT_TRUE(wait_until([&] { return frame_geometry(frame) == placed; })) << frame_geometry(frame);

    // Maximized as it maps: by a rule, before yad fixes its size, and by the
    // state a window maps in with its size already fixed. Each ends at its
    // own size, not maximized.
    const struct {
        const char* name;
        std::function<void()> map;
    } at_map[] = {
        {"a rule", [&] {
             x->start({"yad", "--fixed", "--width=300", "--height=150", "--title=fixed-ruled", "--text=fixed",
                       "--no-buttons"});
         }},
        {"its state", [&] {
             xcb_connection_t* oc = own.get();
             xcb_window_t own_w = xcb_generate_id(oc);
             xcb_create_window(oc, XCB_COPY_FROM_PARENT, own_w, root_of(oc), 0, 0, 300, 150, 0,
                               XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
             uint32_t hints[18] = {16 | 32, 0, 0, 0, 0, 300, 150, 300, 150};  // PMinSize, PMaxSize
             xcb_change_property(oc, XCB_PROP_MODE_REPLACE, own_w, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS,
                                 32, 18, hints);
             const uint32_t maximized[] = {intern_atom(oc, "_NET_WM_STATE_MAXIMIZED_VERT"),
                                           intern_atom(oc, "_NET_WM_STATE_MAXIMIZED_HORZ")};
             xcb_change_property(oc, XCB_PROP_MODE_REPLACE, own_w, intern_atom(oc, "_NET_WM_STATE"), XCB_ATOM_ATOM,
                                 32, 2, maximized);
             set_name(oc, own_w, "fixed-preset");
             xcb_map_window(oc, own_w);
             xcb_flush(oc);
         }},
    };
    for (const auto& road : at_map) {
        SCOPED_TRACE(road.name);
        road.map();
        auto [fw, fframe] = framed(road.name == std::string_view("a rule") ? "fixed-ruled" : "fixed-preset");
        ASSERT_NE(fframe, 0u);
        Geometry seen;
        EXPECT_TRUE(wait_until([&] {
            auto ext = property_u32(conn(), fw, "_NET_FRAME_EXTENTS");
            seen = frame_geometry(fframe);
            return ext.size() == 4 && seen.width == int(300 + ext[0] + ext[1]) &&
                   seen.height == int(150 + ext[2] + ext[3]) && !has_state(fw, "_NET_WM_STATE_MAXIMIZED_VERT") &&
                   !has_state(fw, "_NET_WM_STATE_MAXIMIZED_HORZ");
        })) << "frame " << seen << (has_state(fw, "_NET_WM_STATE_MAXIMIZED_VERT") ? ", maximized" : "");
    }
}

// One axis maximized is that axis alone: published alone, restored alone,
// whether wmctrl asks for it or the window maps asking for it.
TEST_F(StatesTest, OneAxisMaximizesThatAxisAlone) {
    start_wm();
    auto [w, frame] = framed_xterm("one-axis", {"-geometry", "40x10+300+200"});
    ASSERT_NE(frame, 0u);
    const Geometry home = frame_geometry(frame);
    auto states = [&](bool vert, bool horz) {
        return has_state(w, "_NET_WM_STATE_MAXIMIZED_VERT") == vert &&
               has_state(w, "_NET_WM_STATE_MAXIMIZED_HORZ") == horz;
    };
    struct Step {
        const char* name;
        std::string wmctrl;
        bool vert, horz;
    };
    const Step steps[] = {
        {"vertically", "add,maximized_vert", true, false},
        {"and horizontally", "add,maximized_horz", true, true},
        {"restored vertically", "remove,maximized_vert", false, true},
        {"restored", "toggle,maximized_horz", false, false},
        {"horizontally", "toggle,maximized_horz", false, true},
        {"restored again", "remove,maximized_horz", false, false},
    };
    for (const Step& st : steps) {
        SCOPED_TRACE(st.name);
        run_ok({"wmctrl", "-r", "one-axis", "-b", st.wmctrl});
        // Each axis fills the screen, to less than a cell, or is as it was.
        const int x0 = st.horz ? 0 : home.x, w0 = st.horz ? 1920 : home.width;
        const int y0 = st.vert ? 0 : home.y, h0 = st.vert ? 1080 : home.height;
        EXPECT_TRUE(wait_until([&] { return fills_in_steps(conn(), w, frame, x0, y0, w0, h0) && states(st.vert, st.horz); }))
            << frame_geometry(frame) << "\n" << x->log_text();
    }
    EXPECT_EQ(frame_geometry(frame), home);

    // Mapped asking for one axis.
    auto own = x->connect();
    auto [born, born_frame] =
        framed_own(own.get(), "born-wide", 300, 200, 300, 200, "_NET_WM_STATE", "_NET_WM_STATE_MAXIMIZED_HORZ");
    ASSERT_NE(born_frame, 0u);
    EXPECT_TRUE(wait_until([&] {
        Geometry g = frame_geometry(born_frame);
        return g.x == 0 && g.width == 1920 && g.y == 200 && g.height < 400;
    })) << frame_geometry(born_frame);
    EXPECT_TRUE(wait_until([&] {
        return property_u32(conn(), born, "_NET_WM_STATE") ==
               std::vector<uint32_t>{intern_atom(conn(), "_NET_WM_STATE_MAXIMIZED_HORZ")};
    }));
}

// Maximized on one axis, a window still sizes itself on the other: a
// terminal asked for more columns, or more rows, takes them there, while the
// maximized axis stays filled.
TEST_F(StatesTest, OneAxisMaximizedWindowSizesItselfOnTheOther) {
    start_wm();
    struct Case {
        const char* name;
        bool vert;
    };
    for (const Case& cs : {Case{"vert", true}, Case{"horz", false}}) {
        SCOPED_TRACE(cs.name);
        const std::string title = std::string("self-") + cs.name;
        const fs::path go = x->root() / title;
        auto [w, frame] = framed_xterm(
            title, {"-xrm", "XTerm*allowWindowOps: true", "-geometry", "40x10+300+200", "-e", "sh", "-c",
                    "while [ ! -e '" + go.string() + "' ]; do sleep 0.05; done; printf '\\033[8;30;100t'; exec sleep 600"});
        ASSERT_NE(frame, 0u);
        const Geometry home = frame_geometry(frame);
        run_ok({"wmctrl", "-r", title, "-b", std::string("add,maximized_") + cs.name});
        ASSERT_TRUE(wait_until([&] {
            const Geometry g = frame_geometry(frame);
            return cs.vert ? g.height > 1000 : g.width > 1800;
        })) << frame_geometry(frame);
        const Geometry filled = frame_geometry(frame);
        write_file(go, "");
        // 60 more columns or 20 more rows on the axis that is not maximized;
        // the other as it was once the terminal's hints settle.
        EXPECT_TRUE(wait_until([&] {
            const Geometry g = frame_geometry(frame);
            return cs.vert ? g.width > home.width + 300 && g.y == filled.y && g.height == filled.height
                           : g.height > home.height + 200 && g.x == filled.x && g.width == filled.width;
        })) << frame_geometry(frame) << " filled " << filled << "\n" << x->log_text();
        EXPECT_TRUE(has_state(w, std::string("_NET_WM_STATE_MAXIMIZED_") + (cs.vert ? "VERT" : "HORZ")));
    }
}

// A panel that comes later reserves its edge: every maximized window (on
// the axes it is maximized on) and every filled one make room for it, and
// take the room back when it goes. The panel, kept above, stays on top.
TEST_F(StatesTest, MaximizedAndFilledWindowsMakeRoomForAPanelThatComesAndGoes) {
    start_wm("fullscreen = \"fill\"\n");
    struct Win {
        const char* title;
        const char* geometry;
        std::string state;
        bool horz;  // fills the width too
        xcb_window_t client = 0, frame = 0;
        int x = 0, width = 0;
    };
    Win wins[] = {
        {"max-both", "40x10+100+100", "add,maximized_vert,maximized_horz", true},
        {"max-vert", "40x10+600+300", "add,maximized_vert", false},
        {"filled", "40x10+900+500", "add,fullscreen", true},
    };
    auto fitted = [&](const Win& v, int height) {
        return fills_in_steps(conn(), v.client, v.frame, v.horz ? 0 : v.x, 0, v.horz ? 1920 : v.width, height);
    };
    for (Win& v : wins) {
        std::tie(v.client, v.frame) = framed_xterm(v.title, {"-geometry", v.geometry});
        ASSERT_NE(v.frame, 0u);
        Geometry g = frame_geometry(v.frame);
        v.x = g.x;
        v.width = g.width;
        run_ok({"wmctrl", "-r", v.title, "-b", v.state});
        ASSERT_TRUE(wait_until([&] { return fitted(v, 1080); })) << v.title << " " << frame_geometry(v.frame);
    }

    const fs::path rc = x->root() / "tint2rc";
    write_file(rc, "panel_items = T\npanel_position = bottom left horizontal\npanel_size = 100% 40\n"
                   "panel_layer = top\nstrut_policy = follow_size\nautohide = 0\n");
    Child& tint2 = x->start({"tint2", "-c", rc.string()});
    auto [panel, panel_frame] = framed("tint2");
    ASSERT_NE(panel_frame, 0u);
    for (const Win& v : wins)
        EXPECT_TRUE(wait_until([&] { return fitted(v, 1040); })) << v.title << " " << frame_geometry(v.frame) << "\n"
                                                                 << x->output({"xprop", "-root", "_NET_WORKAREA"});
    EXPECT_TRUE(has_state(wins[1].client, "_NET_WM_STATE_MAXIMIZED_VERT"));
    EXPECT_FALSE(has_state(wins[1].client, "_NET_WM_STATE_MAXIMIZED_HORZ"));
    EXPECT_TRUE(has_state(wins[2].client, "_NET_WM_STATE_FULLSCREEN"));
    auto stack = stacking_from_top(*x);
    auto depth = [&](xcb_window_t f) { return std::find(stack.begin(), stack.end(), f) - stack.begin(); };
    for (const Win& v : wins) EXPECT_LT(depth(panel_frame), depth(v.frame)) << v.title;

    tint2.stop();
    for (const Win& v : wins)
        EXPECT_TRUE(wait_until([&] { return fitted(v, 1080); })) << v.title << " " << frame_geometry(v.frame);
}

TEST_F(StatesTest, ShadeRollsTheFrameUpToItsTitleBarAndBack) {
    // The built-in style, not the starter theme.
    write_file(x->config_dir() / "theme.toml", "");
    start_wm();
    auto [w, frame] = framed_xterm("shady", {"-geometry", "40x10+100+100"});
    ASSERT_NE(frame, 0u);
    Geometry before = frame_geometry(frame);
    run_ok({"wmctrl", "-r", "shady", "-b", "toggle,shaded"});
    // The built-in title bar of 20 and its border of 2.
    EXPECT_TRUE(wait_until([&] { return frame_geometry(frame) == Geometry{before.x, before.y, before.width, 22}; }))
        << frame_geometry(frame);
    EXPECT_TRUE(wait_until([&] { return has_state(w, "_NET_WM_STATE_SHADED"); }));
    run_ok({"wmctrl", "-r", "shady", "-b", "toggle,shaded"});
    EXPECT_TRUE(wait_until([&] { return frame_geometry(frame) == before; })) << frame_geometry(frame);
    EXPECT_TRUE(wait_until([&] { return viewable(conn(), w); }));
    EXPECT_TRUE(wait_until([&] { return !has_state(w, "_NET_WM_STATE_SHADED"); }));
}

TEST_F(StatesTest, FullscreenCoversTheScreenUndecoratedAndRestores) {
    start_wm();
    auto [w, frame] = framed_xterm("fully", {"-geometry", "40x10+100+100"});
    ASSERT_NE(frame, 0u);
    Geometry before = frame_geometry(frame);
    auto extents = property_u32(conn(), w, "_NET_FRAME_EXTENTS");
    ASSERT_TRUE(wait_until([&] { return shaped(frame); })) << "rounded corners to begin with";
    // All four corners are cut and the edges between them are whole.
    for (auto [cx, cy] : {std::pair{0, 0}, {before.width - 1, 0}, {0, before.height - 1}, {before.width - 1, before.height - 1}})
        EXPECT_FALSE(covers(frame, cx, cy)) << cx << "," << cy;
    EXPECT_TRUE(covers(frame, 0, before.height / 2));
    EXPECT_TRUE(covers(frame, before.width / 2, 0));
    EXPECT_TRUE(covers(frame, before.width - 1, before.height / 2));
    run_ok({"wmctrl", "-r", "fully", "-b", "add,fullscreen"});
    EXPECT_TRUE(wait_until([&] { return frame_geometry(frame) == Geometry{0, 0, 1920, 1080}; }))
        << frame_geometry(frame) << "\n" << x->log_text();
    EXPECT_TRUE(wait_until([&] { return property_u32(conn(), w, "_NET_FRAME_EXTENTS") == std::vector<uint32_t>(4, 0); }));
    EXPECT_TRUE(wait_until([&] { return !shaped(frame); })) << "square corners";
    auto client = geometry_of(conn(), w);
    ASSERT_TRUE(client);
    EXPECT_EQ(client->width, 1920);
    EXPECT_EQ(client->height, 1080);
    EXPECT_TRUE(has_state(w, "_NET_WM_STATE_FULLSCREEN"));

    run_ok({"wmctrl", "-r", "fully", "-b", "remove,fullscreen"});
    EXPECT_TRUE(wait_until([&] { return frame_geometry(frame) == before; })) << frame_geometry(frame);
    EXPECT_TRUE(wait_until([&] { return property_u32(conn(), w, "_NET_FRAME_EXTENTS") == extents; }));
    EXPECT_TRUE(wait_until([&] { return shaped(frame); }));
    EXPECT_FALSE(has_state(w, "_NET_WM_STATE_FULLSCREEN"));
}

TEST_F(StatesTest, WindowMappedFullscreenStartsFullscreen) {
    start_wm();
    auto own = x->connect();
    xcb_connection_t* oc = own.get();
    xcb_window_t w = own_window(oc, 0, 0, 300, 200, "_NET_WM_STATE", "_NET_WM_STATE_FULLSCREEN");
    const std::string name = "born-fullscreen";
    set_name(oc, w, name);
    xcb_map_window(oc, w);
    xcb_flush(oc);
    auto [client, frame] = framed(name);
    ASSERT_EQ(client, w);
    EXPECT_TRUE(wait_until([&] { return frame_geometry(frame) == Geometry{0, 0, 1920, 1080}; }))
        << frame_geometry(frame) << "\n" << x->log_text();
    EXPECT_TRUE(wait_until([&] { return property_u32(conn(), w, "_NET_FRAME_EXTENTS") == std::vector<uint32_t>(4, 0); }));
    EXPECT_TRUE(has_state(w, "_NET_WM_STATE_FULLSCREEN"));
}

// A game made fullscreen before its first map knows its windowed size only
// as the size it was made at: switched to windowed by its program, it comes
// back at that size, with its title bar and on the screen, each time.
TEST_F(StatesTest, GameMadeFullscreenGoesWindowedAtItsOwnSize) {
    start_wm();
    SdlGame game(*x, "sdl-game", 800, 600);
    const xcb_window_t w = game.window();
    ASSERT_NE(w, 0u) << x->log_text();
    xcb_window_t frame = 0;
    ASSERT_TRUE(wait_until([&] {
        auto p = parent_of(conn(), w);
        frame = p && *p != root() ? *p : 0;
        return frame != 0 && viewable(conn(), w);
    }, startup_timeout)) << x->log_text();
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        EXPECT_TRUE(wait_until([&] {
            return has_state(w, "_NET_WM_STATE_FULLSCREEN") && frame_geometry(frame) == Geometry{0, 0, 1920, 1080};
        })) << frame_geometry(frame) << "\n" << x->log_text();
        game.command("windowed");
        Geometry client, seen;
        EXPECT_TRUE(wait_until([&] {
            auto g = geometry_of(conn(), w);
            client = g ? Geometry{g->x, g->y, g->width, g->height} : Geometry{};
            seen = frame_geometry(frame);
            auto ext = property_u32(conn(), w, "_NET_FRAME_EXTENTS");
            return !has_state(w, "_NET_WM_STATE_FULLSCREEN") && client.width == 800 && client.height == 600 &&
                   ext.size() == 4 && ext[2] > 0 && seen.width == int(800 + ext[0] + ext[1]) &&
                   seen.height == int(600 + ext[2] + ext[3]);
        })) << "client " << client << ", frame " << seen << "\n" << x->log_text();
        EXPECT_GE(seen.x, 0);
        EXPECT_GE(seen.y, 0);
        EXPECT_LE(seen.x + seen.width, 1920);
        EXPECT_LE(seen.y + seen.height, 1080);
        game.command("fullscreen");
    }
}

// The size a client asks for while fullscreen is held for it until it
// leaves; a window made fullscreen gets the size it was made at, though its
// hints made it as large as the screen then (as an SDL2 game's do).
TEST_F(StatesTest, LeavingFullscreenGivesTheSizeTheClientAskedFor) {
    start_wm();
    auto own = x->connect();
    xcb_connection_t* oc = own.get();
    auto size_hints = [&](xcb_window_t w, uint32_t flags, uint32_t min_w, uint32_t min_h) {
        uint32_t hints[18] = {flags, 0, 0, 0, 0, min_w, min_h};  // PMinSize is 16
        xcb_change_property(oc, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32, 18,
                            hints);
        xcb_flush(oc);
    };
    const struct {
        const char* name;
        // Maps the window and makes it fullscreen; what it does while fullscreen.
        std::function<xcb_window_t()> start;
        std::function<void(xcb_window_t)> meanwhile;
        int width, height;
    } roads[] = {
        {"asked-while-fullscreen",
         [&] {
             auto [w, frame] = framed_own(oc, "asked-while-fullscreen", 200, 150, 300, 200, "_NET_WM_WINDOW_TYPE",
                                          "_NET_WM_WINDOW_TYPE_NORMAL");
             if (w) run_ok({"wmctrl", "-i", "-r", std::to_string(w), "-b", "add,fullscreen"});
             return w;
         },
         [&](xcb_window_t w) {
             const uint32_t size[] = {500, 400};
             xcb_configure_window(oc, w, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size);
             xcb_flush(oc);
         },
         500, 400},
        {"made-fullscreen",
         [&] {
             xcb_window_t w = own_window(oc, 200, 150, 400, 300, "_NET_WM_STATE", "_NET_WM_STATE_FULLSCREEN");
             size_hints(w, 16, 1920, 1080);
             set_name(oc, w, "made-fullscreen");
             xcb_map_window(oc, w);
             xcb_flush(oc);
             return framed("made-fullscreen").first;
         },
         // Fullscreen, it lets go of the minimum that sized it for the screen.
         [&](xcb_window_t w) { size_hints(w, 0, 0, 0); },
         400, 300},
    };
    for (const auto& road : roads) {
        SCOPED_TRACE(road.name);
        const xcb_window_t w = road.start();
        ASSERT_NE(w, 0u);
        const xcb_window_t frame = parent_of(conn(), w).value_or(0);
        EXPECT_TRUE(wait_until([&] {
            return has_state(w, "_NET_WM_STATE_FULLSCREEN") && frame_geometry(frame) == Geometry{0, 0, 1920, 1080};
        })) << frame_geometry(frame) << "\n" << x->log_text();
        road.meanwhile(w);
        handled_by_wm(oc);
        EXPECT_EQ(frame_geometry(frame), (Geometry{0, 0, 1920, 1080})) << "held while fullscreen";
        run_ok({"wmctrl", "-i", "-r", std::to_string(w), "-b", "remove,fullscreen"});
        Geometry client, seen;
        EXPECT_TRUE(wait_until([&] {
            auto g = geometry_of(conn(), w);
            client = g ? Geometry{g->x, g->y, g->width, g->height} : Geometry{};
            seen = frame_geometry(frame);
            return !has_state(w, "_NET_WM_STATE_FULLSCREEN") && client.width == road.width &&
                   client.height == road.height && seen.width > road.width;
        })) << "client " << client << ", frame " << seen << "\n" << x->log_text();
        EXPECT_GE(seen.x, 0);
        EXPECT_GE(seen.y, 0);
        EXPECT_LE(seen.x + seen.width, 1920);
        EXPECT_LE(seen.y + seen.height, 1080);
    }
}

TEST_F(StatesTest, WindowAskingToStartIconicStartsMinimized) {
    start_wm();
    x->start_xterm("born-iconic", {"-iconic"});
    auto id = x->wait_for_window("born-iconic");
    ASSERT_TRUE(id);
    xcb_window_t w = *id;
    EXPECT_TRUE(wait_until([&] {
        auto listed = property_u32(conn(), root(), "_NET_CLIENT_LIST");
        return std::find(listed.begin(), listed.end(), w) != listed.end() && wm_state(w) == 3;
    })) << x->log_text();
    auto frame = parent_of(conn(), w);
    ASSERT_TRUE(frame && *frame != root());
    EXPECT_FALSE(viewable(conn(), *frame));
    EXPECT_TRUE(wait_until([&] { return has_state(w, "_NET_WM_STATE_HIDDEN"); }));
    run_ok({"xdotool", "windowactivate", std::to_string(w)});
    EXPECT_TRUE(wait_until([&] { return viewable(conn(), *frame) && wm_state(w) == 1; }));
}

// States a window carries when it maps that the manager does not hold for
// it: the states it holds are published in their place.
TEST_F(StatesTest, StatesTheManagerDoesNotHoldAreNotPublished) {
    start_wm();
    auto own = x->connect();
    xcb_connection_t* oc = own.get();
    struct Case {
        std::string name;
        std::vector<std::string_view> asked, published;
    };
    const Case cases[] = {
        {"pre-hidden", {"_NET_WM_STATE_HIDDEN"}, {}},
        {"pre-attention", {"_NET_WM_STATE_DEMANDS_ATTENTION"}, {}},
        {"pre-hidden-sticky", {"_NET_WM_STATE_HIDDEN", "_NET_WM_STATE_STICKY"}, {"_NET_WM_STATE_STICKY"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        std::vector<uint32_t> published;
        for (auto a : k.published) published.push_back(intern_atom(oc, a));
        xcb_window_t w = stated_window(oc, k.name, 100, 100, 300, 200, k.asked);
        xcb_map_window(oc, w);
        xcb_flush(oc);
        auto [client, frame] = framed(k.name);
        ASSERT_EQ(client, w);
        EXPECT_TRUE(wait_until([&] { return property_u32(conn(), w, "_NET_WM_STATE") == published; }))
            << property_u32(conn(), w, "_NET_WM_STATE").size() << " atom(s)";
        EXPECT_TRUE(viewable(conn(), frame));
    }
}

// A program that minimizes to a tray withdraws its minimized window and
// maps it again later: shown, it is no longer hidden. Withdrawn, it carries
// no state or desktop of the manager's.
TEST_F(StatesTest, MinimizedWindowWithdrawnAndMappedAgainIsShownNotHidden) {
    start_wm();
    auto own = x->connect();
    xcb_connection_t* oc = own.get();
    xcb_window_t w = xcb_generate_id(oc);
    xcb_create_window(oc, XCB_COPY_FROM_PARENT, w, root(), 100, 100, 300, 200, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    set_name(oc, w, "to-tray");
    xcb_map_window(oc, w);
    xcb_flush(oc);
    auto [client, frame] = framed("to-tray");
    ASSERT_EQ(client, w);
    run_ok({"xdotool", "windowminimize", std::to_string(w)});
    ASSERT_TRUE(wait_until([&] { return has_state(w, "_NET_WM_STATE_HIDDEN") && wm_state(w) == 3; })) << x->log_text();

    // The ICCCM withdrawal: the unmap, and the synthetic UnmapNotify that
    // tells the manager of a window it had unmapped itself.
    withdraw(oc, w);
    xcb_flush(oc);
    ASSERT_TRUE(wait_until([&] { return wm_state(w) == 0 && parent_of(conn(), w) == root(); })) << x->log_text();
    EXPECT_TRUE(property_u32(conn(), w, "_NET_WM_STATE").empty());
    EXPECT_TRUE(property_u32(conn(), w, "_NET_WM_DESKTOP").empty());

    xcb_map_window(oc, w);
    xcb_flush(oc);
    auto [again, new_frame] = framed("to-tray");
    ASSERT_EQ(again, w);
    EXPECT_FALSE(has_state(w, "_NET_WM_STATE_HIDDEN"));
    EXPECT_EQ(wm_state(w), 1u);
    EXPECT_TRUE(viewable(conn(), new_frame));
}

// A program with a tray icon hides its maximized or fullscreen window and
// shows it again: it goes back to the root at its own size, comes back in
// the state its program asks for, and leaving that state gives it its own
// size again, with Qt and with GTK.
TEST_F(StatesTest, AWindowHiddenMaximizedOrFullscreenKeepsItsOwnSize) {
    start_wm();
    using Kit = ToolkitWindow::Kit;
    const struct {
        const char* name;
        Kit kit;
        const char *enter, *leave, *state, *known;
    } cases[] = {
        {"qt-maximized", Kit::Qt, "showMaximized", "showNormal", "_NET_WM_STATE_MAXIMIZED_VERT", "maximized"},
        {"qt-fullscreen", Kit::Qt, "showFullScreen", "showNormal", "_NET_WM_STATE_FULLSCREEN", "fullscreen"},
        {"gtk-maximized", Kit::Gtk, "maximize", "unmaximize", "_NET_WM_STATE_MAXIMIZED_VERT", "maximized"},
        {"gtk-fullscreen", Kit::Gtk, "fullscreen", "unfullscreen", "_NET_WM_STATE_FULLSCREEN", "fullscreen"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        ToolkitWindow window(*x, k.kit, k.name);
        const xcb_window_t w = framed(k.name).first;
        ASSERT_NE(w, 0u);
        auto size = [&] {
            auto g = geometry_of(conn(), w);
            return g ? std::pair<int, int>{g->width, g->height} : std::pair<int, int>{};
        };
        const std::pair<int, int> own{500, 300};
        ASSERT_TRUE(wait_until([&] { return size() == own; })) << size().first << "x" << size().second;
        window.call(k.enter);
        // Hidden once the toolkit knows the state too, as a user would.
        ASSERT_TRUE(wait_until([&] { return has_state(w, k.state) && size().first > 1000 && window.state() == k.known; }))
            << x->log_text();

        window.call("hide");
        EXPECT_TRUE(wait_until([&] {
            return parent_of(conn(), w) == root() &&
                   std::ranges::count(property_u32(conn(), root(), "_NET_CLIENT_LIST"), w) == 0;
        })) << x->log_text();
        EXPECT_TRUE(wait_until([&] { return size() == own; }))
            << "handed back at " << size().first << "x" << size().second;

        window.call("show");
        EXPECT_EQ(framed(k.name).first, w);
        EXPECT_TRUE(wait_until([&] { return has_state(w, k.state) && size().first > 1000; }))
            << "not shown again in the state it asks for\n"
            << x->log_text();
        window.call(k.leave);
        EXPECT_TRUE(wait_until([&] { return !has_state(w, k.state) && size() == own; }))
            << "left at " << size().first << "x" << size().second << "\n"
            << x->log_text();
    }
}

// A program restores its own minimized window by mapping it, as the ICCCM
// has it: minimized, however that came about, its window is unmapped (Tk's
// `wm state` says "iconic"); mapped by its program (Tk's `wm deiconify`, a
// tray icon's "show"), it is shown and active again. A dialog goes down with
// its main window (Tk withdraws it besides): mapped again, it brings the
// main window back with it.
TEST_F(StatesTest, AProgramRestoresItsOwnMinimizedWindowByMappingIt) {
    write_file(x->config_dir() / "keys.toml", "[keys]\n\"Super+n\" = \"minimize\"\n");
    start_wm();
    auto own = x->connect();
    xcb_connection_t* oc = own.get();
    enum class By { Tk, Key, Message };
    const struct {
        const char* name;
        bool tk;      // a Tk window, else one of the test's own
        By minimize;  // restored by its own program
        bool dialog;  // the main window has a dialog, and the dialog is restored
    } cases[] = {
        {"tk-iconify", true, By::Tk, false},
        {"tk-by-key", true, By::Key, false},
        {"own-by-message", false, By::Message, false},
        {"tk-dialog", true, By::Tk, true},
        {"own-dialog", false, By::Message, true},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        std::optional<TkWindow> tk;
        if (k.tk) {
            tk.emplace(*x, k.name, "300x200+200+200");
        } else {
            xcb_window_t w = xcb_generate_id(oc);
            xcb_create_window(oc, XCB_COPY_FROM_PARENT, w, root(), 200, 200, 300, 200, 0,
                              XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
            set_name(oc, w, k.name);
            xcb_map_window(oc, w);
            xcb_flush(oc);
        }
        auto [w, frame] = framed(k.name);
        ASSERT_NE(frame, 0u);
        xcb_window_t dialog = 0, dialog_frame = 0;
        if (k.dialog) {
            const std::string title = std::string(k.name) + "-d";
            if (tk) {
                tk->tcl("toplevel .d; wm title .d " + title + "; wm geometry .d 200x100+260+260; wm transient .d .");
            } else {
                xcb_window_t d = xcb_generate_id(oc);
                xcb_create_window(oc, XCB_COPY_FROM_PARENT, d, root(), 260, 260, 200, 100, 0,
                                  XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
                set_name(oc, d, title);
                xcb_change_property(oc, XCB_PROP_MODE_REPLACE, d, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 32, 1, &w);
                xcb_map_window(oc, d);
                xcb_flush(oc);
            }
            std::tie(dialog, dialog_frame) = framed(title);
            ASSERT_NE(dialog_frame, 0u);
        }
        const xcb_window_t restored = k.dialog ? dialog : w;
        ASSERT_TRUE(wait_until([&] { return active_window() == restored; })) << x->log_text();
        switch (k.minimize) {
        case By::Tk: tk->tcl("wm iconify ."); break;
        case By::Key: run_ok({"xdotool", "key", "super+n"}); break;
        case By::Message: run_ok({"xdotool", "windowminimize", std::to_string(w)}); break;
        }
        ASSERT_TRUE(wait_until([&] {
            return wm_state(w) == 3 && !viewable(conn(), frame) && unmapped(conn(), w) &&
                   (!tk || tk->state() == "iconic") && (!dialog || !viewable(conn(), dialog_frame));
        })) << "client " << (unmapped(conn(), w) ? "unmapped" : "mapped")
            << (tk ? ", Tk says " + tk->state() : "") << "\n" << x->log_text();

        if (tk) {
            tk->tcl(k.dialog ? "wm deiconify .d" : "wm deiconify .");
        } else {
            xcb_map_window(oc, restored);
            xcb_flush(oc);
        }
        EXPECT_TRUE(wait_until([&] {
            return wm_state(restored) == 1 && viewable(conn(), restored) && active_window() == restored &&
                   !has_state(restored, "_NET_WM_STATE_HIDDEN");
        })) << x->log_text();
        EXPECT_TRUE(wait_until([&] {
            return wm_state(w) == 1 && viewable(conn(), w) && !has_state(w, "_NET_WM_STATE_HIDDEN") &&
                   (!tk || tk->state() == "normal");
        })) << "WM_STATE " << wm_state(w) << (tk ? ", Tk says " + tk->state() : "") << "\n" << x->log_text();
        EXPECT_EQ(parent_of(conn(), w), frame);
    }
}

// A minimized group of two tabs has both clients unmapped, the shown one by
// the manager and the hidden one already, and neither unmap is taken for a
// withdrawal: through show-desktop and a desktop switch it stays minimized
// and managed. The hidden tab mapping itself brings the group back showing
// it, and each tab still withdraws as it would have.
TEST_F(StatesTest, AMinimizedGroupOfTabsStaysWholeAndAHiddenTabRestoresIt) {
    start_wm("auto-group = \"same-class\"\n");
    auto own = x->connect();
    xcb_connection_t* oc = own.get();
    std::vector<xcb_window_t> tabs;
    for (const char* name : {"pair-one", "pair-two"}) {
        xcb_window_t w = xcb_generate_id(oc);
        xcb_create_window(oc, XCB_COPY_FROM_PARENT, w, root(), 200, 200, 300, 200, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          XCB_COPY_FROM_PARENT, 0, nullptr);
        set_name(oc, w, name);
        const char cls[] = "pair\0Pair";
        xcb_change_property(oc, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, sizeof cls, cls);
        xcb_map_window(oc, w);
        xcb_flush(oc);
        ASSERT_NE(framed(name).second, 0u);
        tabs.push_back(w);
    }
    const xcb_window_t one = tabs[0], two = tabs[1];
    ASSERT_TRUE(wait_until([&] { return parent_of(conn(), one) == parent_of(conn(), two); })) << x->log_text();
    const xcb_window_t frame = *parent_of(conn(), two);
    ASSERT_TRUE(wait_until([&] { return viewable(conn(), two) && unmapped(conn(), one); }));

    auto minimized = [&] {
        auto listed = property_u32(conn(), root(), "_NET_CLIENT_LIST");
        return std::all_of(tabs.begin(), tabs.end(), [&](xcb_window_t w) {
            return wm_state(w) == 3 && unmapped(conn(), w) && parent_of(conn(), w) == frame &&
                   std::find(listed.begin(), listed.end(), w) != listed.end();
        }) && !viewable(conn(), frame);
    };
    run_ok({"xdotool", "windowminimize", std::to_string(two)});
    EXPECT_TRUE(wait_until(minimized)) << x->log_text();
    for (const char* step : {"-k on", "-k off", "-s 1", "-s 0"}) {
        SCOPED_TRACE(step);
        std::istringstream words(step);
        std::vector<std::string> argv{"wmctrl"};
        for (std::string word; words >> word;) argv.push_back(word);
        run_ok(argv);
        handled_by_wm(conn());
        EXPECT_TRUE(minimized()) << x->log_text();
    }

    xcb_map_window(oc, one);
    xcb_flush(oc);
    EXPECT_TRUE(wait_until([&] {
        return viewable(conn(), one) && unmapped(conn(), two) && active_window() == one && wm_state(one) == 1 &&
               wm_state(two) == 1;
    })) << x->log_text();

    // The hidden tab withdraws the ICCCM way; the shown one needs no more
    // than its unmap.
    withdraw(oc, two);
    xcb_flush(oc);
    EXPECT_TRUE(wait_until([&] { return parent_of(conn(), two) == root() && wm_state(two) == 0; })) << x->log_text();
    xcb_unmap_window(oc, one);
    xcb_flush(oc);
    EXPECT_TRUE(wait_until([&] { return parent_of(conn(), one) == root() && wm_state(one) == 0; })) << x->log_text();
}

// A title bar row of 7680 pixels is 30 KB: the whole bar is far more than a
// request may carry without BIG-REQUESTS.
class WideScreenTest : public StatesTest {
protected:
    XServer::Options server_options() const override { return {.width = 7680, .height = 1080}; }
};

TEST_F(WideScreenTest, TitleBarAsWideAsTheScreenPaints) {
    Child& wm = start_wm("border-width = 0\nborder-color = \"#010203\"\n");
    auto [w, frame] = framed_xterm("wide", {"-geometry", "40x10+100+100"});
    ASSERT_NE(frame, 0u);
    run_ok({"wmctrl", "-r", "wide", "-b", "add,maximized_vert,maximized_horz"});
    ASSERT_TRUE(wait_until([&] { return fills_in_steps(conn(), w, frame, 0, 0, 7680, 1080); }))
        << frame_geometry(frame) << "\n" << x->log_text();
    // Painted right to the end and down to the last row, not left in the
    // frame's own colour.
    for (auto [px, py] : {std::pair{7000, 1}, std::pair{7000, 19}, std::pair{3840, 19}})
        EXPECT_TRUE(wait_until([&, px = px, py = py] {
            auto p = pixel_at(conn(), frame, int16_t(px), int16_t(py));
            return p && *p != 0x010203;
        })) << px << "," << py;
    EXPECT_TRUE(wm.running());
    EXPECT_EQ(x->log_text().find("protocol error"), std::string::npos) << x->log_text();
}

}  // namespace
}  // namespace halvane::e2e
