/*
 * Lists the screen's monitors. enumerate reads RandR's monitor list and the current screen
 * resources, then marks each monitor whose outputs all report Disconnected. collect_monitors drops
 * the marked monitors only while some other monitor stays plugged, and names each monitor from its
 * atom. When RandR is off, its monitor request fails, or no monitor is left, one primary monitor
 * named "screen" covers the whole screen instead, so callers always get at least one.
 */
#include "monitor.h"

#include <algorithm>

#include "common/utf8.h"
#include "log.h"

namespace halvane::monitor {

namespace {

std::vector<Monitor> fallback(uint16_t width, uint16_t height) {
    return {Monitor{"screen", 0, 0, width, height, true}};
}

}  // namespace

OutputState output_connection(x::Conn& conn, uint32_t output, x::Timestamp config_timestamp) {
    auto r = conn.randr_get_output_info(output, config_timestamp);
    // A failed request or a non-success status gives Unknown, which never counts as unplugged, so
    // a monitor whose state is in doubt is kept.
    if (!r || r->status != x::RANDR_SUCCESS) return OutputState::Unknown;
    switch (r->connection) {
        case x::randr_connection::CONNECTED: return OutputState::Connected;
        case x::randr_connection::DISCONNECTED: return OutputState::Disconnected;
        default: return OutputState::Unknown;
    }
}

std::string atom_name(x::Conn& conn, x::Atom atom) {
    auto r = conn.get_atom_name(atom);
    if (!r) return "?";
    return utf8::sanitize(*r);
}

bool unplugged_scan(x::Conn& conn, const x::RandrMonitor& m, const x::ScreenResources* resources) {
    // Every output is asked before deciding, even after one is found plugged.
    bool all_disconnected = !m.outputs.empty();
    for (uint32_t o : m.outputs) {
        OutputState s = resources ? output_connection(conn, o, resources->config_timestamp) : OutputState::Unknown;
        if (s != OutputState::Disconnected) all_disconnected = false;
    }
    return all_disconnected;
}

std::vector<bool> unplugged_flags(x::Conn& conn, const std::vector<x::RandrMonitor>& monitors,
                                  const x::ScreenResources* resources) {
    std::vector<bool> flags;
    flags.reserve(monitors.size());
    for (auto& m : monitors) flags.push_back(unplugged_scan(conn, m, resources));
    return flags;
}

std::vector<Monitor> collect_monitors(x::Conn& conn, const std::vector<x::RandrMonitor>& monitors,
                                      const std::vector<bool>& unplugged) {
    // For example, flags {true, false} drop the first monitor, while flags {true, true} keep both,
    // so a screen whose monitors all read unplugged still lists them.
    bool any_plugged = std::find(unplugged.begin(), unplugged.end(), false) != unplugged.end();
    std::vector<Monitor> out;
    for (size_t i = 0; i < monitors.size(); ++i) {
        // Monitors past the end of the flag list are kept.
        if (any_plugged && i < unplugged.size() && unplugged[i]) continue;
        const auto& m = monitors[i];
        out.push_back(Monitor{atom_name(conn, m.name), m.x, m.y, m.width, m.height, m.primary});
    }
    return out;
}

std::vector<Monitor> enumerate(x::Conn& conn, x::Window root, bool randr, uint16_t screen_width,
                               uint16_t screen_height) {
    if (!randr) return fallback(screen_width, screen_height);
    if (auto mons = conn.randr_get_monitors(root, true)) {
        auto res = conn.randr_get_screen_resources_current(root);
        const x::ScreenResources* resources = res ? &*res : nullptr;
        auto flags = unplugged_flags(conn, *mons, resources);
        auto list = collect_monitors(conn, *mons, flags);
        if (!list.empty()) return list;
    }
    log::warn("halvane::monitor", "RANDR returned no monitors; using single-screen fallback");
    return fallback(screen_width, screen_height);
}

}  // namespace halvane::monitor
