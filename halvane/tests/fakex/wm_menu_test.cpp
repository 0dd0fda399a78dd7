// The popup menu against the recording fake: the requests of opening and
// closing in order, refused and failed grabs, the keyboard thawed under a menu
// without a keyboard grab, and activation closing the menu first.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include "log.h"
#include "support/trace.h"
#include "wm/wm.h"
#include "x/fake_conn.h"

namespace halvane::wm {
namespace {

namespace fs = std::filesystem;
using halvane::testing::count_prefix;
using halvane::testing::in_order;
using x::FakeConn;

// Keycodes the fake keyboard knows. They run on from 8, and the symbol list in SetUp gives them
// their symbols in the same order. A keycode outside this run, such as 200 below, maps to no
// symbol.
constexpr uint8_t KC_RETURN = 8, KC_DOWN = 9, KC_F = 10, KC_ESCAPE = 11, KC_RIGHT = 12, KC_END = 13, KC_HOME = 14;
// The menu window is handed to the window manager directly, so no test depends on it being
// created. The expected request strings spell it as 0x500000.
constexpr x::Window MENU = 0x500000;

class WmMenuTest : public ::testing::Test {
protected:
    // Each test gets a fresh temporary configuration directory, a log capture, and a window
    // manager over a recording fake. The fake's log is cleared last, so requests made during
    // creation never reach a test's expectations.
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "wm-menu-XXXXXX").string();
        // mkdtemp replaces the XXXXXX in the buffer in place, which is why the template is a
        // mutable std::string rather than a literal.
        dir = ::mkdtemp(tmpl.data());
        ::setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
        // The sink stores "target text", so an expectation may match on the target prefix
        // (halvane::wm::menu) or on the message alone.
        log::set_sink([this](log::Level level, std::string_view target, std::string_view text) {
            if (level <= log::Level::Info) lines.push_back(fmt::format("{} {}", target, text));
        });
        auto c = std::make_unique<FakeConn>();
        fake = c.get();
        // fake stays a raw observer: ownership moves into the Wm, and the pointer is usable as
        // long as wm lives.
        auto created = Wm::create_with(std::move(c));
        ASSERT_TRUE(created) << created.error().message;
        wm = std::move(*created);
        // One 1280 by 1024 monitor at the origin. The placement and scrolling arithmetic in the
        // tests below rests on these edges.
        wm->monitors = {{"screen", 0, 0, 1280, 1024, true}};
        wm->menu_window = MENU;
        wm->gc = 0x500001;
        // One symbol per keycode, starting at KC_RETURN, in the order of the constants above.
        const uint32_t syms[] = {0xff0d, 0xff54, 'f', 0xff1b, 0xff53, 0xff57, 0xff50};
        wm->keymap = keys::Keymap::from_mapping(KC_RETURN, syms, 1);
        fake->clear_log();
    }
    // The sink captures this fixture's lines vector, so it is reset before the fixture goes away.
    void TearDown() override {
        log::set_sink({});
        fs::remove_all(dir);
    }
    // Plain rows whose action does nothing, for tests that only look at geometry, grabs and
    // highlighting.
    static std::vector<MenuRow> rows(std::vector<std::string> labels) {
        std::vector<MenuRow> out;
        for (auto& l : labels) out.push_back({std::move(l), std::nullopt, MenuAction::nothing()});
        return out;
    }
    // Opening must succeed even when no menu ends up open. Refused grabs and empty row lists show
    // up in the log and in wm->menu, not in the result.
    void open(std::vector<MenuRow> r, int16_t x = 100, int16_t y = 100) {
        auto opened = wm->open_menu(std::move(r), {}, x, y);
        ASSERT_TRUE(opened) << opened.error().message;
    }
    // The press is delivered on the root, as a grabbed key would be. state carries modifier bits
    // and defaults to none.
    Result<void> key(uint8_t keycode, uint16_t state = 0) {
        x::InputEvent ev;
        ev.kind = x::InputEvent::Kind::KeyPress;
        ev.detail = keycode;
        ev.state = state;
        ev.root = FakeConn::ROOT;
        ev.event = FakeConn::ROOT;
        return wm->handle_key_press(ev);
    }
    // Unlike key(), this goes through the general handle_event dispatch, so pointer tests also
    // cover routing. For presses, detail is the button: 1 by default, and 4 and 5 in the wheel
    // steps.
    Result<void> pointer(x::InputEvent::Kind kind, int16_t x, int16_t y, uint8_t button = 1) {
        x::InputEvent ev;
        ev.kind = kind;
        ev.detail = button;
        ev.root = FakeConn::ROOT;
        ev.event = FakeConn::ROOT;
        ev.root_x = x;
        ev.root_y = y;
        return wm->handle_event(ev);
    }
    // A substring match over every captured line. Where a test needs a count, it uses count_if
    // instead.
    bool logged(std::string_view text) const {
        return std::any_of(lines.begin(), lines.end(), [&](const auto& l) { return l.find(text) != l.npos; });
    }

