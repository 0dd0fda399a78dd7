// Stacking layers: raising a group, and the restack that keeps every
// keep-above frame on top and every keep-below frame at the bottom.
#include <algorithm>
#include <set>

#include "log.h"
#include "wm/model/stacking.h"
#include "wm/wm.h"

namespace halvane::wm {

namespace {
constexpr std::string_view TARGET = "halvane::wm";

// What its shown window's type makes of a group's place in the stack.
struct TypeLayer {
    bool desktop = false;
    bool dock = false;
};
TypeLayer type_layer(const Wm& wm, const Group& g) {
    auto w = g.active_window();
    if (!w) return {};
    auto c = wm.clients.find(*w);
    if (c == wm.clients.end()) return {};
    return {c->second.desktop_type, c->second.dock_type};
}

// Panels share the layer of the windows kept above, unless they ask to be
// kept below (a panel in its bottom layer).
bool kept_above(const Group& g, TypeLayer type) { return g.above || (!g.below && type.dock); }
bool kept_above(const Wm& wm, const Group& g) { return kept_above(g, type_layer(wm, g)); }

// Kept above, or a dialog (through its WM_TRANSIENT_FOR chain) of a window
// kept above: such frames make up the top of the stack.
bool in_top_layer(const Wm& wm, const Group& g) {
    if (kept_above(wm, g)) return true;
    for (Window m : g.windows) {
        Window at = m;
        // A chain that loops back ends after a few steps.
        for (int step = 0; step < 8; ++step) {
            auto c = wm.clients.find(at);
            if (c == wm.clients.end() || !c->second.transient_for) break;
            auto p = wm.clients.find(*c->second.transient_for);
            if (p == wm.clients.end()) break;
            auto pg = wm.groups.find(p->second.group);
            if (pg == wm.groups.end()) break;
            if (kept_above(wm, pg->second)) return true;
            at = p->first;
        }
    }
    return false;
}

const Group* group_in_frame(const Wm& wm, Window frame) {
    auto f = wm.frames.find(frame);
    if (f == wm.frames.end()) return nullptr;
    auto g = wm.groups.find(f->second);
    return g == wm.groups.end() ? nullptr : &g->second;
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

Result<void> Wm::restack_frame(Window frame, StackMode mode) { return send_move(Move{frame, mode, std::nullopt}); }

Result<void> Wm::send_move(const Move& move) {
    stacking.apply(move);
    client_list_stale = true;
    x::WindowChanges ch;
    if (move.sibling) {
        ch.sibling = *move.sibling;
        ch.stack_mode = move.mode == StackMode::Above ? x::stack_mode::ABOVE : x::stack_mode::BELOW;
    } else if (move.mode == StackMode::Above) {
        // Under the ceiling or over the floor, never to the top or the bottom
        // of the root's stack, where the windows of other clients are.
        ch.sibling = stack_ceiling;
        ch.stack_mode = x::stack_mode::BELOW;
    } else {
        // The floor first goes to the very bottom (a lowering covers
        // nothing): a widget that lowered itself onto the desktop stays over
        // the desktop window, as it did when that window was put lowest.
        x::WindowChanges down;
        down.stack_mode = x::stack_mode::BELOW;
        if (auto r = conn->configure_window(stack_floor, down); !r) return r;
        ch.sibling = stack_floor;
        ch.stack_mode = x::stack_mode::ABOVE;
    }
    return conn->configure_window(move.frame, ch);
}

Result<void> Wm::create_stack_marks() {
    // The marks go where the windows about to be adopted stand: whatever
    // another client keeps above them (a locker) stays above the frames, and
    // what it keeps below (a widget that lowered itself) stays below. With
    // nothing to adopt they start at the bottom, under everything on screen.
    std::optional<Window> lowest, highest;
    if (auto tree = conn->query_tree(root)) {
        std::vector<std::pair<Window, x::Reply<x::Cookie>>> asked;
        asked.reserve(tree->children.size());
        for (Window child : tree->children) asked.emplace_back(child, conn->get_window_attributes_request(child));
        for (auto& [child, cookie] : asked) {
            if (!cookie) continue;
            auto a = conn->get_window_attributes_reply(*cookie);
            if (!a || a->override_redirect || a->window_class == x::WindowClass::InputOnly ||
                a->map_state != x::map_state::VIEWABLE)
                continue;
            if (!lowest) lowest = child;
            highest = child;
        }
    }
    auto floor = conn->create_offscreen_window(root, x::WindowClass::InputOnly, x::NONE, std::nullopt);
    if (!floor) return fail(floor.error());
    // Each mark is first put where it holds even if the window it then goes
    // by has gone meanwhile: the floor at the bottom (the one restack without
    // a sibling: a lowering, which covers nothing), the others over the floor.
    x::WindowChanges down;
    down.stack_mode = x::stack_mode::BELOW;
    if (auto r = conn->configure_window(*floor, down); !r) return r;
    if (lowest) {
        down.sibling = *lowest;
        if (auto r = conn->configure_window(*floor, down); !r) return r;
    }
    Window below = *floor;
    for (Window* mark : {&stack_ceiling, &stack_top}) {
        auto id = conn->create_offscreen_window(root, x::WindowClass::InputOnly, x::NONE, std::nullopt);
        if (!id) return fail(id.error());
        x::WindowChanges up;
        up.sibling = below;
        up.stack_mode = x::stack_mode::ABOVE;
        if (auto r = conn->configure_window(*id, up); !r) return r;
        if (mark == &stack_ceiling && highest) {
            up.sibling = *highest;
            if (auto r = conn->configure_window(*id, up); !r) return r;
        }
        *mark = below = *id;
    }
    stack_floor = *floor;
    return {};
}

Result<void> Wm::place_surface(Window w, bool on_top) {
    x::WindowChanges ch;
    ch.sibling = on_top ? stack_top : stack_ceiling;
    ch.stack_mode = on_top ? x::stack_mode::BELOW : x::stack_mode::ABOVE;
    return conn->configure_window(w, ch);
}

std::vector<uint32_t> Wm::transient_frames(Window frame) const {
    std::vector<uint32_t> out;
    auto f = frames.find(frame);
    if (f == frames.end()) return out;
    auto g = groups.find(f->second);
    if (g == groups.end()) return out;
    for (Window m : g->second.windows) {
        auto t = transients.find(m);
        if (t == transients.end()) continue;
        for (Window d : t->second)
            if (auto c = clients.find(d); c != clients.end())
                if (auto dg = groups.find(c->second.group); dg != groups.end() && dg->second.frame != frame)
                    out.push_back(dg->second.frame);
    }
    return out;
}

std::vector<GroupId> Wm::transient_groups(GroupId id) const {
    std::vector<GroupId> out;
    auto g = groups.find(id);
    if (g == groups.end()) return out;
    for (uint32_t f : with_transients(g->second.frame, [this](uint32_t f) { return transient_frames(f); }))
        if (auto t = frames.find(f); t != frames.end() && t->second != id) out.push_back(t->second);
    return out;
}

std::vector<GroupId> Wm::family_line(Window w) const {
    std::vector<GroupId> line;
    auto c = clients.find(w);
    if (c == clients.end() || !groups.contains(c->second.group)) return line;
    line.push_back(c->second.group);
    std::set<Window> seen{w};
    // A chain that loops back ends where it began.
    while (c->second.transient_for && seen.insert(*c->second.transient_for).second) {
        auto p = clients.find(*c->second.transient_for);
        if (p == clients.end() || !groups.contains(p->second.group)) break;
        line.push_back(p->second.group);
        c = p;
    }
    return line;
}

std::optional<GroupId> Wm::family_head(Window w) const {
    auto line = family_line(w);
    if (line.empty()) return std::nullopt;
    return line.back();
}

Result<void> Wm::raise_group(Window w) {
    std::vector<Restack> first;
    if (Group* g = group_of_window(w))
        for (uint32_t f : with_transients(g->frame, [this](uint32_t f) { return transient_frames(f); }))
            first.push_back({f, StackMode::Above});
    return restack_layers(std::move(first));
}

Result<void> Wm::restack_layers(std::vector<Restack> first) {
    FullscreenLayer lifted = fullscreen_layer_now();
    std::vector<LayeredFrame> layered;
    for (const auto& [id, g] : groups) {
        const TypeLayer type = type_layer(*this, g);
        const bool above = kept_above(g, type);
        if (above || g.below || type.desktop) layered.push_back({g.frame, {above, g.below}, type.desktop});
    }
    fullscreen_layer = std::move(lifted);
    layers_stale = false;
    std::vector<uint32_t> strips;
    strips.reserve(pager_windows.size());
    for (const PagerWindow& p : pager_windows) strips.push_back(p.window);
    std::vector<Restack> plan = std::move(first);
    for (const Restack& step : restack_plan(layered, [this](uint32_t f) { return transient_frames(f); }, strips,
                                            fullscreen_layer.frames))
        plan.push_back(step);
    for (const Move& m : settle_moves(stacking.bottom_to_top(), plan))
        if (auto r = send_move(m); !r) return r;
    return {};
}

FullscreenLayer Wm::fullscreen_layer_now() const {
    FullscreenLayer out;
    if (covering.empty()) return out;
    // The focused window's group and the groups it is a dialog of.
    std::vector<GroupId> line;
    std::optional<Rect> focus_monitor;
    if (focused) {
        line = family_line(*focused);
        if (!line.empty()) {
            const Group& g = groups.at(line.front());
            focus_monitor = monitor_rect_of(g.frame_rect());
        }
    }
    for (GroupId id : covering) {
        auto it = groups.find(id);
        if (it == groups.end()) continue;
        const Group& g = it->second;
        if (!g.fullscreen || g.fullscreen->mode != config::FullscreenMode::Cover) continue;
        const bool holds_focus = std::find(line.begin(), line.end(), id) != line.end();
        if (!in_fullscreen_layer(holds_focus, monitor_rect_of(g.frame_rect()), focus_monitor))
            continue;
        out.frames.push_back(g.frame);
        if (!holds_focus && focus_monitor) out.elsewhere.push_back(g.frame);
    }
    // Lifted as they stand: the one on top stays on top.
    out.frames = stacking.in_stacking_order(std::move(out.frames));
    return out;
}

bool Wm::held_over(const Group& g) const {
    const auto& elsewhere = fullscreen_layer.elsewhere;
    return g.above || std::find(elsewhere.begin(), elsewhere.end(), g.frame) != elsewhere.end();
}

Result<void> Wm::settle_layers() {
    std::erase_if(covering, [&](GroupId id) {
        auto it = groups.find(id);
        return it == groups.end() || !it->second.fullscreen ||
               it->second.fullscreen->mode != config::FullscreenMode::Cover;
    });
    if (!layers_stale && covering.empty() && fullscreen_layer.frames.empty()) return {};
    FullscreenLayer now = fullscreen_layer_now();
    if (now == fullscreen_layer && !layers_stale) return {};
    // A fullscreen window that leaves the layer stays where it was: the
    // window with the focus (one moved onto its monitor) goes over it.
    const auto& was = fullscreen_layer.frames;
    const bool dropped = std::any_of(was.begin(), was.end(), [&](Window f) {
        return std::find(now.frames.begin(), now.frames.end(), f) == now.frames.end();
    });
    std::vector<Restack> first;
    if (dropped && focused)
        if (const Group* g = group_of_window(*focused); g && !g->below)
            for (uint32_t f : with_transients(g->frame, [this](uint32_t f) { return transient_frames(f); }))
                first.push_back({f, StackMode::Above});
    return restack_layers(std::move(first));
}

Result<void> Wm::stack_new_frame(Window frame) {
    const Group* g = group_in_frame(*this, frame);
    if (!g) return {};
    // Created on top of the root's stack, over any locker: put among the
    // manager's own before it is first shown.
    if (type_layer(*this, *g).desktop) return restack_frame(frame, StackMode::Below);
    // With a fullscreen window over the panels, the new frame goes on top and
    // the layers are settled once the batch has given the focus: a window
    // that takes it on that monitor shows over the fullscreen one.
    // One kept above goes on top too, and under the pager strips with them.
    const bool over_fullscreen = !fullscreen_layer.frames.empty();
    const bool kept_above = in_top_layer(*this, *g);
    if (over_fullscreen || (kept_above && !pager_windows.empty())) layers_stale = true;
    if (over_fullscreen || kept_above) return restack_frame(frame, StackMode::Above);
    // Only the top of the stack is looked at, down to the first frame that
    // is not kept above: a storm of new windows costs no walk over all.
    std::optional<Window> lowest_kept;
    const std::vector<uint32_t>& order = stacking.bottom_to_top();
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        if (*it == frame) continue;
        const Group* o = group_in_frame(*this, *it);
        // A slit is passed by; a pager strip stands over the frames.
        if (!o && !is_pager_strip(*it)) continue;
        if (o && !in_top_layer(*this, *o)) break;
        lowest_kept = *it;
    }
    if (!lowest_kept) return restack_frame(frame, StackMode::Above);
    stacking.put_below(frame, *lowest_kept);
    client_list_stale = true;
    x::WindowChanges ch;
    ch.sibling = *lowest_kept;
    ch.stack_mode = x::stack_mode::BELOW;
    return conn->configure_window(frame, ch);
}

Result<void> Wm::set_picture_in_picture(Window w, bool on) { return set_layer_of(*this, w, Layer::Above, on); }

Result<void> Wm::set_keep_below(Window w, bool on) { return set_layer_of(*this, w, Layer::Below, on); }

Result<void> Wm::toggle_above(Window w) {
    const Group* g = group_of_window(w);
    return set_picture_in_picture(w, !(g && g->above));
}

}  // namespace halvane::wm
