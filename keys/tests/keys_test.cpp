#include <X11/XF86keysym.h>
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "common/utf8.h"
#include "keys/keys.h"

using namespace halvane;
using keys::Combo;

namespace {

constexpr uint16_t S = keys::SHIFT, C = keys::CONTROL, A = keys::MOD1, W = keys::MOD4;

std::string show(std::string_view s) { return "'" + std::string(s) + "'"; }

}  // namespace

TEST(KeysParseCombo, Table) {
    struct Case {
        std::string_view text;
        uint16_t mod;
        std::optional<Combo> want;
    };
    const Case cases[] = {
        {"Super+Return", W, Combo{W, XK_Return}},
        {" super +\treturn ", W, Combo{W, XK_Return}},
        {"Mod+Shift+q", W, Combo{W | S, 'q'}},
        {"Ctrl+Alt+Delete", W, Combo{C | A, XK_Delete}},
        {"A", W, Combo{0, 'a'}},
        {"Super+plus", W, Combo{W, XK_plus}},
        {"shift+ctrl+super+alt+space", W, Combo{0x4D, XK_space}},
        {"$MOD+x", A, Combo{A, 'x'}},
        {"$mod+x", A, Combo{A, 'x'}},
        {"MOD+x", C, Combo{C, 'x'}},
        {"Super+a+Shift", W, Combo{W | S, 'a'}},
        {"Shift+Shift+a", W, Combo{S, 'a'}},
        {"win+F1", 0, Combo{W, XK_F1}},
        {"Windows+f12", 0, Combo{W, XK_F12}},
        {"mod4+mod1+control+x", 0, Combo{W | A | C, 'x'}},
        {"Super + + x", W, Combo{W, 'x'}},
        {"+a", W, Combo{0, 'a'}},
        {"a+", W, Combo{0, 'a'}},
        {"Super+XF86AudioPlay", W, Combo{W, XF86XK_AudioPlay}},
        // The key name is passed on in its own case: the table ignores case anyway.
        {"Super+PAGE_UP", W, Combo{W, XK_Prior}},
        {"Super", W, std::nullopt},
        {"Super++", W, std::nullopt},
        {"", W, std::nullopt},
        {"+", W, std::nullopt},
        {"   ", W, std::nullopt},
        {"a+b", W, std::nullopt},
        {"Super+a+Return", W, std::nullopt},
        {"none+a", W, std::nullopt},
        {"-+a", W, std::nullopt},
        {"Alt+f13", W, std::nullopt},
        {"Super+ä", W, std::nullopt},
        {"hyper+a", W, std::nullopt},
        {"Super+nosuchkey", W, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(keys::parse_combo(c.text, c.mod), c.want) << show(c.text);
}

TEST(KeysParseMods, Table) {
    struct Case {
        std::string_view text;
        std::optional<uint16_t> want;
    };
    const Case cases[] = {
        {"Shift+Ctrl", S | C},
        {"SUPER + ALT", W | A},
        {"none+shift", S},
        {"win+windows+mod4", W},
        {"mod1+control", A | C},
        {"", 0},
        {"  \t", 0},
        {"none", 0},
        {"NONE", 0},
        {"-", 0},
        {"+", 0},
        {"mod", std::nullopt},
        {"$mod", std::nullopt},
        {"hyper", std::nullopt},
        {"mod2", std::nullopt},
        {"lock", std::nullopt},
        {"shift+a", std::nullopt},  // a key is no modifier
    };
    for (const auto& c : cases) EXPECT_EQ(keys::parse_mods(c.text), c.want) << show(c.text);
}

// Every name of the table, written in a case other than the table's, against the
// keysym of the X name it stands for.
TEST(KeysParseKeyName, EveryTableName) {
#define XF(n) {"XF86" #n, XF86XK_##n}
#define P(n) {#n, XK_##n}
    struct Case {
        std::string_view text;
        uint32_t want;
    };
    const Case cases[] = {
        {"Return", XK_Return}, {"ENTER", XK_Return}, {"Escape", XK_Escape}, {"Esc", XK_Escape},
        {"Tab", XK_Tab}, {"Space", XK_space}, {"BackSpace", XK_BackSpace}, {"Delete", XK_Delete},
        {"DEL", XK_Delete}, {"Insert", XK_Insert}, {"Ins", XK_Insert}, {"Home", XK_Home},
        {"End", XK_End}, {"PageUp", 0xFF55}, {"Page_Up", 0xFF55}, {"Prior", 0xFF55},
        {"PageDown", 0xFF56}, {"PAGE_DOWN", 0xFF56}, {"Next", 0xFF56}, {"Left", XK_Left},
        {"Up", XK_Up}, {"Right", XK_Right}, {"Down", XK_Down}, {"Print", XK_Print},
        {"Print_Screen", XK_Print}, {"Pause", XK_Pause}, {"Menu", XK_Menu},
        P(plus), P(minus), P(equal), P(comma), P(period), P(slash), P(backslash), P(semicolon),
        P(colon), P(apostrophe), {"quoteright", 0x27}, P(grave), {"QuoteLeft", 0x60}, P(quotedbl),
        P(bracketleft), P(bracketright), P(braceleft), P(braceright), P(parenleft), P(parenright),
        P(less), P(greater), P(question), P(exclam), P(at), P(numbersign), P(dollar), P(percent),
        P(asciicircum), P(ampersand), P(asterisk), P(underscore), P(bar), P(asciitilde),
        XF(AudioPlay), XF(AudioPause), XF(AudioStop), XF(AudioNext), XF(AudioPrev), XF(AudioRewind),
        XF(AudioForward), XF(AudioRecord), XF(AudioMedia), XF(AudioMute), XF(AudioMicMute),
        XF(AudioRaiseVolume), XF(AudioLowerVolume), XF(MonBrightnessUp), XF(MonBrightnessDown),
        XF(TouchpadToggle), XF(HomePage), {"XF86WWW", XF86XK_HomePage}, XF(Mail), XF(Search),
        XF(Calculator), XF(Explorer), XF(Favorites), XF(Back), XF(Forward), XF(Stop), XF(Refresh),
        XF(PowerOff), XF(Sleep), XF(WakeUp), XF(ScreenSaver), XF(Eject), XF(Display), XF(Close),
        XF(Tools), XF(MenuKB), XF(Select), XF(Music), XF(Video), XF(Pictures), XF(Red), XF(Green),
        XF(Yellow), XF(Blue), XF(Launch0), XF(Launch1), XF(Launch2), XF(Launch3), XF(Launch4),
        XF(Launch5), XF(Launch6), XF(Launch7), XF(Launch8), XF(Launch9),
    };
#undef XF
#undef P
    EXPECT_EQ(std::size(cases), 115u);
    for (const auto& c : cases) {
        EXPECT_EQ(keys::parse_key_name(c.text), c.want) << show(c.text);
        EXPECT_EQ(keys::parse_key_name(utf8::ascii_lower(c.text)), c.want) << show(c.text);
    }
}

TEST(KeysParseKeyName, CharactersAndFunctionKeys) {
    struct Case {
        std::string_view text;
        std::optional<uint32_t> want;
    };
    const Case cases[] = {
        {"a", 'a'}, {"Z", 'z'}, {"!", 0x21}, {"~", 0x7E}, {"+", '+'}, {"1", '1'},
        {"f", 'f'}, {"F", 'f'},  // a single f is the letter, not a function key
        {"f1", XK_F1}, {"F5", XK_F5}, {"f12", XK_F12}, {"f01", XK_F1}, {"f+3", XK_F3}, {"F0012", XK_F12},
        {"f0", std::nullopt}, {"f13", std::nullopt}, {"f-1", std::nullopt}, {"f+", std::nullopt},
        {"f++3", std::nullopt}, {"f 1", std::nullopt}, {"f99999999999999999999999", std::nullopt},
        {" ", std::nullopt}, {"\t", std::nullopt}, {"\x7f", std::nullopt}, {"", std::nullopt},
        {"é", std::nullopt}, {"ä", std::nullopt},
        {" a", std::nullopt}, {"a ", std::nullopt}, {" Return", std::nullopt},  // not trimmed
        {"super", std::nullopt}, {"xf86launcha", std::nullopt}, {"kp_enter", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(keys::parse_key_name(c.text), c.want) << show(c.text);
    EXPECT_NE(keys::parse_key_name("xf86www"), std::optional<uint32_t>(XF86XK_WWW));
}

// Every symbol with a name is named so that the parser reads it back.
TEST(KeysKeyName, ReadsBackAsTheSameSymbol) {
    std::vector<uint32_t> named;
    for (uint32_t c = '!'; c <= '~'; ++c)
        if (!(c >= 'A' && c <= 'Z')) named.push_back(c);
    for (uint32_t f = XK_F1; f <= XK_F12; ++f) named.push_back(f);
    for (uint32_t sym : {uint32_t(XK_Return), uint32_t(XK_Prior), uint32_t(XK_Next), uint32_t(XF86XK_HomePage), uint32_t(XF86XK_Launch9)})
        named.push_back(sym);
    for (uint32_t sym : named) {
        const auto name = keys::key_name(sym);
        ASSERT_TRUE(name) << sym;
        EXPECT_EQ(keys::parse_combo("Super+" + *name, 0), (Combo{W, sym})) << *name;
    }
    const std::pair<uint32_t, std::string_view> names[] = {
        {XK_equal, "equal"}, {'1', "1"}, {XK_slash, "slash"}, {'q', "q"}, {XK_F10, "F10"}, {XK_Prior, "pageup"}};
    for (const auto& [sym, name] : names) EXPECT_EQ(keys::key_name(sym), std::optional<std::string>(name));
    for (uint32_t sym : {uint32_t(XK_KP_Add), uint32_t('A'), uint32_t(XF86XK_WWW), 0u})
        EXPECT_EQ(keys::key_name(sym), std::nullopt) << sym;
}

TEST(KeysParseI32, ValuesAndErrors) {
    using E = keys::IntError;
    struct Case {
        std::string_view text;
        std::expected<int32_t, E> want;
    };
    const Case cases[] = {
        {"+5", 5},
        {"0", 0},
        {"-0", 0},
        {"007", 7},
        {"2147483647", 2147483647},
        {"-2147483648", INT32_MIN},
        {"2147483648", std::unexpected(E::PosOverflow)},
        {"+99999999999", std::unexpected(E::PosOverflow)},
        {"-2147483649", std::unexpected(E::NegOverflow)},
        {"99999999999x", std::unexpected(E::PosOverflow)},  // digits are read left to right
        {"", std::unexpected(E::Empty)},
        {"+", std::unexpected(E::InvalidDigit)},
        {"-", std::unexpected(E::InvalidDigit)},
        {" 1", std::unexpected(E::InvalidDigit)},
        {"1 ", std::unexpected(E::InvalidDigit)},
        {"12a", std::unexpected(E::InvalidDigit)},
        {"--1", std::unexpected(E::InvalidDigit)},
        {"+-1", std::unexpected(E::InvalidDigit)},
        {"0x10", std::unexpected(E::InvalidDigit)},
    };
    for (const auto& c : cases) EXPECT_EQ(keys::parse_i32(c.text), c.want) << show(c.text);

    EXPECT_EQ(keys::message(E::Empty), "cannot parse integer from empty string");
    EXPECT_EQ(keys::message(E::InvalidDigit), "invalid digit found in string");
    EXPECT_EQ(keys::message(E::PosOverflow), "number too large to fit in target type");
    EXPECT_EQ(keys::message(E::NegOverflow), "number too small to fit in target type");
}

TEST(KeysKeymap, FirstSymbolOfEachRowAndLowestCodeWins) {
    // min keycode 8, 3 symbols per key code.
    const std::vector<uint32_t> syms = {
        'a', 'A', 0,         // 8
        0, 0, 0,             // 9: nothing
        '1', XK_exclam, 0,   // 10: exclam is only a shifted level
        'a', 0, 0,           // 11: a again, 8 keeps it
        0, XK_Return, 0,     // 12: first non-zero symbol counts
        XK_Tab,              // 13: short last row
    };
    auto map = keys::Keymap::from_mapping(8, syms, 3);
    EXPECT_EQ(map.keycode_of('a'), 8);
    EXPECT_EQ(map.keycode_of('1'), 10);
    EXPECT_EQ(map.keycode_of(XK_exclam), std::nullopt);
    EXPECT_EQ(map.keycode_of('A'), std::nullopt);
    EXPECT_EQ(map.keycode_of(XK_Return), 12);
    EXPECT_EQ(map.keycode_of(XK_Tab), 13);
    EXPECT_EQ(map.keysym_of(8), 'a');
    EXPECT_EQ(map.keysym_of(9), std::nullopt);
    EXPECT_EQ(map.keysym_of(11), 'a');
    EXPECT_EQ(map.keysym_of(12), XK_Return);
    EXPECT_EQ(map.keysym_of(14), std::nullopt);
    EXPECT_EQ(map.codes.size(), 4u);
    EXPECT_EQ(map.syms.size(), 5u);
}

// The keypad types its second column with Num Lock on, unless Shift is held;
// other keys type their first whatever the locks.
TEST(KeysKeymap, NumLockGivesTheKeypadsSecondColumn) {
    const std::vector<uint32_t> syms = {
        XK_KP_Left, XK_KP_4,  // 8
        '4', XK_dollar,       // 9
        XK_KP_Add, XK_KP_Add, // 10
    };
    auto map = keys::Keymap::from_mapping(8, syms, 2);
    struct Case {
        uint8_t code;
        bool num_lock, shift;
        uint32_t want;
    };
    const Case cases[] = {
        {8, true, false, XK_KP_4},  {8, false, false, XK_KP_Left}, {8, true, true, XK_KP_Left},
        {9, true, false, '4'},      {10, true, false, XK_KP_Add},
    };
    for (const Case& c : cases)
        EXPECT_EQ(map.typed_keysym_of(c.code, c.num_lock, c.shift), c.want)
            << int(c.code) << " num lock " << c.num_lock << " shift " << c.shift;
    EXPECT_EQ(map.keysym_of(8), XK_KP_Left) << "bindings keep the first column";
    EXPECT_EQ(map.typed_keysym_of(11, true, false), std::nullopt);
}

TEST(KeysKeymap, ZeroPerKeycodeReadsRowsOfOneAndStopsAt255) {
    auto one = keys::Keymap::from_mapping(8, std::vector<uint32_t>{'x', 'y'}, 0);
    EXPECT_EQ(one.keycode_of('x'), 8);
    EXPECT_EQ(one.keycode_of('y'), 9);

    // From 250 only key codes 250..255 exist; further rows are ignored.
    std::vector<uint32_t> many;
    for (uint32_t i = 0; i < 20; ++i) many.push_back(0x100 + i);
    auto top = keys::Keymap::from_mapping(250, many, 1);
    EXPECT_EQ(top.keycode_of(0x100), 250);
    EXPECT_EQ(top.keycode_of(0x105), 255);
    EXPECT_EQ(top.keycode_of(0x106), std::nullopt);
    EXPECT_EQ(top.syms.size(), 6u);

    auto from_zero = keys::Keymap::from_mapping(0, std::vector<uint32_t>(300, 7), 1);
    EXPECT_EQ(from_zero.keycode_of(7), 0);
    EXPECT_EQ(from_zero.syms.size(), 256u);
}

TEST(KeysEqIgnoreAsciiCase, Table) {
    struct Case {
        std::string_view a, b;
        bool want;
    };
    const Case cases[] = {
        {"Firefox", "FIREFOX", true}, {"", "", true},     {"é", "É", false},
        {"abc", "abcd", false},       {"a-b", "A-B", true}, {"[", "{", false},
    };
    for (const auto& c : cases) EXPECT_EQ(utf8::eq_ignore_ascii_case(c.a, c.b), c.want) << c.a << " " << c.b;
}
