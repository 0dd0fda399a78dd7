#pragma once
// The one popup menu that can be open.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace halvane::wm {

struct MenuRow {
    std::string label;
    bool opens_submenu = false;
};

struct Menu {
    std::optional<size_t> highlighted;
    std::vector<MenuRow> rows;
    uint16_t width = 0, row_height = 0;
    int16_t x = 0, y = 0;
};

}  // namespace halvane::wm
