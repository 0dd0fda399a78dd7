// Operations set-up already calls whose real versions come with window
// management; until then there is nothing to adopt and no strut to honour.
#include "wm/wm.h"

namespace halvane::wm {

Result<void> Wm::adopt_existing_windows() { return {}; }
Result<void> Wm::rescan_struts() { return {}; }

}  // namespace halvane::wm
