// The action executor against the recording fake: what runs without a focused
// window, quitting with and without the confirmation, last-window, menus opened
// from the keyboard, and a menu that opens while a chord holds the keyboard.
#include <gtest/gtest.h>

#include "support/fake_wm.h"
#include "support/trace.h"
#include "wm/wm.h"
#include "x/fake_conn.h"

namespace halvane::wm {
namespace {

using halvane::testing::count_prefix;
using halvane::testing::in_order;

class ExecutorTest : public FakeWmTest {
protected:
    void SetUp() override {
        FakeWmTest::SetUp();
        wm->menu_window = 0x500000;
        wm->gc = 0x500001;
    }
    Result<void> run(std::string_view text) {
        auto action = Action::parse(text);
        EXPECT_TRUE(action) << text;
        if (!action) return {};
        return wm->execute_action(*action);
    }
};

TEST_F(ExecutorTest, WithoutFocusWindowActionsChangeNothing) {
    const x::Window w = managed();
    ASSERT_TRUE(wm->focus_none());
    const Group before = group_of(w);
    for (const char* text : {"close", "kill", "center", "center-free", "move-tab-left", "move-tab-right", "detach",
                             "move-to-desktop:2", "toggle-sticky", "toggle-above", "minimize", "maximize",
                             "fullscreen", "movie", "fill", "shade", "move-left:5", "move-to-monitor:next",
                             "window-menu"}) {
        fake->clear_log();
        const size_t said = log_lines.size();
        auto r = run(text);
        EXPECT_TRUE(r) << text << ": " << r.error().message;
        EXPECT_TRUE(fake->requests().empty()) << text << ": " << fake->requests().front();
        EXPECT_FALSE(wm->menu) << text;
        EXPECT_EQ(group_of(w).desktop, before.desktop) << text;
        EXPECT_EQ(group_of(w).iconified, before.iconified) << text;
        EXPECT_EQ(group_of(w).x, before.x) << text;
        // The action's line, then why it did nothing: not a line that reads as work done.
        EXPECT_EQ(log_lines.size() - said, 2u) << text;
    }
    EXPECT_TRUE(logged("action: MoveBy { dx: -5, dy: 0 }"));
    EXPECT_TRUE(logged("no focused window for MoveBy { dx: -5, dy: 0 }; nothing done"));
}

TEST_F(ExecutorTest, QuitAsksFirstWhenConfirmQuitIsSet) {
    wm->config.confirm_quit = true;
    ASSERT_TRUE(run("quit"));
    EXPECT_TRUE(wm->running);
    ASSERT_TRUE(wm->menu);
    // The log-out menu keeps its own highlight: it is not a keyboard menu.
    ASSERT_TRUE(wm->close_menu());

    wm->config.confirm_quit = false;
    ASSERT_TRUE(run("quit"));
    EXPECT_FALSE(wm->running);
    EXPECT_FALSE(wm->menu);
}

TEST_F(ExecutorTest, LastWindowFlipsBackOrCyclesWhenThePreviousIsGone) {
    const x::Window a = managed({0, 24, 100, 50, 400, 300, 0});
    const x::Window b = managed({0, 24, 600, 50, 400, 300, 0});
    ASSERT_TRUE(wm->focus_window(a, FocusCause::Activation));
    ASSERT_TRUE(wm->focus_window(b, FocusCause::Activation));
    ASSERT_EQ(wm->prev_focus, a);
    ASSERT_TRUE(run("last-window"));
    EXPECT_EQ(wm->focused, a);

    // The previous window is no longer managed: the same as next-window.
    wm->prev_focus = 0xdead;
    ASSERT_TRUE(run("last-window"));
    EXPECT_EQ(wm->focused, b);

    // Nor is one that takes no keys, which had them from its own program only.
    const x::Window clock = fake->add_window({0, 24, 1100, 50, 200, 200, 0});
    fake->set_property32(clock, x::atom::WM_HINTS, x::atom::WM_HINTS, {1, 0, 0, 0, 0, 0, 0, 0, 0});
    ASSERT_TRUE(wm->manage_window(clock));
    ASSERT_TRUE(wm->end_batch());
    ASSERT_TRUE(wm->handle_event(
        x::FocusInEvent{clock, x::focus_detail::NONLINEAR, x::focus_mode::NORMAL, fake->last_focus_sequence()}));
    ASSERT_TRUE(wm->focus_window(a, FocusCause::Activation));
    ASSERT_EQ(wm->prev_focus, clock);
    ASSERT_TRUE(run("last-window"));
    EXPECT_EQ(wm->focused, b);
}

TEST_F(ExecutorTest, ToggleFullscreenTurnsAFullscreenWindowBack) {
    const x::Window w = managed();
    ASSERT_TRUE(wm->focus_window(w, FocusCause::Activation));
    ASSERT_TRUE(run("fullscreen"));
    EXPECT_TRUE(group_of(w).fullscreen);
    ASSERT_TRUE(run("fullscreen"));
    EXPECT_FALSE(group_of(w).fullscreen);
}

// A window menu from the keyboard opens on the focused frame's corner, plus
// eight pixels, with its first row highlighted.
TEST_F(ExecutorTest, WindowMenuFromAKeyOpensAtTheFrameWithTheFirstRow) {
    const x::Window w = managed({0, 24, 300, 200, 400, 300, 0});
    ASSERT_TRUE(wm->focus_window(w, FocusCause::Activation));
    const Group& g = group_of(w);
    ASSERT_TRUE(run("window-menu"));
    ASSERT_TRUE(wm->menu);
    EXPECT_EQ(wm->menu->x, g.x + 8);
    EXPECT_EQ(wm->menu->y, g.y + 8);
    EXPECT_EQ(wm->menu->highlighted, size_t{0});
}

// A chord pending when a menu opens ends first: its keyboard grab is given
// back before the menu takes the keyboard, and the key after the menu is not
// read as the chord's continuation.
TEST_F(ExecutorTest, MenuOpeningEndsAPendingChord) {
    constexpr uint8_t LEADER = 53;
    wm->chord_leader = KeyCombo{0x40, LEADER};
    x::InputEvent ev;
    ev.kind = x::InputEvent::Kind::KeyPress;
    ev.detail = LEADER;
    ev.state = 0x40;
    ASSERT_TRUE(wm->handle_event(ev));
    ASSERT_EQ(wm->input_mode, InputMode::Chord);
    fake->clear_log();
    ASSERT_TRUE(run("root-menu"));
    ASSERT_TRUE(wm->menu);
    EXPECT_EQ(wm->input_mode, InputMode::Idle);
    EXPECT_TRUE(in_order(fake->requests(), {"UngrabKeyboard", "GrabPointer", "GrabKeyboard"}));
    EXPECT_EQ(count_prefix(fake->requests(), "UngrabKeyboard"), 1u);
}

}  // namespace
}  // namespace halvane::wm
