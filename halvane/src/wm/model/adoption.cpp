/*
 * Decodes and encodes the values one manager leaves on windows and the root for the next one to
 * read, and decides from them how windows already on screen are taken over. Each function is pure
 * over spans and plain values. parse_saved_tab feeds saved_groups, whose sorted groups
 * reorder_members applies to a group's windows. format_handover writes the NUL-ended record that
 * parse_handover reads back, left_by_this checks a parsed record against the root, and
 * restore_shown_desktops uses it to bring back the desktops each monitor set showed.
 */
#include "wm/model/adoption.h"

#include <algorithm>
#include <charconv>
#include <map>

#include "wm/model/desktops.h"

namespace halvane::wm {

std::optional<SavedTab> parse_saved_tab(std::span<const uint32_t> v, uint32_t window) {
    if (v.empty()) return std::nullopt;
    // A missing tab index becomes 0, and only a third value of exactly 1 marks the active tab: {7}
    // gives group 7, tab 0, not active; {7, 2, 1} gives group 7, tab 2, active.
    return SavedTab{v[0], v.size() > 1 ? v[1] : 0, window, v.size() > 2 && v[2] == 1};
}

bool left_shown(uint8_t format, std::span<const uint32_t> wm_state) {
    constexpr uint32_t normal = 1;
    return format == 32 && !wm_state.empty() && wm_state[0] == normal;
}

bool adoptable(uint8_t map_state, bool map_requested, uint8_t format, std::span<const uint32_t> wm_state) {
    // Any nonzero map state counts as mapped, so only state 0 goes on to the WM_STATE checks.
    if (map_state != 0) return true;
    constexpr uint32_t iconic = 3;
    if (format != 32 || wm_state.empty()) return false;
    return wm_state[0] == iconic || (map_requested && left_shown(format, wm_state));
}

bool left_minimized(std::span<const uint32_t> wm_state, const LeftStates& left) {
    constexpr uint32_t iconic = 3;
    if (left.hidden) return true;
    // HIDDEN decides alone; Iconic counts as minimized only when neither a shade nor a desktop not
    // shown accounts for it.
    return !wm_state.empty() && wm_state[0] == iconic && !left.shaded && !left.on_desktop_not_shown;
}

bool left_on_desktop_not_shown(uint32_t desktop, bool sticky, std::optional<uint32_t> shown_before, bool shown_now) {
    if (sticky || desktop == STICKY) return false;
    // A named current desktop from another manager is compared directly; without one, the window
    // was on a desktop not shown exactly when this instance does not show it again.
    return shown_before ? desktop != *shown_before : !shown_now;
}

uint32_t desktop_left_by_another(uint32_t d, bool left_shown, std::span<const uint64_t> own, uint64_t shown) {
    if (d == STICKY) return STICKY;
    if (left_shown || own.size() < 2) return uint32_t(shown);
    // Example: own {4, 5, 6}, shown 5, d 1 gives i 1; own[1] is the shown one, so i moves to 2 and
    // the result is 6. With d 9, i clamps to 2, also 6. A set with fewer than two desktops has
    // nothing else to offer, so it returns `shown`.
    size_t i = std::min<size_t>(d, own.size() - 1);
    if (own[i] == shown) i = (i + 1) % own.size();
    return uint32_t(own[i]);
}

std::optional<uint64_t> restored_current_desktop(std::span<const uint32_t> value, uint64_t desktop_count) {
    // An empty property or a desktop past this layout's count restores nothing.
    if (value.empty() || value[0] >= desktop_count) return std::nullopt;
    return value[0];
}

namespace {
// The whole text must be digits: empty text, a sign, trailing characters or a value past uint64
// all give nullopt.
std::optional<uint64_t> number(std::string_view text) {
    uint64_t v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return v;
}
// Numbers separated by single spaces; none when one is not a number.
std::optional<std::vector<uint64_t>> numbers(std::string_view text) {
    std::vector<uint64_t> out;
    // "3 4" gives {3, 4}; "" gives an empty list rather than nullopt; "3  4" fails because the
    // empty piece between the spaces is not a number.
    while (!text.empty()) {
        size_t space = text.find(' ');
        auto n = number(text.substr(0, space));
        if (!n) return std::nullopt;
        out.push_back(*n);
        text = space == std::string_view::npos ? std::string_view() : text.substr(space + 1);
    }
    return out;
}
// "first count output": the output name last, as it may hold spaces.
std::optional<config::MonitorSet> monitor_set(std::string_view text) {
    // Only the first two spaces split the text, so "0 2 left screen" gives first 0, count 2 and
    // output "left screen".
    size_t a = text.find(' ');
    size_t b = a == std::string_view::npos ? a : text.find(' ', a + 1);
    if (b == std::string_view::npos) return std::nullopt;
    auto first = number(text.substr(0, a)), count = number(text.substr(a + 1, b - a - 1));
    std::string_view output = text.substr(b + 1);
    if (!first || !count || output.empty()) return std::nullopt;
    return config::MonitorSet{std::string(output), *first, *count};
}
}  // namespace

uint64_t list_digest(std::span<const uint32_t> values) {
    // FNV-1a over the values, low byte first, and their count.
    uint64_t hash = 0xcbf29ce484222325;
    auto mix = [&](uint64_t byte) { hash = (hash ^ byte) * 0x100000001b3; };
    // Values go in order, so the same numbers in another order give another digest.
    for (uint32_t v : values)
        for (int shift = 0; shift < 32; shift += 8) mix((v >> shift) & 0xff);
    mix(values.size() & 0xff);
    return hash;
}

bool left_by_this(const Handover& h, std::optional<uint32_t> root_check, std::span<const uint32_t> root_supported) {
    // A `by` of 0 never matches, and the root must still name the same check window.
    if (h.by == 0 || root_check != h.by) return false;
    // An older image wrote no digest.
    return !h.supported || *h.supported == list_digest(root_supported);
}

std::string format_handover(const Handover& h) {
    // `by` and `set-desktops` are always written, the latter possibly with an empty value; the
    // other fields only when they hold a value.
    std::string out = "by=" + std::to_string(h.by) + '\0';
    out += "set-desktops=";
    // Example: set_desktops {0, 5} writes "set-desktops=0 5" and a NUL.
    for (size_t i = 0; i < h.set_desktops.size(); ++i) out += (i ? " " : "") + std::to_string(h.set_desktops[i]);
    out += '\0';
    if (h.active_set) out += "active-set=" + std::to_string(*h.active_set) + '\0';
    if (h.layout) {
        out += "desktop-count=" + std::to_string(h.layout->count) + '\0';
        // One field each, in block order.
        for (const config::MonitorSet& s : h.layout->monitor_sets)
            out += "monitor-set=" + std::to_string(s.first) + ' ' + std::to_string(s.count) + ' ' + s.output + '\0';
    }
    if (h.supported) out += "supported=" + std::to_string(*h.supported) + '\0';
    return out;
}

Handover parse_handover(std::string_view text) {
    Handover h;
    std::optional<uint64_t> desktop_count;
    std::vector<config::MonitorSet> monitor_sets;
    while (!text.empty()) {
        size_t end = text.find('\0');
        std::string_view field = text.substr(0, end);
        // The last field is read even when no NUL ends it.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        size_t eq = field.find('=');
        // Fields without '=' and unknown names are passed over; for a repeated name the last
        // readable value wins, except monitor-set, whose fields add up in order.
        if (eq == std::string_view::npos) continue;
        std::string_view name = field.substr(0, eq), value = field.substr(eq + 1);
        if (name == "by") {
            // A value that does not fit in 32 bits leaves `by` at 0.
            if (auto n = number(value); n && *n <= UINT32_MAX) h.by = uint32_t(*n);
        } else if (name == "set-desktops") {
            if (auto v = numbers(value)) h.set_desktops = std::move(*v);
        } else if (name == "active-set") {
            if (auto n = number(value)) h.active_set = size_t(*n);
        } else if (name == "desktop-count") {
            if (auto n = number(value)) desktop_count = *n;
        } else if (name == "monitor-set") {
            if (auto s = monitor_set(value)) monitor_sets.push_back(std::move(*s));
        } else if (name == "supported") {
            if (auto n = number(value)) h.supported = *n;
        }
    }
    // The layout exists only when desktop-count was read; monitor-set fields without it are
    // dropped. Names are cleared because none are written.
    if (desktop_count) {
        h.layout.emplace();
        h.layout->names.clear();
        h.layout->count = *desktop_count;
        h.layout->monitor_sets = std::move(monitor_sets);
    }
    return h;
}

std::optional<config::DesktopLayout> numbered_otherwise(const Handover& h, const config::DesktopLayout& now) {
    // No layout is returned when the record has none, or when its count and monitor sets equal
    // those of `now`.
    if (!h.layout || (h.layout->count == now.count && h.layout->monitor_sets == now.monitor_sets)) return std::nullopt;
    return h.layout;
}

void restore_shown_desktops(const Handover& h, const config::DesktopLayout& now, const std::vector<bool>& set_present,
                            std::vector<uint64_t>& set_desktops, size_t& active_set) {
    const auto& blocks = now.monitor_sets;
    auto set_of = [&](uint64_t d) { return set_of_desktop(d, blocks, set_present); };
    // A set whose output is away keeps what it showed for its return.
    const std::vector<bool> every_set(blocks.size() + 1, true);
    // Set 0 owns a desktop by the current presence; any other set is judged as if every set were
    // present, so a set whose output is away still owns its block.
    auto own = [&](size_t s, uint64_t d) { return s == 0 ? set_of(d) == 0 : set_of_desktop(d, blocks, every_set) == s; };
    std::vector<uint64_t> shown = h.set_desktops;
    std::optional<size_t> active_was = h.active_set;
    if (auto before = numbered_otherwise(h, now)) {
        // Every old set is taken as present for the carry; SIZE_MAX stands in for "no active set",
        // and only a recorded active set takes back the carried index.
        std::vector<bool> present(shown.size(), true);  // found anew by the caller
        size_t active = active_was.value_or(SIZE_MAX);
        carry_set_desktops(shown, present, active, *before, now);
        if (active_was) active_was = active;
    }
    for (size_t s = 0; s < shown.size() && s < set_desktops.size(); ++s)
        if (uint64_t d = shown[s]; d < now.count && own(s, d)) set_desktops[s] = d;
    // The active set comes back only when it exists here and its shown desktop maps back to it
    // under the current presence.
    if (size_t a = active_was.value_or(set_desktops.size()); a < set_desktops.size() && set_of(set_desktops[a]) == a)
        active_set = a;
}

std::vector<std::vector<SavedTab>> saved_groups(std::span<const SavedTab> tabs) {
    std::vector<std::vector<SavedTab>> groups;
    std::map<uint32_t, size_t> index;
    for (const SavedTab& t : tabs) {
        // Groups are numbered in the order their id first appears. Example: (g5,t1,w1),
        // (g3,t0,w2), (g5,t0,w3) gives [[w3, w1], [w2]].
        auto [it, fresh] = index.try_emplace(t.group, groups.size());
        if (fresh) groups.emplace_back();
        groups[it->second].push_back(t);
    }
    for (auto& g : groups)
        std::stable_sort(g.begin(), g.end(), [](const SavedTab& a, const SavedTab& b) { return a.tab < b.tab; });
    return groups;
}

std::vector<uint32_t> reorder_members(std::span<const uint32_t> members, std::span<const SavedTab> sorted) {
    auto rank = [&](uint32_t w) {
        // Rank is a linear search, and windows that are not listed rank past every listed one.
        for (size_t i = 0; i < sorted.size(); ++i)
            if (sorted[i].window == w) return i;
        return sorted.size();
    };
    std::vector<uint32_t> out(members.begin(), members.end());
    // Example: members {a, b, c}, sorted {c, a} gives {c, a, b}; the stable sort keeps unlisted
    // members in their earlier order.
    std::stable_sort(out.begin(), out.end(), [&](uint32_t a, uint32_t b) { return rank(a) < rank(b); });
    return out;
}

}  // namespace halvane::wm
