// Pager strips: one per present monitor set. None is drawn yet.
#include "wm/wm.h"

namespace halvane::wm {

Result<void> Wm::create_pager_windows() { return {}; }
Result<void> Wm::redraw_pager() { return {}; }

}  // namespace halvane::wm
