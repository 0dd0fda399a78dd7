#pragma once
// Starting commands through the shell, fully detached.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace halvane::wm {

// Runs the command text through `sh`, detached: standard streams on the null
// device, no inherited descriptors, SIGPIPE back to its default, and no child
// left for the window manager to reap. Problems are logged, never returned.
void spawn(std::string_view command);

// The command text that runs a startup script at `path` with `sh`.
std::string startup_command(std::string_view path);

// Runs the user's `startup` script unless this is a restarted image.
void run_startup_script(bool restarted);
// The same with the configuration directory given (none: nothing to run).
void run_startup_script_in(const std::optional<std::filesystem::path>& config_dir);

}  // namespace halvane::wm
