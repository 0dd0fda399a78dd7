// Stacking layers with real clients: a window kept above stays above a window
// raised after it and above a window opened after it, a window kept below
// stays below, a desktop widget below them all, dialogs above the windows they
// belong to (and a modal one takes their focus), as xwininfo lists them; the
// stacking list pagers read follows. Over a screen locker nothing of the
// desktop ever shows, whatever the manager does meanwhile.
#include <algorithm>
#include <csignal>
#include <functional>
#include <map>
#include <thread>
#include <tuple>
#include <utility>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "support/wm_fixture.h"

namespace halvane::e2e {
namespace {

// Fixture helpers shared by every stacking test: `above` compares two windows in the server's
// order, and `activate` asks for a window to be activated the way a pager would, then waits for
// the result.
class StackingTest : public WmTest {
protected:
    // Whether frame `upper` is listed before (above) frame `lower`.
    bool above(xcb_window_t upper, xcb_window_t lower) {
        // `stacking_from_top` gives the server's order with the topmost window first. So a smaller
        // position means higher on screen.
        auto order = stacking_from_top(*x);
        // Both searches run over the same snapshot, so the comparison sees one consistent order
        // even while the manager keeps restacking.
        auto u = std::find(order.begin(), order.end(), upper), l = std::find(order.begin(), order.end(), lower);
        // Iterators into one vector compare by position. If either window is absent the answer is
        // false, never true. With an order of {b, a}, `above(b, a)` holds and `above(a, b)` does
        // not.
        return u != order.end() && l != order.end() && u < l;
    }
    // A fatal assertion in this void helper ends only the helper. The caller goes on, so a failed
    // activation shows up again at the caller's own checks.
    void activate(xcb_window_t w) {
        ASSERT_EQ(x->run({"xdotool", "windowactivate", std::to_string(w)}).status, 0) << x->log_text();
        // A zero exit status only means the request was sent. The wait is what confirms that the
        // manager took it.
        ASSERT_TRUE(wait_until([&] { return active_window() == w; }));
    }
};

// The first assertion makes sure the order really changes when keep-above is set, because b starts
// over a.
TEST_F(StackingTest, KeptAboveStaysOverAWindowRaisedLater) {
    start_wm();
    auto [a, frame_a] = framed_xterm("layer-a", {"-geometry", "40x10+0+0"});
    auto [b, frame_b] = framed_xterm("layer-b", {"-geometry", "40x10+100+60"});
    ASSERT_NE(frame_b, 0u);
    ASSERT_TRUE(above(frame_b, frame_a)) << "the newer frame opens on top";
    // wmctrl sends the state change through the root window. The property check that follows
    // confirms the manager accepted it before the order is judged.
    ASSERT_EQ(x->run({"wmctrl", "-r", "layer-a", "-b", "add,above"}).status, 0);
    EXPECT_TRUE(wait_until([&] { return has_state(a, "_NET_WM_STATE_ABOVE"); })) << x->log_text();
    EXPECT_TRUE(wait_until([&] { return above(frame_a, frame_b); }));
    activate(b);
    // Checked once with no wait, so the manager must already keep the order when `activate`
    // returns.
    EXPECT_TRUE(above(frame_a, frame_b)) << "raising the other window leaves the kept-above one on top";
    // The manager's log must contain this line once a window is kept above.
    EXPECT_NE(x->log_text().find("picture-in-picture on"), std::string::npos);
}

// Keep-below and keep-above exclude each other; the second half checks that setting one clears the
// other.
TEST_F(StackingTest, KeptBelowStaysUnderEvenWhenRaised) {
    start_wm();
    auto [a, frame_a] = framed_xterm("under-a", {"-geometry", "40x10+0+0"});
    auto [b, frame_b] = framed_xterm("under-b", {"-geometry", "40x10+100+60"});
    ASSERT_NE(frame_b, 0u);
    ASSERT_EQ(x->run({"wmctrl", "-r", "under-b", "-b", "add,below"}).status, 0);
    EXPECT_TRUE(wait_until([&] { return has_state(b, "_NET_WM_STATE_BELOW"); })) << x->log_text();
    // Frame b was created last and starts on top, so this wait is what proves that keep-below
    // moved it down.
    EXPECT_TRUE(wait_until([&] { return above(frame_a, frame_b); }));
    activate(b);
    // `activate` has already seen b become active, so the order is read right after the raise.
    EXPECT_TRUE(above(frame_a, frame_b)) << "a kept-below window is pushed down again after its raise";
    // Keeping it above instead ends keep-below and lifts it.
    ASSERT_EQ(x->run({"wmctrl", "-r", "under-b", "-b", "add,above"}).status, 0);
    // The order must flip, and below the test checks both state atoms so that a window left with
    // both flags fails.
    EXPECT_TRUE(wait_until([&] { return above(frame_b, frame_a); }));
    EXPECT_TRUE(has_state(b, "_NET_WM_STATE_ABOVE"));
    EXPECT_FALSE(has_state(b, "_NET_WM_STATE_BELOW"));
}

// A window that is already kept above must not be covered by a normal window mapped after it,
// although that newer window still takes the focus.
TEST_F(StackingTest, ANewWindowOpensUnderAWindowKeptAbove) {
    start_wm();
    // yad's own on-top option makes it ask for keep-above, and the test waits on that property,
    // not on the option.
    x->start({"yad", "--title", "on-top", "--text", "kept above", "--on-top", "--geometry", "300x200+100+100"});
    auto [kept, kept_frame] = framed("on-top");
    ASSERT_NE(kept_frame, 0u);
    ASSERT_TRUE(wait_until([&] { return has_state(kept, "_NET_WM_STATE_ABOVE"); })) << x->log_text();
    auto [later, later_frame] = framed_xterm("opened-later", {"-geometry", "60x20+50+50"});
    ASSERT_NE(later_frame, 0u);
    // The new frame is read right after `framed_xterm` returns, so the layer must be chosen when
    // the window is mapped, not later.
    EXPECT_TRUE(above(kept_frame, later_frame)) << x->log_text();
    EXPECT_EQ(active_window(), later) << "the new window still takes the focus";
}

// The widget has to stay under both an ordinary frame and a kept-below one.
TEST_F(StackingTest, ADesktopWidgetStaysBelowEveryFrame) {
    start_wm();
    auto [a, frame_a] = framed_xterm("over-widget", {"-geometry", "60x20+20+20"});
    auto [b, frame_b] = framed_xterm("kept-below", {"-geometry", "60x20+300+20"});
    ASSERT_EQ(x->run({"wmctrl", "-r", "kept-below", "-b", "add,below"}).status, 0);
    ASSERT_TRUE(wait_until([&] { return has_state(b, "_NET_WM_STATE_BELOW"); }));
    // conky reads a Lua-style config file; `own_window_type = 'desktop'` makes its window declare
    // itself a desktop window.
    const fs::path rc = x->root() / "conky.conf";
    write_file(rc,
               "conky.config = { own_window = true, own_window_type = 'desktop', own_window_title = 'widget',\n"
               "  alignment = 'top_left', gap_x = 60, gap_y = 60, minimum_width = 300, minimum_height = 200,\n"
               "  update_interval = 1, use_xft = false, out_to_console = false, background = false }\n"
               "conky.text = [[a desktop widget]]\n");
    x->start({"conky", "-c", rc.string()});
    auto [widget, widget_frame] = framed("widget");
    ASSERT_NE(widget_frame, 0u);
    // Both comparisons must hold in the same snapshot. A widget under a but over b fails the test.
    EXPECT_TRUE(wait_until([&] { return above(frame_a, widget_frame) && above(frame_b, widget_frame); }))
        << x->log_text();
    // b was the last window framed and stays active, so the desktop window's arrival must not move
    // the focus.
    EXPECT_EQ(active_window(), b) << "a desktop window takes no focus";
    // Raised, it goes back down.
    x->run({"xdotool", "windowactivate", std::to_string(widget)});
    // There is no state to wait for when the manager ignores a request, so the test waits a fixed
    // time before it reads the order.
    std::this_thread::sleep_for(300ms);
    EXPECT_TRUE(above(frame_a, widget_frame) && above(frame_b, widget_frame));
}

// Checks a chain of dialogs: d2 belongs to d1 and d1 belongs to parent. The whole chain moves as
// one block.
TEST_F(StackingTest, DialogsStayDirectlyAboveTheWindowTheyBelongTo) {
    start_wm();
    auto [parent, parent_frame] = framed_xterm("chain-parent", {"-geometry", "100x40+0+0"});
    // The dialogs come from a separate test connection, so their windows stay alive as long as
    // `own` does.
    auto own = x->connect();
    auto [d1, d1_frame] = dialog(own.get(), parent, "chain-first", 100, 100);
    // d2 names d1, not parent, as the window it belongs to. That makes the chain two levels deep.
    auto [d2, d2_frame] = dialog(own.get(), d1, "chain-second", 150, 150);
    ASSERT_NE(d2_frame, 0u);
    auto [other, other_frame] = framed_xterm("chain-other", {"-geometry", "100x40+50+50"});
    // other was mapped last, so it starts above the whole chain; the raise later must reverse
    // that.
    ASSERT_TRUE(above(other_frame, d2_frame));
    // Raising the window lifts its dialog and the dialog's dialog with it.
    activate(parent);
    // Order from top: d2, d1, parent, then other. No window may come between them.
    EXPECT_TRUE(wait_until([&] {
        return above(d2_frame, d1_frame) && above(d1_frame, parent_frame) && above(parent_frame, other_frame);
    })) << x->log_text();
    // Kept above, it keeps them above it too.
    ASSERT_EQ(x->run({"wmctrl", "-r", "chain-parent", "-b", "add,above"}).status, 0);
    // After keep-above is set on the parent, activating `other` must not bring it over the parent
    // or either dialog.
    ASSERT_TRUE(wait_until([&] { return has_state(parent, "_NET_WM_STATE_ABOVE"); }));
    activate(other);
    EXPECT_TRUE(wait_until([&] {
        return above(d2_frame, d1_frame) && above(d1_frame, parent_frame) && above(parent_frame, other_frame);
    })) << x->log_text();
}

// A modal dialog must follow its parent when the parent is activated from a task bar or clicked,
// and it takes the focus instead of the parent.
TEST_F(StackingTest, AModalDialogStaysOverItsParentAndTakesItsFocus) {
    start_wm();
    auto [parent, parent_frame] = framed_xterm("modal-parent", {"-geometry", "100x40+0+0"});
    ASSERT_NE(parent_frame, 0u);
    // `--attach` gives zenity the parent's window id, which makes the dialog belong to that
    // window.
    x->start({"zenity", "--info", "--title", "modal-dialog", "--text", "modal", "--modal",
              "--attach=" + std::to_string(parent)});
    auto [modal, modal_frame] = framed("modal-dialog");
    ASSERT_NE(modal_frame, 0u);
    // Focus goes to the modal dialog on mapping; `other` then takes it away, so the later requests
    // start from a known state.
    ASSERT_TRUE(wait_until([&] { return active_window() == modal; })) << x->log_text();
    auto [other, other_frame] = framed_xterm("modal-other", {"-geometry", "60x20+500+300"});
    ASSERT_TRUE(wait_until([&] { return active_window() == other; }));

    // Asked for by a task bar: the dialog comes up with its parent, and the
    // focus goes to the dialog.
    ASSERT_EQ(x->run({"xdotool", "windowactivate", std::to_string(parent)}).status, 0);
    // Activating the parent gives the focus to the modal, and the parent becomes active only
    // through it.
    EXPECT_TRUE(wait_until([&] { return active_window() == modal; })) << x->log_text();
    EXPECT_TRUE(wait_until([&] { return above(modal_frame, parent_frame) && above(parent_frame, other_frame); }));

    // Clicked: the same. The parent's top-left corner is left uncovered.
    activate(other);
    // The click position is computed from the parent frame's current geometry, which is read fresh
    // after `other` was raised.
    auto g = geometry_of(conn(), parent_frame);
    ASSERT_TRUE(g);
    // 20 right and 60 down from the frame's corner lands in the parent's part that the comment
    // above says the dialog leaves uncovered, so the click hits the parent itself.
    ASSERT_EQ(x->run({"xdotool", "mousemove", std::to_string(g->x + 20), std::to_string(g->y + 60), "click", "1"})
                  .status,
              0);
    EXPECT_TRUE(wait_until([&] { return active_window() == modal; })) << x->log_text();
    EXPECT_TRUE(wait_until([&] { return above(modal_frame, parent_frame) && above(parent_frame, other_frame); }));
}

// A dialog that names its window and turns modal only after it is on screen
// is followed like one that did so from the start.
TEST_F(StackingTest, ADialogMadeTransientAndModalLaterIsFollowed) {
    // The dialog starts out as an ordinary dialog with no parent and no modal state. Both are
    // added once it has been framed.
    start_wm();
    auto [parent, parent_frame] = framed_xterm("late-parent", {"-geometry", "100x40+0+0"});
    auto own = x->connect();
    // `own_window` sets one property pair before mapping; here only the dialog window type is set.
    xcb_window_t late = own_window(own.get(), 100, 100, 200, 120, "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_DIALOG");
    set_name(own.get(), late, "late-dialog");
    xcb_map_window(own.get(), late);
    xcb_flush(own.get());
    auto [dialog, dialog_frame] = framed("late-dialog");
    ASSERT_NE(dialog_frame, 0u);
    auto [other, other_frame] = framed_xterm("late-other", {"-geometry", "60x20+500+300"});
    ASSERT_TRUE(wait_until([&] { return active_window() == other; }));

    // WM_TRANSIENT_FOR is written after mapping, so the manager has to notice a property change on
    // a window it already manages.
    xcb_change_property(own.get(), XCB_PROP_MODE_REPLACE, dialog, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 32, 1,
                        &parent);
    xcb_flush(own.get());
    // `-i` makes wmctrl take the client id, not a title. The modal state is requested through the
    // manager, not written to the property.
    ASSERT_EQ(x->run({"wmctrl", "-i", "-r", std::to_string(dialog), "-b", "add,modal"}).status, 0);
    EXPECT_TRUE(wait_until([&] { return has_state(dialog, "_NET_WM_STATE_MODAL"); }));
    // The wait below can only pass if the manager connected the dialog with the parent named after
    // mapping.
    ASSERT_EQ(x->run({"xdotool", "windowactivate", std::to_string(parent)}).status, 0);
    EXPECT_TRUE(wait_until([&] { return active_window() == dialog; })) << x->log_text();
    EXPECT_TRUE(wait_until([&] { return above(dialog_frame, parent_frame) && above(parent_frame, other_frame); }));
}

// A restart in place finds a modal dialog modal still, after a state of its
// group was published over its _NET_WM_STATE.
TEST_F(StackingTest, AModalDialogStaysModalThroughARestart) {
    // This binding has to be written before `start_wm`, so the restart key exists when the manager
    // reads its keys.
    write_file(x->config_dir() / "keys.toml", "[keys]\n\"Super+Shift+r\" = \"restart\"\n");
    start_wm();
    auto [parent, parent_frame] = framed_xterm("restart-parent", {"-geometry", "100x40+0+0"});
    auto own = x->connect();
    // Here `_NET_WM_STATE` holds MODAL before mapping, and the transient link is also set before
    // the map.
    xcb_window_t w = own_window(own.get(), 100, 100, 200, 120, "_NET_WM_STATE", "_NET_WM_STATE_MODAL");
    set_name(own.get(), w, "restart-dialog");
    xcb_change_property(own.get(), XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 32, 1,
                        &parent);
    xcb_map_window(own.get(), w);
    xcb_flush(own.get());
    auto [dialog, dialog_frame] = framed("restart-dialog");
    ASSERT_NE(dialog_frame, 0u);
    // Adding sticky makes the manager publish a new `_NET_WM_STATE` over the one the client wrote.
    // Modal must still be listed after that.
    ASSERT_EQ(x->run({"wmctrl", "-i", "-r", std::to_string(dialog), "-b", "add,sticky"}).status, 0);
    ASSERT_TRUE(wait_until([&] { return has_state(dialog, "_NET_WM_STATE_STICKY"); }));
    EXPECT_TRUE(has_state(dialog, "_NET_WM_STATE_MODAL"));

    // Restart in place: the log shows "entering event loop" a second time once the new loop runs,
    // and the test waits for that count to reach 2.
    ASSERT_EQ(x->run({"xdotool", "key", "super+shift+r"}).status, 0);
    ASSERT_TRUE(wait_until([&] { return count_of(x->log_text(), "entering event loop") >= 2; },
                           startup_timeout)) << x->log_text();
    // A fresh window takes the focus, so the final check can only pass if the restarted manager
    // brings the focus back to the dialog.
    auto [other, other_frame] = framed_xterm("restart-other", {"-geometry", "60x20+500+300"});
    ASSERT_TRUE(wait_until([&] { return active_window() == other; }));
    // Activating the parent must pass the focus to the dialog. That proves the dialog still counts
    // as modal after the restart.
    ASSERT_EQ(x->run({"xdotool", "windowactivate", std::to_string(parent)}).status, 0);
    EXPECT_TRUE(wait_until([&] { return active_window() == dialog; })) << x->log_text();
}

// `_NET_CLIENT_LIST_STACKING` runs from bottom to top, the reverse of `above`'s order, while
// `_NET_CLIENT_LIST` stays in mapping order.
TEST_F(StackingTest, TheStackingListFollowsTheStackingBottomToTop) {
    start_wm();
    auto [a, frame_a] = framed_xterm("list-a", {"-geometry", "40x10+0+0"});
    auto [b, frame_b] = framed_xterm("list-b", {"-geometry", "40x10+100+60"});
    auto [c3, frame_c] = framed_xterm("list-c", {"-geometry", "40x10+200+120"});
    ASSERT_NE(frame_c, 0u);
    // The list is read fresh on each call, so each `wait_until` polls until the manager
    // republishes it.
    auto stacking = [&] { return property_u32(conn(), root(), "_NET_CLIENT_LIST_STACKING"); };
    // Each newer window opens on top, so from bottom the list is a, b, c3.
    EXPECT_TRUE(wait_until([&] { return stacking() == std::vector<uint32_t>{a, b, c3}; }));
    activate(a);
    // Activating a moves it to the end: {a, b, c3} becomes {b, c3, a}.
    EXPECT_TRUE(wait_until([&] { return stacking() == std::vector<uint32_t>{b, c3, a}; }))
        << x->output({"xprop", "-root", "_NET_CLIENT_LIST_STACKING"});
    // Keep-above lifts b over the normal layer, so {b, c3, a} becomes {c3, a, b}.
    ASSERT_EQ(x->run({"wmctrl", "-r", "list-b", "-b", "add,above"}).status, 0);
    EXPECT_TRUE(wait_until([&] { return stacking() == std::vector<uint32_t>{c3, a, b}; }))
        << x->output({"xprop", "-root", "_NET_CLIENT_LIST_STACKING"});
    // The same order as the server's; the mapping order stays in the other list.
    EXPECT_TRUE(above(frame_b, frame_a) && above(frame_a, frame_c));
    // Restacking never reorders the mapping list: it stays {a, b, c3}.
    EXPECT_EQ(property_u32(conn(), root(), "_NET_CLIENT_LIST"), (std::vector<uint32_t>{a, b, c3}));
}


// A widget of another client (override-redirect, as conky's own windows can
// be) that lowered itself onto the desktop stays over the desktop windows (one
// per half of the screen, as file managers draw them per monitor) and under
// the frames when a window is raised, and through a restart in place.
TEST_F(StackingTest, AWidgetThatLoweredItselfOntoTheDesktopKeepsItsPlace) {
    // The restart binding is needed later, after the widget has been checked once.
    write_file(x->config_dir() / "keys.toml", "[keys]\n\"Super+Shift+r\" = \"restart\"\n");
    start_wm();
    auto own = x->connect();
    // Two desktop windows side by side, 640 wide each, at x 0 and 640.
    auto [desk, desk_frame] = framed_own(own.get(), "the-desktop", 0, 0, 640, 1024, "_NET_WM_WINDOW_TYPE",
                                         "_NET_WM_WINDOW_TYPE_DESKTOP");
    ASSERT_NE(desk_frame, 0u);
    auto [right, right_frame] = framed_own(own.get(), "the-right-desktop", 640, 0, 640, 1024, "_NET_WM_WINDOW_TYPE",
                                           "_NET_WM_WINDOW_TYPE_DESKTOP");
    ASSERT_NE(right_frame, 0u);
    auto [term, term_frame] = framed_xterm("over-the-widget", {"-geometry", "60x20+40+40"});
    ASSERT_NE(term_frame, 0u);
    xcb_connection_t* wc = own.get();
    // The widget comes from its own connection with override-redirect, so the manager never frames
    // it; the test follows the widget window itself.
    const xcb_window_t widget = xcb_generate_id(wc);
    // Values follow the bit order of the mask: background pixel first, then override-redirect set
    // to 1.
    const uint32_t values[] = {0x336699, 1};
    xcb_create_window(wc, XCB_COPY_FROM_PARENT, widget, root_of(wc), 20, 20, 300, 200, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT,
                      values);
    xcb_map_window(wc, widget);
    // STACK_MODE_BELOW with no sibling puts the widget at the bottom of the root's children, under
    // the desktop windows.
    const uint32_t lowest = XCB_STACK_MODE_BELOW;
    xcb_configure_window(wc, widget, XCB_CONFIG_WINDOW_STACK_MODE, &lowest);
    xcb_flush(wc);
    // Since the manager does not frame the widget, the test waits on the server's own view of
    // whether it is mapped.
    ASSERT_TRUE(wait_until([&] { return viewable(conn(), widget); }));

    // Checks one snapshot per comparison: the widget is over both desktop frames and under the
    // given frame.
    auto over_the_desktop = [&](xcb_window_t frame) {
        return above(widget, desk_frame) && above(widget, right_frame) && above(frame, widget);
    };
    // The raise makes the manager restack, and it must keep the widget where it lowered itself.
    activate(term);
    EXPECT_TRUE(wait_until([&] { return over_the_desktop(term_frame); }))
        << "raising a window puts the desktop window back under the widget";

    // After the restart the manager frames every window again, so the old frame ids are stale.
    ASSERT_EQ(x->run({"xdotool", "key", "super+shift+r"}).status, 0);
    ASSERT_TRUE(wait_until([&] { return count_of(x->log_text(), "entering event loop") >= 2; }, startup_timeout))
        << x->log_text();
    // `std::tie` replaces the structured bindings' values with the new client and frame ids found
    // by title.
    std::tie(desk, desk_frame) = framed("the-desktop");
    std::tie(right, right_frame) = framed("the-right-desktop");
    std::tie(term, term_frame) = framed("over-the-widget");
    ASSERT_NE(term_frame, 0u);
    activate(term);
    EXPECT_TRUE(wait_until([&] { return over_the_desktop(term_frame); }))
        << "after a restart the frames are still over the widget";
}

// The root's children as a client watching them learns of them, event by
// event: the top viewable one is known at every moment, not only now.
class StackWatch {
public:
    // Starts watching; the locker must be on top already.
    StackWatch(XcbPtr conn, xcb_window_t locker) : c_(std::move(conn)), locker_(locker) {
        // Follows the root's children from the events this connection receives. `order_` and
        // `mapped_` mirror the server, and `check` runs after each change.
        xcb_connection_t* c = c_.get();
        const xcb_window_t root = root_of(c);
        // Nothing moves between the first look and the first event.
        xcb_grab_server(c);
        // SubstructureNotify on the root reports creation, destruction, mapping, unmapping,
        // reparenting and restacking of its children.
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
        // QueryTree lists children from bottom to top, the same order `order_` keeps.
        auto* tree = xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr);
        if (tree) {
            const xcb_window_t* kids = xcb_query_tree_children(tree);
            for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
                auto* a = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, kids[i]), nullptr);
                order_.push_back(kids[i]);
                // Only Unmapped counts as hidden. A mapped window whose parent is unmapped still
                // counts as mapped here.
                mapped_[kids[i]] = a && a->map_state != XCB_MAP_STATE_UNMAPPED;
                free(a);
            }
            free(tree);
        }
        // The grab covers selecting events and reading the tree, so every later change reaches the
        // watch as an event and none is missed.
        xcb_ungrab_server(c);
        xcb_flush(c);
        // If the locker is not the top mapped child already, the watch records a failure at once.
        check("watch started");
    }
    // Takes every event sent so far; false and what went wrong when another
    // window was ever the top viewable one.
    ::testing::AssertionResult held() {
        // held() first makes a round trip, then drains every queued event. Each event updates the
        // mirror and rechecks the top.
        xcb_connection_t* c = c_.get();
        // The server sends all events it produced before this reply, so after the round trip each
        // change made so far is queued locally.
        free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
        while (xcb_generic_event_t* ev = xcb_poll_for_event(c)) {
            apply(ev);
            free(ev);
        }
        // Only the first violation since the last call is reported; the exchange clears it, so the
        // next call starts clean.
        if (broken_.empty()) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "over the locker: " << std::exchange(broken_, {});
    }

