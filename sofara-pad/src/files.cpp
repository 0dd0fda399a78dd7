#include "sofara-pad/src/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <system_error>

#include <fmt/format.h>
#include <fmt/ostream.h>

#include "common/file.h"
#include "common/utf8.h"

namespace halvane::pad {

namespace fs = std::filesystem;

namespace {

// Largest configuration file read; far above any real one.
constexpr size_t CONFIG_LIMIT = 4 << 20;

std::string os_error(int e) { return std::error_code(e, std::generic_category()).message(); }

// Writes all of `text` to a new file `path` (0666 before the umask).
Result<void> write_new_file(const fs::path& path, std::string_view text) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return fail("{}", os_error(errno));
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            int e = errno;
            ::close(fd);
            return fail("{}", os_error(e));
        }
        done += static_cast<size_t>(n);
    }
    if (::fsync(fd) != 0 || ::close(fd) != 0) return fail("{}", os_error(errno));
    return {};
}

// Replaces `target` with `text` so that a failure at any point leaves the old file
// whole, and an existing file is kept as <target>.bak first.
Result<void> replace_file(const fs::path& target, std::string_view text) {
    std::error_code ec;
    if (target.has_parent_path()) {
        fs::create_directories(target.parent_path(), ec);
        if (ec) return fail("{}", ec.message());
    }
    fs::path tmp = target;
    tmp += fmt::format(".tmp.{}", ::getpid());
    fs::remove(tmp, ec);
    if (auto r = write_new_file(tmp, text); !r) {
        fs::remove(tmp, ec);
        return r;
    }
    struct stat st;
    if (::lstat(target.c_str(), &st) == 0) {
        fs::path bak = target;
        bak += ".bak";
        fs::copy_file(target, bak, fs::copy_options::overwrite_existing, ec);
        if (ec) {
            fs::remove(tmp, ec);
            return fail("cannot keep the old file as {}: {}", bak.string(), ec.message());
        }
    }
    if (::rename(tmp.c_str(), target.c_str()) != 0) {
        int e = errno;
        fs::remove(tmp, ec);
        return fail("{}", os_error(e));
    }
    return {};
}

}  // namespace

Result<std::string> read_text_file(const std::string& path, size_t limit) {
    auto bytes = read_regular_file(path, limit);
    if (!bytes) return fail("{}", bytes.error().message);
    if (!utf8::valid(*bytes)) return fail("not UTF-8 text");
    return std::move(*bytes);
}

Config load_config(const std::optional<std::string>& path, std::ostream& err) {
    if (!path) return Config{};
    auto text = read_text_file(*path, CONFIG_LIMIT);
    if (!text) return Config{};
    auto config = parse_config(*text);
    if (config) return std::move(*config);
    fmt::print(err, "sofara-pad: {}: {}; using defaults\n", *path, config.error().message);
    return Config{};
}

int write_config(const std::optional<std::string>& target_arg, const std::optional<std::string>& config_path,
                 const Config& config, std::ostream& err) {
    std::optional<std::string> target = target_arg ? target_arg : config_path;
    if (!target) {
        fmt::print(err, "sofara-pad: cannot determine config path (HOME unset)\n");
        return 2;
    }
    if (auto r = replace_file(fs::path(*target), config_text(config)); !r) {
        fmt::print(err, "sofara-pad: cannot write {}: {}\n", *target, r.error().message);
        return 1;
    }
    fmt::print(err, "sofara-pad: wrote {}\n", *target);
    return 0;
}

}  // namespace halvane::pad
