// Key combinations, key names and key codes.
#include "keys/keys.h"

#include <X11/XF86keysym.h>
#include <X11/keysym.h>

#include <algorithm>
#include <string>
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
    return lookup_name(lowered);
}

std::optional<std::string> key_name(uint32_t keysym) {
    if ((keysym >= '0' && keysym <= '9') || (keysym >= 'a' && keysym <= 'z')) return std::string(1, char(keysym));
    if (keysym >= XK_F1 && keysym <= XK_F12) return "F" + std::to_string(keysym - XK_F1 + 1);
    for (const Name& n : NAMES)
        if (n.keysym == keysym) return std::string(n.name);
    return std::nullopt;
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

Keymap Keymap::from_mapping(uint8_t min_keycode, std::span<const uint32_t> keysyms, uint8_t per_keycode) {
    Keymap map;
    const size_t per = per_keycode == 0 ? 1 : per_keycode;
    const size_t rows = 256 - static_cast<size_t>(min_keycode);
    for (size_t i = 0; i < rows && i * per < keysyms.size(); ++i) {
        auto row = keysyms.subspan(i * per, std::min(per, keysyms.size() - i * per));
        const auto code = static_cast<uint8_t>(min_keycode + i);
        for (uint32_t sym : row) {
            if (sym == 0) continue;
            map.codes.try_emplace(sym, code);
            map.syms[code] = sym;
            break;
        }
        if (row.size() >= 2 && is_keypad_keysym(row[1])) map.num_lock_syms[code] = row[1];
    }
    return map;
}

std::optional<uint8_t> Keymap::keycode_of(uint32_t keysym) const {
    auto it = codes.find(keysym);
    if (it == codes.end()) return std::nullopt;
    return it->second;
}

std::optional<uint32_t> Keymap::typed_keysym_of(uint8_t keycode, bool num_lock, bool shift) const {
    if (num_lock && !shift)
        if (auto it = num_lock_syms.find(keycode); it != num_lock_syms.end()) return it->second;
    return keysym_of(keycode);
}

std::optional<uint32_t> Keymap::keysym_of(uint8_t keycode) const {
    auto it = syms.find(keycode);
    if (it == syms.end()) return std::nullopt;
    return it->second;
}

}  // namespace halvane::keys
