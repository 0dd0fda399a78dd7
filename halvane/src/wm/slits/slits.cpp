// Slits. No slit exists yet.
#include "wm/wm.h"

namespace halvane::wm {

Result<void> Wm::create_slits() { return {}; }

// Until slits exist, a dock application is managed like any other window.
Result<void> Wm::swallow_dockapp(Window w, bool, Window) { return manage_window(w); }
Result<void> Wm::remove_dockapp(Window w) {
    dockapp_slits.erase(w);
    return {};
}

}  // namespace halvane::wm
