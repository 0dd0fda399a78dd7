#pragma once
// Pure rules, no X: the windows known to be destroyed. A request that raced a
// window's destruction fails with an X error; once the destruction is known
// that error is no news, and a client could otherwise fill the log with them.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <unordered_map>
#include <utility>

namespace halvane::wm {

class DestroyedWindows {
public:
    // Enough for any burst of errors; the oldest are forgotten first.
    static constexpr size_t CAPACITY = 4096;

    void add(uint32_t window);
    // The id names a live window again (the server reuses ids).
    void forget(uint32_t window);
    bool contains(uint32_t window) const { return stamps_.contains(window); }

private:
    std::unordered_map<uint32_t, uint64_t> stamps_;  // window -> when it was added
    std::deque<std::pair<uint32_t, uint64_t>> order_;
    uint64_t next_ = 0;
};

}  // namespace halvane::wm
