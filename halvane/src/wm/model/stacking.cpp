#include "wm/model/stacking.h"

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

}  // namespace halvane::wm
