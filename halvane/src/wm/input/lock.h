#pragma once
// The window lock: the screen pinned to one group, shields over the slits.
#include <cstdint>
#include <vector>

#include "x/conn.h"

namespace halvane::wm {

struct WindowLock {
    uint32_t group = 0;
    std::vector<x::Window> shields;
};

}  // namespace halvane::wm
