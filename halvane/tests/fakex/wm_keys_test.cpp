// The key road's requests: the keyboard grab and its release for chords and
// the argument, the grabs of a rebuild, and the banner.
#include <cairo.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "log.h"
#include "support/fake_wm.h"
#include "support/trace.h"
#include "wm/wm.h"
#include "x/fake_conn.h"

namespace halvane::wm {
namespace {

using halvane::testing::count_prefix;
using halvane::testing::in_order;
using x::FakeConn;

constexpr uint16_t SUPER = 0x40, LOCK = 0x02, MOD2 = 0x10;
constexpr uint8_t LEADER = 53, ARGUMENT = 30, Q = 24;

class WmKeysTest : public FakeWmTest {
protected:
    void SetUp() override {
        FakeWmTest::SetUp();
        log::set_filter("trace");
        // The fake keyboard has no key symbols: bind by key code.
        wm->chord_leader = KeyCombo{SUPER, LEADER};
        wm->argument_key = KeyCombo{SUPER, ARGUMENT};
    }
    Result<void> press(uint8_t code, uint16_t state) {
        x::InputEvent ev;
        ev.kind = x::InputEvent::Kind::KeyPress;
        ev.detail = code;
        ev.state = state;
        return wm->handle_event(ev);
    }
};

TEST_F(WmKeysTest, LeaderTakesTheKeyboardAndTheNextKeyGivesItBack) {
    ASSERT_TRUE(press(LEADER, SUPER | LOCK | MOD2));
    EXPECT_EQ(fake->requests(), (std::vector<std::string>{
                                    "GrabKeyboard 0x100 owner_events=false time=0 pointer=Async keyboard=Async",
                                    "AllowEvents mode=3 time=0",
                                }));
    EXPECT_EQ(wm->input_mode, InputMode::Chord);
    EXPECT_TRUE(logged("chord leader pressed; awaiting continuation"));

    fake->clear_log();
    ASSERT_TRUE(press(Q, 0));
    EXPECT_EQ(fake->requests(), (std::vector<std::string>{"UngrabKeyboard time=0"}));
    EXPECT_EQ(wm->input_mode, InputMode::Idle);
    EXPECT_TRUE(logged("chord cancelled"));
}

// A refused grab still lets the frozen keyboard go, and nothing is pending.
TEST_F(WmKeysTest, RefusedGrabStillThawsTheKeyboard) {
    fake->fail("GrabKeyboard", FakeConn::x_error(1, "AlreadyGrabbed"));
    ASSERT_TRUE(press(ARGUMENT, SUPER));
    EXPECT_TRUE(in_order(fake->requests(), {"GrabKeyboard", "AllowEvents mode=3 time=0"}));
    EXPECT_EQ(wm->input_mode, InputMode::Idle);
    EXPECT_EQ(wm->argument.mode, UniversalArgument::Mode::None);
    EXPECT_TRUE(logged("keyboard grab for chord/argument refused: AlreadyGrabbed"));
}

// An open menu takes every key, the leader too; the keyboard the leader's
// passive grab froze must still be let go, once.
TEST_F(WmKeysTest, OpenMenuTakingTheLeaderThawsTheKeyboard) {
    wm->menu = Menu{};
    ASSERT_TRUE(press(LEADER, SUPER));
    EXPECT_EQ(count_prefix(fake->requests(), "AllowEvents mode=3"), 1u);
    EXPECT_EQ(count_prefix(fake->requests(), "GrabKeyboard"), 0u);
    EXPECT_EQ(wm->input_mode, InputMode::Idle);
}

// A rebuild while a chord or an argument holds the keyboard gives it back
// before the key grabs are made again.
TEST_F(WmKeysTest, ReconfigureReleasesAPendingKeyboard) {
    ASSERT_TRUE(press(ARGUMENT, SUPER));
    ASSERT_EQ(wm->input_mode, InputMode::Argument);
    fake->clear_log();
    ASSERT_TRUE(wm->reconfigure());
    EXPECT_TRUE(in_order(fake->requests(), {"UngrabKeyboard time=0", "UngrabKey 0x100 key=0 modifiers=0x8000"}));
    EXPECT_EQ(wm->input_mode, InputMode::Idle);
    EXPECT_EQ(wm->argument.mode, UniversalArgument::Mode::None);
    EXPECT_TRUE(logged("config reloaded (slits, keybindings, corners, theme re-applied)"));

    // With nothing pending there is nothing to give back.
    fake->clear_log();
    ASSERT_TRUE(wm->reconfigure());
    EXPECT_EQ(count_prefix(fake->requests(), "UngrabKeyboard"), 0u);
}

// Reconfigure takes the new border colours at once: the focused frame in the
// focused colour, every other frame in the plain one, then the new bindings.
TEST_F(WmKeysTest, ReconfigureRecoloursEveryFrame) {
    const x::Window a = managed({0, 24, 100, 50, 400, 300, 0});
    const x::Window b = managed({0, 24, 600, 50, 400, 300, 0});
    ASSERT_TRUE(wm->focus_window(b, FocusCause::Activation));
    std::filesystem::create_directories(dir / "halvane");
    std::ofstream(dir / "halvane" / "config.toml") << "border-color = \"#112233\"\nborder-color-focused = \"#445566\"\n";
    fake->clear_log();
    ASSERT_TRUE(wm->reconfigure());
    EXPECT_TRUE(in_order(fake->requests(), {
                                               "UngrabKey 0x100",
                                               "ChangeWindowAttributes " + hex(frame_of(a)) + " background_pixel=0x112233",
                                               "ClearArea",
                                               "ChangeWindowAttributes " + hex(frame_of(b)) + " background_pixel=0x445566",
                                           }) ||
                in_order(fake->requests(), {
                                               "UngrabKey 0x100",
                                               "ChangeWindowAttributes " + hex(frame_of(b)) + " background_pixel=0x445566",
                                               "ClearArea",
                                               "ChangeWindowAttributes " + hex(frame_of(a)) + " background_pixel=0x112233",
                                           }));
    EXPECT_EQ(wm->config.border_color, 0x112233u);
}

// The pager follows `pager` before the grabs are made again; the root takes
// the new desktop colour after the frames, unless a background image is in
// force.
TEST_F(WmKeysTest, ReconfigureSetsPagerThenGrabsThenFramesThenRoot) {
    const x::Window a = managed({0, 24, 100, 50, 400, 300, 0});
    const auto config = dir / "halvane" / "config.toml";
    std::filesystem::create_directories(config.parent_path());
    ASSERT_TRUE(wm->reconfigure());
    ASSERT_EQ(wm->pager_windows.size(), 1u);
    const x::Window strip = wm->pager_windows[0].window;

    std::ofstream(config) << "pager = false\ndesktop-color = \"#203040\"\n";
    fake->clear_log();
    ASSERT_TRUE(wm->reconfigure());
    EXPECT_TRUE(wm->pager_windows.empty());
    EXPECT_TRUE(in_order(fake->requests(), {
                                               "DestroyWindow " + hex(strip),
                                               "UngrabKey 0x100",
                                               "ChangeWindowAttributes " + hex(frame_of(a)) + " background_pixel=",
                                               "ChangeWindowAttributes 0x100 background_pixel=0x203040",
                                           }))
        << ::testing::PrintToString(fake->requests());

    // An image in force stays on the root.
    const auto png = dir / "wall.png";
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 4, 4);
    ASSERT_EQ(cairo_surface_write_to_png(surface, png.c_str()), CAIRO_STATUS_SUCCESS);
    cairo_surface_destroy(surface);
    std::ofstream(config) << "pager = true\ndesktop-color = \"#405060\"\n[workspaces]\nbackgrounds = [\""
                          << png.string() << "\"]\n";
    fake->clear_log();
    ASSERT_TRUE(wm->reconfigure());
    ASSERT_EQ(wm->pager_windows.size(), 1u);
    EXPECT_TRUE(in_order(fake->requests(), {"CreateWindow " + hex(wm->pager_windows[0].window), "MapWindow",
                                            "ChangeWindowAttributes 0x100 background_pixmap=", "UngrabKey 0x100"}))
        << ::testing::PrintToString(fake->requests());
    EXPECT_EQ(count_prefix(fake->requests(), "ChangeWindowAttributes 0x100 background_pixel"), 0u);
}

// A reload with a problem shows it in the banner; a clean one hides it.
TEST_F(WmKeysTest, ReconfigureShowsTheWarningsOrHidesTheBanner) {
    ASSERT_TRUE(wm->create_banner_window());
    const auto config = dir / "halvane" / "config.toml";
    std::filesystem::create_directories(config.parent_path());
    std::ofstream(config) << "border-width = \"wide\"\n";
    ASSERT_TRUE(wm->reconfigure());
    ASSERT_TRUE(wm->banner_text);
    EXPECT_TRUE(wm->banner_text->starts_with("⚠ Halvane: ")) << *wm->banner_text;
    EXPECT_NE(wm->banner_text->find("border-width"), std::string::npos) << *wm->banner_text;

    std::ofstream(config) << "border-width = 3\n";
    fake->clear_log();
    ASSERT_TRUE(wm->reconfigure());
    EXPECT_EQ(wm->banner_text, std::nullopt);
    EXPECT_EQ(count_prefix(fake->requests(), "UnmapWindow " + hex(wm->banner_window)), 1u);
    EXPECT_EQ(wm->config.border_width, 3u);
}

// The server reports a mapping change also when the keymap stays the same
// (XTEST after a real keyboard): a pending chord survives it.
TEST_F(WmKeysTest, UnchangedMappingKeepsTheGrabsAndAPendingChord) {
    ASSERT_TRUE(press(LEADER, SUPER));
    fake->clear_log();
    ASSERT_TRUE(wm->handle_event(x::MappingNotifyEvent{x::mapping::KEYBOARD, 8, 248}));
    EXPECT_EQ(fake->requests(), (std::vector<std::string>{"ReadKeymap xkb"}));
    EXPECT_EQ(wm->input_mode, InputMode::Chord);
}

TEST_F(WmKeysTest, EmptyKeyTableGrabsOnlyTheLeaderAndTheArgumentKey) {
    wm->keys.clear();
    ASSERT_TRUE(wm->grab_keys());
    auto requests = fake->requests();
    EXPECT_EQ(count_prefix(requests, "GrabKey "), 8u);
    EXPECT_EQ(count_prefix(requests, "GrabKey 0x100 key=53 modifiers=0x40 "), 1u);
    EXPECT_EQ(count_prefix(requests, "GrabKey 0x100 key=53 modifiers=0x52 "), 1u);
    for (const auto& r : requests) EXPECT_TRUE(r.ends_with("keyboard=Sync")) << r;
}

// Each repetition under an argument is an action run of its own.
TEST_F(WmKeysTest, ArgumentRepeatsTheActionWithALogLineEach) {
    ASSERT_TRUE(wm->run_with_argument(*Action::parse("next-tab"), UniversalArgument::presses(1)));
    EXPECT_EQ(std::count(log_lines.begin(), log_lines.end(), "action: NextTab"), 4);
    log_lines.clear();
    ASSERT_TRUE(wm->run_with_argument(*Action::parse("move-left:5"), UniversalArgument::digits(100)));
    EXPECT_TRUE(logged("action: MoveBy { dx: -100, dy: 0 }"));
}

TEST_F(WmKeysTest, BannerIsPlacedPaintedShownAndHidden) {
    ASSERT_TRUE(wm->refresh_monitors());
    ASSERT_TRUE(wm->create_banner_window());
    fake->clear_log();
    ASSERT_TRUE(wm->show_banner("Super+u 42"));
    const auto id = fmt::format("0x{:x}", wm->banner_window);
    EXPECT_TRUE(in_order(fake->requests(), {
                                               "ConfigureWindow " + id + " x=",
                                               "GetGeometry " + id,
                                               "PutImage " + id,
                                               "MapWindow " + id,
                                           }));
    // Above the frames since it was made, never raised over other clients.
    EXPECT_EQ(count_prefix(fake->requests(), "ConfigureWindow " + id + " sibling"), 0u);
    EXPECT_TRUE(logged("showing banner: Super+u 42"));
    EXPECT_EQ(wm->banner_text, "Super+u 42");

    // A key press hides it; the next one finds nothing to hide.
    fake->clear_log();
    ASSERT_TRUE(press(Q, 0));
    EXPECT_EQ(fake->requests(), (std::vector<std::string>{"UnmapWindow " + id}));
    EXPECT_FALSE(wm->banner_text);
    fake->clear_log();
    ASSERT_TRUE(press(Q, 0));
    EXPECT_TRUE(fake->requests().empty());
}

// The readout shows a terminal's size in cells; motion that keeps the label
// only moves it.
TEST_F(WmKeysTest, SizeReadoutRepaintsOnlyANewLabel) {
    ASSERT_TRUE(wm->create_size_readout());
    Client term;
    term.size_hints = icccm::SizeHints{};
    term.size_hints->increment = icccm::SizeHints::Pair{8, 16};
    term.size_hints->base = icccm::SizeHints::Pair{4, 4};
    wm->clients.emplace(0x500, term);
    // No group: counted as bordered (2) with a title bar (20) and bottom grips (8).
    const Rect frame{100, 100, 648, 418};
    fake->clear_log();
    ASSERT_TRUE(wm->show_size_readout(0x500, frame));
    EXPECT_EQ(wm->readout_text, "80 x 24");
    const auto id = fmt::format("0x{:x}", wm->readout_window);
    EXPECT_TRUE(in_order(fake->requests(), {"ConfigureWindow " + id, "MapWindow " + id, "PutImage " + id}));

    fake->clear_log();
    ASSERT_TRUE(wm->show_size_readout(0x500, Rect{110, 100, 648, 418}));
    EXPECT_EQ(count_prefix(fake->requests(), "ConfigureWindow " + id), 1u);
    EXPECT_EQ(count_prefix(fake->requests(), "MapWindow"), 0u);
    EXPECT_EQ(count_prefix(fake->requests(), "PutImage"), 0u);

    fake->clear_log();
    ASSERT_TRUE(wm->show_size_readout(0x500, Rect{100, 100, 656, 418}));
    EXPECT_EQ(wm->readout_text, "81 x 24");
    EXPECT_EQ(count_prefix(fake->requests(), "PutImage"), 1u);

    ASSERT_TRUE(wm->hide_size_readout());
    EXPECT_FALSE(wm->readout_text);
    // Not a managed window: nothing.
    fake->clear_log();
    ASSERT_TRUE(wm->show_size_readout(0x501, frame));
    EXPECT_TRUE(fake->requests().empty());
}

}  // namespace
}  // namespace halvane::wm
