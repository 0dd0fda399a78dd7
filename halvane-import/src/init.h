#pragma once
// The Fluxbox resource files (init and styles), the general settings of init,
// the file references it holds, and the theme name taken from a style's name.
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "records.h"

namespace halvane::import {

// Resource name -> value, both trimmed; a later line wins.
using ResourceMap = std::map<std::string, std::string, std::less<>>;

ResourceMap read_resources(std::string_view text);

// A resource that is missing, empty or exactly "#" is absent.
std::optional<std::string_view> resource(const ResourceMap& map, std::string_view name);

// "~/" and "$HOME/" expanded with HOME when it is set; otherwise the trimmed value.
std::filesystem::path expand_home(std::string_view value);

// Every character but ASCII letters, digits, "_" and "-" becomes "-".
std::string theme_slug(std::string_view text);
std::string trim_char(std::string_view text, char c);
// The theme name of a style file: its stem, slugged, "-" trimmed, lower case;
// "imported" when nothing is left.
std::string theme_name(const std::filesystem::path& style_path);
// The same rule for a whole name (a style package's folder).
std::string theme_name_of(std::string_view text);

// Where a style's resources and images are and what its theme is called. A
// style package (a folder, or the theme.cfg inside one) keeps its images in
// pixmaps/ and is named after the folder.
struct StyleFile {
    std::filesystem::path resources;
    std::optional<std::filesystem::path> images;
    std::string name;
};
StyleFile style_file(const std::filesystem::path& style_path, bool is_directory);

struct InputPaths {
    std::filesystem::path init, keys, menu, slitlist, apps;
    std::optional<std::filesystem::path> style;
    std::filesystem::path overlay;  // style resources Fluxbox lays over every style
};

namespace init {

InputPaths default_input_paths(const std::filesystem::path& input_dir);
void read_settings(std::string_view init_text, ImportedConfig& config, ConversionReport& report);
InputPaths read_file_references(const std::filesystem::path& input_dir, std::optional<std::string_view> init_text);

}  // namespace init

}  // namespace halvane::import
