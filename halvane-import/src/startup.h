#pragma once
// The Fluxbox startup script: the programs it starts, carried into the
// window manager's own startup file without the line that started Fluxbox.
#include <string>
#include <string_view>
#include <vector>

#include "records.h"

namespace halvane::import::startup {

// Sets `config.startup` (empty when the script starts nothing) and returns
// the programs it starts, each named once, in order. `source` is the path
// the script was read from, for its header.
std::vector<std::string> convert_startup(std::string_view text, std::string_view source, ImportedConfig& config,
                                         ConversionReport& report);

}  // namespace halvane::import::startup
