// Managing and unmanaging against the recording fake: request order where it
// matters, the model left consistent when a send fails, and the counting of
// self-caused unmaps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <optional>

#include "support/fake_wm.h"
#include "support/trace.h"

namespace halvane::wm {
namespace {

using x::FakeConn;
using halvane::testing::in_order;
using halvane::testing::count_prefix;

using WmManageTest = FakeWmTest;

TEST_F(WmManageTest, FramesAWindowInOrder) {
    x::Window w = managed();
    ASSERT_TRUE(wm->clients.contains(w));
    const Group* g = wm->group_of_window(w);
    ASSERT_TRUE(g);
    std::string f = hex(g->frame), c = hex(w);
    // Built-in style: border 2, title bar 20, bottom grip 8; the window keeps
    // its own position, which becomes the frame's.
    EXPECT_EQ(g->x, 100);
    EXPECT_EQ(g->y, 50);
    EXPECT_EQ(g->width, 404);
    EXPECT_EQ(g->height, 330);
    EXPECT_TRUE(in_order(fake->requests(), {
        // Before anything is read: a property written after a read comes as
        // a change.
        "ChangeWindowAttributes " + c + " event_mask=0x600000",
        "GetGeometry " + c,
        "CreateWindow " + f + " parent=0x100 100,50 404x330 border=0 class=1",
        "ReparentWindow " + c + " parent=" + f + " 2,22",
        "GrabButton " + c,
        "ChangeSaveSet Insert " + c,
        "MapWindow " + c,
        "ChangeProperty Replace " + c + " WM_STATE WM_STATE 32",
        // Among the manager's own frames before it shows: made on top of
        // the root's stack, it would show over a screen locker.
        raised(g->frame),
        "MapWindow " + f,
        "ChangeProperty Replace " + c + " _NET_WM_DESKTOP",
        "ChangeProperty Replace " + c + " _HALVANE_GROUP CARDINAL 32",
        "ChangeProperty Replace " + c + " _NET_FRAME_EXTENTS CARDINAL 32",
        "ChangeProperty Replace " + c + " _NET_WM_ALLOWED_ACTIONS ATOM 32",
        "SendEvent " + c + " ConfigureNotify window=" + c + " 102,72 400x300 border=0",
        // At the end of the batch: the focus, the title bar, then the new
        // window appended to the lists, and only then named active (a panel
        // looks it up among its tasks then).
        "SetInputFocus " + c,
        "PutImage " + f,
        "ChangeProperty Append 0x100 _NET_CLIENT_LIST WINDOW 32 [" + c + "]",
        "ChangeProperty Append 0x100 _NET_CLIENT_LIST_STACKING WINDOW 32 [" + c + "]",
        "ChangeProperty Replace 0x100 _NET_ACTIVE_WINDOW WINDOW 32 [" + c + "]",
    }));
    // The frame is shaped before it is first mapped.
    EXPECT_TRUE(in_order(fake->requests(), {"ShapeRectangles " + f, "MapWindow " + f}));
    EXPECT_EQ(count_prefix(fake->requests(), "GrabButton " + c), 4u);
    EXPECT_EQ(count_prefix(fake->requests(), "ChangeWindowAttributes " + c), 1u);
    // Managing it again changes nothing.
    fake->clear_log();
    ASSERT_TRUE(wm->manage_window(w));
    ASSERT_TRUE(wm->end_batch());
    EXPECT_TRUE(fake->requests().empty());
}

TEST_F(WmManageTest, WindowThatVanishedIsSkipped) {
    auto r = wm->manage_window(0x5555);
    EXPECT_TRUE(r);
    EXPECT_TRUE(wm->clients.empty());
    EXPECT_TRUE(wm->groups.empty());
}

TEST_F(WmManageTest, WithdrawnWindowIsHandedBackAtTheFramePosition) {
    x::Window w = managed();
    x::Window frame = frame_of(w);
    fake->clear_log();
    ASSERT_TRUE(wm->handle_event(x::UnmapNotifyEvent{frame, w, false}));
    ASSERT_TRUE(wm->end_batch());
    EXPECT_FALSE(wm->clients.contains(w));
    EXPECT_TRUE(wm->groups.empty());
    EXPECT_TRUE(wm->frames.empty());
    // Its desktop and states go before it is told it is withdrawn, after
    // which it may set its own for the next map.
    EXPECT_TRUE(in_order(fake->requests(), {
        "DeleteProperty " + hex(w) + " _NET_WM_STATE",
        "DeleteProperty " + hex(w) + " _NET_WM_DESKTOP",
        "ChangeProperty Replace " + hex(w) + " WM_STATE WM_STATE 32",
        "ChangeSaveSet Delete " + hex(w),
        "ReparentWindow " + hex(w) + " parent=0x100 100,50",
        "DestroyWindow " + hex(frame),
        // No longer named active before the lists drop it; they are
        // rewritten once, at the end of the batch.
        "ChangeProperty Replace 0x100 _NET_ACTIVE_WINDOW WINDOW 32",
        "ChangeProperty Replace 0x100 _NET_CLIENT_LIST ",
    }));
    EXPECT_EQ(count_prefix(fake->requests(), "ChangeProperty Replace 0x100 _NET_CLIENT_LIST "), 1u);
}

TEST_F(WmManageTest, DestroyedWindowSendsNothingToIt) {
    x::Window w = managed();
    fake->clear_log();
    ASSERT_TRUE(wm->handle_event(x::DestroyNotifyEvent{frame_of(w), w}));
    ASSERT_TRUE(wm->end_batch());
    EXPECT_TRUE(wm->clients.empty());
    EXPECT_EQ(count_prefix(fake->requests(), "ReparentWindow"), 0u);
    EXPECT_EQ(count_prefix(fake->requests(), "ChangeSaveSet"), 0u);
}

TEST_F(WmManageTest, FailedSendWhileUnmanagingLeavesNoGroupNamingTheClient) {
    x::Window a = managed();
    x::Window b = managed({0, 24, 300, 50, 400, 300, 0});
    ASSERT_TRUE(wm->merge_window_into(a, b));
    ASSERT_TRUE(wm->end_batch());
    GroupId shared = *wm->group_id_of(b);
    fake->fail("ChangeProperty", FakeConn::not_sent());
    auto r = wm->unmanage(b, true);
    EXPECT_FALSE(r);
    EXPECT_FALSE(wm->clients.contains(b));
    ASSERT_TRUE(wm->groups.contains(shared));
    EXPECT_EQ(wm->groups.at(shared).windows, std::vector<x::Window>{a});
    EXPECT_EQ(wm->groups.at(shared).active, 0u);
    // The same failure on the last member leaves no empty group behind.
    auto r2 = wm->unmanage(a, true);
    EXPECT_FALSE(r2);
    EXPECT_TRUE(wm->groups.empty());
    EXPECT_TRUE(wm->frames.empty());
}

// Only the server's report of the manager's own unmap ends nothing. The
// client's unmap, handled by the server before the manager's (which then
// finds the window unmapped and reports nothing), carries an older sequence
// number: it is the window's withdrawal, though the manager has just
// unmapped the window itself. A real unmap reported to the root never is.
TEST_F(WmManageTest, OnlyTheReportOfTheManagersOwnUnmapEndsNothing) {
    for (bool own : {true, false}) {
        SCOPED_TRACE(own ? "the manager's unmap reported" : "the client's unmap, before the manager's");
        x::Window w = managed();
        ASSERT_TRUE(wm->end_batch());
        fake->unmap_reports.clear();
        const uint32_t before = fake->last_sequence();
        ASSERT_TRUE(wm->toggle_shade(w));
        ASSERT_EQ(fake->unmap_reports.size(), 1u);
        x::Event report = fake->unmap_reports.front();
        fake->unmap_reports.clear();
        fake->events.push_back(x::UnmapNotifyEvent{wm->root, w, false, false, before});
        fake->events.push_back(own ? report : x::UnmapNotifyEvent{frame_of(w), w, false, false, before});
        ASSERT_TRUE(wm->run_batch());
        EXPECT_EQ(wm->clients.contains(w), own);
    }
}

TEST_F(WmManageTest, MovingAHiddenTabLeavesItsWithdrawalToEndIt) {
    x::Window a = managed();
    x::Window b = managed({0, 24, 300, 50, 400, 300, 0});
    x::Window c = managed({0, 24, 600, 50, 400, 300, 0});
    ASSERT_TRUE(wm->end_batch());
    fake->unmap_reports.clear();
    // b joins a's group and is shown: a is unmapped by the tab switch, b by
    // the reparent; each reports one unmap.
    ASSERT_TRUE(wm->merge_window_into(b, a));
    ASSERT_TRUE(wm->end_batch());
    EXPECT_EQ(fake->unmap_reports.size(), 2u);
    // a is a hidden tab: moving it reports nothing.
    ASSERT_TRUE(wm->merge_window_into(a, c));
    ASSERT_TRUE(wm->end_batch());
    for (x::Event& e : std::exchange(fake->unmap_reports, {})) fake->events.push_back(std::move(e));
    ASSERT_TRUE(wm->run_batch());
    ASSERT_TRUE(wm->clients.contains(a) && wm->clients.contains(b) && wm->clients.contains(c));
    fake->events.push_back(x::UnmapNotifyEvent{frame_of(a), a, false});  // a withdraws
    ASSERT_TRUE(wm->run_batch());
    EXPECT_FALSE(wm->clients.contains(a));
}

TEST_F(WmManageTest, AHiddenTabWithdrawsThroughTheSyntheticUnmapAtTheRoot) {
    // A hidden tab is already unmapped, so withdrawing it makes no real
    // UnmapNotify: only the synthetic one sent to the root tells.
    x::Window a = managed();
    x::Window b = managed({0, 24, 300, 50, 400, 300, 0});
    ASSERT_TRUE(wm->merge_window_into(b, a));  // b shown, a hidden
    x::Window frame = frame_of(a);
    ASSERT_TRUE(wm->handle_event(x::UnmapNotifyEvent{frame, a, false, false, 0, true}));  // the tab switch's unmap
    ASSERT_TRUE(wm->handle_event(x::UnmapNotifyEvent{frame, b, false, false, 0, true}));  // b's reparent
    // A real unmap reported to the root (a reparent away from it) ends nothing.
    ASSERT_TRUE(wm->handle_event(x::UnmapNotifyEvent{wm->root, a, false}));
    ASSERT_TRUE(wm->end_batch());
    EXPECT_TRUE(wm->clients.contains(a));
    fake->clear_log();
    ASSERT_TRUE(wm->handle_event(x::UnmapNotifyEvent{wm->root, a, false, true}));
    ASSERT_TRUE(wm->end_batch());
    EXPECT_FALSE(wm->clients.contains(a));
    EXPECT_TRUE(in_order(fake->requests(), {"ReparentWindow " + hex(a) + " parent=" + hex(wm->root)}));
    EXPECT_EQ(count_prefix(fake->requests(), "UnmapWindow " + hex(a)), 0u) << "it is not mapped";
    ASSERT_TRUE(wm->clients.contains(b));
    EXPECT_EQ(wm->group_of_window(b)->windows, std::vector<x::Window>{b});
}

// A window withdrawn before the manager mapped it: the client's unmap did
// nothing, so only the synthetic unmap tells, and the window the manager
// mapped is unmapped again as it goes back. The unmap that causes ends
// nothing, even once the window is mapped and managed anew.
TEST_F(WmManageTest, AShownWindowWithdrawnOnlyThroughTheSyntheticUnmapGoesBackUnmapped) {
    x::Window w = managed();
    x::Window frame = frame_of(w);
    ASSERT_TRUE(fake->windows.at(w).mapped);
    fake->clear_log();
    ASSERT_TRUE(wm->handle_event(x::UnmapNotifyEvent{wm->root, w, false, true}));
    ASSERT_TRUE(wm->end_batch());
    EXPECT_FALSE(wm->clients.contains(w));
    EXPECT_TRUE(in_order(fake->requests(), {"UnmapWindow " + hex(w), "ReparentWindow " + hex(w) + " parent=" + hex(wm->root)}));
    EXPECT_FALSE(fake->windows.at(w).mapped);

    ASSERT_TRUE(wm->handle_event(x::MapRequestEvent{wm->root, w}));
    ASSERT_TRUE(wm->end_batch());
    ASSERT_TRUE(wm->clients.contains(w));
    ASSERT_TRUE(wm->handle_event(x::UnmapNotifyEvent{frame, w, false, false, 0, true}));  // the manager's own unmap
    EXPECT_TRUE(wm->clients.contains(w));
    ASSERT_TRUE(wm->handle_event(x::UnmapNotifyEvent{frame_of(w), w, false}));  // the client's
    EXPECT_FALSE(wm->clients.contains(w));
}

TEST_F(WmManageTest, AWindowItsClientTakesOutOfTheFrameStaysWhereItWasPut) {
    x::Window a = managed();
    x::Window b = managed({0, 24, 300, 50, 400, 300, 0});
    ASSERT_TRUE(wm->merge_window_into(b, a));  // b shown, a hidden: no unmap tells
    x::Window frame = frame_of(a);
    // The manager's own reparent into the frame, and one older than the
    // window's current place, end nothing.
    ASSERT_TRUE(wm->handle_event(x::ReparentNotifyEvent{frame, b, frame}));
    ASSERT_TRUE(wm->handle_event(x::ReparentNotifyEvent{wm->root, a, wm->root}));
    EXPECT_TRUE(wm->clients.contains(a));

    x::Window container = fake->add_window();
    ASSERT_TRUE(fake->reparent_window(a, container, 0, 0));
    fake->clear_log();
    ASSERT_TRUE(wm->handle_event(x::ReparentNotifyEvent{frame, a, container}));
    EXPECT_FALSE(wm->clients.contains(a));
    EXPECT_EQ(wm->group_of_window(b)->windows, std::vector<x::Window>{b});
    EXPECT_EQ(count_prefix(fake->requests(), "ReparentWindow"), 0u) << "it was moved";
    EXPECT_TRUE(in_order(fake->requests(), {"ChangeSaveSet Delete " + hex(a), "UngrabButton"}));
}

TEST_F(WmManageTest, ConfigureRequests) {
    x::Window w = managed();
    x::Window frame = frame_of(w);
    fake->clear_log();
    x::ConfigureRequestEvent ev;
    ev.window = w;
    ev.value_mask = 0x4 | 0x8 | 0x40;
    ev.width = 5000;
    ev.height = 5000;
    ev.stack_mode = 0;
    ASSERT_TRUE(wm->handle_event(ev));
    ASSERT_TRUE(wm->end_batch());
    // Client at most 1920 - 4 by 1080 - 30; grown past the work area's
    // right and bottom edges, the frame comes back to them; no restack.
    EXPECT_TRUE(in_order(fake->requests(), {
        "ConfigureWindow " + hex(frame) + " x=0 y=0 width=1920 height=1080",
        "ConfigureWindow " + hex(w) + " x=2 y=22 width=1916 height=1050",
        "SendEvent " + hex(w) + " ConfigureNotify window=" + hex(w) + " 2,22 1916x1050",
    }));
    EXPECT_EQ(count_prefix(fake->requests(), "ConfigureWindow"), 2u);

    // A maximized group stays as it is and says so.
    wm->group_of_window(w)->maximized = Rect{0, 0, 10, 10};
    fake->clear_log();
    ASSERT_TRUE(wm->handle_event(ev));
    ASSERT_TRUE(wm->end_batch());
    EXPECT_EQ(count_prefix(fake->requests(), "ConfigureWindow"), 0u);
    EXPECT_EQ(count_prefix(fake->requests(), "SendEvent " + hex(w) + " ConfigureNotify"), 1u);

    // An unmanaged window gets what it asked for, the sibling only with a stack mode.
    fake->clear_log();
    x::ConfigureRequestEvent other;
    other.window = 0x777;
    other.value_mask = 0x1 | 0x20;
    other.x = 5;
    other.sibling = 0x42;
    ASSERT_TRUE(wm->handle_event(other));
    ASSERT_TRUE(wm->end_batch());
    EXPECT_EQ(fake->requests(), std::vector<std::string>{"ConfigureWindow 0x777 x=5"});
}

TEST_F(WmManageTest, CornerShapeIsRebuiltOnlyWhenTheFrameSizeChanges) {
    wm->extensions.shape = true;
    x::Window w = managed();
    const Group* g = wm->group_of_window(w);
    x::Window frame = g->frame;
    EXPECT_EQ(g->shape_size, (std::pair<uint16_t, uint16_t>(404, 330)));
    // One request of rows, no mask drawn on the server.
    EXPECT_EQ(count_prefix(fake->requests(), "ShapeRectangles " + hex(frame) + " op=0 kind=0 offset=0,0 {5,0 394x1}"), 1u);
    EXPECT_EQ(count_prefix(fake->requests(), "CreatePixmap"), 0u);
    fake->clear_log();
    ASSERT_TRUE(wm->handle_event(x::ConfigureNotifyEvent{frame, frame, 0, 5, 5, 404, 330, 0, false}));
    ASSERT_TRUE(wm->end_batch());
    EXPECT_TRUE(fake->requests().empty());
    wm->groups.at(*wm->group_id_of(w)).width = 500;
    ASSERT_TRUE(wm->handle_event(x::ConfigureNotifyEvent{frame, frame, 0, 5, 5, 500, 330, 0, false}));
    ASSERT_TRUE(wm->end_batch());
    EXPECT_EQ(count_prefix(fake->requests(), "ShapeRectangles"), 1u);
    // Maximized frames are square: the mask goes once.
    fake->clear_log();
    wm->groups.at(*wm->group_id_of(w)).maximized = Rect{};
    ASSERT_TRUE(wm->shape_frame_corners(*wm->group_id_of(w)));
    ASSERT_TRUE(wm->end_batch());
    ASSERT_TRUE(wm->shape_frame_corners(*wm->group_id_of(w)));
    ASSERT_TRUE(wm->end_batch());
    EXPECT_EQ(fake->requests(), std::vector<std::string>{"ShapeMask " + hex(frame) + " op=0 kind=0 offset=0,0 source=0x0"});
}

// A new frame is painted at the end of the batch that maps it: the Expose of
// that map, sent before the paint reached the server, repaints nothing; one
// sent after it, or of unknown order, does.
TEST_F(WmManageTest, AnExposeOlderThanTheLastPaintRepaintsNothing) {
    x::Window w = managed();
    x::Window frame = frame_of(w);
    ASSERT_NE(wm->group_of_window(w)->painted_at, 0u);
    // The Expose's sequence: one before the last paint, the paint's own, unknown.
    struct Case {
        std::optional<int32_t> before_paint;
        size_t paints;
    };
    for (auto [before_paint, paints] : {Case{1, 0}, Case{0, 1}, Case{std::nullopt, 1}}) {
        fake->clear_log();
        uint32_t painted = wm->group_of_window(w)->painted_at;
        uint32_t sequence = before_paint ? painted - uint32_t(*before_paint) : 0;
        ASSERT_TRUE(wm->handle_event(x::ExposeEvent{frame, 0, 0, 404, 330, 0, sequence}));
        ASSERT_TRUE(wm->end_batch());
        EXPECT_EQ(count_prefix(fake->requests(), "PutImage " + hex(frame)), paints) << "sequence " << sequence;
    }
}

// A client retitling itself without pause is read and painted once per title
// interval: the changes in between cost neither a read nor a paint, and the
// loop wakes at the interval's end for the last of them.
TEST_F(WmManageTest, RetitlesWithinTheIntervalWaitForItsEnd) {
    using namespace std::chrono_literals;
    auto now = std::chrono::steady_clock::time_point{} + 1h;
    wm->clock = [&] { return now; };
    wm->title_interval = 10ms;
    x::Window w = managed();
    x::Window frame = frame_of(w);
    const x::Atom name = fake->atom("_NET_WM_NAME");
    auto retitle = [&](std::string_view title) {
        fake->set_property8(w, name, fake->atom("UTF8_STRING"), title);
        fake->events.push_back(x::PropertyNotifyEvent{w, name, 0, 0});
        ASSERT_TRUE(wm->run_batch());
    };
    fake->clear_log();
    retitle("one");  // the first change is read at once
    EXPECT_EQ(wm->clients.at(w).title, "one");
    EXPECT_EQ(count_prefix(fake->requests(), "PutImage " + hex(frame)), 1u);
    fake->clear_log();
    now += 3ms;
    retitle("two");
    now += 3ms;
    retitle("three");
    EXPECT_EQ(count_prefix(fake->requests(), "GetProperty"), 0u);
    EXPECT_EQ(count_prefix(fake->requests(), "PutImage"), 0u);
    EXPECT_EQ(wm->clients.at(w).title, "one");
    ASSERT_TRUE(wm->next_title_due());
    EXPECT_EQ(*wm->next_title_due(), std::chrono::steady_clock::time_point{} + 1h + 10ms);
    // The interval ends: a batch with no event reads and paints the last.
    now += 5ms;
    ASSERT_TRUE(wm->run_batch());
    EXPECT_EQ(wm->clients.at(w).title, "three");
    EXPECT_EQ(count_prefix(fake->requests(), "PutImage " + hex(frame)), 1u);
    EXPECT_FALSE(wm->next_title_due());
}

// A title is read in the encoding its property's type names; _NET_WM_NAME is
// UTF-8 whatever its type says (xdotool writes it as STRING).
TEST_F(WmManageTest, TitlesAreReadInTheEncodingOfTheirType) {
    x::Window w = managed();
    struct Case {
        const char* property;
        const char* type;
        std::string_view bytes;
        std::string_view title;
    };
    const Case cases[] = {
        {"WM_NAME", "STRING", "Caf\xe9 \xfc" "ber", "Café über"},
        {"WM_NAME", "COMPOUND_TEXT", "Caf\xe9 \x1b$(BF|K\\8l", "Café 日本語"},
        {"WM_NAME", "UTF8_STRING", "Caf\xc3\xa9 \xff", "Café \uFFFD"},
        {"WM_NAME", "TEXT", "Caf\xc3\xa9", "Café"},
        {"_NET_WM_NAME", "UTF8_STRING", "Caf\xc3\xa9", "Café"},
        {"_NET_WM_NAME", "STRING", "Caf\xc3\xa9", "Café"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.property) + " " + c.type);
        fake->windows.at(w).properties.erase(fake->atom("_NET_WM_NAME"));
        fake->windows.at(w).properties.erase(x::atom::WM_NAME);
        fake->set_property8(w, fake->atom(c.property), fake->atom(c.type), c.bytes);
        EXPECT_EQ(wm->window_title(w), c.title);
    }
}

TEST_F(WmManageTest, PropertyChangesRepaintAndRescan) {
    x::Window w = managed();
    x::Window frame = frame_of(w);
    fake->set_property8(w, fake->atom("_NET_WM_NAME"), fake->atom("UTF8_STRING"), "new\x01 title");
    fake->clear_log();
    ASSERT_TRUE(wm->handle_event(x::PropertyNotifyEvent{w, fake->atom("_NET_WM_NAME"), 0, 0}));
    ASSERT_TRUE(wm->end_batch());
    EXPECT_EQ(wm->clients.at(w).title, "new title");
    EXPECT_EQ(count_prefix(fake->requests(), "PutImage " + hex(frame)), 1u);

    // The same atom on a window nobody manages reads nothing.
    fake->clear_log();
    ASSERT_TRUE(wm->handle_event(x::PropertyNotifyEvent{0x999, fake->atom("_NET_WM_NAME"), 0, 0}));
    ASSERT_TRUE(wm->end_batch());
    EXPECT_TRUE(fake->requests().empty());

    // A panel's strut on any mapped window is read, that window's alone, and
    // published.
    x::Window panel = fake->add_window({0, 24, 0, 1040, 1920, 40, 0});
    fake->windows.at(panel).mapped = true;
    fake->set_property32(panel, fake->atom("_NET_WM_STRUT"), x::atom::CARDINAL, {0, 0, 0, 40});
    fake->clear_log();
    ASSERT_TRUE(wm->handle_event(x::PropertyNotifyEvent{panel, fake->atom("_NET_WM_STRUT"), 0, 0}));
    ASSERT_TRUE(wm->end_batch());
    EXPECT_EQ(wm->struts, (std::vector<Strut>{{40, 0, 1920, strut_side::BOTTOM}}));
    EXPECT_TRUE(wm->strut_owners.contains(panel));
    EXPECT_TRUE(in_order(fake->requests(), {"ChangeWindowAttributes " + hex(panel) + " event_mask=0x400000",
                                            "ChangeProperty Replace 0x100 _NET_WORKAREA CARDINAL 32 [0, 0, 1920, 1040"}));
    EXPECT_EQ(count_prefix(fake->requests(), "QueryTree"), 0u);
    EXPECT_EQ(count_prefix(fake->requests(), "GetProperty " + hex(w)), 0u) << "the managed window is not read again";
    // The same strut again publishes nothing; the manager's own windows are
    // not read.
    fake->clear_log();
    ASSERT_TRUE(wm->handle_event(x::PropertyNotifyEvent{panel, fake->atom("_NET_WM_STRUT"), 0, 0}));
    ASSERT_TRUE(wm->handle_event(x::PropertyNotifyEvent{frame, fake->atom("_NET_WM_STRUT"), 0, 0}));
    ASSERT_TRUE(wm->end_batch());
    EXPECT_EQ(count_prefix(fake->requests(), "ChangeProperty"), 0u);
    EXPECT_EQ(count_prefix(fake->requests(), "GetProperty " + hex(frame)), 0u);
    // Its destruction gives the edge back.
    fake->windows.erase(panel);
    ASSERT_TRUE(wm->handle_event(x::DestroyNotifyEvent{wm->root, panel}));
    ASSERT_TRUE(wm->end_batch());
    EXPECT_TRUE(wm->struts.empty());
    EXPECT_TRUE(wm->strut_owners.empty());
    // A strut set again on a window followed before is followed again.
    panel = fake->add_window({0, 24, 0, 0, 1920, 30, 0});
    fake->windows.at(panel).mapped = true;
    fake->set_property32(panel, fake->atom("_NET_WM_STRUT"), x::atom::CARDINAL, {0, 0, 30, 0});
    ASSERT_TRUE(wm->handle_event(x::PropertyNotifyEvent{panel, fake->atom("_NET_WM_STRUT"), 0, 0}));
    ASSERT_TRUE(wm->end_batch());
    EXPECT_EQ(wm->struts, (std::vector<Strut>{{30, 0, 1920, strut_side::TOP}}));
    // Unmapped, it reserves nothing.
    fake->windows.at(panel).mapped = false;
    ASSERT_TRUE(wm->handle_event(x::UnmapNotifyEvent{wm->root, panel, false}));
    ASSERT_TRUE(wm->end_batch());
    EXPECT_TRUE(wm->struts.empty());
}

// A client that changes a property many times faster than they are handled:
// each (window, property) is acted on once per batch, and the icon is read
// again only when it or the WM_HINTS fields it is made from changed.
TEST_F(WmManageTest, PropertyFloodsAreActedOnOncePerBatch) {
    x::Window w = managed();
    x::Atom icon = fake->atom("_NET_WM_ICON");
    fake->set_property32(w, x::atom::WM_HINTS, x::atom::WM_HINTS, {1, 1, 0, 0, 0, 0, 0, 0, 0});
    fake->clear_log();
    for (int i = 0; i < 50; ++i) {
        fake->events.push_back(x::PropertyNotifyEvent{w, x::atom::WM_HINTS, 0, 0});
        fake->events.push_back(x::PropertyNotifyEvent{w, fake->atom("_NET_WM_STRUT"), 0, 0});
    }
    ASSERT_TRUE(wm->run_batch());
    EXPECT_EQ(count_prefix(fake->requests(), "GetProperty " + hex(w) + " WM_HINTS"), 1u);
    EXPECT_EQ(count_prefix(fake->requests(), "GetProperty " + hex(w) + " _NET_WM_STRUT "), 1u);
    EXPECT_EQ(count_prefix(fake->requests(), "GetProperty " + hex(w) + " _NET_WM_ICON"), 0u) << "icon fields unchanged";

    struct Case {
        const char* name;
        x::Atom property;
        std::vector<uint32_t> hints;
        bool reads_icon;
    };
    const Case cases[] = {
        {"urgency only", x::atom::WM_HINTS, {257, 1, 0, 0, 0, 0, 0, 0, 0}, false},
        {"icon pixmap set", x::atom::WM_HINTS, {257 | 4, 1, 0, 0x777, 0, 0, 0, 0, 0}, true},
        {"same pixmap", x::atom::WM_HINTS, {4, 1, 0, 0x777, 0, 0, 0, 0, 0}, false},
        {"mask added", x::atom::WM_HINTS, {4 | 32, 1, 0, 0x777, 0, 0, 0, 0x778, 0}, true},
        {"pixmap flag cleared", x::atom::WM_HINTS, {32, 1, 0, 0x777, 0, 0, 0, 0x778, 0}, true},
        {"_NET_WM_ICON", icon, {32, 1, 0, 0x777, 0, 0, 0, 0x778, 0}, true},
    };
    for (const Case& c : cases) {
        fake->set_property32(w, x::atom::WM_HINTS, x::atom::WM_HINTS, c.hints);
        fake->clear_log();
        fake->events.push_back(x::PropertyNotifyEvent{w, c.property, 0, 0});
        fake->events.push_back(x::PropertyNotifyEvent{w, c.property, 0, 0});
        ASSERT_TRUE(wm->run_batch());
        EXPECT_EQ(count_prefix(fake->requests(), "GetProperty " + hex(w) + " _NET_WM_ICON"), c.reads_icon ? 1u : 0u)
            << c.name;
    }
}

}  // namespace
}  // namespace halvane::wm

