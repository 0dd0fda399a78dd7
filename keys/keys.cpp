// Key combinations, key names and key codes.
#include "keys/keys.h"

#include <X11/XF86keysym.h>
#include <X11/keysym.h>

#include <algorithm>
#include <bit>
#include <string>
#include <unordered_map>
#include <utility>

#include "common/utf8.h"

namespace halvane::keys {

namespace {

struct Name {
    std::string_view name;
    uint32_t keysym;
};

// Names are the lower-cased forms users write; values come from the X headers.
constexpr Name NAMES[] = {
    // Navigation and editing.
    {"return", XK_Return},
    {"enter", XK_Return},
    {"escape", XK_Escape},
    {"esc", XK_Escape},
    {"tab", XK_Tab},
    {"space", XK_space},
    {"backspace", XK_BackSpace},
    {"delete", XK_Delete},
    {"del", XK_Delete},
    {"insert", XK_Insert},
    {"ins", XK_Insert},
    {"home", XK_Home},
    {"end", XK_End},
    {"pageup", XK_Prior},
    {"page_up", XK_Prior},
    {"prior", XK_Prior},
    {"pagedown", XK_Next},
    {"page_down", XK_Next},
    {"next", XK_Next},
    {"left", XK_Left},
    {"up", XK_Up},
    {"right", XK_Right},
    {"down", XK_Down},
    {"print", XK_Print},
    {"print_screen", XK_Print},
    {"pause", XK_Pause},
    {"menu", XK_Menu},
    // Punctuation.
    {"plus", XK_plus},
    {"minus", XK_minus},
    {"equal", XK_equal},
    {"comma", XK_comma},
    {"period", XK_period},
    {"slash", XK_slash},
    {"backslash", XK_backslash},
    {"semicolon", XK_semicolon},
    {"colon", XK_colon},
    {"apostrophe", XK_apostrophe},
    {"quoteright", XK_quoteright},
    {"grave", XK_grave},
    {"quoteleft", XK_quoteleft},
    {"quotedbl", XK_quotedbl},
    {"bracketleft", XK_bracketleft},
    {"bracketright", XK_bracketright},
    {"braceleft", XK_braceleft},
    {"braceright", XK_braceright},
    {"parenleft", XK_parenleft},
    {"parenright", XK_parenright},
    {"less", XK_less},
    {"greater", XK_greater},
    {"question", XK_question},
    {"exclam", XK_exclam},
    {"at", XK_at},
    {"numbersign", XK_numbersign},
    {"dollar", XK_dollar},
    {"percent", XK_percent},
    {"asciicircum", XK_asciicircum},
    {"ampersand", XK_ampersand},
    {"asterisk", XK_asterisk},
    {"underscore", XK_underscore},
    {"bar", XK_bar},
    {"asciitilde", XK_asciitilde},
    // Media, remote-control and launch keys.
    {"xf86audioplay", XF86XK_AudioPlay},
    {"xf86audiopause", XF86XK_AudioPause},
    {"xf86audiostop", XF86XK_AudioStop},
    {"xf86audionext", XF86XK_AudioNext},
    {"xf86audioprev", XF86XK_AudioPrev},
    {"xf86audiorewind", XF86XK_AudioRewind},
    {"xf86audioforward", XF86XK_AudioForward},
    {"xf86audiorecord", XF86XK_AudioRecord},
    {"xf86audiomedia", XF86XK_AudioMedia},
    {"xf86audiomute", XF86XK_AudioMute},
    {"xf86audiomicmute", XF86XK_AudioMicMute},
    {"xf86audioraisevolume", XF86XK_AudioRaiseVolume},
    {"xf86audiolowervolume", XF86XK_AudioLowerVolume},
    {"xf86monbrightnessup", XF86XK_MonBrightnessUp},
    {"xf86monbrightnessdown", XF86XK_MonBrightnessDown},
    {"xf86touchpadtoggle", XF86XK_TouchpadToggle},
    {"xf86homepage", XF86XK_HomePage},
    {"xf86www", XF86XK_HomePage},  // deliberately not XF86WWW
    {"xf86mail", XF86XK_Mail},
    {"xf86search", XF86XK_Search},
    {"xf86calculator", XF86XK_Calculator},
    {"xf86explorer", XF86XK_Explorer},
    {"xf86favorites", XF86XK_Favorites},
    {"xf86back", XF86XK_Back},
    {"xf86forward", XF86XK_Forward},
    {"xf86stop", XF86XK_Stop},
    {"xf86refresh", XF86XK_Refresh},
    {"xf86poweroff", XF86XK_PowerOff},
    {"xf86sleep", XF86XK_Sleep},
    {"xf86wakeup", XF86XK_WakeUp},
    {"xf86screensaver", XF86XK_ScreenSaver},
    {"xf86eject", XF86XK_Eject},
    {"xf86display", XF86XK_Display},
    {"xf86close", XF86XK_Close},
    {"xf86tools", XF86XK_Tools},
    {"xf86menukb", XF86XK_MenuKB},
    {"xf86select", XF86XK_Select},
    {"xf86music", XF86XK_Music},
    {"xf86video", XF86XK_Video},
    {"xf86pictures", XF86XK_Pictures},
    {"xf86red", XF86XK_Red},
    {"xf86green", XF86XK_Green},
    {"xf86yellow", XF86XK_Yellow},
    {"xf86blue", XF86XK_Blue},
    {"xf86launch0", XF86XK_Launch0},
    {"xf86launch1", XF86XK_Launch1},
    {"xf86launch2", XF86XK_Launch2},
    {"xf86launch3", XF86XK_Launch3},
    {"xf86launch4", XF86XK_Launch4},
    {"xf86launch5", XF86XK_Launch5},
    {"xf86launch6", XF86XK_Launch6},
    {"xf86launch7", XF86XK_Launch7},
    {"xf86launch8", XF86XK_Launch8},
    {"xf86launch9", XF86XK_Launch9},
};
static_assert(std::size(NAMES) == 115);

std::optional<uint32_t> lookup_name(std::string_view lowered) {
    static const std::unordered_map<std::string_view, uint32_t> table = [] {
        std::unordered_map<std::string_view, uint32_t> t;
        for (const auto& n : NAMES) t.emplace(n.name, n.keysym);
        return t;
    }();
    auto it = table.find(lowered);
    if (it == table.end()) return std::nullopt;
    return it->second;
}

// Every X key symbol name, generated from the X headers at build time.
struct XName {
    std::string_view name;
    uint32_t keysym;
    uint32_t codepoint;  // the character it stands for exactly, or 0
};
constexpr XName X_NAMES[] = {
#include "keys/keysym_names.inc"
};

struct XTables {
    std::unordered_map<std::string_view, uint32_t> exact;
    // Lower-cased names; of names that differ only in case (eacute, Eacute)
    // the one written in lower case wins, else the first.
    std::unordered_map<std::string, uint32_t> lowered;
    std::unordered_map<uint32_t, uint32_t> by_codepoint;  // character -> its first named symbol
};

const XTables& x_tables() {
    static const XTables t = [] {
        XTables t;
        for (const XName& n : X_NAMES) {
            t.exact.try_emplace(n.name, n.keysym);
            std::string low = utf8::ascii_lower(n.name);
            if (low == n.name) t.lowered.insert_or_assign(std::move(low), n.keysym);
            else t.lowered.try_emplace(std::move(low), n.keysym);
            if (n.codepoint != 0) t.by_codepoint.try_emplace(n.codepoint, n.keysym);
        }
        return t;
    }();
    return t;
}

constexpr uint32_t UNICODE_KEYSYM = 0x1000000;

// The symbol a single printable character names: its named symbol, else its
// Unicode symbol (Latin-1 symbols equal their code points).
std::optional<uint32_t> character_keysym(std::string_view text) {
    if (!utf8::valid(text)) return std::nullopt;
    const std::u32string cps = utf8::decode(text);
    if (cps.size() != 1) return std::nullopt;
    const char32_t cp = cps[0];
    if (cp < 0x20 || (cp >= 0x7F && cp < 0xA0) || cp > 0x10FFFF || utf8::is_white_space(cp)) return std::nullopt;
    const auto& t = x_tables();
    if (auto it = t.by_codepoint.find(cp); it != t.by_codepoint.end()) return it->second;
    if (cp < 0x100) return static_cast<uint32_t>(cp);
    return UNICODE_KEYSYM + static_cast<uint32_t>(cp);
}

// A Unicode symbol for a character that has a named symbol is that symbol,
// so that a key and a binding that name one character match.
uint32_t canonical_keysym(uint32_t sym) {
    if (sym < UNICODE_KEYSYM + 0x20 || sym > UNICODE_KEYSYM + 0x10FFFF) return sym;
    const uint32_t cp = sym - UNICODE_KEYSYM;
    const auto& t = x_tables();
    if (auto it = t.by_codepoint.find(cp); it != t.by_codepoint.end()) return it->second;
    if (cp < 0x100) return cp;
    return sym;
}

// "+"-separated parts, each trimmed, empty ones skipped.
template <class F>
void for_each_part(std::string_view text, F&& f) {
    size_t start = 0;
    for (;;) {
        size_t plus = text.find('+', start);
        std::string_view part = utf8::trim(text.substr(start, plus == std::string_view::npos ? plus : plus - start));
        if (!part.empty() && !f(part)) return;
        if (plus == std::string_view::npos) return;
        start = plus + 1;
    }
}

// Bits of a modifier word that every reader accepts; nullopt for other words.
std::optional<uint16_t> modifier_bits(std::string_view lowered) {
    if (lowered == "super" || lowered == "win" || lowered == "windows" || lowered == "mod4") return MOD4;
    if (lowered == "alt" || lowered == "mod1") return MOD1;
    if (lowered == "control" || lowered == "ctrl") return CONTROL;
    if (lowered == "shift") return SHIFT;
    return std::nullopt;
}

// F1..F12 from the lowered text: "f" then an unsigned decimal with an optional "+".
std::optional<uint32_t> function_key(std::string_view lowered) {
    if (lowered.size() < 2 || lowered[0] != 'f') return std::nullopt;
    std::string_view digits = lowered.substr(1);
    if (digits[0] == '+') digits.remove_prefix(1);
    if (digits.empty()) return std::nullopt;
    uint64_t n = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        n = n * 10 + static_cast<uint64_t>(c - '0');
        if (n > 12) return std::nullopt;  // also keeps huge numbers from overflowing
    }
    if (n < 1) return std::nullopt;
    return static_cast<uint32_t>(XK_F1 + n - 1);
}

// The keypad's symbols, KP_Space through KP_Equal, as X tells them apart.
bool is_keypad_keysym(uint32_t sym) { return sym >= XK_KP_Space && sym <= XK_KP_Equal; }

}  // namespace