private:
    // nullopt places w on top; XCB_NONE places it at the bottom; any other value places it right
    // above that sibling. An unknown sibling falls back to the top.
    void place(xcb_window_t w, std::optional<xcb_window_t> above) {
        // The window is removed first, so a restack moves it and never duplicates it.
        std::erase(order_, w);
        if (!above) order_.push_back(w);
        else if (*above == XCB_NONE) order_.insert(order_.begin(), w);
        else if (auto at = std::find(order_.begin(), order_.end(), *above); at != order_.end()) order_.insert(at + 1, w);
        else order_.push_back(w);
    }
    // Only events about direct children of the root change the mirror. Each change ends in `check`
    // with a label that names the event.
    void apply(xcb_generic_event_t* ev) {
        const xcb_window_t root = root_of(c_.get());
        // Masking with 0x7f drops the send-event bit, so an event sent by a client counts the same
        // as one from the server.
        switch (ev->response_type & 0x7f) {
            case XCB_CREATE_NOTIFY: {
                auto* e = reinterpret_cast<xcb_create_notify_event_t*>(ev);
                // A new child of the root starts on top and unmapped, as X creates windows.
                if (e->parent != root) return;
                place(e->window, std::nullopt);
                mapped_[e->window] = false;
                // `check` returns void, so returning its call both records the outcome and leaves
                // the switch.
                return check(fmt::format("created 0x{:x}", e->window));
            }
            case XCB_DESTROY_NOTIFY: {
                auto* e = reinterpret_cast<xcb_destroy_notify_event_t*>(ev);
                // A destroyed window leaves `order_`; its `mapped_` entry stays but no longer
                // matters.
                std::erase(order_, e->window);
                return check(fmt::format("destroyed 0x{:x}", e->window));
            }
            case XCB_REPARENT_NOTIFY: {
                auto* e = reinterpret_cast<xcb_reparent_notify_event_t*>(ev);
                // A window reparented to the root goes on top, unmapped. One moved away, such as a
                // client put into a frame, leaves the root's list.
                if (e->parent == root) {
                    place(e->window, std::nullopt);
                    mapped_[e->window] = false;
                } else {
                    std::erase(order_, e->window);
                }
                return check(fmt::format("reparented 0x{:x}", e->window));
            }
            case XCB_MAP_NOTIFY: {
                auto* e = reinterpret_cast<xcb_map_notify_event_t*>(ev);
                // The root also gets events of its own when it is a selected window's parent;
                // `event != root` filters out copies meant for other windows.
                if (e->event != root) return;
                mapped_[e->window] = true;
                return check(fmt::format("mapped 0x{:x}", e->window));
            }
            case XCB_UNMAP_NOTIFY: {
                auto* e = reinterpret_cast<xcb_unmap_notify_event_t*>(ev);
                if (e->event != root) return;
                mapped_[e->window] = false;
                return check(fmt::format("unmapped 0x{:x}", e->window));
            }
            case XCB_CONFIGURE_NOTIFY: {
                auto* e = reinterpret_cast<xcb_configure_notify_event_t*>(ev);
                // Restack events for windows the mirror doesn't know are skipped, so they can't
                // add windows.
                if (e->event != root || std::find(order_.begin(), order_.end(), e->window) == order_.end()) return;
                // `above_sibling` of XCB_NONE means the bottom. For example, with {d, f, L}, f
                // reported above L gives {d, L, f}, and `check` then sees f on top.
                place(e->window, e->above_sibling);
                return check(fmt::format("restacked 0x{:x}", e->window));
            }
            case XCB_CIRCULATE_NOTIFY: {
                auto* e = reinterpret_cast<xcb_circulate_notify_event_t*>(ev);
                if (e->event != root) return;
                // Circulation puts the window either on top or at the very bottom.
                place(e->window, e->place == XCB_PLACE_ON_TOP ? std::nullopt : std::optional<xcb_window_t>(XCB_NONE));
                return check(fmt::format("circulated 0x{:x}", e->window));
            }
            default: return;
        }
    }
    // Walks from the top down to the first mapped window; only that one decides the outcome.
    void check(const std::string& what) {
        for (auto it = order_.rbegin(); it != order_.rend(); ++it) {
            // Indexing `mapped_` with an unknown window inserts false, so unknown windows count as
            // unmapped.
            if (!mapped_[*it]) continue;
            // A breach is written only when none is recorded yet, so the message names the first
            // window over the locker and the event that put it there.
            if (*it != locker_ && broken_.empty()) broken_ = fmt::format("0x{:x} on top after {}", *it, what);
            return;
        }
        // Reached only when no child is mapped at all, which also counts as failure.
        if (broken_.empty()) broken_ = "nothing viewable after " + what;
    }

    // Owns the watching connection; the watch ends when the object goes out of scope.
    XcbPtr c_;
    xcb_window_t locker_;
    // Kept in the same bottom-to-top order QueryTree returns.
    std::vector<xcb_window_t> order_;  // bottom to top
    // Whether each known child is mapped, keyed by window id.
    std::map<xcb_window_t, bool> mapped_;
    // The first violation since the last `held`, empty while the lock holds.
    std::string broken_;
};

