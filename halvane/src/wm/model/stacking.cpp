/*
 * Works out stacking without talking to X. restack_plan lists raise and lower steps for keep-below
 * frames, desktops, keep-above frames, pager strips and the fullscreen layer, and with_transients
 * expands a frame into the frame plus its dialogs. settle_moves turns that plan into
 * sibling-relative moves, replaying each move on a StackingOrder copy so that later checks see
 * what earlier moves did. StackingOrder is the manager's bottom-to-top list, and each sent move is
 * applied to it. visibility_order and in_fullscreen_layer are standalone helpers.
 */
#include "wm/model/stacking.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace halvane::wm {

bool set_layer(LayerFlags& flags, Layer layer, bool on) {
    // References pick the flag being set and its opposite, so one body serves both layers.
    // Example: turning Above on from {above=false, below=true} gives {true, false} and returns
    // true. Turning a flag off never touches the other flag.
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
    // seen starts with the frame itself, so a chain that leads back to it cannot list it again. A
    // frame reached from two parents is listed where it was first found.
    std::unordered_set<uint32_t> seen{frame};
    // Depth first, so a dialog's own dialogs follow it before its siblings;
    // the seen set ends a chain that loops back.
    std::vector<uint32_t> pending{frame};
    while (!pending.empty()) {
        uint32_t f = pending.back();
        pending.pop_back();
        order.push_back(f);
        std::vector<uint32_t> children = transients(f);
        // Children are pushed in reverse so the first child is popped first. Example: 1→{2,3} and
        // 2→{4} yields 1, 2, 4, 3.
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            if (seen.insert(*it).second) pending.push_back(*it);
    }
    return order;
}

std::vector<Restack> restack_plan(std::span<const LayeredFrame> frames, const TransientFrames& transients,
                                  std::span<const uint32_t> strips, std::span<const uint32_t> over) {
    std::vector<Restack> plan;
    // Each Below step sends a frame to the very bottom, so a later step ends lower. Desktops are
    // lowered after the keep-below frames and so end under them. Desktop frames are left out of
    // the flag passes whatever their flags.
    for (const auto& f : frames)
        if (f.flags.below && !f.desktop) plan.push_back({f.frame, StackMode::Below});
    for (const auto& f : frames)
        if (f.desktop) plan.push_back({f.frame, StackMode::Below});
    for (const auto& f : frames)
        if (f.flags.above && !f.desktop)
            for (uint32_t g : with_transients(f.frame, transients)) plan.push_back({g, StackMode::Above});
    // Strips and then the fullscreen layer are raised after the keep-above frames, so they end
    // over them. A frame can get steps from several passes; settle_moves keeps only its last step.
    for (uint32_t f : strips) plan.push_back({f, StackMode::Above});
    for (uint32_t f : over)
        for (uint32_t g : with_transients(f, transients)) plan.push_back({g, StackMode::Above});
    return plan;
}

std::vector<Move> settle_moves(std::span<const uint32_t> order, std::span<const Restack> plan) {
    // Each frame ends where its last step puts it: those last lifted make up
    // the top, the last lifted highest; those last lowered the bottom, the
    // last lowered lowest.
    std::unordered_map<uint32_t, size_t> last;
    // Later steps overwrite earlier ones, so each entry holds the frame's final step. erase_if
    // then drops frames that order does not hold.
    for (size_t i = 0; i < plan.size(); ++i) last[plan[i].frame] = i;
    std::erase_if(last, [&](const auto& entry) {
        return std::find(order.begin(), order.end(), entry.first) == order.end();
    });
    std::vector<uint32_t> top, bottom;
    for (size_t i = 0; i < plan.size(); ++i) {
        auto it = last.find(plan[i].frame);
        if (it == last.end() || it->second != i) continue;
        (plan[i].mode == StackMode::Above ? top : bottom).push_back(plan[i].frame);
    }
    // Reversed so that bottom[0] is the frame lowered last, which ends lowest. Example: a plan
    // lowering A then B gives bottom [B, A].
    std::reverse(bottom.begin(), bottom.end());

    // at refers to the copy's list and follows each apply. Every frame in top and bottom is in
    // that list, so index_of always finds it.
    StackingOrder now(std::vector<uint32_t>(order.begin(), order.end()));
    const std::vector<uint32_t>& at = now.bottom_to_top();
    auto index_of = [&](uint32_t f) { return size_t(std::find(at.begin(), at.end(), f) - at.begin()); };
    std::vector<Move> moves;
    auto send = [&](Move m) {
        now.apply(m);
        moves.push_back(m);
    };
    // From the top down, each directly under the one above it.
    for (size_t i = top.size(); i-- > 0;) {
        if (i + 1 == top.size()) {
            if (at.back() != top[i]) send({top[i], StackMode::Above, std::nullopt});
        } else if (size_t i_next = index_of(top[i + 1]); i_next == 0 || at[i_next - 1] != top[i]) {
            send({top[i], StackMode::Below, top[i + 1]});
        }
    }
    // From the bottom up, each directly over the one below it, all of them:
    // a client's widget that lowered itself under them since goes back over
    // them, and the rest is sent where it already stands, which covers nothing.
    for (size_t i = 0; i < bottom.size(); ++i)
        send(i == 0 ? Move{bottom[i], StackMode::Below, std::nullopt} : Move{bottom[i], StackMode::Above, bottom[i - 1]});
    return moves;
}

