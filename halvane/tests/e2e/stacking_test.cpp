// Stacking layers with real clients: a window kept above stays above a window
// raised after it, a window kept below stays below, as xwininfo lists them.
#include <algorithm>

#include "support/wm_fixture.h"

namespace halvane::e2e {
namespace {

class StackingTest : public WmTest {
protected:
    // Whether frame `upper` is listed before (above) frame `lower`.
    bool above(xcb_window_t upper, xcb_window_t lower) {
        auto order = stacking_from_top(*x);
        auto u = std::find(order.begin(), order.end(), upper), l = std::find(order.begin(), order.end(), lower);
        return u != order.end() && l != order.end() && u < l;
    }
    bool has_state(xcb_window_t w, std::string_view state) {
        auto v = property_u32(conn(), w, "_NET_WM_STATE");
        return std::find(v.begin(), v.end(), intern_atom(conn(), state)) != v.end();
    }
    void activate(xcb_window_t w) {
        ASSERT_EQ(x->run({"xdotool", "windowactivate", std::to_string(w)}).status, 0) << x->log_text();
        ASSERT_TRUE(wait_until([&] { return active_window() == w; }));
    }
};

TEST_F(StackingTest, KeptAboveStaysOverAWindowRaisedLater) {
    start_wm();
    auto [a, frame_a] = framed_xterm("layer-a", {"-geometry", "40x10+0+0"});
    auto [b, frame_b] = framed_xterm("layer-b", {"-geometry", "40x10+100+60"});
    ASSERT_NE(frame_b, 0u);
    ASSERT_TRUE(above(frame_b, frame_a)) << "the newer frame opens on top";
    ASSERT_EQ(x->run({"wmctrl", "-r", "layer-a", "-b", "add,above"}).status, 0);
    EXPECT_TRUE(wait_until([&] { return has_state(a, "_NET_WM_STATE_ABOVE"); })) << x->log_text();
    EXPECT_TRUE(wait_until([&] { return above(frame_a, frame_b); }));
    activate(b);
    EXPECT_TRUE(above(frame_a, frame_b)) << "raising the other window leaves the kept-above one on top";
    EXPECT_NE(x->log_text().find("picture-in-picture on"), std::string::npos);
}

TEST_F(StackingTest, KeptBelowStaysUnderEvenWhenRaised) {
    start_wm();
    auto [a, frame_a] = framed_xterm("under-a", {"-geometry", "40x10+0+0"});
    auto [b, frame_b] = framed_xterm("under-b", {"-geometry", "40x10+100+60"});
    ASSERT_NE(frame_b, 0u);
    ASSERT_EQ(x->run({"wmctrl", "-r", "under-b", "-b", "add,below"}).status, 0);
    EXPECT_TRUE(wait_until([&] { return has_state(b, "_NET_WM_STATE_BELOW"); })) << x->log_text();
    EXPECT_TRUE(wait_until([&] { return above(frame_a, frame_b); }));
    activate(b);
    EXPECT_TRUE(above(frame_a, frame_b)) << "a kept-below window is pushed down again after its raise";
    // Keeping it above instead ends keep-below and lifts it.
    ASSERT_EQ(x->run({"wmctrl", "-r", "under-b", "-b", "add,above"}).status, 0);
    EXPECT_TRUE(wait_until([&] { return above(frame_b, frame_a); }));
    EXPECT_TRUE(has_state(b, "_NET_WM_STATE_ABOVE"));
    EXPECT_FALSE(has_state(b, "_NET_WM_STATE_BELOW"));
}

}  // namespace
}  // namespace halvane::e2e
