#pragma once
// The command line and the whole run of halvane-import.
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>

#include "common/result.h"

namespace halvane::import {

extern const std::string_view USAGE;

struct Options {
    std::filesystem::path input;
    std::filesystem::path output;
    bool force = false;
    bool dry_run = false;
    bool help = false;
    bool version = false;
};

// Reads an environment variable; nothing when unset.
using Env = std::function<std::optional<std::string>(std::string_view)>;

// HOME when set and not empty, else ".".
std::filesystem::path home_dir(const Env& env);
Options default_options(const Env& env);
// The arguments after the program name; the error text of the first bad one.
Result<Options> parse_args(std::span<const std::string> args, Options defaults);

// The whole run; returns the exit status (0, 1 or 2).
int main(std::span<const std::string> args, const Env& env, std::ostream& out, std::ostream& err);

}  // namespace halvane::import