// Own is a bare override-redirect window from the test that never raises itself again; I3lock runs
// the real locker.
enum class Locker { Own, I3lock };

// Another client (an old pager, xdotool) restacking or moving a frame: the
// manager's order holds, so the stacking list pagers read stays what the
// screen shows, and a move goes through the group as the window's own request.
TEST_F(StackingTest, AFrameAnotherClientRestacksOrMovesKeepsTheListTrue) {
    // A raise or lower sent straight to a frame by another client must leave the published list
    // matching the real order.
    start_wm();
    std::vector<std::pair<xcb_window_t, xcb_window_t>> wins;
    for (const char* name : {"other-a", "other-b", "other-c"}) {
        // Each window is placed 60 pixels further right: x 0, 60 and 120.
        wins.push_back(framed_xterm(name, {"-geometry", "40x10+" + std::to_string(60 * wins.size()) + "+40"}));
        ASSERT_NE(wins.back().second, 0u);
    }
    // Both lists are reduced to the three test clients, bottom to top, so other root children such
    // as bars don't matter.
    auto agree = [&] {
        std::vector<xcb_window_t> on_screen, listed;
        auto order = stacking_from_top(*x);
        // The order is read top first, so walking it in reverse yields bottom to top, the list's
        // own order.
        for (auto it = order.rbegin(); it != order.rend(); ++it)
            for (const auto& [client, frame] : wins)
                if (*it == frame) on_screen.push_back(client);
        for (xcb_window_t w : property_u32(conn(), root(), "_NET_CLIENT_LIST_STACKING"))
            for (const auto& [client, frame] : wins)
                if (w == client) listed.push_back(client);
        // The message shows both sequences, so a mismatch can be read straight from the failure.
        return ::testing::AssertionResult(on_screen == listed)
               << fmt::format("on screen {}, listed {}", fmt::join(on_screen, " "), fmt::join(listed, " "));
    };
    // windowraise goes straight to the frame, not through a state request to the manager.
    ASSERT_EQ(x->run({"xdotool", "windowraise", std::to_string(wins[0].second)}).status, 0);
    handled_by_wm(conn());
    EXPECT_TRUE(agree()) << "raised";
    auto other = x->connect();
    const uint32_t below = XCB_STACK_MODE_BELOW;
    // Lowering frame c from a separate connection, with no sibling, asks for it to go to the
    // bottom.
    xcb_configure_window(other.get(), wins[2].second, XCB_CONFIG_WINDOW_STACK_MODE, &below);
    xcb_flush(other.get());
    handled_by_wm(other.get());
    EXPECT_TRUE(agree()) << "lowered";
    // Moved, the group is where the frame went: maximized and back, it returns there.
    auto [b, frame_b] = wins[1];
    // The frame is moved to 300,250 from outside, and the manager has to treat this as the
    // window's own move.
    ASSERT_EQ(x->run({"xdotool", "windowmove", std::to_string(frame_b), "300", "250"}).status, 0);
    auto at = [&] {
        auto g = geometry_of(conn(), frame_b);
        return g ? std::pair<int, int>{g->x, g->y} : std::pair<int, int>{-1, -1};
    };
    // `at` reports -1,-1 when the geometry can't be read, so a missing frame never matches.
    EXPECT_TRUE(wait_until([&] { return at() == std::pair<int, int>{300, 250}; })) << at().first << "," << at().second;
    ASSERT_EQ(x->run({"wmctrl", "-r", "other-b", "-b", "add,maximized_vert,maximized_horz"}).status, 0);
    ASSERT_TRUE(wait_until([&] { return has_state(b, "_NET_WM_STATE_MAXIMIZED_VERT"); }));
    ASSERT_EQ(x->run({"wmctrl", "-r", "other-b", "-b", "remove,maximized_vert,maximized_horz"}).status, 0);
    ASSERT_TRUE(wait_until([&] { return !has_state(b, "_NET_WM_STATE_MAXIMIZED_VERT"); }));
    // Leaving maximize must return the frame to 300,250. That shows the outside move was saved as
    // the window's place.
    EXPECT_TRUE(wait_until([&] { return at() == std::pair<int, int>{300, 250}; })) << at().first << "," << at().second;
}

