// Loading: the built-in values, the X resources and the configuration files,
// layered in their fixed order, then the checks.
#include <cerrno>
#include <charconv>
#include <string>

#include "common/utf8.h"
#include "config/config.h"
#include "config/fileio.h"
#include "config/files.h"
#include "config/read.h"
#include "config/slitlist.h"
#include "log.h"

namespace halvane::config {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view TARGET = "halvane::config";

// Only a missing file counts as a normal absence; any other read error falls back to the last good
// record.
bool not_found(const IoError& e) { return e.code == std::errc::no_such_file_or_directory; }

// Digits with at most one leading "+", no blanks, within 16 bits.
std::optional<uint16_t> parse_u16(std::string_view s) {
    // The '+' is removed by hand because from_chars does not accept it; the digit loop also rules
    // out '-' and blanks. Example: "+12" gives 12, while "70000" fails in from_chars as out of
    // range.
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty()) return std::nullopt;
    for (char c : s)
        if (c < '0' || c > '9') return std::nullopt;
    uint16_t v = 0;
    auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return std::nullopt;
    return v;
}

// The words a problem gets when the file's last good record stays in force.
constexpr std::string_view KEPT = "last good settings kept";

// Stores the freshly read record and its text under name, replacing any earlier one; with no
// LastGood nothing is tracked.
void remember(LastGood* last_good, std::string_view name, const PartialConfig& file, std::string_view text) {
    if (last_good) last_good->files.insert_or_assign(std::string(name), LastGood::File{file, std::string(text)});
}

// Drops a file's record once the file is gone, so a later failure under that name cannot bring
// back settings from before its removal.
void forget(LastGood* last_good, std::string_view name) {
    if (!last_good) return;
    if (auto it = last_good->files.find(name); it != last_good->files.end()) last_good->files.erase(it);
}

// The record a failed file gave at its last good reading, if it had one.
std::optional<PartialConfig> kept_record(LastGood* last_good, std::string_view name, const fs::path& path) {
    if (!last_good) return std::nullopt;
    auto it = last_good->files.find(name);
    if (it == last_good->files.end()) return std::nullopt;
    // Each fallback is counted in kept, which needs_last_good reads to see whether any file fell
    // back.
    ++last_good->kept;
    log::info(TARGET, "keeping the last good settings of {}", display(path));
    return it->second.record;
}

void apply_layer(Config& config, const Layer& layer) {
    // The problem is warned even when a kept record is applied, so the user still learns the file
    // failed.
    if (layer.problem) Config::warn(config.warnings, *layer.problem);
    if (layer.file) config.apply(*layer.file);
}

void apply_main_file(Config& config, const std::optional<fs::path>& dir, LastGood* last_good) {
    constexpr std::string_view NAME = "config.toml";
    // dir is dereferenced without a check; Config::load calls this only inside its config_dir
    // branch.
    fs::path path = *dir / NAME;
    std::optional<PartialConfig> file;
    bool fresh = false;  // read now, not the last good record
    auto text = read_text(path);
    if (!text) {
        if (not_found(text.error())) {
            log::info(TARGET, "no config file at {} — using defaults", display(path));
            // A missing config.toml also drops the theme slot, since only config.toml names a
            // theme.
            forget(last_good, NAME);
            forget(last_good, "theme");
            return;
        }
        log::warn(TARGET, "could not read {}: {}", display(path), text.error().message);
        // A read failure falls back to the last good record; with none, file stays empty and the
        // function returns before the theme step.
        file = kept_record(last_good, NAME, path);
        Config::warn(config.warnings, fmt::format("config.toml could not be read ({}): {}",
                                                  file ? KEPT : "using defaults", text.error().message));
    } else if (auto read = read_document(*text); !read) {
        log::warn(TARGET, "config parse error in {}: {}", display(path), read.error().message);
        file = kept_record(last_good, NAME, path);
        Config::warn(config.warnings,
                     fmt::format("config.toml not loaded ({}): {}", file ? KEPT : "using defaults", read.error().message));
    } else {
        file = std::move(*read);
        remember(last_good, NAME, *file, *text);
        fresh = true;
    }
    // A kept record is applied as well, and its theme is loaded from disk again; a record without
    // a theme clears the theme slot.
    if (!file) return;
    // The named theme lies above theme.toml and below config.toml itself.
    if (file->theme) apply_layer(config, load_theme(dir, *file->theme, last_good));
    else forget(last_good, "theme");
    config.apply(std::move(*file));
    if (fresh) log::info(TARGET, "loaded config from {}", display(path));
}

}  // namespace

// Reads X resource lines of the form "name: value", splitting at the first colon and trimming both
// sides; unknown names, lines without a colon and values that do not parse are skipped. Example:
// "halvane.borderWidth:  3\r" sets the border width to 3.
void apply_resources(Config& config, std::string_view resource_text) {
    std::string text = utf8::sanitize(resource_text);
    std::string_view rest = text;
    while (!rest.empty()) {
        size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
        // A carriage return is stripped only from lines that ended in a line end; the final
        // unterminated piece keeps it.
        if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
        size_t colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        std::string_view name = utf8::trim(line.substr(0, colon));
        std::string_view value = utf8::trim(line.substr(colon + 1));
        if (name == "halvane.borderWidth") {
            if (auto v = parse_u16(value)) config.border_width = *v;
        } else if (name == "halvane.borderColor") {
            if (auto c = parse_color(value)) config.border_color = *c;
        } else if (name == "halvane.borderColorFocused") {
            if (auto c = parse_color(value)) config.border_color_focused = *c;
        }
    }
}

