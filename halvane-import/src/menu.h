#pragma once
// A Fluxbox menu flattened into launcher entries with breadcrumb labels.
#include <optional>
#include <string>
#include <string_view>

#include "records.h"

namespace halvane::import::menu {

// Converts every line; returns the number of entries `config` holds afterwards.
size_t flatten_menu(std::string_view text, ImportedConfig& config, ConversionReport& report);

// The bracket tag of a line that starts with "[": trimmed, ASCII lower case.
std::optional<std::string> line_tag(std::string_view line);

}  // namespace halvane::import::menu
