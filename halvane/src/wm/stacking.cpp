// Stacking layers: raising a group, and the restack that keeps every
// keep-above frame on top and every keep-below frame at the bottom.
#include "log.h"
#include "wm/model/stacking.h"
#include "wm/wm.h"

namespace halvane::wm {

namespace {
constexpr std::string_view TARGET = "halvane::wm";

Result<void> restack(x::Conn& conn, Window frame, uint8_t mode) {
    x::WindowChanges ch;
    ch.stack_mode = mode;
    return conn.configure_window(frame, ch);
}

// Keep-above and keep-below are twins: one flag on, the other off.
Result<void> set_layer_of(Wm& wm, Window w, Layer layer, bool on) {
    auto id = wm.group_id_of(w);
    if (!id) return {};
    auto it = wm.groups.find(*id);
    if (it == wm.groups.end()) return {};
    LayerFlags flags{it->second.above, it->second.below};
    if (!set_layer(flags, layer, on)) return {};
    it->second.above = flags.above;
    it->second.below = flags.below;
    if (auto r = wm.write_net_wm_state(*id); !r) return r;
    if (auto r = wm.restack_layers(); !r) return r;
    log::info(TARGET, "group {} {} {}", *id, layer == Layer::Above ? "picture-in-picture" : "keep-below",
              on ? "on" : "off");
    return {};
}
}  // namespace

Result<void> Wm::raise_group(Window w) {
    if (Group* g = group_of_window(w))
        if (auto r = restack(*conn, g->frame, x::stack_mode::ABOVE); !r) return r;
    return restack_layers();
}

Result<void> Wm::restack_layers() const {
    std::vector<LayeredFrame> frames;
    for (const auto& [id, g] : groups)
        if (g.above || g.below) frames.push_back({g.frame, {g.above, g.below}});
    for (const Restack& step : restack_plan(frames))
        if (auto r = restack(*conn, step.frame,
                             step.mode == StackMode::Above ? x::stack_mode::ABOVE : x::stack_mode::BELOW);
            !r)
            return r;
    return {};
}

Result<void> Wm::set_picture_in_picture(Window w, bool on) { return set_layer_of(*this, w, Layer::Above, on); }

Result<void> Wm::set_keep_below(Window w, bool on) { return set_layer_of(*this, w, Layer::Below, on); }

Result<void> Wm::toggle_above(Window w) {
    const Group* g = group_of_window(w);
    return set_picture_in_picture(w, !(g && g->above));
}

}  // namespace halvane::wm
