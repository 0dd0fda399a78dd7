/*
 * Runs the importer from the command line to the files on disk. Defaults come from HOME and
 * XDG_CONFIG_HOME, parse_args overrides them, and convert_dir reads the Fluxbox folder into one
 * record and one report. The emit functions turn that record into the texts of an ordered list of
 * outputs. A dry run prints those texts and the report; otherwise write_outputs writes them under
 * the destination. The exit status is 2 for bad arguments or a missing input folder, 1 when
 * writing fails and 0 otherwise.
 */
#include "cli.h"

#include <fmt/format.h>

#include "convert.h"
#include "emit.h"
#include "files.h"
#include "text.h"

namespace halvane::import {

namespace fs = std::filesystem;

const std::string_view USAGE =
    "halvane-import — convert a Fluxbox configuration to native Halvane TOML\n"
    "\n"
    "USAGE:\n"
    "    halvane-import [--dry-run] [--force] [--in <fluxbox-dir>] [--out <halvane-dir>]\n"
    "\n"
    "OPTIONS:\n"
    "    -n, --dry-run   Print the converted files and the report; write nothing\n"
    "    -f, --force     Overwrite existing files in the destination\n"
    "    --in <dir>      Source Fluxbox config dir (default: ~/.fluxbox)\n"
    "    --out <dir>     Destination Halvane config dir (default: ~/.config/halvane)\n"
    "    -V, --version   Print the version and exit\n"
    "    -h, --help      Show this help\n";

namespace {

constexpr std::string_view PREFIX = "halvane-import: ";

std::string shown(const fs::path& p) { return display(p.native()); }

}  // namespace

fs::path home_dir(const Env& env) {
    auto home = env("HOME");
    return home && !home->empty() ? fs::path(*home) : fs::path(".");
}

Options default_options(const Env& env) {
    Options o;
    const fs::path home = home_dir(env);
    o.input = home / ".fluxbox";
    auto xdg = env("XDG_CONFIG_HOME");
    // An empty XDG_CONFIG_HOME counts as unset: with HOME=/h and it unset the output is
    // /h/.config/halvane, with it set to /x it is /x/halvane.
    o.output = xdg && !xdg->empty() ? fs::path(*xdg) / "halvane" : home / ".config" / "halvane";
    return o;
}

// Each flag only ever turns an option on; a repeated --in or --out keeps the last path given.
Result<Options> parse_args(std::span<const std::string> args, Options o) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "-h" || a == "--help") o.help = true;
        else if (a == "-V" || a == "--version") o.version = true;
        else if (a == "-n" || a == "--dry-run") o.dry_run = true;
        else if (a == "-f" || a == "--force") o.force = true;
        else if (a == "--in" || a == "--out") {
            // A trailing --in or --out with nothing after it is an error naming the flag as typed.
            if (i + 1 >= args.size()) return fail("{} requires a path argument", a);
            (a == "--in" ? o.input : o.output) = fs::path(args[++i]);
        } else {
            return fail("unknown argument: {}", display(a));
        }
    }
    return o;
}

int main(std::span<const std::string> args, const Env& env, std::ostream& out, std::ostream& err) {
    auto options = parse_args(args, default_options(env));
    if (!options) {
        err << PREFIX << options.error().message << '\n' << "try `halvane-import --help`\n";
        return 2;
    }
    const Options& o = *options;
    // Version is checked before help, so both together print only the version, and neither needs
    // an input folder to exist.
    if (o.version) {
        out << "halvane-import " HALVANE_IMPORT_VERSION "\n";
        return 0;
    }
    if (o.help) {
        out << USAGE;
        return 0;
    }
    std::error_code ec;
    // The error code keeps is_directory from throwing; a folder that cannot be inspected is
    // reported as not found.
    if (!fs::is_directory(o.input, ec)) {
        err << PREFIX << "input directory not found: " << shown(o.input) << '\n';
        return 2;
    }

    // Bindings are written for the keys of the display the user is on, read
    // only when there are bindings.
    auto [config, report] = convert_dir(o.input, [&] { return keyboard::of_display(env("DISPLAY")); });
    const auto theme = emit::theme_toml(config);
    // In the order they are written; empty texts are not written.
    std::vector<Output> outputs{{"config.toml", emit::config_toml(config)},
                                {"keys.toml", emit::keys_toml(config)},
                                {"menu.toml", emit::menu_toml(config)}};
    if (theme) {
        // The theme name becomes a file under themes relative to the destination, e.g. a name X
        // gives themes/X.toml.
        const fs::path file = fs::path("themes") / (theme->first + ".toml");
        outputs.push_back({file, theme->second});
        // Made the active theme the way the Themes menu makes one, so that a
        // later choice from the menu takes its place.
        outputs.push_back({"theme.toml", {}, file});
    } else {
        // Nothing to write, but an active theme already there is named below.
        outputs.push_back({"theme.toml", {}});
    }
    outputs.push_back({"slitlist", emit::slitlist_text(config)});
    // The fourth field marks the script executable, so write_outputs adds run permission after
    // writing it.
    outputs.push_back({"startup", config.startup, std::nullopt, true});
    // A file with nothing to write is not written: one already in the
    // destination, from an earlier import or the starter set, stays in force.
    for (const Output& f : outputs) {
        std::error_code exists_ec;
        // Link entries have no text but are always kept; exists_ec means a destination that cannot
        // be checked just gets no note.
        if (f.text.empty() && !f.link && fs::exists(o.output / f.path, exists_ec))
            report.notes.push_back(fmt::format("{} not written (nothing converted for it) — the {} already there "
                                               "stays in force",
                                               shown(f.path), shown(o.output / f.path)));
    }
    // Same test as the loop above, so every dropped output was first checked for a file it leaves
    // in force.
    std::erase_if(outputs, [](const Output& f) { return f.text.empty() && !f.link; });

    if (o.dry_run) {
        std::string names;
        for (const Output& f : outputs) names += (names.empty() ? "" : ", ") + shown(f.path);
        out << "# === DRY RUN — nothing written ===\n"
            << "# source: " << shown(o.input) << '\n'
            << "# dest:   " << shown(o.output) << " (" << names << ")\n"
            << '\n';
        for (size_t i = 0; i < outputs.size(); ++i) {
            out << (i ? "\n" : "") << "# ---------- " << shown(outputs[i].path) << " ----------\n" << outputs[i].text;
            // A link entry has empty text, so this line is all that shows for it.
            if (outputs[i].link) out << "# a link to " << shown(*outputs[i].link) << ", the active theme\n";
        }
        out << '\n' << report_text(config, report);
        return 0;
    }
    // Paths are joined to the destination only here, so the dry run lists them relative to it.
    for (Output& f : outputs) f.path = o.output / f.path;
    // write_outputs prints its own errors to err and returns true on failure; the report is then
    // not printed.
    if (write_outputs(o.output, outputs, o.force, out, err)) return 1;
    out << '\n' << report_text(config, report);
    return 0;
}

}  // namespace halvane::import
