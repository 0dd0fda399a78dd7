/*
 * Converts read configuration records into checked values for the merge: button words to kinds,
 * slit entries to slit specs, and a monitor block's 1-based hidden numbers to global workspace
 * indices.
 */
#include "config/schema.h"

#include <algorithm>

#include "common/numeric.h"
#include "common/utf8.h"

namespace halvane::config {

std::vector<ButtonKind> collect_buttons(const std::vector<std::string>& words) {
    std::vector<ButtonKind> out;
    for (const auto& w : words)
        if (auto k = ButtonKind::parse(w)) out.push_back(*k);
    return out;
}

std::optional<SlitSpec> slit_spec(const PartialSlit& slit) {
    // Lowered but not trimmed, so "Top" matches while " top" fails and the whole slit entry is
    // refused.
    std::string edge = utf8::ascii_lower(slit.edge ? *slit.edge : std::string("right"));
    SlitSpec spec;
    if (edge == "top") spec.edge = SlitEdge::Top;
    else if (edge == "bottom") spec.edge = SlitEdge::Bottom;
    else if (edge == "left") spec.edge = SlitEdge::Left;
    else if (edge == "right") spec.edge = SlitEdge::Right;
    else return std::nullopt;
    // Example: size 3 becomes 8 and size 20 stays 20; with no size, the SlitSpec default is kept.
    if (slit.size) spec.size = std::max<uint16_t>(*slit.size, 8);
    return spec;
}

std::vector<SlitSpec> collect_slits(const std::vector<PartialSlit>& slits) {
    std::vector<SlitSpec> out;
    for (size_t i = 0; i < slits.size() && i < 4; ++i)
        if (auto s = slit_spec(slits[i])) out.push_back(*s);
    return out;
}

void hidden_indices(std::vector<uint64_t>& out, const std::vector<uint64_t>& hidden, uint64_t count,
                    uint64_t first) {
    // Checking h >= 1 first keeps h - 1 from wrapping. Example: with count 4, first 10 and hidden
    // {0, 2, 5}, only 11 is appended.
    for (uint64_t h : hidden)
        if (h >= 1 && h <= count) out.push_back(sat_add<uint64_t>(first, h - 1));
}

}  // namespace halvane::config