    fs::path dir;
    FakeConn* fake = nullptr;
    std::unique_ptr<Wm> wm;
    std::vector<std::string> lines;
};

// The grabs come first: a key typed while the rows are measured and drawn
// reaches the menu, not the focused window.
TEST_F(WmMenuTest, OpeningGrabsThenPlacesDrawsAndMaps) {
    // Opened near the bottom right corner, so the menu does not fit. It is pushed left until its
    // right edge meets 1280 and up until its bottom meets 1024.
    open(rows({"Terminal", "Reconfigure", "Restart", "Exit"}), 1270, 1000);
    ASSERT_TRUE(wm->menu);
    const Menu& m = *wm->menu;
    EXPECT_EQ(m.row_height, 18);  // the built-in 11 pt gives 17.6, raised to 18
    EXPECT_EQ(m.x, 1280 - m.width);
    // Four rows of 18 px put the top at 952. The pointer at y 1000 is 48 px down, inside row 2 (36
    // to 53), which is the row highlighted.
    EXPECT_EQ(m.y, 1024 - 4 * 18);
    EXPECT_TRUE(m.keyboard_grabbed);
    EXPECT_EQ(m.highlighted, 2u) << "the menu moved up under the pointer";
    const std::string menu = "0x500000";
    // in_order checks that these appear in this sequence, not that nothing else is sent between
    // them.
    EXPECT_TRUE(in_order(fake->requests(),
                         {"GrabPointer 0x100 owner_events=false mask=0x4c pointer=Async keyboard=Async confine=0x0 "
                          "cursor=0x0 time=0",
                          "GrabKeyboard 0x100 owner_events=false time=0 pointer=Async keyboard=Async",
                          fmt::format("ConfigureWindow {} x={} y={} width={} height=72", menu, m.x, m.y, m.width),
                          "PutImage " + menu + fmt::format(" gc=0x500001 {}x72 at 0,0", m.width),
                          "MapWindow " + menu}));
    // Placed above the frames when it was made: opening it restacks nothing.
    EXPECT_EQ(count_prefix(fake->requests(), "ConfigureWindow " + menu + " sibling"), 0u);
}

TEST_F(WmMenuTest, OpeningAtThePointerHighlightsTheRowUnderIt) {
    open(rows({"a", "b", "c"}), 100, 100);
    // The menu's top-left corner sits at the pointer, so the pointer lies in row 0.
    EXPECT_EQ(wm->menu->highlighted, 0u);
}

TEST_F(WmMenuTest, NothingOpensWithoutRowsWindowOrWhileAMenuIsOpen) {
    // An empty row list opens nothing.
    open({});
    EXPECT_FALSE(wm->menu);
    // Without a menu window nothing opens and not a single request is sent.
    wm->menu_window = 0;
    open(rows({"a"}));
    EXPECT_FALSE(wm->menu);
    EXPECT_TRUE(fake->requests().empty());
    wm->menu_window = MENU;
    open(rows({"first"}));
    fake->clear_log();
    // A second open while one menu is shown is ignored: the first menu's rows stay and the fake
    // records nothing.
    open(rows({"second"}));
    EXPECT_EQ(wm->menu->rows[0].label, "first");
    EXPECT_TRUE(fake->requests().empty());
}

