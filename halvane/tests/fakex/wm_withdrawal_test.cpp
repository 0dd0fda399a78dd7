// A client withdraws its window in the same batch as an operation that
// would show it (fullscreen, maximize, unshade, a tab selected, a desktop
// switch, an activation, show-desktop ending, a merge or a detach): the
// operation does not map the window again, the window goes back to the root
// unmapped and Withdrawn. Also a window the manager mapped after its
// client's unmap, in a
// batch before: it goes back unmapped, and the unmap that causes ends
// nothing, not even the window's next management.
#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include "support/fake_wm.h"
#include "support/trace.h"

namespace halvane::wm {
namespace {

using halvane::testing::count_prefix;
using halvane::testing::in_order;

class WmWithdrawalTest : public FakeWmTest {
protected:
    x::ClientMessageEvent state(x::Window w, uint32_t action, std::string_view first, std::string_view second = {}) {
        return {32, w, fake->atom("_NET_WM_STATE"),
                {action, fake->atom(first), second.empty() ? 0 : fake->atom(second), 1, 0}};
    }
    // What the server reports of a client's withdrawal: the unmap on the
    // parent when the window was mapped, then, for an ICCCM client, the
    // synthetic unmap to the root.
    void client_withdraws(x::Window w, bool icccm) {
        auto& win = fake->windows.at(w);
        if (std::exchange(win.mapped, false)) fake->events.push_back(x::UnmapNotifyEvent{win.parent, w, false});
        if (icccm) fake->events.push_back(x::UnmapNotifyEvent{wm->root, w, false, true});
    }
    // Back on the root, unmapped, WM_STATE Withdrawn, no longer managed. Each
    // remaining client is mapped exactly when the model says so.
    ::testing::AssertionResult handed_back(x::Window w) {
        if (wm->clients.contains(w)) return ::testing::AssertionFailure() << "it is still managed";
        const auto& win = fake->windows.at(w);
        if (win.parent != wm->root) return ::testing::AssertionFailure() << "it is not on the root";
        if (win.mapped) return ::testing::AssertionFailure() << "it is mapped on the root";
        const auto* st = fake->property(w, wm->atoms.WM_STATE);
        if (!st || st->value.size() < 4 || st->value[0] != 0) return ::testing::AssertionFailure() << "not Withdrawn";
        for (const auto& [c, cl] : wm->clients) {
            const Group* g = wm->group_of_window(c);
            if (g && fake->windows.at(c).mapped != g->member_mapped(c))
                return ::testing::AssertionFailure() << hex(c) << " mapped " << fake->windows.at(c).mapped;
        }
        return ::testing::AssertionSuccess();
    }
};

TEST_F(WmWithdrawalTest, NoOperationMapsAWindowWhoseWithdrawalIsQueued) {
    constexpr uint32_t REMOVE = 0, ADD = 1, TOGGLE = 2;
    // `other` is a window of its own, `w` the one withdrawn; `tabbed` makes
    // them tabs of one frame, `w` hidden.
    x::Window w = 0, other = 0;
    auto tabbed = [&] {
        ASSERT_TRUE(wm->merge_window_into(w, other));
        Group& g = group_of(other);
        ASSERT_TRUE(wm->select_tab(*wm->group_id_of(other), g.windows[0] == other ? 0 : 1));
    };
    auto ok = [](Result<void> r) { ASSERT_TRUE(r) << r.error().message; };
    struct Case {
        const char* name;
        std::function<void()> before;  // the state the operation starts from
        std::function<std::vector<x::Event>()> asked;  // events queued before the withdrawal
        std::function<void()> run;  // run while the withdrawal is queued
        bool shown;  // w is mapped as the operation starts
    };
    const Case cases[] = {
        {"fullscreen asked by the client", [] {}, [&] { return std::vector<x::Event>{state(w, ADD, "_NET_WM_STATE_FULLSCREEN")}; },
         [] {}, true},
        {"fullscreen toggled by the client, then maximize", [] {},
         [&] {
             return std::vector<x::Event>{state(w, TOGGLE, "_NET_WM_STATE_FULLSCREEN"),
                                          state(w, ADD, "_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ")};
         },
         [] {}, true},
        {"fullscreen on", [] {}, {}, [&] { ok(wm->set_fullscreen(w, true)); }, true},
        {"fullscreen off", [&] { ok(wm->set_fullscreen(w, true)); }, {}, [&] { ok(wm->set_fullscreen(w, false)); }, true},
        {"maximize", [] {}, {}, [&] { ok(wm->set_maximized(w, true)); }, true},
        {"unshade", [&] { ok(wm->toggle_shade(w)); }, {}, [&] { ok(wm->toggle_shade(w)); }, false},
        {"unshade asked by the client", [&] { ok(wm->toggle_shade(w)); },
         [&] { return std::vector<x::Event>{state(w, REMOVE, "_NET_WM_STATE_SHADED")}; }, [] {}, false},
        {"its tab selected", tabbed, {},
         [&] { ok(wm->select_tab(*wm->group_id_of(w), group_of(w).windows[0] == w ? 0 : 1)); }, false},
        {"its tab activated", tabbed, {}, [&] { ok(wm->activate_window(w)); }, false},
        {"its tab activated by a pager", tabbed,
         [&] { return std::vector<x::Event>{x::ClientMessageEvent{32, w, fake->atom("_NET_ACTIVE_WINDOW"), {2}}}; },
         [] {}, false},
        {"its desktop switched to", [&] { ok(wm->move_group_to_desktop(w, 1)); }, {},
         [&] { ok(wm->switch_desktop(1)); }, true},
        {"activated while minimized", [&] { ok(wm->iconify_group(w)); }, {}, [&] { ok(wm->activate_window(w)); },
         false},
        {"show-desktop ends", [&] { ok(wm->set_show_desktop(true)); }, {}, [&] { ok(wm->set_show_desktop(false)); },
         false},
        {"merged into another group", [] {}, {}, [&] { ok(wm->merge_window_into(w, other)); }, true},
        {"detached from its group", [&] { ok(wm->merge_window_into(w, other)); }, {},
         [&] { ok(wm->detach_window(w)); }, true},
    };
    int16_t x0 = 0;
    for (const auto& k : cases)
        for (bool icccm : {true, false}) {
            // A plain unmap of a window already unmapped tells nothing.
            if (!icccm && !k.shown) continue;
            SCOPED_TRACE(std::string(k.name) + (icccm ? "" : ", a plain unmap"));
            ok(wm->switch_desktop(0));
            w = managed({0, 24, x0, 50, 400, 300, 0});
            other = managed({0, 24, int16_t(x0 + 20), 80, 400, 300, 0});
            x0 = int16_t(x0 + 40);
            k.before();
            ok(wm->end_batch());
            ASSERT_EQ(fake->windows.at(w).mapped, k.shown);
            // The server has reported the unmaps the manager caused so far.
            fake->unmap_reports.clear();
            if (k.asked)
                for (x::Event ev : k.asked()) fake->events.push_back(std::move(ev));
            client_withdraws(w, icccm);
            fake->clear_log();
            k.run();
            ok(wm->run_batch());
            EXPECT_EQ(count_prefix(fake->requests(), "MapWindow " + hex(w)), 0u) << "mapped again";
            EXPECT_TRUE(handed_back(w));
            ok(wm->set_show_desktop(false));
        }
}

// The manager's own unmap of a window is still queued when an operation in
// the same batch shows it again: that unmap is no withdrawal, so the window is
// mapped and stays managed, and its report, handled after, ends nothing.
TEST_F(WmWithdrawalTest, AnUnmapOfTheManagersOwnStillQueuedIsNoWithdrawal) {
    x::Window w = 0, other = 0;
    auto ok = [](Result<void> r) { ASSERT_TRUE(r) << r.error().message; };
    struct Case {
        const char* name;
        std::function<void()> hide, show;
    };
    const Case cases[] = {
        {"shaded, then unshaded", [&] { ok(wm->toggle_shade(w)); }, [&] { ok(wm->toggle_shade(w)); }},
        {"minimized, then activated", [&] { ok(wm->iconify_group(w)); }, [&] { ok(wm->activate_window(w)); }},
        {"its tab left, then selected again",
         [&] {
             ok(wm->merge_window_into(w, other));
             ok(wm->end_batch());
             // The merge's own unmap reports have been read.
             fake->unmap_reports.clear();
             ok(wm->select_tab(*wm->group_id_of(w), group_of(w).windows[0] == w ? 1 : 0));
         },
         [&] { ok(wm->select_tab(*wm->group_id_of(w), group_of(w).windows[0] == w ? 0 : 1)); }},
    };
    int16_t x0 = 0;
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        w = managed({0, 24, x0, 50, 400, 300, 0});
        other = managed({0, 24, int16_t(x0 + 20), 80, 400, 300, 0});
        x0 = int16_t(x0 + 40);
        ok(wm->end_batch());
        ASSERT_TRUE(fake->windows.at(w).mapped);
        fake->unmap_reports.clear();
        k.hide();
        ASSERT_FALSE(fake->windows.at(w).mapped);
        // The server's report of that unmap has not been read yet.
        ASSERT_FALSE(fake->unmap_reports.empty());
        fake->events.push_back(fake->unmap_reports.back());
        fake->unmap_reports.clear();
        fake->clear_log();
        k.show();
        ok(wm->run_batch());
        EXPECT_EQ(count_prefix(fake->requests(), "MapWindow " + hex(w)), 1u) << "not shown again";
        ASSERT_TRUE(wm->clients.contains(w)) << "its own unmap ended its management";
        EXPECT_TRUE(fake->windows.at(w).mapped);
    }
}

// The manager mapped the window in an earlier batch, after its client had
// unmapped it: the client's unmap comes now. The window goes back unmapped;
// the frame's report of that unmap ends nothing, not even the management
// begun by the client's next map, queued before it.
TEST_F(WmWithdrawalTest, AWindowMappedAfterItsClientsUnmapGoesBackUnmapped) {
    x::Window w = managed();
    x::Window frame = frame_of(w);
    ASSERT_TRUE(fake->windows.at(w).mapped);
    fake->clear_log();
    fake->unmap_reports.clear();
    fake->events.push_back(x::UnmapNotifyEvent{frame, w, false});
    ASSERT_TRUE(wm->run_batch());
    EXPECT_FALSE(wm->clients.contains(w));
    EXPECT_TRUE(in_order(fake->requests(), {
        "UnmapWindow " + hex(w),
        "ChangeProperty Replace " + hex(w) + " WM_STATE WM_STATE 32",
        "ReparentWindow " + hex(w) + " parent=" + hex(wm->root),
    }));
    EXPECT_FALSE(fake->windows.at(w).mapped);
    EXPECT_EQ(fake->windows.at(w).parent, wm->root);

    fake->events.push_back(x::MapRequestEvent{wm->root, w});
    ASSERT_EQ(fake->unmap_reports.size(), 1u);
    fake->events.push_back(fake->unmap_reports.front());  // the hand-back's unmap
    fake->unmap_reports.clear();
    ASSERT_TRUE(wm->run_batch());
    ASSERT_TRUE(wm->clients.contains(w));
    EXPECT_TRUE(fake->windows.at(w).mapped);
    fake->windows.at(w).mapped = false;
    fake->events.push_back(x::UnmapNotifyEvent{frame_of(w), w, false});  // the client's
    ASSERT_TRUE(wm->run_batch());
    EXPECT_FALSE(wm->clients.contains(w));
}

}  // namespace
}  // namespace halvane::wm
