#include "files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <system_error>

#include <fmt/format.h>

#include "common/file.h"
#include "common/utf8.h"
#include "text.h"

namespace halvane::import {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view PREFIX = "halvane-import: ";

std::string shown(const fs::path& p) { return display(p.native()); }

}  // namespace

std::expected<std::string, FileError> read_input(const fs::path& path) {
    return read_regular_file(path.native(), MAX_CONFIG_FILE_SIZE);
}

namespace {

// What the run has done so far, to be taken back if a later step fails.
struct Step {
    enum class Kind { MadeDirectory, Created, BackedUp, Relinked } kind;
    fs::path path;         // the directory, file or link made, or the file backed up (links followed)
    fs::path backup = {};  // BackedUp: the copy of the old file; Relinked: the old link's target
    bool replaced = false; // BackedUp: the file now holds the new text
};

// The missing directories `dir` needs, outermost first, once the way to them
// is checked: the nearest one that exists must be a directory we may write in.
std::expected<std::vector<fs::path>, int> missing_directories(const fs::path& dir) {
    std::vector<fs::path> missing;
    fs::path p = dir;
    for (;;) {
        struct stat st{};
        const fs::path probe = p.empty() ? fs::path(".") : p;
        if (::stat(probe.c_str(), &st) == 0) {
            if (!S_ISDIR(st.st_mode)) return std::unexpected(ENOTDIR);
            if (!missing.empty() && ::access(probe.c_str(), W_OK | X_OK) != 0) return std::unexpected(errno);
            break;
        }
        if (errno != ENOENT) return std::unexpected(errno);
        missing.push_back(p);
        if (!p.has_relative_path()) break;
        p = p.parent_path();
    }
    std::reverse(missing.begin(), missing.end());
    return missing;
}

// Run permission wherever there is read permission, as `chmod +x` gives it
// under the usual umask. The window manager runs its startup with sh, so a
// failure here only costs the user a way to run it by hand.
void make_executable(const fs::path& path) {
    struct stat st{};
    if (::stat(path.c_str(), &st) == 0) ::chmod(path.c_str(), (st.st_mode & 07777) | ((st.st_mode & 0444) >> 2));
}

// Takes back the steps in reverse order; false when one of them could not be.
bool undo(const std::vector<Step>& done, std::ostream& err) {
    bool whole = true;
    auto failed = [&](std::string_view what, const fs::path& p, int e) {
        err << PREFIX << fmt::format("cannot {} {}: {}", what, shown(p), os_error_text(e)) << '\n';
        whole = false;
    };
    for (auto step = done.rbegin(); step != done.rend(); ++step) {
        switch (step->kind) {
        case Step::Kind::MadeDirectory:
            if (::rmdir(step->path.c_str()) != 0) failed("remove", step->path, errno);
            break;
        case Step::Kind::Created:
            if (::unlink(step->path.c_str()) != 0) failed("remove", step->path, errno);
            break;
        case Step::Kind::Relinked:
            if (auto r = replace_with_link(step->path, step->backup); !r)
                failed("restore", step->path, r.error().code.value());
            break;
        case Step::Kind::BackedUp:
            if (!step->replaced) {
                if (::unlink(step->backup.c_str()) != 0) failed("remove", step->backup, errno);
            } else if (::rename(step->backup.c_str(), step->path.c_str()) != 0) {
                // The backup is beside the link, the file perhaps on another file system.
                auto old = read_regular_file(step->backup.native(), UINT64_MAX);
                if (!old) failed("restore", step->path, old.error().code.value());
                else if (auto r = replace_file(step->path, *old); !r) failed("restore", step->path, r.error().code.value());
                else ::unlink(step->backup.c_str());
            }
            break;
        }
    }
    return whole;
}

}  // namespace