std::optional<Combo> parse_combo(std::string_view text, uint16_t mod_mask) {
    uint16_t mask = 0;
    std::optional<uint32_t> key;
    bool bad = false;
    for_each_part(text, [&](std::string_view part) {
        std::string lowered = utf8::ascii_lower(part);
        if (auto bits = modifier_bits(lowered)) {
            mask |= *bits;
            return true;
        }
        if (lowered == "mod" || lowered == "$mod") {
            mask |= mod_mask;
            return true;
        }
        auto sym = parse_key_name(part);
        if (!sym || key) {
            bad = true;
            return false;
        }
        key = sym;
        return true;
    });
    if (bad || !key) return std::nullopt;
    return Combo{mask, *key};
}

std::optional<uint16_t> parse_mods(std::string_view text) {
    uint16_t mask = 0;
    bool bad = false;
    for_each_part(text, [&](std::string_view part) {
        std::string lowered = utf8::ascii_lower(part);
        if (lowered == "none" || lowered == "-") return true;
        auto bits = modifier_bits(lowered);
        if (!bits) {
            bad = true;
            return false;
        }
        mask |= *bits;
        return true;
    });
    if (bad) return std::nullopt;
    return mask;
}

std::optional<uint32_t> parse_key_name(std::string_view text) {
    if (text.size() == 1) {
        char c = text[0];
        if (c >= '!' && c <= '~') return static_cast<uint32_t>(utf8::ascii_lower(c));
    }
    std::string lowered = utf8::ascii_lower(text);
    if (auto f = function_key(lowered)) return f;
    if (auto sym = lookup_name(lowered)) return sym;
    const auto& t = x_tables();
    if (auto it = t.exact.find(text); it != t.exact.end()) return it->second;
    if (auto sym = character_keysym(text)) return sym;
    if (auto it = t.lowered.find(lowered); it != t.lowered.end()) return it->second;
    return std::nullopt;
}

