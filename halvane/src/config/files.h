#pragma once
// The per-user directories, first-start seeding of the starter set, the
// reference copy in defaults/, and the theme link.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/fileio.h"
#include "profile.h"

namespace halvane::config {

// $XDG_CONFIG_HOME/<name>, else $HOME/.config/<name>; absent without either.
std::optional<std::filesystem::path> config_dir();
std::optional<std::filesystem::path> config_dir(const Profile& profile);
// $XDG_STATE_HOME/<name>, else $HOME/.local/state/<name>.
std::optional<std::filesystem::path> state_dir();
std::optional<std::filesystem::path> state_dir(const Profile& profile);

// Writes every starter file of the running edition that is missing from the
// configuration directory, and links theme.toml to the default theme when
// there is no theme.toml. Never overwrites a file; problems are logged.
void seed_starter_set();
void seed_starter_set(const std::filesystem::path& dir, const Profile& profile);

// Rewrites defaults/ to hold exactly the running program's reference files.
// Problems are logged.
void refresh_reference_files();
void refresh_reference_files(const std::filesystem::path& dir, const Profile& profile);

// The README of defaults/ for this edition.
std::string reference_readme(const Profile& profile);

// Points theme.toml in `dir` at themes/<name>.toml, atomically; a regular
// theme.toml is first copied to a numbered backup (copy_to_backup).
IoResult<void> link_theme(const std::filesystem::path& dir, std::string_view name);
// link_theme in the configuration directory.
IoResult<void> select_theme(std::string_view name);
// The theme names in themes/, sorted by bytes.
std::vector<std::string> list_themes();
// The theme theme.toml links to; absent when it is no link.
std::optional<std::string> current_theme();

}  // namespace halvane::config
