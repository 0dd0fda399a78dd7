#pragma once
// Pure rules, no X: operations on a group's tab list.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace halvane::wm::group {

// Removes the first occurrence of `w` and keeps `active` pointing at the same
// window where possible, else the nearest valid tab. False when absent.
bool remove_member(std::vector<uint32_t>& windows, size_t& active, uint32_t w);

}  // namespace halvane::wm::group
