#pragma once
// The title-bar and border values of a Fluxbox style.
#include <optional>
#include <string>
#include <string_view>

#include "init.h"
#include "records.h"

namespace halvane::import::style {

void convert_style(std::string_view style_text, const std::optional<std::string>& style_dir, ImportedConfig& config,
                   ConversionReport& report);

// "#abc" or "#aabbcc" (what follows the hex digits is ignored) -> "#aabbcc".
std::optional<std::string> parse_color(std::string_view text);

// The PNG named by "window.{button}.{kind}", joined to the style's image
// directory when relative; a non-PNG image is reported as skipped.
std::optional<std::string> button_pixmap(const ResourceMap& map, std::string_view button, std::string_view kind,
                                         const std::optional<std::string>& style_dir, ConversionReport& report);

}  // namespace halvane::import::style
