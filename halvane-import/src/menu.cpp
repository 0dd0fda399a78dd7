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

// The label and the command of an [exec] line, each read after the other
// as they stand: braces inside the label are the label's, parentheses
// inside the command the command's.
std::optional<MenuEntry> exec_item(std::string_view line) {
    auto label = escaped_field(line, '(', ')');
    auto command = escaped_field(line, '{', '}', Escapes::CloseOnly);
    if (label && command) {
        if (command->open < label->open) label = escaped_field(line, '(', ')', Escapes::All, command->end);
        else command = escaped_field(line, '{', '}', Escapes::CloseOnly, label->end);
    }
    if (!label || !command || command->text.empty()) return std::nullopt;
    return MenuEntry{std::move(label->text), std::move(command->text)};
}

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
            auto item = exec_item(line);
            if (!item) continue;
            std::string full;
            for (const auto& crumb : trail) full += crumb + std::string(SEPARATOR);
            full += item->label;
            config.menu_entries.push_back(MenuEntry{std::move(full), std::move(item->command)});
        } else if (*tag == "submenu") {
            auto label = escaped_field(line, '(', ')');
            trail.push_back(label ? std::move(label->text) : std::string());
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
