// The root menu from [[menu]] with its submenus, the theme menu and the
// log-out menu.
#include "config/files.h"
#include "cli.h"
#include "wm/wm.h"

namespace halvane::wm {

Result<void> Wm::open_root_menu(int16_t x, int16_t y) {
    return open_menu(menu::root_rows(config.menu, !config::list_themes().empty()), {}, x, y);
}

Result<void> Wm::open_path_menu(const std::vector<size_t>& path, int16_t x, int16_t y) {
    if (path.empty()) return open_root_menu(x, y);
    auto rows = menu::path_rows(config.menu, path);
    // The menu changed since the row was built: start again from the top.
    if (!rows) return open_root_menu(x, y);
    return open_menu(std::move(*rows), {}, x, y);
}

Result<void> Wm::open_theme_menu(int16_t x, int16_t y) {
    auto current = config::current_theme();
    return open_menu(menu::theme_rows(config::list_themes(), current), {}, x, y);
}

Result<void> Wm::open_logout_menu() {
    auto rows = menu::logout_rows(cli::profile().title);
    auto pointer = conn->query_pointer(root);
    if (!pointer) return fail(pointer.error());
    return open_menu(std::move(rows), {}, pointer->root_x, pointer->root_y);
}

}  // namespace halvane::wm
