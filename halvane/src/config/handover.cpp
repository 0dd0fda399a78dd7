/*
 * Carries each configuration file's last good text across a restart in place. encode_last_good
 * writes a header line, then the name, byte size and text of each file. decode_last_good walks
 * that block back and parses every text again; it drops a text that no longer reads and gives
 * nothing for a broken block. hand_over_last_good writes the block to a per-process file in the
 * state directory. take_last_good checks that file's type, owner, mode and size, reads it and
 * removes it in every case; drop_last_good removes it when no restart followed, and the overloads
 * without a directory use the state directory and this process's id.
 */
#include "config/handover.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>

#include <fmt/format.h>

#include "common/file.h"
#include "config/fileio.h"
#include "config/files.h"
#include "config/read.h"
#include "log.h"

namespace halvane::config {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view TARGET = "halvane::config";
// The version line every block must start with; a block without it decodes to nothing.
constexpr std::string_view HEADER = "halvane last good 1\n";
// Every file at its largest, and room for the names and sizes.
constexpr uint64_t MAX_BLOCK = 8 * MAX_READ_SIZE;

// The text up to the next line end, which is consumed; none without one.
std::optional<std::string_view> take_line(std::string_view& rest) {
    auto end = rest.find('\n');
    // A final piece with no line end stays in rest, so a name or size line cut off at the end of
    // the block makes decode_last_good refuse the block.
    if (end == std::string_view::npos) return std::nullopt;
    std::string_view line = rest.substr(0, end);
    rest.remove_prefix(end + 1);
    return line;
}

}  // namespace

std::string encode_last_good(const LastGood& last_good) {
    // Each entry is a name line, a decimal byte-count line, then the text and one closing line
    // end; the count lets a text hold line ends of its own. Example: name "keys.toml" with text
    // "a=1\n" gives "keys.toml\n4\na=1\n\n".
    std::string out(HEADER);
    for (const auto& [name, file] : last_good.files)
        out += fmt::format("{}\n{}\n{}\n", name, file.text.size(), file.text);
    return out;
}

LastGood decode_last_good(std::string_view block) {
    // Every malformed entry returns an empty record rather than the entries read so far, so part
    // of a block never counts as a hand-over.
    if (!block.starts_with(HEADER)) return {};
    block.remove_prefix(HEADER.size());
    LastGood out;
    while (!block.empty()) {
        auto name = take_line(block);
        auto size_text = take_line(block);
        if (!name || name->empty() || !size_text || size_text->empty()) return {};
        size_t size = 0;
        auto [end, ec] = std::from_chars(size_text->data(), size_text->data() + size_text->size(), size);
        // The whole size line must be digits: from_chars stops at the first other character, so
        // "12x" leaves end short of the line's end and is refused.
        if (ec != std::errc() || end != size_text->data() + size_text->size()) return {};
        // The text and its closing line end must both lie inside the block; a count that runs past
        // the end, such as 10 with 4 bytes left, fails the size check.
        if (size >= block.size() || block[size] != '\n') return {};
        std::string_view text = block.substr(0, size);
        block.remove_prefix(size + 1);
        // Each text is parsed anew; one that fails is logged and left out while the others are
        // still taken.
        if (auto record = read_document(text))
            out.files.insert_or_assign(std::string(*name), LastGood::File{std::move(*record), std::string(text)});
        else
            log::warn(TARGET, "restart: the last good settings of {} handed over no longer read: {}", *name,
                      record.error().message);
    }
    return out;
}

fs::path handover_path(const fs::path& dir, pid_t pid) { return dir / fmt::format("last-good-{}", pid); }

Result<void> hand_over_last_good(const fs::path& dir, pid_t pid, const LastGood& last_good) {
    const fs::path path = handover_path(dir, pid);
    // A file of an earlier process of the same id is stale.
    ::unlink(path.c_str());
    // The stale file is removed before this check, so an empty hand-over leaves no file for the
    // next image to find.
    if (last_good.files.empty()) return {};
    auto failed = [&](std::string_view why) {
        return fail("could not hand the last good settings over: {}: {}", display(path), why);
    };
    if (auto made = create_dirs(dir); !made) return failed(made.error().message);
    // O_EXCL fails if anything took the path after the unlink above, O_NOFOLLOW refuses a symbolic
    // link there, and mode 0600 keeps the texts to this user.
    Fd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (fd.get() < 0) return failed(file_error(errno).message);
    int err = write_all(fd.get(), encode_last_good(last_good));
    // A close error is reported only when the write succeeded, so the first error is the one
    // given.
    if (int closed = fd.close(); err == 0) err = closed;
    // A partly written file is removed so no incomplete block is left for the next image.
    if (err != 0) {
        ::unlink(path.c_str());
        return failed(file_error(err).message);
    }
    return {};
}

LastGood take_last_good(const fs::path& dir, pid_t pid) {
    const fs::path path = handover_path(dir, pid);
    // O_NONBLOCK keeps the open from waiting on a FIFO placed at the path; the type check below
    // then refuses it.
    Fd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    // errno is saved here because the unlink that follows can change it.
    const int open_error = errno;
    // Read or not, it is for this start only.
    ::unlink(path.c_str());
    // Nothing was handed over: no file kept anything.
    if (fd.get() < 0 && open_error == ENOENT) return {};
    // Each refusal is logged and yields an empty record, so the caller reads the files afresh.
    auto refused = [&](std::string_view why) {
        log::warn(TARGET, "restart: the last good settings handed over were refused: {}: {}", display(path), why);
        return LastGood{};
    };
    if (fd.get() < 0) return refused(file_error(open_error).message);
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) return refused(file_error(errno).message);
    // The file must be a regular file owned by the effective user with no group or other
    // permission bits, the state in which hand_over_last_good creates it.
    if (!S_ISREG(st.st_mode)) return refused("not a regular file");
    if (st.st_uid != ::geteuid()) return refused("owned by another user");
    if ((st.st_mode & (S_IRWXG | S_IRWXO)) != 0) return refused("open to other users");
    // The size is checked before it is used to size the buffer.
    if (uint64_t(st.st_size) > MAX_BLOCK) return refused("too large");
    std::string block(size_t(st.st_size), '\0');
    size_t got = 0;
    // Reads until the size fstat gave; EINTR retries, and a read of zero bytes means the file
    // ended early.
    while (got < block.size()) {
        ssize_t n = ::read(fd.get(), block.data() + got, block.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return refused(file_error(errno).message);
        if (n == 0) return refused("cut short");
        got += size_t(n);
    }
    LastGood out = decode_last_good(block);
    // A broken block decodes to nothing, and so does a whole block whose texts all fail to parse;
    // both are refused.
    if (out.files.empty()) return refused("not a whole hand-over");
    log::info(TARGET, "took over the last good settings of the image before the restart");
    return out;
}

void drop_last_good(const fs::path& dir, pid_t pid) { ::unlink(handover_path(dir, pid).c_str()); }

Result<void> hand_over_last_good(const LastGood& last_good) {
    auto dir = state_dir();
    // Without a state directory an empty hand-over is no failure, since there was nothing to
    // carry.
    if (!dir) {
        if (last_good.files.empty()) return {};
        return fail("could not hand the last good settings over: no state directory");
    }
    return hand_over_last_good(*dir, ::getpid(), last_good);
}

LastGood take_last_good() {
    auto dir = state_dir();
    // Without a state directory nothing can have been handed over.
    return dir ? take_last_good(*dir, ::getpid()) : LastGood{};
}

void drop_last_good() {
    if (auto dir = state_dir()) drop_last_good(*dir, ::getpid());
}

}  // namespace halvane::config
