#pragma once
// Program entry shared by both editions: command line, start-up order, restart.
#include <cstdio>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/result.h"
#include "config/whats_new.h"
#include "profile.h"

namespace halvane::cli {

inline constexpr std::string_view VERSION = "0.5.3";

// What the command line asks for. Informational options win wherever they stand.
struct CommandLine {
    enum class Kind { Version, WhatsNew, Help, Unknown, Run };
    Kind kind = Kind::Run;
    bool replace = false;
    std::string unknown;  // the first offending argument, for Kind::Unknown
};
CommandLine parse_args(std::span<const std::string> args);

std::string version_line(const Profile& p);
std::string help_text(const Profile& p);
// The --whats-new listing of a table of versions, newest first.
std::string whats_new_text(const Profile& p, std::span<const config::WhatsNewEntry> table);

// The arguments a restarted image gets: the same ones, plus "--replace" unless
// either replace spelling is already there.
std::vector<std::string> restart_args(std::span<const std::string> args);

// Resolves the target of /proc/self/exe. After an upgrade replaced the file the
// kernel reports "<path> (deleted)"; the new file at <path> is what to run, and
// when there is none the old image is still reachable through /proc/self/exe.
// `executable` reports whether a path names an executable file; `same_image`
// whether it is the running image itself (a file really named "... (deleted)").
template <class Executable, class SameImage>
std::string resolve_exe_link(std::string link, Executable executable, SameImage same_image) {
    constexpr std::string_view suffix = " (deleted)";
    if (!link.ends_with(suffix) || same_image(link)) return link;
    std::string stripped = link.substr(0, link.size() - suffix.size());
    if (executable(stripped)) return stripped;
    return "/proc/self/exe";
}
// The path of the running executable, with the upgrade case mended.
Result<std::string> own_executable();

// Set by a restart for the new image alone.
inline constexpr const char* RESTART_MARKER = "HALVANE_RESTART";
// Whether this image was started by a restart; the marker is taken out of
// the environment, so no program started from here inherits it.
bool take_restart_marker();

// Replaces the process with a fresh image of the own executable (same arguments
// plus --replace, HALVANE_RESTART=1). Returns only by ending the process with 1.
[[noreturn]] void restart();

// The two notice lines written on standard error before the process ends after
// an internal error.
std::string panic_notice(std::string_view title);
// Installs the notice for unexpected internal errors (uncaught exceptions).
void install_panic_notice(std::string_view title);

// The start-up routine: returns the exit status (0, 1, 2), or does not return on
// restart.
int run(const Profile& profile, int argc, char** argv);

}  // namespace halvane::cli