TEST_F(WmMenuTest, PointerGrabRefusedOrFailedClosesTheMenuWithoutUngrabbing) {
    // The server refuses the grab. The menu is dropped before anything is mapped, and the keyboard
    // grab is never tried.
    fake->pointer_grab_status = x::grab_status::ALREADY_GRABBED;
    open(rows({"a"}));
    EXPECT_FALSE(wm->menu);
    EXPECT_TRUE(logged("halvane::wm::menu menu pointer grab refused (ALREADY_GRABBED); closing menu"));
    EXPECT_EQ(count_prefix(fake->requests(), "MapWindow"), 0u) << "nothing is shown";
    EXPECT_EQ(count_prefix(fake->requests(), "GrabKeyboard"), 0u);

    fake->pointer_grab_status = x::grab_status::SUCCESS;
    // The grab gets an X error. Since no grab was taken, closing sends no ungrab.
    fake->fail("GrabPointer", FakeConn::x_error(10, "BadAccess"));
    fake->clear_log();
    open(rows({"a"}));
    EXPECT_FALSE(wm->menu);
    EXPECT_TRUE(logged("menu pointer grab failed (BadAccess); closing menu"));
    EXPECT_EQ(count_prefix(fake->requests(), "Ungrab"), 0u);

    fake->clear_failures();
    // A broken connection, unlike the two cases above, makes open_menu itself fail.
    fake->fail("GrabPointer", FakeConn::broken());
    EXPECT_FALSE(wm->open_menu(rows({"a"}), {}, 0, 0));
}

TEST_F(WmMenuTest, KeyboardGrabRefusedLeavesAMouseMenuAndEveryKeyThawsTheKeyboard) {
    // With the keyboard grab refused, the menu still works from the pointer, and keys handled
    // while it is open still drive it. Each handled key ends in AllowEvents, so the keyboard is
    // thawed after every press.
    fake->keyboard_grab_status = x::grab_status::FROZEN;
    open(rows({"a", "b", "c"}));
    ASSERT_TRUE(wm->menu);
    EXPECT_FALSE(wm->menu->keyboard_grabbed);
    EXPECT_TRUE(logged("menu keyboard grab refused; menu is mouse-only"));

    fake->clear_log();
    ASSERT_TRUE(key(KC_DOWN));
    // From row 0, Down moves to row 1.
    EXPECT_EQ(wm->menu->highlighted, 1u);
    EXPECT_EQ(fake->requests().back(), "AllowEvents mode=3 time=0");  // AsyncKeyboard
    fake->clear_log();
    ASSERT_TRUE(key(200));  // no key symbol: nothing, but still thawed
    EXPECT_EQ(fake->requests(), std::vector<std::string>{"AllowEvents mode=3 time=0"});
    fake->clear_log();
    ASSERT_TRUE(key(KC_ESCAPE));
    EXPECT_FALSE(wm->menu);
    // Closing ungrabs only the pointer, since the keyboard was never grabbed, and still thaws the
    // keyboard last.
    EXPECT_EQ(fake->requests(),
              (std::vector<std::string>{"UnmapWindow 0x500000", "UngrabPointer time=0", "AllowEvents mode=3 time=0"}));
}

// Whoever held the keyboard lets go (its window goes): the next batch takes
// it for the menu, once, and closing gives it back.
TEST_F(WmMenuTest, AMouseOnlyMenuTakesTheKeyboardAtTheFirstBatchAfterItIsFree) {
    // The keyboard stays held elsewhere through the first batch. The DestroyNotify, for a window
    // never added, only makes a batch run.
    fake->keyboard_grab_status = x::grab_status::ALREADY_GRABBED;
    open(rows({"a", "b"}));
    ASSERT_TRUE(wm->menu);
    wm->queue_event(x::DestroyNotifyEvent{FakeConn::ROOT, 0x700001});
    ASSERT_TRUE(wm->run_batch());
    EXPECT_FALSE(wm->menu->keyboard_grabbed) << "still held by the other client";
    // The retry in a batch is silent: only the refusal at opening is logged.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.find("menu keyboard grab refused") != l.npos; }),
              1) << "said once, when the menu opened";

    // Now the grab succeeds, and the next batch takes the keyboard for the menu.
    fake->keyboard_grab_status = x::grab_status::SUCCESS;
    fake->clear_log();
    wm->queue_event(x::DestroyNotifyEvent{FakeConn::ROOT, 0x700002});
    ASSERT_TRUE(wm->run_batch());
    EXPECT_TRUE(wm->menu->keyboard_grabbed);
    EXPECT_EQ(count_prefix(fake->requests(), "GrabKeyboard 0x100"), 1u);
    fake->clear_log();
    // A third batch must not grab again, since keyboard_grabbed is already set.
    wm->queue_event(x::DestroyNotifyEvent{FakeConn::ROOT, 0x700003});
    ASSERT_TRUE(wm->run_batch());
    EXPECT_EQ(count_prefix(fake->requests(), "GrabKeyboard"), 0u) << "asked again though it holds it";
    // Although the keyboard was taken late, closing releases it just as it would for a menu that
    // grabbed it at opening.
    ASSERT_TRUE(key(KC_ESCAPE));
    EXPECT_FALSE(wm->menu);
    EXPECT_EQ(count_prefix(fake->requests(), "UngrabKeyboard"), 1u);
}

