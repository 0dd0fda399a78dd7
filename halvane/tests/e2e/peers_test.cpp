// Taking the screen over from another window manager (Openbox, IceWM), with
// --replace or after it ended: every window stays where its user left it. On
// the monitor it is on, shown or on a desktop not shown as that manager
// left it; in the corner it was put in; as a window of its own when that
// manager undid the tab group it was in; a dock application's own window
// hidden again, its icon in a slit.
#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <sstream>
#include <tuple>

#include <fmt/format.h>
#include <xcb/xcb.h>

#include "support/wm_fixture.h"

namespace halvane::e2e {
namespace {

struct Spot {
    int x = 0, y = 0;
};

class PeersTest : public WmTest {
protected:
    // Starts another manager, which takes the screen from whoever holds it,
    // and waits until it names a check window of its own.
    Child& start_peer(const std::string& program) {
        if (!c) c = x->connect();
        const auto before = property_u32(conn(), root(), "_NET_SUPPORTING_WM_CHECK");
        Child& peer = x->start({program, "--replace"});
        EXPECT_TRUE(wait_until([&] {
            auto now = property_u32(conn(), root(), "_NET_SUPPORTING_WM_CHECK");
            return !now.empty() && now != before && exists(conn(), now[0]);
        }, startup_timeout)) << program << " did not take the screen\n" << peer.err();
        // It names its check window before it manages what is mapped, and a
        // window mapped in between it may never see: one of the test's own,
        // mapped again until it is framed, says it does.
        EXPECT_TRUE(wait_until([&] {
            const xcb_window_t probe =
                own_window(conn(), 0, 0, 20, 20, "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL");
            xcb_map_window(conn(), probe);
            xcb_flush(conn());
            const bool framed = wait_until([&] {
                auto p = parent_of(conn(), probe);
                return p && *p != root();
            }, 2s);
            xcb_destroy_window(conn(), probe);
            xcb_flush(conn());
            return framed;
        }, startup_timeout)) << program << " frames nothing";
        return peer;
    }
    // An xterm the other manager framed; placed by it without a geometry.
    xcb_window_t peer_xterm(std::string_view title, const std::string& geometry = {}) {
        x->start_xterm(title, geometry.empty() ? std::vector<std::string>{} : std::vector<std::string>{"-geometry", geometry});
        auto id = x->wait_for_window(title);
        EXPECT_TRUE(id) << title;
        if (!id) return 0;
        EXPECT_TRUE(wait_until([&] {
            auto p = parent_of(conn(), *id);
            return p && *p != root() && viewable(conn(), *id);
        })) << title << " was not framed";
        return *id;
    }
    // halvane takes over: with --replace, or once the other manager ended.
    Child& take_over(Child& peer, bool replace) {
        const size_t loops = count_of(x->log_text(), "entering event loop");
        Child* wm = nullptr;
        if (replace) {
            wm = &x->start_wm({"--replace"});
        } else {
            peer.signal(SIGTERM);
            EXPECT_TRUE(peer.wait()) << "the other manager did not end";
            wm = &x->start_wm();
        }
        EXPECT_TRUE(x->wait_for_start(*wm, loops + 1)) << x->log_text();
        EXPECT_TRUE(peer.wait()) << "the other manager did not leave";
        return *wm;
    }
    Spot on_root(xcb_window_t w) {
        auto* r = xcb_translate_coordinates_reply(conn(), xcb_translate_coordinates(conn(), w, root(), 0, 0), nullptr);
        Spot s{r ? r->dst_x : -1, r ? r->dst_y : -1};
        free(r);
        return s;
    }
    // Framed by halvane: listed, in a frame of its own making.
    bool framed_here(xcb_window_t w) {
        auto list = property_u32(conn(), root(), "_NET_CLIENT_LIST");
        return std::find(list.begin(), list.end(), w) != list.end();
    }
    // Within a title bar's height of where it was: the managers' frames differ.
    static bool near(Spot a, Spot b) { return std::abs(a.x - b.x) <= 32 && std::abs(a.y - b.y) <= 32; }
    std::string seen(xcb_window_t w) {
        auto frame = parent_of(conn(), w);
        Spot s = on_root(w);
        return fmt::format("0x{:x} at {},{}: desktop {}, states {}, frame {} {}", w, s.x, s.y,
                           ::testing::PrintToString(property_u32(conn(), w, "_NET_WM_DESKTOP")),
                           ::testing::PrintToString(property_u32(conn(), w, "_NET_WM_STATE")), frame.value_or(0),
                           frame && viewable(conn(), *frame) ? "shown" : "hidden");
    }
};

class PeersTwoOutputsTest : public PeersTest {
protected:
    ServerKind server_kind() const override { return ServerKind::XorgDummy; }
};

// A set of two desktops of its own on DUMMY1. Openbox numbered its four
// desktops for the whole screen: the windows it showed on DUMMY1 are shown
// there on the desktop DUMMY1's set shows, the maximized one maximized over
// DUMMY1; the one on a desktop it did not show is on DUMMY1's other desktop.
TEST_F(PeersTwoOutputsTest, EveryWindowStaysOnItsOutputShownOrHiddenAsOpenboxLeftIt) {
    write_file(x->config_dir() / "config.toml",
               "[workspaces]\ncount = 2\n[[workspaces.monitor]]\noutput = \"DUMMY1\"\ncount = 2\n");
    add_second_output(*x);
    int n = 0;
    for (bool replace : {true, false}) {
        SCOPED_TRACE(replace ? "--replace" : "a start after it ended");
        Child& peer = start_peer("openbox");
        const std::string tag = std::to_string(n++);
        const xcb_window_t left = peer_xterm("left-" + tag, "40x10+100+100");
        const xcb_window_t right = peer_xterm("right-" + tag, "40x10+2300+200");
        const xcb_window_t hidden = peer_xterm("hidden-" + tag, "40x10+2300+500");
        const xcb_window_t big = peer_xterm("big-" + tag, "40x10+2000+600");
        ASSERT_NE(big, 0u);
        ASSERT_EQ(x->run({"wmctrl", "-i", "-r", std::to_string(hidden), "-t", "1"}).status, 0);
        ASSERT_EQ(x->run({"wmctrl", "-i", "-r", std::to_string(big), "-b", "add,maximized_vert,maximized_horz"}).status,
                  0);
        ASSERT_TRUE(wait_until([&] { return !viewable(conn(), hidden) && on_root(big).x <= 1921; }));
        const Spot left_at = on_root(left), right_at = on_root(right), hidden_at = on_root(hidden);

        ASSERT_NO_FATAL_FAILURE(take_over(peer, replace));
        auto all_seen = [&] {
            std::string out;
            for (xcb_window_t w : {left, right, hidden, big}) out += seen(w) + "\n";
            return out + x->log_text();
        };
        EXPECT_TRUE(wait_until([&] {
            auto desktop = [&](xcb_window_t w) { return property_u32(conn(), w, "_NET_WM_DESKTOP"); };
            using D = std::vector<uint32_t>;
            const auto big_frame = geometry_of(conn(), parent_of(conn(), big).value_or(0));
            return framed_here(left) && framed_here(right) && framed_here(hidden) && framed_here(big) &&
                   desktop(left) == D{0} && desktop(right) == D{2} && desktop(hidden) == D{3} && desktop(big) == D{2} &&
                   viewable(conn(), left) && viewable(conn(), right) && !viewable(conn(), hidden) &&
                   viewable(conn(), big) && near(on_root(left), left_at) && near(on_root(right), right_at) &&
                   has_state(big, "_NET_WM_STATE_MAXIMIZED_HORZ") && big_frame && big_frame->x == 1920 &&
                   big_frame->width == 1920;
        })) << all_seen();
        // Found where it was when its desktop is shown.
        ASSERT_EQ(x->run({"wmctrl", "-s", "3"}).status, 0);
        EXPECT_TRUE(wait_until([&] { return viewable(conn(), hidden) && near(on_root(hidden), hidden_at); }))
            << all_seen();
        EXPECT_TRUE(viewable(conn(), left)) << "DUMMY0 keeps its desktop";
        ASSERT_EQ(x->run({"wmctrl", "-s", "2"}).status, 0);
    }
}

// A window moved into the top-left corner under IceWM or Openbox stays in
// the corner: it was placed, by its user, though it asks for no position.
TEST_F(PeersTest, AWindowInTheCornerStaysThere) {
    int n = 0;
    for (const char* peer_name : {"icewm", "openbox"}) {
        SCOPED_TRACE(peer_name);
        Child& peer = start_peer(peer_name);
        const xcb_window_t w = peer_xterm(fmt::format("corner-{}", n++));
        ASSERT_NE(w, 0u);
        ASSERT_EQ(x->run({"wmctrl", "-i", "-r", std::to_string(w), "-e", "0,0,0,-1,-1"}).status, 0);
        ASSERT_TRUE(wait_until([&] { return near(on_root(w), {0, 0}); })) << seen(w);
        ASSERT_NO_FATAL_FAILURE(take_over(peer, true));
        EXPECT_TRUE(wait_until([&] {
            auto frame = geometry_of(conn(), parent_of(conn(), w).value_or(0));
            return framed_here(w) && frame && frame->x == 0 && frame->y == 0;
        })) << seen(w) << "\n" << x->log_text();
        EXPECT_TRUE(settles([&] { return on_root(w).x + 10000 * on_root(w).y; }, 300ms));
        EXPECT_TRUE(on_root(w).x < 32 && on_root(w).y < 32) << seen(w);
    }
}

// Three terminals tabbed in one group by halvane; Openbox takes over and
// shows each as a window of its own; the user minimizes one, sends one to
// the third desktop and moves the last; halvane takes over again. Each stays
// a window of its own where its user left it: the marks of the old group
// are stale, and the windows are not tabbed anew.
TEST_F(PeersTest, ATabGroupOpenboxSplitStaysSplit) {
    start_wm("auto-group = \"same-class\"\n");
    auto [a, frame] = framed_xterm("tab-a", {"-geometry", "40x10+100+100"});
    x->start_xterm("tab-b");
    x->start_xterm("tab-c");
    auto b = x->wait_for_window("tab-b"), c2 = x->wait_for_window("tab-c");
    ASSERT_TRUE(b && c2);
    ASSERT_TRUE(wait_until([&] {
        return parent_of(conn(), *b) == frame && parent_of(conn(), *c2) == frame;
    })) << "grouped by halvane\n" << x->log_text();

    Child& peer = start_peer("openbox");
    ASSERT_TRUE(wait_until([&] {
        auto pa = parent_of(conn(), a), pb = parent_of(conn(), *b), pc = parent_of(conn(), *c2);
        return pa && pb && pc && *pa != *pb && *pb != *pc && *pa != *pc && viewable(conn(), a) &&
               viewable(conn(), *b) && viewable(conn(), *c2);
    })) << "Openbox shows each on its own";
    ASSERT_EQ(x->run({"xdotool", "windowminimize", std::to_string(a)}).status, 0);
    ASSERT_EQ(x->run({"wmctrl", "-i", "-r", std::to_string(*b), "-t", "2"}).status, 0);
    ASSERT_EQ(x->run({"wmctrl", "-i", "-r", std::to_string(*c2), "-e", "0,600,400,-1,-1"}).status, 0);
    ASSERT_TRUE(wait_until([&] {
        return !viewable(conn(), a) && !viewable(conn(), *b) && near(on_root(*c2), {600, 400});
    })) << seen(a) << "\n" << seen(*b) << "\n" << seen(*c2);
    const Spot c_at = on_root(*c2);

    ASSERT_NO_FATAL_FAILURE(take_over(peer, true));
    EXPECT_TRUE(wait_until([&] {
        auto pa = parent_of(conn(), a), pb = parent_of(conn(), *b), pc = parent_of(conn(), *c2);
        auto desktop = [&](xcb_window_t w) { return property_u32(conn(), w, "_NET_WM_DESKTOP"); };
        return framed_here(a) && framed_here(*b) && framed_here(*c2) && pa && pb && pc && *pa != *pb && *pb != *pc &&
               *pa != *pc && has_state(a, "_NET_WM_STATE_HIDDEN") && !viewable(conn(), a) &&
               desktop(*b) == std::vector<uint32_t>{2} && !viewable(conn(), *b) && !has_state(*b, "_NET_WM_STATE_HIDDEN") &&
               desktop(*c2) == std::vector<uint32_t>{0} && viewable(conn(), *c2) &&
               !has_state(*c2, "_NET_WM_STATE_HIDDEN") && near(on_root(*c2), c_at);
    })) << seen(a) << "\n" << seen(*b) << "\n" << seen(*c2) << "\n" << x->log_text();
    EXPECT_EQ(property_u32(conn(), root(), "_NET_CURRENT_DESKTOP"), std::vector<uint32_t>{0});
}

// Dock applications under Openbox, then halvane with --replace or after
// Openbox ended: each icon window goes into a slit, and the application's
// own window, which Openbox leaves mapped as it goes, is hidden again.
TEST_F(PeersTest, ADockApplicationsOwnWindowIsHiddenAfterOpenbox) {
    for (bool replace : {true, false}) {
        SCOPED_TRACE(replace ? "--replace" : "a start after it ended");
        Child& peer = start_peer("openbox");
        std::vector<Child*> apps;
        std::vector<std::pair<xcb_window_t, xcb_window_t>> docked;  // own window, icon window
        for (const char* program : {"wmclock", "wmcpuload"}) {
            apps.push_back(&x->start({program}));
            xcb_window_t own = 0, icon = 0;
            ASSERT_TRUE(wait_until([&] {
                auto ids = x->run({"xdotool", "search", "--classname", program});
                std::istringstream in(ids.out);
                for (uint32_t id; in >> id;) {
                    auto hints = property_u32(conn(), id, "WM_HINTS");
                    if (hints.size() >= 5 && (hints[0] & 8) && hints[4] != 0) std::tie(own, icon) = std::pair{id, hints[4]};
                }
                auto p = icon ? parent_of(conn(), icon) : std::nullopt;
                return p && *p != root() && viewable(conn(), icon);
            }, startup_timeout, 50ms)) << program << " was not docked by Openbox";
            docked.emplace_back(own, icon);
        }
        ASSERT_NO_FATAL_FAILURE(take_over(peer, replace));
        for (auto [own, icon] : docked) {
            EXPECT_TRUE(wait_until([&] {
                auto slit = parent_of(conn(), icon);
                return slit && *slit != root() && parent_of(conn(), *slit) == root() && viewable(conn(), icon) &&
                       !viewable(conn(), own) && !framed_here(own);
            })) << fmt::format("own 0x{:x} {}, icon 0x{:x} {}", own, viewable(conn(), own), icon,
                               viewable(conn(), icon))
                << "\n" << x->log_text();
        }
        for (Child* app : apps) app->stop();
    }
}

}  // namespace
}  // namespace halvane::e2e
