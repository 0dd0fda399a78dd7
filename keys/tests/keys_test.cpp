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
// Symbols of sections <X11/keysym.h> leaves out.
constexpr uint32_t XK_oneeighth = 0xac3, XK_seveneighths = 0xac6, XK_trademark = 0xac9, XK_rightarrow = 0x8fd;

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
        // Every X key name, and a character standing for its symbol.
        {"Alt+f13", W, Combo{A, XK_F13}},
        {"Super+ä", W, Combo{W, XK_adiaeresis}},
        {"Super+eacute", W, Combo{W, XK_eacute}},
        {"Super+é", W, Combo{W, XK_eacute}},
        {"Super+Shift+Cyrillic_es", W, Combo{W | S, XK_Cyrillic_es}},
        {"Super+Shift+с", W, Combo{W | S, XK_Cyrillic_es}},
        {"Super+dead_acute", W, Combo{W, XK_dead_acute}},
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
        {"f0", std::nullopt}, {"f13", XK_F13}, {"f-1", std::nullopt}, {"f+", std::nullopt},
        {"f++3", std::nullopt}, {"f 1", std::nullopt}, {"f99999999999999999999999", std::nullopt},
        {" ", std::nullopt}, {"\t", std::nullopt}, {"\x7f", std::nullopt}, {"", std::nullopt},
        {"\u00a0", std::nullopt}, {"\u0085", std::nullopt}, {"\xe9", std::nullopt},  // blank, control, not UTF-8
        {" a", std::nullopt}, {"a ", std::nullopt}, {" Return", std::nullopt},  // not trimmed
        {"super", std::nullopt}, {"nosuchkey", std::nullopt}, {"éé", std::nullopt},
        // X names: exactly, else in any ASCII case (the lower-case name first).
        {"xf86launcha", XF86XK_LaunchA}, {"kp_enter", XK_KP_Enter}, {"KP_Enter", XK_KP_Enter},
        {"eacute", XK_eacute}, {"Eacute", XK_Eacute}, {"EACUTE", XK_eacute}, {"Cyrillic_ES", XK_Cyrillic_ES},
        {"cyrillic_es", XK_Cyrillic_es}, {"dead_grave", XK_dead_grave}, {"ISO_Level3_Shift", XK_ISO_Level3_Shift},
        {"XF86WWW", XF86XK_HomePage},  // the short table's meaning stays
        // One character: its named symbol, else its Unicode symbol.
        {"é", XK_eacute}, {"É", XK_Eacute}, {"ä", XK_adiaeresis}, {"с", XK_Cyrillic_es}, {"С", XK_Cyrillic_ES},
        {"€", XK_EuroSign}, {"ש", XK_hebrew_shin}, {"ẞ", 0x1001E9E}, {"→", XK_rightarrow},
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
        {XK_equal, "equal"}, {'1', "1"}, {XK_slash, "slash"}, {'q', "q"}, {XK_F10, "F10"}, {XK_Prior, "pageup"},
        {XK_KP_Add, "KP_Add"}, {XK_eacute, "eacute"}, {XK_Cyrillic_es, "Cyrillic_es"}, {XK_F13, "F13"},
        {0x1001E9E, "ẞ"}};
    for (const auto& [sym, name] : names) {
        EXPECT_EQ(keys::key_name(sym), std::optional<std::string>(name));
        EXPECT_EQ(keys::parse_key_name(name), sym) << name;
    }
    for (uint32_t sym : {uint32_t('A'), uint32_t(XF86XK_WWW), 0u, 0x0F00u})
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

TEST(KeysKeymap, CoreRowsGiveEachKeysSymbolsAndPlaces) {
    using P = keys::Place;
    // min keycode 8, 3 symbols per key code.
    const std::vector<uint32_t> syms = {
        'a', 'A', 0,         // 8
        0, 0, 0,             // 9: nothing
        '1', XK_exclam, 0,   // 10: exclam is the shifted level
        'a', 0, 0,           // 11: a again
        0, XK_Return, 0,     // 12: the first non-zero symbol is the key's own
        XK_Tab,              // 13: short last row
    };
    auto map = keys::Keymap::from_mapping(8, syms, 3);
    EXPECT_EQ(map.places_of('a'), (std::vector<P>{{8, 0}, {11, 0}}));
    EXPECT_EQ(map.places_of('1'), (std::vector<P>{{10, 0}}));
    EXPECT_EQ(map.places_of(XK_exclam), (std::vector<P>{{10, S}}));
    EXPECT_EQ(map.places_of('A'), (std::vector<P>{{8, S}}));
    EXPECT_EQ(map.places_of(XK_Return), (std::vector<P>{{12, S}}));
    EXPECT_EQ(map.places_of(XK_Tab), (std::vector<P>{{13, 0}}));
    EXPECT_EQ(map.place_to_press('a', {}), (P{8, 0}));
    EXPECT_EQ(map.key_of('a'), 8);
    EXPECT_EQ(map.key_of(XK_exclam), std::nullopt);
    EXPECT_EQ(map.keysym_of(8), 'a');
    EXPECT_EQ(map.keysym_of(9), std::nullopt);
    EXPECT_EQ(map.keysym_of(11), 'a');
    EXPECT_EQ(map.keysym_of(12), XK_Return);
    EXPECT_EQ(map.keysym_of(14), std::nullopt);
    EXPECT_EQ(map.groups(), 1);
    EXPECT_FALSE(map.empty());
    EXPECT_TRUE(keys::Keymap::from_mapping(8, std::vector<uint32_t>(20, 0), 2).empty());
}