std::optional<std::string> key_name(uint32_t keysym) {
    if ((keysym >= '0' && keysym <= '9') || (keysym >= 'a' && keysym <= 'z')) return std::string(1, char(keysym));
    if (keysym >= XK_F1 && keysym <= XK_F12) return "F" + std::to_string(keysym - XK_F1 + 1);
    for (const Name& n : NAMES)
        if (n.keysym == keysym) return std::string(n.name);
    // An X name, when it reads back as this symbol (XF86WWW, say, does not).
    for (const XName& n : X_NAMES)
        if (n.keysym == keysym && parse_key_name(n.name) == keysym) return std::string(n.name);
    // A character of its own.
    if (keysym > UNICODE_KEYSYM && keysym <= UNICODE_KEYSYM + 0x10FFFF) {
        std::string text = utf8::encode(static_cast<char32_t>(keysym - UNICODE_KEYSYM));
        if (parse_key_name(text) == keysym) return text;
    }
    return std::nullopt;
}

bool is_modifier_keysym(uint32_t s) {
    // A layout's group switch (ISO_Next_Group on Alt+Shift) is one of the
    // ISO keys: pressed in a chord it must not end it.
    return (s >= 0xFFE1 && s <= 0xFFEE) || s == 0xFF7E || (s >= 0xFE01 && s <= 0xFE0F) || (s >= 0xFE11 && s <= 0xFE13);
}

