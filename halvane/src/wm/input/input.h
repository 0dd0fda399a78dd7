#pragma once
// The drag in progress and the title-bar areas a press is told apart by. The
// key bindings and the key machine's state are pure rules:
// model/bindings.h and model/key_machine.h; drag geometry is model/drags.h.
#include <cstdint>
#include <vector>

#include "common/rect.h"
#include "config/types.h"
#include "wm/model/bindings.h"
#include "wm/model/drags.h"
#include "wm/model/key_machine.h"
#include "x/conn.h"

namespace halvane::wm {

// An interactive drag in progress: made on the press from a snapshot of the
// frame, then each motion is computed from that start, not from the step
// before.
struct Drag {
    enum class Kind : uint8_t { Move = 0, Resize = 1, Tab = 2, Group = 3, TitlebarButton = 4 };
    Kind kind = Kind::Move;
    config::ButtonKind button;  // TitlebarButton: the one held
    ResizeEdges edges;          // Resize: the edges that follow the pointer
    x::Window window = 0;
    int16_t start_x = 0, start_y = 0;  // the pointer on the root at the start
    Rect start_rect;                   // the frame at the start
    HitRect button_rect;               // TitlebarButton: frame coordinates
    bool off_maximized = false;        // Move: the frame came off maximized
};

// A group's tab and tab-icon rectangles of its last paint, frame coordinates.
struct TabRects {
    std::vector<HitRect> tabs;
    std::vector<HitRect> icons;
};

}  // namespace halvane::wm
