#include "output.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>

#include <fmt/format.h>

#include "common/utf8.h"
#include "paths.h"

namespace halvane::menugen {

namespace {

std::unexpected<Error> os_fail(int err) { return fail("{}", os_error(err)); }

// Closes the descriptor on every path out.
struct Fd {
    int fd = -1;
    explicit Fd(int f) : fd(f) {}
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int release() { return std::exchange(fd, -1); }
};

int write_all(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        data.remove_prefix(static_cast<size_t>(n));
    }
    return 0;
}

int copy_fd(int from, int to) {
    char buf[65536];
    while (true) {
        const ssize_t n = ::read(from, buf, sizeof buf);
        if (n == 0) return 0;
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (int err = write_all(to, std::string_view(buf, static_cast<size_t>(n)))) return err;
    }
}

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

std::optional<Stamp> stamp_of(std::string_view file, std::string_view name) {
    if (!file.starts_with(name) || file.size() < name.size() + 1 || file[name.size()] != '.' ||
        !file.ends_with(".bak") || file.size() < name.size() + 1 + 4)
        return std::nullopt;
    std::string_view mid = file.substr(name.size() + 1, file.size() - name.size() - 1 - 4);
    Stamp s{mid, {}};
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
    auto strip = [](std::string_view s) {
        while (s.size() > 1 && s.front() == '0') s.remove_prefix(1);
        return s;
    };
    a = strip(a), b = strip(b);
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    return a.compare(b) < 0 ? -1 : a == b ? 0 : 1;
}

}  // namespace

Result<fs::path> make_backup(const fs::path& path, uint64_t seconds, std::ostream* verbose) {
    Fd in(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (in.fd < 0) return os_fail(errno);
    struct stat st;
    if (::fstat(in.fd, &st) != 0) return os_fail(errno);
    const std::string name = name_of(path);
    const fs::path dir = path.parent_path();
    // Never overwrite a backup: a second run in the same second may
    // otherwise replace the copy of the original with a copy of its output.
    for (uint64_t k = 0; k < 10000; ++k) {
        const std::string file = k == 0 ? fmt::format("{}.{}.bak", name, seconds)
                                        : fmt::format("{}.{}-{}.bak", name, seconds, k);
        const fs::path backup = dir / file;
        Fd out(::open(backup.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
        if (out.fd < 0) {
            if (errno == EEXIST) continue;
            return os_fail(errno);
        }
        int err = copy_fd(in.fd, out.fd);
        if (!err && ::fchmod(out.fd, st.st_mode & 07777) != 0) err = errno;
        if (!err && ::close(out.release()) != 0) err = errno;
        if (err) {
            ::unlink(backup.c_str());
            return os_fail(err);
        }
        if (verbose) *verbose << "  backed up: " << path_text(path) << " -> " << path_text(backup) << '\n';
        return backup;
    }
    return os_fail(EEXIST);
}

Result<std::vector<fs::path>> list_backups(const fs::path& dir, std::string_view name) {
    DIR* d = ::opendir(dir.c_str());
    if (!d) return os_fail(errno);
    struct Found {
        fs::path path;
        std::string file;
    };
    std::vector<Found> found;
    while (const dirent* ent = ::readdir(d)) {
        const std::string_view file = ent->d_name;
        if (!utf8::valid(file) || !stamp_of(file, name)) continue;
        fs::path p = dir / std::string(file);
        struct stat st;
        // Only regular files: a directory or link of that name is the user's.
        if (::lstat(p.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        found.push_back({std::move(p), std::string(file)});
    }
    ::closedir(d);
    // Oldest first: by the seconds, then the counter (none before 1), as
    // numbers, so a change in the number of digits keeps the order.
    std::sort(found.begin(), found.end(), [&](const Found& a, const Found& b) {
        const Stamp sa = *stamp_of(a.file, name), sb = *stamp_of(b.file, name);
        if (int c = compare_number(sa.seconds, sb.seconds)) return c < 0;
        if (sa.counter.empty() != sb.counter.empty()) return sa.counter.empty();
        if (int c = compare_number(sa.counter, sb.counter)) return c < 0;
        return a.file < b.file;
    });
    std::vector<fs::path> out;
    for (Found& f : found) out.push_back(std::move(f.path));
    return out;
}

Result<void> prune_backups(const fs::path& path, uint64_t keep, std::ostream* verbose) {
    auto backups = list_backups(dir_of(path), name_of(path));
    if (!backups) return fail(backups.error());
    for (size_t i = 0; backups->size() - i > keep; ++i) {
        const fs::path& old = (*backups)[i];
        if (::unlink(old.c_str()) != 0) return os_fail(errno);
        if (verbose) *verbose << "  pruned old backup: " << path_text(old) << '\n';
    }
    return {};
}

Result<void> create_dirs(const fs::path& dir) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) return os_fail(ec.value());
    return {};
}

Result<void> write_file(const fs::path& path, std::string_view text) {
    // Follow a chain of links so the link stays and its target is replaced.
    fs::path target = path;
    for (int hops = 0;; ++hops) {
        struct stat st;
        if (::lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
        if (hops == 40) return os_fail(ELOOP);
        std::error_code ec;
        const fs::path next = fs::read_symlink(target, ec);
        if (ec) return os_fail(ec.value());
        target = next.is_absolute() ? next : target.parent_path() / next;
    }
    mode_t mode;
    if (struct stat st; ::stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
        mode = st.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    // A short fixed name: the target's own name may already be as long as a name can be.
    std::string temp = (dir_of(target) / ".halvane-menugen-XXXXXX").native();
    Fd out(::mkostemp(temp.data(), O_CLOEXEC));
    if (out.fd < 0) return os_fail(errno);
    int err = write_all(out.fd, text);
    if (!err && ::fchmod(out.fd, mode) != 0) err = errno;
    if (!err && ::close(out.release()) != 0) err = errno;
    if (!err && ::rename(temp.c_str(), target.c_str()) != 0) err = errno;
    if (err) {
        ::unlink(temp.c_str());
        return os_fail(err);
    }
    return {};
}

}  // namespace halvane::menugen
