#pragma once
// The drag in progress. The key bindings and the key machine's state are pure
// rules: model/bindings.h and model/key_machine.h.
#include <cstdint>

#include "wm/model/bindings.h"
#include "wm/model/key_machine.h"
#include "x/conn.h"

namespace halvane::wm {

// An interactive drag in progress.
struct Drag {
    enum class Kind : uint8_t { Move = 0, Resize = 1, Tab = 2, Group = 3, TitlebarButton = 4 };
    Kind kind = Kind::Move;
    x::Window window = 0;
    int16_t start_x = 0, start_y = 0;
};

}  // namespace halvane::wm