// A missing file gives an empty Layer that apply_layer skips; otherwise the layer holds the fresh
// record alone, the kept record with a problem, or a problem alone.
Layer load_partial_file(const fs::path& path, std::string_view name, LastGood* last_good) {
    auto text = read_text(path);
    if (!text) {
        if (not_found(text.error())) {
            forget(last_good, name);
            return {};
        }
        log::warn(TARGET, "could not read {}: {}", display(path), text.error().message);
        auto kept = kept_record(last_good, name, path);
        return {kept, kept ? fmt::format("{} could not be read ({}): {}", name, KEPT, text.error().message)
                           : fmt::format("{} could not be read: {}", name, text.error().message)};
    }
    auto file = read_document(*text);
    if (!file) {
        log::warn(TARGET, "{} parse error in {}: {}", name, display(path), file.error().message);
        auto kept = kept_record(last_good, name, path);
        return {kept, kept ? fmt::format("{} not loaded (typo?; {}): {}", name, KEPT, file.error().message)
                           : fmt::format("{} not loaded (typo?): {}", name, file.error().message)};
    }
    log::info(TARGET, "loaded {} from {}", name, display(path));
    remember(last_good, name, *file, *text);
    return {std::move(*file), std::nullopt};
}

Layer load_theme(const std::optional<fs::path>& config_dir, std::string_view value, LastGood* last_good) {
    // One slot whatever the name: a misspelt name keeps the theme in use.
    constexpr std::string_view SLOT = "theme";
    fs::path path;
    if (value.find('/') != std::string_view::npos) {
        path = fs::path(value);
    } else {
        if (!config_dir) return {std::nullopt, fmt::format("theme '{}' not loaded: no configuration directory", value)};
        path = *config_dir / "themes" / (std::string(value) + ".toml");
    }
    // Unlike the other files, a missing theme file is also a failure, so the last good theme stays
    // in force.
    auto text = read_text(path);
    if (!text) {
        log::warn(TARGET, "could not read theme {}: {}", display(path), text.error().message);
        auto kept = kept_record(last_good, SLOT, path);
        return {kept, kept ? fmt::format("theme '{}' not loaded ({}): {}: {}", value, KEPT, display(path),
                                         text.error().message)
                           : fmt::format("theme '{}' not loaded: {}: {}", value, display(path), text.error().message)};
    }
    auto file = read_document(*text);
    if (!file) {
        log::warn(TARGET, "theme parse error in {}: {}", display(path), file.error().message);
        auto kept = kept_record(last_good, SLOT, path);
        return {kept, kept ? fmt::format("theme '{}' not loaded (typo?; {}): {}", value, KEPT, file.error().message)
                           : fmt::format("theme '{}' not loaded (typo?): {}", value, file.error().message)};
    }
    log::info(TARGET, "loaded theme '{}' from {}", value, display(path));
    remember(last_good, SLOT, *file, *text);
    return {std::move(*file), std::nullopt};
}

// Layers in order: built-in defaults, X resources, theme.toml, the named theme, config.toml,
// keys.toml, menu.toml, then the slitlist; a later layer overrides what it sets, and validate runs
// last over the result.
Config Config::load(const std::optional<fs::path>& config_dir, std::optional<std::string_view> resource_text,
                    LastGood* last_good) {
    Config config;
    // kept is reset for each load, so it counts only this load's fallbacks.
    if (last_good) last_good->kept = 0;
    if (resource_text) apply_resources(config, *resource_text);
    if (config_dir) {
        apply_layer(config, load_partial_file(*config_dir / "theme.toml", "theme.toml", last_good));
        apply_main_file(config, config_dir, last_good);
        apply_layer(config, load_partial_file(*config_dir / "keys.toml", "keys.toml", last_good));
        apply_layer(config, load_partial_file(*config_dir / "menu.toml", "menu.toml", last_good));
        // A failed slitlist read keeps the current slitlist and only warns; the slitlist is not
        // tracked in last_good.
        auto slitlist = read_slitlist(*config_dir / "slitlist");
        if (slitlist) config.slitlist = std::move(*slitlist);
        else Config::warn(config.warnings, fmt::format("slitlist could not be read (kept as it is): {}", slitlist.error().message));
    }
    config.validate();
    return config;
}

Config Config::load(std::optional<std::string_view> resource_text, LastGood* last_good) {
    return load(config_dir(), resource_text, last_good);
}

// Loads into a copy, so the caller's record is untouched, and answers whether any file now fails
// while having a last good record to fall back on. The trial skips X resources, which never touch
// last_good.
bool Config::needs_last_good(const std::optional<fs::path>& config_dir, const LastGood& last_good) {
    if (last_good.files.empty()) return false;
    LastGood trial = last_good;
    (void)load(config_dir, std::nullopt, &trial);
    return trial.kept != 0;
}

}  // namespace halvane::config
