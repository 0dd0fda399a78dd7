/*
 * Exercises the logging module through its public calls. It covers directive parsing into a Filter
 * with per-target level checks, the report of rejected directives, the plain line layout, and the
 * lookup of the log path and filter text from the environment. It also covers the process-wide
 * filter and sink pair and two stateful helpers, one that collapses repeated lines and one that
 * caps busy call sites. The environment tests run in a fixture that saves, clears and later
 * restores the variables they read. The sink test puts the global filter and sink back before it
 * ends.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "log.h"

using namespace halvane;
using log::Level;

namespace {

// One expectation: whether an event at this level for this target passes the parsed filter.
struct Check {
    Level level;
    const char* target;
    bool passes;
};

// Traced on "warn,halvane::wm=debug": the bare level sets the default, and halvane::wm matches any
// target beginning with that text. So halvane::wm::selection passes at Debug while halvane::config
// stays at Warn. The longest matching prefix decides even when it is listed first, and without a
// bare level, targets no directive names pass nothing.
TEST(LogFilter, DirectivesAndPrefixMatching) {
    struct Case {
        const char* directives;
        std::vector<Check> checks;
    };
    const Case cases[] = {
        {"info", {{Level::Info, "halvane::wm", true}, {Level::Debug, "halvane::wm", false},
                  {Level::Error, "anything", true}}},
        {"INFO", {{Level::Info, "x", true}, {Level::Debug, "x", false}}},  // level names ignore case
        {"warn,halvane::wm=debug",
         {{Level::Debug, "halvane::wm", true}, {Level::Debug, "halvane::wm::selection", true},
          {Level::Trace, "halvane::wm", false}, {Level::Info, "halvane::config", false},
          {Level::Warn, "halvane::config", true}}},
        // the longest matching target wins, whatever the order
        {"halvane::wm::menu=error,halvane=trace",
         {{Level::Trace, "halvane::wm", true}, {Level::Warn, "halvane::wm::menu", false}}},
        // the prefix is a plain text prefix
        {"halvane::w=debug", {{Level::Debug, "halvane::wm", true}, {Level::Info, "halvane::x", false}}},
        // no bare level: targets nobody named are off
        {"halvane::config=info", {{Level::Error, "halvane::wm", false}, {Level::Info, "halvane::config", true}}},
        // a bare target and an empty level let everything through for it
        {"halvane::x", {{Level::Trace, "halvane::x", true}, {Level::Error, "halvane::cli", false}}},
        {"halvane::x=", {{Level::Trace, "halvane::x", true}}},
        {"off,halvane::cli=info", {{Level::Error, "halvane::wm", false}, {Level::Info, "halvane::cli", true}}},
        {"3,halvane::wm=5", {{Level::Info, "a", true}, {Level::Debug, "a", false}, {Level::Trace, "halvane::wm", true}}},
        // the later directive for the same target replaces the earlier one
        {"debug,warn", {{Level::Info, "a", false}, {Level::Warn, "a", true}}},
        {"halvane=debug,halvane=error", {{Level::Warn, "halvane", false}}},
        {"", {{Level::Error, "a", false}}},
        {",,info,", {{Level::Info, "a", true}}},
        // span directives never match an event here, and do not disturb the rest
        {"info,[request]=trace,halvane[x]=trace", {{Level::Debug, "halvane", false}}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> ignored;
        auto f = log::Filter::parse(c.directives, &ignored);
        // The text after << is evaluated only when the check fails, so front() is reached only
        // when ignored holds something.
        EXPECT_TRUE(ignored.empty()) << c.directives << ": " << ignored.front();
        for (const auto& k : c.checks)
            EXPECT_EQ(f.enabled(k.level, k.target), k.passes)
                << c.directives << " @ " << k.target << " level " << int(k.level);
    }
}

// Each bad directive is reported as "ignoring `directive`: reason", in input order, and skipped,
// while valid directives in the same string still take effect.
TEST(LogFilter, BadDirectivesAreReportedAndDropped) {
    const std::string level_err =
        "error parsing level filter: expected one of \"off\", \"error\", \"warn\", \"info\", \"debug\", \"trace\", "
        "or a number 0-5";
    // Builds the error for a target outside halvane::. For "wm[x]=trace" the reported name is the
    // part before the bracket.
    auto module_err = [](std::string_view target) {
        return fmt::format("invalid filter directive: no module `{}`; the modules begin with `halvane::`", target);
    };
    struct Case {
        const char* directives;
        std::vector<std::string> ignored;
    };
    const Case cases[] = {
        {"halvane::wm=loud,debug", {"ignoring `halvane::wm=loud`: " + level_err}},
        {"halvane::wm=6", {"ignoring `halvane::wm=6`: " + level_err}},
        {"=debug", {"ignoring `=debug`: invalid filter directive"}},
        {" info", {"ignoring ` info`: invalid filter directive"}},
        {"a b=info,x/y", {"ignoring `a b=info`: invalid filter directive", "ignoring `x/y`: invalid filter directive"}},
        {"halvane[x=info", {"ignoring `halvane[x=info`: invalid filter directive"}},
        // Every target is a module of ours: a bare word that is no level is a
        // misspelt level, anything else a module that does not exist.
        {"debgu", {"ignoring `debgu`: " + level_err}},
        {"hlavane::wm=debug,halv=info,wm[x]=trace",
         {"ignoring `hlavane::wm=debug`: " + module_err("hlavane::wm"), "ignoring `halv=info`: " + module_err("halv"),
          "ignoring `wm[x]=trace`: " + module_err("wm")}},
        {"hlavane::wm", {"ignoring `hlavane::wm`: " + module_err("hlavane::wm")}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> ignored;
        log::Filter::parse(c.directives, &ignored);
        EXPECT_EQ(ignored, c.ignored) << c.directives;
    }
    // The remaining directives still apply.
    auto f = log::Filter::parse("halvane::wm=loud,debug");
    EXPECT_TRUE(f.enabled(Level::Debug, "halvane::wm"));
    EXPECT_FALSE(f.enabled(Level::Trace, "halvane::wm"));
}

TEST(LogLine, PlainLayoutWithUtcMicroseconds) {
    using namespace std::chrono;
    // 2026-12-12T02:04:02.123456Z
    sys_time<microseconds> t = sys_days{year{2026} / 12 / 12} + 2h + 4min + 2s + 123456us;
    // Level names fill a five-character column, so INFO and WARN get an extra leading space. The
    // time is UTC with exactly six fractional digits.
    EXPECT_EQ(log::format_line(t, Level::Info, "halvane::cli", "Halvane starting"),
              "2026-12-12T02:04:02.123456Z  INFO halvane::cli: Halvane starting\n");
    EXPECT_EQ(log::format_line(t, Level::Warn, "halvane::wm", "x"), "2026-12-12T02:04:02.123456Z  WARN halvane::wm: x\n");
    for (auto [level, name] : {std::pair{Level::Error, "ERROR"}, {Level::Debug, "DEBUG"}, {Level::Trace, "TRACE"}})
        EXPECT_EQ(log::format_line(t, level, "t", "m"), fmt::format("2026-12-12T02:04:02.123456Z {} t: m\n", name));
    // whole seconds keep their six digits; times before 1970 stay correct
    EXPECT_EQ(log::format_line(sys_days{year{2000} / 1 / 1}, Level::Info, "t", ""), "2000-01-01T00:00:00.000000Z  INFO t: \n");
    // One microsecond before the epoch must print as the last microsecond of the previous day,
    // never as a negative fraction.
    EXPECT_EQ(log::format_line(sys_days{year{1970} / 1 / 1} - 1us, Level::Info, "t", "m"),
              "1969-12-31T23:59:59.999999Z  INFO t: m\n");
}

// Environment-driven parts; each case sets exactly the variables it lists.
class LogEnv : public ::testing::Test {
protected:
    // Copies of any present values are kept before unsetting, so each test starts with none of the
    // four variables set, whatever the environment held.
    void SetUp() override {
        for (const char* n : {"XDG_STATE_HOME", "HOME", "HALVANE_LOG", "SOFARA_LOG"}) {
            if (const char* v = std::getenv(n)) saved_.emplace_back(n, v);
            unsetenv(n);
        }
    }
    // Unsets all four first, so a variable that a test set but that was absent before is removed;
    // then the saved values go back.
    void TearDown() override {
        for (const char* n : {"XDG_STATE_HOME", "HOME", "HALVANE_LOG", "SOFARA_LOG"}) unsetenv(n);
        for (auto& [n, v] : saved_) setenv(n.c_str(), v.c_str(), 1);
    }
    // Name and value pairs copied at SetUp, only for variables that were set, so later setenv
    // calls cannot change them.
    std::vector<std::pair<std::string, std::string>> saved_;
};

// Traced: with nothing set there is no path. With only HOME the path is
// HOME/.local/state/<name>/<name>.log. A non-empty XDG_STATE_HOME takes the place of
// HOME/.local/state, and HOME is then not needed.
TEST_F(LogEnv, FilePathFromStateBase) {
    EXPECT_EQ(log::file_path("halvane"), std::nullopt);
    setenv("HOME", "/home/u", 1);
    EXPECT_EQ(log::file_path("sofara"), "/home/u/.local/state/sofara/sofara.log");
    setenv("XDG_STATE_HOME", "", 1);  // empty counts as unset
    EXPECT_EQ(log::file_path("halvane"), "/home/u/.local/state/halvane/halvane.log");
    setenv("XDG_STATE_HOME", "/s", 1);
    EXPECT_EQ(log::file_path("halvane"), "/s/halvane/halvane.log");
    unsetenv("HOME");
    EXPECT_EQ(log::file_path("halvane"), "/s/halvane/halvane.log");
}

// For the name given, its own variable is read first, then HALVANE_LOG, then "info". An empty
// value or one that is not valid text counts as absent. Asking for HALVANE_LOG never looks at
// SOFARA_LOG, so once HALVANE_LOG is empty the answer is "info" even though SOFARA_LOG holds
// trace.
TEST_F(LogEnv, FilterTextPrecedence) {
    EXPECT_EQ(log::filter_text("SOFARA_LOG"), "info");
    setenv("HALVANE_LOG", "debug", 1);
    EXPECT_EQ(log::filter_text("SOFARA_LOG"), "debug");
    setenv("SOFARA_LOG", "", 1);
    EXPECT_EQ(log::filter_text("SOFARA_LOG"), "debug");
    setenv("SOFARA_LOG", "\xff", 1);  // not valid text: skipped
    EXPECT_EQ(log::filter_text("SOFARA_LOG"), "debug");
    setenv("SOFARA_LOG", "trace", 1);
    EXPECT_EQ(log::filter_text("SOFARA_LOG"), "trace");
    EXPECT_EQ(log::filter_text("HALVANE_LOG"), "debug");
    setenv("HALVANE_LOG", "", 1);
    EXPECT_EQ(log::filter_text("HALVANE_LOG"), "info");
}

TEST(LogSink, CapturesOnlyWhatPassesTheFilter) {
    std::vector<std::string> got;
    // Under this filter the halvane::wm debug line and the halvane::config warning pass, and the
    // config info line does not. The sink receives the message already formatted.
    log::set_filter("warn,halvane::wm=debug");
    log::set_sink([&](Level, std::string_view target, std::string_view msg) {
        got.push_back(std::string(target) + ": " + std::string(msg));
    });
    log::debug("halvane::wm", "window {:#x}", 0x400001);
    log::info("halvane::config", "dropped");
    log::warn("halvane::config", "kept {}", 1);
    // The sink holds got by reference, so it is cleared, and the filter set back to info, before
    // got goes out of scope and before other tests run.
    log::set_sink({});
    log::set_filter("info");
    EXPECT_EQ(got, (std::vector<std::string>{"halvane::wm: window 0x400001", "halvane::config: kept 1"}));
}

// Each step: an event pushed (or, with no text, the end), and the lines it
// writes as "LEVEL target: message".
TEST(LogRepeats, RunsOfIdenticalLinesCollapseIntoOneLineWithTheirCount) {
    struct Step {
        Level level;
        const char* target;
        const char* message;  // nullptr: finish
        std::vector<std::string> written;
    };
    // Traced: a run's first line is written at once, and later identical ones are only counted.
    // The next different event first writes "(repeated N more times)" for the run, then itself.
    // Level, target and message must all match to count as a repeat. finish writes a pending count
    // only when the run has repeats, and a second finish writes nothing.
    const Step steps[] = {
        {Level::Warn, "t", "gone", {"2 t: gone"}},
        {Level::Warn, "t", "gone", {}},
        {Level::Warn, "t", "gone", {}},
        {Level::Warn, "t", "other", {"2 t: gone (repeated 2 more times)", "2 t: other"}},
        {Level::Warn, "u", "other", {"2 u: other"}},  // another target is another line
        {Level::Warn, "u", "other", {}},
        {Level::Info, "u", "note", {"2 u: other (repeated 1 more time)", "3 u: note"}},
        // every level collapses, and a level of its own is another line
        {Level::Info, "u", "note", {}},
        {Level::Error, "u", "note", {"3 u: note (repeated 1 more time)", "1 u: note"}},
        {Level::Error, "u", "bad", {"1 u: bad"}},
        {Level::Error, "u", "bad", {}},
        {Level::Warn, "t", "gone", {"1 u: bad (repeated 1 more time)", "2 t: gone"}},
        {Level::Warn, "t", nullptr, {}},
        {Level::Warn, "t", "gone", {"2 t: gone"}},
        {Level::Warn, "t", "gone", {}},
        {Level::Warn, "t", nullptr, {"2 t: gone (repeated 1 more time)"}},
        {Level::Warn, "t", nullptr, {}},
    };
    log::RepeatCollapser c;
    auto text = [](const log::RepeatCollapser::Event& e) {
        // The level is printed as its numeric value, so each expected line begins with that
        // number.
        return std::to_string(static_cast<int>(e.level)) + " " + e.target + ": " + e.message;
    };
    int i = 0;
    for (const Step& step : steps) {
        std::vector<std::string> got;
        if (step.message) {
            for (const auto& e : c.push(step.level, step.target, step.message)) got.push_back(text(e));
        } else if (auto e = c.finish()) {
            got.push_back(text(*e));
        }
        EXPECT_EQ(got, step.written) << "step " << i;
        ++i;
    }
}

// Lines from one place in the code that all differ: past the burst the rest
// of the second is counted per site and reported before the site's next line.
TEST(LogFloods, ABusySiteIsCutOffForTheRestOfItsSecond) {
    using Clock = log::FloodLimiter::Clock;
    log::FloodLimiter f;
    const Clock::time_point t0{};
    static const char a[] = "switched", b[] = "other";
    // Every one of the first BURST lines from site a in the first second is written.
    for (size_t i = 0; i < log::FloodLimiter::BURST; ++i) EXPECT_TRUE(f.admit(a, Level::Info, "t", t0).write) << i;
    // Further lines from a in the same second, at 900 ms, are cut off and counted: five here.
    for (int i = 0; i < 5; ++i) EXPECT_FALSE(f.admit(a, Level::Info, "t", t0 + std::chrono::milliseconds(900)).write);
    // Limits are kept per site, so b has its own count and is written in that same second.
    EXPECT_TRUE(f.admit(b, Level::Warn, "u", t0 + std::chrono::milliseconds(900)).write) << "another site";

    // The first line from a in a new second is written and carries a left_out note for the five
    // dropped lines, under the site's target.
    auto next = f.admit(a, Level::Info, "t", t0 + std::chrono::seconds(1));
    EXPECT_TRUE(next.write);
    ASSERT_TRUE(next.left_out);
    EXPECT_EQ(next.left_out->target, "t");
    EXPECT_EQ(next.left_out->message, "… 5 more lines like the last left out");
    // The dropped count is reported once and then cleared.
    EXPECT_FALSE(f.admit(a, Level::Info, "t", t0 + std::chrono::seconds(2)).left_out) << "reported once";

    // BURST + 1 lines from b in one second drop exactly one. finish hands back that pending
    // report, worded for a single line, and a second call has nothing left.
    for (size_t i = 0; i <= log::FloodLimiter::BURST; ++i) f.admit(b, Level::Warn, "u", t0 + std::chrono::seconds(3));
    auto rest = f.finish();
    ASSERT_EQ(rest.size(), 1u);
    EXPECT_EQ(rest[0].message, "… 1 more line like the last left out");
    EXPECT_TRUE(f.finish().empty());
}

}  // namespace
