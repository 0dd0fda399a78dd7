/*
 * Turns a Fluxbox configuration folder into one ImportedConfig and one ConversionReport.
 * convert_dir reads init first, since its text gives both the general settings and the paths of
 * the other files, then style, style overlay, keys, menu, slitlist, apps and startup in that
 * order, each converter adding to the same record. Reader does the reading for most of them and
 * records a status line per source, so a missing file, an unreadable one and a Latin-1 one are
 * each reported in their own way. Menu text has its [include] lines expanded before flattening,
 * and report_text renders the collected report as comment lines.
 */
#include "convert.h"

#include <algorithm>
#include <functional>

#include <fmt/format.h>

#include "apps.h"
#include "common/utf8.h"
#include "files.h"
#include "init.h"
#include "keys.h"
#include "menu.h"
#include "startup.h"
#include "style.h"
#include "text.h"

namespace halvane::import {

// Lines are trimmed, and blank and #-comment lines are dropped; order and duplicates are kept, so
// "  # x\n wmclock \n\n" gives one name, wmclock.
std::vector<std::string> slit_names(std::string_view text) {
    std::vector<std::string> out;
    for (std::string_view line : trimmed_lines(text))
        if (!line.empty() && !line.starts_with('#')) out.emplace_back(line);
    return out;
}

namespace {

// Reads one input file for the report: a file that is not there is absent, one
// that cannot be read says why, and one read as Latin-1 gets a note.
struct Reader {
    // Held by reference: every status and note goes into the report convert_dir returns, which
    // must outlive the Reader.
    ConversionReport& report;

