#pragma once
// Per-window blocks of a Fluxbox apps file as window rules.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "records.h"

namespace halvane::import::apps {

// Converts the whole text; returns the number of rules it appended.
size_t convert_apps(std::string_view text, ImportedConfig& config, ConversionReport& report);

// Closes the pending rule: kept when it sets something, counted in
// `matched_only` when it only matches.
void flush_rule(std::optional<WindowRule>& pending, std::vector<WindowRule>& rules, uint64_t& matched_only);

std::optional<std::string_view> brace_text(std::string_view line);
// The trimmed text of the next "(...)" group and what follows its ")".
std::optional<std::pair<std::string_view, std::string_view>> next_paren_group(std::string_view rest);
std::optional<uint32_t> parse_first_number(std::string_view line);
std::optional<int16_t> parse_position_value(std::string_view word);
std::optional<uint16_t> parse_size_value(std::string_view word);

}  // namespace halvane::import::apps
