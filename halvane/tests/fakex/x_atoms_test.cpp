// Interning the atom table and probing the extensions, on the fake connection.
#include <gtest/gtest.h>

#include <set>

#include "log.h"
#include "x/atoms.h"
#include "x/extensions.h"
#include "x/fake_conn.h"

using namespace halvane;
using x::FakeConn;

// Create must send every InternAtom before the first reply is awaited: the trace holds COUNT
// sends, each naming its atom in NAMES order, and only then COUNT awaits.
TEST(Atoms, AllRequestsGoOutBeforeTheFirstReplyIsRead) {
    FakeConn conn;
    auto cookie = x::Atoms::create(conn);
    ASSERT_TRUE(cookie);
    auto atoms = cookie->reply();
    ASSERT_TRUE(atoms);

    auto trace = conn.trace();
    // Two lines per atom, one send and one await, so any await placed between the sends changes
    // the count or the order checked below.
    ASSERT_EQ(trace.size(), 2 * x::Atoms::COUNT);
    for (size_t i = 0; i < x::Atoms::COUNT; ++i) {
        EXPECT_EQ(trace[i], "InternAtom " + std::string(x::Atoms::NAMES[i]));
        EXPECT_EQ(trace[x::Atoms::COUNT + i], "await InternAtom");
    }
    // Reply i lands in field i, every id is non-zero and distinct.
    std::set<x::Atom> seen;
    for (size_t i = 0; i < x::Atoms::COUNT; ++i) {
        // at(i) is checked against the id the fake handed out for NAMES[i], which ties index i to
        // the field filled from the i-th reply.
        EXPECT_EQ(atoms->at(i), conn.atom(x::Atoms::NAMES[i])) << x::Atoms::NAMES[i];
        EXPECT_NE(atoms->at(i), 0u);
        seen.insert(atoms->at(i));
    }
    // The set drops duplicates, so reaching COUNT means no two fields got the same id.
    EXPECT_EQ(seen.size(), x::Atoms::COUNT);
    EXPECT_EQ(atoms->WM_PROTOCOLS, conn.atom("WM_PROTOCOLS"));
    EXPECT_EQ(atoms->NET_SUPPORTED, conn.atom("_NET_SUPPORTED"));
    EXPECT_EQ(atoms->HALVANE_SLIT, conn.atom("_HALVANE_SLIT"));
    // These pin the positions of two names in NAMES, so inserting or moving an entry before them
    // makes this test fail.
    EXPECT_EQ(x::Atoms::NAMES[70], "_HALVANE_SLIT");
    EXPECT_EQ(x::Atoms::NAMES[63], "_MOTIF_WM_HINTS");
}

TEST(Atoms, SendFailureStopsAtTheFailingRequest) {
    FakeConn conn;
    // Sending InternAtom fails with "broken pipe"; create must report that message and stop
    // sending, with five requests recorded.
    conn.fail("InternAtom", FakeConn::not_sent("broken pipe"), 5);
    auto cookie = x::Atoms::create(conn);
    ASSERT_FALSE(cookie);
    EXPECT_EQ(cookie.error().message, "broken pipe");
    EXPECT_EQ(conn.requests().size(), 5u);
}

TEST(Atoms, FirstFailedReplyEndsTheWait) {
    FakeConn conn;
    // Sending succeeds and the cookie is returned, but a reply breaks; reply() must give that
    // reply's error rather than go on reading.
    conn.fail("InternAtomReply", FakeConn::broken("connection lost"), 3);
    auto cookie = x::Atoms::create(conn);
    ASSERT_TRUE(cookie);
    auto atoms = cookie->reply();
    ASSERT_FALSE(atoms);
    EXPECT_EQ(atoms.error().message, "connection lost");
    size_t awaited = 0;
    for (auto& t : conn.trace()) awaited += t == "await InternAtom";
    // Exactly four awaits are expected: the replies are read in order and reading stops at the one
    // that failed.
    EXPECT_EQ(awaited, 4u);
}

