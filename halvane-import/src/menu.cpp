#include "menu.h"

#include <map>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "common/utf8.h"
#include "text.h"

namespace halvane::import::menu {

namespace {

constexpr std::string_view SEPARATOR = " › ";

}  // namespace

std::optional<std::string> line_tag(std::string_view line) {
    if (!line.starts_with('[')) return std::nullopt;
    const size_t close = line.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    return utf8::ascii_lower(utf8::trim(line.substr(1, close - 1)));
}

size_t flatten_menu(std::string_view text, ImportedConfig& config, ConversionReport& report) {
    std::vector<std::string> trail;
    std::map<std::string, uint64_t> dropped;
    for (std::string_view line : trimmed_lines(text)) {
        const auto tag = line_tag(line);
        if (!tag) continue;
        if (*tag == "exec") {
            auto label = escaped_field(line, '(', ')');
            auto command = escaped_field(line, '{', '}', Escapes::CloseOnly);
            if (!label || !command || command->empty()) continue;
            std::string full;
            for (const auto& crumb : trail) full += crumb + std::string(SEPARATOR);
            full += *label;
            config.menu_entries.push_back(MenuEntry{std::move(full), std::move(*command)});
        } else if (*tag == "submenu") {
            trail.emplace_back(escaped_field(line, '(', ')').value_or(""));
        } else if (*tag == "end") {
            if (!trail.empty()) trail.pop_back();
        } else if (*tag != "begin" && *tag != "nop" && *tag != "separator" && *tag != "encoding") {
            ++dropped[*tag];
        }
    }
    for (const auto& [tag, count] : dropped)
        report.skipped.push_back(fmt::format("menu: {} [{}] item(s) dropped (no flat-menu equivalent)", count, tag));
    return config.menu_entries.size();
}

}  // namespace halvane::import::menu