// What a key types: its group from the state, Shift, AltGr (Mod5 here), and
// the keypad's second level with Num Lock on unless Shift is held.
TEST(KeysKeymap, TypedSymbolFollowsGroupLevelAndNumLock) {
    const std::vector<uint32_t> syms = {
        XK_KP_Left, XK_KP_4, XK_KP_Left, XK_KP_4, 0, 0,            // 8
        XK_eacute, '2', XK_eacute, '2', XK_asciitilde, 0,          // 9: French
        XK_Cyrillic_es, XK_Cyrillic_ES, 'c', 'C', 0, 0,            // 10: Russian, then US
        XK_KP_Add, XK_KP_Add, 0, 0, 0, 0,                          // 11
        XK_ISO_Level3_Shift, 0, 0, 0, 0, 0,                        // 12
        XK_Num_Lock, 0, 0, 0, 0, 0,                                // 13
        XK_Return, 0, 0, 0, 0, 0,                                  // 14: one level
    };
    auto map = keys::Keymap::from_mapping(8, syms, 6);
    const std::vector<uint8_t> modmap = {0, 0, 0, 0, 0, 0, 0, 0, 13, 0, 0, 0, 0, 0, 12, 0};  // 2 per modifier
    map.set_modifier_mapping(2, modmap);
    constexpr uint16_t NUM = 0x10, L3 = 0x80, G2 = 1 << 13;
    struct Case {
        uint8_t code;
        uint16_t state;
        std::optional<uint32_t> want;
    };
    const Case cases[] = {
        {8, NUM, XK_KP_4}, {8, 0, XK_KP_Left}, {8, NUM | S, XK_KP_Left}, {8, S, XK_KP_4},
        {9, 0, XK_eacute}, {9, S, '2'}, {9, L3, XK_asciitilde}, {9, L3 | S, XK_asciitilde},
        {10, 0, XK_Cyrillic_es}, {10, S, XK_Cyrillic_ES}, {10, G2, 'c'}, {10, G2 | S, 'C'},
        {11, NUM, XK_KP_Add}, {14, S | L3, XK_Return}, {15, 0, std::nullopt}, {7, 0, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(map.typed_keysym_of(c.code, c.state), c.want) << int(c.code) << " state 0x" << std::hex << c.state;
    EXPECT_EQ(map.keysym_of(8), XK_KP_Left) << "the first column stays the key's own symbol";
    EXPECT_EQ(map.level3_mods, L3);
    EXPECT_EQ(map.num_lock_mods, NUM);
    EXPECT_EQ(map.lock_mods(), 0x12);

    // Num Lock on AltGr's modifier is no lock: the keypad types its first
    // level with no modifier, its second with Shift, and AltGr's levels.
    map.set_modifier_mapping(2, std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 12, 13});
    EXPECT_EQ(map.level3_mods, L3);
    EXPECT_EQ(map.num_lock_mods, 0);
    const Case shared[] = {
        {8, 0, XK_KP_Left}, {8, S, XK_KP_4}, {8, L3, XK_KP_Left}, {8, NUM, XK_KP_Left}, {9, L3, XK_asciitilde},
    };
    for (const Case& c : shared)
        EXPECT_EQ(map.typed_keysym_of(c.code, c.state), c.want) << int(c.code) << " state 0x" << std::hex << c.state;
    EXPECT_EQ(map.places_of(XK_KP_4), (std::vector<keys::Place>{{8, S}}));
    EXPECT_EQ(map.places_of(XK_KP_Left), (std::vector<keys::Place>{{8, 0}}));
}

namespace {

// Keys of the X server's own layouts as GetKeyboardMapping gives them (the
// first columns), with its modifier map: AltGr on Mod5, Num Lock on Mod2.
struct LayoutRows {
    std::string_view name;
    uint8_t per;
    std::vector<std::pair<uint8_t, std::vector<uint32_t>>> keys;
};

keys::Keymap keymap_of(const LayoutRows& l) {
    std::vector<uint32_t> syms(size_t(255 - 8 + 1) * l.per, 0);
    for (const auto& [code, row] : l.keys)
        for (size_t i = 0; i < row.size(); ++i) syms[(code - 8) * l.per + i] = row[i];
    syms[(92 - 8) * l.per] = XK_ISO_Level3_Shift;
    syms[(77 - 8) * l.per] = XK_Num_Lock;
    auto map = keys::Keymap::from_mapping(8, syms, l.per);
    std::vector<uint8_t> modmap(8, 0);
    modmap[4] = 77;
    modmap[7] = 92;
    map.set_modifier_mapping(1, modmap);
    return map;
}

const LayoutRows US{"us", 7,
                    {{10, {'1', XK_exclam, '1', XK_exclam}},
                     {11, {'2', XK_at, '2', XK_at}},
                     {49, {XK_grave, XK_asciitilde, XK_grave, XK_asciitilde}},
                     {54, {'c', 'C', 'c', 'C'}},
                     {67, {XK_F1, XK_F1, XK_F1, XK_F1, XK_F1, XK_F1, XF86XK_Switch_VT_1}},
                     {87, {XK_KP_End, XK_KP_1, XK_KP_End, XK_KP_1}},
                     {94, {XK_less, XK_greater, XK_less, XK_greater, XK_bar, XK_brokenbar, XK_bar}}}};
const LayoutRows FR{"fr", 7,
                    {{10, {XK_ampersand, '1', XK_ampersand, '1', XK_onesuperior, XK_exclamdown, XK_onesuperior}},
                     {11, {XK_eacute, '2', XK_eacute, '2', XK_asciitilde, XK_oneeighth, XK_asciitilde}},
                     {12, {XK_quotedbl, '3', XK_quotedbl, '3', XK_numbersign, XK_sterling, XK_numbersign}},
                     {16, {XK_egrave, '7', XK_egrave, '7', XK_grave, XK_seveneighths, XK_grave}},
                     {24, {'a', 'A', 'a', 'A', XK_ae, XK_AE, XK_ae}},
                     {38, {'q', 'Q', 'q', 'Q', XK_at, XK_Greek_OMEGA, XK_at}},
                     {49, {XK_twosuperior, XK_asciitilde, XK_twosuperior, XK_asciitilde, XK_notsign}},
                     {54, {'c', 'C', 'c', 'C', XK_cent, XK_copyright, XK_cent}}}};
const LayoutRows DE{"de", 7,
                    {{11, {'2', XK_quotedbl, '2', XK_quotedbl, XK_twosuperior, XK_oneeighth, XK_twosuperior}},
                     {16, {'7', XK_slash, '7', XK_slash, XK_braceleft, XK_seveneighths, XK_braceleft}},
                     {17, {'8', XK_parenleft, '8', XK_parenleft, XK_bracketleft, XK_trademark, XK_bracketleft}},
                     {24, {'q', 'Q', 'q', 'Q', XK_at, XK_Greek_OMEGA, XK_at}},
                     {49, {XK_dead_circumflex, XK_degree, XK_dead_circumflex, XK_degree, 0x1002032, 0x1002033}},
                     {52, {'y', 'Y', 'y', 'Y', XK_guillemotright, 0x100203A, XK_guillemotright}}}};
// Russian first, US second: a letter key's first symbol is the Cyrillic one.
const LayoutRows RU_US{"ru,us", 10,
                       {{11, {'2', XK_quotedbl, '2', XK_at}},
                        {12, {'3', XK_numerosign, '3', XK_numbersign}},
                        {25, {XK_Cyrillic_tse, XK_Cyrillic_TSE, 'w', 'W'}},
                        {49, {XK_Cyrillic_io, XK_Cyrillic_IO, XK_grave, XK_asciitilde}},
                        {53, {XK_Cyrillic_che, XK_Cyrillic_CHE, 'x', 'X'}},
                        {54, {XK_Cyrillic_es, XK_Cyrillic_ES, 'c', 'C'}},
                        {67, {XK_F1, XK_F1, XK_F1, XK_F1, XK_F1, XK_F1, XF86XK_Switch_VT_1, XK_F1, XK_F1,
                              XF86XK_Switch_VT_1}},
                        {94, {XK_slash, XK_bar, XK_slash, XK_bar, XK_bar, XK_brokenbar, XK_bar, XK_brokenbar}}}};

}  // namespace

// Every key carrying a symbol, on its lowest level in each group, with the
// modifiers that level needs.
TEST(KeysKeymap, PlacesOverLayoutsGroupsAndLevels) {
    using P = keys::Place;
    constexpr uint16_t L3 = 0x80;
    struct Case {
        const LayoutRows& layout;
        uint32_t keysym;
        std::vector<P> want;
    };
    const Case cases[] = {
        {US, '2', {{11, 0}}},
        {US, XK_at, {{11, S}}},
        {US, 'c', {{54, 0}}},
        {US, XK_F1, {{67, 0}}},  // its Shift level repeats it: not bound again with Shift
        {US, XK_bar, {{94, L3}}},
        {US, XK_KP_1, {{87, S}}},
        {US, XK_eacute, {}},
        {FR, '2', {{11, S}}},
        {FR, '3', {{12, S}}},
        {FR, XK_eacute, {{11, 0}}},
        {FR, XK_ampersand, {{10, 0}}},
        {FR, XK_grave, {{16, L3}}},
        {FR, XK_at, {{38, L3}}},
        {FR, 'q', {{38, 0}}},
        {FR, XK_asciitilde, {{11, L3}, {49, S}}},
        {DE, XK_at, {{24, L3}}},
        {DE, XK_bracketleft, {{17, L3}}},
        {DE, XK_slash, {{16, S}}},
        {DE, 'y', {{52, 0}}},
        {DE, XK_dead_circumflex, {{49, 0}}},
        {DE, 0x1002032, {{49, L3}}},  // a Unicode symbol (prime)
        {RU_US, 'c', {{54, 0, 1}}},
        {RU_US, XK_Cyrillic_es, {{54, 0}}},
        {RU_US, XK_Cyrillic_ES, {{54, S}}},
        {RU_US, 'x', {{53, 0, 1}}},
        {RU_US, 'w', {{25, 0, 1}}},
        {RU_US, XK_grave, {{49, 0, 1}}},
        {RU_US, XK_at, {{11, S, 1}}},
        {RU_US, XK_numbersign, {{12, S, 1}}},
        {RU_US, '2', {{11, 0}}},
        {RU_US, XK_F1, {{67, 0}}},
        {RU_US, XK_bar, {{94, S}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(keymap_of(c.layout).places_of(c.keysym), c.want) << c.layout.name << " 0x" << std::hex << c.keysym;
}

// A key and a binding naming one character match, whether either gives it as
// its named or its Unicode symbol; a third level without an AltGr modifier
// is out of reach.
TEST(KeysKeymap, PlacesMatchUnicodeSymbolsAndNeedAnAltGrModifier) {
    const std::vector<uint32_t> syms = {
        0x1000441, 0x1000421,  // 8: Cyrillic es as Unicode symbols
        XK_eacute, '2',        // 9
        0x10000E8, 0x1000037,  // 10: egrave and 7 as Unicode symbols
    };
    auto map = keys::Keymap::from_mapping(8, syms, 2);
    using P = keys::Place;
    EXPECT_EQ(map.places_of(XK_Cyrillic_es), (std::vector<P>{{8, 0}}));
    EXPECT_EQ(map.places_of(*keys::parse_key_name("С")), (std::vector<P>{{8, S}}));
    EXPECT_EQ(map.places_of(0x10000E9), (std::vector<P>{{9, 0}}));
    EXPECT_EQ(map.places_of(XK_egrave), (std::vector<P>{{10, 0}}));
    EXPECT_EQ(map.places_of('7'), (std::vector<P>{{10, S}}));
    EXPECT_EQ(map.places_of(0), (std::vector<P>{}));

    auto fr = keymap_of(FR);
    fr.set_modifier_mapping(1, std::vector<uint8_t>(8, 0));  // nothing on any modifier
    EXPECT_EQ(fr.places_of(XK_at), (std::vector<P>{}));
    EXPECT_EQ(fr.places_of('2'), (std::vector<P>{{11, S}}));
    EXPECT_EQ(fr.lock_mods(), 0x12) << "Num Lock is taken to be on Mod2 when no modifier has it";
}

// The lock modifiers are where the modifier map puts them.
TEST(KeysKeymap, LocksFollowTheModifierMap) {
    const std::vector<uint32_t> syms = {XK_Caps_Lock, XK_Num_Lock, XK_Scroll_Lock, XK_ISO_Level3_Shift, XK_Mode_switch};  // 8..12
    auto map = keys::Keymap::from_mapping(8, syms, 1);
    // Shift, Lock, Control, Mod1, Mod2, Mod3, Mod4, Mod5; one key each.
    map.set_modifier_mapping(1, std::vector<uint8_t>{0, 8, 0, 0, 10, 9, 0, 11});
    EXPECT_EQ(map.num_lock_mods, 0x20);
    EXPECT_EQ(map.scroll_lock_mods, 0x10);
    EXPECT_EQ(map.level3_mods, 0x80);
    EXPECT_EQ(map.lock_mods(), 0x32);
    // Mode_switch on Mod3 with Scroll Lock: AltGr wins, the lock is not a lock.
    map.set_modifier_mapping(2, std::vector<uint8_t>{0, 0, 8, 0, 0, 0, 0, 0, 9, 0, 10, 12, 0, 0, 0, 0});
    EXPECT_EQ(map.level3_mods, 0x20);
    EXPECT_EQ(map.scroll_lock_mods, 0);
    EXPECT_EQ(map.num_lock_mods, 0x10);
}

namespace {

// Keyboards as the X server's XKB gives them: its key types (LevelThree on
// Mod5, NumLock on Mod2) and the keys of layouts with one to four groups.
constexpr uint16_t L = keys::LOCK, N = 0x10, L3 = 0x80;
enum Type : uint8_t { ONE, TWO, ALPHA, KEYPAD, FOUR, SEMI, CTRL_ALT };
const std::vector<keys::KeyType> XKB_TYPES = {
    {0, 1, {}},
    {S, 2, {{S, 1}}},
    {S | L, 2, {{S, 1}, {L, 1}}},
    {S | N, 2, {{N, 1}}},
    {S | L3, 4, {{S, 1}, {L3, 2}, {S | L3, 3}}},
    {S | L | L3, 4, {{S, 1}, {L, 1}, {L3, 2}, {S | L3, 3}, {L | L3, 2}, {S | L | L3, 3}}},
    {S | C | A | L3, 5, {{S, 1}, {L3, 2}, {S | L3, 3}, {C | A, 4}}},
};

struct XkbGroup {
    Type type;
    std::vector<uint32_t> syms;
};
struct XkbLayout {
    std::string_view name;
    std::vector<std::pair<uint8_t, std::vector<XkbGroup>>> keys;
};

// Every layout has these keys, in one group.
const std::vector<std::pair<uint8_t, std::vector<XkbGroup>>> COMMON = {
    {36, {{ONE, {XK_Return}}}},
    {50, {{ONE, {XK_Shift_L}}}},
    {66, {{ONE, {XK_Caps_Lock}}}},
    {67, {{CTRL_ALT, {XK_F1, XK_F1, XK_F1, XK_F1, XF86XK_Switch_VT_1}}}},
    {77, {{ONE, {XK_Num_Lock}}}},
    {87, {{KEYPAD, {XK_KP_End, XK_KP_1}}}},
    {92, {{ONE, {XK_ISO_Level3_Shift}}}},
    {133, {{ONE, {XK_Super_L}}}},
};

keys::Keymap xkb_keymap_of(const XkbLayout& l) {
    keys::XkbKeyboard kb;
    kb.first_keycode = 8;
    kb.types = XKB_TYPES;
    kb.keys.resize(256 - 8);
    auto add = [&](uint8_t code, const std::vector<XkbGroup>& groups) {
        keys::Key& k = kb.keys[code - 8];
        k.groups = uint8_t(groups.size());
        for (const XkbGroup& g : groups) k.width = std::max(k.width, uint8_t(g.syms.size()));
        for (size_t g = 0; g < groups.size(); ++g) {
            k.types[g] = groups[g].type;
            std::vector<uint32_t> row = groups[g].syms;
            row.resize(k.width, 0);
            k.syms.insert(k.syms.end(), row.begin(), row.end());
        }
    };
    for (const auto& [code, groups] : COMMON) add(code, groups);
    for (const auto& [code, groups] : l.keys) add(code, groups);
    auto map = keys::Keymap::from_xkb(std::move(kb));
    // Shift, Lock, Control, Mod1, Mod2, Mod3, Mod4, Mod5; one key each.
    map.set_modifier_mapping(1, std::vector<uint8_t>{50, 66, 0, 0, 77, 0, 133, 92});
    return map;
}

const XkbLayout XKB_US{"us",
                       {{10, {{FOUR, {'1', XK_exclam, XK_onesuperior}}}},
                        {54, {{ALPHA, {'c', 'C'}}}},
                        {60, {{TWO, {XK_period, XK_greater}}}},
                        {61, {{TWO, {XK_slash, XK_question}}}}}};
const XkbLayout XKB_RU_US{"ru,us",
                          {{10, {{TWO, {'1', XK_exclam}}, {TWO, {'1', XK_exclam}}}},
                           {11, {{TWO, {'2', XK_quotedbl}}, {TWO, {'2', XK_at}}}},
                           {27, {{ALPHA, {XK_Cyrillic_ka, XK_Cyrillic_KA}}, {ALPHA, {'r', 'R'}}}},
                           {54, {{ALPHA, {XK_Cyrillic_es, XK_Cyrillic_ES}}, {ALPHA, {'c', 'C'}}}},
                           {60, {{ALPHA, {XK_Cyrillic_yu, XK_Cyrillic_YU}}, {TWO, {XK_period, XK_greater}}}},
                           {61, {{TWO, {XK_period, XK_comma}}, {TWO, {XK_slash, XK_question}}}}}};
const XkbLayout XKB_UA_RU_US{
    "ua,ru,us",
    {{10, {{FOUR, {'1', XK_exclam, XK_onesuperior}}, {TWO, {'1', XK_exclam}}, {TWO, {'1', XK_exclam}}}},
     {27, {{ALPHA, {XK_Cyrillic_ka, XK_Cyrillic_KA}}, {ALPHA, {XK_Cyrillic_ka, XK_Cyrillic_KA}}, {ALPHA, {'r', 'R'}}}},
     {53, {{ALPHA, {XK_Cyrillic_che, XK_Cyrillic_CHE}}, {ALPHA, {XK_Cyrillic_che, XK_Cyrillic_CHE}},
           {ALPHA, {'x', 'X'}}}},
     {54, {{SEMI, {XK_Cyrillic_es, XK_Cyrillic_ES, XK_copyright}}, {ALPHA, {XK_Cyrillic_es, XK_Cyrillic_ES}},
           {ALPHA, {'c', 'C'}}}}}};
const XkbLayout XKB_RU_UA_BY_US{
    "ru,ua,by,us",
    {{27, {{ALPHA, {XK_Cyrillic_ka, XK_Cyrillic_KA}}, {ALPHA, {XK_Cyrillic_ka, XK_Cyrillic_KA}},
           {ALPHA, {XK_Cyrillic_ka, XK_Cyrillic_KA}}, {ALPHA, {'r', 'R'}}}},
     {54, {{ALPHA, {XK_Cyrillic_es, XK_Cyrillic_ES}}, {SEMI, {XK_Cyrillic_es, XK_Cyrillic_ES, XK_copyright}},
           {ALPHA, {XK_Cyrillic_es, XK_Cyrillic_ES}}, {ALPHA, {'c', 'C'}}}}}};

}  // namespace

// Through XKB every group a key has is read, each level with the modifiers
// its type gives it; a lock is no way to a level, and a level only other
// modifiers reach is left out.
TEST(KeysKeymap, XkbPlacesOverOneToFourGroups) {
    using P = keys::Place;
    struct Case {
        const XkbLayout& layout;
        uint32_t keysym;
        std::vector<P> want;
    };
    const Case cases[] = {
        {XKB_US, 'c', {{54, 0}}},
        {XKB_US, 'C', {{54, S}}},
        {XKB_US, XK_exclam, {{10, S}}},
        {XKB_US, XK_onesuperior, {{10, L3}}},
        {XKB_US, XK_KP_1, {{87, 0, 0, true}}},  // Num Lock only: KP_End's key and modifiers without it
        {XKB_US, XF86XK_Switch_VT_1, {{67, C | A}}},
        {XKB_US, XK_Return, {{36, 0}}},
        {XKB_US, XK_Cyrillic_es, {}},
        {XKB_RU_US, 'c', {{54, 0, 1}}},
        {XKB_RU_US, XK_Cyrillic_es, {{54, 0, 0}}},
        {XKB_RU_US, 'r', {{27, 0, 1}}},
        {XKB_RU_US, XK_period, {{60, 0, 1}, {61, 0, 0}}},
        {XKB_RU_US, XK_exclam, {{10, S, 0}}},
        {XKB_UA_RU_US, 'c', {{54, 0, 2}}},
        {XKB_UA_RU_US, 'C', {{54, S, 2}}},
        {XKB_UA_RU_US, 'x', {{53, 0, 2}}},
        {XKB_UA_RU_US, 'r', {{27, 0, 2}}},
        {XKB_UA_RU_US, XK_copyright, {{54, L3, 0}}},
        {XKB_UA_RU_US, XK_Cyrillic_ES, {{54, S, 0}}},
        {XKB_UA_RU_US, XK_Return, {{36, 0}}},
        {XKB_RU_UA_BY_US, 'c', {{54, 0, 3}}},
        {XKB_RU_UA_BY_US, 'r', {{27, 0, 3}}},
        {XKB_RU_UA_BY_US, XK_copyright, {{54, L3, 1}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(xkb_keymap_of(c.layout).places_of(c.keysym), c.want) << c.layout.name << " 0x" << std::hex
                                                                       << c.keysym;
    EXPECT_EQ(xkb_keymap_of(XKB_US).groups(), 1);
    EXPECT_EQ(xkb_keymap_of(XKB_RU_US).groups(), 2);
    EXPECT_EQ(xkb_keymap_of(XKB_UA_RU_US).groups(), 3);
    EXPECT_EQ(xkb_keymap_of(XKB_RU_UA_BY_US).groups(), 4);
    EXPECT_EQ(xkb_keymap_of(XKB_UA_RU_US).level3_mods, L3);
    EXPECT_EQ(xkb_keymap_of(XKB_UA_RU_US).key_of(XK_ISO_Level3_Shift), 92);
    EXPECT_EQ(xkb_keymap_of(XKB_US).key_of(XK_KP_1), std::nullopt) << "the key gives KP_End with no modifier";
}

// What a key types: the group in bits 13-14 of the state, wrapped into the
// key's own groups, and the level its type gives the modifiers held.
TEST(KeysKeymap, XkbTypedSymbolFollowsEveryGroupAndLevel) {
    constexpr auto G = [](uint16_t g) { return uint16_t(g << 13); };
    struct Case {
        const XkbLayout& layout;
        uint8_t code;
        uint16_t state;
        std::optional<uint32_t> want;
    };
    const Case cases[] = {
        {XKB_US, 54, 0, 'c'},
        {XKB_US, 54, S, 'C'},
        {XKB_US, 54, L, 'C'},
        {XKB_US, 54, S | L, 'c'},  // a combination its type does not list: the first level
        {XKB_US, 54, W, 'c'},      // a modifier its type does not look at
        {XKB_US, 87, 0, XK_KP_End},
        {XKB_US, 87, N, XK_KP_1},
        {XKB_US, 87, N | S, XK_KP_End},
        {XKB_US, 10, L3, XK_onesuperior},
        {XKB_US, 10, S | L3, XK_onesuperior},  // a level the key lacks: the one without Shift
        {XKB_RU_US, 54, G(0), XK_Cyrillic_es},
        {XKB_RU_US, 54, G(1), 'c'},
        {XKB_RU_US, 54, G(1) | S, 'C'},
        {XKB_RU_US, 36, G(1), XK_Return},
        {XKB_UA_RU_US, 54, G(2), 'c'},
        {XKB_UA_RU_US, 54, G(2) | S, 'C'},
        {XKB_UA_RU_US, 54, G(0) | L3, XK_copyright},
        {XKB_UA_RU_US, 54, G(1) | L3, XK_Cyrillic_es},
        {XKB_UA_RU_US, 54, G(3), XK_Cyrillic_es},  // the fourth group wraps to the first
        {XKB_UA_RU_US, 27, G(2), 'r'},
        {XKB_RU_UA_BY_US, 54, G(3), 'c'},
        {XKB_RU_UA_BY_US, 54, G(1) | L3, XK_copyright},
        {XKB_RU_UA_BY_US, 36, G(3), XK_Return},
        {XKB_RU_UA_BY_US, 7, 0, std::nullopt},
        {XKB_RU_UA_BY_US, 9, 0, std::nullopt},  // a key without symbols
    };
    for (const Case& c : cases)
        EXPECT_EQ(xkb_keymap_of(c.layout).typed_keysym_of(c.code, c.state), c.want)
            << c.layout.name << " " << int(c.code) << " state 0x" << std::hex << c.state;

    // A group beyond the key's own clamped to its last, or redirected.
    auto map = xkb_keymap_of(XKB_RU_US);
    map.keys[54 - 8].group_info = 0x40;
    EXPECT_EQ(map.typed_keysym_of(54, G(3)), 'c');
    map.keys[54 - 8].group_info = 0x80;  // to the first
    EXPECT_EQ(map.typed_keysym_of(54, G(3)), XK_Cyrillic_es);
    EXPECT_EQ(map.group_of(54, 2), 0);
}

// A symbol is pressed on a key of the active group where one has it, else on
// the first key carrying it, with that key's group locked meanwhile.
TEST(KeysKeymap, XkbPlaceToPressAndTheGroupToLock) {
    using P = keys::Place;
    const auto ru_us = xkb_keymap_of(XKB_RU_US);
    EXPECT_EQ(ru_us.place_to_press(XK_period, {0, 0, 0, 0}), (P{61, 0, 0}));
    EXPECT_EQ(ru_us.place_to_press(XK_period, {1, 0, 0, 1}), (P{60, 0, 1}));
    EXPECT_EQ(ru_us.place_to_press('c', {0, 0, 0, 0}), (P{54, 0, 1}));
    EXPECT_EQ(ru_us.place_to_press(XK_Cyrillic_ha, {0, 0, 0, 0}), std::nullopt);
    EXPECT_EQ(ru_us.lock_for(P{54, 0, 1}, {0, 0, 0, 0}), 1);
    EXPECT_EQ(ru_us.lock_for(P{54, 0, 1}, {1, 0, 0, 1}), std::nullopt);
    EXPECT_EQ(ru_us.lock_for(P{36, 0, 0}, {1, 0, 0, 1}), std::nullopt) << "Return types in every group";
    // A symbol on the same key and level of both groups is placed in the
    // first; the second types it as well, and nothing is locked for it.
    EXPECT_EQ(ru_us.places_of('1'), (std::vector<P>{{10, 0, 0}}));
    for (uint32_t sym : {uint32_t('1'), uint32_t(XK_exclam), uint32_t('2')}) {
        const auto place = ru_us.place_to_press(sym, {1, 0, 0, 1});
        ASSERT_TRUE(place) << sym;
        EXPECT_EQ(place->group, 0) << sym;
        EXPECT_EQ(ru_us.lock_for(*place, {1, 0, 0, 1}), std::nullopt) << sym;
    }
    // The same key's second level differs between the groups: " and @.
    EXPECT_EQ(ru_us.place_to_press(XK_at, {0, 0, 0, 0}), (P{11, S, 1}));
    EXPECT_EQ(ru_us.lock_for(P{11, S, 1}, {0, 0, 0, 0}), 1);
    EXPECT_EQ(ru_us.lock_for(P{11, S, 0}, {1, 0, 0, 1}), 0);

    const auto ua_ru_us = xkb_keymap_of(XKB_UA_RU_US);
    EXPECT_EQ(ua_ru_us.lock_for(P{54, 0, 2}, {0, 0, 0, 0}), 2);
    EXPECT_EQ(ua_ru_us.lock_for(P{54, 0, 2}, {1, 0, 0, 1}), 2);
    EXPECT_EQ(ua_ru_us.lock_for(P{54, 0, 2}, {2, 0, 0, 2}), std::nullopt);
    // A group shift held adds its base group to the locked one.
    EXPECT_EQ(ua_ru_us.lock_for(P{54, 0, 2}, {1, 1, 0, 0}), 1);
    EXPECT_EQ(ua_ru_us.lock_for(P{54, 0, 0}, {2, 2, 0, 0}), 1);

    const auto four = xkb_keymap_of(XKB_RU_UA_BY_US);
    EXPECT_EQ(four.place_to_press('r', {2, 0, 0, 2}), (P{27, 0, 3}));
    EXPECT_EQ(four.lock_for(P{27, 0, 3}, {2, 0, 0, 2}), 3);
}

TEST(KeysKeymap, ZeroPerKeycodeReadsRowsOfOneAndStopsAt255) {
    using P = keys::Place;
    auto one = keys::Keymap::from_mapping(8, std::vector<uint32_t>{'x', 'y'}, 0);
    EXPECT_EQ(one.places_of('x'), (std::vector<P>{{8, 0}}));
    EXPECT_EQ(one.places_of('y'), (std::vector<P>{{9, 0}}));

    // From 250 only key codes 250..255 exist; further rows are ignored.
    std::vector<uint32_t> many;
    for (uint32_t i = 0; i < 20; ++i) many.push_back(0x100 + i);
    auto top = keys::Keymap::from_mapping(250, many, 1);
    EXPECT_EQ(top.places_of(0x100), (std::vector<P>{{250, 0}}));
    EXPECT_EQ(top.places_of(0x105), (std::vector<P>{{255, 0}}));
    EXPECT_EQ(top.places_of(0x106), (std::vector<P>{}));
    EXPECT_EQ(top.keys.size(), 6u);

    auto from_zero = keys::Keymap::from_mapping(0, std::vector<uint32_t>(300, 7), 1);
    EXPECT_EQ(from_zero.places_of(7).size(), 256u);
    EXPECT_EQ(from_zero.places_of(7).front(), (P{0, 0}));
    EXPECT_EQ(from_zero.keysym_of(255), 7u);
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
