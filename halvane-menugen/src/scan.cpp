// The scan of the application directories: directory bases from the
// environment, the walk, desktop ids and the icon lookup.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <set>

#include "categories.h"
#include "common/file.h"
#include "common/utf8.h"
#include "desktop.h"
#include "paths.h"

namespace halvane::menugen::desktop {

namespace {

std::optional<std::string> env(const char* name) {
    const char* v = std::getenv(name);
    if (!v || !*v) return std::nullopt;
    return std::string(v);
}

struct DirId {
    dev_t dev;
    ino_t ino;
    friend bool operator==(const DirId&, const DirId&) = default;
};

// Applications sit at most a level or two below a scanned directory; a
// deeper chain is no installation, and walking it costs time and memory
// that grow with the square of its depth.
constexpr size_t MAX_DEPTH = 8;

// `ancestors` holds the directories from the scanned one down to `dir`: a
// link back to one of them would walk the same tree again without end.
void walk(const fs::path& dir, std::vector<DirId>& ancestors, std::vector<fs::path>& out) {
    DIR* d = ::opendir(dir.c_str());
    if (!d) return;
    while (const dirent* ent = ::readdir(d)) {
        const std::string_view name = ent->d_name;
        if (name == "." || name == "..") continue;
        const fs::path f = dir / fs::path(std::string(name));
        struct stat st;
        if (::stat(f.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
            const DirId id{st.st_dev, st.st_ino};
            if (ancestors.size() > MAX_DEPTH) continue;
            if (std::find(ancestors.begin(), ancestors.end(), id) != ancestors.end()) continue;
            ancestors.push_back(id);
            walk(f, ancestors, out);
            ancestors.pop_back();
        } else if (extension(name) == "desktop") {
            out.push_back(f);
        }
    }
    ::closedir(d);
}

}  // namespace

std::string desktop_id(const fs::path& dir, const fs::path& file) {
    const auto base = components(dir);
    const auto full = components(file);
    std::string id;
    for (size_t i = base.size(); i < full.size(); ++i) {
        if (!id.empty()) id += '-';
        id += full[i];
    }
    return utf8::sanitize(id);
}

fs::path home_dir() { return env("HOME").value_or("."); }

fs::path data_home() {
    if (auto v = env("XDG_DATA_HOME")) return *v;
    return home_dir() / ".local/share";
}

std::vector<fs::path> data_dirs() {
    std::string value = "/usr/local/share:/usr/share";
    if (auto v = env("XDG_DATA_DIRS"); v && utf8::valid(*v)) value = *v;
    std::vector<fs::path> dirs;
    size_t start = 0;
    while (true) {
        const size_t colon = value.find(':', start);
        dirs.emplace_back(value.substr(start, colon - start));
        if (colon == std::string::npos) break;
        start = colon + 1;
    }
    return dirs;
}

std::vector<fs::path> application_dirs(std::span<const fs::path> extra_dirs) {
    std::vector<fs::path> dirs{data_home() / "applications"};
    for (const fs::path& d : data_dirs()) dirs.push_back(d / "applications");
    for (fs::path d : {home_dir() / ".local/share/flatpak/exports/share/applications",
                       fs::path("/var/lib/flatpak/exports/share/applications"),
                       fs::path("/var/lib/snapd/desktop/applications")})
        if (std::none_of(dirs.begin(), dirs.end(), [&](const fs::path& x) { return same_path(x, d); }))
            dirs.push_back(std::move(d));
    dirs.insert(dirs.end(), extra_dirs.begin(), extra_dirs.end());
    return dirs;
}

void collect_files(const fs::path& dir, std::vector<fs::path>& out) {
    std::vector<DirId> ancestors;
    struct stat st;
    if (::stat(dir.c_str(), &st) == 0) ancestors.push_back({st.st_dev, st.st_ino});
    walk(dir, ancestors, out);
}

std::optional<DesktopEntry> parse_entry(const fs::path& file) {
    // Far above any real entry (translations included); a file past it is not one.
    constexpr uint64_t MAX_ENTRY = 4 << 20;
    const auto text = read_regular_file(file.native(), MAX_ENTRY);
    if (!text) return std::nullopt;
    auto entry = parse_entry_text(*text);
    if (entry && !entry->try_exec.empty() && !program_installed(entry->try_exec)) return std::nullopt;
    return entry;
}

std::vector<Bucket> scan(std::span<const fs::path> extra_dirs, std::ostream* verbose) {
    std::vector<Bucket> buckets = new_buckets();
    std::set<std::string> claimed;
    for (const fs::path& dir : application_dirs(extra_dirs)) {
        if (!directory_at(dir)) {
            if (verbose) *verbose << "  skip (not found): " << path_text(dir) << '\n';
            continue;
        }
        if (verbose) *verbose << "  scanning: " << path_text(dir) << '\n';
        std::vector<fs::path> files;
        collect_files(dir, files);
        sort_paths(files);
        for (const fs::path& f : files) {
            // Following the links in one look-up: it fails where resolving
            // the canonical path would (dangling, looping, vanished).
            if (!regular_file_at(f)) {
                if (verbose) *verbose << "  REJECT (broken/odd link): " << path_text(f) << '\n';
                continue;
            }
            // Claimed before parsing: a hidden or refused entry still shadows
            // its namesakes in later directories.
            if (!claimed.insert(desktop_id(dir, f)).second) {
                if (verbose) *verbose << "  left out (found in an earlier directory): " << path_text(f) << '\n';
                continue;
            }
            if (auto entry = parse_entry(f)) file_entry(buckets, std::move(*entry));
            else if (verbose) *verbose << "  left out: " << path_text(f) << '\n';
        }
    }
    clean_buckets(buckets);
    return buckets;
}

std::optional<fs::path> resolve_icon(std::string_view icon) { return IconCache().resolve(icon); }

std::optional<fs::path> IconCache::resolve(std::string_view icon) {
    const auto [it, fresh] = found_.try_emplace(std::string(icon));
    if (!fresh) return it->second;
    // A name with a NUL would stand for a different path than it shows.
    if (icon.empty() || icon.find('\0') != std::string_view::npos) return it->second;
    if (icon.starts_with('/')) {
        const fs::path p{std::string(icon)};
        const std::string file_name = p.filename().native();
        const auto ext = extension(file_name);
        if (icon.find("..") == std::string_view::npos && ext && utf8::eq_ignore_ascii_case(*ext, "png") &&
            regular_file_at(p))
            it->second = p;
        return it->second;
    }
    // A relative name stays a file name inside the icon directories.
    if (icon.find('/') != std::string_view::npos || icon == "." || icon == "..") return it->second;
    if (!hicolor_) {
        std::vector<fs::path> bases{data_home() / "icons", home_dir() / ".icons"};
        for (const fs::path& d : data_dirs()) bases.push_back(d / "icons");
        hicolor_.emplace();
        for (const fs::path& base : bases) {
            // A base listed twice cannot find what it did not find the first time.
            const fs::path dir = base / "hicolor";
            if (directory_at(dir) &&
                std::none_of(hicolor_->begin(), hicolor_->end(), [&](const fs::path& d) { return same_path(d, dir); }))
                hicolor_->push_back(dir);
        }
    }
    static constexpr std::string_view SIZES[] = {"48x48",   "32x32",   "24x24",   "64x64",  "22x22",
                                                 "16x16",   "96x96",   "128x128", "256x256"};
    const std::string file = std::string(icon) + ".png";
    for (const fs::path& hicolor : *hicolor_)
        for (std::string_view size : SIZES)
            if (fs::path candidate = hicolor / size / "apps" / file; regular_file_at(candidate))
                return it->second = candidate;
    for (const char* pixmaps : {"/usr/share/pixmaps", "/usr/local/share/pixmaps"})
        if (fs::path candidate = fs::path(pixmaps) / file; regular_file_at(candidate)) return it->second = candidate;
    return it->second;
}

}  // namespace halvane::menugen::desktop
