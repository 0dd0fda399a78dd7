// The keyboard: bound keys with Caps Lock and Num Lock, the universal argument
// and its banner, chords, window cycling, reconfigure and a changed keyboard
// mapping, all typed with xdotool.
#include <xcb/xcb.h>

#include <cstdlib>

#include "support/wm_fixture.h"

namespace halvane::e2e {
namespace {

class KeysTest : public WmTest {
protected:
    // Starts the window manager with this [keys] table and waits for its loop.
    void start(std::string_view keys) {
        write_file(x->config_dir() / "keys.toml", std::string("[keys]\n") + std::string(keys));
        x->set_env("HALVANE_LOG", "debug,halvane::wm::input=trace");
        ASSERT_TRUE(x->wait_for_start(x->start_wm()));
        c = x->connect();
        ASSERT_TRUE(c);
    }
    void key(const std::vector<std::string>& keys) {
        std::vector<std::string> argv{"xdotool", "key"};
        argv.insert(argv.end(), keys.begin(), keys.end());
        auto r = x->run(argv);
        EXPECT_EQ(r.status, 0) << r.err;
    }
    bool appears(const fs::path& p) { return wait_until([&] { return fs::exists(p); }); }
    std::string touch(const fs::path& p) { return "spawn:touch " + p.string(); }
};

TEST_F(KeysTest, BoundKeyRunsAlsoWithCapsLockAndNumLock) {
    fs::path file = x->root() / "spawned";
    start("\"Super+Return\" = \"" + touch(file) + "\"\n");
    key({"super+Return"});
    ASSERT_TRUE(appears(file)) << x->log_text();
    EXPECT_TRUE(x->wait_for_log("halvane", "action: Spawn(\"touch " + file.string() + "\")")) << x->log_text();

    for (const char* lock : {"Caps_Lock", "Num_Lock"}) {
        fs::remove(file);
        key({lock});
        key({"super+Return"});
        EXPECT_TRUE(appears(file)) << lock << " on\n" << x->log_text();
        key({lock});
    }
}

TEST_F(KeysTest, ArgumentBannerAndMoveBy) {
    start("\"Super+h\" = \"move-left:1\"\n\"Super+j\" = \"move-down:1\"\n");
    auto [term, frame] = framed_xterm("arg-term");
    ASSERT_NE(frame, 0u);
    ASSERT_TRUE(wait_until([&] { return active_window() == term; })) << x->log_text();
    auto before = geometry_of(c.get(), frame);
    ASSERT_TRUE(before);

    key({"super+u", "4", "2"});
    ASSERT_TRUE(x->wait_for_log("halvane", "showing banner: Super+u 42")) << x->log_text();
    // The red band, 4 px below the top of the screen and centred.
    xcb_window_t root = root_of(c.get());
    auto screen = geometry_of(c.get(), root);
    ASSERT_TRUE(screen);
    EXPECT_TRUE(wait_until([&] { return pixel_at(c.get(), root, int16_t(screen->width / 2), 6) == 0x802020u; }));
    fs::path shot = x->root() / "argument-banner.png";
    ASSERT_TRUE(x->screenshot(shot));
    if (const char* keep = getenv("HALVANE_KEEP_SHOTS"))
        fs::copy_file(shot, fs::path(keep) / shot.filename(), fs::copy_options::overwrite_existing);

    key({"super+h"});
    EXPECT_TRUE(wait_until([&] {
        auto g = geometry_of(c.get(), frame);
        return g && g->x == before->x - 42 && g->y == before->y;
    })) << x->log_text();
    EXPECT_TRUE(x->wait_for_log("halvane", "action: MoveBy { dx: -42, dy: 0 }"));
    // The key that ran hid the banner.
    EXPECT_TRUE(wait_until([&] { return pixel_at(c.get(), root, int16_t(screen->width / 2), 6) != 0x802020u; }));

    // Two presses: 16 times the bound step.
    key({"super+u", "super+u", "super+j"});
    EXPECT_TRUE(wait_until([&] {
        auto g = geometry_of(c.get(), frame);
        return g && g->x == before->x - 42 && g->y == before->y + 16;
    })) << x->log_text();
}

TEST_F(KeysTest, CancelledChordLeavesTheKeyboardWorking) {
    fs::path file = x->root() / "after-chord";
    start("\"Super+Return\" = \"" + touch(file) + "\"\n");
    key({"super+x", "g"});
    EXPECT_TRUE(x->wait_for_log("halvane", "chord cancelled")) << x->log_text();
    EXPECT_TRUE(keyboard_free(c.get()));
    key({"super+Return"});
    EXPECT_TRUE(appears(file)) << x->log_text();
    // An argument that ends in an unbound key gives the keyboard back too.
    key({"super+u", "q"});
    EXPECT_TRUE(x->wait_for_log("halvane", "argument cancelled")) << x->log_text();
    EXPECT_TRUE(keyboard_free(c.get()));
}

// Typed on the keypad with Num Lock on, digits give the argument a number.
// The keypad's 4 and 2 are pressed by the names of what they are without Num
// Lock, so xdotool sends the bare keys as a keyboard does.
TEST_F(KeysTest, KeypadDigitsWithNumLockOnGiveANumber) {
    start("\"Super+h\" = \"move-left:1\"\n");
    auto [term, frame] = framed_xterm("keypad-term");
    ASSERT_NE(frame, 0u);
    ASSERT_TRUE(wait_until([&] { return active_window() == term; })) << x->log_text();
    auto before = geometry_of(c.get(), frame);
    ASSERT_TRUE(before);
    key({"Num_Lock"});
    key({"super+u", "KP_Left", "KP_Down"});
    EXPECT_TRUE(x->wait_for_log("halvane", "showing banner: Super+u 42")) << x->log_text();
    key({"super+h"});
    EXPECT_TRUE(wait_until([&] {
        auto g = geometry_of(c.get(), frame);
        return g && g->x == before->x - 42 && g->y == before->y;
    })) << x->log_text();
    key({"Num_Lock"});
}

// The chord leader held past the repeat delay repeats while the chord waits:
// the repeats change nothing, and the key typed after it completes the chord.
TEST_F(KeysTest, AHeldChordLeaderStillWaitsForItsKey) {
    fs::path file = x->root() / "chorded";
    start("[chords]\nt = \"" + touch(file) + "\"\n");
    ASSERT_EQ(x->run({"xset", "r", "on"}).status, 0);
    ASSERT_EQ(x->run({"xset", "r", "rate", "250", "30"}).status, 0);
    auto r = x->run({"xdotool", "keydown", "super+x", "sleep", "1", "keyup", "super+x"});
    ASSERT_EQ(r.status, 0) << r.err;
    key({"t"});
    EXPECT_TRUE(appears(file)) << x->log_text();
    const std::string log = x->log_text();
    EXPECT_EQ(count_of(log, "chord leader pressed; awaiting continuation"), 1u) << log;
    EXPECT_EQ(count_of(log, "chord cancelled"), 0u) << log;
    // The leader did repeat while it was held.
    EXPECT_GT(count_of(log, "chord leader repeat ignored"), 0u) << log;
    EXPECT_TRUE(keyboard_free(c.get()));
}

TEST_F(KeysTest, NextWindowCyclesTheFocus) {
    start("\"Super+n\" = \"next-window\"\n");
    auto [a, fa] = framed_xterm("cycle-a");
    auto [b, fb] = framed_xterm("cycle-b");
    ASSERT_NE(fa, 0u);
    ASSERT_NE(fb, 0u);
    ASSERT_TRUE(wait_until([&] { return active_window() == b; })) << x->log_text();
    key({"super+n"});
    EXPECT_TRUE(wait_until([&] { return active_window() == a; })) << x->log_text();
    key({"super+n"});
    EXPECT_TRUE(wait_until([&] { return active_window() == b; })) << x->log_text();
}

TEST_F(KeysTest, ReconfigureKeyReloadsTheBindings) {
    fs::path file = x->root() / "after-reload";
    start("\"Super+r\" = \"reconfigure\"\n");
    write_file(x->config_dir() / "keys.toml",
               "[keys]\n\"Super+r\" = \"reconfigure\"\n\"Super+t\" = \"" + touch(file) + "\"\n");
    key({"super+r"});
    ASSERT_TRUE(x->wait_for_log("halvane", "config reloaded")) << x->log_text();
    key({"super+t"});
    EXPECT_TRUE(appears(file)) << x->log_text();
}

// Key table entries that bind nothing, and a named theme that does not load,
// are named on the warnings banner at start-up and after a reload; the
// entries around them still work.
TEST_F(KeysTest, KeyTableTyposAreShownOnTheBanner) {
    fs::path file = x->root() / "still-bound";
    write_file(x->config_dir() / "config.toml", "theme = \"zenburm\"\n");
    start("\"Super+r\" = \"reconfigure\"\n\"Super+Retrun\" = \"spawn:xterm\"\n\"Super+m\" = \"maximise\"\n"
          "\"Super+u\" = \"close\"\n\"Super+t\" = \"" + touch(file) + "\"\n[chords]\nq = \"qiut\"\n");
    const std::string marker = "showing banner: ⚠ Halvane: ";
    ASSERT_TRUE(x->wait_for_log("halvane", marker)) << x->log_text();
    std::string log = x->log_text();
    const std::string shown = log.substr(log.find(marker));
    for (const char* problem : {"theme 'zenburm' not loaded", "keybind 'Super+Retrun' = 'spawn:xterm' ignored",
                                "keybind 'Super+m' = 'maximise' ignored: unknown action",
                                "keybind 'Super+u' never runs: argument-key 'Super+u' takes that key",
                                "chord 'q' = 'qiut' ignored: unknown action"})
        EXPECT_NE(shown.find(problem), std::string::npos) << problem << "\n" << shown;
    xcb_window_t root = root_of(c.get());
    auto screen = geometry_of(c.get(), root);
    ASSERT_TRUE(screen);
    EXPECT_TRUE(wait_until([&] { return pixel_at(c.get(), root, int16_t(screen->width / 2), 6) == 0x802020u; }));
    key({"super+t"});
    EXPECT_TRUE(appears(file)) << x->log_text();

    // A new typo after a reload is shown; the mended ones are gone.
    write_file(x->config_dir() / "config.toml", "");
    write_file(x->config_dir() / "keys.toml", "[keys]\n\"Super+r\" = \"reconfigure\"\n\"Super+Shift+Entre\" = \"close\"\n");
    key({"super+r"});
    ASSERT_TRUE(x->wait_for_log("halvane", "showing banner: ⚠ Halvane: keybind 'Super+Shift+Entre' = 'close' ignored"))
        << x->log_text();
    log = x->log_text();
    EXPECT_EQ(log.find("maximise", log.rfind(marker)), std::string::npos) << log;
}

// A key moved to another key code by a new keyboard mapping stays bound.
TEST_F(KeysTest, ChangedKeyboardMappingIsReadAgain) {
    fs::path file = x->root() / "remapped";
    start("\"Super+F5\" = \"" + touch(file) + "\"\n");
    std::string map = x->output({"xmodmap", "-pke"});
    // Swap F5 and F6 between their key codes.
    auto code_of = [&](std::string_view sym) -> std::string {
        std::string needle = std::string(" = ") + std::string(sym) + " ";
        auto at = map.find(needle);
        if (at == std::string::npos) return {};
        auto start = map.rfind("keycode", at);
        return map.substr(start + 8, at - start - 8);
    };
    std::string f5 = code_of("F5"), f6 = code_of("F6");
    ASSERT_FALSE(f5.empty());
    ASSERT_FALSE(f6.empty());
    auto r = x->run({"xmodmap", "-e", "keycode " + f5 + " = F6", "-e", "keycode " + f6 + " = F5"});
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_TRUE(x->wait_for_log("halvane", "keyboard mapping changed")) << x->log_text();
    key({"super+F5"});
    EXPECT_TRUE(appears(file)) << x->log_text();
}

}  // namespace
}  // namespace halvane::e2e
