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

// What the manager knows of the server's clock when it asks: the cause's
// time (0 or none for a cause without one), the latest time seen, and the
// probes of the server's time sent and seen when the cause came and now.
struct Clock {
    std::optional<uint32_t> cause;
    uint32_t latest = 0;
    uint64_t sent_then = 0, seen_then = 0, sent = 0, seen = 0;
    FocusState state() const {
        FocusState s;
        s.latest = latest;
        s.probes_sent = sent_then;
        s.probes_seen = seen_then;
        s.choose(cause);
        s.probes_sent = sent;
        s.probes_seen = seen;
        return s;
    }
};

TEST(FocusRules, TheTimeATakeFocusMessageCarries) {
    struct Case {
        const char* name;
        Clock clock;
        std::optional<uint32_t> want;  // none: it waits for the server's time
        bool probe = false;            // and a probe is to be sent for it
    };
    const Case cases[] = {
        {"a press", {.cause = 500, .latest = 900, .sent_then = 1, .seen_then = 1, .sent = 1, .seen = 1}, 500},
        // The server may have made the change after the press: an answer at
        // the press's time would be refused.
        {"a press, with a focus change untimed since",
         {.cause = 500, .latest = 900, .sent_then = 1, .seen_then = 1, .sent = 2, .seen = 1},
         std::nullopt},
        {"a press, with a focus change made since and timed",
         {.cause = 500, .latest = 900, .sent_then = 1, .seen_then = 1, .sent = 2, .seen = 2},
         900},
        {"a press that came while a change was untimed, timed since",
         {.cause = 500, .latest = 900, .sent_then = 2, .seen_then = 1, .sent = 2, .seen = 2},
         900},
        {"a press that came while a change was untimed, later than its time",
         {.cause = 950, .latest = 900, .sent_then = 2, .seen_then = 1, .sent = 2, .seen = 2},
         950},
        {"times that wrap: a press just after the wrap",
         {.cause = 5, .latest = 0xFFFFFFF0u, .sent_then = 2, .seen_then = 1, .sent = 2, .seen = 2},
         5},
        {"a timed activation", {.cause = 777, .latest = 900, .sent_then = 3, .seen_then = 3, .sent = 3, .seen = 3}, 777},
        // A program may have moved the focus to itself again after the
        // latest time seen, with no event to say so: that time would be
        // refused.
        {"an activation without a time",
         {.cause = 0, .latest = 900, .sent_then = 1, .seen_then = 1, .sent = 1, .seen = 1},
         std::nullopt,
         true},
        {"an activation without a time, a probe sent since",
         {.cause = 0, .latest = 900, .sent_then = 1, .seen_then = 1, .sent = 2, .seen = 1},
         std::nullopt},
        {"an activation without a time, a probe sent since answered",
         {.cause = 0, .latest = 960, .sent_then = 1, .seen_then = 1, .sent = 2, .seen = 2},
         960},
        {"a map, a probe on its way sent before it",
         {.cause = std::nullopt, .latest = 900, .sent_then = 2, .seen_then = 1, .sent = 2, .seen = 1},
         std::nullopt,
         true},
        {"a map, the probe sent before it answered",
         {.cause = std::nullopt, .latest = 940, .sent_then = 2, .seen_then = 1, .sent = 2, .seen = 2},
         std::nullopt,
         true},
        {"a map, a probe sent after it answered",
         {.cause = std::nullopt, .latest = 990, .sent_then = 2, .seen_then = 1, .sent = 3, .seen = 3},
         990},
        {"nothing seen yet", {}, std::nullopt, true},
    };
    for (const Case& c : cases) {
        const FocusState s = c.clock.state();
        EXPECT_EQ(take_focus_time(s), c.want) << c.name;
        EXPECT_EQ(needs_probe(s), c.probe) << c.name;
    }
}

// The focused program moves the focus to itself again, which no event tells;
// then an activation without a time: the message waits for the answer to a
// probe sent after the activation, not for any other event's time.
TEST(FocusRules, ACauseWithoutATimeWaitsForAProbeSentAfterIt) {
    FocusState s;
    s.saw_event(700, true, false);  // the click on the program
    s.choose(s.event_time);
    ++s.probes_sent;                  // its FocusIn, whose time no event told
    s.saw_event(800, false, true);    // the probe's answer
    ASSERT_EQ(take_focus_time(s), 800u);
    s.saw_event(0, false, false);     // the activation, without a time
    s.choose(s.event_time);
    EXPECT_EQ(take_focus_time(s), std::nullopt) << "800 may be older than the program's own focus change";
    ASSERT_TRUE(needs_probe(s));
    ++s.probes_sent;
    EXPECT_FALSE(needs_probe(s));
    s.saw_event(900, false, false);  // a property of another window changed
    EXPECT_EQ(take_focus_time(s), std::nullopt);
    s.saw_event(950, false, true);
    EXPECT_EQ(take_focus_time(s), 950u);
    s.saw_event(990, false, true);  // an answer to no probe counts none
    EXPECT_EQ(s.probes_seen, s.probes_sent);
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
