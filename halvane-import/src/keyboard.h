#pragma once
// The keyboard a keys file is converted for: which key each symbol sits on.
// Fluxbox binds the key a symbol sits on, at whatever level, with the line's
// modifiers alone; the window manager adds the modifiers of the level, so a
// symbol typed with Shift is written as its key's own symbol.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "keys/keys.h"

namespace halvane::import::keyboard {

struct Layout {
    std::string source;  // for the report: "the keyboard of display :0", "a US keyboard (...)"
    // Whether every key is in it: a display's map is, the US rows are only
    // the main block, so a symbol missing there may still be on the keyboard.
    bool whole = true;
    halvane::keys::Keymap map;  // read as the window manager reads the keyboard

    // From core mapping rows (as GetKeyboardMapping gives them).
    static Layout make(std::string source, uint8_t min_keycode, std::vector<uint32_t> keysyms, uint8_t per_keycode,
                       bool whole);
};

// The main block of a US keyboard, as X maps it; `why` says why no display's.
Layout us(std::string_view why);

// The keyboard of the display named by DISPLAY, or the US one when it cannot be read.
Layout of_display(const std::optional<std::string>& name);

// How a binding's key symbol is bound on a layout.
struct Key {
    enum Kind {
        AsWritten,  // a key carries it on its first level: the window manager binds it so
        OnKey,      // typed on another level of a key: bind that key
        NoKey,      // no key of the keyboard types it
        Unbindable  // on a key the window manager cannot bind by a name
    } kind = AsWritten;
    uint32_t keysym = 0;  // OnKey: the key's own symbol
    std::string name;     // OnKey: its name in a combination
};
Key find_key(const Layout& layout, uint32_t keysym);

}  // namespace halvane::import::keyboard