std::string_view message(IntError e) {
    switch (e) {
    case IntError::Empty: return "cannot parse integer from empty string";
    case IntError::InvalidDigit: return "invalid digit found in string";
    case IntError::PosOverflow: return "number too large to fit in target type";
    case IntError::NegOverflow: return "number too small to fit in target type";
    }
    return "invalid digit found in string";
}

std::expected<int32_t, IntError> parse_i32(std::string_view text) {
    if (text.empty()) return std::unexpected(IntError::Empty);
    bool negative = false;
    if (text[0] == '+' || text[0] == '-') {
        negative = text[0] == '-';
        text.remove_prefix(1);
        if (text.empty()) return std::unexpected(IntError::InvalidDigit);
    }
    // Digits are taken left to right, so an overflow is reported even when a bad
    // character follows it.
    int64_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::unexpected(IntError::InvalidDigit);
        int64_t d = c - '0';
        v = negative ? v * 10 - d : v * 10 + d;
        if (v > INT32_MAX) return std::unexpected(IntError::PosOverflow);
        if (v < INT32_MIN) return std::unexpected(IntError::NegOverflow);
    }
    return static_cast<int32_t>(v);
}

namespace {

// The core mapping's two key types: Shift gives the second level, AltGr the
// third and both the fourth; on the keypad Num Lock gives the second level
// too, and Shift then the first.
constexpr uint8_t CORE_TYPE = 0, CORE_KEYPAD_TYPE = 1;

std::vector<KeyType> core_types(uint16_t level3, uint16_t num_lock) {
    KeyType plain{static_cast<uint16_t>(SHIFT | level3), 4, {{SHIFT, 1}}};
    KeyType keypad{static_cast<uint16_t>(SHIFT | num_lock | level3), 4, {{SHIFT, 1}}};
    // Without a modifier of its own (it shares AltGr's) Num Lock switches
    // nothing: an entry for it would give the second level with no modifier.
    if (num_lock != 0) keypad.map.push_back({num_lock, 1});
    if (level3 != 0) {
        const auto s3 = static_cast<uint16_t>(SHIFT | level3), n3 = static_cast<uint16_t>(num_lock | level3);
        plain.map.insert(plain.map.end(), {{level3, 2}, {s3, 3}});
        keypad.map.insert(keypad.map.end(), {{level3, 2}, {s3, 3}});
        if (num_lock != 0) keypad.map.insert(keypad.map.end(), {{n3, 3}, {static_cast<uint16_t>(s3 | n3), 2}});
    }
    return {plain, keypad};
}

// The core columns of each group's four levels: the third and fourth levels
// are those of the first group that has them; further columns hold levels no
// modifier reaches in a known way (the fifth, or the second group's third).
constexpr size_t CORE_COLUMNS[2][4] = {{0, 1, 4, 5}, {2, 3, 4, 5}};

}  // namespace

Keymap Keymap::from_mapping(uint8_t min_keycode, std::span<const uint32_t> keysyms, uint8_t per_keycode) {
    Keymap map;
    map.min_keycode = min_keycode;
    map.types = core_types(0, map.num_lock_mods);
    const size_t per = per_keycode == 0 ? 1 : per_keycode;
    const size_t rows = 256 - static_cast<size_t>(min_keycode);
    for (size_t i = 0; i < rows && i * per < keysyms.size(); ++i) {
        auto row = keysyms.subspan(i * per, std::min(per, keysyms.size() - i * per));
        auto at = [&](size_t column) { return column < row.size() ? canonical_keysym(row[column]) : 0u; };
        Key k;
        k.width = 4;
        k.groups = (at(2) != 0 || at(3) != 0) ? 2 : 1;
        for (size_t g = 0; g < k.groups; ++g) {
            for (size_t c : CORE_COLUMNS[g]) k.syms.push_back(at(c));
            k.types[g] = is_keypad_keysym(at(CORE_COLUMNS[g][1])) ? CORE_KEYPAD_TYPE : CORE_TYPE;
        }
        map.keys.push_back(std::move(k));
    }
    return map;
}

