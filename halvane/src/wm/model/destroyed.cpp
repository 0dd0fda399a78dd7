#include "wm/model/destroyed.h"

namespace halvane::wm {

void DestroyedWindows::add(uint32_t window) {
    uint64_t stamp = next_++;
    stamps_[window] = stamp;
    order_.emplace_back(window, stamp);
    while (order_.size() > CAPACITY) {
        auto [old, old_stamp] = order_.front();
        order_.pop_front();
        // Only the entry that is still the window's latest forgets it.
        if (auto it = stamps_.find(old); it != stamps_.end() && it->second == old_stamp) stamps_.erase(it);
    }
}

void DestroyedWindows::forget(uint32_t window) { stamps_.erase(window); }

}  // namespace halvane::wm
