#pragma once
// Reading a whole file that names anything: a FIFO, a device or a huge file
// must cost neither a hang nor the process's memory. And writing one that the
// user may have linked anywhere: every program replaces its files through the
// one writer here, which never puts a file in place of a device, a FIFO or a
// directory; backups that never overwrite.
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "common/result.h"

namespace halvane {

struct FileError {
    std::error_code code;
    std::string message;  // the system's text for `code`, unless given
};

// The error of a failed system call, with the system's text.
FileError file_error(int err);

// Far above any real configuration file, of any program: a larger one is
// taken for a file named by mistake and refused like an unreadable one.
inline constexpr uint64_t MAX_CONFIG_FILE_SIZE = uint64_t{4} << 20;

// The bytes of a regular file of at most `max_size` bytes. The open never
// blocks; a directory fails with is_a_directory, any other non-regular file
// with "not a regular file", a larger file with "file is larger than ...".
std::expected<std::string, FileError> read_regular_file(const std::string& path, uint64_t max_size);

// A file descriptor closed on every way out.
class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    // Closes now: 0, or the errno of a write error that only shows here.
    int close() { return ::close(std::exchange(fd_, -1)) == 0 ? 0 : errno; }

private:
    int fd_;
};

// A file-size limit (`ulimit -f`, a quota) must fail the write that passes
// it rather than kill the program half-way: with SIGXFSZ ignored the write
// fails with EFBIG, and the writer removes its temporary file and says what
// failed. Every program calls this first; children get the default back.
void ignore_file_size_signal();

// "No such file or directory (os error 2)": a system error as the companion
// programs quote it.
std::string os_error_text(int err);

// Creates the directory and its missing parents (0777 less the umask); the
// error is the os_error_text.
Result<void> create_dirs(const std::filesystem::path& dir);

// 0 or the errno of the failed write.
int write_all(int fd, std::string_view data);

// Copies `from` into the new file `to` with the same permission bits; `to`
// must not exist (EEXIST otherwise). 0 or the errno; a partial copy is removed.
int copy_to_new_file(const std::filesystem::path& from, const std::filesystem::path& to);

// Whole seconds since the epoch, 0 before it: the stamp in a backup's name.
uint64_t epoch_seconds();

// Copies the file at `path` (links followed; contents and permission bits) to
// a backup beside it that nothing holds yet: "<name>.<seconds>.bak", else
// "<name>.<seconds>-<k>.bak" with the first free k. A backup is never
// overwritten, so every earlier copy of the user's file stays. The caller
// has made sure a regular file is there (write_target). Returns the backup.
std::expected<std::filesystem::path, FileError> copy_to_backup(const std::filesystem::path& path, uint64_t seconds);

// Puts a symbolic link to `target` in place of the entry at `path` in one
// step, through the temporary link ".<name>.tmp" beside it: a reader finds the
// old entry or the new link, never nothing. A regular file there is first
// copied to a backup (copy_to_backup); the backup is returned.
std::expected<std::optional<std::filesystem::path>, FileError> replace_with_link(const std::filesystem::path& path,
                                                                                 const std::filesystem::path& target);

// Where a write to `path` lands, and what is there now.
struct WriteTarget {
    std::filesystem::path path;  // `path`, or the end of its chain of symbolic links
    std::optional<mode_t> mode;  // the permission bits of the regular file there; none: nothing yet
};

// Follows the links at `path` to a regular file or to nothing yet. Anything
// else is refused: a directory with is_a_directory, a device, FIFO or socket
// with "not a regular file", a link loop with too_many_symbolic_link_levels.
std::expected<WriteTarget, FileError> write_target(const std::filesystem::path& path);

// Puts `text` in place of the file at write_target(path): written to a
// temporary file beside it that no one else holds (created exclusively, with
// the old file's permission bits before any byte is written; a new file 0666
// less the umask), and renamed over it only while a regular file or nothing
// is there. The temporary name stays within NAME_MAX for any legal name. Readers see
// the old file or the new one; a failure leaves the old one whole and no
// temporary file behind. A link stays a link.
std::expected<void, FileError> replace_file(const std::filesystem::path& path, std::string_view text);

// A failure as the companion programs print it: the system's text and number
// ("Is a directory (os error 21)"), or the message of a refusal ("not a
// regular file").
std::string os_error_text(const FileError& e);

}  // namespace halvane
