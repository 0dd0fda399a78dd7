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

bool not_found(const IoError& e) { return e.code == std::errc::no_such_file_or_directory; }

// Digits with at most one leading "+", no blanks, within 16 bits.
std::optional<uint16_t> parse_u16(std::string_view s) {
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty()) return std::nullopt;
    for (char c : s)
        if (c < '0' || c > '9') return std::nullopt;
    uint16_t v = 0;
    auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return std::nullopt;
    return v;
}

void apply_layer(Config& config, const fs::path& dir, std::string_view name) {
    auto r = load_partial_file(dir / name, name);
    if (!r) Config::warn(config.warnings, r.error().message);
    else if (*r) config.apply(std::move(**r));
}

void apply_main_file(Config& config, const std::optional<fs::path>& dir) {
    fs::path path = *dir / "config.toml";
    auto text = read_text(path);
    if (!text) {
        if (not_found(text.error())) {
            log::info(TARGET, "no config file at {} — using defaults", display(path));
        } else {
            log::warn(TARGET, "could not read {}: {}", display(path), text.error().message);
            Config::warn(config.warnings,
                         fmt::format("config.toml could not be read (using defaults): {}", text.error().message));
        }
        return;
    }
    auto file = read_document(*text);
    if (!file) {
        log::warn(TARGET, "config parse error in {}: {}", display(path), file.error().message);
        Config::warn(config.warnings, fmt::format("config.toml not loaded (using defaults): {}", file.error().message));
        return;
    }
    // The named theme lies above theme.toml and below config.toml itself.
    if (file->theme) {
        if (auto theme = load_theme(dir, *file->theme)) config.apply(std::move(*theme));
        else Config::warn(config.warnings, theme.error().message);
    }
    config.apply(std::move(*file));
    log::info(TARGET, "loaded config from {}", display(path));
}

}  // namespace

void apply_resources(Config& config, std::string_view resource_text) {
    std::string text = utf8::sanitize(resource_text);
    std::string_view rest = text;
    while (!rest.empty()) {
        size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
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

Result<std::optional<PartialConfig>> load_partial_file(const fs::path& path, std::string_view name) {
    auto text = read_text(path);
    if (!text) {
        if (not_found(text.error())) return std::optional<PartialConfig>{};
        log::warn(TARGET, "could not read {}: {}", display(path), text.error().message);
        return fail("{} could not be read: {}", name, text.error().message);
    }
    auto file = read_document(*text);
    if (!file) {
        log::warn(TARGET, "{} parse error in {}: {}", name, display(path), file.error().message);
        return fail("{} not loaded (typo?): {}", name, file.error().message);
    }
    log::info(TARGET, "loaded {} from {}", name, display(path));
    return std::optional<PartialConfig>(std::move(*file));
}

Result<PartialConfig> load_theme(const std::optional<fs::path>& config_dir, std::string_view value) {
    fs::path path;
    if (value.find('/') != std::string_view::npos) {
        path = fs::path(value);
    } else {
        if (!config_dir) return fail("theme '{}' not loaded: no configuration directory", value);
        path = *config_dir / "themes" / (std::string(value) + ".toml");
    }
    auto text = read_text(path);
    if (!text) {
        log::warn(TARGET, "could not read theme {}: {}", display(path), text.error().message);
        return fail("theme '{}' not loaded: {}: {}", value, display(path), text.error().message);
    }
    auto file = read_document(*text);
    if (!file) {
        log::warn(TARGET, "theme parse error in {}: {}", display(path), file.error().message);
        return fail("theme '{}' not loaded (typo?): {}", value, file.error().message);
    }
    log::info(TARGET, "loaded theme '{}' from {}", value, display(path));
    return std::move(*file);
}

Config Config::load(const std::optional<fs::path>& config_dir, std::optional<std::string_view> resource_text) {
    Config config;
    if (resource_text) apply_resources(config, *resource_text);
    if (config_dir) {
        apply_layer(config, *config_dir, "theme.toml");
        apply_main_file(config, config_dir);
        apply_layer(config, *config_dir, "keys.toml");
        apply_layer(config, *config_dir, "menu.toml");
        auto slitlist = read_slitlist(*config_dir / "slitlist");
        if (slitlist) config.slitlist = std::move(*slitlist);
        else Config::warn(config.warnings, fmt::format("slitlist could not be read (kept as it is): {}", slitlist.error().message));
    }
    config.validate();
    return config;
}

Config Config::load(std::optional<std::string_view> resource_text) { return load(config_dir(), resource_text); }

}  // namespace halvane::config
