#pragma once
#include <cstdint>
#include <filesystem>

namespace halvane::testing {

// A valid PNG, one-bit grey and all black, whose few kilobytes decode to
// width x height pixels.
void write_png_bomb(const std::filesystem::path& p, uint32_t width, uint32_t height);

}  // namespace halvane::testing