bool write_outputs(const fs::path& dest, std::span<const Output> outputs, bool force, std::ostream& out,
                   std::ostream& err) {
    auto cannot = [&](std::string_view what, const fs::path& p, std::string_view error) {
        err << PREFIX << fmt::format("cannot {} {}: {}", what, shown(p), error) << '\n';
        return true;
    };

    // Everything is checked before the first write.
    std::vector<fs::path> to_make;
    for (const Output& f : outputs) {
        const fs::path dir = f.path.parent_path();
        auto missing = missing_directories(dir);
        if (!missing) return cannot("create", dir, os_error_text(missing.error()));
        for (fs::path& d : *missing)
            if (std::find(to_make.begin(), to_make.end(), d) == to_make.end()) to_make.push_back(std::move(d));
    }
    for (const Output& f : outputs) {
        struct stat st{};
        if (!force && ::lstat(f.path.c_str(), &st) == 0) {
            // A dangling link counts too: its file would appear elsewhere.
            err << PREFIX
                << fmt::format("{} already exists — pass --force to overwrite (or --dry-run to preview)", shown(f.path))
                << '\n';
            return true;
        }
        fs::path written = f.path;
        if (f.link) {
            // A link takes the place of a link or a regular file, nothing else.
            if (::lstat(f.path.c_str(), &st) == 0 && !S_ISLNK(st.st_mode) && !S_ISREG(st.st_mode))
                return cannot("write", f.path, os_error_text(S_ISDIR(st.st_mode) ? EISDIR : EEXIST));
        } else {
            auto target = write_target(f.path);
            if (!target) return cannot("write", f.path, os_error_text(target.error()));
            written = target->path;
        }
        const fs::path dir = written.parent_path().empty() ? fs::path(".") : written.parent_path();
        if (::stat(dir.c_str(), &st) == 0 && ::access(dir.c_str(), W_OK | X_OK) != 0)
            return cannot("write", f.path, os_error_text(errno));
    }

    std::vector<Step> done;
    std::string told;  // the lines for standard output, once all is written
    auto fail_and_undo = [&] {
        if (undo(done, err)) err << PREFIX << fmt::format("{} is left as it was", shown(dest)) << '\n';
        return true;
    };
    for (const fs::path& d : to_make) {
        if (::mkdir(d.c_str(), 0777) != 0) {
            cannot("create", d, os_error_text(errno));
            return fail_and_undo();
        }
        done.push_back({Step::Kind::MadeDirectory, d});
    }
    for (const Output& f : outputs) {
        if (f.link) {
            std::error_code ec;
            const fs::path old_link = fs::is_symlink(fs::symlink_status(f.path, ec)) ? fs::read_symlink(f.path, ec)
                                                                                     : fs::path();
            auto backup = replace_with_link(f.path, *f.link);
            if (!backup) {
                cannot("write", f.path, os_error_text(backup.error()));
                return fail_and_undo();
            }
            if (*backup) {
                done.push_back({Step::Kind::BackedUp, f.path, **backup, true});
                told += fmt::format("backed up {} as {}\n", shown(f.path), shown(**backup));
            } else if (!old_link.empty()) {
                done.push_back({Step::Kind::Relinked, f.path, old_link});
            } else {
                done.push_back({Step::Kind::Created, f.path});
            }
            told += fmt::format("linked {} to {}\n", shown(f.path), shown(*f.link));
            continue;
        }
        if (!force) {
            // Created exclusively: a file that appeared since the check stays.
            Fd fd(::open(f.path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
            if (fd.get() < 0) {
                cannot("write", f.path, os_error_text(errno));
                return fail_and_undo();
            }
            done.push_back({Step::Kind::Created, f.path});
            int e = write_all(fd.get(), f.text);
            if (!e) e = fd.close();
            if (e) {
                cannot("write", f.path, os_error_text(e));
                return fail_and_undo();
            }
            if (f.executable) make_executable(f.path);
            told += fmt::format("wrote {}\n", shown(f.path));
            continue;
        }
        auto target = write_target(f.path);
        if (!target) {
            cannot("write", f.path, os_error_text(target.error()));
            return fail_and_undo();
        }
        if (target->mode) {
            auto backup = copy_to_backup(f.path, epoch_seconds());
            if (!backup) {
                cannot("back up", f.path, os_error_text(backup.error()));
                return fail_and_undo();
            }
            done.push_back({Step::Kind::BackedUp, target->path, *backup});
            told += fmt::format("backed up {} as {}\n", shown(f.path), shown(*backup));
        }
        if (auto r = replace_file(f.path, f.text); !r) {
            cannot("write", f.path, os_error_text(r.error()));
            return fail_and_undo();
        }
        if (target->mode) done.back().replaced = true;
        else done.push_back({Step::Kind::Created, target->path});
        if (f.executable) make_executable(target->path);
        told += fmt::format("wrote {}\n", shown(f.path));
    }
    out << told;
    return false;
}

}  // namespace halvane::import
