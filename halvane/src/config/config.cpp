/*
 * Supplies the built-in values a Config starts from, plus the small computations made over a
 * resolved record. The constructor copies the constant key and chord tables into owned pairs and
 * builds a fresh mouse list, so later merges can edit them freely. The desktop helpers find the
 * trailing desktops that go unpublished: a desktop counts when it is hidden, or when its monitor
 * set is absent and no group is on it. usable_desktops subtracts that run from the count.
 * frame_bands feeds frame_inset, and menu_style lays the menu font over the title-bar style.
 */
#include "config/config.h"

#include <algorithm>
#include <array>

#include "common/numeric.h"

namespace halvane::config {

namespace {

using Pair = std::pair<std::string_view, std::string_view>;

// The declared size must equal the entry count: with fewer entries, the remaining pairs would be
// empty views, and clone_pairs would still copy them into Config::keys.
constexpr std::array<Pair, 30> BUILTIN_KEYS{{
    {"Super+Return", "spawn:xterm"},
    {"Super+Shift+q", "quit"},
    {"Super+Shift+c", "close"},
    {"Super+c", "center-both"},
    {"Super+Tab", "next-window"},
    {"Super+Shift+Tab", "prev-window"},
    {"Super+grave", "next-window:monitor"},
    {"Super+Shift+grave", "prev-window:monitor"},
    {"Super+Alt+Tab", "last-window"},
    {"Super+Right", "next-tab"},
    {"Super+Left", "prev-tab"},
    {"Super+Control+Right", "move-tab-right"},
    {"Super+Control+Left", "move-tab-left"},
    {"Super+Shift+Right", "desktop-next"},
    {"Super+Shift+Left", "desktop-prev"},
    {"Super+F1", "desktop:1"},
    {"Super+F2", "desktop:2"},
    {"Super+F3", "desktop:3"},
    {"Super+F4", "desktop:4"},
    {"Super+1", "move-to-desktop:1"},
    {"Super+2", "move-to-desktop:2"},
    {"Super+3", "move-to-desktop:3"},
    {"Super+4", "move-to-desktop:4"},
    {"Super+s", "shade"},
    {"Super+Shift+s", "toggle-sticky"},
    {"Super+f", "fullscreen"},
    {"Super+Shift+f", "movie"},
    {"Super+m", "maximize"},
    {"Super+n", "minimize"},
    {"Super+Shift+l", "lock-window"},
}};

// The same size rule as the key table holds here, for Config::chords.
constexpr std::array<Pair, 13> BUILTIN_CHORDS{{
    {"c", "close"},
    {"space", "center-both"},
    {"d", "detach"},
    {"p", "picture-in-picture"},
    {"r", "root-menu"},
    {"m", "window-menu"},
    {"w", "window-list"},
    {"s", "focus-slit:next"},
    {"g", "cancel"},
    {"Left", "move-left:5"},
    {"Right", "move-right:5"},
    {"Up", "move-up:5"},
    {"Down", "move-down:5"},
}};

// Builds a new vector on each call, so every Config owns its list. The title-bar and root entries
// carry 0 where the window entries carry Mod4.
std::vector<MouseBinding> builtin_mouse() {
    using K = MouseAction::Kind;
    using C = MouseContext;
    // The window bindings use Mod4 itself, not the configured mod-key.
    return {
        {MouseAction::of(K::Move), 0, C::Titlebar, 1},
        {MouseAction::of(K::Lower), 0, C::Titlebar, 2},
        {MouseAction::of(K::WindowMenu), 0, C::Titlebar, 3},
        {MouseAction::of(K::Move), 0x40, C::Window, 1},
        {MouseAction::of(K::Group), 0x40, C::Window, 2},
        {MouseAction::of(K::Resize), 0x40, C::Window, 3},
        {MouseAction::of(K::WindowList), 0, C::Root, 2},
        {MouseAction::of(K::RootMenu), 0, C::Root, 3},
    };
}

}  // namespace

// Reserves once, then copies each view into an owned string, so the result is independent of the
// constant tables.
BindingPairs clone_pairs(std::span<const std::pair<std::string_view, std::string_view>> pairs) {
    BindingPairs out;
    out.reserve(pairs.size());
    for (const auto& [a, b] : pairs) out.emplace_back(std::string(a), std::string(b));
    return out;
}

// Fields not named here keep their in-class defaults. The four slits are one per edge, each with
// its optional member left empty.
Config::Config()
    : menu{MenuItem{"Terminal", "xterm", {}, std::nullopt}},
      slits{{SlitEdge::Top, std::nullopt},
            {SlitEdge::Right, std::nullopt},
            {SlitEdge::Bottom, std::nullopt},
            {SlitEdge::Left, std::nullopt}},
      mouse(builtin_mouse()),
      keys(clone_pairs(BUILTIN_KEYS)),
      chords(clone_pairs(BUILTIN_CHORDS)) {}

// The first message becomes the whole text, and later ones follow "; ". For example, "a" then "b"
// gives "a; b". An empty first message still makes the optional present.
void Config::warn(std::optional<std::string>& warnings, std::string_view message) {
    if (!warnings) {
        warnings = std::string(message);
    } else {
        *warnings += "; ";
        *warnings += message;
    }
}

// A linear search; repeated entries in hidden change nothing.
bool desktop_is_hidden(uint64_t d, const DesktopLayout& layout) {
    return std::find(layout.hidden.begin(), layout.hidden.end(), d) != layout.hidden.end();
}

bool desktop_is_dormant(uint64_t d, const DesktopLayout& layout, const DesktopFacts& facts) {
    for (size_t i = 0; i < layout.monitor_sets.size(); ++i) {
        const auto& set = layout.monitor_sets[i];
        // The subtracting form of the range test cannot overflow the way first + count could. For
        // example, with first 4 and count 2, d = 5 gives 1 < 2, so d is inside. Only the first set
        // that holds d decides.
        if (d < set.first || d - set.first >= set.count) continue;
        bool present = i < facts.set_present.size() && facts.set_present[i];
        bool occupied = d < facts.occupied.size() && facts.occupied[d];
        return !present && !occupied;
    }
    // A desktop outside every monitor set is never dormant.
    return false;
}

uint64_t trailing_unpublished_desktops(uint64_t first, uint64_t end, const Config& config,
                                       const DesktopFacts& facts) {
    const auto& layout = config.desktops;
    uint64_t n = 0;
    // Walks down from end - 1 as d - 1, so the loop ends at first without wrapping when first is
    // 0. For example, with six desktops where 5 is hidden, 4 is dormant and 3 is neither, the
    // result is 2.
    for (uint64_t d = end; d > first; --d) {
        if (!desktop_is_hidden(d - 1, layout) && !desktop_is_dormant(d - 1, layout, facts)) break;
        ++n;
    }
    return n;
}

uint32_t Config::usable_desktops(const DesktopFacts& facts) const {
    uint64_t trailing = trailing_unpublished_desktops(0, desktops.count, *this, facts);
    uint64_t usable = sat_sub<uint64_t>(desktops.count, trailing);
    // When every desktop is unpublished, trailing equals the count and the subtraction gives 0;
    // the max then lifts this to 1, so at least one desktop is always published.
    return std::max<uint32_t>(sat_cast<uint32_t>(usable), 1);
}

FrameBands frame_bands(uint16_t titlebar_height, uint16_t border_width, const Grips& grips, bool titlebar_shown,
                       bool border_shown) {
    FrameBands b;
    // The top band exists only with a title bar: its height, one border width when borders show,
    // and another for a top grip. For example, 20 + 2 + 2 = 24. The additions saturate at the
    // uint16_t maximum.
    if (titlebar_shown) {
        b.top = titlebar_height;
        if (border_shown) {
            b.top = sat_add<uint16_t>(b.top, border_width);
            if (grips.top) b.top = sat_add<uint16_t>(b.top, border_width);
        }
    }
    // A bottom grip narrower than the border still takes the border width. For example, a border
    // of 2 with a grip of 8 gives 8.
    if (border_shown) b.bottom = grips.bottom ? std::max(border_width, grips.width) : border_width;
    return b;
}

FrameInset Config::frame_inset(uint16_t frame_height, bool titlebar_shown, bool border_shown) const {
    FrameBands b = frame_bands(titlebar.height, border_width, grips, titlebar_shown, border_shown);
    // Both subtractions saturate at 0, and the max raises the result to 1, so a frame shorter than
    // its bands still has a one-pixel client. For example, 100 - 22 - 8 = 70.
    uint16_t client = sat_sub<uint16_t>(sat_sub<uint16_t>(frame_height, b.top), b.bottom);
    return {std::max<uint16_t>(client, 1), b.top};
}

Titlebar menu_style(const Config& config) {
    Titlebar style = config.titlebar;
    // Only the menu fields that are set replace the copied title-bar values.
    if (config.menu_style.font_size) style.font_size = *config.menu_style.font_size;
    if (config.menu_style.font) style.font = *config.menu_style.font;
    return style;
}

}  // namespace halvane::config
