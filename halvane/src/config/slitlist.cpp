/*
 * Reads and writes the slitlist, a text of class lines under an optional leading block of blank
 * and `#` lines. for_each_line splits text into lines. slitlist_lines keeps the trimmed non-header
 * lines as classes, and slitlist_header keeps the leading header run. Loading goes through
 * read_slitlist, where a missing file is an empty list. Saving first rereads the current file so
 * its header is carried over, then hands the whole new text to replace_file.
 */
#include "config/slitlist.h"

#include "common/utf8.h"
#include "config/files.h"
#include "log.h"

namespace halvane::config {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view TARGET = "halvane::config";

// Lines end at "\n", a "\r" before it belongs to the end; a last line
// without "\n" counts, and an empty text has no lines.
template <class F>
void for_each_line(std::string_view text, F&& f) {
    // The callback returns false to stop early. For "a", CR, LF, "b" it sees "a" then "b"; for "a"
    // and a line feed it sees only "a", because the text is empty after the cut.
    while (!text.empty()) {
        size_t nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        // Only a carriage return right before a line feed is dropped, so a last line without a
        // line feed keeps a trailing carriage return.
        if (nl != std::string_view::npos && !line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (!f(line)) return;
        if (nl == std::string_view::npos) return;
        text.remove_prefix(nl + 1);
    }
}

bool is_header_line(std::string_view line) {
    std::string_view t = utf8::trim(line);
    // The line is trimmed first, so an indented `#` line also counts as a comment.
    return t.empty() || t.front() == '#';
}

bool not_found(const IoError& e) { return e.code == std::errc::no_such_file_or_directory; }

// The file's bytes, whatever their encoding; empty when there is no file.
IoResult<std::string> read_bytes(const fs::path& path) {
    auto bytes = read_regular_file(path.native(), MAX_READ_SIZE);
    // A missing file reads as empty text, so a save gets an empty header; any other read error is
    // passed on.
    if (!bytes && not_found(bytes.error())) return std::string();
    return bytes;
}

}  // namespace

std::optional<fs::path> slitlist_path() {
    auto dir = config_dir();
    if (!dir) return std::nullopt;
    return *dir / "slitlist";
}

std::vector<std::string> slitlist_lines(std::string_view text) {
    std::vector<std::string> classes;
    for_each_line(text, [&](std::string_view line) {
        if (!is_header_line(line)) classes.emplace_back(utf8::trim(line));
        return true;
    });
    return classes;
}

std::vector<std::string> load_slitlist() {
    auto path = slitlist_path();
    if (!path) return {};
    return load_slitlist(*path);
}

IoResult<std::vector<std::string>> read_slitlist(const fs::path& path) {
    auto text = read_regular_file(path.native(), MAX_READ_SIZE);
    if (!text) {
        // A missing file is the only failure that gives an empty list without a log line.
        if (not_found(text.error())) return std::vector<std::string>{};
        log::warn(TARGET, "could not read {}: {}", display(path), text.error().message);
        return std::unexpected(std::move(text.error()));
    }
    auto classes = slitlist_lines(*text);
    log::info(TARGET, "loaded slitlist ({} entries) from {}", classes.size(), display(path));
    return classes;
}

std::vector<std::string> load_slitlist(const fs::path& path) {
    return read_slitlist(path).value_or(std::vector<std::string>{});
}

std::string slitlist_header(std::string_view text) {
    std::string header;
    for_each_line(text, [&](std::string_view line) {
        // Stops at the first class line, so a `#` line below any class is not part of the header
        // and is dropped by a save; "# a", blank, "foo", "# b" gives the header "# a" and the
        // blank line.
        if (!is_header_line(line)) return false;
        header.append(line);
        header.push_back('\n');
        return true;
    });
    return header;
}

IoResult<void> save_slitlist(const std::vector<std::string>& classes) {
    auto path = slitlist_path();
    if (!path)
        return std::unexpected(io_error(std::errc::no_such_file_or_directory, "no slitlist path"));
    return save_slitlist(*path, classes);
}

IoResult<void> save_slitlist(const fs::path& path, const std::vector<std::string>& classes) {
    // What could not be read would be lost with its header and classes.
    auto old = read_bytes(path);
    if (!old)
        return std::unexpected(io_error(old.error().code, fmt::format("{} could not be read, so it is kept as it is: {}",
                                                                      display(path), old.error().message)));
    // Header lines are written back, then each class is written in the given order, duplicates
    // included.
    std::string text = slitlist_header(*old);
    for (const std::string& c : classes) {
        text.append(c);
        text.push_back('\n');
    }
    // Never truncate in place: a failed write would lose the user's order.
    if (auto r = replace_file(path, text); !r) return r;
    log::info(TARGET, "saved slitlist ({} entries) to {}", classes.size(), display(path));
    return {};
}

}  // namespace halvane::config
