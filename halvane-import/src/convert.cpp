#include "convert.h"

#include <fmt/format.h>

#include "apps.h"
#include "files.h"
#include "init.h"
#include "keys.h"
#include "menu.h"
#include "style.h"
#include "text.h"

namespace halvane::import {

std::vector<std::string> slit_names(std::string_view text) {
    std::vector<std::string> out;
    for (std::string_view line : trimmed_lines(text))
        if (!line.empty() && !line.starts_with('#')) out.emplace_back(line);
    return out;
}

std::pair<ImportedConfig, ConversionReport> convert_dir(const std::filesystem::path& input_dir) {
    ImportedConfig config;
    ConversionReport report;
    auto source = [&](std::string_view name, std::string status) { report.sources.emplace_back(name, std::move(status)); };

    const InputPaths defaults = init::default_input_paths(input_dir);
    if (auto text = read_text(defaults.init)) {
        init::read_settings(*text, config, report);
        source("init", "general settings + file references");
    } else {
        source("init", "absent — skipped");
    }
    // Read again: the references see the file as it is now.
    const auto init_text = read_text(defaults.init);
    const InputPaths paths =
        init::read_file_references(input_dir, init_text ? std::optional<std::string_view>(*init_text) : std::nullopt);

    std::optional<std::string> style_text;
    if (paths.style) style_text = read_text(*paths.style);
    if (style_text) {
        std::optional<std::string> dir;
        if (paths.style->has_parent_path() || paths.style->has_filename())
            dir = paths.style->parent_path().native();
        style::convert_style(*style_text, dir, config, report);
        config.theme_name = theme_name(*paths.style);
        source("style", fmt::format("theme from {}", display(paths.style->native())));
    } else {
        source("style", "absent — titlebar/border left at defaults");
    }

    if (auto text = read_text(paths.keys))
        source("keys", fmt::format("{} keyboard binding(s)", keys::convert_keys(*text, config, report)));
    else
        source("keys", "absent — skipped");

    if (auto text = read_text(paths.menu))
        source("menu", fmt::format("{} launcher entr(ies)", menu::flatten_menu(*text, config, report)));
    else
        source("menu", "absent — skipped");

    if (auto text = read_text(paths.slitlist)) {
        config.slit_names = slit_names(*text);
        source("slitlist", fmt::format("{} dockapp(s)", config.slit_names.size()));
    } else {
        source("slitlist", "absent — skipped");
    }

    if (auto text = read_text(paths.apps))
        source("apps", fmt::format("{} window rule(s)", apps::convert_apps(*text, config, report)));
    else
        source("apps", "absent — skipped");

    return {std::move(config), std::move(report)};
}

std::string report_text(const ImportedConfig& config, const ConversionReport& report) {
    std::string out = "# ---------- conversion report ----------\n";
    out += fmt::format("# emitted: {} keybinding(s), {} menu entr(ies), {} dockapp(s)\n", config.key_bindings.size(),
                       config.menu_entries.size(), config.slit_names.size());
    for (const auto& [name, status] : report.sources) out += fmt::format("#   {:<9} {}\n", name, status);
    if (!report.notes.empty()) {
        out += fmt::format("#\n# notes ({}):\n", report.notes.size());
        for (const auto& n : report.notes) out += fmt::format("#   • {}\n", n);
    }
    if (!report.skipped.empty()) {
        out += fmt::format("#\n# skipped ({}):\n", report.skipped.size());
        for (const auto& s : report.skipped) out += fmt::format("#   - {}\n", s);
    }
    return out;
}

}  // namespace halvane::import
