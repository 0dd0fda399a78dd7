#pragma once
// The mouse lines of a Fluxbox keys file as [[mouse]] entries: a context, a
// button, modifiers and one of the window manager's mouse actions.
#include <span>
#include <string_view>

#include "records.h"

namespace halvane::import::mouse {

// Converts one mouse line (its key-part words and its command) into a
// binding, with a note when its meaning changes, or into a skip that says why.
void convert_line(std::string_view line, std::span<const std::string_view> key_words, std::string_view command,
                  ImportedConfig& config, ConversionReport& report);

}  // namespace halvane::import::mouse
