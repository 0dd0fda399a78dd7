// Popup menus. No menu opens yet.
#include "wm/wm.h"

namespace halvane::wm {

Result<void> Wm::redraw_menu() { return {}; }

}  // namespace halvane::wm
