#pragma once
// The starter sets and reference texts, embedded from halvane/starter-files/
// at build time (see starter-files.cmake).
#include <string_view>

#include "profile.h"

namespace halvane::config {

extern const StarterFile GENERAL_STARTER_FILES[16];
extern const StarterFile TELEVISION_STARTER_FILES[8];
// defaults/config.example.toml: every key with its built-in default.
extern const std::string_view REFERENCE_CONFIG;
// defaults/README, with "{name}" standing for the program name.
extern const std::string_view REFERENCE_README;

}  // namespace halvane::config
