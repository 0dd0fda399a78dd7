#pragma once
// The edition record: what differs between the general and the television edition.
#include <span>
#include <string_view>

namespace halvane {

struct StarterFile {
    std::string_view path;      // relative to the configuration directory
    std::string_view contents;
};

struct Profile {
    std::string_view name;           // program name: directories, log file, check window
    std::string_view title;          // shown in banners
    std::span<const StarterFile> starter_files;
    std::string_view default_theme;
    std::string_view log_env;        // name of the log variable
};

extern const Profile GENERAL_PROFILE;
extern const Profile TELEVISION_PROFILE;

namespace cli {
// The running edition's record; the general edition's when none was set.
const Profile& profile();
// Stores the record once; later calls are ignored and return false.
bool set_profile(const Profile& p);
}  // namespace cli

}  // namespace halvane