TEST_F(WmMenuTest, WithTheKeyboardGrabbedKeysSendNoAllowEvents) {
    // With the keyboard grabbed, key handlers send no AllowEvents, and closing releases both grabs
    // after unmapping.
    open(rows({"a", "b"}));
    fake->clear_log();
    ASSERT_TRUE(key(KC_DOWN));
    EXPECT_EQ(count_prefix(fake->requests(), "AllowEvents"), 0u);
    ASSERT_TRUE(key(KC_ESCAPE));
    EXPECT_TRUE(in_order(fake->requests(), {"UnmapWindow 0x500000", "UngrabPointer", "UngrabKeyboard"}));
}

TEST_F(WmMenuTest, CloseSendsEveryRequestEvenWhenOneFails) {
    open(rows({"a"}));
    fake->fail("UnmapWindow", FakeConn::not_sent());
    fake->clear_log();
    // close_menu keeps going past a failed request. The menu state is cleared and both ungrabs are
    // still sent, while the result reports the failure. not_sent keeps the UnmapWindow out of the
    // log.
    auto closed = wm->close_menu();
    EXPECT_FALSE(closed);
    EXPECT_FALSE(wm->menu);
    EXPECT_EQ(fake->requests(), (std::vector<std::string>{"UngrabPointer time=0", "UngrabKeyboard time=0"}));
}

TEST_F(WmMenuTest, MotionMovesTheHighlightAndAPressOutsideOnlyCloses) {
    // Row 1 quits, so the press outside later proves nothing ran: running stays true.
    auto r = rows({"a", "b", "c"});
    r[1].action = MenuAction::quit();
    open(std::move(r), 100, 100);
    // y 121 is 21 px into a menu that starts at 100, inside row 1 (18 to 35).
    ASSERT_TRUE(pointer(x::InputEvent::Kind::Motion, 110, 100 + 18 + 3));
    EXPECT_EQ(wm->menu->highlighted, 1u);
    fake->clear_log();
    // y 127 is still in row 1, so the highlight does not change and nothing is drawn.
    ASSERT_TRUE(pointer(x::InputEvent::Kind::Motion, 110, 100 + 18 + 9));
    EXPECT_TRUE(fake->requests().empty()) << "the same row is not redrawn";
    // Leaving the menu clears the highlight with a single repaint.
    ASSERT_TRUE(pointer(x::InputEvent::Kind::Motion, 50, 50));
    EXPECT_EQ(wm->menu->highlighted, std::nullopt);
    EXPECT_EQ(count_prefix(fake->requests(), "PutImage"), 1u);
    fake->clear_log();
    ASSERT_TRUE(pointer(x::InputEvent::Kind::ButtonRelease, 110, 120));
    EXPECT_TRUE(wm->menu) << "a release does nothing";
    // y 154 is 54 px down, past the three rows (0 to 53), so the press is outside. The menu closes
    // without running row 1, and the press is handed on.
    ASSERT_TRUE(pointer(x::InputEvent::Kind::ButtonPress, 110, 100 + 3 * 18));
    EXPECT_FALSE(wm->menu);
    EXPECT_TRUE(wm->running);
    EXPECT_EQ(fake->requests().back(), "AllowEvents mode=2 time=0") << "the press is replayed";
}

