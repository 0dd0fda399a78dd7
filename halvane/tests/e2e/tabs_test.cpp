// Tabbed groups and window rules with real xterms: automatic grouping by
// class, a hidden tab's withdrawal, closing the shown tab, a restart, and the
// rules a new window meets.
#include <algorithm>

#include <xcb/xcb.h>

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
    // Presses the detach key (Super+d) and waits until `tab` shows in a frame
    // of its own, not `from`: gives that frame, 0 when it never does.
    xcb_window_t detach(xcb_window_t tab, xcb_window_t from) {
        EXPECT_EQ(x->run({"xdotool", "key", "super+d"}).status, 0);
        xcb_window_t own = 0;
        EXPECT_TRUE(wait_until([&] {
            auto p = parent_of(conn(), tab);
            if (!p || *p == from || *p == root() || !viewable(conn(), tab)) return false;
            own = *p;
            return true;
        })) << x->log_text();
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

}  // namespace
}  // namespace halvane::e2e
