// Tab operations against the recording fake: which windows are mapped after
// each one, that every self-caused unmap is counted and no other, the
// properties republished, and a detach from a shaded group. Built-in style:
// border 2, title bar 20, bottom grip 8, so a 400x300 client sits in a
// 404x330 frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <sstream>

#include "support/fake_wm.h"
#include "support/trace.h"

namespace halvane::wm {
namespace {

using halvane::testing::count_prefix;
using halvane::testing::in_order;

class WmTabsTest : public FakeWmTest {
protected:
    // Three windows tabbed together, c shown: [a, b, c].
    void three_tabs() {
        a = managed();
        b = managed({0, 24, 300, 50, 400, 300, 0});
        c = managed({0, 24, 600, 50, 400, 300, 0});
        ASSERT_TRUE(wm->merge_window_into(b, a));
        ASSERT_TRUE(wm->merge_window_into(c, a));
    }
    std::vector<uint32_t> saved_tab(x::Window w) {
        const auto* p = fake->property(w, wm->atoms.HALVANE_GROUP);
        std::vector<uint32_t> v;
        if (!p) return v;
        for (size_t i = 0; i + 4 <= p->value.size(); i += 4) {
            uint32_t n;
            std::memcpy(&n, p->value.data() + i, 4);
            v.push_back(n);
        }
        return v;
    }
    // Whether each client is mapped, as the server has it now.
    std::map<x::Window, bool> clients_mapped() const {
        std::map<x::Window, bool> mapped;
        for (const auto& [w, cl] : wm->clients) {
            auto it = fake->windows.find(w);
            mapped[w] = it != fake->windows.end() && it->second.mapped;
        }
        return mapped;
    }
    // The requests sent since the log was cleared, played over clients
    // mapped as given before them: the windows mapped again where they were
    // shown already.
    struct Replay {
        std::vector<x::Window> mapped_again;
    };
    Replay replay(std::map<x::Window, bool> mapped) const {
        Replay out;
        std::set<x::Window> moved;
        for (const std::string& line : fake->requests()) {
            std::istringstream in(line);
            std::string req, id;
            in >> req >> id;
            if (req != "MapWindow" && req != "UnmapWindow" && req != "ReparentWindow") continue;
            x::Window w = x::Window(std::stoul(id, nullptr, 16));
            if (!mapped.contains(w)) continue;
            if (req == "ReparentWindow") moved.insert(w);
            if (req == "MapWindow" && mapped[w] && !moved.contains(w)) out.mapped_again.push_back(w);
            if (req == "MapWindow") mapped[w] = true;
            if (req == "UnmapWindow") mapped[w] = false;
        }
        return out;
    }
    // Runs an operation and checks that it maps no tab again that stays
    // shown, whose client may have unmapped it meanwhile; then has the
    // server's reports of its unmaps and reparents read: each is the
    // manager's own and ends no management.
    ::testing::AssertionResult own_unmaps_end_nothing(const std::function<Result<void>()>& op) {
        const auto mapped = clients_mapped();
        fake->clear_log();
        fake->unmap_reports.clear();
        if (auto r = op(); !r) return ::testing::AssertionFailure() << r.error().message;
        auto sent = replay(mapped);
        if (!sent.mapped_again.empty())
            return ::testing::AssertionFailure() << hex(sent.mapped_again[0]) << " is mapped again";
        std::vector<x::Window> managed;
        for (const auto& [w, cl] : wm->clients) managed.push_back(w);
        if (fake->unmap_reports.empty()) return ::testing::AssertionSuccess();
        for (x::Event& e : std::exchange(fake->unmap_reports, {})) fake->events.push_back(std::move(e));
        if (auto r = wm->run_batch(); !r) return ::testing::AssertionFailure() << r.error().message;
        for (x::Window w : managed)
            if (!wm->clients.contains(w))
                return ::testing::AssertionFailure() << "the manager's own unmap ended the management of " << hex(w);
        return ::testing::AssertionSuccess();
    }
    // Each member is mapped exactly when it is the active tab of a group that
    // is not shaded.
    ::testing::AssertionResult only_active_tabs_mapped() {
        for (const auto& [id, g] : wm->groups)
            for (size_t i = 0; i < g.windows.size(); ++i) {
                bool want = i == g.active && !g.shaded;
                if (fake->windows.at(g.windows[i]).mapped != want)
                    return ::testing::AssertionFailure() << "group " << id << " tab " << i << " mapped "
                                                         << !want;
            }
        return ::testing::AssertionSuccess();
    }
    x::Window a = 0, b = 0, c = 0;
};

TEST_F(WmTabsTest, EveryOperationCountsTheUnmapsTheServerWillReport) {
    three_tabs();
    x::Window d = managed({0, 24, 900, 50, 400, 300, 0});
    GroupId abc = *wm->group_id_of(a);
    struct Step {
        const char* name;
        std::function<Result<void>()> op;
    };
    const Step steps[] = {
        {"select a hidden tab", [&] { return wm->select_tab(abc, 0); }},
        {"cycle back to the last tab", [&] { return wm->cycle_tab(false); }},
        {"move a tab", [&] { return wm->move_tab_to(abc, a, 2); }},
        {"shade", [&] { return wm->toggle_shade(a); }},
        {"select a tab of a shaded group", [&] { return wm->select_tab(abc, 0); }},
        {"select back while shaded", [&] { return wm->select_tab(abc, 2); }},
        {"detach from a shaded group", [&] { return wm->detach_window(b); }},
        {"merge a shown window into a shaded group", [&] { return wm->merge_window_into(d, a); }},
        {"unshade", [&] { return wm->toggle_shade(a); }},
        {"merge a hidden tab away", [&] { return wm->merge_window_into(c, b); }},
        {"detach a hidden tab", [&] { return wm->detach_window(wm->group_of_window(a)->windows.at(0)); }},
        {"detach the shown tab", [&] { return wm->detach_window(*wm->group_of_window(b)->active_window()); }},
        {"merge a whole group", [&] { return wm->merge_group_into(b, d); }},
    };
    for (const auto& s : steps) {
        EXPECT_TRUE(own_unmaps_end_nothing(s.op)) << s.name;
        EXPECT_TRUE(only_active_tabs_mapped()) << s.name;
    }
}

TEST_F(WmTabsTest, SelectingTheActiveOrAMissingTabSendsNothing) {
    three_tabs();
    GroupId id = *wm->group_id_of(a);
    fake->clear_log();
    ASSERT_TRUE(wm->select_tab(id, 2));
    ASSERT_TRUE(wm->select_tab(id, 3));
    ASSERT_TRUE(wm->select_tab(id + 100, 0));
    ASSERT_TRUE(wm->move_tab_step(a, false));
    ASSERT_TRUE(wm->move_tab_step(c, true));
    ASSERT_TRUE(wm->merge_window_into(a, c));
    ASSERT_TRUE(wm->merge_window_into(a, 0x999999));
    ASSERT_TRUE(wm->detach_window(0x999999));
    EXPECT_TRUE(fake->requests().empty());

    x::Window lone = managed({0, 24, 900, 50, 400, 300, 0});
    wm->focused = lone;
    fake->clear_log();
    ASSERT_TRUE(wm->cycle_tab(true));
    ASSERT_TRUE(wm->detach_window(lone));
    EXPECT_TRUE(fake->requests().empty()) << "a group of one neither cycles nor detaches";
}

TEST_F(WmTabsTest, SelectingUnmapsTheOldTabSizesMapsAndFocusesTheNew) {
    three_tabs();
    GroupId id = *wm->group_id_of(a);
    fake->clear_log();
    ASSERT_TRUE(wm->select_tab(id, 0));
    ASSERT_TRUE(wm->end_batch());
    EXPECT_TRUE(in_order(fake->requests(), {
        "UnmapWindow " + hex(c),
        "ConfigureWindow " + hex(a) + " width=400 height=300",
        "MapWindow " + hex(a),
        "SetInputFocus",
    }));
    EXPECT_EQ(wm->focused, a);
}

TEST_F(WmTabsTest, MovingATabRewritesEveryIndexAndKeepsTheShownTab) {
    three_tabs();
    GroupId id = *wm->group_id_of(a);
    ASSERT_TRUE(wm->select_tab(id, 0));
    fake->clear_log();
    ASSERT_TRUE(wm->move_tab_to(id, a, 5));
    const Group& g = wm->groups.at(id);
    EXPECT_EQ(g.windows, (std::vector<x::Window>{b, c, a}));
    EXPECT_EQ(g.active, 2u);
    EXPECT_EQ(saved_tab(b), (std::vector<uint32_t>{id, 0}));
    EXPECT_EQ(saved_tab(c), (std::vector<uint32_t>{id, 1}));
    EXPECT_EQ(saved_tab(a), (std::vector<uint32_t>{id, 2}));
    EXPECT_EQ(count_prefix(fake->requests(), "MapWindow"), 0u);
    EXPECT_EQ(count_prefix(fake->requests(), "UnmapWindow"), 0u);
    EXPECT_EQ(count_prefix(fake->requests(), "SetInputFocus"), 0u);

    ASSERT_TRUE(wm->move_tab_step(b, true));
    EXPECT_EQ(g.windows, (std::vector<x::Window>{c, b, a}));
}

TEST_F(WmTabsTest, ATabLeavingRenumbersTheOthersWithoutGaps) {
    three_tabs();
    GroupId id = *wm->group_id_of(a);
    ASSERT_TRUE(wm->unmanage(a, true));
    EXPECT_EQ(saved_tab(b), (std::vector<uint32_t>{id, 0}));
    EXPECT_EQ(saved_tab(c), (std::vector<uint32_t>{id, 1}));
    ASSERT_TRUE(wm->detach_window(b));
    EXPECT_EQ(saved_tab(c), (std::vector<uint32_t>{id, 0}));
    EXPECT_NE(saved_tab(b).at(0), id);
    EXPECT_EQ(saved_tab(b).at(1), 0u);
}

TEST_F(WmTabsTest, ADetachedTabOpensBesideTheOldFrameWithItsUnshadedHeight) {
    three_tabs();
    GroupId old = *wm->group_id_of(a);
    const Group& g = wm->groups.at(old);
    ASSERT_EQ(g.x, 100);
    ASSERT_TRUE(wm->toggle_shade(a));
    ASSERT_EQ(g.height, 22);
    ASSERT_TRUE(wm->detach_window(c));
    const Group* n = wm->group_of_window(c);
    ASSERT_TRUE(n);
    EXPECT_NE(wm->group_id_of(c), old);
    EXPECT_EQ(n->x, 130);
    EXPECT_EQ(n->y, 80);
    EXPECT_EQ(n->width, 404);
    EXPECT_EQ(n->height, 330) << "the tab leaves at the height its group unshades to";
    EXPECT_FALSE(n->shaded);
    EXPECT_EQ(n->desktop, g.desktop);
    EXPECT_EQ(wm->focused, c);
    EXPECT_EQ(g.windows, (std::vector<x::Window>{a, b}));
    EXPECT_EQ(fake->windows.at(c).parent, n->frame);
    EXPECT_TRUE(logged(fmt::format("detached {} into its own group", hex(c))));
}

TEST_F(WmTabsTest, MergingAWholeGroupAppendsItsTabsInOrder) {
    three_tabs();
    GroupId abc = *wm->group_id_of(a);
    x::Window frame = frame_of(a);
    x::Window d = managed({0, 24, 900, 50, 400, 300, 0});
    GroupId dg = *wm->group_id_of(d);
    ASSERT_TRUE(wm->merge_group_into(b, d));
    EXPECT_FALSE(wm->groups.contains(abc));
    EXPECT_FALSE(wm->frames.contains(frame));
    EXPECT_EQ(count_prefix(fake->requests(), "DestroyWindow " + hex(frame)), 1u);
    const Group& g = wm->groups.at(dg);
    EXPECT_EQ(g.windows, (std::vector<x::Window>{d, a, b, c}));
    EXPECT_EQ(g.active, 3u);
    EXPECT_EQ(wm->focused, c);
    EXPECT_TRUE(logged(fmt::format("merged group {} into group {}", abc, dg)));
    EXPECT_TRUE(logged(fmt::format("merged {} into group {} (tab 3)", hex(c), dg)));
}

// A whole group merged into another, whichever of its tabs it showed: its
// tabs join in their order, the last one shown and focused, and no other is
// mapped on the way, in the group being emptied or in the target; the focus
// is sent and the active window named once.
TEST_F(WmTabsTest, MergingAWholeGroupMapsOnlyTheTabShownAfterAndFocusesOnce) {
    for (size_t was_shown : {2u, 1u, 0u}) {
        SCOPED_TRACE(was_shown);
        three_tabs();
        const x::Window d = managed({0, 24, 900, 50, 400, 300, 0});
        const GroupId abc = *wm->group_id_of(a), dg = *wm->group_id_of(d);
        const x::Window tabs[] = {a, b, c};
        ASSERT_TRUE(wm->select_tab(abc, was_shown));
        ASSERT_TRUE(wm->focus_window(tabs[was_shown], FocusCause::Activation));
        ASSERT_TRUE(wm->end_batch());
        EXPECT_TRUE(own_unmaps_end_nothing([&] { return wm->merge_group_into(b, d); }));
        ASSERT_TRUE(wm->end_batch());
        EXPECT_TRUE(only_active_tabs_mapped());
        EXPECT_FALSE(wm->groups.contains(abc));
        const Group& g = wm->groups.at(dg);
        EXPECT_EQ(g.windows, (std::vector<x::Window>{d, a, b, c}));
        EXPECT_EQ(g.active, 3u);
        EXPECT_EQ(wm->focused, c);
        auto sent = [&](const std::string& line) { return std::ranges::count(fake->requests(), line); };
        EXPECT_EQ(sent("MapWindow " + hex(a)), 0);
        EXPECT_EQ(sent("MapWindow " + hex(b)), 0);
        EXPECT_EQ(sent("MapWindow " + hex(c)), 1);
        EXPECT_EQ(count_prefix(fake->requests(), "SetInputFocus"), 1u);
        EXPECT_EQ(count_prefix(fake->requests(), "SetInputFocus " + hex(c) + " "), 1u);
        EXPECT_EQ(count_prefix(fake->requests(), "ChangeProperty Replace 0x100 _NET_ACTIVE_WINDOW "), 1u);
        EXPECT_EQ(count_prefix(fake->requests(), "ChangeProperty Replace 0x100 _NET_ACTIVE_WINDOW WINDOW 32 [" + hex(c) +
                                                     "]"),
                  1u);
        // Saved in their places, for a restart.
        for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(saved_tab(tabs[i]), (std::vector<uint32_t>{dg, i + 1}));
    }
}

TEST_F(WmTabsTest, TheShownTabOfAShadedGroupWithdrawsThroughTheSyntheticUnmap) {
    three_tabs();
    ASSERT_TRUE(wm->toggle_shade(c));
    // Shading unmapped c itself; the server's report of that ends nothing.
    ASSERT_TRUE(wm->handle_event(x::UnmapNotifyEvent{frame_of(c), c, false, false, 0, true}));
    ASSERT_TRUE(wm->clients.contains(c));
    ASSERT_TRUE(wm->handle_event(x::UnmapNotifyEvent{wm->root, c, false, true}));
    EXPECT_FALSE(wm->clients.contains(c));
    EXPECT_EQ(group_of(a).windows, (std::vector<x::Window>{a, b}));
    EXPECT_TRUE(only_active_tabs_mapped()) << "the next tab stays hidden in the shaded frame";
}

// A program withdraws or destroys tabs of one frame in one turn of its event
// loop, which reaches the manager as one batch ([a, b, c], c shown; a hidden
// tab's withdrawal shows only as its synthetic unmap). None of them is mapped
// again: a tab that stays active is not mapped anew, and the tab to be shown
// next leaves at once when its withdrawal is queued. Only active tabs are
// left mapped, and the server's reports of the manager's own unmaps, read
// after, end nothing.
TEST_F(WmTabsTest, TabsAProgramWithdrawsTogetherAreNeverMappedAgain) {
    enum Op { Withdraw, Destroy };
    struct Step {
        Op op;
        size_t tab;
    };
    const struct {
        const char* name;
        std::vector<Step> steps;
    } cases[] = {
        {"hidden, then shown", {{Withdraw, 0}, {Withdraw, 2}}},
        {"shown, then the tab shown next", {{Withdraw, 2}, {Withdraw, 1}}},
        {"shown, then both hidden", {{Withdraw, 2}, {Withdraw, 1}, {Withdraw, 0}}},
        {"hidden destroyed, shown withdrawn", {{Destroy, 0}, {Withdraw, 2}}},
        {"hidden withdrawn, shown destroyed", {{Withdraw, 1}, {Destroy, 2}}},
        {"shown destroyed, the tab shown next withdrawn", {{Destroy, 2}, {Withdraw, 1}}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        three_tabs();
        // The server has reported the unmaps tabbing caused.
        fake->unmap_reports.clear();
        const x::Window tabs[] = {a, b, c}, frame = frame_of(a);
        std::vector<x::Window> left;
        for (const Step& s : k.steps) {
            const x::Window w = tabs[s.tab];
            left.push_back(w);
            if (std::exchange(fake->windows.at(w).mapped, false))
                fake->events.push_back(x::UnmapNotifyEvent{frame, w, false});
            if (s.op == Withdraw) {
                fake->events.push_back(x::UnmapNotifyEvent{wm->root, w, false, true});
            } else {
                fake->windows.erase(w);
                fake->events.push_back(x::DestroyNotifyEvent{frame, w});
            }
        }
        fake->clear_log();
        ASSERT_TRUE(wm->run_batch());
        const auto requests = fake->requests();
        for (x::Window w : left) {
            EXPECT_FALSE(wm->clients.contains(w)) << hex(w);
            EXPECT_EQ(std::ranges::count(requests, "MapWindow " + hex(w)), 0) << hex(w) << " mapped again";
        }
        EXPECT_TRUE(only_active_tabs_mapped());
        std::vector<x::Window> remaining;
        for (const auto& [w, cl] : wm->clients) remaining.push_back(w);
        if (!fake->unmap_reports.empty()) {
            for (x::Event& e : std::exchange(fake->unmap_reports, {})) fake->events.push_back(std::move(e));
            ASSERT_TRUE(wm->run_batch());
        }
        for (x::Window w : remaining) EXPECT_TRUE(wm->clients.contains(w)) << hex(w) << " let go of for its report";
    }
}

// The desktop's own group merges with no other, whichever way and whatever
// asks: a group drag dropped on the bare desktop or started there, a move
// from there dropped with the modifier held on a title bar, the menus' merge
// rows, a whole group's merge; none of them is offered either.
TEST_F(WmTabsTest, TheDesktopsOwnGroupMergesWithNone) {
    // A desktop window over the screen, [a, b] and c over it.
    x::Window desk = 0;
    auto scene = [&] {
        desk = fake->add_window({0, 24, 0, 0, 1920, 1080, 0});
        fake->set_property32(desk, wm->atoms.NET_WM_WINDOW_TYPE, x::atom::ATOM,
                             {wm->atoms.NET_WM_WINDOW_TYPE_DESKTOP});
        ASSERT_TRUE(wm->manage_window(desk));
        ASSERT_TRUE(wm->end_batch());
        a = managed();
        b = managed({0, 24, 300, 50, 400, 300, 0});
        ASSERT_TRUE(wm->merge_window_into(b, a));
        c = managed({0, 24, 1200, 50, 400, 300, 0});
    };
    // A point of the bare desktop, and of the frame of [a, b] (100,50 404x330)
    // and of its title bar.
    const int16_t bare_x = 1000, bare_y = 900, a_x = 200, a_y = 150, bar_y = 60;
    auto pointer = [&](x::InputEvent::Kind kind, x::Window over, int16_t rx, int16_t ry, uint8_t button) {
        x::InputEvent ev;
        ev.kind = kind;
        ev.detail = button;
        ev.root = ev.event = wm->root;
        ev.child = over;
        ev.root_x = ev.event_x = rx;
        ev.root_y = ev.event_y = ry;
        ev.state = x::modmask::MOD4;
        return kind == x::InputEvent::Kind::ButtonPress ? wm->handle_button_press(ev) : wm->handle_button_release(ev);
    };
    // Pressed with Super over one point, let go over another.
    auto drag = [&](uint8_t button, x::Window from, int16_t fx, int16_t fy, x::Window to, int16_t tx, int16_t ty) {
        if (auto r = pointer(x::InputEvent::Kind::ButtonPress, from, fx, fy, button); !r) return r;
        return pointer(x::InputEvent::Kind::ButtonRelease, to, tx, ty, button);
    };
    auto desktop_of = [&](x::Window w) {
        const auto* p = fake->property(w, fake->atom("_NET_WM_DESKTOP"));
        uint32_t d = 0;
        if (p && p->value.size() == 4) std::memcpy(&d, p->value.data(), 4);
        return d;
    };
    struct Cause {
        const char* name;
        std::function<Result<void>()> ask;
    };
    const Cause causes[] = {
        {"a group drag of a window dropped on the bare desktop",
         [&] { return drag(2, frame_of(a), a_x, a_y, frame_of(desk), bare_x, bare_y); }},
        {"a group drag from the bare desktop dropped on a window",
         [&] { return drag(2, frame_of(desk), bare_x, bare_y, frame_of(a), a_x, a_y); }},
        {"a move from the bare desktop dropped on a title bar with Super held",
         [&] { return drag(1, frame_of(desk), bare_x, bare_y, frame_of(a), a_x, bar_y); }},
        {"a window's merge row naming the desktop", [&] { return wm->merge_window_into(a, desk); }},
        {"the desktop's merge row naming a window", [&] { return wm->merge_window_into(desk, a); }},
        {"a group's merge into the desktop's", [&] { return wm->merge_group_into(a, desk); }},
        {"the desktop's group merged into another", [&] { return wm->merge_group_into(desk, a); }},
    };
    for (const auto& cause : causes) {
        SCOPED_TRACE(cause.name);
        TearDown();  // a fresh state per case
        SetUp();
        ASSERT_NO_FATAL_FAILURE(scene());
        auto r = cause.ask();
        ASSERT_TRUE(r) << r.error().message;
        ASSERT_TRUE(wm->end_batch());
        EXPECT_FALSE(wm->drag);
        EXPECT_EQ(group_of(desk).windows, std::vector<x::Window>{desk});
        EXPECT_EQ(group_of(desk).desktop, STICKY);
        EXPECT_EQ(fake->windows.at(desk).parent, frame_of(desk));
        EXPECT_EQ(desktop_of(desk), STICKY);
        EXPECT_EQ(group_of(a).windows, (std::vector<x::Window>{a, b}));
        EXPECT_EQ(desktop_of(a), 0u);
    }

    // The menus offer no merge the rule refuses: a window's lists the other
    // window's group only, the desktop's none at all.
    TearDown();
    SetUp();
    ASSERT_NO_FATAL_FAILURE(scene());
    wm->menu_window = fake->add_window({0, 24, 0, 0, 10, 10, 0});
    wm->gc = 0x500001;
    for (WindowOp op : {WindowOp::MergeWindow, WindowOp::MergeGroup}) {
        ASSERT_TRUE(wm->open_group_menu(a, op, 0, 0));
        ASSERT_TRUE(wm->menu);
        ASSERT_EQ(wm->menu->rows.size(), 1u);
        EXPECT_EQ(wm->menu->rows[0].action.target, c);
        ASSERT_TRUE(wm->close_menu());
    }
    auto labels = [&](Result<void> opened) {
        std::vector<std::string> out;
        EXPECT_TRUE(opened);
        if (wm->menu)
            for (const auto& row : wm->menu->rows) out.push_back(row.label);
        EXPECT_TRUE(wm->close_menu());
        return out;
    };
    for (const auto& rows : {labels(wm->open_window_menu(desk, 0, 0)), labels(wm->open_tab_menu(desk, 0, 0))})
        EXPECT_TRUE(std::ranges::none_of(rows, [](const std::string& l) { return l.find("with…") != l.npos; }))
            << ::testing::PrintToString(rows);
    ASSERT_TRUE(wm->open_group_menu(desk, WindowOp::MergeWindow, 0, 0));
    EXPECT_FALSE(wm->menu) << "rows offered to the desktop";
}

TEST_F(WmTabsTest, HitTests) {
    three_tabs();
    Group& g = group_of(a);
    g.tabs = {{2, 2, 100, 20}, {102, 2, 100, 20}, {202, 2, 100, 20}};
    EXPECT_EQ(wm->tab_at(a, 150, 10), b);
    EXPECT_EQ(wm->tab_at(c, 102, 10), b) << "the right edge of a tab belongs to the next";
    EXPECT_EQ(wm->tab_at(a, 302, 10), std::nullopt);
    g.tabs.push_back({302, 2, 100, 20});
    EXPECT_EQ(wm->tab_at(a, 310, 10), std::nullopt) << "a rectangle without a member";
    EXPECT_EQ(wm->tab_at(0x999999, 150, 10), std::nullopt);

    // Frames at 100,50 (404x330) and 900,50; the later one lies on top.
    x::Window d = managed({0, 24, 300, 50, 400, 300, 0});
    GroupId abc = *wm->group_id_of(a), dg = *wm->group_id_of(d);
    EXPECT_EQ(wm->group_at(350, 100), dg) << "the higher of two overlapping frames";
    EXPECT_EQ(wm->group_at(150, 100), abc);
    EXPECT_EQ(wm->group_at(504, 100), dg);
    EXPECT_EQ(wm->group_at(704, 100), std::nullopt) << "right edge is outside";
    ASSERT_TRUE(wm->iconify_group(d));
    EXPECT_EQ(wm->group_at(350, 100), abc) << "iconified groups are left out";
}

}  // namespace
}  // namespace halvane::wm
