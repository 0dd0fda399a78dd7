// The focus rules: which kinds of window may take the focus for which cause,
// and what a FocusIn the manager did not ask for does.
#include <gtest/gtest.h>

#include <array>

#include "wm/model/focus.h"

using namespace halvane::wm;

namespace {

TEST(FocusRules, RoleOfAWindow) {
    struct Case {
        const char* name;
        FocusTraits traits;
        FocusRole want;
    };
    const Case cases[] = {
        {"plain", {}, FocusRole::Normal},
        {"dialog", {.transient = true}, FocusRole::Dialog},
        {"desktop", {.desktop = true}, FocusRole::Desktop},
        {"panel", {.dock = true}, FocusRole::Panel},
        {"notification", {.notification = true}, FocusRole::Notification},
        {"input hint false, no WM_TAKE_FOCUS", {.accepts_input = false}, FocusRole::NoInput},
        {"input hint false with WM_TAKE_FOCUS", {.accepts_input = false, .take_focus = true}, FocusRole::Normal},
        {"a desktop window that takes no keys", {.accepts_input = false, .desktop = true}, FocusRole::NoInput},
        {"a tab among others that takes no keys", {.accepts_input = false, .other_tabs = true}, FocusRole::NoInputTab},
        {"a tab among others that answers WM_TAKE_FOCUS", {.accepts_input = false, .take_focus = true, .other_tabs = true},
         FocusRole::Normal},
        {"a plain tab among others", {.other_tabs = true}, FocusRole::Normal},
    };
    for (const Case& c : cases) EXPECT_EQ(focus_role(c.traits), c.want) << c.name;
}

TEST(FocusRules, WhoMayTakeTheFocusForWhat) {
    using C = FocusCause;
    const C causes[] = {C::Map, C::Click, C::Pointer, C::Activation, C::Fallback, C::Cycling, C::Foreign, C::InPlace};
    const char* cause_names[] = {"map",     "click",   "pointer entry",   "activation",
                                 "fallback", "cycling", "foreign FocusIn", "shown in place of the focused tab"};
    struct Row {
        FocusRole role;
        const char* name;
        // In the order of `causes`.
        std::array<bool, 8> may;
    };
    const Row rows[] = {
        {FocusRole::Normal, "normal", {true, true, true, true, true, true, true, true}},
        {FocusRole::Dialog, "dialog", {true, true, true, true, true, true, true, true}},
        // Clicked or asked for, not when it shows up or the pointer passes,
        // and no stop of cycling.
        {FocusRole::Desktop, "desktop", {false, true, false, true, true, false, true, true}},
        {FocusRole::Panel, "panel", {false, false, false, false, false, false, true, false}},
        {FocusRole::Notification, "notification", {false, false, false, false, false, false, true, false}},
        // Only where the tab that had the keys was: its group keeps them.
        {FocusRole::NoInput, "no input", {false, false, false, false, false, false, true, true}},
        // Its group takes the keys as a whole, but not by its showing up.
        {FocusRole::NoInputTab, "no input, a tab among others", {false, true, true, true, true, true, true, true}},
    };
    for (const Row& r : rows)
        for (size_t i = 0; i < std::size(causes); ++i)
            EXPECT_EQ(may_focus(r.role, causes[i]), r.may[i]) << r.name << ", " << cause_names[i];
    for (const Row& r : rows) EXPECT_EQ(fallback_last_resort(r.role), r.role == FocusRole::Desktop) << r.name;
}

TEST(FocusRules, TheFrameHoldsTheKeysOfAShadedGroupAndOfAWindowThatTakesNone) {
    for (FocusRole role :
         {FocusRole::Normal, FocusRole::Dialog, FocusRole::Desktop, FocusRole::NoInput, FocusRole::NoInputTab}) {
        EXPECT_TRUE(keys_to_frame(role, true)) << int(role) << " shaded";
        EXPECT_EQ(keys_to_frame(role, false), role == FocusRole::NoInput || role == FocusRole::NoInputTab) << int(role);
    }
}

// A tab shown in its group: in place of the focused tab it keeps the group
// focused; in another group one that takes keys takes them, one that takes
// none leaves them where they were.
TEST(FocusRules, TheCauseATabShownInItsGroupIsFocusedFor) {
    struct Case {
        FocusRole role;
        bool group_had_focus;
        std::optional<FocusCause> want;
    };
    const Case cases[] = {
        {FocusRole::Normal, true, FocusCause::InPlace},
        {FocusRole::Normal, false, FocusCause::Activation},
        {FocusRole::Dialog, false, FocusCause::Activation},
        {FocusRole::NoInputTab, true, FocusCause::InPlace},
        {FocusRole::NoInputTab, false, std::nullopt},
        {FocusRole::NoInput, true, FocusCause::InPlace},
        {FocusRole::NoInput, false, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(shown_tab_cause(c.role, c.group_had_focus), c.want) << int(c.role) << " " << c.group_had_focus;
}

TEST(FocusRules, AFocusInIsFollowedOnlyWhenNothingNewerSaysOtherwise) {
    struct Case {
        const char* name;
        FocusInFacts facts;
        FocusInVerdict want;
    };
    const Case cases[] = {
        {"another client moved it", {}, FocusInVerdict::Follow},
        {"a keyboard grab began or ended", {.real_change = false}, FocusInVerdict::Ignore},
        {"the focus is on a window around the client", {.into_client = false}, FocusInVerdict::Ignore},
        {"older than the manager's last request", {.superseded = true}, FocusInVerdict::Ignore},
        {"the manager's own request arriving", {.already_focused = true}, FocusInVerdict::Ignore},
        {"outside the locked group", {.permitted = false}, FocusInVerdict::Reassert},
        {"outside the locked group but older", {.superseded = true, .permitted = false}, FocusInVerdict::Ignore},
        // The keys moved onto the root, PointerRoot, None, a frame or the
        // manager's own window.
        {"onto nothing by another client", {.onto_nothing = true}, FocusInVerdict::Reassert},
        {"onto nothing where the manager put them", {.onto_nothing = true, .where_meant = true}, FocusInVerdict::Ignore},
        {"onto nothing, older", {.onto_nothing = true, .superseded = true}, FocusInVerdict::Ignore},
        {"onto nothing by a grab", {.real_change = false, .onto_nothing = true}, FocusInVerdict::Ignore},
    };
    for (const Case& c : cases) EXPECT_EQ(judge_focus_in(c.facts), c.want) << c.name;
}

TEST(FocusRules, TheTimeATakeFocusMessageCarries) {
    struct Case {
        const char* name;
        TakeFocusClock clock;
        std::optional<uint32_t> want;  // none: it waits for the server's time
    };
    const Case cases[] = {
        {"a press", {.cause_time = 500, .latest = 900}, 500},
        // The server may have made the change after the press: an answer at
        // the press's time would be refused.
        {"a press, with a focus change untimed since",
         {.cause_time = 500, .latest = 900, .change_untimed = true},
         std::nullopt},
        {"a press that came while a change was untimed, timed since",
         {.cause_time = 500, .latest = 900, .cause_before_timing = true},
         900},
        {"a press that came while a change was untimed, later than its time",
         {.cause_time = 950, .latest = 900, .cause_before_timing = true},
         950},
        {"an activation without a time", {.cause_time = 0, .latest = 900}, 900},
        {"an activation without a time, after an untimed change, timed since",
         {.cause_time = 0, .latest = 900, .cause_before_timing = true},
         900},
        {"a map", {.cause_time = {}, .latest = 900}, 900},
        {"a map after an untimed focus change", {.cause_time = {}, .latest = 900, .change_untimed = true}, std::nullopt},
        {"nothing seen yet", {}, std::nullopt},
        {"times that wrap: a press just after the wrap",
         {.cause_time = 5, .latest = 0xFFFFFFF0u, .cause_before_timing = true},
         5},
    };
    for (const Case& c : cases) EXPECT_EQ(take_focus_time(c.clock), c.want) << c.name;
}

TEST(FocusRules, ServerTimesWrapAround) {
    EXPECT_TRUE(later_time(2, 1));
    EXPECT_FALSE(later_time(1, 2));
    EXPECT_FALSE(later_time(7, 7));
    EXPECT_TRUE(later_time(5, 0xFFFFFFF0u)) << "just after the wrap";
    EXPECT_FALSE(later_time(0xFFFFFFF0u, 5));
}

TEST(FocusRules, TheFocusAfterAMonitorChange) {
    struct Case {
        const char* name;
        bool focused, shown;
        size_t set;
        MonitorChangeFocus want;
    };
    const Case cases[] = {
        {"nothing focused: a window shown again takes nothing", false, false, 0, {}},
        {"the focused window still shown: its set is active", true, true, 1, {.active_set = 1}},
        {"the focused window folded away: the fallback", true, false, 1, {.fall_back = true}},
    };
    for (const Case& c : cases) {
        const MonitorChangeFocus got = focus_after_monitor_change(c.focused, c.shown, c.set);
        EXPECT_EQ(got.fall_back, c.want.fall_back) << c.name;
        EXPECT_EQ(got.active_set, c.want.active_set) << c.name;
    }
}

}  // namespace
