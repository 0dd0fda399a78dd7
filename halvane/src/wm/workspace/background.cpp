// The root background: the desktop colour is set at start-up; images and
// commands per desktop join here.
#include "wm/wm.h"

namespace halvane::wm {

Result<void> Wm::apply_root_background(std::optional<uint32_t>) { return {}; }

}  // namespace halvane::wm
