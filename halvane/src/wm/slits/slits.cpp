// Slits and their dock applications: the slit windows, swallowing and
// releasing dock applications, their order, and laying a slit out with its
// struts (the rules are model/slits.h).
#include <algorithm>

#include "icccm.h"
#include "log.h"
#include "wm/wm.h"

namespace halvane::wm {

namespace {
constexpr std::string_view TARGET = "halvane::wm::slits";
constexpr uint32_t SLIT_BACKGROUND = 0x1a1a1a;
constexpr uint32_t SLIT_EVENT_MASK = x::mask::BUTTON_PRESS | x::mask::EXPOSURE | x::mask::SUBSTRUCTURE_NOTIFY;
}  // namespace

Result<void> Wm::create_slits() {
    for (const config::SlitSpec& spec : config.slits) {
        auto id = create_own_window(*this, SLIT_BACKGROUND, SLIT_EVENT_MASK);
        if (!id) return fail(id.error());
        const uint32_t dock[] = {atoms.NET_WM_WINDOW_TYPE_DOCK};
        if (auto r = conn->change_property32(x::PropMode::Replace, *id, atoms.NET_WM_WINDOW_TYPE, x::atom::ATOM, dock);
            !r)
            return r;
        // Dock applications select their own button presses, so a press over
        // one would never reach the slit window: the menu button is grabbed
        // on the slit, and replayed to the application when no menu opens.
        if (auto r = conn->grab_button(false, *id, x::mask::BUTTON_PRESS, x::GrabMode::Sync, x::GrabMode::Async,
                                       x::NONE, x::NONE, x::button::RIGHT, x::modmask::ANY);
            !r)
            return r;
        Slit s;
        s.size = spec.size;
        s.window = *id;
        s.edge = spec.edge;
        slits.push_back(std::move(s));
    }
    return {};
}

Result<void> Wm::swallow_dockapp(Window w, bool has_icon_window, Window icon_window) {
    if (slits.empty()) return manage_window(w);
    // A slit follows none of a dock application's properties.
    if (auto r = deselect_client_events(w); !r) return r;
    Window dock = has_icon_window ? icon_window : w;
    if (dockapp_slits.contains(dock)) return {};
    auto geometry = conn->get_geometry(dock);
    if (!geometry) {
        if (geometry.error().is_x_error()) return {};  // gone already
        return fail(Error(geometry.error()));
    }
    // Class and slit request come from the client window, not its icon.
    std::string cls = get_wm_class(*conn, w);
    std::optional<uint32_t> requested;
    if (auto v = get_property_u32_list(w, atoms.HALVANE_SLIT, 1)) requested = v->front();
    size_t index = slits::choose_slit(slits, requested, cls, config.slit_rules);

    dockapp_slits[dock] = index;
    slits[index].dockapps.push_back(Dockapp{std::move(cls), dock, std::max<uint16_t>(geometry->width, 1),
                                            std::max<uint16_t>(geometry->height, 1), get_wm_instance(*conn, w)});
    order_slit(index);
    if (auto r = conn->change_save_set(x::SaveSetMode::Insert, dock); !r) return r;
    if (auto r = conn->reparent_window(dock, slits[index].window, 0, 0); !r) return r;
    if (auto r = conn->map_window(dock); !r) return r;
    log::debug(TARGET, "swallowed dockapp 0x{:x} into slit {} ({}x{})", dock, index, geometry->width,
               geometry->height);
    return relayout_slit(index);
}

Result<void> Wm::remove_dockapp(Window w) {
    auto it = dockapp_slits.find(w);
    if (it == dockapp_slits.end()) return {};
    size_t index = it->second;
    dockapp_slits.erase(it);
    expected_dockapp_unmaps.erase(w);
    // Swallowing it again in this batch must not take the replies read for
    // the first time.
    conn->forget_reads_of(w);
    if (index < slits.size()) std::erase_if(slits[index].dockapps, [&](const Dockapp& d) { return d.window == w; });

    Result<void> first = {};
    auto keep_first = [&](Result<void> r) {
        if (!r && first) first = std::move(r);
    };
    if (slit_focus.on && slit_focus.dockapp == w) keep_first(end_slit_focus(true));
    // Not waited for: a dock application that exited is usually destroyed
    // already, and the answer would only be the error that says so.
    keep_first(conn->change_save_set(x::SaveSetMode::Delete, w));
    keep_first(relayout_slit(index));
    log::debug(TARGET, "removed dockapp 0x{:x} from slit {}", w, index);
    return first;
}

void Wm::order_slit(size_t slit) {
    if (slit < slits.size()) slits::order(slits[slit].dockapps, config.slitlist);
}

slits::Layout Wm::slit_layout(const Slit& s) const {
    return slits::layout(s.edge, s.size, s.dockapps, monitor_fallback(monitor_areas(*this)));
}

Result<bool> Wm::lay_out_slit(size_t slit) {
    if (slit >= slits.size()) return false;
    Slit& s = slits[slit];
    const bool was_mapped = s.mapped;
    const Rect was_at = s.rect;
    if (!s.dockapps.empty()) {
        slits::Layout layout = slit_layout(s);
        s.mapped = true;
        s.rect = layout.rect;
        x::WindowChanges place;
        place.x = s.rect.x;
        place.y = s.rect.y;
        place.width = s.rect.w;
        place.height = s.rect.h;
        // On top of the frames, as the manager's own stack goes, before it shows.
        place.sibling = stack_ceiling;
        place.stack_mode = x::stack_mode::BELOW;
        if (auto r = conn->configure_window(s.window, place); !r) return fail(r.error());
        stacking.add(s.window);
        // What is kept above it (panels, the pager strips, a fullscreen
        // window over them) goes back over it once the batch is done.
        layers_stale = true;
        for (const slits::Placement& p : layout.placements) {
            x::WindowChanges at;
            at.x = p.x;
            at.y = p.y;
            if (auto r = conn->configure_window(p.window, at); !r) return fail(r.error());
        }
        if (auto r = conn->map_window(s.window); !r) return fail(r.error());
        auto values = slits::strut_values(s.edge, s.rect, strut_extent(*this));
        if (auto r = conn->change_property32(x::PropMode::Replace, s.window, atoms.NET_WM_STRUT_PARTIAL,
                                             x::atom::CARDINAL, values);
            !r)
            return fail(r.error());
        if (auto r = conn->change_property32(x::PropMode::Replace, s.window, atoms.NET_WM_STRUT, x::atom::CARDINAL,
                                             std::span(values).first(4));
            !r)
            return fail(r.error());
    } else {
        s.mapped = false;
        if (was_mapped)
            if (auto r = conn->unmap_window(s.window); !r) return fail(r.error());
        for (x::Atom a : {atoms.NET_WM_STRUT_PARTIAL, atoms.NET_WM_STRUT})
            if (auto r = conn->delete_property_checked(s.window, a); !r) return fail(Error(r.error()));
    }
    if (auto r = rebuild_lock_shields(); !r) return fail(r.error());
    return slits[slit].mapped != was_mapped || (was_mapped && slits[slit].rect != was_at);
}

// A slit that came, went or changed its size cuts the work area anew: the
// windows that fill it make room or take the room back.
Result<void> Wm::relayout_slit(size_t slit) {
    auto changed = lay_out_slit(slit);
    if (!changed) return fail(changed.error());
    return *changed ? refit_to_work_area() : Result<void>{};
}

Result<void> Wm::relayout_slits(bool refit) {
    bool any = false;
    for (size_t i = 0; i < slits.size(); ++i) {
        auto changed = lay_out_slit(i);
        if (!changed) return fail(changed.error());
        any = any || *changed;
    }
    return any && refit ? refit_to_work_area() : Result<void>{};
}

Result<void> Wm::reconfigure_slits() {
    // The number of slits is fixed at start; only their settings follow.
    for (size_t i = 0; i < slits.size() && i < config.slits.size(); ++i) {
        slits[i].edge = config.slits[i].edge;
        slits[i].size = config.slits[i].size;
    }
    for (size_t i = 0; i < slits.size(); ++i) order_slit(i);
    return relayout_slits(true);
}

std::optional<Window> Wm::dockapp_at(size_t slit, int16_t x, int16_t y) const {
    if (slit >= slits.size()) return std::nullopt;
    const Slit& s = slits[slit];
    return slits::dockapp_at(slit_layout(s), s.dockapps, x, y);
}

std::optional<size_t> Wm::slit_of_window(Window w) const {
    for (size_t i = 0; i < slits.size(); ++i)
        if (slits[i].window == w) return i;
    return std::nullopt;
}

}  // namespace halvane::wm
