#include "common/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <fmt/format.h>

namespace halvane {

namespace {

FileError system_error(int err) {
    std::error_code code(err, std::generic_category());
    return FileError{code, code.message()};
}

std::string size_text(uint64_t bytes) {
    if (bytes >= (1u << 20) && bytes % (1u << 20) == 0) return fmt::format("{} MiB", bytes >> 20);
    return fmt::format("{} bytes", bytes);
}

}  // namespace

std::expected<std::string, FileError> read_regular_file(const std::string& path, uint64_t max_size) {
    // O_NONBLOCK: a FIFO with no writer would otherwise hold the open forever.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return std::unexpected(system_error(errno));
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0) return std::unexpected(system_error(errno));
    if (S_ISDIR(st.st_mode)) return std::unexpected(system_error(EISDIR));
    if (!S_ISREG(st.st_mode))
        return std::unexpected(FileError{std::make_error_code(std::errc::invalid_argument), "not a regular file"});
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
            return std::unexpected(system_error(errno));
        }
        if (n == 0) break;
        out.append(buf, static_cast<size_t>(n));
        // A file that grows while it is read is held to the same bound.
        if (out.size() > max_size) return too_large();
    }
    return out;
}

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

int replace_file(const std::filesystem::path& target, std::string_view text, std::optional<mode_t> mode) {
    const std::filesystem::path dir = target.parent_path();
    std::filesystem::path temp;
    int fd = -1;
    for (unsigned i = 0; i < 100 && fd < 0; ++i) {
        temp = dir / fmt::format(".{}.{}.{}.tmp", target.filename().native(), ::getpid(), i);
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) return errno;
    }
    if (fd < 0) return EEXIST;
    Fd file(fd);
    int err = write_all(file.get(), text);
    if (!err && mode && ::fchmod(file.get(), *mode) != 0) err = errno;
    if (!err) err = file.close();
    if (!err && ::rename(temp.c_str(), target.c_str()) != 0) err = errno;
    if (err) ::unlink(temp.c_str());
    return err;
}

}  // namespace halvane
