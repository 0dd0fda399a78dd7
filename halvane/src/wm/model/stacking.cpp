#include "wm/model/stacking.h"

#include <algorithm>
#include <unordered_map>

namespace halvane::wm {

bool set_layer(LayerFlags& flags, Layer layer, bool on) {
    bool& flag = layer == Layer::Above ? flags.above : flags.below;
    bool& other = layer == Layer::Above ? flags.below : flags.above;
    if (flag == on) return false;
    flag = on;
    if (on) other = false;
    return true;
}

std::vector<Restack> restack_plan(std::span<const LayeredFrame> frames) {
    std::vector<Restack> plan;
    for (const auto& f : frames)
        if (f.flags.below) plan.push_back({f.frame, StackMode::Below});
    for (const auto& f : frames)
        if (f.flags.above) plan.push_back({f.frame, StackMode::Above});
    return plan;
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

}  // namespace halvane::wm
