/*
 * Backs up, lists, prunes and writes the menu file through POSIX calls, turning each errno into a
 * failed Result that carries the OS error text. make_backup reports the path copy_to_backup made;
 * prune_backups asks list_backups for the matching backups in the file's directory, oldest first,
 * and unlinks from the front until `keep` remain. stamp_of reads a backup name as a seconds text
 * and an optional counter text, which compare_number orders as numbers. write_file hands the whole
 * text to replace_file.
 */
#include "output.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>

#include <fmt/format.h>

#include "common/file.h"
#include "common/utf8.h"
#include "paths.h"

namespace halvane::menugen {

namespace {

std::unexpected<Error> os_fail(int err) { return fail("{}", os_error_text(err)); }

// A bare file name such as "menu.toml" has an empty parent, and opendir needs "." for it, not "".
fs::path dir_of(const fs::path& path) {
    fs::path dir = path.parent_path();
    return dir.empty() ? fs::path(".") : dir;
}

std::string name_of(const fs::path& path) { return utf8::sanitize(path.filename().native()); }

bool all_digits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The time stamp and counter of a backup's name, as digit texts.
struct Stamp {
    std::string_view seconds, counter;
};

// With name "menu.toml", "menu.toml.1700.bak" gives seconds "1700" and no counter, and
// "menu.toml.1700-2.bak" gives "1700" and "2". The size test leaves room for the dot and ".bak";
// an empty middle fails all_digits.
std::optional<Stamp> stamp_of(std::string_view file, std::string_view name) {
    constexpr std::string_view SUFFIX = ".bak";
    if (file.size() < name.size() + 1 + SUFFIX.size() || !file.starts_with(name) || file[name.size()] != '.' ||
        !file.ends_with(SUFFIX))
        return std::nullopt;
    const std::string_view mid = file.substr(name.size() + 1, file.size() - name.size() - 1 - SUFFIX.size());
    Stamp s{mid, {}};
    // Only the first dash splits: "1700-2-3" leaves counter "2-3", which is not all digits, so the
    // file is not a backup.
    if (const size_t dash = mid.find('-'); dash != std::string_view::npos) {
        s.seconds = mid.substr(0, dash);
        s.counter = mid.substr(dash + 1);
        if (!all_digits(s.counter)) return std::nullopt;
    }
    if (!all_digits(s.seconds)) return std::nullopt;
    return s;
}

// Numeric order of two digit texts of any length.
int compare_number(std::string_view a, std::string_view b) {
    // Leading zeros go but one digit stays, so "0" is still "0". Then "007" against "10" becomes
    // "7" against "10": the shorter text is the smaller number, -1.
    auto strip = [](std::string_view s) {
        while (s.size() > 1 && s.front() == '0') s.remove_prefix(1);
        return s;
    };
    a = strip(a), b = strip(b);
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    return a.compare(b);
}

}  // namespace

Result<fs::path> make_backup(const fs::path& path, uint64_t seconds, std::ostream* verbose) {
    auto backup = copy_to_backup(path, seconds);
    if (!backup) return fail("{}", os_error_text(backup.error()));
    if (verbose) *verbose << "  backed up: " << path_text(path) << " -> " << path_text(*backup) << '\n';
    return std::move(*backup);
}

Result<std::vector<fs::path>> list_backups(const fs::path& dir, std::string_view name) {
    DIR* d = ::opendir(dir.c_str());
    if (!d) return os_fail(errno);
    struct Found {
        fs::path path;
        std::string file, seconds, counter;
    };
    std::vector<Found> found;
    while (const dirent* ent = ::readdir(d)) {
        const std::string_view file = ent->d_name;
        const auto stamp = utf8::valid(file) ? stamp_of(file, name) : std::nullopt;
        if (!stamp) continue;
        fs::path p = dir / std::string(file);
        struct stat st;
        // Only regular files: a directory or link of that name is the user's.
        if (::lstat(p.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        found.push_back({std::move(p), std::string(file), std::string(stamp->seconds), std::string(stamp->counter)});
    }
    ::closedir(d);
    // Oldest first: by the seconds, then the counter (none before 1), as
    // numbers, so a change in the number of digits keeps the order.
    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        if (int c = compare_number(a.seconds, b.seconds)) return c < 0;
        if (a.counter.empty() != b.counter.empty()) return a.counter.empty();
        if (int c = compare_number(a.counter, b.counter)) return c < 0;
        // "menu.toml.07.bak" and "menu.toml.7.bak" are equal as numbers; the file name still gives
        // them a fixed order.
        return a.file < b.file;
    });
    std::vector<fs::path> out;
    for (Found& f : found) out.push_back(std::move(f.path));
    return out;
}

Result<void> prune_backups(const fs::path& path, uint64_t keep, std::ostream* verbose) {
    auto backups = list_backups(dir_of(path), name_of(path));
    if (!backups) return fail(backups.error());
    // Five backups with keep 2 remove indices 0, 1 and 2, the three oldest. With no more than
    // `keep` backups the test fails at once, and keep 0 removes them all. A failed unlink stops
    // here, with the earlier ones already gone.
    for (size_t i = 0; backups->size() - i > keep; ++i) {
        const fs::path& old = (*backups)[i];
        if (::unlink(old.c_str()) != 0) return os_fail(errno);
        if (verbose) *verbose << "  pruned old backup: " << path_text(old) << '\n';
    }
    return {};
}

Result<void> write_file(const fs::path& path, std::string_view text) {
    if (auto r = replace_file(path, text); !r) return fail("{}", os_error_text(r.error()));
    return {};
}

}  // namespace halvane::menugen
