/*
 * Locates the per-user configuration and state directories from the XDG variables or HOME, and
 * keeps the files there in shape. Missing starter files are seeded through replace_file, and the
 * defaults/ reference copy is rewritten and pruned to the current set. theme.toml is handled as a
 * symlink into themes/. The overloads without a profile take cli::profile() and do nothing (or
 * fail, for select_theme) when no configuration directory can be found. Per-file problems are
 * logged at warn level and do not stop the remaining files.
 */
#include "config/files.h"

#include <algorithm>
#include <cstdlib>
#include <initializer_list>

#include "common/utf8.h"
#include "config/starter_files.h"
#include "log.h"

namespace halvane::config {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view TARGET = "halvane::config";

std::optional<fs::path> user_dir(const char* xdg_var, std::initializer_list<const char*> home_parts,
                                 const Profile& profile) {
    fs::path base;
    const char* xdg = std::getenv(xdg_var);
    // A variable that is set but empty falls back to HOME. For example, with HOME=/home/u the
    // result is /home/u/.config/<name>.
    if (xdg && *xdg) {
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        if (!home) return std::nullopt;
        base = home;  // an empty HOME gives a relative base, as written
        for (const char* part : home_parts) base /= part;
    }
    return base / std::string(profile.name);
}

// Creates `dir` and its missing ancestors (mode 0777 before the umask).
bool make_dirs(const fs::path& dir, std::error_code& ec) {
    // Cleared first, so an error left over in the caller's code is not read as a failure on the
    // early return.
    ec.clear();
    // An empty parent means a bare file name in the working directory, which needs nothing
    // created.
    if (dir.empty()) return true;
    fs::create_directories(dir, ec);
    return !ec;
}

// The last component's stem, as a path library without trailing-separator
// components sees it; absent for "..", a root, or nothing at all.
std::optional<std::string> last_stem(const fs::path& p) {
    std::optional<fs::path> last;
    for (const auto& c : p) {
        // Skipping empty and "." components makes "themes/dark.toml/" and "themes/./dark.toml"
        // both end on "dark.toml".
        if (c.empty() || c == ".") continue;
        last = c;
    }
    // A target of "..", "/" or an empty path has no theme name, so none is returned.
    if (!last || *last == ".." || last->has_root_directory()) return std::nullopt;
    fs::path stem = last->stem();
    if (stem.empty()) return std::nullopt;
    return utf8::sanitize(stem.native());
}

}  // namespace

std::optional<fs::path> config_dir(const Profile& profile) {
    return user_dir("XDG_CONFIG_HOME", {".config"}, profile);
}
std::optional<fs::path> config_dir() { return config_dir(cli::profile()); }

std::optional<fs::path> state_dir(const Profile& profile) {
    return user_dir("XDG_STATE_HOME", {".local", "state"}, profile);
}
std::optional<fs::path> state_dir() { return state_dir(cli::profile()); }

void seed_starter_set() {
    const Profile& profile = cli::profile();
    if (auto dir = config_dir(profile)) seed_starter_set(*dir, profile);
}

void seed_starter_set(const fs::path& dir, const Profile& profile) {
    for (const StarterFile& file : profile.starter_files) {
        fs::path target = dir / file.path;
        std::error_code ec;
        // Any failed lookup, a dangling link included, counts as missing.
        if (fs::exists(target, ec)) continue;
        fs::path parent = target.parent_path();
        if (!make_dirs(parent, ec)) {
            log::warn(TARGET, "could not create {}: {}", display(parent), ec.message());
            continue;
        }
        // Through a temporary file: a write that fails half-way (a full disk)
        // must leave no file, or later starts would take it as the user's.
        if (auto r = replace_file(target, file.contents); !r) {
            log::warn(TARGET, "could not seed {}: {}", display(target), r.error().message);
            continue;
        }
        log::info(TARGET, "seeded default config file {}", display(target));
        // Runs only right after seeding, so a startup file the user already had keeps its mode. A
        // permission failure is ignored.
        if (file.path == "startup") fs::permissions(target, fs::perms(0755), ec);
    }

    std::error_code ec;
    // symlink_status is used rather than exists, so a dangling theme.toml link counts as present
    // and is left alone. The starter-file check above treats a dangling link as missing.
    auto status = fs::symlink_status(dir / "theme.toml", ec);
    if (!ec && fs::exists(status)) return;
    if (auto r = link_theme(dir, profile.default_theme); r) {
        log::info(TARGET, "seeded theme.toml -> themes/{}.toml", profile.default_theme);
    } else {
        log::warn(TARGET, "could not seed theme.toml symlink: {}", r.error().message);
    }
}

