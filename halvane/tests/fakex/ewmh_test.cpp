// EWMH publishers: the exact requests, in order.
#include <gtest/gtest.h>

#include "ewmh.h"
#include "x/fake_conn.h"

using namespace halvane;
using x::FakeConn;

namespace {
// Interning the atoms sends requests through the fake connection, so the log is cleared
// afterwards. That way each test sees only the requests made by the call under test.
struct Fixture {
    FakeConn conn;
    x::Atoms atoms;
    Fixture() {
        atoms = *x::Atoms::create(conn)->reply();
        conn.clear_log();
    }
};
using Lines = std::vector<std::string>;
}  // namespace

// The published order is not the atom table's order. For example, position 11 takes table index 21
// and position 12 takes index 19.
TEST(EwmhSupported, FortyThreeAtomsInPublishedOrder) {
    Fixture f;
    auto list = ewmh::supported_atoms(f.atoms);
    ASSERT_EQ(list.size(), ewmh::SUPPORTED_COUNT);
    // Position (1-based) -> index in the atom table.
    const size_t table_index[43] = {9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 21, 19, 22, 38, 42,
                                    47, 40, 41, 39, 48, 43, 45, 46, 27, 28, 37, 35, 30, 29, 34,
                                    36, 62, 24, 25, 64, 65, 44, 49, 50, 7,  23, 26, 20};
    // The streamed message gives the 1-based position, matching the table's comment.
    for (size_t i = 0; i < 43; ++i) EXPECT_EQ(list[i], f.atoms.at(table_index[i])) << "position " << i + 1;
}

TEST(EwmhCheckWindow, CreatedThenPublishedInOrder) {
    Fixture f;
    // 0x400000 is the first id the fake hands out, so the check window is the first resource
    // created.
    auto check = ewmh::setup_check_window(f.conn, f.atoms, FakeConn::ROOT, FakeConn::ROOT_VISUAL);
    ASSERT_TRUE(check);
    EXPECT_EQ(*check, 0x400000u);
    auto req = f.conn.requests();
    ASSERT_EQ(req.size(), 5u);
    EXPECT_EQ(req[0], "CreateWindow 0x400000 parent=0x100 -1,-1 1x1 border=0 class=1 depth=0 visual=0x21 "
                      "override_redirect=true");
    // Root is pointed at the check window before the check window is pointed at itself.
    EXPECT_EQ(req[1], "ChangeProperty Replace 0x100 _NET_SUPPORTING_WM_CHECK WINDOW 32 [0x400000]");
    EXPECT_EQ(req[2], "ChangeProperty Replace 0x400000 _NET_SUPPORTING_WM_CHECK WINDOW 32 [0x400000]");
    EXPECT_EQ(req[3], "ChangeProperty Replace 0x400000 _NET_WM_NAME UTF8_STRING 8 \"halvane\"");
    // Only the two ends of the supported list are matched here; the full order is checked by the
    // previous test.
    EXPECT_TRUE(req[4].starts_with("ChangeProperty Replace 0x100 _NET_SUPPORTED ATOM 32 [_NET_SUPPORTED, "
                                   "_NET_SUPPORTING_WM_CHECK, _NET_WM_NAME,"));
    EXPECT_TRUE(req[4].ends_with("_NET_MOVERESIZE_WINDOW, _NET_DESKTOP_VIEWPORT]"));
    EXPECT_FALSE(f.conn.windows.at(0x400000).mapped);
}

TEST(EwmhCheckWindow, StopsAtTheFirstFailure) {
    {
        Fixture f;
        // A failed id allocation stops the setup before any request, and the error message passes
        // through unchanged.
        f.conn.fail("GenerateId", FakeConn::not_sent("ids exhausted"));
        auto r = ewmh::setup_check_window(f.conn, f.atoms, FakeConn::ROOT, FakeConn::ROOT_VISUAL);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().message, "ids exhausted");
        EXPECT_TRUE(f.conn.requests().empty());
    }
    {
        Fixture f;
        // The count 2 lets two ChangeProperty requests through. The third fails unsent, so the log
        // holds three entries and the fourth property is never attempted.
        f.conn.fail("ChangeProperty", FakeConn::not_sent("pipe"), 2);
        auto r = ewmh::setup_check_window(f.conn, f.atoms, FakeConn::ROOT, FakeConn::ROOT_VISUAL);
        ASSERT_FALSE(r);
        EXPECT_EQ(f.conn.requests().size(), 3u);  // CreateWindow and two properties
    }
}

