#include "wm/model/stacking.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace halvane::wm {

bool set_layer(LayerFlags& flags, Layer layer, bool on) {
    bool& flag = layer == Layer::Above ? flags.above : flags.below;
    bool& other = layer == Layer::Above ? flags.below : flags.above;
    if (flag == on) return false;
    flag = on;
    if (on) other = false;
    return true;
}

std::vector<uint32_t> with_transients(uint32_t frame, const TransientFrames& transients) {
    if (!transients) return {frame};
    std::vector<uint32_t> order;
    std::unordered_set<uint32_t> seen{frame};
    // Depth first, so a dialog's own dialogs follow it before its siblings;
    // the seen set ends a chain that loops back.
    std::vector<uint32_t> pending{frame};
    while (!pending.empty()) {
        uint32_t f = pending.back();
        pending.pop_back();
        order.push_back(f);
        std::vector<uint32_t> children = transients(f);
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            if (seen.insert(*it).second) pending.push_back(*it);
    }
    return order;
}

std::vector<Restack> restack_plan(std::span<const LayeredFrame> frames, const TransientFrames& transients,
                                  std::span<const uint32_t> over) {
    std::vector<Restack> plan;
    for (const auto& f : frames)
        if (f.flags.below && !f.desktop) plan.push_back({f.frame, StackMode::Below});
    for (const auto& f : frames)
        if (f.desktop) plan.push_back({f.frame, StackMode::Below});
    for (const auto& f : frames)
        if (f.flags.above && !f.desktop)
            for (uint32_t g : with_transients(f.frame, transients)) plan.push_back({g, StackMode::Above});
    for (uint32_t f : over)
        for (uint32_t g : with_transients(f, transients)) plan.push_back({g, StackMode::Above});
    return plan;
}

bool in_fullscreen_layer(bool holds_focus, const Rect& monitor, const std::optional<Rect>& focus_monitor) {
    return holds_focus || !focus_monitor || *focus_monitor != monitor;
}

std::vector<FrameShown> visibility_order(std::span<const FrameShown> frames, std::span<const uint32_t> bottom_to_top) {
    std::unordered_map<uint32_t, size_t> depth;
    depth.reserve(bottom_to_top.size());
    for (size_t i = 0; i < bottom_to_top.size(); ++i) depth.emplace(bottom_to_top[i], i);
    auto depth_of = [&](const FrameShown& f) {
        auto it = depth.find(f.frame);
        return it == depth.end() ? bottom_to_top.size() : it->second;
    };
    std::vector<FrameShown> hide, show;
    for (const FrameShown& f : frames) (f.shown ? show : hide).push_back(f);
    std::stable_sort(hide.begin(), hide.end(), [&](const FrameShown& a, const FrameShown& b) {
        return depth_of(a) < depth_of(b);
    });
    // Unknown frames (depth past the top) stay last among the shown too.
    std::stable_sort(show.begin(), show.end(), [&](const FrameShown& a, const FrameShown& b) {
        size_t da = depth_of(a), db = depth_of(b), top = bottom_to_top.size();
        if ((da == top) != (db == top)) return db == top;
        return da > db;
    });
    hide.insert(hide.end(), show.begin(), show.end());
    return hide;
}

void StackingOrder::add(uint32_t frame) {
    remove(frame);
    frames_.push_back(frame);
}

void StackingOrder::remove(uint32_t frame) { std::erase(frames_, frame); }

void StackingOrder::apply(uint32_t frame, StackMode mode) {
    auto it = std::find(frames_.begin(), frames_.end(), frame);
    if (it == frames_.end()) return;
    if (mode == StackMode::Above) std::rotate(it, it + 1, frames_.end());
    else std::rotate(frames_.begin(), it, it + 1);
}

void StackingOrder::put_below(uint32_t frame, uint32_t sibling) {
    remove(frame);
    auto it = std::find(frames_.begin(), frames_.end(), sibling);
    frames_.insert(it, frame);
}

std::vector<uint32_t> StackingOrder::in_stacking_order(std::vector<uint32_t> frames) const {
    if (frames.size() < 2) return frames;
    std::unordered_map<uint32_t, size_t> depth;
    for (uint32_t f : frames) depth.emplace(f, frames_.size());
    for (size_t i = 0; i < frames_.size(); ++i)
        if (auto it = depth.find(frames_[i]); it != depth.end()) it->second = i;
    std::stable_sort(frames.begin(), frames.end(), [&](uint32_t a, uint32_t b) { return depth[a] < depth[b]; });
    return frames;
}

}  // namespace halvane::wm