TEST_F(WmMenuTest, APressOnARowRunsItAfterTheMenuIsClosed) {
    auto r = rows({"a", "Log out"});
    r[1].action = MenuAction::quit();
    open(std::move(r), 100, 100);
    // y 135 is 35 px down, the last pixel of row 1 (18 to 35). So the quit row runs, and the menu
    // is gone as well.
    ASSERT_TRUE(pointer(x::InputEvent::Kind::ButtonPress, 110, 100 + 18 + 17));
    EXPECT_FALSE(wm->menu);
    EXPECT_FALSE(wm->running);
}

// 100 rows of 18 px on a 1024 px monitor: a window of 56 rows that scrolls,
// repainted (and only its rows) as it does.
TEST_F(WmMenuTest, AMenuTallerThanItsMonitorScrollsWithKeysAndWheel) {
    std::vector<std::string> labels;
    for (int i = 0; i < 100; ++i) labels.push_back(fmt::format("row {}", i));
    auto r = rows(labels);
    r[99].action = MenuAction::quit();
    open(std::move(r), 100, 100);
    ASSERT_TRUE(wm->menu);
    // 1024 / 18 is 56.9, so 56 rows fit. The window is 56 × 18 = 1008 px high and is pushed up to
    // y 16.
    EXPECT_EQ(wm->menu->shown, 56u);
    EXPECT_EQ(wm->menu->y, 1024 - 56 * 18);
    const std::string put = fmt::format("PutImage 0x500000 gc=0x500001 {}x1008 at 0,0", wm->menu->width);
    EXPECT_EQ(count_prefix(fake->requests(), put), 1u) << "the window's height, not the menu's";

    // Each step gives an input plus the highlight and first visible row expected after it. Steps
    // run in order, each starting from the state the previous one left.
    struct Step {
        const char* what;
        std::function<Result<void>()> input;
        std::optional<size_t> highlighted;
        size_t first;
    } steps[] = {
        {"End", [&] { return key(KC_END); }, 99, 44},
        {"Home", [&] { return key(KC_HOME); }, 0, 0},
        {"Down past the bottom edge",
         [&] {
             // Down 56 times from row 0 reaches row 56, one past the last shown row 55, so the
             // window scrolls by exactly one.
             for (int i = 0; i < 56; ++i)
                 if (auto d = key(KC_DOWN); !d) return d;
             return Result<void>{};
         },
         56, 1},
        // The wheel under the pointer: the row now under it is highlighted.
        {"wheel down", [&] { return pointer(x::InputEvent::Kind::ButtonPress, 110, int16_t(wm->menu->y + 5), 5); }, 4, 4},
        {"wheel up", [&] { return pointer(x::InputEvent::Kind::ButtonPress, 110, int16_t(wm->menu->y + 5), 4); }, 1, 1},
        {"wheel up at the top", [&] { return pointer(x::InputEvent::Kind::ButtonPress, 110, int16_t(wm->menu->y + 5), 4); }, 0, 0},
        {"wheel up past the top: nothing", [&] { return pointer(x::InputEvent::Kind::ButtonPress, 110, int16_t(wm->menu->y + 5), 4); }, 0, 0},
        {"wheel off the rows keeps the highlight",
         [&] {
             // Each wheel notch moves three rows. Twenty notches would be 60 rows, but first stops
             // at 100 − 56 = 44. The pointer is off the rows, so the highlight stays on row 0.
             for (int i = 0; i < 20; ++i)
                 if (auto d = pointer(x::InputEvent::Kind::ButtonPress, 900, 500, 5); !d) return d;
             return Result<void>{};
         },
         0, 44},
        {"motion maps through the scroll", [&] { return pointer(x::InputEvent::Kind::Motion, 110, int16_t(wm->menu->y + 18 * 55 + 1)); }, 99, 44},
    };
    // Traced: End shows row 99 last, so first is 100 − 56 = 44. The wheel at the top row goes 1 to
    // 4, back to 1, then stops at 0. Motion on window row 55 with first 44 lands on row 99.
    for (const auto& s : steps) {
        fake->clear_log();
        ASSERT_TRUE(s.input()) << s.what;
        ASSERT_TRUE(wm->menu) << s.what << ": the wheel neither picks nor closes";
        EXPECT_EQ(wm->menu->highlighted, s.highlighted) << s.what;
        EXPECT_EQ(wm->menu->first, s.first) << s.what;
    }
    // A press on the bottom row runs the last row.
    ASSERT_TRUE(pointer(x::InputEvent::Kind::ButtonPress, 110, int16_t(wm->menu->y + 18 * 55 + 1)));
    // That press lands on row 55 + 44 = 99, the quit row.
    EXPECT_FALSE(wm->menu);
    EXPECT_FALSE(wm->running);
}

