/*
 * Reads configuration text from disk and writes the --write-config file. load_config goes through
 * read_text_file and then parse_config, falling back to the built-in Config at each failure.
 * write_config renders config_text and hands it to replace_config, which creates the directories,
 * checks the target, keeps a backup of an existing file and then replaces it. write_config's
 * return value is the process exit status.
 */
#include "sofara-pad/src/files.h"

#include <filesystem>
#include <ostream>
#include <system_error>

#include <fmt/ostream.h>

#include "common/file.h"
#include "common/utf8.h"

namespace halvane::pad {

namespace fs = std::filesystem;

namespace {

// Replaces the file at `target` (or at the end of its links) with `text`, an
// existing one first kept as a numbered backup beside `target`.
Result<void> replace_config(const fs::path& target, std::string_view text) {
    std::error_code ec;
    // A bare file name has no parent, so no directory is created for it.
    if (target.has_parent_path()) {
        fs::create_directories(target.parent_path(), ec);
        if (ec) return fail("{}", ec.message());
    }
    // Refused before the backup: a FIFO or a device is neither copied nor replaced.
    auto where = write_target(target);
    if (!where) return fail("{}", where.error().message);
    // When write_target reports a mode for the target, a backup is copied first, stamped with
    // epoch_seconds(). If that copy fails, the file is left unreplaced.
    if (where->mode)
        if (auto kept = copy_to_backup(target, epoch_seconds()); !kept)
            return fail("cannot keep a backup of it: {}", kept.error().message);
    if (auto r = replace_file(target, text); !r) return fail("{}", r.error().message);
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
    auto text = read_text_file(*path, MAX_CONFIG_FILE_SIZE);
    // A file that cannot be read, including a missing one, gives the defaults with no message;
    // only a parse failure is reported.
    if (!text) return Config{};
    auto config = parse_config(*text);
    if (config) return std::move(*config);
    fmt::print(err, "sofara-pad: {}: {}; using defaults\n", *path, config.error().message);
    return Config{};
}

int write_config(const std::optional<std::string>& target_arg, const std::optional<std::string>& config_path,
                 const Config& config, std::ostream& err) {
    // An explicit argument wins over the configuration path.
    std::optional<std::string> target = target_arg ? target_arg : config_path;
    if (!target) {
        fmt::print(err, "sofara-pad: cannot determine config path (HOME unset)\n");
        // The status is 2 when there is no path at all, 1 when writing fails and 0 on success; the
        // success line also goes to err.
        return 2;
    }
    if (auto r = replace_config(fs::path(*target), config_text(config)); !r) {
        fmt::print(err, "sofara-pad: cannot write {}: {}\n", *target, r.error().message);
        return 1;
    }
    fmt::print(err, "sofara-pad: wrote {}\n", *target);
    return 0;
}

}  // namespace halvane::pad
