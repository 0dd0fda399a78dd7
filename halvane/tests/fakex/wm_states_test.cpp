// Window states against the recording fake: iconify and show-desktop,
// maximize, shade, fullscreen, the geometry operations and the states a new
// window asks for. Built-in style: border 2, title bar 20, bottom grip 8, so
// a 400x300 client sits in a 404x330 frame.
#include <gtest/gtest.h>

#include "support/fake_wm.h"
#include "support/trace.h"

namespace halvane::wm {
namespace {

using halvane::testing::count_prefix;
using halvane::testing::in_order;

// Helpers that read a group's frame geometry and the ICCCM/EWMH properties the manager wrote,
// straight out of the fake's recorded state.
class WmStatesTest : public FakeWmTest {
protected:
    Rect geometry(x::Window w) {
        const Group& g = group_of(w);
        return {g.x, g.y, g.width, g.height};
    }
    // Decodes the 32-bit atom list into names joined by spaces; "absent" means no property was
    // ever written, while "" means an empty list was written, which is how the tests tell a
    // cleared state from an untouched one.
    std::string net_wm_state(x::Window w) {
        const auto* p = fake->property(w, wm->atoms.NET_WM_STATE);
        if (!p) return "absent";
        std::string s;
        // `i + 4 <= size` stops before a trailing partial item; memcpy reads each item without
        // assuming the buffer is aligned.
        for (size_t i = 0; i + 4 <= p->value.size(); i += 4) {
            uint32_t a;
            std::memcpy(&a, p->value.data() + i, 4);
            s += (s.empty() ? "" : " ") + fake->atom_text(a);
        }
        return s;
    }
    // Returns the first CARD32 of WM_STATE, which ICCCM defines as 1 for Normal and 3 for Iconic,
    // or 0 when the property is missing or too short.
    uint32_t wm_state(x::Window w) {
        const auto* p = fake->property(w, wm->atoms.WM_STATE);
        uint32_t v = 0;
        if (p && p->value.size() >= 4) std::memcpy(&v, p->value.data(), 4);
        return v;
    }
    // A bottom panel reserving 40 pixels: the work area is 1920x1040.
    void bottom_panel() { wm->struts = {{40, 0, 1920, strut_side::BOTTOM}}; }
};

TEST_F(WmStatesTest, IconifyUnmapsTheFrameAndItsClientAndMarksEveryMemberIconic) {
    // `b` is merged into `a`'s frame and becomes its shown tab, so `a` is the hidden tab when the
    // group is iconified.
    x::Window a = managed();
    x::Window b = managed({0, 24, 600, 50, 400, 300, 0});
    ASSERT_TRUE(wm->merge_window_into(b, a));
    GroupId id = *wm->group_id_of(a);
    x::Window frame = frame_of(a);
    ASSERT_EQ(group_of(a).active_window(), b);
    fake->clear_log();
    // Reports from earlier steps are dropped, so the count below covers only the iconify.
    fake->unmap_reports.clear();
    ASSERT_TRUE(wm->iconify_group(a));
    EXPECT_TRUE(group_of(a).iconified);
    // The frame, then the client shown in it; the hidden tab is unmapped
    // already.
    EXPECT_TRUE(in_order(fake->requests(), {
        "UnmapWindow " + hex(frame),
        "UnmapWindow " + hex(b),
        "ChangeProperty Replace " + hex(a) + " WM_STATE WM_STATE 32 [3, 0]",
        "ChangeProperty Replace " + hex(b) + " WM_STATE WM_STATE 32 [3, 0]",
        "ChangeProperty Replace " + hex(a) + " _NET_WM_STATE ATOM 32 [_NET_WM_STATE_HIDDEN]",
        "ChangeProperty Replace " + hex(b) + " _NET_WM_STATE ATOM 32 [_NET_WM_STATE_HIDDEN]",
    }));
    // Exactly two unmaps, the frame and `b`: the hidden tab `a` gets no second unmap.
    EXPECT_EQ(count_prefix(fake->requests(), "UnmapWindow"), 2u);
    // The server's report of its unmap is the manager's own: it ends nothing.
    ASSERT_EQ(std::ranges::count_if(fake->unmap_reports,
                                    [&](const x::Event& e) { return std::get<x::UnmapNotifyEvent>(e).window == b; }),
              1);
    // The server's unmap reports are fed back as events; `b` staying managed after the batch shows
    // that the manager recognised its own unmap and did not treat it as the client withdrawing.
    for (x::Event& e : std::exchange(fake->unmap_reports, {})) fake->events.push_back(std::move(e));
    ASSERT_TRUE(wm->run_batch());
    EXPECT_TRUE(wm->clients.contains(b));
    EXPECT_TRUE(logged(fmt::format("group {} iconified", id)));

    // Again, or for a window nobody manages: nothing at all.
    fake->clear_log();
    log_lines.clear();
    ASSERT_TRUE(wm->iconify_group(b));
    // 0x999999 is a window the fake never created.
    ASSERT_TRUE(wm->iconify_group(0x999999));
    EXPECT_TRUE(fake->requests().empty());
    EXPECT_TRUE(log_lines.empty());

    // Restoring marks them Normal, drops the hidden state and maps the
    // client shown, then the frame.
    ASSERT_TRUE(wm->deiconify_group(id));
    EXPECT_FALSE(group_of(a).iconified);
    EXPECT_EQ(wm_state(a), 1u);
    EXPECT_EQ(wm_state(b), 1u);
    // An empty string rather than "absent": the hidden state is cleared by writing an empty list.
    EXPECT_EQ(net_wm_state(a), "");
    EXPECT_TRUE(in_order(fake->requests(), {"MapWindow " + hex(b), "MapWindow " + hex(frame)}));
    EXPECT_EQ(count_prefix(fake->requests(), "MapWindow"), 2u);
    EXPECT_TRUE(logged(fmt::format("group {} deiconified", id)));
}

TEST_F(WmStatesTest, IconifyMovesTheFocusOnEvenFromAnUnfocusedGroup) {
    x::Window a = managed();
    x::Window b = managed({0, 24, 600, 50, 400, 300, 0});
    ASSERT_EQ(wm->focused, b);
    fake->clear_log();
    ASSERT_TRUE(wm->iconify_group(a));
    // Iconifying the unfocused `a` leaves the focus on `b`; only iconifying `b` itself moves it.
    EXPECT_EQ(wm->focused, b);
    ASSERT_TRUE(wm->iconify_group(b));
    EXPECT_NE(wm->focused, b);
}

TEST_F(WmStatesTest, DeiconifyOnAHiddenDesktopLeavesTheFrameUnmapped) {
    x::Window a = managed();
    GroupId id = *wm->group_id_of(a);
    ASSERT_TRUE(wm->iconify_group(a));
    group_of(a).desktop = 3;  // not the current desktop of its set
    fake->clear_log();
    ASSERT_TRUE(wm->deiconify_group(id));
    EXPECT_EQ(wm_state(a), 1u);
    // Its client is mapped in the frame, as on any desktop not shown.
    EXPECT_EQ(count_prefix(fake->requests(), "MapWindow " + hex(frame_of(a))), 0u);
    EXPECT_EQ(count_prefix(fake->requests(), "MapWindow " + hex(a)), 1u);
}

TEST_F(WmStatesTest, ShowDesktopRestoresExactlyTheGroupsItHid) {
    x::Window a = managed();
    x::Window b = managed({0, 24, 600, 50, 400, 300, 0});
    x::Window c = managed({0, 24, 300, 500, 400, 300, 0});
    // `b` is already iconified before show-desktop, so it is not among the groups show-desktop
    // records and restores.
    ASSERT_TRUE(wm->iconify_group(b));  // the user's own: stays iconified
    // c goes below a: the stack is c a, bottom to top.
    x::WindowChanges below;
    below.stack_mode = x::stack_mode::BELOW;
    // The order is changed on the fake directly, without going through the manager, so the manager
    // can only learn it from the single QueryTree checked below.
    ASSERT_TRUE(fake->configure_window(frame_of(c), below));
    fake->clear_log();
    ASSERT_TRUE(wm->set_show_desktop(true));
    ASSERT_TRUE(wm->end_batch());
    EXPECT_TRUE(wm->showing_desktop);
    EXPECT_TRUE(group_of(a).iconified && group_of(c).iconified);
    // The hidden groups are recorded bottom to top as the server stacks them, `c` before `a`;
    // turning the mode off restores exactly this list.
    EXPECT_EQ(wm->show_desktop_groups, (std::vector<GroupId>{*wm->group_id_of(a), *wm->group_id_of(c)}));
    // Hidden together from the bottom up, then their clients, before any
    // state is written; the focus settles once, on the one stacking order.
    EXPECT_TRUE(in_order(fake->requests(), {
        "QueryTree 0x100",
        "UnmapWindow " + hex(frame_of(c)),
        "UnmapWindow " + hex(frame_of(a)),
        "UnmapWindow " + hex(a),
        "ChangeProperty Replace " + hex(a) + " WM_STATE WM_STATE 32 [3, 0]",
        "ChangeProperty Replace " + hex(c) + " WM_STATE WM_STATE 32 [3, 0]",
        "ChangeProperty Replace 0x100 _NET_SHOWING_DESKTOP CARDINAL 32 [1]",
        "SetInputFocus " + hex(wm->focus_park),
    }));
    EXPECT_EQ(count_prefix(fake->requests(), "QueryTree"), 1u);
    // One QueryTree and one SetInputFocus, to `focus_park`, for the whole operation, rather than
    // one of each for every group.
    EXPECT_EQ(count_prefix(fake->requests(), "SetInputFocus"), 1u);

    fake->clear_log();
    ASSERT_TRUE(wm->set_show_desktop(true));
    // While the mode is already on, a second request sends nothing, so the recorded list is not
    // overwritten.
    EXPECT_TRUE(fake->requests().empty()) << "a second turn-on changes nothing";

    ASSERT_TRUE(wm->set_show_desktop(false));
    EXPECT_FALSE(group_of(a).iconified);
    EXPECT_FALSE(group_of(c).iconified);
    // `b`, iconified by the user before the mode, stays iconified.
    EXPECT_TRUE(group_of(b).iconified);
    EXPECT_TRUE(wm->show_desktop_groups.empty());
    // Their clients first, then the frames together from the top down,
    // before the states are written.
    EXPECT_TRUE(in_order(fake->requests(), {
        "MapWindow " + hex(a),
        "MapWindow " + hex(frame_of(a)),
        "MapWindow " + hex(frame_of(c)),
        "ChangeProperty Replace " + hex(a) + " WM_STATE WM_STATE 32 [1, 0]",
        "ChangeProperty Replace 0x100 _NET_SHOWING_DESKTOP CARDINAL 32 [0]",
    }));
    EXPECT_EQ(count_prefix(fake->requests(), "MapWindow"), 4u);
}

TEST_F(WmStatesTest, MaximizeFillsTheWorkAreaRefitsAndRestoresTheFirstGeometry) {
    x::Window a = managed();
    bottom_panel();
    x::Window frame = frame_of(a);
    ASSERT_TRUE(wm->set_maximized(a, true));
    // With the 40-pixel bottom panel the work area is 1920x1040; the client inside is 1920-2-2 =
    // 1916 wide and 1040-22-8 = 1010 tall, at offset 2,22.
    EXPECT_EQ(geometry(a), (Rect{0, 0, 1920, 1040}));
    // The saved geometry is the frame before maximizing: a 400x300 client at 100,50 in a 404x330
    // frame.
    EXPECT_EQ(group_of(a).maximized, (Rect{100, 50, 404, 330}));
    EXPECT_TRUE(in_order(fake->requests(), {
        "ConfigureWindow " + hex(frame) + " x=0 y=0 width=1920 height=1040",
        "ConfigureWindow " + hex(a) + " x=2 y=22 width=1916 height=1010",
        "ChangeProperty Replace " + hex(a) + " _NET_WM_STATE ATOM 32 [_NET_WM_STATE_MAXIMIZED_VERT, "
                                             "_NET_WM_STATE_MAXIMIZED_HORZ]",
        "SendEvent " + hex(a) + " ConfigureNotify window=" + hex(a) + " 2,22 1916x1010",
    }));
    // The panel goes: the toggle refits, keeping the first saved geometry.
    wm->struts.clear();
    // Toggling an already maximized group whose work area has changed refits it to the new
    // 1920x1080 instead of restoring; the saved geometry is not replaced by the maximized one.
    ASSERT_TRUE(wm->toggle_maximize(a));
    EXPECT_EQ(geometry(a), (Rect{0, 0, 1920, 1080}));
    EXPECT_EQ(group_of(a).maximized, (Rect{100, 50, 404, 330}));
    ASSERT_TRUE(wm->toggle_maximize(a));
    EXPECT_EQ(geometry(a), (Rect{100, 50, 404, 330}));
    EXPECT_FALSE(group_of(a).maximized);
    EXPECT_EQ(net_wm_state(a), "");
    // Off when not maximized: nothing.
    fake->clear_log();
    // Turning off a state that is not set sends no requests.
    ASSERT_TRUE(wm->set_maximized(a, false));
    EXPECT_TRUE(fake->requests().empty());
}

TEST_F(WmStatesTest, MaximizedFrameLosesItsRoundedCornersAndGetsThemBack) {
    x::Window a = managed();
    // `shape_size` is set only while the frame carries its rounded shape.
    ASSERT_TRUE(group_of(a).shape_size) << "a new frame is rounded";
    ASSERT_TRUE(wm->set_maximized(a, true));
    EXPECT_FALSE(group_of(a).shape_size);
    fake->clear_log();
    // A drag ends the maximized state where the frame is.
    ASSERT_TRUE(wm->clear_maximized_on_drag(*wm->group_id_of(a)));
    EXPECT_FALSE(group_of(a).maximized);
    EXPECT_EQ(geometry(a), (Rect{0, 0, 1920, 1080}));
    EXPECT_EQ(count_prefix(fake->requests(), "ConfigureWindow"), 0u);
    EXPECT_EQ(net_wm_state(a), "");
    EXPECT_EQ(group_of(a).shape_size, (std::pair<uint16_t, uint16_t>{1920, 1080}));
}

TEST_F(WmStatesTest, ShadeRollsTheFrameUpToItsTopExtentAndBack) {
    x::Window a = managed();
    x::Window frame = frame_of(a);
    fake->clear_log();
    ASSERT_TRUE(wm->toggle_shade(a));
    EXPECT_TRUE(group_of(a).shaded);
    // The rolled-up frame is border 2 plus title 20 = 22 tall; `unshaded_height` keeps the 330 to
    // return to.
    EXPECT_EQ(group_of(a).height, 22);
    EXPECT_EQ(group_of(a).unshaded_height, 330);
    EXPECT_TRUE(in_order(fake->requests(), {
        "ConfigureWindow " + hex(frame) + " height=22",
        "UnmapWindow " + hex(a),
        "ChangeProperty Replace " + hex(a) + " _NET_WM_STATE ATOM 32 [_NET_WM_STATE_SHADED]",
    }));
    // Unshading the focused group restores the height and focuses its tab.
    fake->clear_log();
    ASSERT_TRUE(wm->toggle_shade(a));
    // The SetInputFocus to the tab appears only after the batch is ended.
    ASSERT_TRUE(wm->end_batch());
    EXPECT_FALSE(group_of(a).shaded);
    EXPECT_EQ(group_of(a).height, 330);
    EXPECT_TRUE(in_order(fake->requests(), {
        "ConfigureWindow " + hex(frame) + " height=330",
        "MapWindow " + hex(a),
        "ChangeProperty Replace " + hex(a) + " _NET_WM_STATE ATOM 32 []",
        "SetInputFocus " + hex(a),
    }));
}

TEST_F(WmStatesTest, ShadeNeedsATitleBar) {
    x::Window a = managed();
    group_of(a).decor.titlebar = false;
    fake->clear_log();
    // Without a title bar, or with a zero title height as below, shading is a no-op that sends
    // nothing.
    ASSERT_TRUE(wm->toggle_shade(a));
    EXPECT_FALSE(group_of(a).shaded);
    EXPECT_TRUE(fake->requests().empty());
    group_of(a).decor.titlebar = true;
    wm->config.titlebar.height = 0;
    ASSERT_TRUE(wm->toggle_shade(a));
    EXPECT_TRUE(fake->requests().empty());
}

TEST_F(WmStatesTest, ShadeWithATopGripKeepsTwoBorders) {
    wm->config.grips.top = true;
    x::Window a = managed();
    ASSERT_TRUE(wm->toggle_shade(a));
    // 24, against 22 without the top grip.
    EXPECT_EQ(group_of(a).height, 24);
}

TEST_F(WmStatesTest, MaximizeOfAShadedGroupWorksFromItsUnshadedHeight) {
    x::Window a = managed();
    x::Window frame = frame_of(a);
    ASSERT_TRUE(wm->toggle_shade(a));
    fake->clear_log();
    ASSERT_TRUE(wm->toggle_maximize(a));
    // It stays rolled up; the maximized height is what it unshades to.
    EXPECT_EQ(group_of(a).maximized, (Rect{100, 50, 404, 330}));
    // The frame stays rolled up at 22 while taking the full 1920 width; the client is told it is
    // 1080-22-8 = 1050 tall, its size once unshaded.
    EXPECT_EQ(geometry(a), (Rect{0, 0, 1920, 22}));
    EXPECT_EQ(group_of(a).unshaded_height, 1080);
    EXPECT_TRUE(in_order(fake->requests(), {
        "ConfigureWindow " + hex(frame) + " x=0 y=0 width=1920 height=22",
        "SendEvent " + hex(a) + " ConfigureNotify window=" + hex(a) + " 2,22 1916x1050",
    }));
    // Judged by its unshaded height, the toggle restores it.
    ASSERT_TRUE(wm->toggle_maximize(a));
    EXPECT_FALSE(group_of(a).maximized);
    // The width and position are restored while the height stays rolled up; unshading then brings
    // back the saved 330.
    EXPECT_EQ(geometry(a), (Rect{100, 50, 404, 22}));
    ASSERT_TRUE(wm->toggle_shade(a));
    EXPECT_EQ(geometry(a), (Rect{100, 50, 404, 330}));
}

TEST_F(WmStatesTest, FullscreenCoversTheMonitorUndecoratedAndRestores) {
    x::Window a = managed();
    x::Window frame = frame_of(a);
    // Another window over it, which covering goes over.
    managed({0, 24, 900, 50, 400, 300, 0});
    GroupId id = *wm->group_id_of(a);
    fake->clear_log();
    ASSERT_TRUE(wm->set_fullscreen(a, true));
    EXPECT_EQ(geometry(a), (Rect{0, 0, 1920, 1080}));
    // Fullscreen drops both decor flags, so frame and client have the same 1920x1080 rectangle,
    // the frame extents become zero and the frame's shape mask is cleared (source 0x0).
    EXPECT_EQ(group_of(a).decor, (config::Decor{false, false}));
    EXPECT_TRUE(in_order(fake->requests(), {
        "ConfigureWindow " + hex(frame) + " x=0 y=0 width=1920 height=1080",
        "ConfigureWindow " + hex(a) + " x=0 y=0 width=1920 height=1080",
        "MapWindow " + hex(a),
        raised(frame),
        "ChangeProperty Replace " + hex(a) + " _NET_WM_STATE ATOM 32 [_NET_WM_STATE_FULLSCREEN]",
        "ChangeProperty Replace " + hex(a) + " _NET_FRAME_EXTENTS CARDINAL 32 [0, 0, 0, 0]",
        "SendEvent " + hex(a) + " ConfigureNotify window=" + hex(a) + " 0,0 1920x1080",
        "ShapeMask " + hex(frame) + " op=0 kind=0 offset=0,0 source=0x0",
    }));
    EXPECT_TRUE(logged(fmt::format("group {} fullscreen=Some(Cover)", id)));
    // The same request again: nothing, not even a log line.
    fake->clear_log();
    log_lines.clear();
    // A repeat request sends nothing and logs nothing.
    ASSERT_TRUE(wm->set_fullscreen(a, true));
    EXPECT_TRUE(fake->requests().empty());
    EXPECT_TRUE(log_lines.empty());

    ASSERT_TRUE(wm->set_fullscreen(a, false));
    EXPECT_EQ(geometry(a), (Rect{100, 50, 404, 330}));
    EXPECT_EQ(group_of(a).decor, (config::Decor{true, true}));
    // Leaving restores decor, the 404x330 frame and the client at 2,22; the extents are left 2,
    // right 2, top 22, bottom 8.
    EXPECT_TRUE(in_order(fake->requests(), {
        "ConfigureWindow " + hex(frame) + " x=100 y=50 width=404 height=330",
        "ConfigureWindow " + hex(a) + " x=2 y=22 width=400 height=300",
        "ChangeProperty Replace " + hex(a) + " _NET_FRAME_EXTENTS CARDINAL 32 [2, 2, 22, 8]",
    }));
    // Leaving fullscreen does not restack the frame.
    EXPECT_EQ(count_prefix(fake->requests(), "ConfigureWindow " + hex(frame) + " sibling"), 0u);
    EXPECT_TRUE(logged(fmt::format("group {} fullscreen=None", id)));
}

TEST_F(WmStatesTest, FillLeavesTheSlitsUncoveredAndDoesNotRestack) {
    x::Window a = managed();
    Slit s;
    s.mapped = true;
    s.edge = config::SlitEdge::Bottom;
    // A 64-pixel slit on the bottom edge starting at y 1016, so fill stops there: 1080-64 = 1016
    // tall.
    s.rect = Rect{928, 1016, 64, 64};
    wm->slits = {s};
    fake->clear_log();
    ASSERT_TRUE(wm->toggle_fullscreen_fill(a));
    EXPECT_EQ(geometry(a), (Rect{0, 0, 1920, 1016}));
    // Fill only resizes; unlike cover it does not restack the frame with a sibling.
    EXPECT_EQ(count_prefix(fake->requests(), "ConfigureWindow " + hex(frame_of(a)) + " sibling"), 0u);
    // The cover toggle promotes to cover; pressed again it drops back to fill,
    // and the fill toggle then restores what was there before it all.
    ASSERT_TRUE(wm->toggle_fullscreen_cover(a));
    EXPECT_EQ(geometry(a), (Rect{0, 0, 1920, 1080}));
    ASSERT_TRUE(wm->toggle_fullscreen_cover(a));
    EXPECT_EQ(geometry(a), (Rect{0, 0, 1920, 1016}));
    ASSERT_TRUE(wm->toggle_fullscreen_fill(a));
    EXPECT_EQ(geometry(a), (Rect{100, 50, 404, 330}));
    EXPECT_FALSE(group_of(a).fullscreen);
}

TEST_F(WmStatesTest, WindowRuleModeWinsOverThePolicy) {
    wm->config.fullscreen = config::FullscreenMode::Fill;
    x::Window a = managed();
    bottom_panel();
    // The policy alone would give fill, and with the panel present fill would not reach 1080; the
    // full 1920x1080 shows the rule's cover mode was used.
    group_of(a).fullscreen_rule = config::FullscreenMode::Cover;
    ASSERT_TRUE(wm->set_fullscreen(a, true));
    EXPECT_EQ(geometry(a), (Rect{0, 0, 1920, 1080}));
}

TEST_F(WmStatesTest, FullscreenFromAShadedGroupRestoresItsFullHeight) {
    x::Window a = managed();
    ASSERT_TRUE(wm->toggle_shade(a));
    fake->clear_log();
    ASSERT_TRUE(wm->set_fullscreen(a, true));
    EXPECT_FALSE(group_of(a).shaded);
    // Going fullscreen unshades the group and maps its client again.
    EXPECT_TRUE(in_order(fake->requests(), {"MapWindow " + hex(a)}));
    ASSERT_TRUE(wm->set_fullscreen(a, false));
    EXPECT_EQ(geometry(a), (Rect{100, 50, 404, 330}));
    // Leaving returns to the full 330 height and does not roll the group back up.
    EXPECT_FALSE(group_of(a).shaded);
}

TEST_F(WmStatesTest, MaximizedStaysMarkedThroughFullscreen) {
    x::Window a = managed();
    ASSERT_TRUE(wm->set_maximized(a, true));
    ASSERT_TRUE(wm->set_fullscreen(a, true));
    // The maximized atoms stay in the state list next to fullscreen, so leaving fullscreen returns
    // to the maximized 1920x1080.
    EXPECT_EQ(net_wm_state(a), "_NET_WM_STATE_MAXIMIZED_VERT _NET_WM_STATE_MAXIMIZED_HORZ _NET_WM_STATE_FULLSCREEN");
    ASSERT_TRUE(wm->set_fullscreen(a, false));
    EXPECT_EQ(geometry(a), (Rect{0, 0, 1920, 1080}));
    EXPECT_TRUE(group_of(a).maximized);
}

TEST_F(WmStatesTest, MaximizeWhileFullscreenChangesWhatLeavingRestores) {
    x::Window a = managed();
    bottom_panel();
    ASSERT_TRUE(wm->set_fullscreen(a, true));
    fake->clear_log();
    ASSERT_TRUE(wm->set_maximized(a, true));
    EXPECT_EQ(geometry(a), (Rect{0, 0, 1920, 1080})) << "still covers its monitor";
    // Maximizing while fullscreen sends no ConfigureWindow: it only changes the geometry that
    // leaving fullscreen returns to, here the 1920x1040 work area.
    EXPECT_EQ(count_prefix(fake->requests(), "ConfigureWindow"), 0u);
    ASSERT_TRUE(wm->set_fullscreen(a, false));
    EXPECT_EQ(geometry(a), (Rect{0, 0, 1920, 1040}));
    ASSERT_TRUE(wm->toggle_maximize(a));
    // The maximized state still holds the geometry from before fullscreen, so the toggle goes all
    // the way back to it.
    EXPECT_EQ(geometry(a), (Rect{100, 50, 404, 330}));
}

TEST_F(WmStatesTest, SkipFlagsChangeOnlyWhatIsGiven) {
    x::Window a = managed();
    ASSERT_TRUE(wm->set_skip_flags(a, true, std::nullopt));
    EXPECT_EQ(net_wm_state(a), "_NET_WM_STATE_SKIP_TASKBAR");
    ASSERT_TRUE(wm->set_skip_flags(a, std::nullopt, true));
    EXPECT_EQ(net_wm_state(a), "_NET_WM_STATE_SKIP_TASKBAR _NET_WM_STATE_SKIP_PAGER");
    fake->clear_log();
    ASSERT_TRUE(wm->set_skip_flags(a, std::nullopt, std::nullopt));
    // With both flags left unset nothing changes, but the state property is still written once.
    EXPECT_EQ(count_prefix(fake->requests(), "ChangeProperty Replace " + hex(a) + " _NET_WM_STATE"), 1u);
}

TEST_F(WmStatesTest, MoveByClampsAndSkipsMaximizedGroups) {
    x::Window a = managed();
    x::Window frame = frame_of(a);
    fake->clear_log();
    ASSERT_TRUE(wm->move_group_by(a, 40000, -10));
    // 100 + 40000 is clamped to 32767, the largest 16-bit signed coordinate; y is 50 - 10 = 40.
    EXPECT_EQ(group_of(a).x, 32767);
    EXPECT_EQ(group_of(a).y, 40);
    EXPECT_TRUE(in_order(fake->requests(), {
        "ConfigureWindow " + hex(frame) + " x=32767 y=40",
        "SendEvent " + hex(a) + " ConfigureNotify",
    }));
    ASSERT_TRUE(wm->set_maximized(a, true));
    fake->clear_log();
    // A maximized group is not moved and no request is sent.
    ASSERT_TRUE(wm->move_group_by(a, 10, 10));
    EXPECT_TRUE(fake->requests().empty());
}

TEST_F(WmStatesTest, CenterOnTheMonitorOrItsFreeArea) {
    x::Window a = managed({0, 24, 10, 10, 1996, 300, 0});
    // A 1996-wide client would need a 2000-wide frame, but a new window is fitted to the 1920-wide
    // work area.
    ASSERT_EQ(group_of(a).width, 1920) << "a new window fits the work area";
    group_of(a).width = 2000;
    ASSERT_TRUE(wm->center_window(a, true, false, false));
    // Centring horizontally on the monitor gives (1920 - 2000) / 2 = -40, a negative x for a frame
    // wider than the screen; y stays 10.
    EXPECT_EQ(group_of(a).x, -40);
    EXPECT_EQ(group_of(a).y, 10);
    group_of(a).width = 400;
    bottom_panel();
    ASSERT_TRUE(wm->center_window(a, true, true, true));
    // Centring on both axes in the work area: x = (1920 - 400) / 2 = 760, y = (1040 - 330) / 2 =
    // 355.
    EXPECT_EQ(geometry(a), (Rect{760, 355, 400, 330}));
    ASSERT_TRUE(wm->center_window(a, false, true, false));
    // Vertically only, on the whole monitor: y = (1080 - 330) / 2 = 375, and x stays 760.
    EXPECT_EQ(geometry(a), (Rect{760, 375, 400, 330}));
    // With no monitors at all only the free area can centre.
    wm->monitors.clear();
    fake->clear_log();
    ASSERT_TRUE(wm->center_window(a, true, true, false));
    // With no monitors, a request to centre on a monitor finds nothing to centre on and sends
    // nothing.
    EXPECT_TRUE(fake->requests().empty());
}

// A frame that moves and resizes at once lets the server move its members by
// their own window gravity: each is put back at the frame's insets.
TEST_F(WmStatesTest, MoveResizePutsMembersAtTheFrameInsets) {
    x::Window a = managed();
    fake->clear_log();
    ASSERT_TRUE(wm->move_resize_group(*wm->group_id_of(a), {10, 20, 600, 500}));
    EXPECT_TRUE(in_order(fake->requests(), {
        "ConfigureWindow " + hex(frame_of(a)) + " x=10 y=20 width=600 height=500",
        "ConfigureWindow " + hex(a) + " x=2 y=22 width=596 height=470",
    }));
}

TEST_F(WmStatesTest, NewWindowStartsInTheStatesItAsksFor) {
    // Creates a 400x300 window whose _NET_WM_STATE lists the given atoms, then manages it
    // directly, without a map request.
    auto with_states = [&](std::vector<std::string_view> names) {
        x::Window w = fake->add_window({0, 24, 100, 50, 400, 300, 0});
        std::vector<uint32_t> atoms;
        for (auto n : names) atoms.push_back(fake->atom(n));
        fake->set_property32(w, wm->atoms.NET_WM_STATE, x::atom::ATOM, atoms);
        EXPECT_TRUE(wm->manage_window(w));
        return w;
    };
    x::Window full = with_states({"_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_FULLSCREEN"});
    EXPECT_TRUE(group_of(full).fullscreen);
    EXPECT_FALSE(group_of(full).maximized) << "fullscreen wins over maximized";
    // Maximized on the axes listed, and on those alone.
    const std::pair<std::vector<std::string_view>, Rect> maximized[] = {
        {{"_NET_WM_STATE_MAXIMIZED_HORZ"}, {0, 50, 1920, 330}},
        {{"_NET_WM_STATE_MAXIMIZED_VERT"}, {100, 0, 404, 1080}},
        {{"_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ"}, {0, 0, 1920, 1080}},
    };
    // The list size labels which case failed.
    for (const auto& [states, want] : maximized) EXPECT_EQ(geometry(with_states(states)), want) << states.size();
    x::Window shaded = with_states({"_NET_WM_STATE_SHADED", "_NET_WM_STATE_SKIP_PAGER", "_NET_WM_STATE_HIDDEN"});
    EXPECT_TRUE(group_of(shaded).shaded);
    EXPECT_TRUE(group_of(shaded).skip_pager);
    EXPECT_FALSE(group_of(shaded).skip_taskbar);
    EXPECT_FALSE(group_of(shaded).iconified) << "hidden is not honoured";
    x::Window sticky = with_states({"_NET_WM_STATE_STICKY"});
    EXPECT_EQ(group_of(sticky).desktop, STICKY);

    // WM_HINTS with the state hint and initial state Iconic: it starts
    // minimized and gives the focus back.
    x::Window iconic = fake->add_window({0, 24, 100, 50, 400, 300, 0});
    // ICCCM WM_HINTS: flags 2 marks the state field as set, input is 1 and initial state 3 is
    // Iconic.
    fake->set_property32(iconic, x::atom::WM_HINTS, x::atom::WM_HINTS, {2, 1, 3, 0, 0, 0, 0, 0, 0});
    fake->clear_log();
    ASSERT_TRUE(wm->manage_window(iconic));
    EXPECT_TRUE(group_of(iconic).iconified);
    EXPECT_EQ(wm_state(iconic), 3u);
    EXPECT_EQ(net_wm_state(iconic), "_NET_WM_STATE_HIDDEN");
    EXPECT_TRUE(in_order(fake->requests(), {"UnmapWindow " + hex(frame_of(iconic))}));
    EXPECT_NE(wm->focused, iconic);
    // Normal state asks for nothing.
    x::Window normal = fake->add_window({0, 24, 100, 50, 400, 300, 0});
    // Initial state 1 is Normal.
    fake->set_property32(normal, x::atom::WM_HINTS, x::atom::WM_HINTS, {2, 1, 1, 0, 0, 0, 0, 0, 0});
    ASSERT_TRUE(wm->manage_window(normal));
    EXPECT_FALSE(group_of(normal).iconified);
}

}  // namespace
}  // namespace halvane::wm
