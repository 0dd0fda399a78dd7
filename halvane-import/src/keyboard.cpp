#include "keyboard.h"

#include <X11/keysym.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <memory>

#include <fmt/format.h>

#include "keys/x_keyboard.h"
#include "text.h"

namespace halvane::import::keyboard {

Layout Layout::make(std::string source, uint8_t min_keycode, std::vector<uint32_t> keysyms, uint8_t per_keycode,
                    bool whole) {
    return Layout{std::move(source), whole, halvane::keys::Keymap::from_mapping(min_keycode, keysyms, per_keycode)};
}

Layout us(std::string_view why) {
    // Key codes as the X server numbers a PC keyboard; each key's symbol, then with Shift.
    struct Row {
        uint8_t code;
        uint32_t plain, shifted;
    };
    static constexpr Row ROWS[] = {
        {10, '1', XK_exclam},  {11, '2', XK_at},           {12, '3', XK_numbersign},   {13, '4', XK_dollar},
        {14, '5', XK_percent}, {15, '6', XK_asciicircum},  {16, '7', XK_ampersand},    {17, '8', XK_asterisk},
        {18, '9', XK_parenleft}, {19, '0', XK_parenright}, {20, XK_minus, XK_underscore}, {21, XK_equal, XK_plus},
        {24, 'q', 'Q'}, {25, 'w', 'W'}, {26, 'e', 'E'}, {27, 'r', 'R'}, {28, 't', 'T'}, {29, 'y', 'Y'},
        {30, 'u', 'U'}, {31, 'i', 'I'}, {32, 'o', 'O'}, {33, 'p', 'P'},
        {34, XK_bracketleft, XK_braceleft}, {35, XK_bracketright, XK_braceright},
        {38, 'a', 'A'}, {39, 's', 'S'}, {40, 'd', 'D'}, {41, 'f', 'F'}, {42, 'g', 'G'}, {43, 'h', 'H'},
        {44, 'j', 'J'}, {45, 'k', 'K'}, {46, 'l', 'L'},
        {47, XK_semicolon, XK_colon}, {48, XK_apostrophe, XK_quotedbl}, {49, XK_grave, XK_asciitilde},
        {51, XK_backslash, XK_bar},
        {52, 'z', 'Z'}, {53, 'x', 'X'}, {54, 'c', 'C'}, {55, 'v', 'V'}, {56, 'b', 'B'}, {57, 'n', 'N'},
        {58, 'm', 'M'}, {59, XK_comma, XK_less}, {60, XK_period, XK_greater}, {61, XK_slash, XK_question},
        // The key beside the left Shift of a 105-key board, as the X server's own US map has it.
        {94, XK_less, XK_greater},
    };
    constexpr uint8_t MIN = 8;
    std::vector<uint32_t> keysyms(2 * (ROWS[std::size(ROWS) - 1].code - MIN + 1), 0);
    for (const Row& r : ROWS) {
        keysyms[2 * (r.code - MIN)] = r.plain;
        keysyms[2 * (r.code - MIN) + 1] = r.shifted;
    }
    return Layout::make(fmt::format("a US keyboard ({})", why), MIN, std::move(keysyms), 2, false);
}

namespace {

// The display's keyboard, every group and level of every key; nothing when
// the display cannot be reached.
std::optional<Layout> read_display(const std::string& name) {
    std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> c(xcb_connect(name.c_str(), nullptr),
                                                                   &xcb_disconnect);
    if (!c || xcb_connection_has_error(c.get())) return std::nullopt;
    auto map = halvane::keys::read_keymap(c.get(), halvane::keys::use_xkb(c.get()));
    if (!map) return std::nullopt;
    return Layout{fmt::format("the keyboard of display {}", display(name)), true, std::move(*map)};
}

}  // namespace

Layout of_display(const std::optional<std::string>& name) {
    if (!name || name->empty()) return us("DISPLAY is not set");
    if (auto layout = read_display(*name)) return std::move(*layout);
    return us(fmt::format("display {} cannot be read", display(*name)));
}

Key find_key(const Layout& layout, uint32_t keysym) {
    // The window manager binds every key carrying the symbol, adding the
    // modifiers of its level; Fluxbox binds the key with the line's
    // modifiers alone. As written when a key carries it on its first level.
    auto first_level = [&](uint32_t sym, std::optional<uint8_t> code = std::nullopt) {
        return std::ranges::any_of(layout.map.places_of(sym), [&](const halvane::keys::Place& p) {
            return p.mods == 0 && (!code || p.keycode == *code);
        });
    };
    if (first_level(keysym)) return {};
    // The place needing the fewest modifiers: the key Fluxbox binds.
    const auto places = layout.map.places_of(keysym);
    if (places.empty()) return {layout.whole ? Key::NoKey : Key::AsWritten, 0, {}};
    const halvane::keys::Place& at = places.front();
    // Written as the key's own symbol in that group, which the window
    // manager binds on this key with no modifier added.
    const auto own = layout.map.typed_keysym_of(at.keycode, static_cast<uint16_t>(at.group << 13));
    const auto name = own ? halvane::keys::key_name(*own) : std::nullopt;
    if (!name || !first_level(*own, at.keycode)) return {Key::Unbindable, 0, {}};
    return {Key::OnKey, *own, *name};
}

}  // namespace halvane::import::keyboard
