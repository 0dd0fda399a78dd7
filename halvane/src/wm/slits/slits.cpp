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

// Nothing to lay out while no slit exists.
Result<void> Wm::relayout_slit(size_t) { return {}; }

// Slit focus cannot be turned on yet; ending it only keeps the flag true.
Result<void> Wm::end_slit_focus(bool) {
    slit_focus.on = false;
    return not_available_yet("slit focus");
}

}  // namespace halvane::wm
