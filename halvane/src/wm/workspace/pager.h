#pragma once
// The pager strips, one window per monitor set.
#include <cstddef>

#include "x/conn.h"

namespace halvane::wm {

struct PagerWindow {
    x::Window window = 0;
    size_t set = 0;  // the monitor set it shows
};

}  // namespace halvane::wm
