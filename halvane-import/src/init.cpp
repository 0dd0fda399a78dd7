/*
 * Reads Fluxbox's X-resource-style files into a sorted name-to-value map, then takes general
 * settings, file paths and theme names from it. resource_lines joins continued lines,
 * unescape_value reads each value's escapes, and read_resources splits every line at its first
 * colon; resource() then treats an empty value or "#" as absent and returns a view into the map,
 * so the map must outlive it. read_settings copies a few session.screen0 settings into
 * ImportedConfig and reports what has no equivalent. read_file_references starts from the default
 * paths under input_dir and replaces each one the init file names.
 */
#include "init.h"

#include <algorithm>
#include <cstdlib>

#include <fmt/format.h>

#include "common/utf8.h"
#include "text.h"

namespace halvane::import {

namespace {

bool is_octal(char c) { return c >= '0' && c <= '7'; }

// The lines of a resource file as the X resource manager joins them: a line
// that ends in an unescaped backslash goes on with the next. Comments do not.
std::vector<std::string> resource_lines(std::string_view text) {
    std::vector<std::string> out;
    bool continued = false;
    for (std::string_view line : untrimmed_lines(text)) {
        const std::string_view start = utf8::trim_start(line);
        // Only the first physical line of a logical line can be a comment; a continuation line
        // starting with '!' or '#' is value text.
        const bool comment = !continued && (start.starts_with('!') || start.starts_with('#'));
        // Continuation lines are appended untrimmed, so their leading blanks stay in the value.
        if (continued) out.back() += line;
        else out.emplace_back(line);
        continued = !comment && continues(line);
        // The entry ends with the line just added, so this drops its trailing backslash: "a: x\"
        // then "y" gives "a: xy".
        if (continued) out.back().pop_back();
    }
    return out;
}

// A value with the escapes of the X resource manager read: "\n" a newline,
// "\ooo" the byte of that octal number, and a backslash before anything else
// stands for that character ("\\" a backslash, "\ " a blank). Fluxbox writes
// every byte beyond ASCII so. Escaped bytes that are no UTF-8 are taken as
// Latin-1, as the file's own bytes would be; a NUL ends the value, as it does
// for Fluxbox.
std::string unescape_value(std::string_view raw, bool latin1 = false) {
    std::string out;
    for (size_t i = 0; i < raw.size(); ++i) {
        // At the last character `next` is empty, so a lone trailing backslash is copied as it
        // stands.
        const std::string_view next = raw.substr(i + 1);
        if (raw[i] != '\\' || next.empty()) {
            out += raw[i];
        } else if (next.size() >= 3 && is_octal(next[0]) && is_octal(next[1]) && is_octal(next[2])) {
            // "\101" gives 1*64 + 0*8 + 1 = 65, 'A'; with the loop's ++i, i += 3 steps past the
            // backslash and all three digits.
            const char byte = static_cast<char>((next[0] - '0') * 64 + (next[1] - '0') * 8 + (next[2] - '0'));
            if (byte == '\0') break;
            out += latin1 ? latin1_to_utf8(std::string_view(&byte, 1)) : std::string(1, byte);
            i += 3;
        } else {
            // Only 'n' has a meaning: "\t" gives a plain 't', not a tab.
            out += next[0] == 'n' ? '\n' : next[0];
            ++i;
        }
    }
    // Runs at most once more, since the second pass has latin1 set. The whole value is re-read, so
    // every octal escape becomes Latin-1: "\303\251" is valid UTF-8 and kept as "é", while "\351"
    // alone is not and comes back as "é" from Latin-1 0xE9.
    if (!latin1 && !utf8::valid(out)) return unescape_value(raw, true);
    return out;
}

}  // namespace

ResourceMap read_resources(std::string_view text) {
    ResourceMap map;
    for (const std::string& whole : resource_lines(text)) {
        // The value's end is trimmed once its escapes are read, so that an
        // escaped blank there leaves no lone backslash.
        const std::string_view line = utf8::trim_start(whole);
        // Comment lines have to be dropped here as well, because resource_lines keeps them as
        // entries of their own.
        if (utf8::trim_end(line).empty() || line.starts_with('!') || line.starts_with('#')) continue;
        // Only the first colon splits, so a value may hold colons: "session.styleFile: /a:b" gives
        // the value "/a:b". A line with no colon is dropped.
        const size_t colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        map.insert_or_assign(std::string(utf8::trim(line.substr(0, colon))),
                             std::string(utf8::trim_end(unescape_value(utf8::trim_start(line.substr(colon + 1))))));
    }
    return map;
}

std::optional<std::string_view> resource(const ResourceMap& map, std::string_view name) {
    auto it = map.find(name);
    if (it == map.end() || it->second.empty() || it->second == "#") return std::nullopt;
    return std::string_view(it->second);
}

std::filesystem::path expand_home(std::string_view value) {
    value = utf8::trim(value);
    // With HOME unset, "~/x" stays a relative path named "~/x"; a bare "~" is never expanded,
    // because only the prefixes with a slash match.
    const char* home = std::getenv("HOME");
    if (home) {
        for (std::string_view prefix : {"~/", "$HOME/"})
            if (value.starts_with(prefix)) return std::filesystem::path(home) / value.substr(prefix.size());
    }
    return std::filesystem::path(value);
}

std::string theme_slug(std::string_view text) {
    std::string out;
    // Works on decoded code points, so a multi-byte character becomes a single '-': "Café Noir"
    // gives "Caf--Noir".
    for (char32_t c : utf8::decode(text)) {
        const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                          c == '-';
        out += keep ? static_cast<char>(c) : '-';
    }
    return out;
}

std::string trim_char(std::string_view text, char c) {
    // A text that is empty or holds only `c` gives an empty string; "--a-b--" gives "a-b".
    const size_t a = text.find_first_not_of(c);
    if (a == std::string_view::npos) return {};
    return std::string(text.substr(a, text.find_last_not_of(c) - a + 1));
}

std::string theme_name(const std::filesystem::path& style_path) { return theme_name_of(style_path.stem().native()); }

std::string theme_name_of(std::string_view text) {
    const std::string clean = utf8::sanitize(text);
    // Runs of dashes inside the name stay, so "Café Noir" becomes "caf--noir"; a name with no
    // ASCII letters or digits, such as "äö", becomes "imported".
    std::string name = trim_char(theme_slug(utf8::trim(clean)), '-');
    return name.empty() ? "imported" : utf8::ascii_lower(name);
}

StyleFile style_file(const std::filesystem::path& style_path, bool is_directory) {
    namespace fs = std::filesystem;
    // A style package: the folder holds theme.cfg and its images in pixmaps/.
    if (is_directory) {
        // "styles/Ocean/" has an empty filename, so the folder is taken as "styles/Ocean" and the
        // theme is named "ocean".
        const fs::path folder = style_path.filename().empty() ? style_path.parent_path() : style_path;
        return {folder / "theme.cfg", folder / "pixmaps", theme_name_of(folder.filename().native())};
    }
    // A bare "theme.cfg" with no parent falls through and is treated as a plain style file.
    if (style_path.filename() == "theme.cfg" && style_path.has_parent_path()) {
        const fs::path folder = style_path.parent_path();
        return {style_path, folder / "pixmaps", theme_name_of(folder.filename().native())};
    }
    std::optional<fs::path> images;
    // For a bare "Blue" the images path is the empty parent path; only an empty style_path leaves
    // it absent.
    if (style_path.has_parent_path() || style_path.has_filename()) images = style_path.parent_path();
    return {style_path, images, theme_name(style_path)};
}

namespace init {

namespace {

constexpr std::string_view TOOLBAR_NOTE =
    "Fluxbox toolbar settings were not converted — Halvane has no built-in toolbar (use an external panel, or the "
    "built-in pager).";

std::optional<std::string_view> screen_setting(const ResourceMap& map, std::string_view name) {
    return resource(map, fmt::format("session.screen0.{}", name));
}

std::optional<std::string_view> button_of(std::string_view word) {
    const std::string w = utf8::ascii_lower(word);
    // Case is ignored; a word not matched here is reported as dropped by read_buttons.
    if (w == "menu" || w == "menuicon") return "menu";
    if (w == "close") return "close";
    if (w == "shade") return "shade";
    if (w == "stick" || w == "sticky") return "stick";
    if (w == "iconify" || w == "minimize" || w == "minimise") return "minimize";
    if (w == "maximize" || w == "maximise") return "maximize";
    return std::nullopt;
}

void read_buttons(const ResourceMap& map, std::string_view setting, std::optional<std::vector<std::string>>& target,
                  ConversionReport& report) {
    auto value = screen_setting(map, setting);
    if (!value) return;
    std::vector<std::string> buttons;
    for (std::string_view word : words(*value)) {
        if (auto b = button_of(word)) buttons.emplace_back(*b);
        else report.skipped.push_back(fmt::format("{}: button '{}' has no Halvane equivalent — dropped", setting, word));
    }
    // Set even when every word was dropped, which gives an empty list; a missing setting leaves
    // `target` untouched.
    target = std::move(buttons);
}

}  // namespace

InputPaths default_input_paths(const std::filesystem::path& input_dir) {
    // The style has no default and is set only from session.styleFile.
    return InputPaths{input_dir / "init", input_dir / "keys", input_dir / "menu", input_dir / "slitlist",
                      input_dir / "apps", std::nullopt, input_dir / "overlay"};
}

void read_settings(std::string_view init_text, ImportedConfig& config, ConversionReport& report) {
    const ResourceMap map = read_resources(init_text);
    if (auto v = screen_setting(map, "workspaces"))
        if (auto n = parse_unsigned(*v, UINT64_MAX)) config.workspace_count = uint32_t(std::clamp<uint64_t>(*n, 1, 64));
    if (auto v = screen_setting(map, "workspaceNames")) {
        std::vector<std::string> names;
        size_t start = 0;
        // The test uses <= so the piece after the last comma is read too; "One, ,Two," gives
        // ["One","Two"], and if every piece is blank the names stay unchanged.
        while (start <= v->size()) {
            size_t end = std::min(v->find(',', start), v->size());
            std::string_view piece = utf8::trim(v->substr(start, end - start));
            if (!piece.empty()) names.emplace_back(piece);
            start = end + 1;
        }
        if (!names.empty()) config.workspace_names = std::move(names);
    }
    if (auto v = screen_setting(map, "focusModel")) {
        const std::string w = utf8::ascii_lower(*v);
        // "strict" is tested first because a value such as "StrictMouseFocus" also contains
        // "mouse"; any other value means click focus.
        if (w.find("strict") != std::string::npos) config.focus = "follows-mouse";
        else if (w.find("mouse") != std::string::npos || w.find("sloppy") != std::string::npos) config.focus = "sloppy";
        else config.focus = "click";
    }
    if (auto v = screen_setting(map, "edgeSnapThreshold"))
        if (auto n = parse_unsigned(*v, UINT16_MAX)) config.snap_distance = uint16_t(*n);
    if (auto v = screen_setting(map, "slit.placement")) {
        const std::string w = utf8::ascii_lower(*v);
        // Matched as a prefix, so "RightBottom" gives "right" and "TopLeft" gives "top"; an edge
        // not listed leaves slit_edge unchanged.
        for (std::string_view edge : {"right", "left", "top", "bottom"})
            if (w.starts_with(edge)) {
                config.slit_edge = std::string(edge);
                break;
            }
    }
    // Any non-empty value, even "false", adds the note.
    if (screen_setting(map, "toolbar.visible")) report.notes.emplace_back(TOOLBAR_NOTE);
    read_buttons(map, "titlebar.left", config.theme.left, report);
    read_buttons(map, "titlebar.right", config.theme.right, report);
}

InputPaths read_file_references(const std::filesystem::path& input_dir, std::optional<std::string_view> init_text) {
    InputPaths paths = default_input_paths(input_dir);
    if (!init_text) return paths;
    const ResourceMap map = read_resources(*init_text);
    // Each entry points at its own field, so a name the init file omits keeps its default under
    // input_dir.
    const std::pair<std::string_view, std::filesystem::path*> refs[] = {
        {"session.keyFile", &paths.keys},
        {"session.menuFile", &paths.menu},
        {"session.slitlistFile", &paths.slitlist},
        {"session.appsFile", &paths.apps},
        {"session.styleOverlay", &paths.overlay},
    };
    for (const auto& [name, field] : refs)
        if (auto v = resource(map, name)) *field = expand_home(*v);
    if (auto v = resource(map, "session.styleFile")) paths.style = expand_home(*v);
    return paths;
}

}  // namespace init

}  // namespace halvane::import