TEST_F(WmMenuTest, SubmenuFromTheKeyboardStartsOnItsFirstRowFromAClickUnderThePointer) {
    // One submenu holding two commands. The root menu shows it with a ▸ marker, and the submenu
    // adds a Back row first, giving three rows.
    wm->config.menu = {{"Games", "", {{"Chess", "chess", {}, std::nullopt}, {"Go", "go", {}, std::nullopt}}, std::nullopt}};
    ASSERT_TRUE(wm->open_root_menu(100, 100));
    ASSERT_EQ(wm->menu->rows[0].label, "Games ▸");
    // Right opens the submenu from the keyboard, with its first row highlighted.
    ASSERT_TRUE(key(KC_RIGHT));
    ASSERT_TRUE(wm->menu);
    EXPECT_EQ(wm->menu->rows[0].label, "◂ Back");
    EXPECT_EQ(wm->menu->highlighted, 0u);
    EXPECT_EQ(wm->menu->x, 108);
    ASSERT_TRUE(key(KC_DOWN));
    ASSERT_TRUE(key(KC_DOWN));
    ASSERT_TRUE(key(KC_DOWN));
    // Three Downs over three rows wrap back to row 0.
    EXPECT_EQ(wm->menu->highlighted, 0u);
    ASSERT_TRUE(key(KC_RETURN));  // Back, to the root menu
    EXPECT_EQ(wm->menu->rows[0].label, "Games ▸");
    EXPECT_EQ(wm->menu->highlighted, 0u);

    ASSERT_TRUE(wm->close_menu());
    ASSERT_TRUE(wm->open_root_menu(300, 300));
    // A click on "Games ▸" opens the submenu at the click, on the row under it.
    ASSERT_TRUE(pointer(x::InputEvent::Kind::ButtonPress, 305, 302));
    ASSERT_TRUE(wm->menu);
    EXPECT_EQ(wm->menu->rows.size(), 3u);
    EXPECT_EQ(wm->menu->highlighted, 0u);
}

TEST_F(WmMenuTest, APathOutOfRangeOpensTheRootMenu) {
    // Neither index exists, so open_path_menu falls back to the root menu rather than failing.
    // With an empty configuration directory, that menu starts with Terminal.
    ASSERT_TRUE(wm->open_path_menu({5, 1}, 10, 10));
    ASSERT_TRUE(wm->menu);
    EXPECT_EQ(wm->menu->rows[0].label, "Terminal");
}

TEST_F(WmMenuTest, AThemeThatCannotBeLinkedWarnsAndKeepsTheConfiguration) {
    std::vector<MenuRow> r{{"missing", std::nullopt, MenuAction::theme("missing")}};
    ::setenv("XDG_CONFIG_HOME", (dir / "no-such" / "file").c_str(), 1);
    fs::create_directories(dir / "no-such");
    {
        std::ofstream f(dir / "no-such" / "file");
    }
    open(std::move(r), 100, 100);
    // Activation still returns success. The failure is only logged, and no "theme set to" line
    // follows.
    ASSERT_TRUE(wm->activate_menu_row(0, 100, 100, false));
    EXPECT_TRUE(logged("halvane::wm::menu could not set theme missing: "));
    EXPECT_FALSE(logged("theme set to"));
}

TEST_F(WmMenuTest, LogoutMenuOpensAtThePointerOnCancel) {
    // The logout menu is placed from QueryPointer, so the fake's pointer decides where it opens.
    fake->pointer.root_x = 400;
    fake->pointer.root_y = 300;
    ASSERT_TRUE(wm->open_logout_menu());
    ASSERT_TRUE(wm->menu);
    EXPECT_EQ(wm->menu->rows[1].label, "Log out of Halvane");
    // Row 0 is highlighted and row 1 is the log-out row. Return on row 0 leaves running untouched.
    EXPECT_EQ(wm->menu->highlighted, 0u);
    ASSERT_TRUE(key(KC_RETURN));
    EXPECT_TRUE(wm->running);
    // When the pointer cannot be queried, no menu opens and the error is returned.
    fake->fail("QueryPointer", FakeConn::x_error(3, "BadWindow"));
    EXPECT_FALSE(wm->open_logout_menu());
    EXPECT_FALSE(wm->menu);
}

