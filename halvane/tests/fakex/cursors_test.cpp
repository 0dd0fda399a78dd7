// Cursor loading: names in order, zeros for what does not load.
#include <gtest/gtest.h>

#include "log.h"
#include "wm/cursors.h"
#include "x/fake_conn.h"

using namespace halvane;
using x::FakeConn;

TEST(CursorsLoad, NamesInOrderAndMissingOnesZero) {
    FakeConn conn;
    // Gives each of the ten names the id 0x500 plus its index, so every expected id shows which
    // position it came from. Erasing "fleur" (index 1) leaves exactly one name the theme cannot
    // resolve.
    for (size_t i = 0; i < 10; ++i) conn.theme_cursors[std::string(wm::Cursors::NAMES[i])] = x::Cursor(0x500 + i);
    conn.theme_cursors.erase("fleur");
    auto c = wm::Cursors::load(conn, 0);
    // One LoadThemeCursors request carries all ten names in NAMES order, including the name the
    // theme lacks.
    EXPECT_EQ(conn.requests(), (std::vector<std::string>{
                                   "LoadThemeCursors screen=0 left_ptr fleur top_left_corner top_right_corner "
                                   "bottom_left_corner bottom_right_corner top_side bottom_side left_side right_side"}));
    // Only the unresolved slot reads 0, and the others keep their own ids. For example,
    // top_left_corner at index 2 comes back as 0x502.
    EXPECT_EQ(c.ids(), (std::array<x::Cursor, 10>{0x500, 0, 0x502, 0x503, 0x504, 0x505, 0x506, 0x507, 0x508, 0x509}));
}

TEST(CursorsLoad, LoaderFailureGivesZerosAndOneWarning) {
    FakeConn conn;
    conn.theme_cursors["left_ptr"] = 7;
    // The loader fails as a whole, so the id 7 set for left_ptr is never used.
    conn.fail("LoadThemeCursors", FakeConn::not_sent("the cursor theme loader could not be set up"));
    std::vector<std::string> lines;
    log::set_filter("trace");
    log::set_sink([&](log::Level l, std::string_view t, std::string_view m) {
        lines.push_back(fmt::format("{} {} {}", l == log::Level::Warn ? "WARN" : "?", t, m));
    });
    auto c = wm::Cursors::load(conn, 0);
    // The sink is reset before `lines` goes out of scope, because the sink lambda holds `lines` by
    // reference.
    log::set_sink({});
    // A failed load equals a default Cursors rather than a partial result.
    EXPECT_EQ(c, wm::Cursors{});
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "WARN halvane::wm::cursors could not load themed cursors (the cursor theme loader could not "
                         "be set up); using server defaults"}));
}
