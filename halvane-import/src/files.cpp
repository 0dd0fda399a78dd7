#include "files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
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

std::optional<std::string> read_text(const fs::path& path) {
    // Non-blocking, so that a FIFO in the input directory cannot hang the run.
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (fd.get() < 0) return std::nullopt;
    struct stat st{};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    std::string text;
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd.get(), buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        if (n == 0) break;
        text.append(buf, size_t(n));
    }
    if (!utf8::valid(text)) return std::nullopt;
    return text;
}

bool path_exists(const fs::path& path) {
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0;
}

fs::path backup_path(const fs::path& path, uint64_t seconds) {
    const std::string name = path.filename().native();
    fs::path candidate = path.parent_path() / fmt::format("{}.{}.bak", name, seconds);
    // Anything by that name, a dangling link too, is taken. The copy is made
    // exclusively anyway, so a name taken meanwhile fails instead of clobbering.
    struct stat st{};
    for (uint64_t n = 1; ::lstat(candidate.c_str(), &st) == 0; ++n)
        candidate = path.parent_path() / fmt::format("{}.{}.{}.bak", name, seconds, n);
    return candidate;
}

bool write_file_checked(const fs::path& path, std::string_view text, bool force, std::ostream& out,
                        std::ostream& err) {
    auto cannot_write = [&](const FileError& e) {
        err << PREFIX << fmt::format("cannot write {}: {}", shown(path), os_error_text(e)) << '\n';
        return true;
    };
    auto already_exists = [&] {
        err << PREFIX
            << fmt::format("{} already exists — pass --force to overwrite (or --dry-run to preview)", shown(path))
            << '\n';
        return true;
    };

    if (!force) {
        Fd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
        if (fd.get() < 0) return errno == EEXIST ? already_exists() : cannot_write(file_error(errno));
        int e = write_all(fd.get(), text);
        if (!e) e = fd.close();
        if (e) {
            // Ours alone: a half-written file would only mislead.
            ::unlink(path.c_str());
            return cannot_write(file_error(e));
        }
        return false;
    }

    // What the path leads to is checked before anything is copied: a device or
    // a FIFO is neither read for a backup nor replaced.
    auto target = write_target(path);
    if (!target) return cannot_write(target.error());
    if (target->mode) {
        const std::time_t now = std::time(nullptr);
        const fs::path backup = backup_path(path, now > 0 ? uint64_t(now) : 0);
        if (int e = copy_to_new_file(target->path, backup)) {
            err << PREFIX << fmt::format("cannot back up {}: {}", shown(path), os_error_text(e)) << '\n';
            return true;
        }
        out << fmt::format("backed up {} as {}", shown(path), shown(backup)) << '\n';
    }
    if (auto r = replace_file(path, text); !r) return cannot_write(r.error());
    return false;
}

}  // namespace halvane::import
