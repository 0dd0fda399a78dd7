// Tabbed groups and window rules with real xterms: automatic grouping by
// class, a hidden tab's withdrawal, closing the shown tab, a restart, and the
// rules a new window meets. A program's own tabs withdrawn, mapped again and
// destroyed together, by an xcb client, by Tk and in a storm, in both
// editions' ways of tabbing.
#include <algorithm>
#include <map>
#include <set>

#include <fmt/format.h>
#include <xcb/xcb.h>

#include "support/record.h"
#include "support/wm_fixture.h"

namespace halvane::e2e {
namespace {

bool contains(const std::vector<uint32_t>& v, uint32_t w) { return std::find(v.begin(), v.end(), w) != v.end(); }

class TabsTest : public WmTest {
protected:
    // Starts an xterm and waits until it has joined the frame of `into`.
    xcb_window_t tab_of(xcb_window_t into, std::string_view title) {
        x->start_xterm(title);
        auto id = x->wait_for_window(title);
        EXPECT_TRUE(id) << x->log_text();
        if (!id) return 0;
        EXPECT_TRUE(wait_until([&] {
            auto p = parent_of(conn(), *id);
            return p && p == parent_of(conn(), into) && viewable(conn(), *id);
        })) << title << " did not join the group\n" << x->log_text();
        return *id;
    }
    // Presses the detach key (Super+d, or the keys given) and waits until
    // `tab` shows in a frame of its own, not `from`: gives that frame, 0 when
    // it never does.
    xcb_window_t detach(xcb_window_t tab, xcb_window_t from, const std::vector<std::string>& keys = {"super+d"}) {
        std::vector<std::string> argv{"xdotool", "key"};
        argv.insert(argv.end(), keys.begin(), keys.end());
        EXPECT_EQ(x->run(argv).status, 0);
        xcb_window_t own = 0;
        EXPECT_TRUE(wait_until([&] {
            auto p = parent_of(conn(), tab);
            if (!p || *p == from || *p == root() || !viewable(conn(), tab)) return false;
            own = *p;
            return true;
        })) << x->log_text() << x->log_text("sofara");
        return own;
    }
    // _HALVANE_GROUP once it names this tab index.
    std::vector<uint32_t> saved_tab(xcb_window_t w, uint32_t index) {
        std::vector<uint32_t> v;
        wait_until([&] {
            v = property_u32(conn(), w, "_HALVANE_GROUP");
            return v.size() == 2 && v[1] == index;
        });
        return v;
    }
};

TEST_F(TabsTest, SameClassXtermsShareAFrameAndLoseTabsCleanly) {
    start_wm("auto-group = \"same-class\"\n");
    auto [a, frame] = framed_xterm("tab-a");
    ASSERT_NE(frame, 0u);
    xcb_window_t b = tab_of(a, "tab-b");
    ASSERT_NE(b, 0u);
    EXPECT_FALSE(viewable(conn(), a)) << "only the new tab shows";
    auto ga = saved_tab(a, 0), gb = saved_tab(b, 1);
    ASSERT_EQ(ga.size(), 2u);
    ASSERT_EQ(gb.size(), 2u);
    EXPECT_EQ(ga[0], gb[0]) << "one group id";
    // Published with the focus at the end of the batch that merged it.
    EXPECT_TRUE(wait_until([&] { return active_window() == b; }));

    // A third tab; then the hidden first one withdraws: it leaves the group,
    // and the other tabs move up without a gap.
    xcb_window_t c = tab_of(a, "tab-c");
    ASSERT_NE(c, 0u);
    withdraw(conn(), a);
    xcb_flush(conn());
    EXPECT_TRUE(wait_until([&] { return parent_of(conn(), a) == root(); })) << x->log_text();
    EXPECT_TRUE(wait_until([&] { return !contains(property_u32(conn(), root(), "_NET_CLIENT_LIST"), a); }));
    EXPECT_EQ(property_u32(conn(), a, "WM_STATE").at(0), 0u);
    EXPECT_TRUE(exists(conn(), frame));
    EXPECT_TRUE(viewable(conn(), c)) << "the frame still shows the tab it showed";
    EXPECT_EQ(saved_tab(b, 0), (std::vector<uint32_t>{ga[0], 0}));
    EXPECT_EQ(saved_tab(c, 1), (std::vector<uint32_t>{ga[0], 1}));

    // Closing the shown tab shows the one left.
    x->run({"xdotool", "windowkill", std::to_string(c)});
    EXPECT_TRUE(wait_until([&] { return viewable(conn(), b); })) << x->log_text();
    EXPECT_EQ(parent_of(conn(), b), frame);
    EXPECT_TRUE(exists(conn(), frame));
    EXPECT_TRUE(wait_until([&] { return active_window() == b; }));
    EXPECT_EQ(saved_tab(b, 0), (std::vector<uint32_t>{ga[0], 0}));
}

// A new window joins only a group the user can see where it opens; a
// window that joins one takes the group's desktop.
TEST_F(TabsTest, SameClassGroupingStaysOnTheDesktopTheWindowOpensOn) {
    start_wm("auto-group = \"same-class\"\n");
    auto [a, frame_a] = framed_xterm("home-a");
    ASSERT_NE(frame_a, 0u);
    ASSERT_EQ(x->run({"wmctrl", "-s", "1"}).status, 0);
    ASSERT_TRUE(wait_until([&] { return !viewable(conn(), frame_a); }));

    auto [b, frame_b] = framed_xterm("away-b");
    ASSERT_NE(frame_b, 0u) << "a window that joined a hidden group is never shown";
    EXPECT_NE(frame_b, frame_a);
    EXPECT_EQ(property_u32(conn(), b, "_NET_WM_DESKTOP"), std::vector<uint32_t>{1});
    EXPECT_TRUE(wait_until([&] { return active_window() == b; })) << x->log_text();

    // Sticky, the first group is shown here too: a new one joins it and
    // says it is on every desktop.
    x->run({"xdotool", "windowkill", std::to_string(b)});
    ASSERT_TRUE(wait_until([&] { return !exists(conn(), frame_b); }));
    ASSERT_EQ(x->run({"wmctrl", "-i", "-r", std::to_string(a), "-b", "add,sticky"}).status, 0);
    ASSERT_TRUE(wait_until([&] { return viewable(conn(), frame_a); }));
    xcb_window_t c = tab_of(a, "joins-sticky");
    ASSERT_NE(c, 0u);
    EXPECT_TRUE(wait_until([&] {
        return property_u32(conn(), c, "_NET_WM_DESKTOP") == std::vector<uint32_t>{0xFFFFFFFF};
    })) << x->log_text();
    EXPECT_TRUE(contains(property_u32(conn(), c, "_NET_WM_STATE"), intern_atom(conn(), "_NET_WM_STATE_STICKY")));
}

// A tab taken out of a shaded group is shown in a frame of its own, and its
// state says so.
TEST_F(TabsTest, DetachingFromAShadedGroupLeavesNoShadedState) {
    write_file(x->config_dir() / "keys.toml", "[keys]\n\"Super+d\" = \"detach\"\n");
    start_wm("auto-group = \"same-class\"\n");
    auto [a, frame] = framed_xterm("shade-a");
    ASSERT_NE(frame, 0u);
    xcb_window_t b = tab_of(a, "shade-b");
    ASSERT_NE(b, 0u);
    xcb_atom_t shaded = intern_atom(conn(), "_NET_WM_STATE_SHADED");
    ASSERT_EQ(x->run({"wmctrl", "-i", "-r", std::to_string(b), "-b", "add,shaded"}).status, 0);
    ASSERT_TRUE(wait_until([&] { return contains(property_u32(conn(), b, "_NET_WM_STATE"), shaded); }));

    ASSERT_NE(detach(b, frame), 0u);
    EXPECT_TRUE(wait_until([&] { return !contains(property_u32(conn(), b, "_NET_WM_STATE"), shaded); }))
        << "the detached tab is shown but says it is shaded";
    EXPECT_TRUE(contains(property_u32(conn(), a, "_NET_WM_STATE"), shaded)) << "the group left behind stays shaded";
}

// A tab taken out into a frame of its own opens under a window kept above,
// as a new window does.
TEST_F(TabsTest, ADetachedTabOpensUnderAWindowKeptAbove) {
    write_file(x->config_dir() / "keys.toml", "[keys]\n\"Super+d\" = \"detach\"\n");
    start_wm("auto-group = \"same-class\"\n");
    x->start({"yad", "--title", "detach-on-top", "--text", "kept above", "--on-top", "--geometry", "300x200+100+100"});
    auto [kept, kept_frame] = framed("detach-on-top");
    ASSERT_NE(kept_frame, 0u);
    xcb_atom_t above_state = intern_atom(conn(), "_NET_WM_STATE_ABOVE");
    ASSERT_TRUE(wait_until([&] { return contains(property_u32(conn(), kept, "_NET_WM_STATE"), above_state); }))
        << x->log_text();
    auto [a, frame] = framed_xterm("detach-a");
    ASSERT_NE(frame, 0u);
    xcb_window_t b = tab_of(a, "detach-b");
    ASSERT_NE(b, 0u);
    ASSERT_TRUE(wait_until([&] { return active_window() == b; }));

    xcb_window_t own = detach(b, frame);
    ASSERT_NE(own, 0u);
    auto order = stacking_from_top(*x);
    auto at = [&](xcb_window_t f) { return std::find(order.begin(), order.end(), f); };
    ASSERT_NE(at(own), order.end());
    EXPECT_LT(at(kept_frame), at(own)) << "the detached tab's frame opened above the window kept above";
}

// sofara on its own defaults: a tab torn off with the chord (Super+x, then d)
// lands wholly on the screen, each new one 30 pixels on from the one before
// while that fits; a fullscreen one gets a frame no larger than the screen.
TEST_F(TabsTest, ATornOffTabLandsWhollyOnTheScreen) {
    start_wm({}, true);
    auto on_screen = [&](xcb_window_t frame) -> ::testing::AssertionResult {
        auto g = geometry_of(conn(), frame);
        if (!g) return ::testing::AssertionFailure() << "no frame";
        if (g->x >= 0 && g->y >= 0 && g->x + g->width <= 1280 && g->y + g->height <= 1024)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << g->width << "x" << g->height << "+" << g->x << "+" << g->y;
    };
    // Torn off with the chord: Super+x, then d.
    auto tear_off = [&](xcb_window_t tab, xcb_window_t from) { return detach(tab, from, {"super+x", "d"}); };
    auto [first, frame] = framed_xterm("torn-0");
    ASSERT_NE(frame, 0u);
    // Each new window joins the one torn off last, the focused one.
    for (int i = 1; i <= 20; ++i) {
        SCOPED_TRACE(i);
        xcb_window_t tab = tab_of(first, fmt::format("torn-{}", i));
        ASSERT_NE(tab, 0u);
        const auto before = geometry_of(conn(), frame);
        xcb_window_t own = tear_off(tab, frame);
        ASSERT_NE(own, 0u);
        EXPECT_TRUE(on_screen(own));
        const auto after = geometry_of(conn(), own);
        ASSERT_TRUE(before && after);
        if (before->x + 30 + after->width <= 1280 && before->y + 30 + after->height <= 1024)
            EXPECT_TRUE(after->x == before->x + 30 && after->y == before->y + 30)
                << "while it fits, 30 pixels on: " << after->x << "," << after->y << " from " << before->x << ","
                << before->y;
        first = tab;
        frame = own;
    }

    // The video, fullscreen in a tab of its own group, torn off.
    xcb_window_t video = tab_of(first, "torn-video");
    ASSERT_NE(video, 0u);
    ASSERT_EQ(x->run({"xdotool", "key", "super+f"}).status, 0);
    const xcb_atom_t fullscreen = intern_atom(conn(), "_NET_WM_STATE_FULLSCREEN");
    ASSERT_TRUE(wait_until([&] { return contains(property_u32(conn(), video, "_NET_WM_STATE"), fullscreen); }))
        << x->log_text("sofara");
    xcb_window_t own = tear_off(video, frame);
    ASSERT_NE(own, 0u);
    handled_by_wm(conn());
    EXPECT_TRUE(on_screen(own));
}

// A whole group merged into another from sofara's window menu (Super+x, m,
// "Merge group with…"): its tabs join in their order, the last one shown and
// named active once; none of the others is mapped on the way, though the
// group showed another of them.
TEST_F(TabsTest, AGroupMergedIntoAnotherShowsOnlyItsLastTabAndIsNamedOnce) {
    start_wm({}, true);
    auto [target, target_frame] = framed_xterm("merge-target");
    ASSERT_NE(target_frame, 0u);
    // Each new window joins the focused group: a is torn off, b and c join it.
    const xcb_window_t a = tab_of(target, "merge-a");
    ASSERT_NE(a, 0u);
    const xcb_window_t source = detach(a, target_frame, {"super+x", "d"});
    ASSERT_NE(source, 0u);
    const xcb_window_t b = tab_of(a, "merge-b"), c = tab_of(a, "merge-c");
    ASSERT_TRUE(b && c);
    ASSERT_EQ(x->run({"xdotool", "key", "super+shift+Tab"}).status, 0);
    ASSERT_TRUE(wait_until([&] { return viewable(conn(), b) && active_window() == b; })) << x->log_text("sofara");

    // A menu of the manager's, shown: of `rows` rows when given.
    std::set<xcb_window_t> before;
    for (const Popup& p : shown_popups(conn())) before.insert(p.window);
    auto menu_shown = [&](std::optional<int> rows) {
        return wait_until([&] {
            return std::ranges::any_of(shown_popups(conn()), [&](const Popup& p) {
                return !before.contains(p.window) && (!rows || p.height == *rows * 77);
            });
        });
    };
    ASSERT_EQ(x->run({"xdotool", "key", "super+x", "m"}).status, 0);
    ASSERT_TRUE(menu_shown(std::nullopt)) << x->log_text("sofara");
    // The window menu's eleventh row opens the one group to merge with.
    std::vector<std::string> down{"xdotool", "key"};
    for (int i = 0; i < 10; ++i) down.push_back("Down");
    down.push_back("Return");
    ASSERT_EQ(x->run(down).status, 0);
    ASSERT_TRUE(menu_shown(1)) << x->log_text("sofara");

    RequestRecorder maps(x->display(), XCB_MAP_WINDOW), properties(x->display(), XCB_CHANGE_PROPERTY);
    for (RequestRecorder* rec : {&maps, &properties}) {
        auto started = rec->start();
        ASSERT_TRUE(started) << started.error().message;
    }
    ASSERT_EQ(x->run({"xdotool", "key", "Return"}).status, 0);
    ASSERT_TRUE(wait_until([&] {
        return !exists(conn(), source) && parent_of(conn(), a) == target_frame &&
               parent_of(conn(), b) == target_frame && parent_of(conn(), c) == target_frame && viewable(conn(), c) &&
               active_window() == c;
    })) << x->log_text("sofara");
    handled_by_wm(conn());
    for (const RawRequest& req : maps.stop()) {
        ASSERT_GE(req.size(), 8u);
        const uint32_t w = uint32_t(req[4]) | uint32_t(req[5]) << 8 | uint32_t(req[6]) << 16 | uint32_t(req[7]) << 24;
        EXPECT_TRUE(w != a && w != b) << "0x" << std::hex << w << " was mapped on the way";
    }
    const xcb_atom_t active = intern_atom(conn(), "_NET_ACTIVE_WINDOW");
    std::vector<uint32_t> named;
    for (const RawRequest& req : properties.stop())
        if (auto p = as_change_property(req); p && p->window == root() && p->property == active)
            named.push_back(p->values.empty() ? 0 : p->values[0]);
    EXPECT_EQ(named, std::vector<uint32_t>{c});
    EXPECT_EQ(saved_tab(c, 3), (std::vector<uint32_t>{saved_tab(target, 0).at(0), 3}));
}

TEST_F(TabsTest, ARestartKeepsTheTabsInOrder) {
    write_file(x->config_dir() / "keys.toml", "[keys]\n\"Super+Shift+r\" = \"restart\"\n");
    start_wm("auto-group = \"same-class\"\n");
    auto [a, frame] = framed_xterm("keep-a");
    ASSERT_NE(frame, 0u);
    xcb_window_t b = tab_of(a, "keep-b");
    ASSERT_NE(b, 0u);
    ASSERT_EQ(saved_tab(b, 1).size(), 2u);

    // The new image groups nothing by class: the tabs come back from what
    // the old one wrote on them.
    write_file(x->config_dir() / "config.toml", "auto-group = \"off\"\n");
    ASSERT_EQ(x->run({"xdotool", "key", "super+shift+r"}).status, 0);
    ASSERT_TRUE(x->wait_for_log("halvane", "adopted 2 pre-existing window(s) on startup",
                                startup_timeout)) << x->log_text();
    EXPECT_TRUE(wait_until([&] {
        auto pa = parent_of(conn(), a), pb = parent_of(conn(), b);
        return pa && pb && *pa != root() && *pa == *pb;
    })) << "the tabs came back in separate frames\n" << x->log_text();
    auto ga = saved_tab(a, 0), gb = saved_tab(b, 1);
    ASSERT_EQ(ga.size(), 2u);
    ASSERT_EQ(gb.size(), 2u);
    EXPECT_EQ(ga[0], gb[0]);
    EXPECT_TRUE(wait_until([&] { return viewable(conn(), b) && !viewable(conn(), a); }))
        << "the tab that was active shows after adoption";
}

TEST_F(TabsTest, WindowRulesAtManageTime) {
    start_wm(R"([[window-rule]]
class = "XTerm"
desktop = 2

[[window-rule]]
title = "bare"
decor = "none"

[[window-rule]]
title = "big"
maximized = true
)");
    // Desktop 2 of the file is index 1; the frame is not shown on desktop 0.
    // The other xterms name another class, which that rule does not match.
    x->start_xterm("far-term");
    auto far = x->wait_for_window("far-term");
    ASSERT_TRUE(far);
    EXPECT_TRUE(wait_until([&] { return property_u32(conn(), *far, "_NET_WM_DESKTOP") == std::vector<uint32_t>{1}; }))
        << x->log_text();
    EXPECT_TRUE(wait_until([&] { return parent_of(conn(), *far) != root() && !viewable(conn(), *far); }));

    // Without decoration the frame is the client, which keeps the size an
    // xterm with the same geometry gets in a decorated frame.
    auto [dressed, dressed_frame] = framed_xterm("dressed-term", {"-class", "Term", "-geometry", "80x24+40+40"});
    auto [bare, bare_frame] = framed_xterm("bare-term", {"-class", "Term", "-geometry", "80x24+40+40"});
    ASSERT_NE(bare_frame, 0u);
    EXPECT_TRUE(wait_until([&] {
        return property_u32(conn(), bare, "_NET_FRAME_EXTENTS") == std::vector<uint32_t>{0, 0, 0, 0};
    })) << x->log_text();
    EXPECT_NE(property_u32(conn(), dressed, "_NET_FRAME_EXTENTS"), (std::vector<uint32_t>{0, 0, 0, 0}));
    auto own = geometry_of(conn(), dressed);
    auto client = geometry_of(conn(), bare);
    auto fr = geometry_of(conn(), bare_frame);
    ASSERT_TRUE(own && client && fr);
    EXPECT_EQ(client->x, 0);
    EXPECT_EQ(client->y, 0);
    EXPECT_EQ(client->width, own->width);
    EXPECT_EQ(client->height, own->height);
    EXPECT_EQ(fr->width, client->width);
    EXPECT_EQ(fr->height, client->height);

    // Maximized from the start: mapped with both maximized states, filling
    // the screen in whole cells.
    auto [big, big_frame] = framed_xterm("big-term", {"-class", "Term"});
    ASSERT_NE(big_frame, 0u);
    xcb_atom_t vert = intern_atom(conn(), "_NET_WM_STATE_MAXIMIZED_VERT");
    xcb_atom_t horz = intern_atom(conn(), "_NET_WM_STATE_MAXIMIZED_HORZ");
    EXPECT_TRUE(wait_until([&] {
        auto s = property_u32(conn(), big, "_NET_WM_STATE");
        return contains(s, vert) && contains(s, horz);
    })) << x->log_text();
    EXPECT_TRUE(viewable(conn(), big));
    EXPECT_TRUE(fills_in_steps(conn(), big, big_frame, 0, 0, 1280, 1024));
}

// What a program last did with each of its windows.
enum class Last { Mapped, Withdrawn, Destroyed };

// Each window as its program last left it: mapped, it is a tab of a frame
// (shown or hidden) and listed; withdrawn, it is back on the root, unmapped,
// with WM_STATE Withdrawn; destroyed, it is gone. No window shows without a
// frame, the client list holds exactly the framed ones, and each frame that
// holds one shows one. Empty when all holds, else what does not.
std::string left_as_asked(xcb_connection_t* c, const std::map<xcb_window_t, Last>& last) {
    const xcb_window_t root = root_of(c);
    const auto listed = property_u32(c, root, "_NET_CLIENT_LIST");
    std::set<xcb_window_t> framed;
    std::map<xcb_window_t, bool> frames;  // frame -> shows one of them
    for (const auto& [w, how] : last) {
        const auto parent = parent_of(c, w);
        const auto wm_state = property_u32(c, w, "WM_STATE");
        const std::string name = fmt::format("0x{:x}", w);
        if (parent == root && !unmapped(c, w)) return name + " shows without a frame";
        switch (how) {
        case Last::Destroyed:
            if (parent) return name + " was destroyed but exists";
            break;
        case Last::Withdrawn:
            if (parent != root || wm_state.empty() || wm_state[0] != 0) return name + " is not withdrawn";
            break;
        case Last::Mapped:
            if (!parent || parent == root || wm_state.empty() || wm_state[0] != 1) return name + " is not framed";
            framed.insert(w);
            frames[*parent] = frames[*parent] || viewable(c, w);
            break;
        }
    }
    if (std::set<xcb_window_t>(listed.begin(), listed.end()) != framed)
        return fmt::format("the client list holds {} window(s) of {} framed", listed.size(), framed.size());
    for (const auto& [frame, shows] : frames)
        if (!shows) return fmt::format("frame 0x{:x} shows none of its tabs", frame);
    return {};
}

// A program's windows tabbed in one frame as each edition does it by
// itself: halvane tabbing windows of one class, sofara on its own defaults
// making every new window a tab of the current one.
struct Edition {
    const char* name;
    bool sofara;
    const char* config;
};
void PrintTo(const Edition& e, std::ostream* os) { *os << e.name; }

class ProgramTabs : public TabsTest, public ::testing::WithParamInterface<Edition> {
protected:
    void SetUp() override {
        TabsTest::SetUp();
        start_wm(GetParam().config, GetParam().sofara);
        own = x->connect();
        ASSERT_TRUE(own);
        oc = own.get();
    }
    std::string log() const { return x->log_text(GetParam().sofara ? "sofara" : "halvane"); }
    // Windows of one class mapped one after the other, each once the one
    // before is framed: tabs of one frame, the last one shown.
    std::vector<xcb_window_t> tabs(const std::string& stem, size_t n) {
        std::vector<xcb_window_t> ws;
        for (size_t i = 0; i < n; ++i) {
            const std::string name = fmt::format("{}-{}", stem, i);
            xcb_window_t w = stated_window(oc, name, int16_t(100 + 20 * i), 100, 300, 200, {});
            const char cls[] = "tabbed\0Tabbed";
            xcb_change_property(oc, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, sizeof cls, cls);
            xcb_map_window(oc, w);
            xcb_flush(oc);
            EXPECT_EQ(framed(name).first, w);
            ws.push_back(w);
        }
        EXPECT_TRUE(wait_until([&] {
            auto frame = parent_of(conn(), ws.back());
            return std::all_of(ws.begin(), ws.end(), [&](xcb_window_t w) { return parent_of(conn(), w) == frame; });
        })) << "the windows are not tabs of one frame\n" << log();
        return ws;
    }
    // Waits until each window is as its program last left it.
    void ends_as_asked(const std::map<xcb_window_t, Last>& last) {
        handled_by_wm(oc);
        std::string why;
        EXPECT_TRUE(wait_until([&] { return (why = left_as_asked(conn(), last)).empty(); })) << why << "\n" << log();
    }
    // The windows destroyed, and gone from the client list.
    void clear(const std::map<xcb_window_t, Last>& last) {
        for (const auto& [w, how] : last)
            if (how != Last::Destroyed) xcb_destroy_window(oc, w);
        xcb_flush(oc);
        EXPECT_TRUE(wait_until([&] { return property_u32(conn(), root(), "_NET_CLIENT_LIST").empty(); })) << log();
    }
    XcbPtr own;
    xcb_connection_t* oc = nullptr;
};

// A program withdraws, maps again or destroys both tabs of a frame in one
// turn of its event loop, sent in one flush: the first tab is the hidden one,
// the second the one shown.
TEST_P(ProgramTabs, BothTabsChangedInOneFlushEndAsTheProgramAsked) {
    enum Op { Withdraw, Map, Destroy };
    struct Step {
        Op op;
        size_t tab;
    };
    const struct {
        const char* name;
        std::vector<Step> steps;
    } cases[] = {
        {"hidden-then-shown", {{Withdraw, 0}, {Withdraw, 1}}},
        {"shown-then-hidden", {{Withdraw, 1}, {Withdraw, 0}}},
        {"both-hidden-mapped", {{Withdraw, 0}, {Withdraw, 1}, {Map, 0}}},
        {"both-shown-mapped", {{Withdraw, 0}, {Withdraw, 1}, {Map, 1}}},
        {"hidden-remapped", {{Withdraw, 0}, {Map, 0}}},
        {"shown-remapped", {{Withdraw, 1}, {Map, 1}}},
        {"hidden-destroyed", {{Destroy, 0}, {Withdraw, 1}}},
        {"shown-destroyed", {{Withdraw, 0}, {Destroy, 1}}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        const auto ws = tabs(k.name, 2);
        ASSERT_EQ(ws.size(), 2u);
        ASSERT_TRUE(wait_until([&] { return unmapped(conn(), ws[0]) && viewable(conn(), ws[1]); })) << log();
        std::map<xcb_window_t, Last> last{{ws[0], Last::Mapped}, {ws[1], Last::Mapped}};
        for (const Step& s : k.steps) {
            const xcb_window_t w = ws[s.tab];
            switch (s.op) {
            case Withdraw: withdraw(oc, w); last[w] = Last::Withdrawn; break;
            case Map: xcb_map_window(oc, w); last[w] = Last::Mapped; break;
            case Destroy: xcb_destroy_window(oc, w); last[w] = Last::Destroyed; break;
            }
        }
        xcb_flush(oc);
        ends_as_asked(last);
        clear(last);
    }
}

// Hundreds of maps and withdrawals of a frame's tabs sent at once: each tab
// ends as its program last asked, and the manager still frames a new window.
TEST_P(ProgramTabs, AStormOfMapsAndWithdrawalsOverTabsEndsAsAsked) {
    const auto ws = tabs("storm", 6);
    ASSERT_EQ(ws.size(), 6u);
    std::map<xcb_window_t, Last> last;
    for (xcb_window_t w : ws) last[w] = Last::Mapped;
    for (size_t k = 0; k < 600; ++k) {
        const xcb_window_t mapped = ws[k % ws.size()], withdrawn = ws[(k * 5 + 3) % ws.size()];
        xcb_map_window(oc, mapped);
        last[mapped] = Last::Mapped;
        withdraw(oc, withdrawn);
        last[withdrawn] = Last::Withdrawn;
    }
    // Half of them end mapped.
    for (size_t i = 0; i < ws.size(); ++i) {
        if (i % 2) {
            withdraw(oc, ws[i]);
            last[ws[i]] = Last::Withdrawn;
        } else {
            xcb_map_window(oc, ws[i]);
            last[ws[i]] = Last::Mapped;
        }
    }
    xcb_flush(oc);
    ends_as_asked(last);
    xcb_window_t after = stated_window(oc, "after-storm", 400, 300, 200, 100, {});
    xcb_map_window(oc, after);
    xcb_flush(oc);
    EXPECT_EQ(framed("after-storm").first, after) << log();
}

INSTANTIATE_TEST_SUITE_P(Editions, ProgramTabs,
                         ::testing::Values(Edition{"same_class", false, "auto-group = \"same-class\"\n"},
                                           Edition{"sofara", true, ""}),
                         [](const auto& info) { return std::string(info.param.name); });

// Tk withdraws two toplevels with XWithdrawWindow in one command, in either
// order: the one made second is the tab shown. Both end withdrawn, over
// several rounds of being shown again together.
TEST_F(TabsTest, TkWithdrawingBothTabsOfAFrameLeavesBothWithdrawn) {
    start_wm("auto-group = \"same-class\"\n");
    for (bool hidden_first : {true, false}) {
        SCOPED_TRACE(hidden_first ? "hidden first" : "shown first");
        const std::string one = hidden_first ? "tk-hidden-first" : "tk-shown-first", two = one + "-b";
        TkWindow tk(*x, one, "300x200+100+100");
        const xcb_window_t a = framed(one).first;
        tk.tcl("toplevel .b -class Tk; wm title .b " + two + "; wm geometry .b 300x200+150+150");
        const xcb_window_t b = framed(two).first;
        ASSERT_TRUE(a && b);
        for (int round = 0; round < 4; ++round) {
            SCOPED_TRACE(round);
            ASSERT_TRUE(wait_until([&] {
                auto frame = parent_of(conn(), b);
                return frame && frame != root() && parent_of(conn(), a) == frame && viewable(conn(), b);
            })) << "not tabs of one frame, the second shown\n" << x->log_text();
            tk.tcl(hidden_first ? "wm withdraw .; wm withdraw .b" : "wm withdraw .b; wm withdraw .");
            std::string why;
            EXPECT_TRUE(wait_until([&] {
                return (why = left_as_asked(conn(), {{a, Last::Withdrawn}, {b, Last::Withdrawn}})).empty();
            })) << why << "\n" << x->log_text();
            if (round < 3) tk.tcl("wm deiconify .; wm deiconify .b");
        }
    }
}

}  // namespace
}  // namespace halvane::e2e
