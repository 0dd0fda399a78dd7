// Stacking layers with real clients: a window kept above stays above a window
// raised after it and above a window opened after it, a window kept below
// stays below, a desktop widget below them all, dialogs above the windows they
// belong to (and a modal one takes their focus), as xwininfo lists them; the
// stacking list pagers read follows.
#include <algorithm>
#include <thread>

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

TEST_F(StackingTest, ANewWindowOpensUnderAWindowKeptAbove) {
    start_wm();
    x->start({"yad", "--title", "on-top", "--text", "kept above", "--on-top", "--geometry", "300x200+100+100"});
    auto [kept, kept_frame] = framed("on-top");
    ASSERT_NE(kept_frame, 0u);
    ASSERT_TRUE(wait_until([&] { return has_state(kept, "_NET_WM_STATE_ABOVE"); })) << x->log_text();
    auto [later, later_frame] = framed_xterm("opened-later", {"-geometry", "60x20+50+50"});
    ASSERT_NE(later_frame, 0u);
    EXPECT_TRUE(above(kept_frame, later_frame)) << x->log_text();
    EXPECT_EQ(active_window(), later) << "the new window still takes the focus";
}

TEST_F(StackingTest, ADesktopWidgetStaysBelowEveryFrame) {
    start_wm();
    auto [a, frame_a] = framed_xterm("over-widget", {"-geometry", "60x20+20+20"});
    auto [b, frame_b] = framed_xterm("kept-below", {"-geometry", "60x20+300+20"});
    ASSERT_EQ(x->run({"wmctrl", "-r", "kept-below", "-b", "add,below"}).status, 0);
    ASSERT_TRUE(wait_until([&] { return has_state(b, "_NET_WM_STATE_BELOW"); }));
    const fs::path rc = x->root() / "conky.conf";
    write_file(rc,
               "conky.config = { own_window = true, own_window_type = 'desktop', own_window_title = 'widget',\n"
               "  alignment = 'top_left', gap_x = 60, gap_y = 60, minimum_width = 300, minimum_height = 200,\n"
               "  update_interval = 1, use_xft = false, out_to_console = false, background = false }\n"
               "conky.text = [[a desktop widget]]\n");
    x->start({"conky", "-c", rc.string()});
    auto [widget, widget_frame] = framed("widget");
    ASSERT_NE(widget_frame, 0u);
    EXPECT_TRUE(wait_until([&] { return above(frame_a, widget_frame) && above(frame_b, widget_frame); }))
        << x->log_text();
    EXPECT_EQ(active_window(), b) << "a desktop window takes no focus";
    // Raised, it goes back down.
    x->run({"xdotool", "windowactivate", std::to_string(widget)});
    std::this_thread::sleep_for(300ms);
    EXPECT_TRUE(above(frame_a, widget_frame) && above(frame_b, widget_frame));
}

TEST_F(StackingTest, DialogsStayDirectlyAboveTheWindowTheyBelongTo) {
    start_wm();
    auto [parent, parent_frame] = framed_xterm("chain-parent", {"-geometry", "100x40+0+0"});
    auto own = x->connect();
    auto [d1, d1_frame] = dialog(own.get(), parent, "chain-first", 100, 100);
    auto [d2, d2_frame] = dialog(own.get(), d1, "chain-second", 150, 150);
    ASSERT_NE(d2_frame, 0u);
    auto [other, other_frame] = framed_xterm("chain-other", {"-geometry", "100x40+50+50"});
    ASSERT_TRUE(above(other_frame, d2_frame));
    // Raising the window lifts its dialog and the dialog's dialog with it.
    activate(parent);
    EXPECT_TRUE(wait_until([&] {
        return above(d2_frame, d1_frame) && above(d1_frame, parent_frame) && above(parent_frame, other_frame);
    })) << x->log_text();
    // Kept above, it keeps them above it too.
    ASSERT_EQ(x->run({"wmctrl", "-r", "chain-parent", "-b", "add,above"}).status, 0);
    ASSERT_TRUE(wait_until([&] { return has_state(parent, "_NET_WM_STATE_ABOVE"); }));
    activate(other);
    EXPECT_TRUE(wait_until([&] {
        return above(d2_frame, d1_frame) && above(d1_frame, parent_frame) && above(parent_frame, other_frame);
    })) << x->log_text();
}

TEST_F(StackingTest, AModalDialogStaysOverItsParentAndTakesItsFocus) {
    start_wm();
    auto [parent, parent_frame] = framed_xterm("modal-parent", {"-geometry", "100x40+0+0"});
    ASSERT_NE(parent_frame, 0u);
    x->start({"zenity", "--info", "--title", "modal-dialog", "--text", "modal", "--modal",
              "--attach=" + std::to_string(parent)});
    auto [modal, modal_frame] = framed("modal-dialog");
    ASSERT_NE(modal_frame, 0u);
    ASSERT_TRUE(wait_until([&] { return active_window() == modal; })) << x->log_text();
    auto [other, other_frame] = framed_xterm("modal-other", {"-geometry", "60x20+500+300"});
    ASSERT_TRUE(wait_until([&] { return active_window() == other; }));

    // Asked for by a task bar: the dialog comes up with its parent, and the
    // focus goes to the dialog.
    ASSERT_EQ(x->run({"xdotool", "windowactivate", std::to_string(parent)}).status, 0);
    EXPECT_TRUE(wait_until([&] { return active_window() == modal; })) << x->log_text();
    EXPECT_TRUE(wait_until([&] { return above(modal_frame, parent_frame) && above(parent_frame, other_frame); }));

    // Clicked: the same. The parent's top-left corner is left uncovered.
    activate(other);
    auto g = geometry_of(conn(), parent_frame);
    ASSERT_TRUE(g);
    ASSERT_EQ(x->run({"xdotool", "mousemove", std::to_string(g->x + 20), std::to_string(g->y + 60), "click", "1"})
                  .status,
              0);
    EXPECT_TRUE(wait_until([&] { return active_window() == modal; })) << x->log_text();
    EXPECT_TRUE(wait_until([&] { return above(modal_frame, parent_frame) && above(parent_frame, other_frame); }));
}

