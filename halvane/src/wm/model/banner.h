#pragma once
// Pure rules, no X: where the banner and the size readout sit and what the
// readout says.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/rect.h"
#include "wm/model/geometry.h"

namespace halvane::wm::banner {

inline constexpr uint32_t BACKGROUND = 0x802020;
inline constexpr uint16_t HEIGHT = 26;

// The part of a notice the banner shows: its lines from the first, without
// the blank ones at its end, at most `rows` of them (at least one).
std::string_view shown_lines(std::string_view text, size_t rows);

// Centred 4 px below the top of the monitor, one row of HEIGHT per line shown
// (as many as fit on the monitor, from the first), as wide as the longest of
// them roughly needs, at least 80 px and at most the monitor's width less 8 px.
Rect banner_rect(const Rect& monitor, std::string_view text, float font_size);

// Centred on the frame, sized to the label.
Rect readout_rect(const Rect& frame, std::string_view label, float font_size);

// The size hints the label reads.
struct LabelHints {
    std::optional<SizePair> increment, base, min;
};

// "80 x 24": where an increment is above 1, the client size in increments
// counted from the base size (else the minimum size, else 0); else in pixels.
std::string geometry_label(uint16_t width, uint16_t height, const std::optional<LabelHints>& hints);

}  // namespace halvane::wm::banner
