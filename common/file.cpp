#include "common/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <climits>
#include <csignal>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include <fmt/format.h>

#include "common/utf8.h"

namespace halvane {

FileError file_error(int err) {
    std::error_code code(err, std::generic_category());
    return FileError{code, code.message()};
}

namespace {

FileError not_regular() {
    return FileError{std::make_error_code(std::errc::invalid_argument), "not a regular file"};
}

std::string size_text(uint64_t bytes) {
    if (bytes >= (1u << 20) && bytes % (1u << 20) == 0) return fmt::format("{} MiB", bytes >> 20);
    return fmt::format("{} bytes", bytes);
}

}  // namespace

std::expected<std::string, FileError> read_regular_file(const std::string& path, uint64_t max_size) {
    // O_NONBLOCK: a FIFO with no writer would otherwise hold the open forever.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return std::unexpected(file_error(errno));
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0) return std::unexpected(file_error(errno));
    if (S_ISDIR(st.st_mode)) return std::unexpected(file_error(EISDIR));
    if (!S_ISREG(st.st_mode))
        return std::unexpected(not_regular());
    auto too_large = [&] {
        return std::unexpected(FileError{std::make_error_code(std::errc::file_too_large),
                                         "file is larger than " + size_text(max_size)});
    };
    if (static_cast<uint64_t>(st.st_size) > max_size) return too_large();
    std::string out;
    out.reserve(static_cast<size_t>(st.st_size));
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(file_error(errno));
        }
        if (n == 0) break;
        out.append(buf, static_cast<size_t>(n));
        // A file that grows while it is read is held to the same bound.
        if (out.size() > max_size) return too_large();
    }
    return out;
}

void ignore_file_size_signal() { std::signal(SIGXFSZ, SIG_IGN); }

std::string os_error_text(int err) { return fmt::format("{} (os error {})", std::strerror(err), err); }

Result<void> create_dirs(const std::filesystem::path& dir) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) return fail("{}", os_error_text(ec.value()));
    return {};
}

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

