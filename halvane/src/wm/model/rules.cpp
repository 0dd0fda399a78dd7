/*
 * Folds every matching window rule into one, each setting taken from the latest rule that gives
 * it. Frame sizes are recomputed through client_area and frame_for_client when the insets change
 * or a rule sets the client size.
 */
#include "wm/model/rules.h"

#include <algorithm>

namespace halvane::wm {

namespace {
template <class T>
void take(std::optional<T>& into, const std::optional<T>& from) {
    // Only a source that holds a value overwrites, so a later rule that leaves a setting unset
    // keeps the earlier one.
    if (from) into = from;
}
}  // namespace

std::optional<config::WindowRule> merge_window_rules(std::span<const config::WindowRule> rules,
                                                     std::string_view window_class, std::string_view instance,
                                                     std::string_view title) {
    std::optional<config::WindowRule> merged;
    for (const config::WindowRule& r : rules) {
        if (!r.matches(window_class, instance, title)) continue;
        // The first match starts from a default-constructed rule, so only the settings copied
        // below are filled in.
        if (!merged) merged.emplace();
        config::WindowRule& m = *merged;
        take(m.desktop, r.desktop);
        take(m.sticky, r.sticky);
        take(m.maximized, r.maximized);
        take(m.shaded, r.shaded);
        take(m.above, r.above);
        take(m.skip_grouping, r.skip_grouping);
        take(m.decor, r.decor);
        take(m.fullscreen, r.fullscreen);
        take(m.x, r.x);
        take(m.y, r.y);
        take(m.width, r.width);
        take(m.height, r.height);
    }
    return merged;
}

DecorChange decor_change(uint16_t frame_w, uint16_t frame_h, const Insets& from, const Insets& to) {
    const Size client = client_area(frame_w, frame_h, from);
    const Size frame = frame_for_client(client.w, client.h, to);
    // Held within X's coordinate range, the frame leaves the client less room.
    return {client_area(frame.w, frame.h, to), frame};
}

Size rule_frame_size(uint16_t frame_w, uint16_t frame_h, const Insets& in, std::optional<uint16_t> width,
                     std::optional<uint16_t> height) {
    // Starting from the present client area lets an unset width or height keep its current size.
    Size client = client_area(frame_w, frame_h, in);
    // A rule size of 0 becomes 1, so the client is never empty.
    if (width) client.w = std::max<uint16_t>(*width, 1);
    if (height) client.h = std::max<uint16_t>(*height, 1);
    return frame_for_client(client.w, client.h, in);
}

}  // namespace halvane::wm
