#pragma once
// The texts of the files the importer writes: config.toml, keys.toml,
// menu.toml, the theme file and slitlist. Built from the converted data alone.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "records.h"
#include "tomlwriter/tomlwriter.h"

namespace halvane::import::emit {

extern const std::string_view CONFIG_HEADER;
extern const std::string_view KEYS_HEADER;
extern const std::string_view MENU_HEADER;

std::string config_toml(const ImportedConfig& config);
// The bindings and the root menu go to files of their own: the window
// manager reads those after config.toml, so they are the ones in force. Each
// text is empty when there is nothing to write.
std::string keys_toml(const ImportedConfig& config);
std::string menu_toml(const ImportedConfig& config);
// (theme name, text), when a style was converted.
std::optional<std::pair<std::string, std::string>> theme_toml(const ImportedConfig& config);
std::string slitlist_text(const ImportedConfig& config);

tomlw::Table titlebar_table(const ImportedConfig& config);
void border_keys(tomlw::Table& doc, const ImportedConfig& config);
// Puts `table` under `key` with `comment` in front; an empty table adds nothing.
void insert_section(tomlw::Table& doc, std::string_view key, tomlw::Table table, std::string_view comment);
void string_array(tomlw::Table& table, std::string_view key, const std::optional<std::vector<std::string>>& list);

}  // namespace halvane::import::emit