namespace halvane::wm {
namespace {

// The round-trip rule: the map requests of one batch send every read first,
// so managing them waits on the server once, and no property is read twice.
TEST_F(FakeWmTest, ABatchOfNewWindowsWaitsOnTheServerOnce) {
    const x::Atoms& a = wm->atoms;
    std::vector<x::Window> windows;
    for (int16_t i = 0; i < 3; ++i) {
        x::Window w = fake->add_window({0, 24, int16_t(100 + 40 * i), int16_t(50 + 30 * i), 300, 200, 0});
        fake->set_property8(w, a.NET_WM_NAME, a.UTF8_STRING, "term");
        fake->set_property8(w, x::atom::WM_NAME, x::atom::STRING, "term");
        fake->set_property8(w, x::atom::WM_CLASS, x::atom::STRING, std::string_view("xterm\0XTerm\0", 12));
        fake->set_property32(w, a.WM_PROTOCOLS, x::atom::ATOM, {a.WM_DELETE_WINDOW, a.WM_TAKE_FOCUS});
        fake->set_property32(w, x::atom::WM_HINTS, x::atom::WM_HINTS, {1, 1, 1, 0, 0, 0, 0, 0, 0});
        fake->set_property32(w, x::atom::WM_NORMAL_HINTS, x::atom::WM_SIZE_HINTS,
                             std::vector<uint32_t>(18, 0));
        fake->set_property32(w, a.NET_WM_WINDOW_TYPE, x::atom::ATOM, {a.NET_WM_WINDOW_TYPE_NORMAL});
        fake->set_property32(w, a.NET_WM_ICON, x::atom::CARDINAL, {2, 2, 1, 2, 3, 4});
        fake->events.push_back(x::MapRequestEvent{FakeConn::ROOT, w});
        windows.push_back(w);
    }
    fake->clear_log();
    uint64_t before = fake->round_trips();
    ASSERT_TRUE(wm->run_batch());
    for (x::Window w : windows) EXPECT_TRUE(wm->clients.contains(w));
    EXPECT_EQ(fake->round_trips() - before, 1u);

    std::vector<std::string> trace = fake->trace();
    auto is_read = [](const std::string& l) {
        return l.starts_with("GetProperty ") || l.starts_with("GetGeometry ") || l.starts_with("GetWindowAttributes ");
    };
    auto first_await = std::find_if(trace.begin(), trace.end(), [](const std::string& l) { return l.starts_with("await "); });
    ASSERT_NE(first_await, trace.end());
    EXPECT_EQ(std::find_if(first_await, trace.end(), is_read), trace.end()) << "a read went out after the first wait";
    std::map<std::string, int> reads;
    for (const auto& l : trace)
        if (is_read(l)) ++reads[l];
    for (const auto& [l, n] : reads) EXPECT_EQ(n, 1) << l;
    EXPECT_EQ(count_prefix(fake->requests(), "Flush"), 1u);

    // Each title bar is painted once. The first two go as soon as their
    // frames are made, before the next frame covers them; the last, which
    // keeps the focus, at the end of the batch.
    const auto& req = fake->requests();
    for (x::Window w : windows) EXPECT_EQ(count_prefix(req, "PutImage " + hex(frame_of(w))), 1u);
    EXPECT_TRUE(in_order(req, {"PutImage " + hex(frame_of(windows[0])), "CreateWindow " + hex(frame_of(windows[1])),
                               "PutImage " + hex(frame_of(windows[1])), "CreateWindow " + hex(frame_of(windows[2])),
                               "ChangeWindowAttributes " + hex(frame_of(windows[2])) + " background_pixel",
                               "PutImage " + hex(frame_of(windows[2]))}));
}

// A batch selects a new window's events before it sends the reads that
// answer for managing it, and managing selects them no more: what its
// program writes after a read (WM_PROTOCOLS just after its map) comes as a
// change, and is followed.
TEST_F(FakeWmTest, ANewWindowsEventsAreSelectedBeforeTheBatchReadsIt) {
    const x::Atoms& a = wm->atoms;
    x::Window w = fake->add_window({0, 24, 100, 50, 300, 200, 0});
    fake->events.push_back(x::MapRequestEvent{FakeConn::ROOT, w});
    fake->clear_log();
    ASSERT_TRUE(wm->run_batch());
    ASSERT_TRUE(wm->clients.contains(w));
    EXPECT_FALSE(wm->clients.at(w).supports_delete);
    const std::vector<std::string> req = fake->requests();
    const std::string c = hex(w), select = "ChangeWindowAttributes " + c + " event_mask=0x600000";
    auto selected = std::find(req.begin(), req.end(), select);
    auto first_read = std::find_if(req.begin(), req.end(), [&](const std::string& l) {
        return l.starts_with("GetGeometry " + c) || l.starts_with("GetWindowAttributes " + c) ||
               l.starts_with("GetProperty " + c);
    });
    ASSERT_NE(first_read, req.end());
    EXPECT_LT(selected, first_read) << "a read went out before the select";
    EXPECT_EQ(count_prefix(req, "ChangeWindowAttributes " + c), 1u);

    // Two windows that came to list it: the batch reads both lists ahead.
    x::Window other = managed({0, 24, 500, 50, 300, 200, 0});
    for (x::Window v : {w, other}) {
        fake->set_property32(v, a.WM_PROTOCOLS, x::atom::ATOM, {a.WM_DELETE_WINDOW});
        fake->events.push_back(x::PropertyNotifyEvent{v, a.WM_PROTOCOLS, 0, 0});
    }
    fake->clear_log();
    uint64_t before = fake->round_trips();
    ASSERT_TRUE(wm->run_batch());
    EXPECT_TRUE(wm->clients.at(w).supports_delete);
    EXPECT_TRUE(wm->clients.at(other).supports_delete);
    EXPECT_EQ(fake->round_trips() - before, 1u);
}

// A window that is not managed after all has its events deselected: the
// manager takes back what it selected ahead of framing it.
TEST_F(FakeWmTest, AWindowNotManagedAfterAllHasItsEventsDeselected) {
    wm->config.slits = {{config::SlitEdge::Right, std::nullopt}};
    ASSERT_TRUE(wm->create_slits());
    struct Case {
        const char* name;
        void (*script)(FakeConn&, x::Window);
    };
    const Case cases[] = {
        {"override-redirect since its map request",
         [](FakeConn& f, x::Window w) { f.windows.at(w).attributes.override_redirect = true; }},
        {"withdrawn before it could be managed",
         [](FakeConn& f, x::Window w) { f.events.push_back(x::UnmapNotifyEvent{FakeConn::ROOT, w, false, true}); }},
        {"a dock application, swallowed into a slit",
         [](FakeConn& f, x::Window w) {
             f.set_property32(w, x::atom::WM_HINTS, x::atom::WM_HINTS, {2, 0, 0, 0, 0, 0, 0, 0, 0});
         }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        x::Window w = fake->add_window({0, 24, 100, 50, 64, 64, 0});
        fake->events.push_back(x::MapRequestEvent{FakeConn::ROOT, w});
        k.script(*fake, w);
        fake->clear_log();
        ASSERT_TRUE(wm->run_batch());
        EXPECT_FALSE(wm->clients.contains(w));
        const std::string cwa = "ChangeWindowAttributes " + hex(w);
        EXPECT_TRUE(in_order(fake->requests(), {cwa + " event_mask=0x600000", cwa + " event_mask=0x0"}));
        EXPECT_EQ(count_prefix(fake->requests(), cwa), 2u);
    }
}

// Mapped, withdrawn and mapped again in one batch: the second map selects
// its events again, after the first was taken back, and reads it afresh
// after that select, not from the batch's answers read before.
TEST_F(FakeWmTest, AWindowMappedAgainInOneBatchIsReadAfterItsNewSelect) {
    x::Window w = fake->add_window({0, 24, 100, 50, 300, 200, 0});
    fake->events.push_back(x::MapRequestEvent{FakeConn::ROOT, w});
    fake->events.push_back(x::UnmapNotifyEvent{FakeConn::ROOT, w, false, true});
    fake->events.push_back(x::MapRequestEvent{FakeConn::ROOT, w});
    fake->clear_log();
    ASSERT_TRUE(wm->run_batch());
    const std::vector<std::string> req = fake->requests();
    const std::string select = "ChangeWindowAttributes " + hex(w) + " event_mask=0x600000";
    auto last_select = std::find(req.rbegin(), req.rend(), select);
    ASSERT_NE(last_select, req.rend());
    EXPECT_TRUE(std::any_of(req.rbegin(), last_select, [&](const std::string& l) {
        return l.starts_with("GetProperty " + hex(w) + " WM_PROTOCOLS");
    })) << "its protocols not read after its last select";
}

// Windows that go in one batch: a destroyed one (its unmap and its
// destruction both queued) is asked nothing, so destroying many waits on
// nothing; withdrawn ones are each asked where they sit, all before the
// first answer is taken, and one its client took away stays there.
TEST_F(FakeWmTest, WindowsGoingInABatchWaitOnNoReplyEach) {
    std::vector<x::Window> windows;
    for (int16_t i = 0; i < 4; ++i) windows.push_back(managed({0, 24, int16_t(100 + 40 * i), 50, 300, 200, 0}));
    for (x::Window w : windows) {
        x::Window frame = frame_of(w);
        fake->events.push_back(x::UnmapNotifyEvent{frame, w, false});
        fake->events.push_back(x::DestroyNotifyEvent{frame, w});
        fake->windows.erase(w);
    }
    fake->clear_log();
    uint64_t before = fake->round_trips();
    ASSERT_TRUE(wm->run_batch());
    EXPECT_TRUE(wm->clients.empty());
    EXPECT_TRUE(wm->groups.empty());
    EXPECT_EQ(fake->round_trips() - before, 0u);
    EXPECT_EQ(count_prefix(fake->requests(), "QueryTree"), 0u);

    windows.clear();
    for (int16_t i = 0; i < 4; ++i) windows.push_back(managed({0, 24, int16_t(100 + 40 * i), 50, 300, 200, 0}));
    x::Window container = fake->add_window();
    ASSERT_TRUE(fake->reparent_window(windows[1], container, 0, 0));
    for (x::Window w : windows) fake->events.push_back(x::UnmapNotifyEvent{frame_of(w), w, false});
    fake->clear_log();
    ASSERT_TRUE(wm->run_batch());
    EXPECT_TRUE(wm->clients.empty());
    std::vector<std::string> trace = fake->trace();
    auto first_await = std::find_if(trace.begin(), trace.end(), [](const std::string& l) { return l.starts_with("await "); });
    EXPECT_EQ(count_prefix({trace.begin(), first_await}, "QueryTree"), windows.size());
    EXPECT_EQ(count_prefix(trace, "QueryTree"), windows.size());
    for (x::Window w : windows)
        EXPECT_EQ(count_prefix(fake->requests(), "ReparentWindow " + hex(w) + " parent=0x100"), w == windows[1] ? 0u : 1u);
    EXPECT_EQ(fake->windows.at(windows[1]).parent, container);
}

// A client that sizes and places its window and maps it in one go: the
// batch read the geometry before the request was passed on, yet the frame
// fits what the client asked, with no second wait on the server.
TEST_F(FakeWmTest, AWindowConfiguredAndMappedInOneBatchIsFramedAsAsked) {
    x::Window w = fake->add_window({0, 24, 0, 0, 300, 200, 0});
    x::ConfigureRequestEvent ev;
    ev.window = w;
    ev.value_mask = 0x1 | 0x2 | 0x4 | 0x8;
    ev.x = 400;
    ev.y = 300;
    ev.width = 500;
    ev.height = 400;
    fake->events.push_back(ev);
    fake->events.push_back(x::MapRequestEvent{FakeConn::ROOT, w});
    fake->clear_log();
    uint64_t before = fake->round_trips();
    ASSERT_TRUE(wm->run_batch());
    ASSERT_TRUE(wm->clients.contains(w));
    const Group& g = group_of(w);
    EXPECT_EQ(g.x, 400);
    EXPECT_EQ(g.y, 300);
    EXPECT_EQ(g.width, 504);
    EXPECT_EQ(g.height, 430);
    EXPECT_EQ(count_prefix(fake->requests(), "SendEvent " + hex(w) + " ConfigureNotify window=" + hex(w) + " 402,322 500x400"),
              1u);
    EXPECT_EQ(fake->round_trips() - before, 1u);
}

// Windows that open under the pointer: one batch asks for it once, with the
// batch's other reads.
TEST_F(FakeWmTest, ABatchOfPlacedWindowsAsksForThePointerOnce) {
    fake->pointer.root_x = 2000;  // the fallback monitor holds any point
    for (int i = 0; i < 3; ++i)
        fake->events.push_back(x::MapRequestEvent{FakeConn::ROOT, fake->add_window({0, 24, 0, 0, 300, 200, 0})});
    fake->clear_log();
    uint64_t before = fake->round_trips();
    ASSERT_TRUE(wm->run_batch());
    EXPECT_EQ(wm->clients.size(), 3u);
    EXPECT_EQ(count_prefix(fake->requests(), "QueryPointer"), 1u);
    EXPECT_EQ(fake->round_trips() - before, 1u);
}

// Icons drawn from WM_HINTS pixmaps: the pixmaps' sizes, then their images,
// are asked for the whole batch at once, so it waits three times however many
// windows it holds; a window with a usable _NET_WM_ICON has its pixmap read
// not at all.
TEST_F(FakeWmTest, ABatchReadsTheHintsIconPixmapsOfAllItsWindowsTogether) {
    const x::Atoms& a = wm->atoms;
    std::vector<x::Window> windows;
    std::vector<x::Pixmap> pixmaps;
    for (int16_t i = 0; i < 4; ++i) {
        x::Window w = fake->add_window({0, 24, int16_t(100 + 40 * i), 50, 300, 200, 0});
        x::Pixmap icon = fake->add_pixmap(2, 1, 24, std::vector<uint8_t>(8, 0x80));
        x::Pixmap mask = fake->add_pixmap(2, 1, 1, {0x3, 0, 0, 0});
        fake->set_property32(w, x::atom::WM_HINTS, x::atom::WM_HINTS, {1 | 4 | 32, 1, 0, icon, 0, 0, 0, mask, 0});
        fake->events.push_back(x::MapRequestEvent{FakeConn::ROOT, w});
        windows.push_back(w);
        pixmaps.push_back(icon);
    }
    fake->set_property32(windows[3], a.NET_WM_ICON, x::atom::CARDINAL, {1, 1, 0xFF00FF00});
    fake->clear_log();
    uint64_t before = fake->round_trips();
    ASSERT_TRUE(wm->run_batch());
    EXPECT_EQ(fake->round_trips() - before, 3u);
    for (x::Window w : windows) EXPECT_TRUE(wm->clients.at(w).icon.has_value()) << hex(w);
    EXPECT_EQ(count_prefix(fake->requests(), "GetImage"), 6u) << "an icon and its mask for each of three windows";
    EXPECT_EQ(count_prefix(fake->requests(), "GetGeometry " + hex(pixmaps[3])), 0u);
}

// The desktop a new window gets, with desktop 3 shown: the shown one, also
// for a window that asks for another in its _NET_WM_DESKTOP; every desktop
// for a desktop window, whatever it asks for, a window rule says or its
// hints start it as, and for a window asking to be sticky.
TEST_F(FakeWmTest, TheDesktopANewWindowGets) {
    const x::Atoms& a = wm->atoms;
    ASSERT_TRUE(wm->switch_desktop(2));
    ASSERT_TRUE(wm->end_batch());
    const x::Window owner = managed();
    config::WindowRule to_desktop_2;
    to_desktop_2.class_ = "Ruled";
    to_desktop_2.desktop = 1;
    wm->config.window_rules = {to_desktop_2};
    using Props = std::vector<std::pair<x::Atom, std::vector<uint32_t>>>;
    const uint32_t starts_iconic[9] = {2, 0, 3, 0, 0, 0, 0, 0, 0};
    const struct Case {
        const char* name;
        Props props;
        std::string_view wm_class;  // instance and class
        uint32_t desktop;
    } cases[] = {
        {"normal", {}, {}, 2},
        {"normal asking for desktop 2", {{a.NET_WM_DESKTOP, {1}}}, {}, 2},
        {"dialog",
         {{a.NET_WM_WINDOW_TYPE, {a.NET_WM_WINDOW_TYPE_DIALOG}}, {x::atom::WM_TRANSIENT_FOR, {owner}}},
         {},
         2},
        {"desktop", {{a.NET_WM_WINDOW_TYPE, {a.NET_WM_WINDOW_TYPE_DESKTOP}}}, {}, STICKY},
        {"desktop asking for desktop 2",
         {{a.NET_WM_WINDOW_TYPE, {a.NET_WM_WINDOW_TYPE_DESKTOP}}, {a.NET_WM_DESKTOP, {1}}}, {}, STICKY},
        {"desktop a rule sends to desktop 2", {{a.NET_WM_WINDOW_TYPE, {a.NET_WM_WINDOW_TYPE_DESKTOP}}},
         std::string_view("ruled\0Ruled\0", 12), STICKY},
        {"desktop starting iconic",
         {{a.NET_WM_WINDOW_TYPE, {a.NET_WM_WINDOW_TYPE_DESKTOP}},
          {x::atom::WM_HINTS, std::vector<uint32_t>(std::begin(starts_iconic), std::end(starts_iconic))}},
         {}, STICKY},
        {"dock", {{a.NET_WM_WINDOW_TYPE, {a.NET_WM_WINDOW_TYPE_DOCK}}}, {}, 2},
        {"dock asking to be sticky",
         {{a.NET_WM_WINDOW_TYPE, {a.NET_WM_WINDOW_TYPE_DOCK}}, {a.NET_WM_STATE, {a.NET_WM_STATE_STICKY}}}, {}, STICKY},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        x::Window w = fake->add_window({0, 24, 100, 50, 400, 300, 0});
        for (const auto& [atom, values] : c.props) {
            const x::Atom type = atom == x::atom::WM_TRANSIENT_FOR ? x::atom::WINDOW
                                 : atom == x::atom::WM_HINTS       ? x::atom::WM_HINTS
                                 : atom == a.NET_WM_DESKTOP        ? x::atom::CARDINAL
                                                                   : x::atom::ATOM;
            fake->set_property32(w, atom, type, values);
        }
        if (!c.wm_class.empty()) fake->set_property8(w, x::atom::WM_CLASS, x::atom::STRING, c.wm_class);
        fake->clear_log();
        ASSERT_TRUE(wm->manage_window(w));
        ASSERT_TRUE(wm->end_batch());
        const Group& g = group_of(w);
        EXPECT_EQ(g.desktop, c.desktop);
        EXPECT_FALSE(g.iconified);
        EXPECT_TRUE(fake->windows.at(g.frame).mapped);
        const auto* published = fake->property(w, a.NET_WM_DESKTOP);
        uint32_t d = 0;
        ASSERT_TRUE(published && published->value.size() == 4);
        std::memcpy(&d, published->value.data(), 4);
        EXPECT_EQ(d, c.desktop);
        const auto* states = fake->property(w, a.NET_WM_STATE);
        const bool sticky_listed = states && states->value.size() >= 4 && [&] {
            uint32_t first = 0;
            std::memcpy(&first, states->value.data(), 4);
            return first == a.NET_WM_STATE_STICKY;
        }();
        EXPECT_EQ(sticky_listed, c.desktop == STICKY);
    }
}

// Automatic grouping looks at the other clients' types as kept in their
// records, which follow a type that changes after the window was managed.
TEST_F(FakeWmTest, AutoGroupingReadsNoOtherWindowsType) {
    const x::Atoms& a = wm->atoms;
    wm->config.auto_group = config::AutoGroup::All;
    x::Window dialog = managed();
    fake->set_property32(dialog, a.NET_WM_WINDOW_TYPE, x::atom::ATOM, {a.NET_WM_WINDOW_TYPE_DIALOG});
    fake->events.push_back(x::PropertyNotifyEvent{dialog, a.NET_WM_WINDOW_TYPE, 0, 0});
    ASSERT_TRUE(wm->run_batch());
    EXPECT_FALSE(wm->is_normal_window(dialog));
    x::Window first = managed({0, 24, 300, 50, 400, 300, 0});
    EXPECT_NE(wm->group_id_of(first), wm->group_id_of(dialog)) << "a dialog takes no tabs";
    fake->clear_log();
    x::Window second = managed({0, 24, 600, 50, 400, 300, 0});
    EXPECT_EQ(wm->group_id_of(second), wm->group_id_of(first));
    for (x::Window other : {dialog, first})
        EXPECT_EQ(count_prefix(fake->requests(), "GetProperty " + hex(other) + " _NET_WM_WINDOW_TYPE"), 0u);
}

}  // namespace
}  // namespace halvane::wm
