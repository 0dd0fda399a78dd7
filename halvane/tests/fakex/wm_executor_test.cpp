// The action executor against the recording fake: what runs without a focused
// window, quitting with and without the confirmation, last-window, menus opened
// from the keyboard, a menu that opens while a chord holds the keyboard, and
// the group keys on a group whose shown tab takes no keys, in both editions.
#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

#include "config/files.h"
#include "profile.h"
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

// Each edition on its own starter files; a group [a, b, clock] whose clock,
// which takes no keys, was shown in place of b while b had the focus: sofara
// tabs every new window into the focused group, halvane by a merge (a drag, or
// grouping by class). The group keys act on the clock as on any tab.
struct GroupKeyCase {
    const char* action;
    // The window focused after it: 'a', 'b', or 'c' for the clock, then
    // whether that one's own frame holds the keys.
    char focused;
    bool frame_holds_keys;
};
struct EditionCase {
    const char* name;
    const Profile* profile;
};
void PrintTo(const GroupKeyCase& c, std::ostream* os) { *os << c.action; }
void PrintTo(const EditionCase& c, std::ostream* os) { *os << c.name; }
class NoInputTabKeysTest : public ExecutorTest,
                           public ::testing::WithParamInterface<std::tuple<EditionCase, GroupKeyCase>> {
protected:
    void SetUp() override {
        ExecutorTest::SetUp();
        const std::filesystem::path edition = dir / "edition";
        config::seed_starter_set(edition, *std::get<0>(GetParam()).profile);
        wm->config = config::Config::load(edition, std::nullopt);
    }
    bool bound(std::string_view action) const {
        auto has = [&](const config::BindingPairs& pairs) {
            return std::ranges::any_of(pairs, [&](const auto& p) { return p.second == action; });
        };
        return has(wm->config.keys) || has(wm->config.chords);
    }
    // Tabbed by the edition's own grouping (sofara's), else merged as a drag would.
    void joins(x::Window w, x::Window into) {
        const bool by_itself = wm->config.auto_group == config::AutoGroup::All;
        EXPECT_EQ(wm->group_id_of(w) == wm->group_id_of(into), by_itself);
        if (!by_itself) ASSERT_TRUE(wm->merge_window_into(w, into));
        ASSERT_TRUE(wm->end_batch());
    }
};

TEST_P(NoInputTabKeysTest, TheGroupKeysActOnAShownTabThatTakesNoKeys) {
    const auto& [edition, k] = GetParam();
    ASSERT_TRUE(bound(k.action)) << edition.name << " binds no key to " << k.action;
    const x::Window a = managed({0, 24, 300, 200, 400, 300, 0});
    const x::Window b = managed({0, 24, 320, 220, 400, 300, 0});
    ASSERT_NO_FATAL_FAILURE(joins(b, a));
    ASSERT_EQ(wm->focused, b);
    const x::Window clock = no_input({0, 24, 340, 240, 200, 200, 0});
    ASSERT_NO_FATAL_FAILURE(joins(clock, b));
    const GroupId id = *wm->group_id_of(a);
    ASSERT_EQ(group_of(a).windows, (std::vector<x::Window>{a, b, clock}));
    ASSERT_EQ(group_of(a).active_window(), clock);
    ASSERT_EQ(wm->focused, clock) << "the clock shown in place of b";
    ASSERT_EQ(wm->coloured_group, id);

    fake->clear_log();
    ASSERT_TRUE(run(k.action));
    ASSERT_TRUE(wm->end_batch());
    if (std::string_view(k.action) == "close") {
        // It takes no WM_DELETE_WINDOW: its connection is closed, and it goes.
        EXPECT_EQ(count_prefix(fake->requests(), "KillClient " + hex(clock)), 1u);
        fake->clear_log();
        fake->events.push_back(x::DestroyNotifyEvent{frame_of(clock), clock});
        ASSERT_TRUE(wm->run_batch());
    }
    const x::Window want = k.focused == 'a' ? a : k.focused == 'b' ? b : clock;
    EXPECT_EQ(wm->focused, want);
    if (std::string_view(k.action) == "fullscreen" || std::string_view(k.action) == "window-menu") {
        // On the clock's group; the keys stay where they are.
        if (std::string_view(k.action) == "fullscreen") EXPECT_TRUE(group_of(clock).fullscreen);
        if (std::string_view(k.action) == "window-menu") {
            ASSERT_TRUE(wm->menu);
            EXPECT_EQ(wm->menu->x, group_of(clock).x + 8);
        }
        EXPECT_EQ(count_prefix(fake->requests(), "SetInputFocus"), 0u);
        return;
    }
    EXPECT_EQ(wm->coloured_group, wm->group_id_of(want));
    const x::Window keys_to = k.frame_holds_keys ? frame_of(want) : want;
    EXPECT_EQ(count_prefix(fake->requests(), "SetInputFocus " + hex(keys_to)), 1u) << "the keys go to " << hex(keys_to);
    EXPECT_EQ(count_prefix(fake->requests(), "SetInputFocus"), 1u);
    EXPECT_EQ(count_prefix(fake->requests(), "ChangeProperty Replace 0x100 _NET_ACTIVE_WINDOW WINDOW 32 [" + hex(want) +
                                                 "]"),
              1u);
    EXPECT_EQ(group_of(want).active_window(), want) << "the window with the focus shows";
    if (std::string_view(k.action) == "detach") {
        EXPECT_NE(wm->group_id_of(clock), std::optional<GroupId>(id));
        EXPECT_EQ(group_of(b).active_window(), b) << "the group left behind shows its next tab";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Editions, NoInputTabKeysTest,
    ::testing::Combine(::testing::Values(EditionCase{"halvane", &GENERAL_PROFILE}, EditionCase{"sofara", &TELEVISION_PROFILE}),
                       ::testing::Values(GroupKeyCase{"next-tab", 'a', false}, GroupKeyCase{"prev-tab", 'b', false},
                                         GroupKeyCase{"close", 'b', false}, GroupKeyCase{"detach", 'c', true},
                                         GroupKeyCase{"fullscreen", 'c', true}, GroupKeyCase{"window-menu", 'c', true})),
    [](const auto& info) {
        std::string action = std::get<1>(info.param).action;
        std::replace(action.begin(), action.end(), '-', '_');
        return std::string(std::get<0>(info.param).name) + "_" + action;
    });

}  // namespace
}  // namespace halvane::wm
