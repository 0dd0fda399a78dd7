// Desktops, monitor sets, the pager and the root background.
#include "wm/wm.h"

namespace halvane::wm {

Result<void> Wm::refresh_monitors() {
    const x::Screen& s = conn->screen();
    monitors = monitor::enumerate(*conn, root, extensions.randr, s.width, s.height);
    return {};
}

uint32_t Wm::published_current_desktop() const {
    return static_cast<uint32_t>(set_desktops.empty() ? 0 : set_desktops[active_set]);
}

config::DesktopFacts Wm::desktop_facts() const {
    config::DesktopFacts facts;
    // Entry i of the facts is monitor set i + 1 here; set 0 is always present.
    facts.set_present.assign(set_present.begin() + (set_present.empty() ? 0 : 1), set_present.end());
    return facts;
}

Result<void> Wm::create_pager_windows() { return {}; }
Result<void> Wm::redraw_pager() { return {}; }
Result<void> Wm::apply_root_background(std::optional<uint32_t>) { return {}; }

}  // namespace halvane::wm
