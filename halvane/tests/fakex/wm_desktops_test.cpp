// Desktops and monitor sets against the recording fake: what a switch maps,
// unmaps, publishes and focuses; moving groups between desktops and monitors;
// sticky groups; RandR refreshes that fold and unfold a monitor's desktops.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "icccm.h"
#include "support/fake_wm.h"
#include "support/trace.h"

namespace halvane::wm {
namespace {

using halvane::testing::count_prefix;
using halvane::testing::in_order;

// Helpers over FakeWmTest: a second managed window, the mapped state the fake records, RandR
// monitors built to order, and panels that reserve space with a partial strut.
class DesktopsTest : public FakeWmTest {
protected:
    x::Window second() { return managed({0, 24, 600, 50, 400, 300, 0}); }
    // Reads the fake's record, so it reflects the last map or unmap request the manager sent.
    bool mapped(x::Window w) { return fake->windows.at(w).mapped; }
    // A 1920x1080 monitor RandR lists.
    x::RandrMonitor monitor(std::string_view name, int16_t x, bool primary, int16_t y = 0) {
        // Fields left unset, such as the output list, keep their defaults. A monitor with no
        // outputs is never filtered out as unplugged.
        x::RandrMonitor m;
        m.name = fake->atom(name);
        m.primary = primary;
        m.x = x;
        m.y = y;
        m.width = 1920;
        m.height = 1080;
        return m;
    }
    // A panel laid out along a top edge, reserving `top` rows over [left, right].
    void panel_reserves_top(int16_t x, int16_t y, uint32_t top, uint32_t left, uint32_t right) {
        // The panel window is marked mapped directly on the fake rather than through a map
        // request.
        x::Window panel = fake->add_window({0, 24, x, y, 1920, 36, 0});
        fake->windows.at(panel).mapped = true;
        // In the EWMH layout the third value is the top strut and the ninth and tenth are its
        // start and end x.
        fake->set_property32(panel, fake->atom("_NET_WM_STRUT_PARTIAL"), x::atom::CARDINAL,
                             {0, 0, top, 0, 0, 0, 0, 0, left, right, 0, 0});
        // The manager reads the strut on the PropertyNotify, and end_batch applies the resulting
        // work-area change.
        ASSERT_TRUE(wm->handle_event(x::PropertyNotifyEvent{panel, fake->atom("_NET_WM_STRUT_PARTIAL"), 0, 0}));
        ASSERT_TRUE(wm->end_batch());
    }
    using Place = std::pair<int, int>;
    Place at(x::Window w) { return {group_of(w).x, group_of(w).y}; }
};

TEST_F(DesktopsTest, SwitchingShowsTheDesktopAndFocusesItsTopGroup) {
    x::Window a = managed();
    x::Window b = second();
    // b was managed last and holds the focus.
    ASSERT_EQ(wm->focused, b);
    fake->clear_log();
    // Desktop 1 is not shown, so b's group is published there, its frame is unmapped, and the
    // focus falls back to a.
    ASSERT_TRUE(wm->move_group_to_desktop(b, 1));
    ASSERT_TRUE(wm->end_batch());
    std::string fa = hex(frame_of(a)), fb = hex(frame_of(b));
    EXPECT_TRUE(in_order(fake->requests(), {
        "ChangeProperty Replace " + hex(b) + " _NET_WM_DESKTOP CARDINAL 32 [1]",
        "UnmapWindow " + fb,
        "SetInputFocus " + hex(a),
    }));
    EXPECT_EQ(wm->focused, a) << "the focus left the window that went away";
    EXPECT_EQ(count_prefix(fake->requests(), "ConfigureWindow"), 0u) << "one monitor: nothing moves";
    EXPECT_EQ(count_prefix(fake->requests(), "ChangeProperty Replace 0x100 _NET_CLIENT_LIST"), 0u)
        << "a list that did not change is not written again";

    fake->clear_log();
    log_lines.clear();
    ASSERT_TRUE(wm->switch_desktop(1));
    ASSERT_TRUE(wm->end_batch());
    // The new current desktop is published first, then one QueryTree gives the stacking order,
    // then the old desktop is hidden, the new one shown and its top group focused.
    EXPECT_TRUE(in_order(fake->requests(), {
        "ChangeProperty Replace 0x100 _NET_CURRENT_DESKTOP CARDINAL 32 [1]",
        "QueryTree 0x100",
        "UnmapWindow " + fa,
        "MapWindow " + fb,
        "SetInputFocus " + hex(b),
    }));
    EXPECT_EQ(count_prefix(fake->requests(), "QueryTree"), 1u) << "one stacking order serves frames and focus";
    EXPECT_TRUE(logged("switched to desktop 1 (set 0)"));
    EXPECT_FALSE(mapped(frame_of(a)));
    EXPECT_TRUE(mapped(frame_of(b)));

    // The current desktop again, or one past the count: nothing at all.
    fake->clear_log();
    log_lines.clear();
    // Desktop 1 is already current. With four desktops (0 to 3), 4 is out of range for both the
    // switch and the move.
    ASSERT_TRUE(wm->switch_desktop(1));
    ASSERT_TRUE(wm->end_batch());
    ASSERT_TRUE(wm->switch_desktop(4));
    ASSERT_TRUE(wm->end_batch());
    ASSERT_TRUE(wm->move_group_to_desktop(b, 4));
    ASSERT_TRUE(wm->end_batch());
    EXPECT_TRUE(fake->requests().empty());
    EXPECT_TRUE(log_lines.empty());

    // A desktop without groups parks the keys on the manager's own window.
    fake->clear_log();
    // Desktop 3 holds no group. The keys go to focus_park, and _NET_ACTIVE_WINDOW is published as
    // None (0x0).
    ASSERT_TRUE(wm->switch_desktop(3));
    ASSERT_TRUE(wm->end_batch());
    EXPECT_TRUE(in_order(fake->requests(), {
        "SetInputFocus " + hex(wm->focus_park),
        "ChangeProperty Replace 0x100 _NET_ACTIVE_WINDOW WINDOW 32 [0x0]",
    }));
    EXPECT_FALSE(wm->focused);
}

TEST_F(DesktopsTest, SwitchHidesFromTheBottomUpThenShowsFromTheTopDown) {
    // Six groups, alternately on desktops 0 and 1, then restacked so the
    // stack differs from the order they were made in.
    std::vector<x::Window> w;
    // Six windows 40 px apart, from x 20 to x 220.
    for (int16_t i = 0; i < 6; ++i) w.push_back(managed({0, 24, int16_t(40 * i + 20), 50, 400, 300, 0}));
    // Windows 1, 3 and 5 go to desktop 1; windows 0, 2 and 4 stay on desktop 0.
    for (size_t i = 1; i < w.size(); i += 2) ASSERT_TRUE(wm->move_group_to_desktop(w[i], 1));
    // Starting from the creation order 0 1 2 3 4 5 (bottom to top), raising 4 gives 0 1 2 3 5 4,
    // raising 1 gives 0 2 3 5 4 1, and raising 0 gives 2 3 5 4 1 0.
    for (size_t i : {4u, 1u, 0u}) ASSERT_TRUE(wm->raise_group(w[i]));
    ASSERT_TRUE(wm->end_batch());
    // Bottom to top now: 2 3 5 4 1 0.
    fake->clear_log();
    ASSERT_TRUE(wm->switch_desktop(1));
    ASSERT_TRUE(wm->end_batch());
    auto f = [&](size_t i) { return hex(frame_of(w[i])); };
    std::vector<std::string> frames;
    // Keeps only the first two words of each matching line (for example "UnmapWindow 0x…"), so the
    // property line shrinks to "ChangeProperty Replace".
    for (const auto& line : fake->requests())
        if (line.starts_with("MapWindow") || line.starts_with("UnmapWindow") ||
            line.starts_with("ChangeProperty Replace 0x100 _NET_CURRENT_DESKTOP"))
            frames.push_back(line.substr(0, line.find(' ', line.find(' ') + 1)));
    // Desktop 0's frames in stacking order bottom up are 2, 4, 0. Desktop 1's frames top down are
    // 1, 5, 3.
    EXPECT_EQ(frames, (std::vector<std::string>{"ChangeProperty Replace", "UnmapWindow " + f(2),
                                                "UnmapWindow " + f(4), "UnmapWindow " + f(0), "MapWindow " + f(1),
                                                "MapWindow " + f(5), "MapWindow " + f(3)}))
        << "published first; the old desktop hidden bottom up, the new one shown top down, one request a frame";
    EXPECT_EQ(wm->focused, w[1]) << "the top group of the new desktop";
}

TEST_F(DesktopsTest, CyclingPassesOverHiddenDesktops) {
    // Desktop 1 is hidden from cycling only.
    wm->config.desktops.hidden = {1};
    managed();
    std::vector<uint64_t> seen;
    // Four forward steps from 0 give 2 (1 is skipped), 3, 0 (wrapping past the last desktop), then
    // 2.
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(wm->cycle_desktop(true));
        ASSERT_TRUE(wm->end_batch());
        // set_desktops[0] is the desktop the primary set shows.
        seen.push_back(wm->set_desktops[0]);
    }
    EXPECT_EQ(seen, (std::vector<uint64_t>{2, 3, 0, 2}));
    // Going back from 2 skips the hidden 1 and lands on 0.
    ASSERT_TRUE(wm->cycle_desktop(false));
    ASSERT_TRUE(wm->end_batch());
    EXPECT_EQ(wm->set_desktops[0], 0u);
    // Hidden desktops are still reached by name.
    ASSERT_TRUE(wm->switch_desktop(1));
    ASSERT_TRUE(wm->end_batch());
    EXPECT_EQ(wm->set_desktops[0], 1u);
}

TEST_F(DesktopsTest, StickyGroupsShowEverywhereAndComeBackToTheCurrentDesktop) {
    x::Window a = managed();
    fake->clear_log();
    // Sticky puts the group on STICKY, which is published as 4294967295 (0xFFFFFFFF, the EWMH
    // value for all desktops). It also adds the STICKY state atom and maps the frame.
    ASSERT_TRUE(wm->toggle_sticky(a));
    ASSERT_TRUE(wm->end_batch());
    EXPECT_EQ(wm->group_of_window(a)->desktop, STICKY);
    EXPECT_TRUE(in_order(fake->requests(), {
        "ChangeProperty Replace " + hex(a) + " _NET_WM_DESKTOP CARDINAL 32 [4294967295]",
        "ChangeProperty Replace " + hex(a) + " _NET_WM_STATE ATOM 32 [_NET_WM_STATE_STICKY]",
        "MapWindow " + hex(frame_of(a)),
    }));
    // The last desktop visited is 1, so unsticking puts the group on desktop 1, the current one.
    for (uint64_t d : {2u, 3u, 1u}) {
        ASSERT_TRUE(wm->switch_desktop(d));
        ASSERT_TRUE(wm->end_batch());
        EXPECT_TRUE(mapped(frame_of(a))) << "desktop " << d;
        EXPECT_EQ(wm->focused, a) << "a sticky group keeps the focus";
    }
    ASSERT_TRUE(wm->toggle_sticky(a));
    ASSERT_TRUE(wm->end_batch());
    EXPECT_EQ(wm->group_of_window(a)->desktop, 1u);
    // Only the sticky state was set, so _NET_WM_STATE ends up empty.
    EXPECT_EQ(fake->property(a, fake->atom("_NET_WM_STATE"))->value.size(), 0u);
}

TEST_F(DesktopsTest, DesktopCountIsPublishedOnlyWhenItChanges) {
    managed();
    // Hiding the last desktop, 3, drops it from the published count, which goes from 4 to 3.
    wm->config.desktops.hidden = {3};
    fake->clear_log();
    // The count brings the root's dependent properties with it. The viewport holds one (0, 0) pair
    // for each counted desktop: 3 pairs, 6 values.
    ASSERT_TRUE(wm->publish_desktop_count());
    ASSERT_TRUE(wm->end_batch());
    EXPECT_TRUE(in_order(fake->requests(), {
        "ChangeProperty Replace 0x100 _NET_NUMBER_OF_DESKTOPS CARDINAL 32 [3]",
        "ChangeProperty Replace 0x100 _NET_CURRENT_DESKTOP CARDINAL 32 [0]",
        "ChangeProperty Replace 0x100 _NET_DESKTOP_VIEWPORT CARDINAL 32 [0, 0, 0, 0, 0, 0]",
        "ChangeProperty Replace 0x100 _NET_SHOWING_DESKTOP CARDINAL 32 [0]",
    }));
    fake->clear_log();
    // The count is unchanged, so nothing is written again.
    ASSERT_TRUE(wm->publish_desktop_count());
    ASSERT_TRUE(wm->end_batch());
    EXPECT_TRUE(fake->requests().empty());
    // The hidden last desktop shown anyway is published as the last counted one.
    ASSERT_TRUE(wm->switch_desktop(3));
    ASSERT_TRUE(wm->end_batch());
    EXPECT_EQ(wm->published_current_desktop(), 2u);
}

// Two monitors: eDP-1 (primary) and HDMI-1 to its right, whose block holds
// desktops 4 and 5 (5 and 6 in files and messages).
class MonitorSetsTest : public DesktopsTest {
protected:
    // Six desktops, and HDMI-1's set starts at desktop 4 and holds 2 desktops (4 and 5, logged
    // one-based as 5-6). normalise_desktop_sets runs after the config change, before the monitors
    // are refreshed. Only the request log is cleared, so tests can still check the log lines
    // written during setup.
    void SetUp() override {
        DesktopsTest::SetUp();
        wm->config.desktops.count = 6;
        wm->config.desktops.monitor_sets = {{"HDMI-1", 4, 2}};
        wm->normalise_desktop_sets();
        wm->extensions.randr = true;
        plug(true);
        ASSERT_TRUE(wm->refresh_monitors());
        ASSERT_TRUE(wm->end_batch());
        fake->clear_log();
    }
    // eDP-1 sits at the origin as primary, with HDMI-1 optionally at x 1920 to its right.
    void plug(bool hdmi) {
        fake->monitors = {monitor("eDP-1", 0, true)};
        if (hdmi) fake->monitors.push_back(monitor("HDMI-1", 1920, false));
    }
    // x 2020 is 100 px into HDMI-1, the same offset managed() has on eDP-1.
    x::Window on_hdmi() { return managed({0, 24, 2020, 50, 400, 300, 0}); }
};

TEST_F(MonitorSetsTest, EachMonitorSwitchesOnItsOwn) {
    // The "*" marks the primary monitor.
    EXPECT_TRUE(logged("monitors (2): eDP-1* 1920x1080+0+0, HDMI-1 1920x1080+1920+0"));
    EXPECT_TRUE(logged("[[workspaces.monitor]] HDMI-1: output present; desktops 5-6 now independent"));
    // One flag per set: set 0 is the primary's, set 1 is HDMI-1's.
    EXPECT_EQ(wm->set_present, (std::vector<bool>{true, true}));
    x::Window a = managed();
    x::Window b = on_hdmi();
    EXPECT_EQ(wm->group_of_window(a)->desktop, 0u);
    EXPECT_EQ(wm->group_of_window(b)->desktop, 4u) << "a new window takes the desktop of the set under it";
    EXPECT_EQ(wm->active_set, 1u) << "focusing b made its set active";

    fake->clear_log();
    // Desktop 5 belongs to set 1, so only that set changes. b, on 4, is hidden and a is left
    // alone.
    ASSERT_TRUE(wm->switch_desktop(5));
    ASSERT_TRUE(wm->end_batch());
    EXPECT_EQ(count_prefix(fake->requests(), "UnmapWindow " + hex(frame_of(a))), 0u);
    EXPECT_TRUE(mapped(frame_of(a))) << "the primary monitor keeps its desktop";
    EXPECT_FALSE(mapped(frame_of(b)));
    // set_desktops holds the desktop each set shows, indexed by set.
    EXPECT_EQ(wm->set_desktops, (std::vector<uint64_t>{0, 5}));
    EXPECT_TRUE(logged("switched to desktop 5 (set 1)"));
    EXPECT_EQ(wm->focused, std::nullopt) << "nothing shown on HDMI-1's desktop";

    // Switching to the desktop the other set shows only makes that set active.
    fake->clear_log();
    // Set 0 already shows desktop 0, so only the active set changes. Desktop 0 is published and a
    // is focused, with no map or unmap.
    ASSERT_TRUE(wm->switch_desktop(0));
    ASSERT_TRUE(wm->end_batch());
    EXPECT_EQ(wm->active_set, 0u);
    // No frame is mapped or unmapped; only the pager strips are repainted.
    for (x::Window f : {frame_of(a), frame_of(b)}) {
        EXPECT_EQ(count_prefix(fake->requests(), "MapWindow " + hex(f)), 0u);
        EXPECT_EQ(count_prefix(fake->requests(), "UnmapWindow " + hex(f)), 0u);
    }
    EXPECT_TRUE(in_order(fake->requests(), {"ChangeProperty Replace 0x100 _NET_CURRENT_DESKTOP CARDINAL 32 [0]",
                                            "SetInputFocus " + hex(a)}));
}

TEST_F(MonitorSetsTest, AGroupSentToAnotherSetsDesktopMovesToItsMonitor) {
    x::Window a = managed();
    fake->clear_log();
    // Desktop 5 belongs to set 1, so the group moves onto HDMI-1 at the same offset (100 becomes
    // 2020). Set 1 shows 4, so the frame is then unmapped.
    ASSERT_TRUE(wm->move_group_to_desktop(a, 5));
    ASSERT_TRUE(wm->end_batch());
    const Group& g = group_of(a);
    EXPECT_EQ(g.x, 2020);
    EXPECT_EQ(g.y, 50);
    EXPECT_TRUE(in_order(fake->requests(), {
        "ConfigureWindow " + hex(frame_of(a)) + " x=2020 y=50",
        "ChangeProperty Replace " + hex(a) + " _NET_WM_DESKTOP CARDINAL 32 [5]",
        "UnmapWindow " + hex(frame_of(a)),
    }));
    EXPECT_EQ(wm->active_set, 0u) << "moving a group does not switch sets";

    // Dragged back over the primary monitor it takes the primary's desktop.
    group_of(a).x = 100;
    // The group's position is back on eDP-1, so it takes set 0's shown desktop, 0, and is mapped.
    ASSERT_TRUE(wm->adopt_set_desktop(wm->group_id_of(a).value()));
    ASSERT_TRUE(wm->end_batch());
    EXPECT_EQ(group_of(a).desktop, 0u);
    EXPECT_TRUE(logged("moved onto set 0: adopting desktop 0"));
    EXPECT_TRUE(mapped(frame_of(a)));
}

TEST_F(MonitorSetsTest, MoveToMonitorCarriesTheGroupAndItsDesktop) {
    x::Window a = managed();
    fake->clear_log();
    // The next monitor after eDP-1 is HDMI-1. The group joins the desktop set 1 shows (4), that
    // set becomes active, and the pointer is warped to the frame's centre: 2020 + 404/2 = 2222 and
    // 50 + 330/2 = 215.
    ASSERT_TRUE(wm->move_to_monitor(a, MonitorTarget::next()));
    ASSERT_TRUE(wm->end_batch());
    EXPECT_EQ(group_of(a).x, 2020);
    EXPECT_EQ(group_of(a).desktop, 4u);
    EXPECT_EQ(wm->active_set, 1u);
    EXPECT_TRUE(in_order(fake->requests(), {
        "ConfigureWindow " + hex(frame_of(a)) + " x=2020 y=50",
        "ChangeProperty Replace " + hex(a) + " _NET_WM_DESKTOP CARDINAL 32 [4]",
        "MapWindow " + hex(frame_of(a)),
        "ChangeProperty Replace 0x100 _NET_CURRENT_DESKTOP CARDINAL 32 [4]",
        "WarpPointer src=0x0 dst=0x100 0,0 0x0 to 2222,215",
    }));
    fake->clear_log();
    log_lines.clear();
    // An unknown name is logged and sends nothing.
    ASSERT_TRUE(wm->move_to_monitor(a, MonitorTarget::named("DP-9")));
    ASSERT_TRUE(wm->end_batch());
    EXPECT_TRUE(fake->requests().empty());
    EXPECT_TRUE(logged("move-to-monitor: no such monitor Named(\"DP-9\")"));
    // Index 1 is HDMI-1, where a already is.
    ASSERT_TRUE(wm->move_to_monitor(a, MonitorTarget::at(1)));
    ASSERT_TRUE(wm->end_batch());
    EXPECT_TRUE(fake->requests().empty()) << "already there";
}

TEST_F(MonitorSetsTest, AMaximizedGroupRefitsOnTheNewMonitorWithItsRestoreRectangle) {
    x::Window a = managed();
    // While maximized, `maximized` holds the frame rectangle to restore to.
    ASSERT_TRUE(wm->set_maximized(a, true));
    ASSERT_TRUE(wm->end_batch());
    ASSERT_EQ(group_of(a).maximized, (Rect{100, 50, 404, 330}));
    // Desktop 4 belongs to HDMI-1's set. The restore rectangle is shifted by 1920 (100 becomes
    // 2020), and the group fills HDMI-1 at (1920, 0).
    ASSERT_TRUE(wm->move_group_to_desktop(a, 4));
    ASSERT_TRUE(wm->end_batch());
    const Group& g = group_of(a);
    EXPECT_EQ(g.maximized, (Rect{2020, 50, 404, 330}));
    EXPECT_EQ((Rect{g.x, g.y, g.width, g.height}), (Rect{1920, 0, 1920, 1080}));

    // Moved by target, it is restored first and arrives at its own size.
    ASSERT_TRUE(wm->move_to_monitor(a, MonitorTarget::at(0)));
    ASSERT_TRUE(wm->end_batch());
    EXPECT_FALSE(group_of(a).maximized);
    EXPECT_EQ((Rect{g.x, g.y, g.width, g.height}), (Rect{100, 50, 404, 330}));
    EXPECT_EQ(g.desktop, 0u);
}

TEST_F(MonitorSetsTest, UnpluggingFoldsTheDesktopsAndPluggingUnfoldsThem) {
    x::Window a = managed();
    x::Window b = on_hdmi();
    // Set 1 shows 5 and b is moved there, so b stays shown and set 1 is active.
    ASSERT_TRUE(wm->switch_desktop(5));
    ASSERT_TRUE(wm->end_batch());
    ASSERT_TRUE(wm->move_group_to_desktop(b, 5));
    ASSERT_TRUE(wm->end_batch());
    ASSERT_EQ(wm->active_set, 1u);

    plug(false);
    fake->clear_log();
    log_lines.clear();
    // An empty RandR event is enough to make the manager enumerate the monitors again.
    ASSERT_TRUE(wm->handle_randr({}));
    ASSERT_TRUE(wm->end_batch());
    EXPECT_TRUE(logged("monitors (1): eDP-1* 1920x1080+0+0"));
    EXPECT_TRUE(logged("[[workspaces.monitor]] HDMI-1: output gone; desktops 5-6 folded into the primary"));
    // b's 100 px offset from HDMI-1's left edge (2020 - 1920) is kept on eDP-1.
    EXPECT_EQ(group_of(b).x, 100) << "same offset on the primary monitor";
    EXPECT_EQ(group_of(b).desktop, 5u);
    EXPECT_FALSE(mapped(frame_of(b))) << "shown only while the primary set shows desktop 5";
    EXPECT_TRUE(mapped(frame_of(a)));
    EXPECT_EQ(wm->active_set, 0u);
    // The root geometry and work area are republished for the single monitor before the frame
    // moves. The current desktop reverts to 0 because set 0 is now the active set.
    EXPECT_TRUE(in_order(fake->requests(), {
        "ChangeProperty Replace 0x100 _NET_DESKTOP_GEOMETRY CARDINAL 32 [1920, 1080]",
        "ChangeProperty Replace 0x100 _NET_WORKAREA CARDINAL 32 [0, 0, 1920, 1080,",
        "ConfigureWindow " + hex(frame_of(b)) + " x=100 y=50",
        "ChangeProperty Replace 0x100 _NET_CURRENT_DESKTOP CARDINAL 32 [0]",
    }));
    // The folded desktop with a group is reached from the primary set.
    ASSERT_TRUE(wm->switch_desktop(5));
    ASSERT_TRUE(wm->end_batch());
    EXPECT_TRUE(mapped(frame_of(b)));
    EXPECT_EQ(wm->set_desktops[0], 5u);

    // An identical enumeration changes and logs nothing.
    fake->clear_log();
    log_lines.clear();
    ASSERT_TRUE(wm->refresh_monitors());
    ASSERT_TRUE(wm->end_batch());
    EXPECT_TRUE(log_lines.empty());
    EXPECT_EQ(count_prefix(fake->requests(), "ChangeProperty"), 0u);

    // Back while the primary set shows its desktop: HDMI-1 takes it over.
    plug(true);
    ASSERT_TRUE(wm->handle_randr({}));
    ASSERT_TRUE(wm->end_batch());
    EXPECT_TRUE(logged("[[workspaces.monitor]] HDMI-1: output present; desktops 5-6 now independent"));
    EXPECT_EQ(wm->set_desktops, (std::vector<uint64_t>{0, 5}));
    EXPECT_EQ(group_of(b).x, 2020);
    EXPECT_TRUE(mapped(frame_of(b)));
    EXPECT_TRUE(mapped(frame_of(a)));
}

// The active set is the set of the monitor that holds the focused window
// after every cause. A monitor change that hides the focused window hands
// the focus on by the fallback, on the monitor the user is working on; one
// that shows a window again moves no focus by itself.
TEST_F(MonitorSetsTest, TheActiveSetFollowsTheFocusThroughEveryCause) {
    x::Window a = managed();
    x::Window b = on_hdmi();
    // A button-1 press whose event window is the client.
    auto click = [&](x::Window w) {
        x::InputEvent press;
        press.kind = x::InputEvent::Kind::ButtonPress;
        press.detail = 1;
        press.root = wm->root;
        press.event = w;
        ASSERT_TRUE(wm->handle_event(press));
    };
    auto randr = [&](bool hdmi) {
        plug(hdmi);
        ASSERT_TRUE(wm->handle_randr({}));
    };
    // `focused` 0 stands for no focus. `current` is the value expected on the root.
    struct Step {
        const char* name;
        std::function<void()> act;
        x::Window focused;
        size_t set;
        uint32_t current;  // _NET_CURRENT_DESKTOP
    };
    // Each step acts on the state the previous steps left.
    const Step steps[] = {
        {"a click on a", [&] { click(a); }, a, 0, 0},
        {"an activation of b",
         [&] { ASSERT_TRUE(wm->handle_event(x::ClientMessageEvent{32, b, fake->atom("_NET_ACTIVE_WINDOW"), {2}})); }, b,
         1, 4},
        {"a FocusIn another client caused on a",
         [&] {
             // The sequence comes after the manager's last focus request, so the FocusIn counts as
             // caused by another client.
             ASSERT_TRUE(wm->handle_event(x::FocusInEvent{a, x::focus_detail::NONLINEAR, x::focus_mode::NORMAL,
                                                          fake->last_focus_sequence() + 1}));
         },
         a, 0, 0},
        {"b clicked again", [&] { click(b); }, b, 1, 4},
        {"HDMI-1 off: b's desktop folds away, the focus goes on to a", [&] { randr(false); }, a, 0, 0},
        {"HDMI-1 on: b is shown again and takes nothing", [&] { randr(true); }, a, 0, 0},
        {"HDMI-1 off again", [&] { randr(false); }, a, 0, 0},
        {"a pager's switch to b's folded desktop", [&] { ASSERT_TRUE(wm->switch_desktop(4)); }, b, 0, 4},
        {"a click on b there", [&] { click(b); }, b, 0, 4},
        {"HDMI-1 on: b goes with its desktop, keeping the keys and making its set active", [&] { randr(true); }, b, 1,
         4},
        {"desktop-next then switches HDMI-1", [&] { ASSERT_TRUE(wm->cycle_desktop(true)); }, 0, 1, 5},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.act();
        ASSERT_TRUE(wm->end_batch());
        // A zero window in the table means nothing is focused.
        EXPECT_EQ(wm->focused, step.focused ? std::optional(step.focused) : std::nullopt);
        EXPECT_EQ(wm->active_set, step.set);
        EXPECT_EQ(wm->published_current_desktop(), step.current);
        // The property holds one 32-bit little-endian value. Every current value here is below
        // 256, so only the first byte is non-zero.
        EXPECT_EQ(fake->property(wm->root, fake->atom("_NET_CURRENT_DESKTOP"))->value,
                  (std::vector<uint8_t>{uint8_t(step.current), 0, 0, 0}));
        // The focused window, or a when nothing is focused, must be shown.
        EXPECT_TRUE(mapped(frame_of(wm->focused.value_or(a))));
    }
    EXPECT_TRUE(mapped(frame_of(a))) << "desktop-next switched HDMI-1, not eDP-1";
    EXPECT_FALSE(mapped(frame_of(b)));
    // The last step moved set 1 from 4 to 5, where nothing is, so b is hidden and a stays shown.
    EXPECT_EQ(wm->set_desktops, (std::vector<uint64_t>{0, 5}));
}

// The focused window a, on eDP-1 with a2, leaves it for HDMI-1 by each way a
// group moves between monitors: it joins the desktop HDMI-1's set shows (a
// sticky one stays sticky), keeps the focus, and that set becomes the active
// one. desktop-next then switches HDMI-1, leaving a2 shown on eDP-1.
enum class Cause {
    // Each value is one way a group can leave eDP-1 for HDMI-1.
    SuperDrag,
    TitleBarDrag,
    ResizeDrag,
    MoveResizeMessage,
    ConfigureRequest,
    FrameConfigureRequest,
    DesktopMessage,
    MoveToMonitor,
    MoveBy,
    MonitorChange,
    StickySuperDrag,
};
struct CrossingCase {
    const char* name;
    Cause cause;
};
// Lets gtest print the parameter by its name.
void PrintTo(const CrossingCase& c, std::ostream* os) { *os << c.name; }

class CrossingTest : public MonitorSetsTest, public ::testing::WithParamInterface<CrossingCase> {
protected:
    // Button1Mask in the X core protocol's key-and-button state.
    static constexpr uint16_t BUTTON1 = 0x100;
    // Builds an event for button 1 with a fixed time. The caller sets child and the event-relative
    // position where it needs them.
    x::InputEvent pointer(x::InputEvent::Kind kind, x::Window event, int px, int py, uint16_t state) {
        x::InputEvent ev;
        ev.kind = kind;
        ev.detail = 1;
        ev.root = wm->root;
        ev.event = event;
        ev.root_x = int16_t(px);
        ev.root_y = int16_t(py);
        ev.state = state;
        ev.time = 1000;
        return ev;
    }
    // A press at (px, py) on `event` (the root with `child`), moved in steps
    // by (dx, dy) and released there, each step a batch of its own.
    void drag(x::Window event, x::Window child, int px, int py, int dx, int dy, uint16_t state) {
        x::InputEvent press = pointer(x::InputEvent::Kind::ButtonPress, event, px, py, state);
        press.child = child;
        // For a press on a frame, the event-relative position is measured from the group's origin.
        if (const Group* g = event == wm->root ? nullptr : wm->group_of_window(wm->managed_client_of(event).value())) {
            press.event_x = int16_t(px - g->x);
            press.event_y = int16_t(py - g->y);
        }
        wm->queue_event(press);
        ASSERT_TRUE(wm->run_batch());
        // The press must have started a drag, or the motions that follow would do nothing.
        ASSERT_TRUE(wm->drag);
        // Four motions at quarter steps. For dx 2000 they land 500, 1000, 1500 and 2000 px away,
        // each with button 1 held.
        for (int step = 1; step <= 4; ++step) {
            wm->queue_event(pointer(x::InputEvent::Kind::Motion, wm->root, px + dx * step / 4, py + dy * step / 4,
                                    uint16_t(state | BUTTON1)));
            ASSERT_TRUE(wm->run_batch());
        }
        wm->queue_event(pointer(x::InputEvent::Kind::ButtonRelease, wm->root, px + dx, py + dy,
                                uint16_t(state | BUTTON1)));
        ASSERT_TRUE(wm->run_batch());
    }
    void message(x::Window w, std::string_view type, std::array<uint32_t, 5> data) {
        ASSERT_TRUE(wm->handle_event(x::ClientMessageEvent{32, w, fake->atom(type), data}));
    }
    // Only X and Y are in the mask, so the size is untouched.
    void configure_request(x::Window w, int16_t x, int16_t y) {
        x::ConfigureRequestEvent ev;
        ev.parent = wm->root;
        ev.window = w;
        ev.x = x;
        ev.y = y;
        ev.value_mask = x::config_window::X | x::config_window::Y;
        ASSERT_TRUE(wm->handle_event(ev));
    }
    void cross(Cause cause, x::Window a) {
        const Group& g = group_of(a);
        switch (cause) {
        case Cause::SuperDrag:
        case Cause::StickySuperDrag:
            // A Mod4 press on the root, over the frame. It moves from (200, 150) to (2200, 350),
            // given a at 100,50.
            return drag(wm->root, g.frame, g.x + 100, g.y + 100, 2000, 200, x::modmask::MOD4);
        // A press 50 px in and 10 px down on the frame, with no modifier.
        case Cause::TitleBarDrag: return drag(g.frame, 0, g.x + 50, g.y + 10, 2000, 200, 0);
        case Cause::ResizeDrag: {
            // Its right edge dragged far over HDMI-1.
            const int rx = g.x + g.width - 2, ry = g.y + g.height - 2;
            ASSERT_TRUE(wm->begin_drag(a, int16_t(rx), int16_t(ry), ResizeEdges{false, true, false, true}));
            // The motion and release are queued together and run in one batch.
            wm->queue_event(pointer(x::InputEvent::Kind::Motion, wm->root, rx + 1500, ry, BUTTON1));
            wm->queue_event(pointer(x::InputEvent::Kind::ButtonRelease, wm->root, rx + 1500, ry, BUTTON1));
            ASSERT_TRUE(wm->run_batch());
            return;
        }
        // 0x300 sets x and y only. (2100, 250) lies on HDMI-1.
        case Cause::MoveResizeMessage: return message(a, "_NET_MOVERESIZE_WINDOW", {0x300, 2100, 250, 0, 0});
        case Cause::ConfigureRequest: return configure_request(a, 2100, 250);
        case Cause::FrameConfigureRequest: return configure_request(g.frame, 2100, 250);
        // Desktop 4 is the first of HDMI-1's set.
        case Cause::DesktopMessage: return message(a, "_NET_WM_DESKTOP", {4});
        case Cause::MoveToMonitor: ASSERT_TRUE(wm->move_to_monitor(a, MonitorTarget::next())); return;
        // 1920 px right takes x 100 to 2020.
        case Cause::MoveBy: ASSERT_TRUE(wm->move_group_by(a, 1920, 0)); return;
        case Cause::MonitorChange:
            plug(true);
            ASSERT_TRUE(wm->handle_randr({}));
            return;
        }
    }
};

TEST_P(CrossingTest, TheGroupJoinsTheShownDesktopAndTheActiveSetFollowsIt) {
    const Cause cause = GetParam().cause;
    // a2 sits on eDP-1's desktop 0 and b on HDMI-1. a is managed last, so it is focused.
    const x::Window a2 = managed({0, 24, 100, 600, 400, 300, 0});
    const x::Window b = on_hdmi();
    x::Window a = managed();
    // Put near eDP-1's right edge, the 1500 px stretch moves the group's middle well past 1920.
    if (cause == Cause::ResizeDrag) {
        group_of(a).x = 1400;
        ASSERT_TRUE(wm->place_frame(*wm->group_id_of(a)));
    }
    if (cause == Cause::StickySuperDrag) ASSERT_TRUE(wm->toggle_sticky(a));
    if (cause == Cause::MonitorChange) {
        // a on HDMI-1's first desktop while HDMI-1 is off: the primary set
        // shows it.
        plug(false);
        ASSERT_TRUE(wm->handle_randr({}));
        ASSERT_TRUE(wm->move_group_to_desktop(a, 4));
        ASSERT_TRUE(wm->switch_desktop(4));
    }
    ASSERT_TRUE(wm->end_batch());
    ASSERT_EQ(wm->focused, std::optional(a));
    ASSERT_EQ(wm->active_set, 0u);

    cross(cause, a);
    ASSERT_TRUE(wm->end_batch());
    // A sticky group stays sticky; any other group lands on desktop 4.
    const uint32_t desktop = cause == Cause::StickySuperDrag ? STICKY : 4u;
    EXPECT_EQ(group_of(a).desktop, desktop);
    EXPECT_EQ(fake->property(a, fake->atom("_NET_WM_DESKTOP"))->value,
              (std::vector<uint8_t>{uint8_t(desktop), uint8_t(desktop >> 8), uint8_t(desktop >> 16),
                                    uint8_t(desktop >> 24)}));
    EXPECT_GE(group_of(a).x + group_of(a).width / 2, 1920) << "a stays on eDP-1";
    EXPECT_EQ(wm->focused, std::optional(a));
    EXPECT_TRUE(mapped(frame_of(a)));
    EXPECT_EQ(wm->active_set, 1u);
    EXPECT_EQ(fake->property(wm->root, fake->atom("_NET_CURRENT_DESKTOP"))->value,
              (std::vector<uint8_t>{4, 0, 0, 0}));

    // The active set is now HDMI-1's, so cycling moves it from 4 to 5. a leaves the screen unless
    // it is sticky, while a2 on eDP-1 stays.
    ASSERT_TRUE(wm->cycle_desktop(true));
    ASSERT_TRUE(wm->end_batch());
    EXPECT_EQ(wm->set_desktops, (std::vector<uint64_t>{0, 5})) << "desktop-next switched eDP-1";
    EXPECT_TRUE(mapped(frame_of(a2)));
    EXPECT_FALSE(mapped(frame_of(b)));
    EXPECT_EQ(mapped(frame_of(a)), cause == Cause::StickySuperDrag);
}

// The name generator makes each instance's test name the cause's name.
INSTANTIATE_TEST_SUITE_P(Causes, CrossingTest,
                         ::testing::Values(CrossingCase{"SuperDrag", Cause::SuperDrag},
                                           CrossingCase{"TitleBarDrag", Cause::TitleBarDrag},
                                           CrossingCase{"ResizeDrag", Cause::ResizeDrag},
                                           CrossingCase{"MoveResizeMessage", Cause::MoveResizeMessage},
                                           CrossingCase{"ConfigureRequest", Cause::ConfigureRequest},
                                           CrossingCase{"FrameConfigureRequest", Cause::FrameConfigureRequest},
                                           CrossingCase{"DesktopMessage", Cause::DesktopMessage},
                                           CrossingCase{"MoveToMonitor", Cause::MoveToMonitor},
                                           CrossingCase{"MoveBy", Cause::MoveBy},
                                           CrossingCase{"MonitorChange", Cause::MonitorChange},
                                           CrossingCase{"StickySuperDrag", Cause::StickySuperDrag}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MonitorSetsTest, TheTrailingFoldedDesktopsLeaveTheCountWhileEmpty) {
    // With HDMI-1 gone, its desktops 4 and 5 trail the count and are empty, so the count drops
    // from 6 to 4. Plugging it back in restores 6.
    plug(false);
    ASSERT_TRUE(wm->refresh_monitors());
    ASSERT_TRUE(wm->end_batch());
    EXPECT_EQ(wm->published_desktop_count, 4u);
    plug(true);
    ASSERT_TRUE(wm->refresh_monitors());
    ASSERT_TRUE(wm->end_batch());
    EXPECT_EQ(wm->published_desktop_count, 6u);
}

TEST_F(MonitorSetsTest, DraggingPastTheOuterEdgeCarriesTheWindowToTheNextDesktop) {
    x::Window b = on_hdmi();
    fake->clear_log();
    // The pointer is at 3839, HDMI-1's last column, moving right. b goes to set 1's next desktop,
    // 5, and set 1 switches with it.
    auto carried = wm->drag_to_adjacent_desktop(b, 3839, 100, true);
    ASSERT_TRUE(carried);
    EXPECT_TRUE(*carried);
    EXPECT_EQ(group_of(b).x, 1920) << "enters at the left edge";
    EXPECT_EQ(group_of(b).desktop, 5u);
    EXPECT_EQ(wm->set_desktops[1], 5u);
    EXPECT_TRUE(mapped(frame_of(b)));
    // Moving left from HDMI-1's first column takes b back to 4, entering at the right edge: 3840 -
    // 404 = 3436.
    carried = wm->drag_to_adjacent_desktop(b, 1920, 100, false);
    ASSERT_TRUE(carried);
    EXPECT_EQ(group_of(b).x, 3840 - 404) << "enters at the right edge";
    EXPECT_EQ(group_of(b).desktop, 4u);

    // Held near its left end, the frame hangs off the outer edge, its middle
    // on no monitor: the pointer's monitor decides.
    group_of(b).x = 3800;
    carried = wm->drag_to_adjacent_desktop(b, 3839, 100, true);
    ASSERT_TRUE(carried);
    EXPECT_TRUE(*carried);
    EXPECT_EQ(group_of(b).x, 1920) << "stays on its monitor";
    EXPECT_EQ(group_of(b).desktop, 5u);
    EXPECT_EQ(wm->set_desktops, (std::vector<uint64_t>{0, 5})) << "the primary set stays where it was";
    ASSERT_TRUE(wm->drag_to_adjacent_desktop(b, 1920, 100, false));
    EXPECT_EQ(group_of(b).desktop, 4u);

    // A set with one visible desktop has nowhere to go.
    wm->config.desktops.hidden = {5};
    carried = wm->drag_to_adjacent_desktop(b, 3839, 100, true);
    ASSERT_TRUE(carried);
    EXPECT_FALSE(*carried);
}

// A laptop's eDP-1 (primary) with HDMI-1 on its left. What a monitor change
// carries off an output that went is held clear of a panel that comes later,
// also where the monitor it comes to stands in the old one's place, and
// through later changes; a window moved since is no longer held.
TEST_F(DesktopsTest, WhatAMonitorChangeCarriedStaysClearOfAPanelThatComesLater) {
    wm->extensions.randr = true;
    // eDP-1 is primary at x 1920 with HDMI-1 to its left at 0. Both test windows start on HDMI-1.
    fake->monitors = {monitor("eDP-1", 1920, true), monitor("HDMI-1", 0, false)};
    ASSERT_TRUE(wm->refresh_monitors());
    x::Window held = managed({0, 24, 300, 10, 400, 300, 0});
    x::Window moved = managed({0, 24, 900, 10, 400, 300, 0});

    // HDMI-1 goes and eDP-1 takes its place: nothing covers either window yet.
    fake->monitors = {monitor("eDP-1", 0, true)};
    ASSERT_TRUE(wm->refresh_monitors());
    ASSERT_TRUE(wm->end_batch());
    EXPECT_EQ(at(held), Place(300, 10));
    // A move by the user: x 900 becomes 1000.
    ASSERT_TRUE(wm->move_group_by(moved, 100, 0));
    // eDP-1 then moves down, as a second step of the layout: both go with it.
    fake->monitors = {monitor("eDP-1", 0, true, 100)};
    ASSERT_TRUE(wm->refresh_monitors());
    ASSERT_TRUE(wm->end_batch());
    ASSERT_EQ(at(held), Place(300, 110));
    ASSERT_EQ(at(moved), Place(1000, 110));

    // Only now does a panel lay itself out along eDP-1's top.
    panel_reserves_top(0, 100, 136, 0, 1919);
    EXPECT_EQ(at(held), Place(300, 136));
    EXPECT_EQ(at(moved), Place(1000, 110)) << "moved by its user since";
}

// HDMI-1, whose desktops are a set of their own, is made the primary: its set
// folds though no output went, and its windows are neither moved nor held
// when a panel comes onto it.
TEST_F(MonitorSetsTest, ASetFoldingWhileItsOutputStaysMovesNothing) {
    x::Window b = managed({0, 24, 2020, 10, 400, 300, 0});
    ASSERT_EQ(group_of(b).desktop, 4u);
    // The same outputs, with HDMI-1 now primary. Its set folds, logged as if the output went, yet
    // b is neither moved nor held afterwards.
    fake->monitors = {monitor("eDP-1", 0, false), monitor("HDMI-1", 1920, true)};
    ASSERT_TRUE(wm->refresh_monitors());
    ASSERT_TRUE(wm->end_batch());
    EXPECT_TRUE(logged("[[workspaces.monitor]] HDMI-1: output gone; desktops 5-6 folded into the primary"));
    EXPECT_EQ(at(b), Place(2020, 10));
    // A 36-row panel along HDMI-1's top leaves b at y 10.
    panel_reserves_top(1920, 0, 36, 1920, 3839);
    EXPECT_EQ(at(b), Place(2020, 10));
}

// A desktop window on each monitor, adopted from a manager before that put
// HDMI-1's on desktop 6 and minimized it, and a terminal: whatever is asked
// of the desktop windows, switched or folded, each stays on every desktop,
// shown, and listed once.
TEST_F(MonitorSetsTest, DesktopWindowsStayOnEveryDesktopWhateverAsksOtherwise) {
    const x::Atoms& a = wm->atoms;
    // A mapped full-monitor window typed DESKTOP. It is not managed until adopt_existing_windows
    // runs.
    auto desktop_window = [&](int16_t x0) {
        x::Window w = fake->add_window({0, 24, x0, 0, 1920, 1080, 0});
        fake->windows.at(w).mapped = true;
        fake->set_property32(w, a.NET_WM_WINDOW_TYPE, x::atom::ATOM, {a.NET_WM_WINDOW_TYPE_DESKTOP});
        return w;
    };
    const x::Window left = desktop_window(0), right = desktop_window(1920);
    // right arrives carrying state set earlier: desktop index 5, a HALVANE_GROUP record, an iconic
    // WM_STATE, and no mapping.
    fake->set_property32(right, a.NET_WM_DESKTOP, x::atom::CARDINAL, {5});
    fake->set_property32(right, a.HALVANE_GROUP, x::atom::CARDINAL, {7, 0, 1});
    fake->set_property32(right, a.WM_STATE, a.WM_STATE, {icccm::ICONIC_STATE, 0});
    fake->windows.at(right).mapped = false;
    // adopt_existing_windows takes the root's _NET_ACTIVE_WINDOW reply as its first argument.
    auto had_active = fake->get_property_request(x::FakeConn::ROOT, a.NET_ACTIVE_WINDOW, x::atom::ANY, 0, 1, false);
    ASSERT_TRUE(had_active);
    ASSERT_TRUE(wm->adopt_existing_windows(*had_active, LeftBy{true, {}, {}}));
    ASSERT_TRUE(wm->end_batch());
    // A normal window on eDP-1, desktop 0, alongside the desktop windows.
    const x::Window term = managed();

    auto message = [&](x::Window w, x::Atom type, std::array<uint32_t, 5> data) {
        return wm->handle_event(x::ClientMessageEvent{32, w, type, data});
    };
    auto randr = [&](bool hdmi) {
        plug(hdmi);
        return wm->handle_randr({});
    };
    // Each ask would move, hide or unstick a desktop window. They run in order, so each acts on
    // what the previous ones left.
    const std::vector<std::pair<std::string, std::function<Result<void>()>>> asks = {
        {"adopted", [] { return Result<void>{}; }},
        {"a pager's desktop message", [&] { return message(right, a.NET_WM_DESKTOP, {5}); }},
        {"move-to-desktop", [&] { return wm->move_group_to_desktop(left, 1); }},
        {"toggle-sticky", [&] { return wm->toggle_sticky(right); }},
        {"sticky taken off", [&] { return message(left, a.NET_WM_STATE, {0, a.NET_WM_STATE_STICKY}); }},
        {"minimize", [&] { return wm->iconify_group(left); }},
        {"a client's iconic state", [&] { return message(right, a.WM_CHANGE_STATE, {icccm::ICONIC_STATE}); }},
        {"show-desktop", [&] { return wm->set_show_desktop(true); }},
        {"show-desktop ends", [&] { return wm->set_show_desktop(false); }},
        {"the terminal sent to desktop 2", [&] { return wm->move_group_to_desktop(term, 1); }},
        {"the primary set switched", [&] { return wm->switch_desktop(1); }},
        {"HDMI-1's set switched", [&] { return wm->switch_desktop(5); }},
        {"dragged past the outer edge",
         [&]() -> Result<void> {
             // right is sticky on HDMI-1, so dragging it past the outer edge carries nothing.
             auto carried = wm->drag_to_adjacent_desktop(right, 3839, 100, true);
             if (!carried) return fail(carried.error());
             EXPECT_FALSE(*carried);
             return {};
         }},
        {"HDMI-1 gone", [&] { return randr(false); }},
        {"a folded desktop shown", [&] { return wm->switch_desktop(5); }},
        {"HDMI-1 back", [&] { return randr(true); }},
        {"HDMI-1's set switched back", [&] { return wm->switch_desktop(4); }},
    };
    // After each ask, both desktop windows must be sticky, published as 0xFFFFFFFF, not iconified,
    // mapped, never unmapped during that ask, and listed exactly once among the published clients.
    for (const auto& [what, ask] : asks) {
        SCOPED_TRACE(what);
        ASSERT_TRUE(ask());
        ASSERT_TRUE(wm->end_batch());
        for (x::Window w : {left, right}) {
            const Group& g = group_of(w);
            EXPECT_EQ(g.desktop, STICKY) << hex(w);
            EXPECT_FALSE(g.iconified) << hex(w);
            EXPECT_TRUE(mapped(g.frame)) << hex(w);
            const auto* published = fake->property(w, a.NET_WM_DESKTOP);
            ASSERT_TRUE(published && published->value.size() == 4);
            EXPECT_EQ(published->value, std::vector<uint8_t>(4, 0xFF));
            EXPECT_EQ(count_prefix(fake->requests(), "UnmapWindow " + hex(g.frame)), 0u) << hex(w);
            EXPECT_EQ(std::ranges::count(wm->published_clients, w), 1) << hex(w);
        }
        // Clearing the log makes the unmap count cover only the next ask.
        fake->clear_log();
    }
}

}  // namespace
}  // namespace halvane::wm
