#include "config/fileio.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "common/utf8.h"

namespace halvane::config {

namespace fs = std::filesystem;

namespace {

std::error_code last_error() { return {errno, std::generic_category()}; }

// Closes on every path out; close errors matter only after writing.
struct Fd {
    int fd;
    explicit Fd(int f) : fd(f) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
    int release() {
        int f = fd;
        fd = -1;
        return f;
    }
};

IoResult<void> write_all(int fd, std::string_view text) {
    while (!text.empty()) {
        ssize_t n = ::write(fd, text.data(), text.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(io_error(last_error()));
        }
        text.remove_prefix(static_cast<size_t>(n));
    }
    return {};
}

}  // namespace

IoError io_error(std::error_code code) { return IoError{code, code.message()}; }

IoError io_error(std::errc code, std::string message) {
    return IoError{std::make_error_code(code), std::move(message)};
}

IoResult<std::string> read_text(const fs::path& path) {
    // The system would stop at the NUL and open some other file.
    if (path.native().find('\0') != std::string::npos)
        return std::unexpected(io_error(std::errc::invalid_argument, "file name contained an unexpected NUL byte"));
    auto bytes = read_regular_file(path.native(), MAX_READ_SIZE);
    if (!bytes) return std::unexpected(std::move(bytes.error()));
    if (!utf8::valid(*bytes))
        return std::unexpected(
            io_error(std::errc::illegal_byte_sequence, "stream did not contain valid UTF-8"));
    return std::move(*bytes);
}

IoResult<void> write_file(const fs::path& path, std::string_view text) {
    Fd f(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (f.fd < 0) return std::unexpected(io_error(last_error()));
    if (auto r = write_all(f.fd, text); !r) return r;
    if (::close(f.release()) != 0) return std::unexpected(io_error(last_error()));
    return {};
}

IoResult<void> replace_file(const fs::path& path, std::string_view text) {
    // Replace what a link points at rather than the link itself, so a file
    // kept elsewhere (a dotfiles checkout) is updated where it lives.
    // Links are followed one by one, not through canonical(), so a dangling
    // link gets its target created instead of being replaced by a file.
    fs::path target = path;
    std::error_code ec;
    for (int hops = 0; hops < 40 && fs::is_symlink(target, ec); ++hops) {
        fs::path next = fs::read_symlink(target, ec);
        if (ec) break;
        target = next.is_absolute() ? next : target.parent_path() / next;
    }
    if (fs::is_symlink(target, ec))
        return std::unexpected(io_error(std::make_error_code(std::errc::too_many_symbolic_link_levels)));
    fs::path tmp = target;
    tmp.replace_filename("." + target.filename().string() + ".tmp");

    struct stat old {};
    bool had_old = ::stat(target.c_str(), &old) == 0;

    Fd f(::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (f.fd < 0) return std::unexpected(io_error(last_error()));
    auto abandon = [&](std::error_code code) {
        ::unlink(tmp.c_str());
        return std::unexpected(io_error(code));
    };
    if (auto r = write_all(f.fd, text); !r) {
        ::unlink(tmp.c_str());
        return r;
    }
    // Keep the permissions the user gave the old file.
    if (had_old) (void)::fchmod(f.fd, old.st_mode & 07777);
    if (::fsync(f.fd) != 0) return abandon(last_error());
    if (::close(f.release()) != 0) return abandon(last_error());
    if (::rename(tmp.c_str(), target.c_str()) != 0) return abandon(last_error());
    return {};
}

std::string display(const fs::path& path) { return utf8::sanitize(path.native()); }

}  // namespace halvane::config