bool in_fullscreen_layer(bool holds_focus, const Rect& monitor, const std::optional<Rect>& focus_monitor) {
    // False only while the focus is on another window of the same monitor.
    return holds_focus || !focus_monitor || *focus_monitor != monitor;
}

std::vector<FrameShown> visibility_order(std::span<const FrameShown> frames, std::span<const uint32_t> bottom_to_top) {
    std::unordered_map<uint32_t, size_t> depth;
    depth.reserve(bottom_to_top.size());
    // emplace keeps the first index of a repeated frame. Unlisted frames get size(), one past the
    // top.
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
        // When exactly one of the pair is unlisted, the listed one comes first; otherwise the
        // higher one does. Example: with bottom_to_top 10, 20, 30, showing 10, 99, 30 gives 30,
        // 10, 99.
        if ((da == top) != (db == top)) return db == top;
        return da > db;
    });
    hide.insert(hide.end(), show.begin(), show.end());
    return hide;
}

void StackingOrder::add(uint32_t frame) {
    // Removing first keeps each frame listed once; the frame is then put at the end, the top.
    remove(frame);
    frames_.push_back(frame);
}

void StackingOrder::remove(uint32_t frame) { std::erase(frames_, frame); }

void StackingOrder::apply(uint32_t frame, StackMode mode) {
    auto it = std::find(frames_.begin(), frames_.end(), frame);
    if (it == frames_.end()) return;
    // rotate moves the frame to the end (top) and the Below branch moves it to the front (bottom);
    // both keep the others' order.
    if (mode == StackMode::Above) std::rotate(it, it + 1, frames_.end());
    else std::rotate(frames_.begin(), it, it + 1);
}

void StackingOrder::put_below(uint32_t frame, uint32_t sibling) {
    remove(frame);
    // Searched after the removal, so the frame is listed once. A sibling that is not found leaves
    // find at end, and the frame lands on top.
    auto it = std::find(frames_.begin(), frames_.end(), sibling);
    frames_.insert(it, frame);
}

void StackingOrder::apply(const Move& move) {
    if (!move.sibling) return apply(move.frame, move.mode);
    if (move.mode == StackMode::Below) return put_below(move.frame, *move.sibling);
    auto it = std::find(frames_.begin(), frames_.end(), move.frame);
    if (it == frames_.end()) return;
    // The frame is erased before the sibling is searched, because erasing shifts later positions.
    // It is then inserted just after the sibling, or on top when the sibling is missing.
    frames_.erase(it);
    auto s = std::find(frames_.begin(), frames_.end(), *move.sibling);
    frames_.insert(s == frames_.end() ? s : s + 1, move.frame);
}

std::vector<uint32_t> StackingOrder::in_stacking_order(std::vector<uint32_t> frames) const {
    if (frames.size() < 2) return frames;
    std::unordered_map<uint32_t, size_t> depth;
    // Frames not in frames_ keep depth frames_.size(), so the stable sort leaves them after the
    // others in their given order.
    for (uint32_t f : frames) depth.emplace(f, frames_.size());
    for (size_t i = 0; i < frames_.size(); ++i)
        if (auto it = depth.find(frames_[i]); it != depth.end()) it->second = i;
    std::stable_sort(frames.begin(), frames.end(), [&](uint32_t a, uint32_t b) { return depth[a] < depth[b]; });
    return frames;
}

}  // namespace halvane::wm
