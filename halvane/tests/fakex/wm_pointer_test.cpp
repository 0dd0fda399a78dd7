// Pointer requests against the recording fake: the modifier bindings grabbed
// once on the root and nothing plain, every press ending with the replay but a
// binding's over a frame, and a burst of motion during a move costing one
// configure.
#include <gtest/gtest.h>

#include <cstdio>

#include "support/fake_wm.h"
#include "support/trace.h"

namespace halvane::wm {
namespace {

using halvane::testing::count_prefix;

class WmPointerTest : public FakeWmTest {
protected:
    x::InputEvent input(x::InputEvent::Kind kind, x::Window event, int16_t rx, int16_t ry, uint8_t button = 1,
                        uint16_t state = 0) {
        x::InputEvent ev;
        ev.kind = kind;
        ev.detail = button;
        ev.root = wm->root;
        ev.event = event;
        ev.root_x = rx;
        ev.root_y = ry;
        const Group* g = wm->groups.empty() ? nullptr : &wm->groups.begin()->second;
        ev.event_x = g && event == g->frame ? int16_t(rx - g->x) : rx;
        ev.event_y = g && event == g->frame ? int16_t(ry - g->y) : ry;
        ev.state = state;
        ev.time = 1000;
        return ev;
    }
    // Width and x of each PutImage on the frame since the log was cleared.
    std::vector<std::pair<int, int>> image_sends(x::Window frame) {
        std::vector<std::pair<int, int>> out;
        const std::string head = "PutImage " + hex(frame) + " gc=";
        for (const std::string& r : fake->requests()) {
            if (r.rfind(head, 0) != 0) continue;
            int width = 0, height = 0, px = 0, py = 0;
            const size_t size = r.find(' ', head.size()) + 1;
            if (std::sscanf(r.c_str() + size, "%dx%d at %d,%d", &width, &height, &px, &py) == 4)
                out.emplace_back(width, px);
        }
        return out;
    }
};

TEST_F(WmPointerTest, OnlyModifierBindingsAreGrabbedOnceOnTheRoot) {
    ASSERT_TRUE(wm->grab_mouse_bindings());
    const std::string r = hex(wm->root);
    // The built-in window bindings: Super with buttons 1, 2 and 3, each with
    // and without Caps Lock and Num Lock; the old set goes first.
    EXPECT_EQ(fake->requests().front(), "UngrabButton " + r + " button=0 modifiers=0x8000");
    EXPECT_EQ(count_prefix(fake->requests(), "GrabButton " + r), 12u);
    for (const char* b : {"1", "2", "3"})
        for (const char* m : {"0x40", "0x42", "0x50", "0x52"})
            EXPECT_EQ(count_prefix(fake->requests(), "GrabButton " + r + " button=" + b + " modifiers=" + m +
                                                         " owner_events=false mask=0x4c pointer=Sync keyboard=Async"),
                      1u)
                << b << " " << m;
    // A new frame grabs nothing of its own.
    fake->clear_log();
    x::Window w = managed();
    EXPECT_EQ(count_prefix(fake->requests(), "GrabButton " + hex(frame_of(w))), 0u);
    EXPECT_EQ(count_prefix(fake->requests(), "GrabButton "), 4u) << "only the client's click to focus";
}

TEST_F(WmPointerTest, ABindingPressThroughTheRootIsOursOverAFrameAndReplayedElsewhere) {
    x::Window a = managed();
    x::Window b = managed();
    const Group& ga = group_of(a);
    ASSERT_NE(ga.frame, frame_of(b));
    ASSERT_EQ(wm->focused, std::optional<x::Window>(b));
    // Super+button 1 over a's frame: the move starts and the pointer goes on
    // with the grab kept.
    fake->clear_log();
    x::InputEvent ev = input(x::InputEvent::Kind::ButtonPress, wm->root, int16_t(ga.x + 30), int16_t(ga.y + 60), 1,
                             x::modmask::MOD4 | x::modmask::MOD2);
    ev.child = ga.frame;
    ASSERT_TRUE(wm->handle_button_press(ev));
    EXPECT_EQ(wm->focused, std::optional<x::Window>(a));
    ASSERT_TRUE(wm->drag);
    EXPECT_EQ(wm->drag->kind, Drag::Kind::Move);
    EXPECT_EQ(fake->requests().back(), "AllowEvents mode=0 time=0");
    wm->drag.reset();
    // Over anything else (here an unmanaged window) the press goes on to it.
    fake->clear_log();
    ev.child = 0x9999;
    ASSERT_TRUE(wm->handle_button_press(ev));
    EXPECT_EQ(wm->focused, std::optional<x::Window>(a));
    EXPECT_FALSE(wm->drag);
    EXPECT_EQ(fake->requests().back(), "AllowEvents mode=2 time=0");
}

TEST_F(WmPointerTest, AClickThatFocusesAWindowIsReplayedAfterTheFocus) {
    x::Window a = managed();
    x::Window b = managed();
    ASSERT_EQ(wm->focused, std::optional<x::Window>(b));
    ASSERT_TRUE(wm->end_batch());
    fake->clear_log();
    ASSERT_TRUE(wm->handle_button_press(input(x::InputEvent::Kind::ButtonPress, a, 150, 100)));
    EXPECT_EQ(wm->focused, std::optional<x::Window>(a));
    EXPECT_TRUE(testing::in_order(fake->requests(), {"SetInputFocus " + hex(a), "AllowEvents mode=2 time=0"}));
    // The batch's end has nothing more to send about the focus.
    fake->clear_log();
    ASSERT_TRUE(wm->end_batch());
    EXPECT_EQ(count_prefix(fake->requests(), "SetInputFocus"), 0u);
}

TEST_F(WmPointerTest, APressWhileTheBannerShowsOnlyHidesItAndIsReplayed) {
    x::Window w = managed();
    ASSERT_TRUE(wm->create_banner_window());
    ASSERT_TRUE(wm->show_banner("hello"));
    fake->clear_log();
    x::InputEvent ev = input(x::InputEvent::Kind::ButtonPress, w, 150, 100);
    ASSERT_TRUE(wm->handle_button_press(ev));
    EXPECT_EQ(fake->requests(), (std::vector<std::string>{"UnmapWindow " + hex(wm->banner_window),
                                                          "AllowEvents mode=2 time=0"}));
}

TEST_F(WmPointerTest, APressOnALockShieldShowsTheLockBannerAndReachesNothing) {
    x::Window w = managed();
    ASSERT_TRUE(wm->create_banner_window());
    constexpr x::Window SHIELD = 0x7000;
    wm->lock = WindowLock{*wm->group_id_of(w), {SHIELD}};
    fake->clear_log();
    ASSERT_TRUE(wm->handle_button_press(input(x::InputEvent::Kind::ButtonPress, SHIELD, 10, 10, 3)));
    ASSERT_TRUE(wm->banner_text);
    EXPECT_NE(wm->banner_text->find("Super+Shift+l"), std::string::npos) << *wm->banner_text;
    EXPECT_EQ(count_prefix(fake->requests(), "SetInputFocus"), 0u);
    EXPECT_EQ(fake->requests().back(), "AllowEvents mode=2 time=0");
}

TEST_F(WmPointerTest, ABurstOfMotionMovesTheFrameOnce) {
    x::Window w = managed();
    const Group& g = group_of(w);
    const int16_t gx = g.x, gy = g.y;
    // A press on the title bar's free space starts a move of the group.
    ASSERT_TRUE(wm->handle_button_press(input(x::InputEvent::Kind::ButtonPress, g.frame, gx + 50, gy + 10)));
    ASSERT_TRUE(wm->drag);
    fake->clear_log();
    for (int i = 1; i <= 5; ++i)
        wm->queue_event(input(x::InputEvent::Kind::Motion, g.frame, int16_t(gx + 50 + 40 * i), int16_t(gy + 10 + 30 * i)));
    const uint64_t waits = fake->round_trips();
    ASSERT_TRUE(wm->run_batch());
    EXPECT_EQ(count_prefix(fake->requests(), "ConfigureWindow " + hex(g.frame)), 1u);
    EXPECT_EQ(g.x, gx + 200);
    EXPECT_EQ(g.y, gy + 150);
    EXPECT_EQ(fake->round_trips(), waits) << "no reply awaited while dragging";
}

// A resize paints the title bar at each new width, but once it has been sent
// whole only the columns from the first that changed go; the release sends
// it whole again.
TEST_F(WmPointerTest, AResizeSendsOnlyTheChangedColumnsOfTheTitleBar) {
    x::Window w = managed();
    const Group& g = group_of(w);
    const int16_t gx = g.x, gy = g.y;
    const int bw = wm->config.border_width, bar = g.width - 2 * bw;
    auto sends = [&] { return image_sends(g.frame); };
    int rx = gx + g.width - 2, ry = gy + g.height - 2;
    ASSERT_TRUE(wm->begin_drag(w, int16_t(rx), int16_t(ry), ResizeEdges{false, true, false, true}));
    for (int step : {1, 2, 3}) {
        fake->clear_log();
        wm->queue_event(input(x::InputEvent::Kind::Motion, wm->root, int16_t(rx + 30 * step), int16_t(ry + 10 * step)));
        ASSERT_TRUE(wm->run_batch());
        const int now = g.width - 2 * bw;
        ASSERT_EQ(now, bar + 30 * step);
        auto sent = sends();
        ASSERT_EQ(sent.size(), 1u) << "step " << step;
        if (step == 1) {
            EXPECT_EQ(sent[0], std::pair(now, bw)) << "the first paint of the drag is whole";
        } else {
            EXPECT_LT(sent[0].first, now / 2) << "step " << step;
            EXPECT_EQ(sent[0].first + sent[0].second, bw + now) << "up to the right end, step " << step;
        }
    }
    fake->clear_log();
    wm->queue_event(input(x::InputEvent::Kind::ButtonRelease, wm->root, int16_t(rx + 90), int16_t(ry + 30)));
    ASSERT_TRUE(wm->run_batch());
    EXPECT_EQ(sends(), (std::vector<std::pair<int, int>>{{g.width - 2 * bw, bw}})) << "whole after the release";
}

// A frame recoloured for a focus change mid-resize is cleared whole, title
// bar and all: its next paint sends the bar whole even when the bar itself
// looks the same focused or not.
TEST_F(WmPointerTest, AFrameRecolouredMidResizeGetsItsWholeBarAgain) {
    wm->config.titlebar.bg_focused = wm->config.titlebar.bg;
    wm->config.titlebar.bg_focused_to = wm->config.titlebar.bg_to;
    x::Window w = managed();
    x::Window other = managed({0, 24, 600, 400, 200, 100, 0});
    ASSERT_TRUE(wm->focus_window(w, FocusCause::Activation));
    ASSERT_TRUE(wm->end_batch());
    const Group& g = group_of(w);
    const int bw = wm->config.border_width;
    const int rx = g.x + g.width - 2, ry = g.y + g.height - 2;
    ASSERT_TRUE(wm->begin_drag(w, int16_t(rx), int16_t(ry), ResizeEdges{false, true, false, true}));
    for (int step : {1, 2}) {
        wm->queue_event(input(x::InputEvent::Kind::Motion, wm->root, int16_t(rx + 30 * step), int16_t(ry)));
        ASSERT_TRUE(wm->run_batch());
    }
    fake->clear_log();
    ASSERT_TRUE(wm->focus_window(other, FocusCause::Activation));
    wm->queue_event(input(x::InputEvent::Kind::Motion, wm->root, int16_t(rx + 90), int16_t(ry)));
    ASSERT_TRUE(wm->run_batch());
    ASSERT_TRUE(halvane::testing::in_order(fake->requests(), {"ClearArea " + hex(g.frame), "PutImage " + hex(g.frame)}));
    auto sent = image_sends(g.frame);
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent[0].second, bw) << "the bar goes whole after the clear";
}

// A menu that opens ends the drag in progress before it takes the pointer: a
// held title-bar button lets go unpressed, and the release the menu swallows
// finds no drag afterwards.
TEST_F(WmPointerTest, AMenuOpeningEndsTheDragBeforeItTakesThePointer) {
    x::Window w = managed();
    wm->menu_window = 0x6000;
    for (Drag::Kind kind : {Drag::Kind::Move, Drag::Kind::TitlebarButton}) {
        Drag d;
        d.kind = kind;
        d.window = w;
        d.start_rect = Rect{group_of(w).x, group_of(w).y, group_of(w).width, group_of(w).height};
        wm->drag = d;
        if (kind == Drag::Kind::TitlebarButton) group_of(w).pressed = config::ButtonKind::Close;
        fake->clear_log();
        ASSERT_TRUE(wm->open_root_menu(10, 10));
        ASSERT_TRUE(wm->menu);
        EXPECT_FALSE(wm->drag);
        EXPECT_FALSE(group_of(w).pressed);
        EXPECT_TRUE(halvane::testing::in_order(fake->requests(), {"UngrabPointer", "GrabPointer"}));
        ASSERT_TRUE(wm->close_menu());
        fake->clear_log();
        ASSERT_TRUE(wm->handle_button_release(input(x::InputEvent::Kind::ButtonRelease, group_of(w).frame, 10, 10)));
        EXPECT_EQ(fake->requests(), (std::vector<std::string>{"UngrabPointer time=0"}));
    }
}

// _NET_WM_MOVERESIZE: the pointer is taken first, then asked whether a button
// is still down and the window still there; only then does a drag start.
TEST_F(WmPointerTest, AMoveResizeRequestStartsADragOnlyWithAButtonHeld) {
    struct Case {
        const char* name;
        uint32_t direction;
        uint16_t mask;           // QueryPointer's button state
        bool gone;               // QueryPointer answers BadWindow
        uint8_t grab;            // GrabPointer's status
        bool menu;               // a menu holds the pointer
        std::vector<std::string> want;  // the requests' names in order
        bool drag;
    };
    const Case cases[] = {
        {"button 1 held", 8, 0x100, false, x::grab_status::SUCCESS, false, {"GrabPointer", "QueryPointer"}, true},
        {"no button held", 8, 0, false, x::grab_status::SUCCESS, false, {"GrabPointer", "QueryPointer", "UngrabPointer"},
         false},
        {"the window gone", 4, 0x100, true, x::grab_status::SUCCESS, false,
         {"GrabPointer", "QueryPointer", "UngrabPointer"}, false},
        {"the pointer held by another client", 8, 0x100, false, x::grab_status::ALREADY_GRABBED, false,
         {"GrabPointer"}, false},
        {"direction 99", 99, 0x100, false, x::grab_status::SUCCESS, false, {}, false},
        {"a menu open", 8, 0x100, false, x::grab_status::SUCCESS, true, {}, false},
    };
    for (const Case& c : cases) {
        x::Window w = managed();
        wm->drag.reset();
        fake->clear_failures();
        fake->pointer.mask = c.mask;
        fake->pointer_grab_status = c.grab;
        if (c.gone) fake->fail("QueryPointer", x::FakeConn::x_error(3));
        if (c.menu) wm->menu = Menu{};
        fake->clear_log();
        ASSERT_TRUE(wm->start_moveresize(w, 100, 100, c.direction)) << c.name;
        wm->menu.reset();
        EXPECT_EQ(wm->drag.has_value(), c.drag) << c.name;
        std::vector<std::string> pointer_requests;
        for (const std::string& r : fake->requests())
            for (const char* name : {"GrabPointer", "QueryPointer", "UngrabPointer"})
                if (r.starts_with(std::string(name) + " ")) pointer_requests.push_back(name);
        EXPECT_EQ(pointer_requests, c.want) << c.name;
    }
}

// A drag ends with its window: the pointer is let go, a later release finds
// nothing to end.
TEST_F(WmPointerTest, ADragEndsWhenItsWindowIsDestroyed) {
    x::Window w = managed();
    fake->pointer.mask = 0x100;
    ASSERT_TRUE(wm->start_moveresize(w, 100, 100, 8));
    ASSERT_TRUE(wm->drag);
    fake->clear_log();
    ASSERT_TRUE(wm->handle_destroy_notify(x::DestroyNotifyEvent{wm->root, w}));
    EXPECT_FALSE(wm->drag);
    EXPECT_EQ(count_prefix(fake->requests(), "UngrabPointer"), 1u);
}

}  // namespace
}  // namespace halvane::wm
