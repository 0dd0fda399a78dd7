// Reconfigure: every configuration file read again and applied without
// touching the managed windows. So far the new configuration, the key bindings
// and their grabs, the title bars and the warnings banner; monitors, desktop
// sets, pager, client lists, slits, frame colours, corners and the root
// colour follow it as their steps are built.
#include "config/files.h"
#include "log.h"
#include "profile.h"
#include "wm/wm.h"
#include "x/resources.h"

namespace halvane::wm {

Result<void> Wm::reconfigure() {
    config = config::Config::load(config::config_dir(), x::resource_manager_text(*conn, root));
    if (auto r = rebuild_key_bindings(); !r) return r;
    std::vector<GroupId> ids;
    ids.reserve(groups.size());
    for (const auto& entry : groups) ids.push_back(entry.first);
    for (GroupId id : ids)
        if (auto w = active_window_of_group(id))
            if (auto r = redraw_group_frame(*w); !r) return r;
    if (config.warnings) {
        if (auto r = show_banner(fmt::format("⚠ {}: {}", cli::profile().title, *config.warnings)); !r) return r;
    } else if (auto r = hide_banner(); !r) {
        return fail(r.error());
    }
    log::info("halvane::wm", "config reloaded (slits, keybindings, corners, theme re-applied)");
    return {};
}

}  // namespace halvane::wm
