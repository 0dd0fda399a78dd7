// The window list: every window the user can reach, by desktop.
#include "wm/wm.h"

namespace halvane::wm {

Result<void> Wm::open_window_list(int16_t x, int16_t y) {
    const float size = config::menu_style(config).font_size;
    auto out = menu::window_list(offered_groups(*this, std::nullopt), desktop_view(*this), size);
    return open_menu(std::move(out.rows), std::move(out.styles), x, y);
}

}  // namespace halvane::wm