TEST_F(WmMenuTest, WindowMenuRowsRunTheirWindowOperations) {
    x::Window w = fake->add_window({0, 24, 100, 100, 400, 300, 0});
    ASSERT_TRUE(wm->manage_window(w));
    // Activation closes the menu, so each row is reached through a freshly opened window menu. An
    // ASSERT failing inside the lambda returns from the lambda only, and the test goes on.
    auto activate = [&](std::string_view label) {
        ASSERT_TRUE(wm->open_window_menu(w, 0, 0));
        ASSERT_TRUE(wm->menu);
        auto& rows = wm->menu->rows;
        auto it = std::find_if(rows.begin(), rows.end(), [&](const MenuRow& r) { return r.label == label; });
        ASSERT_NE(it, rows.end()) << label;
        ASSERT_TRUE(wm->activate_menu_row(size_t(it - rows.begin()), 0, 0, false));
        EXPECT_FALSE(wm->menu);
    };
    // The labels follow state: Maximize becomes Restore, Fullscreen gains a ✓ mark, and Shade
    // becomes Unshade.
    activate("Maximize");
    EXPECT_TRUE(wm->group_of_window(w)->maximized);
    activate("Restore");
    EXPECT_FALSE(wm->group_of_window(w)->maximized);
    activate("Fullscreen");
    EXPECT_TRUE(wm->group_of_window(w)->fullscreen);
    activate("✓ Fullscreen");
    EXPECT_FALSE(wm->group_of_window(w)->fullscreen);
    activate("Shade");
    EXPECT_TRUE(wm->group_of_window(w)->shaded);
    activate("Unshade");
    // Unshade is checked only by its label being found.
    activate("Minimize");
    EXPECT_TRUE(wm->group_of_window(w)->iconified);
}

TEST_F(WmMenuTest, TabRowsMoveDetachAndMerge) {
    x::Window a = fake->add_window({0, 24, 100, 100, 400, 300, 0});
    x::Window b = fake->add_window({0, 24, 300, 100, 400, 300, 0});
    x::Window c = fake->add_window({0, 24, 500, 100, 400, 300, 0});
    for (x::Window w : {a, b, c}) ASSERT_TRUE(wm->manage_window(w));
    // b joins a's group, after a.
    ASSERT_TRUE(wm->merge_window_into(b, a));
    // Labels are matched by prefix, so a row may carry more text after the words given.
    auto run = [&](Result<void> opened, std::string_view label) {
        ASSERT_TRUE(opened);
        ASSERT_TRUE(wm->menu);
        auto& rows = wm->menu->rows;
        auto it = std::find_if(rows.begin(), rows.end(), [&](const MenuRow& r) { return r.label.find(label) == 0; });
        ASSERT_NE(it, rows.end()) << label;
        ASSERT_TRUE(wm->activate_menu_row(size_t(it - rows.begin()), 0, 0, false));
    };
    // a moves past b, and the next row moves it back.
    run(wm->open_tab_menu(a, 0, 0), "Move tab right");
    EXPECT_EQ(wm->group_of_window(a)->windows, (std::vector<x::Window>{b, a}));
    run(wm->open_tab_menu(a, 0, 0), "Move tab left");
    EXPECT_EQ(wm->group_of_window(a)->windows, (std::vector<x::Window>{a, b}));
    // The prefix search picks the merge menu's first row. The result shows a's whole group moving
    // into c's, after c.
    run(wm->open_group_menu(a, WindowOp::MergeGroup, 0, 0), "");
    EXPECT_EQ(wm->group_of_window(c)->windows, (std::vector<x::Window>{c, a, b}));
    // Detaching a leaves it in a group of its own, and b stays with c.
    run(wm->open_tab_menu(a, 0, 0), "Detach this tab");
    EXPECT_EQ(wm->group_of_window(a)->windows, (std::vector<x::Window>{a}));
    EXPECT_EQ(wm->group_of_window(c)->windows, (std::vector<x::Window>{c, b}));
    // None of these operations may report itself as unavailable.
    EXPECT_FALSE(logged("not available yet"));
}

}  // namespace
}  // namespace halvane::wm
