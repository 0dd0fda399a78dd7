#pragma once
// Slits: docks along the screen edges holding dock applications.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "action.h"
#include "x/conn.h"

namespace halvane::wm {

struct Dockapp {
    std::string class_name;
    x::Window window = 0;
    uint16_t width = 0, height = 0;
};

struct Slit {
    std::vector<Dockapp> dockapps;
    x::Window window = 0;
    SlitEdge edge = SlitEdge::Right;
    std::optional<uint16_t> thickness;
    bool shown = false;
    int16_t x = 0, y = 0;
    uint16_t width = 0, height = 0;
};

// Keyboard focus lent to a dock application.
struct SlitFocus {
    bool on = false;
};

}  // namespace halvane::wm
