/*
 * Table-driven tests fix the text grammar of Action::parse, MonitorTarget::parse and
 * SlitTarget::parse. They also fix how apply_count folds a UniversalArgument into an adjusted
 * action plus a repeat count, the debug text, the order of the Kind enumeration, and which fields
 * equality compares. Each test fills a constant array of cases and checks every row with
 * EXPECT_EQ, so one bad row does not hide the others, and the failure message names the input
 * through show. No test shares state with another.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "action.h"

using namespace halvane;
using K = Action::Kind;

namespace {

// Quotes the text so that leading or trailing whitespace and empty input stay visible in a failure
// message; for example "  close" prints as '  close'.
std::string show(std::string_view s) { return "'" + std::string(s) + "'"; }

// Prints "none" when parse rejected the text, and the debug_form text otherwise, so a failing row
// shows what was actually produced.
std::string show(const std::optional<Action>& a) { return a ? debug_form(*a) : "none"; }

// The largest uint64_t. The 1-based desktop and monitor numbers accept it and store it minus one,
// while slit indices are 0-based and keep it unchanged.
constexpr uint64_t U64_MAX = 18446744073709551615ull;

}  // namespace

// Every accepted spelling and the Action it must produce. Several rows pin aliases to one kind,
// for example exit and quit, or the three reload words. Text numbers are 1-based, so "desktop:1"
// yields go_to_desktop(0) and "move-to-desktop:2" yields index 1. The suffix ":all" is the same as
// the bare word, while ":monitor" picks the per-monitor kind. A bare "center" means both axes and
// not free.
TEST(ActionParse, EveryAcceptedText) {
    struct Case {
        std::string_view text;
        Action want;
    };
    // center_on takes its arguments in the order horizontal, vertical, free, as the debug-form
    // test below shows; "center-free-horizontal" is therefore (true, false, true).
    const Case cases[] = {
        {"spawn:xterm", Action::spawn("xterm")},
        {"send:Super+Return", Action::send_keys("Super+Return")},
        {"close", Action::of(K::Close)},
        {"kill", Action::of(K::Kill)},
        {"quit", Action::of(K::Quit)},
        {"exit", Action::of(K::Quit)},
        {"reload", Action::of(K::Reconfigure)},
        {"reconfig", Action::of(K::Reconfigure)},
        {"reconfigure", Action::of(K::Reconfigure)},
        {"restart", Action::of(K::Restart)},
        {"center", Action::center_on(true, true, false)},
        {"center-both", Action::center_on(true, true, false)},
        {"center-horizontal", Action::center_on(true, false, false)},
        {"center-vertical", Action::center_on(false, true, false)},
        {"center-free", Action::center_on(true, true, true)},
        {"center-free-both", Action::center_on(true, true, true)},
        {"center-free-horizontal", Action::center_on(true, false, true)},
        {"center-free-vertical", Action::center_on(false, true, true)},
        {"next-tab", Action::of(K::NextTab)},
        {"prev-tab", Action::of(K::PrevTab)},
        {"move-tab-left", Action::of(K::MoveTabLeft)},
        {"move-tab-right", Action::of(K::MoveTabRight)},
        {"next-window", Action::of(K::NextWindow)},
        {"next-window:all", Action::of(K::NextWindow)},
        {"focus-next", Action::of(K::NextWindow)},
        {"prev-window", Action::of(K::PrevWindow)},
        {"prev-window:all", Action::of(K::PrevWindow)},
        {"focus-prev", Action::of(K::PrevWindow)},
        {"next-window:monitor", Action::of(K::NextWindowOnMonitor)},
        {"focus-next:monitor", Action::of(K::NextWindowOnMonitor)},
        {"prev-window:monitor", Action::of(K::PrevWindowOnMonitor)},
        {"focus-prev:monitor", Action::of(K::PrevWindowOnMonitor)},
        {"last-window", Action::of(K::LastWindow)},
        {"focus-last", Action::of(K::LastWindow)},
        {"detach", Action::of(K::Detach)},
        {"desktop:1", Action::go_to_desktop(0)},
        {"desktop-next", Action::of(K::DesktopNext)},
        {"desktop-prev", Action::of(K::DesktopPrev)},
        {"move-to-desktop:2", Action::move_to_desktop(1)},
        {"toggle-sticky", Action::of(K::ToggleSticky)},
        {"toggle-above", Action::of(K::ToggleAbove)},
        {"picture-in-picture", Action::of(K::ToggleAbove)},
        {"iconify", Action::of(K::Iconify)},
        {"minimize", Action::of(K::Iconify)},
        {"maximize", Action::of(K::ToggleMaximize)},
        {"toggle-maximize", Action::of(K::ToggleMaximize)},
        {"fullscreen", Action::of(K::ToggleFullscreen)},
        {"toggle-fullscreen", Action::of(K::ToggleFullscreen)},
        {"movie", Action::of(K::FullscreenCover)},
        {"movie-mode", Action::of(K::FullscreenCover)},
        {"toggle-movie", Action::of(K::FullscreenCover)},
        {"fullscreen-cover", Action::of(K::FullscreenCover)},
        {"fill", Action::of(K::FullscreenFill)},
        {"fullscreen-fill", Action::of(K::FullscreenFill)},
        {"shade", Action::of(K::Shade)},
        {"toggle-shade", Action::of(K::Shade)},
        {"cancel", Action::of(K::Cancel)},
        {"show-desktop", Action::of(K::ShowDesktop)},
        {"toggle-show-desktop", Action::of(K::ShowDesktop)},
        {"move-left:10", Action::move_by(-10, 0)},
        {"move-right:10", Action::move_by(10, 0)},
        {"move-up:10", Action::move_by(0, -10)},
        {"move-down:10", Action::move_by(0, 10)},
        {"nudge-left:3", Action::move_by(-3, 0)},
        {"nudge-right:3", Action::move_by(3, 0)},
        {"nudge-up:3", Action::move_by(0, -3)},
        {"nudge-down:3", Action::move_by(0, 3)},
        {"move-to-monitor:next", Action::move_to_monitor(MonitorTarget::next())},
        {"focus-monitor:prev", Action::focus_monitor(MonitorTarget::prev())},
        {"root-menu", Action::of(K::RootMenu)},
        {"window-menu", Action::of(K::WindowMenu)},
        {"window-list", Action::of(K::WindowList)},
        {"window-list-menu", Action::of(K::WindowList)},
        {"focus-slit", Action::focus_slit(SlitTarget::next())},
        {"focus-slit:prev", Action::focus_slit(SlitTarget::prev())},
        {"lock", Action::of(K::ToggleLock)},
        {"lock-window", Action::of(K::ToggleLock)},
        {"stay-focused", Action::of(K::ToggleLock)},
    };
    for (const auto& c : cases) EXPECT_EQ(Action::parse(c.text), c.want) << show(c.text);
}

// Whitespace around the whole text is trimmed, including U+3000 and U+00A0. Only the first colon
// splits word from argument, so "spawn:a:b" runs "a:b". The argument is trimmed and may be empty
// for spawn and send, but the colon is required. Desktop numbers accept a leading "+" and leading
// zeros. They reject zero, a "-" sign, trailing text, inner spaces, and values past 64 bits;
// "18446744073709551616" is one more than U64_MAX.
TEST(ActionParse, ArgumentsAndWhiteSpace) {
    struct Case {
        std::string_view text;
        std::optional<Action> want;
    };
    const Case cases[] = {
        {"  close\t\n", Action::of(K::Close)},
        {"\u3000close\u00a0", Action::of(K::Close)},
        {"spawn:  xterm -e top  ", Action::spawn("xterm -e top")},
        {"  spawn:xterm", Action::spawn("xterm")},
        {"spawn:", Action::spawn("")},
        {"spawn:   ", Action::spawn("")},
        {"spawn:a:b", Action::spawn("a:b")},
        {"send:", Action::send_keys("")},
        {"send: Ctrl+c ", Action::send_keys("Ctrl+c")},
        // Desktop numbers: 1-based, optional "+", 64 bits.
        {"desktop:+3", Action::go_to_desktop(2)},
        {"desktop: 7 ", Action::go_to_desktop(6)},
        {"desktop:007", Action::go_to_desktop(6)},
        {"desktop:18446744073709551615", Action::go_to_desktop(U64_MAX - 1)},
        {"move-to-desktop:18446744073709551615", Action::move_to_desktop(U64_MAX - 1)},
        {"desktop:184467440737095516150", std::nullopt},
        {"desktop:18446744073709551616", std::nullopt},
        {"desktop:0", std::nullopt},
        {"desktop:+0", std::nullopt},
        {"desktop:", std::nullopt},
        {"desktop:+", std::nullopt},
        {"desktop:-", std::nullopt},
        {"desktop:-1", std::nullopt},
        {"desktop:x", std::nullopt},
        {"desktop:1x", std::nullopt},
        {"desktop:1 2", std::nullopt},
        {"desktop", std::nullopt},
        {"Desktop:1", std::nullopt},
        {"move-to-desktop:0", std::nullopt},
        {"move-to-desktop", std::nullopt},
        // Move distances: 1..2147483647.
        {"move-left:+5", Action::move_by(-5, 0)},
        {"move-left: 7 ", Action::move_by(-7, 0)},
        {"move-left:2147483647", Action::move_by(-2147483647, 0)},
        {"nudge-down:2147483647", Action::move_by(0, 2147483647)},
        {"move-left:0", std::nullopt},
        {"move-left:-5", std::nullopt},
        {"move-left:2147483648", std::nullopt},
        {"move-left:", std::nullopt},
        {"move-left:x", std::nullopt},
        {"move-left", std::nullopt},
        {"nudge-up:-1", std::nullopt},
        // Monitor and slit arguments.
        {"move-to-monitor:1", Action::move_to_monitor(MonitorTarget::at(0))},
        {"move-to-monitor:0", std::nullopt},
        {"move-to-monitor:", std::nullopt},
        {"move-to-monitor:  ", std::nullopt},
        {"focus-monitor:Next", Action::focus_monitor(MonitorTarget::named("Next"))},
        {"move-to-monitor: DP-2 ", Action::move_to_monitor(MonitorTarget::named("DP-2"))},
        {"focus-slit:BOTTOM", Action::focus_slit(SlitTarget::on(SlitEdge::Bottom))},
        {"focus-slit:0", Action::focus_slit(SlitTarget::at(0))},
        {"focus-slit:", std::nullopt},
        {"focus-slit:x", std::nullopt},
        // Words are matched whole, exactly, with case.
        {"Close", std::nullopt},
        {"CLOSE", std::nullopt},
        {"Spawn:xterm", std::nullopt},
        {"spawn :x", std::nullopt},
        {"spawn", std::nullopt},
        {"send", std::nullopt},
        {"move-tab-left:3", std::nullopt},
        {"lock:", std::nullopt},
        {"focus-last:x", std::nullopt},
        {"next-window:", std::nullopt},
        {"focus-next:all", std::nullopt},
        {"next-window:ALL", std::nullopt},
        {"next-window: all", std::nullopt},
        {"center-free-", std::nullopt},
        {"close close", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"nop", std::nullopt},
    };
    // When a row fails, parse is called again only to print what it returned next to the expected
    // value.
    for (const auto& c : cases) EXPECT_EQ(Action::parse(c.text), c.want) << show(c.text) << " got " << show(Action::parse(c.text));
}

// The words next/right and prev/previous/left count only in lowercase; "Next" and "LEFT" fall back
// to monitor names. Numbers are 1-based, so "1" is index 0. "0" and "00" are rejected, yet "-1", a
// lone sign, and a number that overflows 64 bits become names rather than errors.
TEST(MonitorTargetParse, WordsAreCaseSensitiveAndNumbersOneBased) {
    struct Case {
        std::string_view text;
        std::optional<MonitorTarget> want;
    };
    const Case cases[] = {
        {"next", MonitorTarget::next()},
        {"right", MonitorTarget::next()},
        {"prev", MonitorTarget::prev()},
        {"previous", MonitorTarget::prev()},
        {" left\t", MonitorTarget::prev()},
        {"1", MonitorTarget::at(0)},
        {"+2", MonitorTarget::at(1)},
        {"18446744073709551615", MonitorTarget::at(U64_MAX - 1)},
        {"0", std::nullopt},
        {"00", std::nullopt},
        {"", std::nullopt},
        {" ", std::nullopt},
        {"Next", MonitorTarget::named("Next")},
        {"LEFT", MonitorTarget::named("LEFT")},
        {"HDMI-1", MonitorTarget::named("HDMI-1")},
        {"-1", MonitorTarget::named("-1")},
        {"+", MonitorTarget::named("+")},
        {"-", MonitorTarget::named("-")},
        {"18446744073709551616", MonitorTarget::named("18446744073709551616")},
    };
    for (const auto& c : cases) EXPECT_EQ(MonitorTarget::parse(c.text), c.want) << show(c.text);
}

// Unlike monitors, slit words ignore case, and the four edge words select an edge. Numbers are
// 0-based, so U64_MAX stays as is. Overflow, a lone sign, negatives and unknown words are rejected
// with no fallback to a name.
TEST(SlitTargetParse, WordsIgnoreCaseAndNumbersZeroBased) {
    struct Case {
        std::string_view text;
        std::optional<SlitTarget> want;
    };
    const Case cases[] = {
        {"next", SlitTarget::next()},
        {"NEXT", SlitTarget::next()},
        {"Prev", SlitTarget::prev()},
        {"previous", SlitTarget::prev()},
        {"top", SlitTarget::on(SlitEdge::Top)},
        {" Bottom ", SlitTarget::on(SlitEdge::Bottom)},
        {"LEFT", SlitTarget::on(SlitEdge::Left)},
        {"right", SlitTarget::on(SlitEdge::Right)},
        {"0", SlitTarget::at(0)},
        {"+3", SlitTarget::at(3)},
        {"18446744073709551615", SlitTarget::at(U64_MAX)},
        {"18446744073709551616", std::nullopt},
        {"", std::nullopt},
        {"+", std::nullopt},
        {"-", std::nullopt},
        {"-1", std::nullopt},
        {"x", std::nullopt},
        {"dock", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(SlitTarget::parse(c.text), c.want) << show(c.text);
}

// apply_count returns the adjusted action and how many times to run it. For repeatable kinds,
// presses give 4^n runs capped at 64: 1 gives 4, 2 gives 16, and 3, 9 or 0xFFFFFFFF give 64. Typed
// digits give that many runs, capped at 64, and typed 0 gives 1.
TEST(ActionApplyCount, Table) {
    const auto presses = UniversalArgument::presses;
    const auto typed = UniversalArgument::digits;
    struct Case {
        Action action;
        UniversalArgument arg;
        Action want;
        uint32_t count;
    };
    const Case cases[] = {
        {Action::of(K::NextTab), presses(1), Action::of(K::NextTab), 4},
        {Action::of(K::NextTab), presses(2), Action::of(K::NextTab), 16},
        {Action::of(K::NextWindow), presses(3), Action::of(K::NextWindow), 64},
        {Action::of(K::PrevWindow), presses(9), Action::of(K::PrevWindow), 64},
        {Action::of(K::DesktopNext), presses(0xFFFFFFFF), Action::of(K::DesktopNext), 64},
        {Action::of(K::MoveTabLeft), typed(65), Action::of(K::MoveTabLeft), 64},
        {Action::of(K::MoveTabRight), typed(5), Action::of(K::MoveTabRight), 5},
        {Action::of(K::DesktopPrev), typed(0), Action::of(K::DesktopPrev), 1},
        {Action::of(K::NextWindowOnMonitor), typed(2), Action::of(K::NextWindowOnMonitor), 2},
        {Action::of(K::PrevWindowOnMonitor), presses(1), Action::of(K::PrevWindowOnMonitor), 4},
        {Action::of(K::PrevTab), typed(1), Action::of(K::PrevTab), 1},
        // Desktop targets: a typed number replaces the bound one.
        {Action::go_to_desktop(0), typed(3), Action::go_to_desktop(2), 1},
        {Action::go_to_desktop(4), presses(3), Action::go_to_desktop(4), 1},
        {Action::move_to_desktop(4), typed(0), Action::move_to_desktop(4), 1},
        {Action::move_to_desktop(0), typed(0xFFFFFFFF), Action::move_to_desktop(0xFFFFFFFEull), 1},
        // Monitor targets: a typed number becomes an index whatever was bound.
        {Action::move_to_monitor(MonitorTarget::next()), typed(2), Action::move_to_monitor(MonitorTarget::at(1)), 1},
        {Action::focus_monitor(MonitorTarget::named("DP-1")), typed(1), Action::focus_monitor(MonitorTarget::at(0)), 1},
        {Action::focus_monitor(MonitorTarget::named("DP-1")), typed(0), Action::focus_monitor(MonitorTarget::named("DP-1")), 1},
        {Action::move_to_monitor(MonitorTarget::prev()), presses(2), Action::move_to_monitor(MonitorTarget::prev()), 1},
        // MoveBy: presses scale with saturation, typed digits replace the size.
        {Action::move_by(-20, 0), presses(1), Action::move_by(-80, 0), 1},
        {Action::move_by(0, 10), presses(8), Action::move_by(0, 655360), 1},
        {Action::move_by(0, 10), presses(20), Action::move_by(0, 655360), 1},
        {Action::move_by(-2147483647, 0), presses(1), Action::move_by(INT32_MIN, 0), 1},
        {Action::move_by(0, 2147483647), presses(2), Action::move_by(0, 2147483647), 1},
        {Action::move_by(0, 10), typed(4000000000u), Action::move_by(0, 2147483647), 1},
        {Action::move_by(-10, 0), typed(4000000000u), Action::move_by(-2147483647, 0), 1},
        {Action::move_by(-10, 0), typed(3), Action::move_by(-3, 0), 1},
        {Action::move_by(-10, 0), typed(0), Action::move_by(0, 0), 1},
        // Everything else runs once, unchanged.
        {Action::of(K::LastWindow), presses(3), Action::of(K::LastWindow), 1},
        {Action::of(K::Close), typed(10), Action::of(K::Close), 1},
        {Action::spawn("xterm"), presses(2), Action::spawn("xterm"), 1},
        {Action::focus_slit(SlitTarget::at(1)), typed(3), Action::focus_slit(SlitTarget::at(1)), 1},
    };
    for (const auto& c : cases) {
        // The action is const and apply_count hands back a new action rather than changing
        // c.action.
        auto [got, count] = c.action.apply_count(c.arg);
        EXPECT_EQ(got, c.want) << debug_form(c.action) << " -> " << debug_form(got);
        EXPECT_EQ(count, c.count) << debug_form(c.action);
    }
}

// Texts are quoted with inner quotes escaped, and fields appear in a Rust-like struct form.
// Monitor and slit indices print as stored, 0-based, so at(1) shows Index(1). The test formats
// through fmt::format, so Action must have a fmt formatter giving this text.
TEST(ActionDebugForm, Table) {
    struct Case {
        Action action;
        std::string_view want;
    };
    const Case cases[] = {
        {Action::spawn("xterm -e \"top\""), R"(Spawn("xterm -e \"top\""))"},
        {Action::send_keys("Ctrl+c"), R"(SendKeys("Ctrl+c"))"},
        {Action::of(K::Close), "Close"},
        {Action::of(K::NextWindowOnMonitor), "NextWindowOnMonitor"},
        {Action::center_on(true, false, true), "Center { horizontal: true, vertical: false, free: true }"},
        {Action::go_to_desktop(2), "GoToDesktop(2)"},
        {Action::move_to_desktop(0), "MoveToDesktop(0)"},
        {Action::move_by(-10, 0), "MoveBy { dx: -10, dy: 0 }"},
        {Action::move_to_monitor(MonitorTarget::next()), "MoveToMonitor(Next)"},
        {Action::focus_monitor(MonitorTarget::at(1)), "FocusMonitor(Index(1))"},
        {Action::focus_monitor(MonitorTarget::named("HDMI-1")), R"(FocusMonitor(Named("HDMI-1")))"},
        {Action::focus_slit(SlitTarget::prev()), "FocusSlit(Prev)"},
        {Action::focus_slit(SlitTarget::at(3)), "FocusSlit(Index(3))"},
        {Action::focus_slit(SlitTarget::on(SlitEdge::Bottom)), "FocusSlit(Edge(Bottom))"},
        {Action::of(K::ToggleLock), "ToggleLock"},
    };
    for (const auto& c : cases) EXPECT_EQ(fmt::format("{}", c.action), c.want);
}

// kind_name must list all forty kinds in this exact order.
TEST(ActionKind, FortyVariantsInOrder) {
    const std::string_view names[] = {
        "Spawn", "SendKeys", "Close", "Kill", "Quit", "Reconfigure", "Restart", "Center",
        "NextTab", "PrevTab", "MoveTabLeft", "MoveTabRight", "NextWindow", "PrevWindow",
        "NextWindowOnMonitor", "PrevWindowOnMonitor", "LastWindow", "Detach", "GoToDesktop",
        "DesktopNext", "DesktopPrev", "MoveToDesktop", "ToggleSticky", "ToggleAbove", "Iconify",
        "ToggleMaximize", "ToggleFullscreen", "FullscreenCover", "FullscreenFill", "Shade", "Cancel",
        "ShowDesktop", "MoveBy", "MoveToMonitor", "FocusMonitor", "RootMenu", "WindowMenu",
        "WindowList", "FocusSlit", "ToggleLock",
    };
    // ASSERT stops the test here if the count differs, so the loop never reads past the end of
    // names.
    ASSERT_EQ(std::size(names), size_t(Action::KIND_COUNT));
    for (int i = 0; i < Action::KIND_COUNT; ++i) EXPECT_EQ(kind_name(static_cast<K>(i)), names[i]) << i;
    // Pins the numeric value of the last kind, so inserting a kind anywhere shifts this and fails.
    EXPECT_EQ(static_cast<int>(K::ToggleLock), 39);
}

// Equality looks at the kind and only the fields that kind uses, so stray values in unused fields
// are ignored. Equal payloads under different kinds still compare unequal.
TEST(ActionEquality, ComparesOnlyTheKindsPayload) {
    Action a = Action::of(K::Close);
    Action b = Action::of(K::Close);
    // text and dx are public fields that Close does not use; setting them must not break equality.
    b.text = "left over";
    b.dx = 5;
    EXPECT_EQ(a, b);
    EXPECT_NE(Action::spawn("a"), Action::spawn("b"));
    EXPECT_NE(Action::spawn("a"), Action::send_keys("a"));
    EXPECT_NE(Action::move_by(1, 0), Action::move_by(0, 1));
    EXPECT_NE(Action::focus_monitor(MonitorTarget::at(0)), Action::move_to_monitor(MonitorTarget::at(0)));
}
