#include "common/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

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

}  // namespace halvane
