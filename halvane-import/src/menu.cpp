#include "menu.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "common/file.h"
#include "common/utf8.h"
#include "init.h"
#include "text.h"

namespace halvane::import::menu {

namespace {

constexpr std::string_view SEPARATOR = " › ";

// The label and the command of an [exec] line, each read after the other
// as they stand: braces inside the label are the label's, parentheses
// inside the command the command's. The icon, in "<...>", follows both.
struct ExecItem {
    MenuEntry entry;
    std::string icon;
};
std::optional<ExecItem> exec_item(std::string_view line) {
    auto label = escaped_field(line, '(', ')');
    auto command = escaped_field(line, '{', '}', Escapes::CloseOnly);
    if (label && command) {
        if (command->open < label->open) label = escaped_field(line, '(', ')', Escapes::All, command->end);
        else command = escaped_field(line, '{', '}', Escapes::CloseOnly, label->end);
    }
    if (!label || !command || command->text.empty()) return std::nullopt;
    auto icon = escaped_field(line, '<', '>', Escapes::CloseOnly, std::max(label->end, command->end));
    return ExecItem{{std::move(label->text), std::move(command->text)}, icon ? std::move(icon->text) : std::string()};
}

// As much of an image as the window manager reads, and the most pixels it
// draws of an icon.
constexpr uint64_t MAX_ICON_FILE_SIZE = uint64_t{64} << 20;
constexpr uint64_t MAX_ICON_PIXELS = uint64_t{1024} * 1024;

// The width and height a PNG's header gives, when it has one.
std::optional<std::pair<uint32_t, uint32_t>> png_size(std::string_view png) {
    if (png.size() < 24 || png.substr(12, 4) != "IHDR") return std::nullopt;
    auto be32 = [&](size_t at) {
        uint32_t v = 0;
        for (size_t i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(png[at + i]);
        return v;
    };
    return std::pair{be32(16), be32(20)};
}

// The icon of an entry when the window manager can draw it: a PNG file. Any
// other is named in the report.
std::optional<std::string> drawable_icon(std::string_view label, std::string_view icon, ConversionReport& report) {
    namespace fs = std::filesystem;
    if (icon.empty()) return std::nullopt;
    auto left_out = [&](std::string_view why) {
        report.skipped.push_back(fmt::format("menu: `{}` — icon '{}' {}; the entry has no icon", label, icon, why));
        return std::nullopt;
    };
    const fs::path path = expand_home(icon);
    if (!path.is_absolute()) return left_out("is not a full path");
    // A name with a NUL would stand for a different path than it shows.
    if (icon.find('\0') != std::string_view::npos) return left_out("not found");
    // Never blocks on a FIFO or a device, and reads no more than is drawn.
    const auto bytes = read_regular_file(path.native(), MAX_ICON_FILE_SIZE);
    if (!bytes) {
        if (bytes.error().code == std::errc::no_such_file_or_directory) return left_out("not found");
        return left_out(fmt::format("cannot be read ({})", bytes.error().message));
    }
    if (!bytes->starts_with("\x89PNG\r\n\x1a\n")) return left_out("is not a PNG image (Halvane draws PNG icons only)");
    if (auto size = png_size(*bytes); size && uint64_t(size->first) * size->second > MAX_ICON_PIXELS)
        return left_out(fmt::format("is {}x{}, more pixels than Halvane draws", size->first, size->second));
    return path.string();
}

enum class Encoding { Outside, Utf8, Latin1 };

// An encoding name as iconv spells it, in any case and with or without its
// dashes; nothing for one not read here.
std::optional<Encoding> encoding_named(std::string_view name) {
    std::string key;
    for (char c : utf8::ascii_lower(name))
        if (c != '-' && c != '_' && c != ' ') key += c;
    if (key == "utf8" || key == "ascii" || key == "usascii") return Encoding::Utf8;
    if (key == "iso88591" || key == "latin1" || key == "l1") return Encoding::Latin1;
    return std::nullopt;
}

// The tag of a raw line, read before its encoding is known: tags are ASCII.
std::optional<std::string> raw_tag(std::string_view line) {
    const size_t first = line.find_first_not_of(" \t");
    return first == std::string_view::npos ? std::nullopt : line_tag(line.substr(first));
}

}  // namespace

InputText decode_menu(std::string_view bytes, ConversionReport& report) {
    bytes = without_bom(bytes);
    const std::vector<std::string_view> lines = raw_lines(bytes);
    // Each line's encoding; the text outside the blocks is read as a whole,
    // as any other input file.
    std::vector<Encoding> how(lines.size(), Encoding::Outside);
    std::optional<Encoding> block;
    std::string outside;
    std::vector<std::string> unknown;
    for (size_t i = 0; i < lines.size(); ++i) {
        const auto tag = raw_tag(lines[i]);
        if (tag == "encoding") {
            const auto name = delimited_text(lines[i], '{', '}');
            block = encoding_named(name.value_or(""));
            if (!block) {
                block = Encoding::Latin1;
                const std::string shown = display(name.value_or(""));
                if (std::find(unknown.begin(), unknown.end(), shown) == unknown.end()) unknown.push_back(shown);
            }
        } else if (tag == "endencoding") {
            block.reset();
        } else if (block) {
            how[i] = *block;
            continue;
        }
        outside += lines[i];
    }
    for (const auto& name : unknown)
        report.notes.push_back(fmt::format(
            "menu: encoding '{}' not supported (only UTF-8 and ISO-8859-1) — its block was read as Latin-1", name));

    const InputText rest = decode_text(outside);
    InputText out{{}, rest.latin1};
    for (size_t i = 0; i < lines.size(); ++i) {
        switch (how[i]) {
        case Encoding::Outside: out.text += rest.latin1 ? latin1_to_utf8(lines[i]) : std::string(lines[i]); break;
        case Encoding::Utf8: out.text += utf8::sanitize(lines[i]); break;
        case Encoding::Latin1: out.text += latin1_to_utf8(lines[i]); break;
        }
    }
    return out;
}

std::optional<std::string> line_tag(std::string_view line) {
    if (!line.starts_with('[')) return std::nullopt;
    const size_t close = line.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    return utf8::ascii_lower(utf8::trim(line.substr(1, close - 1)));
}

size_t flatten_menu(std::string_view text, ImportedConfig& config, ConversionReport& report) {
    std::vector<std::string> trail;
    std::map<std::string, uint64_t> dropped;
    // A row's label: the open submenus' names, then its own.
    auto trail_and = [&](std::string_view label) {
        std::string full;
        for (const auto& crumb : trail) full += crumb + std::string(SEPARATOR);
        return full += label;
    };
    for (std::string_view line : trimmed_lines(text)) {
        const auto tag = line_tag(line);
        if (!tag) continue;
        if (*tag == "exec") {
            auto item = exec_item(line);
            if (!item) continue;
            std::string full = trail_and(item->entry.label);
            auto icon = drawable_icon(full, item->icon, report);
            config.menu_entries.push_back(MenuEntry{std::move(full), std::move(item->entry.command), std::move(icon)});
        } else if (*tag == "submenu") {
            // "[submenu] (label) {title} <icon>": the flat menu has no row
            // for the submenu to show its icon on.
            auto label = escaped_field(line, '(', ')');
            size_t after = label ? label->end : 0;
            if (auto title = escaped_field(line, '{', '}', Escapes::CloseOnly, after)) after = title->end;
            if (auto icon = escaped_field(line, '<', '>', Escapes::CloseOnly, after); icon && !icon->text.empty())
                report.skipped.push_back(fmt::format("menu: `{}` — icon '{}' of a submenu left out (the menu is "
                                                     "flattened: no row stands for the submenu)",
                                                     trail_and(label ? label->text : ""), icon->text));
            trail.push_back(label ? std::move(label->text) : std::string());
        } else if (*tag == "end") {
            if (!trail.empty()) trail.pop_back();
        } else if (*tag != "begin" && *tag != "nop" && *tag != "separator" && *tag != "encoding" &&
                   *tag != "endencoding") {
            ++dropped[*tag];
        }
    }
    for (const auto& [tag, count] : dropped)
        report.skipped.push_back(fmt::format("menu: {} [{}] item(s) dropped (no flat-menu equivalent)", count, tag));
    return config.menu_entries.size();
}

}  // namespace halvane::import::menu
