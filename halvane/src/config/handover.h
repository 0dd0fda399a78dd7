#pragma once
// The last good reading of each configuration file, carried across a restart
// in place: a file that cannot be read or parsed when the new image loads
// keeps what it gave before, as at a reload. The restarting image writes the
// texts to a private file of the state directory named after its process id,
// which the exec keeps; the new image reads and removes it before it loads.
// Any other start, a take-over by a new process included, has no file of its
// own to find and reads the files afresh.
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "common/result.h"

#include "config/config.h"

namespace halvane::config {

// The texts of `last_good` as one block, and back; the texts are parsed
// again, and a block that is not whole gives nothing.
std::string encode_last_good(const LastGood& last_good);
LastGood decode_last_good(std::string_view block);

// The hand-over file of process `pid` in `dir`.
std::filesystem::path handover_path(const std::filesystem::path& dir, pid_t pid);
// Writes it (mode 0600, never through a link); the error says why it could not.
Result<void> hand_over_last_good(const std::filesystem::path& dir, pid_t pid, const LastGood& last_good);
// Reads and removes it: nothing when there is none, or when it is not a
// regular file of this user that no one else may read, or not whole (logged).
LastGood take_last_good(const std::filesystem::path& dir, pid_t pid);
// Removes it, after a restart that did not happen.
void drop_last_good(const std::filesystem::path& dir, pid_t pid);

// The same in the state directory, for this process.
Result<void> hand_over_last_good(const LastGood& last_good);
LastGood take_last_good();
void drop_last_good();

}  // namespace halvane::config