std::string reference_readme(const Profile& profile) {
    static constexpr std::string_view placeholder = "{name}";
    std::string out;
    std::string_view rest = REFERENCE_README;
    // Each search starts after the last replacement, so a profile name that itself contains
    // "{name}" is not expanded again.
    for (size_t at; (at = rest.find(placeholder)) != std::string_view::npos;) {
        out.append(rest.substr(0, at));
        out.append(profile.name);
        rest.remove_prefix(at + placeholder.size());
    }
    out.append(rest);
    return out;
}

void refresh_reference_files() {
    const Profile& profile = cli::profile();
    if (auto dir = config_dir(profile)) refresh_reference_files(*dir, profile);
}

void refresh_reference_files(const fs::path& dir, const Profile& profile) {
    const fs::path ref = dir / "defaults";
    // The views point into the profile, the constant texts and the local readme, which stays alive
    // until the function returns.
    std::vector<std::pair<std::string_view, std::string_view>> files;
    for (const StarterFile& f : profile.starter_files) files.emplace_back(f.path, f.contents);
    const std::string readme = reference_readme(profile);
    files.emplace_back("config.example.toml", REFERENCE_CONFIG);
    files.emplace_back("README", readme);

    std::vector<fs::path> wanted;
    for (const auto& [rel, text] : files) {
        fs::path target = ref / rel;
        fs::path parent = target.parent_path();
        std::error_code ec;
        // A directory that cannot be created ends the whole refresh: files already written stay,
        // and no pruning runs.
        if (!make_dirs(parent, ec)) {
            log::warn(TARGET, "could not create {}: {}", display(parent), ec.message());
            return;
        }
        auto current = read_text(target);
        // Writes only when the file is unreadable or differs, so an unchanged copy is not
        // rewritten on every start.
        if (!current || *current != text) {
            if (auto r = replace_file(target, text); !r)
                log::warn(TARGET, "could not write {}: {}", display(target), r.error().message);
        }
        // Every target joins wanted even when its write failed, so the pruning below never removes
        // it.
        wanted.push_back(std::move(target));
    }

    // Only defaults/ and defaults/themes are scanned. A directory that is missing or unreadable
    // sets ec and is skipped. A listed path must compare equal to ref / rel to be kept.
    for (const fs::path& listed : {ref, ref / "themes"}) {
        std::error_code ec;
        fs::directory_iterator it(listed, ec);
        for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
            const fs::path& path = it->path();
            std::error_code kind_ec;
            if (!fs::is_regular_file(path, kind_ec)) continue;
            if (std::find(wanted.begin(), wanted.end(), path) != wanted.end()) continue;
            std::error_code rm_ec;
            if (fs::remove(path, rm_ec))
                log::info(TARGET, "removed stale reference file {}", display(path));
        }
    }
    log::info(TARGET, "reference config refreshed in {}", display(ref));
}

IoResult<void> link_theme(const fs::path& dir, std::string_view name) {
    // The link text is relative, themes/<name>.toml, so it resolves against dir wherever that
    // directory lives. The backup is present only when an earlier file was preserved.
    auto backup = replace_with_link(dir / "theme.toml", fs::path("themes") / (std::string(name) + ".toml"));
    if (!backup) return std::unexpected(std::move(backup.error()));
    if (*backup) log::info(TARGET, "preserved existing theme.toml as {}", display(**backup));
    return {};
}

IoResult<void> select_theme(std::string_view name) {
    auto dir = config_dir();
    if (!dir) return std::unexpected(io_error(std::errc::no_such_file_or_directory, "no config dir"));
    return link_theme(*dir, name);
}

std::vector<std::string> list_themes() {
    std::vector<std::string> names;
    auto dir = config_dir();
    if (!dir) return names;
    std::error_code ec;
    fs::directory_iterator it(*dir / "themes", ec);
    // An iteration error stops the scan and keeps the names found so far; a missing themes
    // directory gives an empty list.
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const fs::path file = it->path().filename();
        if (file.extension() != ".toml") continue;
        names.push_back(utf8::sanitize(file.stem().native()));
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::optional<std::string> current_theme() {
    auto dir = config_dir();
    if (!dir) return std::nullopt;
    std::error_code ec;
    // read_symlink fails on a regular file or a missing path, and that gives no theme. A link
    // target, relative or absolute, counts only by its last stem.
    fs::path target = fs::read_symlink(*dir / "theme.toml", ec);
    if (ec) return std::nullopt;
    return last_stem(target);
}

}  // namespace halvane::config