// Adds helpers to lock and unlock the screen, and the step sequence that must never show anything
// over the lock.
class LockedScreenTest : public StackingTest {
protected:
    // One override-redirect window over the whole screen holding keyboard
    // and pointer, that never raises itself again; or i3lock, which does.
    xcb_window_t lock(Locker kind) {
        // For i3lock the locker window is unknown ahead of time, so it is taken as a new top
        // window that is override-redirect and viewable.
        if (kind == Locker::I3lock) {
            // A snapshot from before i3lock starts, so a window that was already on top is never
            // taken for the locker.
            auto before = stacking_from_top(*x);
            i3lock_ = &x->start({"i3lock", "-n", "-c", "000000"});
            xcb_window_t found = 0;
            EXPECT_TRUE(wait_until([&] {
                auto now = stacking_from_top(*x);
                // The top must be a window that did not exist before the start.
                if (now.empty() || std::find(before.begin(), before.end(), now.front()) != before.end()) return false;
                auto* a = xcb_get_window_attributes_reply(conn(), xcb_get_window_attributes(conn(), now.front()), nullptr);
                bool is = a && a->override_redirect && a->map_state == XCB_MAP_STATE_VIEWABLE;
                free(a);
                if (is) found = now.front();
                // A found window only counts once the keyboard is grabbed, and `found` keeps the
                // latest match.
                return is && !keyboard_free(conn());
            })) << i3lock_->err();
            return found;
        }
        // The connection is stored in the fixture, so the window and its grabs last until `unlock`
        // resets it.
        locker_conn_ = x->connect();
        xcb_connection_t* lc = locker_conn_.get();
        xcb_window_t w = xcb_generate_id(lc);
        // Values in mask order: background pixel, then override-redirect set to 1.
        const uint32_t values[] = {0x000000, 1};
        xcb_create_window(lc, XCB_COPY_FROM_PARENT, w, root_of(lc), 0, 0, 1280, 1024, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          XCB_COPY_FROM_PARENT, XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
        xcb_map_window(lc, w);
        xcb_flush(lc);
        // The grabs are retried until both succeed, because a grab fails while the window is not
        // viewable yet or another client holds the device.
        EXPECT_TRUE(wait_until([&] {
            auto* k = xcb_grab_keyboard_reply(
                lc, xcb_grab_keyboard(lc, 1, w, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC), nullptr);
            auto* p = xcb_grab_pointer_reply(lc,
                                             xcb_grab_pointer(lc, 0, w, 0, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC,
                                                              XCB_NONE, XCB_NONE, XCB_CURRENT_TIME),
                                             nullptr);
            bool ok = k && k->status == XCB_GRAB_STATUS_SUCCESS && p && p->status == XCB_GRAB_STATUS_SUCCESS;
            free(k);
            free(p);
            return ok;
        }));
        return w;
    }
    void unlock() {
        // Only i3lock runs as a child process; for the own locker this does nothing.
        if (i3lock_) i3lock_->signal(SIGKILL);
        // Resets the own locker's connection. The wait then needs both keyboard and pointer to be
        // free.
        locker_conn_.reset();
        EXPECT_TRUE(wait_until([&] { return keyboard_free(conn()) && pointer_free(conn()); }));
    }
    xcb_window_t input_focus() {
        auto* f = xcb_get_input_focus_reply(conn(), xcb_get_input_focus(conn()), nullptr);
        // 0 stands for a failed reply, the same value as XCB_NONE.
        xcb_window_t w = f ? f->focus : 0;
        free(f);
        return w;
    }
    // True only when `_NET_WM_DESKTOP` holds exactly the one value d.
    bool has_desktop(xcb_window_t w, uint32_t d) { return property_u32(conn(), w, "_NET_WM_DESKTOP") == std::vector<uint32_t>{d}; }
    bool current_desktop(uint32_t d) { return property_u32(conn(), root(), "_NET_CURRENT_DESKTOP") == std::vector<uint32_t>{d}; }

    // What the desktop does while the screen is locked, each step done with
    // before the next: a window from a background job, one kept above, one
    // made fullscreen, one asking for attention, one activated, the desktop
    // switched and back, a window closing, another client raising a frame,
    // the pager strip redrawn.
    void nothing_shows_over(Locker kind) {
        // The watch is created after locking, so its first check needs the locker on top already.
        start_wm();
        auto own = x->connect();
        auto [first, first_frame] = framed_xterm("before-lock", {"-geometry", "60x20+40+40"});
        ASSERT_NE(first_frame, 0u);
        // 0 means no locker was found, and the test stops here.
        xcb_window_t locker = lock(kind);
        ASSERT_NE(locker, 0u);
        // The watch uses its own connection, so events read by other helpers never take events
        // away from it.
        StackWatch watch(x->connect(), locker);
        xcb_window_t job = 0, kept = 0, urgent = 0;
        // Steps share the ids job, kept and urgent by reference, so later steps act on windows
        // that earlier steps created.
        const std::vector<std::pair<std::string, std::function<void()>>> steps = {
            {"a window mapped from a background job", [&] {
                 // The shell starts xterm in the background after a delay, so it maps after this
                 // call returns, as a job's window would.
                 x->start({"sh", "-c", "sleep 0.2; exec xterm -T background-job -geometry 60x20+200+200 &"});
                 // `framed` waits by title; `first` is the client id, which later steps use.
                 job = framed("background-job").first;
             }},
            {"a window kept above", [&] {
                 kept = framed_own(own.get(), "kept-above", 300, 300, 200, 150, "_NET_WM_STATE", "_NET_WM_STATE_ABOVE")
                            .first;
             }},
            {"a window made fullscreen", [&] {
                 ASSERT_EQ(x->run({"wmctrl", "-i", "-r", std::to_string(job), "-b", "add,fullscreen"}).status, 0);
                 EXPECT_TRUE(wait_until([&] { return has_state(job, "_NET_WM_STATE_FULLSCREEN"); }));
             }},
            {"a window asking for attention", [&] {
                 urgent = framed_own(own.get(), "urgent", 400, 100, 200, 150, "_NET_WM_WINDOW_TYPE",
                                     "_NET_WM_WINDOW_TYPE_NORMAL")
                              .first;
                 // `first` is activated before the urgency hint is set, so the urgent window asks
                 // for attention while not having the focus.
                 activate(first);
                 const uint32_t urgency[9] = {1u << 8};  // WM_HINTS with only the urgency flag
                 xcb_change_property(own.get(), XCB_PROP_MODE_REPLACE, urgent, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS,
                                     32, 9, urgency);
                 xcb_flush(own.get());
                 EXPECT_TRUE(wait_until([&] { return has_state(urgent, "_NET_WM_STATE_DEMANDS_ATTENTION"); }));
             }},
            {"wmctrl -a", [&] {
                 ASSERT_EQ(x->run({"wmctrl", "-a", "kept-above"}).status, 0);
                 EXPECT_TRUE(wait_until([&] { return active_window() == kept; }));
             }},
            {"a desktop switch and back", [&] {
                 // Switches to desktop index 2 and back to 0; each step waits until the root
                 // reports that desktop.
                 ASSERT_EQ(x->run({"wmctrl", "-s", "2"}).status, 0);
                 ASSERT_TRUE(wait_until([&] { return current_desktop(2); }));
                 ASSERT_EQ(x->run({"wmctrl", "-s", "0"}).status, 0);
                 ASSERT_TRUE(wait_until([&] { return current_desktop(0); }));
             }},
            {"a window closing", [&] {
                 // The window is destroyed straight from its own connection; the wait ends once
                 // the manager drops it from the client list.
                 xcb_destroy_window(own.get(), urgent);
                 xcb_flush(own.get());
                 EXPECT_TRUE(wait_until([&] {
                     auto list = property_u32(conn(), root(), "_NET_CLIENT_LIST");
                     return std::find(list.begin(), list.end(), urgent) == list.end();
                 }));
             }},
            {"another client raising a frame", [&] {
                 // This step has no wait of its own; the loop's `handled_by_wm` follows it.
                 ASSERT_EQ(x->run({"xdotool", "windowraise", std::to_string(first_frame)}).status, 0);
             }},
            {"the pager strip redrawn", [&] {
                 // Moving the kept-above window to desktop 1 changes what a pager strip shows; the
                 // wait confirms the manager published it.
                 ASSERT_EQ(x->run({"wmctrl", "-i", "-r", std::to_string(kept), "-t", "1"}).status, 0);
                 EXPECT_TRUE(wait_until([&] { return has_desktop(kept, 1); }));
             }},
        };
        // `SCOPED_TRACE` tags every failure inside a step with that step's name.
        for (const auto& [name, step] : steps) {
            SCOPED_TRACE(name);
            step();
            // `handled_by_wm` runs before the watch is read, so the manager's reaction to the step
            // is included.
            handled_by_wm(conn());
            // Any window that became the top viewable child during this step fails here, tagged
            // with the step.
            EXPECT_TRUE(watch.held());
            // Each step on its own: whatever one left over the lock is put
            // under it again before the next.
            const uint32_t above = XCB_STACK_MODE_ABOVE;
            // The locker is raised again from the test's connection, so a breach in one step can't
            // carry into the next.
            xcb_configure_window(conn(), locker, XCB_CONFIG_WINDOW_STACK_MODE, &above);
            // The round trip makes sure the raise and its events reach the watch before it drains
            // them.
            free(xcb_get_input_focus_reply(conn(), xcb_get_input_focus(conn()), nullptr));
            (void)watch.held();
        }

        // Unlocked, the window that had the focus has it, and keys work.
        activate(first);
        // `first` is activated while still locked, so after unlocking the focus must return to it.
        unlock();
        EXPECT_TRUE(wait_until([&] { return input_focus() == first; })) << x->log_text();
        EXPECT_EQ(active_window(), first);
        // The test expects this key to switch to desktop index 1. That only works once the
        // keyboard grab is gone and the manager has the keys again.
        ASSERT_EQ(x->run({"xdotool", "key", "super+F2"}).status, 0);
        EXPECT_TRUE(wait_until([&] { return current_desktop(1); })) << x->log_text();
    }

    // Points to the running i3lock child, or null for the own locker.
    Child* i3lock_ = nullptr;
    // Holds the own locker's connection; empty when i3lock is used.
    XcbPtr locker_conn_;
};

// Only the manager's own ordering can keep this locker on top.
TEST_F(LockedScreenTest, NothingShowsOverALockerThatNeverRaisesItself) { nothing_shows_over(Locker::Own); }

// i3lock raises itself again, so this checks the same steps against a locker that fights back.
TEST_F(LockedScreenTest, NothingShowsOverI3lock) { nothing_shows_over(Locker::I3lock); }

// A new instance taking over while the screen is locked, with a broken
// configuration: its banner and the windows it frames stay under the lock.
TEST_F(LockedScreenTest, ANewInstanceTakingOverLeavesTheLockerOnTop) {
    // Two windows are framed before locking, one kept above, so the new instance has both layers
    // to frame again.
    start_wm();
    auto [a, frame_a] = framed_xterm("taken-over", {"-geometry", "60x20+40+40"});
    ASSERT_NE(frame_a, 0u);
    auto own = x->connect();
    auto [b, frame_b] = framed_own(own.get(), "taken-over-tab", 300, 300, 200, 150, "_NET_WM_STATE",
                                   "_NET_WM_STATE_ABOVE");
    ASSERT_NE(frame_b, 0u);
    // The watch starts with the own locker on top, before the new instance exists.
    xcb_window_t locker = lock(Locker::Own);
    StackWatch watch(x->connect(), locker);
    // The config is broken only after the first instance read it, so just the new instance loads
    // it and shows its warning banner.
    write_file(x->config_dir() / "config.toml", "no-such-key = 1\n");
    // `--replace` makes the new instance take over from the running one.
    Child& next = x->start_wm({"--replace"});
    ASSERT_TRUE(x->wait_for_start(next));
    // The log line proves the banner was shown; the watch below proves it never went over the
    // lock.
    EXPECT_TRUE(x->wait_for_log("halvane", "showing banner: ⚠")) << x->log_text();
    // A different frame id shows that the new instance framed the window again.
    EXPECT_NE(framed("taken-over").second, frame_a) << "framed again by the new instance";
    handled_by_wm(conn());
    EXPECT_TRUE(watch.held()) << x->log_text();
    auto popups = shown_popups(conn());
    // Any shown popup other than the locker at that y counts as the banner; it must exist, and the
    // watch has already shown it stayed under the lock.
    EXPECT_TRUE(std::any_of(popups.begin(), popups.end(), [&](const Popup& p) { return p.window != locker && p.y == 4; }))
        << "the banner shows, under the lock";
}

}  // namespace
}  // namespace halvane::e2e