// A dialog that names its window and turns modal only after it is on screen
// is followed like one that did so from the start.
TEST_F(StackingTest, ADialogMadeTransientAndModalLaterIsFollowed) {
    start_wm();
    auto [parent, parent_frame] = framed_xterm("late-parent", {"-geometry", "100x40+0+0"});
    auto own = x->connect();
    xcb_window_t late = own_window(own.get(), 100, 100, 200, 120, "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_DIALOG");
    set_name(own.get(), late, "late-dialog");
    xcb_map_window(own.get(), late);
    xcb_flush(own.get());
    auto [dialog, dialog_frame] = framed("late-dialog");
    ASSERT_NE(dialog_frame, 0u);
    auto [other, other_frame] = framed_xterm("late-other", {"-geometry", "60x20+500+300"});
    ASSERT_TRUE(wait_until([&] { return active_window() == other; }));

    xcb_change_property(own.get(), XCB_PROP_MODE_REPLACE, dialog, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 32, 1,
                        &parent);
    xcb_flush(own.get());
    ASSERT_EQ(x->run({"wmctrl", "-i", "-r", std::to_string(dialog), "-b", "add,modal"}).status, 0);
    EXPECT_TRUE(wait_until([&] { return has_state(dialog, "_NET_WM_STATE_MODAL"); }));
    ASSERT_EQ(x->run({"xdotool", "windowactivate", std::to_string(parent)}).status, 0);
    EXPECT_TRUE(wait_until([&] { return active_window() == dialog; })) << x->log_text();
    EXPECT_TRUE(wait_until([&] { return above(dialog_frame, parent_frame) && above(parent_frame, other_frame); }));
}

// A restart in place finds a modal dialog modal still, after a state of its
// group was published over its _NET_WM_STATE.
TEST_F(StackingTest, AModalDialogStaysModalThroughARestart) {
    write_file(x->config_dir() / "keys.toml", "[keys]\n\"Super+Shift+r\" = \"restart\"\n");
    start_wm();
    auto [parent, parent_frame] = framed_xterm("restart-parent", {"-geometry", "100x40+0+0"});
    auto own = x->connect();
    xcb_window_t w = own_window(own.get(), 100, 100, 200, 120, "_NET_WM_STATE", "_NET_WM_STATE_MODAL");
    set_name(own.get(), w, "restart-dialog");
    xcb_change_property(own.get(), XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 32, 1,
                        &parent);
    xcb_map_window(own.get(), w);
    xcb_flush(own.get());
    auto [dialog, dialog_frame] = framed("restart-dialog");
    ASSERT_NE(dialog_frame, 0u);
    ASSERT_EQ(x->run({"wmctrl", "-i", "-r", std::to_string(dialog), "-b", "add,sticky"}).status, 0);
    ASSERT_TRUE(wait_until([&] { return has_state(dialog, "_NET_WM_STATE_STICKY"); }));
    EXPECT_TRUE(has_state(dialog, "_NET_WM_STATE_MODAL"));

    ASSERT_EQ(x->run({"xdotool", "key", "super+shift+r"}).status, 0);
    ASSERT_TRUE(wait_until([&] { return count_of(x->log_text(), "entering event loop") >= 2; },
                           startup_timeout)) << x->log_text();
    auto [other, other_frame] = framed_xterm("restart-other", {"-geometry", "60x20+500+300"});
    ASSERT_TRUE(wait_until([&] { return active_window() == other; }));
    ASSERT_EQ(x->run({"xdotool", "windowactivate", std::to_string(parent)}).status, 0);
    EXPECT_TRUE(wait_until([&] { return active_window() == dialog; })) << x->log_text();
}

TEST_F(StackingTest, TheStackingListFollowsTheStackingBottomToTop) {
    start_wm();
    auto [a, frame_a] = framed_xterm("list-a", {"-geometry", "40x10+0+0"});
    auto [b, frame_b] = framed_xterm("list-b", {"-geometry", "40x10+100+60"});
    auto [c3, frame_c] = framed_xterm("list-c", {"-geometry", "40x10+200+120"});
    ASSERT_NE(frame_c, 0u);
    auto stacking = [&] { return property_u32(conn(), root(), "_NET_CLIENT_LIST_STACKING"); };
    EXPECT_TRUE(wait_until([&] { return stacking() == std::vector<uint32_t>{a, b, c3}; }));
    activate(a);
    EXPECT_TRUE(wait_until([&] { return stacking() == std::vector<uint32_t>{b, c3, a}; }))
        << x->output({"xprop", "-root", "_NET_CLIENT_LIST_STACKING"});
    ASSERT_EQ(x->run({"wmctrl", "-r", "list-b", "-b", "add,above"}).status, 0);
    EXPECT_TRUE(wait_until([&] { return stacking() == std::vector<uint32_t>{c3, a, b}; }))
        << x->output({"xprop", "-root", "_NET_CLIENT_LIST_STACKING"});
    // The same order as the server's; the mapping order stays in the other list.
    EXPECT_TRUE(above(frame_b, frame_a) && above(frame_a, frame_c));
    EXPECT_EQ(property_u32(conn(), root(), "_NET_CLIENT_LIST"), (std::vector<uint32_t>{a, b, c3}));
}

}  // namespace
}  // namespace halvane::e2e
