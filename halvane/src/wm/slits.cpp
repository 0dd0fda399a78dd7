// Slits. No slit exists yet.
#include "wm/wm.h"

namespace halvane::wm {

Result<void> Wm::create_slits() { return {}; }

}  // namespace halvane::wm