Keymap Keymap::from_xkb(XkbKeyboard keyboard) {
    Keymap map;
    map.core = false;
    map.min_keycode = keyboard.first_keycode;
    map.types = std::move(keyboard.types);
    const size_t rows = 256 - static_cast<size_t>(map.min_keycode);
    if (keyboard.keys.size() > rows) keyboard.keys.resize(rows);
    for (Key& k : keyboard.keys) {
        k.groups = std::min<uint8_t>(k.groups, 4);
        k.syms.resize(size_t(k.groups) * k.width, 0);
        for (uint32_t& sym : k.syms) sym = canonical_keysym(sym);
    }
    map.keys = std::move(keyboard.keys);
    return map;
}

void Keymap::set_modifier_mapping(uint8_t per_modifier, std::span<const uint8_t> keycodes) {
    level3_mods = 0;
    num_lock_mods = 0;
    scroll_lock_mods = 0;
    for (size_t i = 0; i < keycodes.size() && per_modifier > 0; ++i) {
        const size_t bit = i / per_modifier;
        // Shift, Lock and Control are never taken for one of these.
        if (bit < 3 || bit >= 8) continue;
        const Key* k = key(keycodes[i]);
        if (!k) continue;
        const auto mask = static_cast<uint16_t>(1u << bit);
        for (uint32_t sym : k->syms) {
            if (sym == XK_ISO_Level3_Shift || sym == XK_Mode_switch) level3_mods |= mask;
            else if (sym == XK_Num_Lock) num_lock_mods |= mask;
            else if (sym == XK_Scroll_Lock) scroll_lock_mods |= mask;
        }
    }
    if (num_lock_mods == 0) num_lock_mods = NUM_LOCK_DEFAULT;
    // A lock on the AltGr modifier would make every AltGr level a lock.
    num_lock_mods &= static_cast<uint16_t>(~level3_mods);
    scroll_lock_mods &= static_cast<uint16_t>(~level3_mods);
    if (core) types = core_types(level3_mods, num_lock_mods);
}

uint16_t Keymap::lock_mods() const { return static_cast<uint16_t>(LOCK | num_lock_mods | scroll_lock_mods); }

const Key* Keymap::key(uint8_t keycode) const {
    if (keycode < min_keycode || size_t(keycode - min_keycode) >= keys.size()) return nullptr;
    return &keys[keycode - min_keycode];
}

const KeyType& Keymap::type_of(const Key& k, uint8_t group) const {
    static const KeyType ONE_LEVEL{};
    const uint8_t t = k.types[group & 3];
    return t < types.size() ? types[t] : ONE_LEVEL;
}

// The fewest modifiers that give a level, the locks aside (every grab is made
// under each lock, and a lock held is no way to reach a level), and whether a
// lock is needed as well; none when only modifiers the bindings do not
// compare give it.
std::optional<std::pair<uint16_t, bool>> Keymap::level_mods(const KeyType& type, uint8_t level) const {
    if (level == 0) return std::pair<uint16_t, bool>{0, false};
    const uint16_t locks = lock_mods();
    const auto usable = static_cast<uint16_t>(SHIFT | CONTROL | MOD1 | MOD4 | level3_mods);
    std::optional<uint16_t> best;
    bool best_locked = true;
    for (const auto& [mods, to] : type.map) {
        if (to != level) continue;
        const auto own = static_cast<uint16_t>(mods & ~locks);
        if ((own & ~usable) != 0) continue;
        const bool locked = (mods & locks) != 0;
        if (!best || (best_locked && !locked) ||
            (best_locked == locked && std::popcount(own) < std::popcount(*best))) {
            best = own;
            best_locked = locked;
        }
    }
    if (!best) return std::nullopt;
    return std::pair{*best, best_locked};
}

bool Keymap::empty() const {
    return std::ranges::none_of(keys, [](const Key& k) {
        return std::ranges::any_of(k.syms, [](uint32_t s) { return s != 0; });
    });
}

uint8_t Keymap::groups() const {
    uint8_t n = 1;
    for (const Key& k : keys) n = std::max(n, k.groups);
    return n;
}

