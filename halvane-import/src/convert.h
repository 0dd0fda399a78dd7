#pragma once
// The conversion driver: every input file through its reader, in a fixed
// order, into one converted record and one report.
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "keyboard.h"
#include "records.h"

namespace halvane::import {

// `layout` gives the keyboard the key bindings are written for; it is asked
// only when there is a keys file to convert.
std::pair<ImportedConfig, ConversionReport> convert_dir(const std::filesystem::path& input_dir,
                                                        const std::function<keyboard::Layout()>& layout);
inline std::pair<ImportedConfig, ConversionReport> convert_dir(
    const std::filesystem::path& input_dir, const keyboard::Layout& layout = keyboard::us("no display given")) {
    return convert_dir(input_dir, [&] { return layout; });
}

// The dock-application names of a slitlist file, in order.
std::vector<std::string> slit_names(std::string_view text);

// The report as printed, every line ended by a newline.
std::string report_text(const ImportedConfig& config, const ConversionReport& report);

}  // namespace halvane::import
