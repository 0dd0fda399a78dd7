#pragma once
// A Fluxbox menu flattened into launcher entries with breadcrumb labels.
#include <optional>
#include <string>
#include <string_view>

#include "records.h"
#include "text.h"

namespace halvane::import::menu {

// Converts every line; returns the number of entries `config` holds afterwards.
size_t flatten_menu(std::string_view text, ImportedConfig& config, ConversionReport& report);

// The menu file's bytes as UTF-8 text: each [encoding] {NAME} … [endencoding]
// block in the encoding it names (UTF-8 or ISO-8859-1; any other is noted in
// the report and read as Latin-1), the rest as any other input file.
InputText decode_menu(std::string_view bytes, ConversionReport& report);

// The bracket tag of a line that starts with "[": trimmed, ASCII lower case.
std::optional<std::string> line_tag(std::string_view line);

}  // namespace halvane::import::menu