std::optional<uint32_t> Keymap::keysym_of(uint8_t keycode) const {
    const Key* k = key(keycode);
    if (!k) return std::nullopt;
    for (uint32_t sym : k->syms)
        if (sym != 0) return sym;
    return std::nullopt;
}

std::vector<Place> Keymap::places_of(uint32_t keysym) const {
    std::vector<Place> out;
    if (keysym == 0) return out;
    const uint32_t want = canonical_keysym(keysym);
    for (size_t row = 0; row < keys.size(); ++row) {
        const Key& k = keys[row];
        const auto code = static_cast<uint8_t>(min_keycode + row);
        for (uint8_t g = 0; g < k.groups; ++g) {
            const KeyType& type = type_of(k, g);
            const uint8_t levels = std::min(type.levels, k.width);
            for (uint8_t l = 0; l < levels; ++l) {
                if (k.syms[size_t(g) * k.width + l] != want) continue;
                auto reach = level_mods(type, l);
                if (!reach) continue;
                const auto [mods, locked] = *reach;
                const bool known = std::ranges::any_of(
                    out, [&](const Place& p) { return p.keycode == code && p.mods == mods && p.locked == locked; });
                if (!known) out.push_back(Place{code, mods, g, locked});
                break;
            }
        }
    }
    std::stable_sort(out.begin(), out.end(), [](const Place& a, const Place& b) {
        return std::pair{a.locked, std::popcount(a.mods)} < std::pair{b.locked, std::popcount(b.mods)};
    });
    return out;
}

uint8_t Keymap::group_of(uint8_t keycode, uint8_t group) const {
    const Key* k = key(keycode);
    if (!k || k->groups == 0) return 0;
    if (group < k->groups) return group;
    if (k->group_info & 0x80) {
        const auto to = static_cast<uint8_t>((k->group_info >> 4) & 3);
        return to < k->groups ? to : 0;
    }
    if (k->group_info & 0x40) return static_cast<uint8_t>(k->groups - 1);
    return static_cast<uint8_t>(group % k->groups);
}

std::optional<uint32_t> Keymap::typed_keysym_of(uint8_t keycode, uint16_t state) const {
    const Key* k = key(keycode);
    if (!k || k->groups == 0 || k->width == 0) return std::nullopt;
    const uint8_t g = group_of(keycode, static_cast<uint8_t>((state >> 13) & 3));
    const KeyType& type = type_of(*k, g);
    const auto held = static_cast<uint16_t>(state & type.mods);
    uint8_t level = 0;
    for (const auto& [mods, to] : type.map)
        if (mods == held) {
            level = to;
            break;
        }
    auto at = [&](uint8_t l) -> uint32_t { return l < k->width ? k->syms[size_t(g) * k->width + l] : 0; };
    // A level the key lacks types what its level without Shift does, else
    // its first.
    if (uint32_t sym = at(level)) return sym;
    if (level % 2 == 1)
        if (uint32_t sym = at(static_cast<uint8_t>(level - 1))) return sym;
    if (uint32_t sym = at(0)) return sym;
    return keysym_of(keycode);
}

bool Keymap::types_as_placed(const Place& place, uint8_t group) const {
    if (group_of(place.keycode, group) == place.group) return true;
    // A symbol the key has in several groups (a digit on ru,us) is placed in
    // the first: the others type it as well.
    auto typed = [&](uint8_t g) { return typed_keysym_of(place.keycode, static_cast<uint16_t>(place.mods | g << 13)); };
    return typed(group) == typed(place.group);
}

std::optional<uint8_t> Keymap::lock_for(const Place& place, const GroupState& state) const {
    if (types_as_placed(place, state.group)) return std::nullopt;
    const int n = groups();
    const int locked = ((int(place.group) - state.base - state.latched) % n + n) % n;
    return static_cast<uint8_t>(locked);
}

std::optional<Place> Keymap::place_to_press(uint32_t keysym, const GroupState& state) const {
    return place_to_press(places_of(keysym), state);
}

std::optional<Place> Keymap::place_to_press(std::span<const Place> places, const GroupState& state) const {
    if (places.empty()) return std::nullopt;
    for (const Place& p : places)
        if (types_as_placed(p, state.group)) return p;
    return places.front();
}

std::optional<uint8_t> Keymap::key_of(uint32_t keysym) const {
    for (const Place& p : places_of(keysym))
        if (p.mods == 0 && !p.locked) return p.keycode;
    return std::nullopt;
}

}  // namespace halvane::keys
