// Monitor enumeration: the unplugged filter and the single-screen fallback.
#include <gtest/gtest.h>

#include "log.h"
#include "monitor.h"
#include "x/fake_conn.h"

using namespace halvane;
using monitor::Monitor;
using x::FakeConn;

namespace {

// One output and its RandR connection state, as the `outputs` helper enters it into the fake's
// output table.
struct Out {
    uint32_t id;
    uint8_t connection;  // RandR: 0 connected, 1 disconnected, 2 unknown
};

// Builds a 1920x1080 monitor at (x, 0) whose name is an atom interned on the fake, so enumerate
// has to resolve it with GetAtomName before it can report the name.
x::RandrMonitor mon(FakeConn& c, std::string_view name, int16_t x, bool primary, std::vector<uint32_t> outputs) {
    return x::RandrMonitor{c.atom(name), primary, true, x, 0, 1920, 1080, 0, 0, std::move(outputs)};
}

// Captures every log record as "target message" while it lives. The filter is set to trace so no
// level is dropped. The destructor clears the sink because the lambda holds `this`, and a later
// log call would otherwise write into a destroyed vector.
struct Warnings {
    std::vector<std::string> lines;
    Warnings() {
        log::set_filter("trace");
        log::set_sink([this](log::Level, std::string_view t, std::string_view m) {
            lines.push_back(fmt::format("{} {}", t, m));
        });
    }
    ~Warnings() { log::set_sink({}); }
};

// Cases compare the whole captured log, so any message other than this one fails them.
const std::string FALLBACK_WARN = "halvane::monitor RANDR returned no monitors; using single-screen fallback";
// The fallback is built from the screen size passed to enumerate (1280x800), at the origin and
// primary.
const Monitor SCREEN{"screen", 0, 0, 1280, 800, true};

}  // namespace

