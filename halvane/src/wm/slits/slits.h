#pragma once
// Slits: docks along the screen edges holding dock applications (the records
// and their rules are in model/slits.h), and the keyboard focus lent to one.
#include <cstddef>
#include <optional>

#include "wm/model/slits.h"
#include "x/conn.h"

namespace halvane::wm {

// Slit keyboard focus; `on` false means it is off and the rest is stale.
struct SlitFocus {
    bool on = false;
    std::optional<x::Window> saved_focus;  // focused when it began; kept while stepping
    size_t slit = 0;
    x::Window dockapp = 0;
};

}  // namespace halvane::wm
