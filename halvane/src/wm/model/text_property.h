#pragma once
// Pure rules, no X: the text of a client's text property (WM_NAME, WM_CLASS,
// ...) read in the encoding its type names. STRING is ISO Latin-1;
// COMPOUND_TEXT is ISO 2022 with the X extensions, as Xlib writes it for
// XStoreName-era programs such as xterm; UTF8_STRING is UTF-8.
#include <cstdint>
#include <string>
#include <string_view>

namespace halvane::wm {

enum class TextEncoding : uint8_t {
    Utf8,          // UTF8_STRING, and any type not known
    Latin1,        // STRING
    CompoundText,  // COMPOUND_TEXT
};

// The property's bytes as UTF-8. Never fails: a bad UTF-8 sequence, a
// character its set does not hold and a set not known all read as U+FFFD.
// Control characters are kept (the callers drop them where they show text).
std::string decode_text_property(TextEncoding encoding, std::string_view bytes);

}  // namespace halvane::wm
