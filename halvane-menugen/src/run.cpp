/*
 * Runs one invocation: parses the arguments, answers --version or --help, picks the terminal and
 * editor from the options, the environment and PATH, scans the desktop entries into buckets and
 * renders the TOML document. The document is then printed, or the output file is backed up,
 * written and its old backups pruned. Each failure is one line on `err` with the program prefix
 * and ends the run with 1.
 */
#include "run.h"

#include <cerrno>
#include <cstdlib>

#include "categories.h"
#include "cli.h"
#include "common/file.h"
#include "common/utf8.h"
#include "desktop.h"
#include "emit.h"
#include "output.h"
#include "paths.h"

namespace halvane::menugen {

namespace {

constexpr std::string_view PREFIX = "halvane-menugen: ";

std::optional<std::string> text_var(const char* name) {
    const char* v = std::getenv(name);
    // A variable that is not valid UTF-8 counts as unset, so the choosers never see such a value.
    if (!v || !utf8::valid(v)) return std::nullopt;
    return std::string(v);
}

// A failed write to standard output (a closed pipe) ends the run with 1.
int flushed(std::ostream& out, std::ostream& err) {
    if (out.flush()) return 0;
    // errno is saved before the message is written, as that write may change it; a flush that
    // failed without setting errno reports EIO.
    const int e = errno;
    err << PREFIX << "write standard output: " << os_error_text(e ? e : EIO) << '\n';
    return 1;
}

}  // namespace

int main(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
    const auto parsed = parse_args(args);
    if (!parsed) {
        err << PREFIX << parsed.error().message << '\n';
        return 1;
    }
    const Options& o = *parsed;
    if (o.version) {
        out << version_line();
        return flushed(out, err);
    }
    if (o.help) {
        out << USAGE;
        return flushed(out, err);
    }

    const std::string terminal = choose_terminal(o, text_var("TERMINAL"), find_in_path);
    const EditorChoice editor = choose_editor(o, text_var("VISUAL"), text_var("EDITOR"), terminal, find_in_path);
    std::ostream* verbose = o.verbose ? &err : nullptr;
    if (verbose) {
        *verbose << "Scanning for .desktop files...\n"
                 << "  terminal: " << terminal << '\n'
                 << "  editor:   " << editor.command << '\n';
    }

    const auto buckets = desktop::scan(o.extra_dirs, verbose);
    size_t applications = 0;
    for (const Bucket& b : buckets) applications += b.entries.size();
    desktop::IconCache icon_cache;
    emit::IconLookup icons;
    // Without --icons the lookup stays empty. The lambda holds icon_cache by reference, which
    // lives past the menu_toml call that uses it, and the cache resolves each icon name once.
    if (o.icons) icons = [&icon_cache](std::string_view name) { return icon_cache.resolve(name); };
    const std::string doc = emit::menu_toml(buckets, terminal, editor.command, editor.program, o.descriptions, icons);

    // With no --output, or with --dry-run, the document goes to `out` and no file is backed up,
    // written or pruned.
    if (!o.output || o.dry_run) {
        out << doc;
        return flushed(out, err);
    }

    const fs::path& path = *o.output;
    const std::string shown = path_text(path);
    // Only an existing regular file is backed up, and this flag also decides whether pruning runs,
    // so a first write never prunes.
    const bool backed_up = o.backup && regular_file_at(path);
    if (backed_up) {
        if (auto b = make_backup(path, epoch_seconds(), verbose); !b) {
            err << PREFIX << "backup of " << shown << ": " << b.error().message << '\n';
            return 1;
        }
    }
    // A bare file name has an empty parent and nothing to create.
    if (const fs::path dir = path.parent_path(); !dir.empty()) {
        if (auto r = create_dirs(dir); !r) {
            err << PREFIX << "create " << path_text(dir) << ": " << r.error().message << '\n';
            return 1;
        }
    }
    if (auto r = write_file(path, doc); !r) {
        err << PREFIX << "write " << shown << ": " << r.error().message << '\n';
        return 1;
    }
    // Pruning waits for the new file: with a limit of 0 the copy of the old
    // one must outlive a failed write.
    const auto pruned = backed_up ? prune_backups(path, o.max_backups, verbose) : Result<void>{};
    // The success line comes before the pruning error, as the file is written either way; a failed
    // prune still ends the run with 1.
    out << "Menu written to " << shown << " (" << applications << " applications in " << buckets.size()
        << " categories)\n";
    if (!pruned) {
        err << PREFIX << "backup of " << shown << ": " << pruned.error().message << '\n';
        return 1;
    }
    return flushed(out, err);
}

}  // namespace halvane::menugen
