// Keys on the user's keyboard layout: bindings by any key symbol, on whatever
// level and group of a key it sits (of two, three or four groups), set before
// the start or after it, the universal argument's digits as the layout types
// them, send: typing a letter of another group, and a menu's letter keys as
// the active group types them. Keys are pressed by key code through XTEST, as
// a keyboard sends them, and the XKB group is checked before each press.
#include <xcb/xcb.h>
// xkb.h names a field `explicit`, which C++ reserves.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit
#include <xcb/xtest.h>

#include <X11/keysym.h>

#include <cstdlib>
#include <memory>
#include <regex>
#include <set>

#include <fmt/format.h>

#include "support/wm_fixture.h"

namespace halvane::e2e {
namespace {

constexpr uint32_t XK_CYRILLIC_ES = 0x6d3;

class LayoutsTest : public WmTest {
protected:
    void setxkbmap(const std::vector<std::string>& args) {
        std::vector<std::string> argv{"setxkbmap"};
        argv.insert(argv.end(), args.begin(), args.end());
        auto r = x->run(argv);
        ASSERT_EQ(r.status, 0) << r.err;
    }
    // Starts the window manager with this keys.toml and waits for its loop.
    void start(std::string_view keys_toml) {
        write_file(x->config_dir() / "keys.toml", std::string(keys_toml));
        x->set_env("HALVANE_LOG", "debug,halvane::wm::input=trace");
        ASSERT_TRUE(x->wait_for_start(x->start_wm()));
        c = x->connect();
        ASSERT_TRUE(c);
        xkb = x->connect();
        ASSERT_TRUE(xkb);
        std::unique_ptr<xcb_xkb_use_extension_reply_t, decltype(&free)> used(
            xcb_xkb_use_extension_reply(xkb.get(), xcb_xkb_use_extension(xkb.get(), 1, 0), nullptr), &free);
        ASSERT_TRUE(used && used->supported);
    }
    // The lowest key code carrying the symbol in any column; 0 for none.
    xcb_keycode_t code_of(uint32_t sym) {
        const xcb_setup_t* setup = xcb_get_setup(c.get());
        const uint8_t first = setup->min_keycode, count = uint8_t(setup->max_keycode - first + 1);
        std::unique_ptr<xcb_get_keyboard_mapping_reply_t, decltype(&free)> r(
            xcb_get_keyboard_mapping_reply(c.get(), xcb_get_keyboard_mapping(c.get(), first, count), nullptr), &free);
        if (!r) return 0;
        const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(r.get());
        const int per = r->keysyms_per_keycode;
        for (int k = 0; k < count; ++k)
            for (int col = 0; col < per; ++col)
                if (syms[k * per + col] == sym) return xcb_keycode_t(first + k);
        return 0;
    }
    // The key carrying the first symbol on its first level: the layout holds.
    bool layout_has(uint32_t first, xcb_keycode_t code) {
        return wait_until([&] { return code_of(first) == code; });
    }
    uint8_t group() {
        std::unique_ptr<xcb_xkb_get_state_reply_t, decltype(&free)> r(
            xcb_xkb_get_state_reply(xkb.get(), xcb_xkb_get_state(xkb.get(), XCB_XKB_ID_USE_CORE_KBD), nullptr), &free);
        return r ? r->group : 0xff;
    }
    void lock_group(uint8_t g) {
        xcb_xkb_latch_lock_state(xkb.get(), XCB_XKB_ID_USE_CORE_KBD, 0, 0, 1, g, 0, 0, 0);
        xcb_flush(xkb.get());
        ASSERT_TRUE(wait_until([&] { return group() == g; })) << int(group());
    }
    // Presses the modifiers and the key, then lets them go, by key code; once
    // it returns the manager has handled them.
    void press(std::initializer_list<uint32_t> modifiers, xcb_keycode_t key) {
        ASSERT_NE(key, 0);
        std::vector<xcb_keycode_t> held;
        for (uint32_t m : modifiers) {
            held.push_back(code_of(m));
            ASSERT_NE(held.back(), 0) << m;
        }
        for (xcb_keycode_t m : held) xcb_test_fake_input(c.get(), XCB_KEY_PRESS, m, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(c.get(), XCB_KEY_PRESS, key, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(c.get(), XCB_KEY_RELEASE, key, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        for (auto m = held.rbegin(); m != held.rend(); ++m)
            xcb_test_fake_input(c.get(), XCB_KEY_RELEASE, *m, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        handled_by_wm(c.get());
    }
    bool on_desktop(xcb_window_t w, uint32_t index) {
        return wait_until([&] { return property_u32(c.get(), w, "_NET_WM_DESKTOP") == std::vector<uint32_t>{index}; });
    }
    bool showing_desktop(uint32_t index) {
        return wait_until(
            [&] { return property_u32(c.get(), root(), "_NET_CURRENT_DESKTOP") == std::vector<uint32_t>{index}; });
    }
    xcb_window_t focused_xterm(std::string_view title) {
        auto [term, frame] = framed_xterm(title);
        EXPECT_NE(frame, 0u);
        EXPECT_TRUE(wait_until([&] { return active_window() == term; })) << x->log_text();
        return term;
    }

    // In each group: the chord leader Super+x then w opens the window list
    // (Escape closes it), and Super+Shift and the key carrying c close a
    // focused xterm.
    void chord_and_close(std::initializer_list<uint8_t> groups, std::string_view name) {
        const xcb_keycode_t c_key = code_of('c');
        for (uint8_t g : groups) {
            SCOPED_TRACE(fmt::format("{} group {}", name, g + 1));
            const xcb_window_t term = focused_xterm(fmt::format("{}-{}", name, g));
            lock_group(g);
            const size_t lists = count_of(x->log_text(), "action: WindowList");
            std::set<xcb_window_t> before;
            for (const Popup& p : shown_popups(c.get())) before.insert(p.window);
            press({XK_Super_L}, code_of('x'));
            press({}, code_of('w'));
            ASSERT_TRUE(wait_until([&] { return count_of(x->log_text(), "action: WindowList") == lists + 1; }))
                << x->log_text();
            xcb_window_t menu = 0;
            EXPECT_TRUE(wait_until([&] {
                for (const Popup& p : shown_popups(c.get()))
                    if (!before.contains(p.window)) menu = p.window;
                return menu != 0;
            })) << x->log_text();
            // Escape closes it, and gives the keyboard back.
            press({}, code_of(XK_Escape));
            EXPECT_TRUE(wait_until([&] { return !viewable(c.get(), menu); })) << x->log_text();

            ASSERT_EQ(group(), g);
            ASSERT_TRUE(wait_until([&] { return active_window() == term; })) << x->log_text();
            press({XK_Super_L, XK_Shift_L}, c_key);
            EXPECT_TRUE(wait_until([&] { return !exists(c.get(), term); })) << x->log_text();
        }
    }

    XcbPtr xkb;
};

// AZERTY types é on the key marked 2, and 2 with Shift. "Super+2" binds
// Super and that key, as the key is marked, and Super+Shift and it, the level
// 2 sits on; "Super+3" likewise.
TEST_F(LayoutsTest, FrenchSetBeforeTheStartBindsTheDigitKeys) {
    setxkbmap({"fr"});
    start("[keys]\n\"Super+2\" = \"move-to-desktop:2\"\n\"Super+3\" = \"move-to-desktop:3\"\n");
    ASSERT_TRUE(layout_has(XK_eacute, code_of('2'))) << "not an AZERTY layout";
    const xcb_window_t term = focused_xterm("fr-before");
    press({XK_Super_L}, code_of('2'));
    EXPECT_TRUE(on_desktop(term, 1)) << x->log_text();
    ASSERT_EQ(x->run({"wmctrl", "-i", "-a", std::to_string(term)}).status, 0);
    ASSERT_TRUE(wait_until([&] { return active_window() == term; })) << x->log_text();
    press({XK_Super_L, XK_Shift_L}, code_of('3'));
    EXPECT_TRUE(on_desktop(term, 2)) << x->log_text();
    EXPECT_EQ(count_of(x->log_text(), "no keycode for that keysym"), 0u) << x->log_text();
}

// A session's start-up script sets the layout after the manager started: the
// keys are bound again on the new one.
TEST_F(LayoutsTest, FrenchSetAfterTheStartBindsTheDigitKeys) {
    start("[keys]\n\"Super+2\" = \"move-to-desktop:2\"\n");
    const xcb_window_t term = focused_xterm("fr-after");
    setxkbmap({"fr"});
    ASSERT_TRUE(layout_has(XK_eacute, code_of('2'))) << "not an AZERTY layout";
    ASSERT_TRUE(x->wait_for_log("halvane", "keyboard mapping changed")) << x->log_text();
    // The line comes before the new grabs: once this returns they are made.
    handled_by_wm(c.get());
    press({XK_Super_L}, code_of('2'));
    EXPECT_TRUE(on_desktop(term, 1)) << x->log_text();
}

// Any X key name binds, and the character it stands for as well.
TEST_F(LayoutsTest, FrenchKeysBindByTheirOwnSymbols) {
    setxkbmap({"fr"});
    start("[keys]\n\"Super+eacute\" = \"move-to-desktop:3\"\n\"Super+è\" = \"move-to-desktop:4\"\n");
    const xcb_window_t term = focused_xterm("fr-eacute");
    press({XK_Super_L}, code_of(XK_eacute));
    EXPECT_TRUE(on_desktop(term, 2)) << x->log_text();
    ASSERT_EQ(x->run({"wmctrl", "-i", "-a", std::to_string(term)}).status, 0);
    ASSERT_TRUE(wait_until([&] { return active_window() == term; })) << x->log_text();
    press({XK_Super_L}, code_of(XK_egrave));
    EXPECT_TRUE(on_desktop(term, 3)) << x->log_text();
    EXPECT_EQ(count_of(x->log_text(), "unparseable"), 0u) << x->log_text();
}

// The universal argument takes the digits a French user types: Shift and the
// key marked 3.
TEST_F(LayoutsTest, FrenchDigitsTypedWithShiftGiveTheArgument) {
    setxkbmap({"fr"});
    start("[keys]\n\"Super+F1\" = \"desktop:1\"\n");
    ASSERT_TRUE(layout_has(XK_quotedbl, code_of('3'))) << "not an AZERTY layout";
    press({XK_Super_L}, code_of('u'));
    press({XK_Shift_L}, code_of('3'));
    ASSERT_TRUE(x->wait_for_log("halvane", "showing banner: Super+u 3")) << x->log_text();
    press({XK_Super_L}, code_of(XK_F1));
    EXPECT_TRUE(showing_desktop(2)) << x->log_text();
}

// A binding no key of the keyboard carries is named on the warnings banner;
// after a change of layout that carries it, it binds.
TEST_F(LayoutsTest, ABindingOnNoKeyIsShownAndBindsOnceALayoutHasIt) {
    fs::path file = x->root() / "eacute";
    start("[keys]\n\"Super+eacute\" = \"spawn:touch " + file.string() + "\"\n");
    EXPECT_TRUE(x->wait_for_log("halvane", "keybind 'Super+eacute' = 'spawn:touch " + file.string() +
                                               "' ignored: no key of this keyboard carries it"))
        << x->log_text();
    setxkbmap({"fr"});
    ASSERT_TRUE(layout_has(XK_eacute, code_of('2'))) << "not an AZERTY layout";
    ASSERT_TRUE(x->wait_for_log("halvane", "keyboard mapping changed")) << x->log_text();
    // The line comes before the new grabs: once this returns they are made.
    handled_by_wm(c.get());
    press({XK_Super_L}, code_of(XK_eacute));
    EXPECT_TRUE(wait_until([&] { return fs::exists(file); })) << x->log_text();
}

// Scroll Lock put on a modifier of its own and turned on stops no binding.
TEST_F(LayoutsTest, ScrollLockOnAModifierOfItsOwnStopsNoBinding) {
    fs::path file = x->root() / "scrolled";
    auto r = x->run({"xmodmap", "-e", "add mod3 = Scroll_Lock"});
    ASSERT_EQ(r.status, 0) << r.err;
    start("[keys]\n\"Super+Return\" = \"spawn:touch " + file.string() + "\"\n");
    press({}, code_of(XK_Scroll_Lock));
    std::unique_ptr<xcb_xkb_get_state_reply_t, decltype(&free)> state(
        xcb_xkb_get_state_reply(xkb.get(), xcb_xkb_get_state(xkb.get(), XCB_XKB_ID_USE_CORE_KBD), nullptr), &free);
    ASSERT_TRUE(state);
    ASSERT_TRUE(state->lockedMods & XCB_MOD_MASK_3) << "Scroll Lock is not on Mod3";
    press({XK_Super_L}, code_of(XK_Return));
    EXPECT_TRUE(wait_until([&] { return fs::exists(file); })) << x->log_text();
    press({}, code_of(XK_Scroll_Lock));
}

// Russian first, US second: the letter keys' first symbols are Cyrillic. The
// key carrying c closes with Super+Shift, and the chord leader Super+x then w
// opens the window list, in either group.
TEST_F(LayoutsTest, RussianAndUsBindTheLetterKeysInBothGroups) {
    setxkbmap({"-layout", "ru,us"});
    start("[keys]\n\"Super+Shift+c\" = \"close\"\n[chords]\nw = \"window-list\"\n");
    ASSERT_TRUE(layout_has(XK_CYRILLIC_ES, code_of('c'))) << "not a Russian layout first";
    chord_and_close({0, 1}, "ru-us");
}

// The Latin group third (Ukrainian, Russian, US) or fourth: the letter keys
// bind in every group, the first as well.
TEST_F(LayoutsTest, ALatinThirdOrFourthGroupBindsTheLetterKeysInEveryGroup) {
    setxkbmap({"-layout", "ua,ru,us"});
    start("[keys]\n\"Super+Shift+c\" = \"close\"\n[chords]\nw = \"window-list\"\n");
    ASSERT_TRUE(layout_has(XK_CYRILLIC_ES, code_of('c'))) << "not a Cyrillic layout first";
    chord_and_close({0, 2}, "ua-ru-us");
    if (HasFatalFailure()) return;
    EXPECT_EQ(count_of(x->log_text(), "no keycode for that keysym"), 0u) << x->log_text();
    EXPECT_EQ(count_of(x->log_text(), "unresolved"), 0u) << x->log_text();

    const size_t changes = count_of(x->log_text(), "keyboard mapping changed");
    setxkbmap({"-layout", "ru,ua,by,us"});
    ASSERT_TRUE(wait_until([&] { return count_of(x->log_text(), "keyboard mapping changed") > changes; }))
        << x->log_text();
    // The line comes before the new grabs: once this returns they are made.
    handled_by_wm(c.get());
    chord_and_close({3}, "ru-ua-by-us");
}

// A group switch on Alt+Shift (grp:alt_shift_toggle) pressed between the
// chord leader and its key: Shift with Alt held types ISO_Next_Group, a
// modifier key like the others, and the chord goes on in the new group.
TEST_F(LayoutsTest, AGroupSwitchBetweenTheLeaderAndItsKeyKeepsTheChord) {
    setxkbmap({"-layout", "ru,us", "-option", "grp:alt_shift_toggle"});
    start("[chords]\nw = \"window-list\"\n");
    ASSERT_TRUE(layout_has(XK_CYRILLIC_ES, code_of('c'))) << "not a Russian layout first";
    ASSERT_NE(code_of(XK_ISO_Next_Group), 0) << "no group switch on Alt+Shift";
    ASSERT_EQ(group(), 0);
    press({XK_Super_L}, code_of('x'));
    press({XK_Alt_L}, code_of(XK_Shift_L));
    ASSERT_TRUE(wait_until([&] { return group() == 1; })) << "Alt+Shift switched no group";
    press({}, code_of('w'));
    EXPECT_TRUE(wait_until([&] { return count_of(x->log_text(), "action: WindowList") == 1; })) << x->log_text();
    EXPECT_EQ(count_of(x->log_text(), "chord cancelled"), 0u) << x->log_text();
    press({}, code_of(XK_Escape));
}

// On a US keyboard's keypad KP_1 is KP_End's key with Num Lock on: a binding
// of KP_End keeps its key beside one of KP_1, which the grabs cannot tell
// apart from it. The table is read in the order of its texts: KP_1's binding
// (Win sorts after Super) comes last.
TEST_F(LayoutsTest, TheKeypadsOwnSymbolKeepsItsKeyBesideItsNumLockDigit) {
    start("[keys]\n\"Super+KP_End\" = \"close\"\n\"Win+KP_1\" = \"kill\"\n");
    const xcb_window_t term = focused_xterm("keypad");
    press({XK_Super_L}, code_of(XK_KP_End));
    EXPECT_TRUE(wait_until([&] { return !exists(c.get(), term); })) << x->log_text();
    EXPECT_EQ(count_of(x->log_text(), "action: Close"), 1u) << x->log_text();
    EXPECT_EQ(count_of(x->log_text(), "action: Kill"), 0u) << x->log_text();
}

// send: types a Latin letter with the group that carries it locked while the
// key is down, and the user's group comes back after it.
TEST_F(LayoutsTest, SendTypesALetterOfTheSecondGroup) {
    setxkbmap({"-layout", "ru,us"});
    start("[keys]\n\"Super+F2\" = \"send:Control+c\"\n");
    ASSERT_TRUE(layout_has(XK_CYRILLIC_ES, code_of('c'))) << "not a Russian layout first";
    const fs::path events = x->root() / "send-ru-us.xev";
    x->start({"sh", "-c", "exec stdbuf -oL xev -event keyboard -name send-ru-us > " + events.string()});
    auto [target, frame] = framed("send-ru-us");
    ASSERT_NE(frame, 0u);
    ASSERT_TRUE(wait_until([&] { return active_window() == target; })) << x->log_text();
    ASSERT_EQ(group(), 0);

    press({XK_Super_L}, code_of(XK_F2));
    ASSERT_TRUE(x->wait_for_log("halvane", "action: SendKeys(\"Control+c\")")) << x->log_text();
    // c with Control, in the second group, on the key that carries it.
    static const std::regex control_c(
        "KeyPress event[^\\n]*\\n[^\\n]*\\n\\s*state 0x([0-9a-f]+), keycode (\\d+) \\(keysym 0x63, c\\)");
    std::smatch m;
    std::string seen;
    EXPECT_TRUE(wait_until([&] {
        seen = read_file(events);
        return std::regex_search(seen, m, control_c);
    })) << seen << x->log_text();
    if (!m.empty()) {
        EXPECT_EQ(std::stoul(m[1].str(), nullptr, 16), 0x2004u) << "Control in the second group";
        EXPECT_EQ(std::stoi(m[2].str()), code_of('c'));
    }
    EXPECT_EQ(count_of(x->log_text(), "send: no keycode"), 0u) << x->log_text();
    EXPECT_TRUE(wait_until([&] { return group() == 0; })) << "the user's group is not back";
}

// The menu's letter keys jump to the row of what the key types in the active
// group: with US active the key carrying c, not its Cyrillic symbol.
TEST_F(LayoutsTest, AMenuLetterIsWhatTheKeyTypesInTheActiveGroup) {
    setxkbmap({"-layout", "ru,us"});
    const fs::path ran = x->root() / "ran";
    fs::create_directories(ran);
    std::string menu;
    for (const char* row : {"Alpha", "Bravo", "Charlie", "Delta"})
        menu += fmt::format("[[menu]]\nlabel = \"{}\"\ncommand = \"touch {}/{}\"\n", row, ran.string(), row);
    write_file(x->config_dir() / "menu.toml", menu);
    start("");
    ASSERT_TRUE(layout_has(XK_CYRILLIC_ES, code_of('c'))) << "not a Russian layout first";
    std::set<xcb_window_t> before;
    for (const Popup& p : shown_popups(c.get())) before.insert(p.window);
    lock_group(1);
    // Opened at the pointer, then left with nothing highlighted.
    ASSERT_EQ(x->run({"xdotool", "mousemove", "300", "300", "click", "3", "mousemove", "1000", "10"}).status, 0);
    ASSERT_TRUE(wait_until([&] {
        for (const Popup& p : shown_popups(c.get()))
            if (!before.contains(p.window)) return true;
        return false;
    })) << x->log_text();
    press({}, code_of('c'));
    press({}, code_of(XK_Return));
    EXPECT_TRUE(wait_until([&] { return fs::exists(ran / "Charlie"); })) << x->log_text();
    EXPECT_EQ(std::distance(fs::directory_iterator(ran), fs::directory_iterator()), 1);
}

}  // namespace
}  // namespace halvane::e2e