int copy_to_new_file(const std::filesystem::path& from, const std::filesystem::path& to) {
    Fd in(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
    if (in.get() < 0) return errno;
    struct stat st {};
    if (::fstat(in.get(), &st) != 0) return errno;
    Fd out(::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (out.get() < 0) return errno;
    int err = 0;
    char buf[65536];
    while (!err) {
        const ssize_t n = ::read(in.get(), buf, sizeof buf);
        if (n == 0) break;
        if (n < 0) err = errno == EINTR ? 0 : errno;
        else err = write_all(out.get(), std::string_view(buf, static_cast<size_t>(n)));
    }
    // The bits exactly, not as the umask would trim them.
    if (!err && ::fchmod(out.get(), st.st_mode & 07777) != 0) err = errno;
    if (!err) err = out.close();
    if (err) ::unlink(to.c_str());
    return err;
}

uint64_t epoch_seconds() {
    const std::time_t now = std::time(nullptr);
    return now > 0 ? static_cast<uint64_t>(now) : 0;
}

std::expected<std::filesystem::path, FileError> copy_to_backup(const std::filesystem::path& path, uint64_t seconds) {
    const std::string name = utf8::sanitize(path.filename().native());
    // Created exclusively: a name taken meanwhile, or by a dangling link, is
    // passed over rather than written through.
    for (uint64_t k = 0; k < 10000; ++k) {
        std::filesystem::path backup = path.parent_path() / (k == 0 ? fmt::format("{}.{}.bak", name, seconds)
                                                                    : fmt::format("{}.{}-{}.bak", name, seconds, k));
        const int err = copy_to_new_file(path, backup);
        if (err == EEXIST) continue;
        if (err) return std::unexpected(file_error(err));
        return backup;
    }
    return std::unexpected(file_error(EEXIST));
}

std::expected<std::optional<std::filesystem::path>, FileError> replace_with_link(const std::filesystem::path& path,
                                                                                 const std::filesystem::path& target) {
    std::optional<std::filesystem::path> backup;
    std::error_code ec;
    if (std::filesystem::is_regular_file(std::filesystem::symlink_status(path, ec))) {
        auto copy = copy_to_backup(path, epoch_seconds());
        if (!copy) return std::unexpected(std::move(copy.error()));
        backup = std::move(*copy);
    }
    const std::filesystem::path tmp = path.parent_path() / ("." + path.filename().native() + ".tmp");
    // A leftover of a replacement that stopped part-way.
    std::filesystem::remove(tmp, ec);
    std::filesystem::create_symlink(target, tmp, ec);
    if (!ec) std::filesystem::rename(tmp, path, ec);
    if (ec) return std::unexpected(FileError{ec, ec.message()});
    return backup;
}

namespace {

// What lies at `path` without following a link there: 0 for nothing.
std::expected<mode_t, FileError> kind_at(const std::filesystem::path& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0) return st.st_mode;
    if (errno == ENOENT) return 0;
    return std::unexpected(file_error(errno));
}

// Renames only while a regular file or nothing is at `to`. With nothing
// there, a name that turns up meanwhile is not replaced.
int rename_over_regular(const std::filesystem::path& from, const std::filesystem::path& to) {
    for (int tries = 0; tries < 10; ++tries) {
        auto kind = kind_at(to);
        if (!kind) return kind.error().code.value();
        if (*kind != 0 && !S_ISREG(*kind)) return -1;
        if (*kind != 0) return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
        if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
        // A file system without the flag: the check above must do.
        if (errno == EINVAL || errno == ENOSYS)
            return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
        if (errno != EEXIST) return errno;
    }
    return EEXIST;
}

// ".<name>.<pid>.<i>.tmp", the name cut short (at a character's start)
// where the decoration would take it past NAME_MAX.
std::string temp_name(std::string_view name, unsigned i) {
    const std::string tail = fmt::format(".{}.{}.tmp", ::getpid(), i);
    const size_t room = NAME_MAX - 1 - tail.size();
    if (name.size() > room) {
        size_t cut = room;
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
        name = name.substr(0, cut);
    }
    return fmt::format(".{}{}", name, tail);
}

}  // namespace

std::expected<WriteTarget, FileError> write_target(const std::filesystem::path& path) {
    // One link at a time rather than through realpath(): a dangling link
    // names the file to create.
    std::filesystem::path target = path;
    for (int hops = 0;; ++hops) {
        auto kind = kind_at(target);
        if (!kind) return std::unexpected(kind.error());
        if (*kind == 0) return WriteTarget{target, std::nullopt};
        if (S_ISREG(*kind)) return WriteTarget{target, *kind & 07777};
        if (S_ISDIR(*kind)) return std::unexpected(file_error(EISDIR));
        if (!S_ISLNK(*kind)) return std::unexpected(not_regular());
        if (hops == 40) return std::unexpected(file_error(ELOOP));
        std::error_code ec;
        std::filesystem::path next = std::filesystem::read_symlink(target, ec);
        if (ec) return std::unexpected(file_error(ec.value()));
        target = next.is_absolute() ? next : target.parent_path() / next;
    }
}

std::expected<void, FileError> replace_file(const std::filesystem::path& path, std::string_view text) {
    auto target = write_target(path);
    if (!target) return std::unexpected(std::move(target.error()));
    const std::filesystem::path& file = target->path;
    std::filesystem::path temp;
    int fd = -1;
    // Never more open than the old file, not even for a moment: its bits
    // (the umask may only narrow them), set exactly before the first byte.
    const mode_t create_mode = target->mode ? *target->mode & 0777 : 0666;
    for (unsigned i = 0; i < 100 && fd < 0; ++i) {
        temp = file.parent_path() / temp_name(file.filename().native(), i);
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, create_mode);
        if (fd < 0 && errno != EEXIST) return std::unexpected(file_error(errno));
    }
    if (fd < 0) return std::unexpected(file_error(EEXIST));
    Fd out(fd);
    int err = 0;
    if (target->mode && ::fchmod(out.get(), *target->mode) != 0) err = errno;
    if (!err) err = write_all(out.get(), text);
    // A full disk may only show here, and must not cost the old file.
    if (!err && ::fsync(out.get()) != 0) err = errno;
    if (!err) err = out.close();
    if (!err) err = rename_over_regular(temp, file);
    if (err) ::unlink(temp.c_str());
    if (err < 0) return std::unexpected(not_regular());
    if (err) return std::unexpected(file_error(err));
    return {};
}

std::string os_error_text(const FileError& e) {
    // A system error carries the system's own text; a refusal its own words.
    return e.message == e.code.message() ? os_error_text(e.code.value()) : e.message;
}

}  // namespace halvane