namespace {

// Collects each log line as "LEVEL target message" while it lives; levels other than Warn and Info
// all appear as OTHER.
struct Captured {
    std::vector<std::string> lines;
    Captured() {
        // The filter is opened to trace so that no line the probe writes is dropped before it
        // reaches the sink.
        log::set_filter("trace");
        log::set_sink([this](log::Level l, std::string_view target, std::string_view msg) {
            const char* lv = l == log::Level::Warn ? "WARN" : l == log::Level::Info ? "INFO" : "OTHER";
            lines.push_back(fmt::format("{} {} {}", lv, target, msg));
        });
    }
    // The sink captures this, so it is reset here; a sink left installed would write into a
    // destroyed vector.
    ~Captured() { log::set_sink({}); }
};

}  // namespace

TEST(ProbeExtensions, FlagsAndLogLines) {
    struct Case {
        const char* name;
        void (*script)(FakeConn&);
        x::ExtensionSupport want;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"all present", [](FakeConn&) {}, {true, true, true},
         {"INFO halvane::x RANDR 1.5 negotiated", "INFO halvane::x XKB 1.0 negotiated",
          "INFO halvane::x SHAPE 1.1 negotiated"}},
        {"old randr still counts",
         [](FakeConn& c) { c.randr_version = {1, 2}; },
         {true, true, true},
         {"INFO halvane::x RANDR 1.2 negotiated", "INFO halvane::x XKB 1.0 negotiated",
          "INFO halvane::x SHAPE 1.1 negotiated"}},
        {"all missing",
         [](FakeConn& c) {
             c.fail("RRQueryVersion", FakeConn::not_sent("no RANDR"));
             c.fail("XkbUseExtension", FakeConn::not_sent("no XKB"));
             c.fail("ShapeQueryVersion", FakeConn::not_sent("no SHAPE"));
         },
         {false, false, false},
         {"WARN halvane::x RANDR unavailable, falling back to single-monitor: no RANDR",
          "WARN halvane::x XKB unavailable, using basic keycodes: no XKB",
          "WARN halvane::x SHAPE unavailable, rounded corners disabled: no SHAPE"}},
        {"replies fail",
         [](FakeConn& c) {
             c.fail("RRQueryVersion", FakeConn::x_error(1, "BadRequest"));
             c.fail("XkbUseExtension", FakeConn::broken("gone"));
             c.fail("ShapeQueryVersion", FakeConn::x_error(17, "BadImplementation"));
         },
         {false, false, false},
         {"WARN halvane::x RANDR present but version negotiation failed: BadRequest",
          "WARN halvane::x XKB present but UseExtension failed: gone",
          "WARN halvane::x SHAPE present but version query failed: BadImplementation"}},
        {"xkb not supported",
         [](FakeConn& c) { c.xkb_reply = {false, 0, 7}; },
         {true, false, true},
         {"INFO halvane::x RANDR 1.5 negotiated",
          "WARN halvane::x XKB present but server version 0.7 unsupported; using basic keycodes",
          "INFO halvane::x SHAPE 1.1 negotiated"}},
    };
    // Each case gets a fresh connection, scripted before capturing begins, so the lines compared
    // are only those probe_extensions writes.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeConn conn;
        c.script(conn);
        Captured cap;
        // The three flags follow the order RANDR, XKB, SHAPE, the same order as the log lines and
        // the requests.
        EXPECT_EQ(x::probe_extensions(conn), c.want);
        EXPECT_EQ(cap.lines, c.lines);
    }
}

// Each extension costs one request, awaited before the next is sent, so the probes run one after
// another.
TEST(ProbeExtensions, OneRequestPerExtensionInOrder) {
    FakeConn conn;
    x::probe_extensions(conn);
    EXPECT_EQ(conn.trace(), (std::vector<std::string>{"RRQueryVersion 1.5", "await RRQueryVersion",
                                                      "XkbUseExtension 1.0", "await XkbUseExtension",
                                                      "ShapeQueryVersion", "await ShapeQueryVersion"}));
}
