#pragma once
// Pure rules, no X: window rules at manage time. Which settings the matching
// rules give together, and the frame sizes a decoration or geometry setting
// leads to.
#include <optional>
#include <span>
#include <string_view>

#include "config/rules.h"
#include "wm/model/geometry.h"

namespace halvane::wm {

// Every matching rule in order, each setting taken from the last rule that
// gives it (so a false cancels an earlier true). The matchers of the result
// are empty; none when no rule matches.
std::optional<config::WindowRule> merge_window_rules(std::span<const config::WindowRule> rules,
                                                     std::string_view window_class, std::string_view instance,
                                                     std::string_view title);

// A new decoration keeps the client's size: the frame becomes the client area
// of the old insets wrapped in the new ones.
struct DecorChange {
    Size client;
    Size frame;
    friend bool operator==(const DecorChange&, const DecorChange&) = default;
};
DecorChange decor_change(uint16_t frame_w, uint16_t frame_h, const Insets& from, const Insets& to);

// A rule's width and height set the client size (each at least 1); the frame
// follows with the same insets.
Size rule_frame_size(uint16_t frame_w, uint16_t frame_h, const Insets& in, std::optional<uint16_t> width,
                     std::optional<uint16_t> height);

}  // namespace halvane::wm
