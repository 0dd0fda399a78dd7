/*
 * Loads the ten cursors named in NAMES from the theme in one call and returns them in field order,
 * so entry i of the load, of NAMES and of ids() all name the same cursor; a short reply leaves the
 * missing ones at 0.
 */
#include "wm/cursors.h"

#include "log.h"

namespace halvane::wm {

Cursors Cursors::load(x::Conn& conn, int screen) {
    auto ids = conn.load_theme_cursors(screen, NAMES);
    if (!ids) {
        log::warn("halvane::wm::cursors", "could not load themed cursors ({}); using server defaults",
                  ids.error().message);
        return Cursors{};
    }
    auto at = [&](size_t i) { return i < ids->size() ? (*ids)[i] : x::Cursor(0); };
    return Cursors{at(0), at(1), at(2), at(3), at(4), at(5), at(6), at(7), at(8), at(9)};
}

std::array<x::Cursor, 10> Cursors::ids() const {
    return {left_ptr, fleur, top_left_corner, top_right_corner, bottom_left_corner,
            bottom_right_corner, top_side, bottom_side, left_side, right_side};
}

}  // namespace halvane::wm