TEST(EwmhPublishers, RequestsAsSent) {
    struct Case {
        const char* name;
        std::function<Result<void>(Fixture&)> call;
        Lines want;
    };
    // Each name is written followed by a NUL, including an empty last name. So {"1", "2", ""}
    // becomes "1", NUL, "2", NUL, NUL.
    const std::string names_bytes = "\"1\\02\\0\\0\"";
    const Case cases[] = {
        {"no desktops", [](Fixture& f) { return ewmh::set_desktops(f.conn, f.atoms, FakeConn::ROOT, 0, 0); },
         {"ChangeProperty Replace 0x100 _NET_NUMBER_OF_DESKTOPS CARDINAL 32 [0]",
          "ChangeProperty Replace 0x100 _NET_CURRENT_DESKTOP CARDINAL 32 [0]",
          "ChangeProperty Replace 0x100 _NET_DESKTOP_VIEWPORT CARDINAL 32 [0, 0]",
          "ChangeProperty Replace 0x100 _NET_SHOWING_DESKTOP CARDINAL 32 [0]"}},
        {"four desktops", [](Fixture& f) { return ewmh::set_desktops(f.conn, f.atoms, FakeConn::ROOT, 4, 2); },
         {"ChangeProperty Replace 0x100 _NET_NUMBER_OF_DESKTOPS CARDINAL 32 [4]",
          "ChangeProperty Replace 0x100 _NET_CURRENT_DESKTOP CARDINAL 32 [2]",
          "ChangeProperty Replace 0x100 _NET_DESKTOP_VIEWPORT CARDINAL 32 [0, 0, 0, 0, 0, 0, 0, 0]",
          "ChangeProperty Replace 0x100 _NET_SHOWING_DESKTOP CARDINAL 32 [0]"}},
        {"work area", [](Fixture& f) { return ewmh::set_workarea(f.conn, f.atoms, FakeConn::ROOT, Rect{-10, 24, 1920, 1056}, 3); },
         {"ChangeProperty Replace 0x100 _NET_WORKAREA CARDINAL 32 [0, 24, 1920, 1056, 0, 24, 1920, 1056, 0, 24, 1920, 1056]"}},
        {"work area with no desktops", [](Fixture& f) { return ewmh::set_workarea(f.conn, f.atoms, FakeConn::ROOT, Rect{5, -3, 10, 20}, 0); },
         {"ChangeProperty Replace 0x100 _NET_WORKAREA CARDINAL 32 [5, 0, 10, 20]"}},
        {"no active window", [](Fixture& f) { return ewmh::set_active_window(f.conn, f.atoms, FakeConn::ROOT, std::nullopt); },
         {"ChangeProperty Replace 0x100 _NET_ACTIVE_WINDOW WINDOW 32 [0x0]"}},
        {"active window", [](Fixture& f) { return ewmh::set_active_window(f.conn, f.atoms, FakeConn::ROOT, 0x1234); },
         {"ChangeProperty Replace 0x100 _NET_ACTIVE_WINDOW WINDOW 32 [0x1234]"}},
        {"desktop names",
         [](Fixture& f) {
             std::vector<std::string> names = {"1", "2", ""};
             return ewmh::set_desktop_names(f.conn, f.atoms, FakeConn::ROOT, names);
         },
         {"ChangeProperty Replace 0x100 _NET_DESKTOP_NAMES UTF8_STRING 8 " + names_bytes}},
        {"desktop names with control characters",
         [](Fixture& f) {
             std::vector<std::string> names = {std::string("a\0b", 3), "c\td\x7f"};
             return ewmh::set_desktop_names(f.conn, f.atoms, FakeConn::ROOT, names);
         },
         {"ChangeProperty Replace 0x100 _NET_DESKTOP_NAMES UTF8_STRING 8 \"ab\\0cd\\0\""}},
        {"no desktop names", [](Fixture& f) { return ewmh::set_desktop_names(f.conn, f.atoms, FakeConn::ROOT, {}); },
         {"ChangeProperty Replace 0x100 _NET_DESKTOP_NAMES UTF8_STRING 8 \"\""}},
        {"empty client lists", [](Fixture& f) { return ewmh::set_client_lists(f.conn, f.atoms, FakeConn::ROOT, {}, {}); },
         {"ChangeProperty Replace 0x100 _NET_CLIENT_LIST WINDOW 32 []",
          "ChangeProperty Replace 0x100 _NET_CLIENT_LIST_STACKING WINDOW 32 []"}},
        {"client lists",
         [](Fixture& f) {
             std::vector<x::Window> w = {0x30, 0x10}, stacking = {0x10, 0x30};
             return ewmh::set_client_lists(f.conn, f.atoms, FakeConn::ROOT, w, stacking);
         },
         {"ChangeProperty Replace 0x100 _NET_CLIENT_LIST WINDOW 32 [0x30, 0x10]",
          "ChangeProperty Replace 0x100 _NET_CLIENT_LIST_STACKING WINDOW 32 [0x10, 0x30]"}},
        {"sticky desktop", [](Fixture& f) { return ewmh::set_wm_desktop(f.conn, f.atoms, 0x77, ewmh::STICKY); },
         {"ChangeProperty Replace 0x77 _NET_WM_DESKTOP CARDINAL 32 [4294967295]"}},
        {"geometry", [](Fixture& f) { return ewmh::set_desktop_geometry(f.conn, f.atoms, FakeConn::ROOT, 3840, 1080); },
         {"ChangeProperty Replace 0x100 _NET_DESKTOP_GEOMETRY CARDINAL 32 [3840, 1080]"}},
        {"current desktop", [](Fixture& f) { return ewmh::set_current_desktop(f.conn, f.atoms, FakeConn::ROOT, 5); },
         {"ChangeProperty Replace 0x100 _NET_CURRENT_DESKTOP CARDINAL 32 [5]"}},
    };
    // A fresh fixture per case keeps each log to that case's own requests.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        // Every publisher returns success here; only the failure test below expects an error.
        EXPECT_TRUE(c.call(f));
        EXPECT_EQ(f.conn.requests(), c.want);
    }
}

// With a count of 1, the first list is sent and the second fails.
TEST(EwmhPublishers, AFailedSendStopsTheRest) {
    Fixture f;
    f.conn.fail("ChangeProperty", FakeConn::not_sent("pipe"), 1);
    std::vector<x::Window> w = {1};
    EXPECT_FALSE(ewmh::set_client_lists(f.conn, f.atoms, FakeConn::ROOT, w, w));
    EXPECT_EQ(f.conn.requests().size(), 1u);
    f.conn.clear_log();
    // After its count is used up the failure keeps applying, so set_desktops stops before its
    // first property and logs nothing.
    EXPECT_FALSE(ewmh::set_desktops(f.conn, f.atoms, FakeConn::ROOT, 2, 0));
    EXPECT_TRUE(f.conn.requests().empty());
}