    // `source` labels the status line, `absent` is the status used when the file is missing, and
    // `decode` defaults to decode_text while menu and startup pass their own.
    std::optional<std::string> operator()(std::string_view source, const std::filesystem::path& path,
                                          std::string_view absent,
                                          const std::function<InputText(std::string_view)>& decode = decode_text) {
        auto bytes = read_input(path);
        if (!bytes) {
            // Only a missing file counts as absent; any other failure, such as a permission error,
            // gets a cannot-read status with the error text. Both yield nothing, so the caller
            // skips that source.
            if (bytes.error().code == std::errc::no_such_file_or_directory) {
                report.sources.emplace_back(source, absent);
            } else {
                report.sources.emplace_back(
                    source, fmt::format("cannot read {}: {} — skipped", display(path.native()), bytes.error().message));
            }
            return std::nullopt;
        }
        InputText text = decode(*bytes);
        if (text.latin1)
            report.notes.push_back(
                fmt::format("{}: not valid UTF-8 — read as Latin-1", display(path.native())));
        return std::move(text.text);
    }
};

// Includes nest no deeper.
constexpr size_t MAX_INCLUDE_DEPTH = 8;

// The menu text with each [include] line replaced by the file it names, or by
// every file of the folder it names, as Fluxbox reads them in place; a
// relative path is taken from the including file's folder. `chain` holds the
// files being read, so that a file that includes itself is read once.
std::string with_includes(std::string_view text, const std::filesystem::path& dir, ConversionReport& report,
                          std::vector<std::filesystem::path>& chain) {
    namespace fs = std::filesystem;
    std::string out;
    for (const std::string_view line : raw_lines(text)) {
        const std::string_view trimmed = utf8::trim(line);
        // The tag is taken from the trimmed line so an indented [include] is still found; every
        // other line is copied as raw_lines gave it.
        if (menu::line_tag(trimmed) != "include") {
            out += line;
            continue;
        }
        // A line without a parenthesised name gets an empty name and is skipped below.
        const std::string name(delimited_text(trimmed, '(', ')').value_or(""));
        auto skip = [&](std::string_view why) {
            report.skipped.push_back(fmt::format("menu: `{}` — {}; not included", display(trimmed), why));
        };
        if (name.empty()) {
            skip("no file named");
            continue;
        }
        // The chain starts with the top menu, so a file at nesting level k is read with k+1
        // entries: the eighth nested file is read with 9, and any include inside it is skipped.
        if (chain.size() > MAX_INCLUDE_DEPTH) {
            skip(fmt::format("nested deeper than {} includes", MAX_INCLUDE_DEPTH));
            continue;
        }
        // An absolute name replaces `dir`, as path's operator/ does; only a relative one is taken
        // from the including file's folder.
        const fs::path path = dir / expand_home(name);
        std::vector<fs::path> files;
        std::error_code ec;
        // With the error code set, an error testing the path makes it be treated as a single file,
        // whose read then fails and is skipped with a reason.
        if (fs::is_directory(path, ec)) {
            for (const auto& e : fs::directory_iterator(path, ec))
                if (std::error_code file_ec; e.is_regular_file(file_ec)) files.push_back(e.path());
            if (ec) skip(fmt::format("cannot read {}: {}", display(path.native()), ec.message()));
            // Sorted by path, so a folder's files are read in name order rather than the order the
            // directory listing gives.
            std::sort(files.begin(), files.end());
        } else {
            files.push_back(path);
        }
        for (const fs::path& file : files) {
            // Canonical form makes different spellings of one file, through links or "..", compare
            // equal in the chain.
            const fs::path same = fs::weakly_canonical(file, ec);
            // Only files on the current chain are refused: one file included twice side by side is
            // read twice, while a file including itself or an ancestor is not.
            if (std::find(chain.begin(), chain.end(), same) != chain.end()) {
                skip(fmt::format("{} is already being read", display(file.native())));
                continue;
            }
            auto bytes = read_input(file);
            if (!bytes) {
                skip(fmt::format("cannot read {}: {}", display(file.native()), bytes.error().message));
                continue;
            }
            // Included files are decoded as menus, like the top menu, and their Latin-1 reading is
            // noted the same way.
            const InputText included = menu::decode_menu(*bytes, report);
            if (included.latin1)
                report.notes.push_back(fmt::format("{}: not valid UTF-8 — read as Latin-1", display(file.native())));
            // Pushed before the recursion and popped after, so the chain holds exactly the files
            // being read; the included file's own folder becomes the base for its relative
            // includes.
            chain.push_back(same);
            out += with_includes(included.text, file.parent_path(), report, chain);
            chain.pop_back();
            // Without this newline, the last line of an included file that ends without one would
            // run into the next line of the including file.
            if (!out.empty() && !out.ends_with('\n')) out += '\n';
        }
    }
    return out;
}

}  // namespace

std::pair<ImportedConfig, ConversionReport> convert_dir(const std::filesystem::path& input_dir,
                                                        const std::function<keyboard::Layout()>& layout) {
    ImportedConfig config;
    ConversionReport report;
    auto source = [&](std::string_view name, std::string status) { report.sources.emplace_back(name, std::move(status)); };
    Reader read{report};

    const InputPaths defaults = init::default_input_paths(input_dir);
    // Read once: the settings and the references come from the same text.
    const auto init_text = read("init", defaults.init, "absent — skipped");
    if (init_text) {
        init::read_settings(*init_text, config, report);
        source("init", "general settings + file references");
    }
    // With no init text, read_file_references gets nothing to read from and works from input_dir
    // alone.
    const InputPaths paths =
        init::read_file_references(input_dir, init_text ? std::optional<std::string_view>(*init_text) : std::nullopt);

    constexpr std::string_view NO_STYLE = "absent — titlebar/border left at defaults";
    if (paths.style) {
        std::error_code ec;
        // Whether the style is a folder decides both how style_file finds its resources and which
        // missing-file status is shown.
        const bool folder = std::filesystem::is_directory(*paths.style, ec);
        const StyleFile style = style_file(*paths.style, folder);
        // A folder that is there but holds no style is not an absent style.
        const std::string missing =
            folder ? fmt::format("no theme.cfg in {} — titlebar/border left at defaults", display(paths.style->native()))
                   : std::string(NO_STYLE);
        if (auto text = read("style", style.resources, missing)) {
            std::optional<std::string> images;
            // The image folder goes to convert_style as a native string only when style_file found
            // one.
            if (style.images) images = style.images->native();
            style::convert_style(*text, images, config, report);
            // The theme name is set only when the style's resources were read and converted.
            config.theme_name = style.name;
            source("style", fmt::format("theme from {}", display(style.resources.native())));
        }
    } else {
        source("style", std::string(NO_STYLE));
    }
    // Fluxbox lays the overlay over whatever style is chosen; a theme has no
    // such layer, so what it sets is named rather than lost in silence.
    if (auto bytes = read_input(paths.overlay)) {
        if (const size_t n = read_resources(decode_text(*bytes).text).size())
            report.skipped.push_back(fmt::format("style overlay {}: {} resource(s) not applied — a Halvane theme has "
                                                 "no overlay; set what you need in the theme file",
                                                 display(paths.overlay.native()), n));
    } else if (bytes.error().code != std::errc::no_such_file_or_directory) {
        report.skipped.push_back(fmt::format("style overlay {}: cannot read: {} — not applied",
                                             display(paths.overlay.native()), bytes.error().message));
    }

    if (auto text = read("keys", paths.keys, "absent — skipped")) {
        // The layout is asked for only here, after a keys file was read, so the caller's lookup of
        // the display is skipped when there are no bindings.
        const size_t n = keys::convert_keys(*text, config, report, layout());
        // The mouse count is the record's total after the keys conversion, since convert_keys
        // returns only the keyboard count.
        source("keys", fmt::format("{} keyboard binding(s), {} mouse binding(s)", n, config.mouse_bindings.size()));
    }

    auto menu_text = [&](std::string_view bytes) { return menu::decode_menu(bytes, report); };
    if (auto text = read("menu", paths.menu, "absent — skipped", menu_text)) {
        std::error_code ec;
        // The chain is seeded with the top menu so that an include leading back to it is refused.
        std::vector<std::filesystem::path> chain{std::filesystem::weakly_canonical(paths.menu, ec)};
        const std::string whole = with_includes(*text, paths.menu.parent_path(), report, chain);
        source("menu", fmt::format("{} launcher entr(ies)", menu::flatten_menu(whole, config, report)));
    }

    if (auto text = read("slitlist", paths.slitlist, "absent — skipped")) {
        config.slit_names = slit_names(*text);
        source("slitlist", fmt::format("{} dockapp(s)", config.slit_names.size()));
    }

    if (auto text = read("apps", paths.apps, "absent — skipped"))
        source("apps", fmt::format("{} window rule(s)", apps::convert_apps(*text, config, report)));

    // Not named in init: startfluxbox runs it, and it runs Fluxbox.
    const std::filesystem::path startup_path = input_dir / "startup";
    // A script is bytes to the shell: they are carried as they stand, paths
    // in a legacy encoding included.
    const auto as_they_stand = [](std::string_view bytes) { return InputText{std::string(bytes)}; };
    // The identity decoder never marks Latin-1, so the startup script gets no encoding note and
    // its bytes reach convert_startup unchanged.
    if (auto text = read("startup", startup_path, "absent — skipped", as_they_stand)) {
        std::string programs;
        for (const std::string& p : startup::convert_startup(*text, startup_path.native(), config, report))
            programs += (programs.empty() ? "" : ", ") + display(p);
        source("startup", programs.empty() ? std::string("starts no program to carry")
                                           : fmt::format("programs carried to Halvane's startup, which runs once at "
                                                         "its start: {}",
                                                         programs));
    }

    return {std::move(config), std::move(report)};
}

// The emitted counts come from the record, not the report; the notes and skipped sections, each
// headed by its count, appear only when not empty.
std::string report_text(const ImportedConfig& config, const ConversionReport& report) {
    std::string out = "# ---------- conversion report ----------\n";
    out += fmt::format("# emitted: {} keybinding(s), {} menu entr(ies), {} dockapp(s)\n", config.key_bindings.size(),
                       config.menu_entries.size(), config.slit_names.size());
    // Names are padded to nine columns so statuses line up, e.g. "keys" is followed by five spaces
    // and then its status.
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
