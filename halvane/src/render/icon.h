#pragma once
// Client icons, decoded and scaled once when a client's icon is read so that
// painting a tab never decodes or scales again.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace halvane {

// A client icon ready to draw: straight-alpha RGBA bytes, row by row.
// Its height is the target height it was scaled to.
struct Icon {
    std::vector<uint8_t> rgba;
    uint32_t width = 0;
    uint32_t height = 0;
    friend bool operator==(const Icon&, const Icon&) = default;
};

namespace render {

// Picks the record of a _NET_WM_ICON list (width, height, ARGB pixels, ...)
// best suited to the target height and scales it to that height, keeping the
// aspect ratio. Nothing when the list holds no usable record.
std::optional<Icon> icon_from_net_wm_icon(uint16_t target, std::span<const uint32_t> list);
// Whether the list starts with a usable record: when it does not, the icon
// comes from WM_HINTS instead.
bool net_wm_icon_has_record(std::span<const uint32_t> list);

}  // namespace render
}  // namespace halvane
