#include "wm/model/tabs.h"

#include <algorithm>

namespace halvane::wm::group {

bool remove_member(std::vector<uint32_t>& windows, size_t& active, uint32_t w) {
    auto it = std::find(windows.begin(), windows.end(), w);
    if (it == windows.end()) return false;
    size_t idx = size_t(it - windows.begin());
    windows.erase(it);
    if (active > idx) --active;
    if (active >= windows.size()) active = windows.empty() ? 0 : windows.size() - 1;
    return true;
}

}  // namespace halvane::wm::group