TEST(MonitorEnumerate, Cases) {
    struct Case {
        const char* name;
        bool randr;
        std::function<void(FakeConn&)> script;
        std::vector<Monitor> want;
        std::vector<std::string> log;
    };
    // Sets the config timestamp to 77 and gives each listed output id an OutputInfo with that
    // connection status. Output ids left out of the table are ones the fake cannot answer for.
    auto outputs = [](FakeConn& c, std::vector<Out> outs) {
        c.screen_resources.config_timestamp = 77;
        for (auto o : outs) c.output_infos[o.id] = x::OutputInfo{0, o.connection, 0, "out"};
    };
    // These are what mon() yields for DP-1 at x 0 (primary) and HDMI-1 at x 1920.
    const Monitor A{"DP-1", 0, 0, 1920, 1080, true}, B{"HDMI-1", 1920, 0, 1920, 1080, false};
    const Case cases[] = {
        {"randr unusable", false, [](FakeConn&) {}, {SCREEN}, {}},
        {"no monitors", true, [](FakeConn&) {}, {SCREEN}, {FALLBACK_WARN}},
        {"monitors request fails", true,
         [](FakeConn& c) { c.fail("RRGetMonitors", FakeConn::x_error(1, "BadRequest")); }, {SCREEN}, {FALLBACK_WARN}},
        {"one disconnected, one connected", true,
         [&](FakeConn& c) {
             // DP-1's only output is disconnected and HDMI-1's is connected, so only B is left.
             c.monitors = {mon(c, "DP-1", 0, true, {1}), mon(c, "HDMI-1", 1920, false, {2})};
             outputs(c, {{1, 1}, {2, 0}});
         },
         {B}, {}},
        {"all disconnected keeps all", true,
         [&](FakeConn& c) {
             // Every output is disconnected. Dropping them all would leave nothing, so both
             // monitors are kept.
             c.monitors = {mon(c, "DP-1", 0, true, {1}), mon(c, "HDMI-1", 1920, false, {2, 3})};
             outputs(c, {{1, 1}, {2, 1}, {3, 1}});
         },
         {A, B}, {}},
        {"a monitor without outputs stays", true,
         [&](FakeConn& c) {
             // An empty output list is never judged unplugged, so DP-1 stays.
             c.monitors = {mon(c, "DP-1", 0, true, {}), mon(c, "HDMI-1", 1920, false, {2})};
             outputs(c, {{2, 0}});
         },
         {A, B}, {}},
        {"one connected output is enough", true,
         [&](FakeConn& c) {
             // One connected output among DP-1's two keeps it. HDMI-1's single disconnected output
             // drops it.
             c.monitors = {mon(c, "DP-1", 0, true, {1, 2}), mon(c, "HDMI-1", 1920, false, {3})};
             outputs(c, {{1, 1}, {2, 0}, {3, 1}});
         },
         {A}, {}},
        {"unknown output state counts as plugged", true,
         [&](FakeConn& c) {
             c.monitors = {mon(c, "DP-1", 0, true, {1}), mon(c, "HDMI-1", 1920, false, {2, 9})};
             outputs(c, {{1, 0}, {2, 1}});  // output 9 unreadable
         },
         {A, B}, {}},
        {"no screen resources: nothing unplugged", true,
         [&](FakeConn& c) {
             c.monitors = {mon(c, "DP-1", 0, true, {1}), mon(c, "HDMI-1", 1920, false, {2})};
             outputs(c, {{1, 1}, {2, 0}});
             // Without screen resources no output status can be read, so neither monitor is
             // dropped, although output 1 is marked disconnected.
             c.fail("RRGetScreenResourcesCurrent", FakeConn::x_error(1, "BadRequest"));
         },
         {A, B}, {}},
        {"bad output status counts as unknown", true,
         [&](FakeConn& c) {
             c.monitors = {mon(c, "DP-1", 0, true, {1}), mon(c, "HDMI-1", 1920, false, {2})};
             outputs(c, {{1, 1}, {2, 0}});
             // Status 3 lies outside 0 to 2 and is treated like unknown, so the monitor is kept.
             c.output_infos[1].status = 3;
         },
         {A, B}, {}},
        {"unreadable name", true,
         [&](FakeConn& c) {
             // This atom is one the fake cannot name, so the name becomes "?" while the geometry
             // 5, 6, 7, 8 passes through unchanged.
             c.monitors = {x::RandrMonitor{0xdead, false, true, 5, 6, 7, 8, 0, 0, {}}};
         },
         {Monitor{"?", 5, 6, 7, 8, false}}, {}},
        {"invalid UTF-8 name", true,
         [&](FakeConn& c) { c.monitors = {mon(c, "A\xff\xfe" "B", 0, false, {})}; },
         {Monitor{"A\xEF\xBF\xBD\xEF\xBF\xBD" "B", 0, 0, 1920, 1080, false}}, {}},
    };
    // Each case gets a fresh fake. The script runs before Warnings is installed, so only
    // enumerate's own log lines are captured.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeConn conn;
        c.script(conn);
        Warnings w;
        // The 1280x800 passed here is used only for the single-screen fallback.
        EXPECT_EQ(monitor::enumerate(conn, FakeConn::ROOT, c.randr, 1280, 800), c.want);
        EXPECT_EQ(w.lines, c.log);
        // With RandR unusable, enumerate must send no request at all.
        if (!c.randr) EXPECT_TRUE(conn.requests().empty());
    }
}

// Outputs are queried in monitor order, each with the config timestamp of the screen resources.
// Output 2 is queried even though output 1 already shows DP-1 as connected. HDMI-1's only output
// (3) is disconnected, so HDMI-1 is dropped. The name lookup comes after all output queries and
// only for DP-1, the monitor that is kept.
TEST(MonitorEnumerate, RequestOrder) {
    FakeConn conn;
    conn.monitors = {mon(conn, "DP-1", 0, true, {1, 2}), mon(conn, "HDMI-1", 1920, false, {3})};
    conn.screen_resources.config_timestamp = 42;
    // Output 2 is still asked after output 1 is found connected.
    conn.output_infos = {{1, {0, 0, 0, ""}}, {2, {0, 1, 0, ""}}, {3, {0, 1, 0, ""}}};
    monitor::enumerate(conn, FakeConn::ROOT, true, 100, 100);
    EXPECT_EQ(conn.requests(), (std::vector<std::string>{
                                   "RRGetMonitors 0x100 get_active=true",
                                   "RRGetScreenResourcesCurrent 0x100",
                                   "RRGetOutputInfo 1 config_timestamp=42",
                                   "RRGetOutputInfo 2 config_timestamp=42",
                                   "RRGetOutputInfo 3 config_timestamp=42",
                                   fmt::format("GetAtomName {}", conn.atom("DP-1")),
                               }));
}
