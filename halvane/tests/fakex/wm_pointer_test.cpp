// Pointer requests against the recording fake: the modifier bindings grabbed
// on a new frame and nothing plain, every press ending with the replay, and
// a burst of motion during a move costing one configure.
#include <gtest/gtest.h>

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
};

TEST_F(WmPointerTest, OnlyModifierBindingsAreGrabbedOnTheFrame) {
    x::Window w = managed();
    const std::string f = hex(frame_of(w));
    // The built-in window bindings: Super with buttons 1, 2 and 3, each with
    // and without Caps Lock and Num Lock.
    EXPECT_EQ(count_prefix(fake->requests(), "GrabButton " + f), 12u);
    for (const char* b : {"1", "2", "3"})
        for (const char* m : {"0x40", "0x42", "0x50", "0x52"})
            EXPECT_EQ(count_prefix(fake->requests(), "GrabButton " + f + " button=" + b + " modifiers=" + m +
                                                         " owner_events=false mask=0x4c pointer=Async keyboard=Async"),
                      1u)
                << b << " " << m;
    EXPECT_EQ(count_prefix(fake->requests(), "GrabButton " + hex(wm->root)), 0u);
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

}  // namespace
}  // namespace halvane::wm
