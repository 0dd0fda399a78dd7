#pragma once
// The command line: options are whole arguments, anywhere and in any order; an
// option's value is the argument after its first occurrence.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace halvane::pad {

struct Options {
    bool help = false;
    bool version = false;
    bool verbose = false;
    bool list = false;
    bool write_config = false;
    std::optional<std::string> write_config_target;  // not taken when it begins with "--"
    bool test = false;
    std::optional<std::string> test_combo;
};

Options parse_options(const std::vector<std::string>& args);

extern const std::string_view HELP_TEXT;
std::string version_line();

}  // namespace halvane::pad
