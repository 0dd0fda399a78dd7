#pragma once
// Value types shared by the configuration schema, the resolved configuration and
// the painters: the six enumerated settings, button kinds, font lists, slit specs
// and the resolved title-bar style.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace halvane::config {

// The enumerated settings. Their file words are matched exactly (case-sensitive)
// by the schema reader (config/read.cpp holds their words).
enum class FocusModel : uint8_t { Click, Sloppy, FollowsMouse };
enum class Placement : uint8_t { Center, Cascade, None };
enum class TabClick : uint8_t { FocusAndTab, KeepTab };
enum class AutoGroup : uint8_t { Off, SameClass, All };
enum class TabUnfocused : uint8_t { Equal, ActiveHalf };

// Fullscreen mode: Cover (the whole monitor above the slits; also spelled "movie")
// or Fill (the area the slits leave free). A group without a mode is not fullscreen.
struct FullscreenMode {
    enum Value : uint8_t { Cover = 0, Fill = 1 };
    Value value = Cover;

    constexpr FullscreenMode() = default;
    constexpr FullscreenMode(Value v) : value(v) {}
    // Compared and ordered through Value.
    constexpr operator Value() const { return value; }

    // The word of a window rule: ASCII case-insensitive "cover"/"movie" or "fill",
    // not trimmed; anything else gives nothing.
    static std::optional<FullscreenMode> parse_word(std::string_view word);
    // Debug form: "Cover" or "Fill".
    std::string_view fmt() const { return value == Cover ? "Cover" : "Fill"; }
};

// Title-bar button kinds, in their fixed numbering.
struct ButtonKind {
    enum Value : uint8_t { Close = 0, Maximize = 1, Minimize = 2, Shade = 3, Stick = 4, Menu = 5 };
    Value value = Close;

    constexpr ButtonKind() = default;
    constexpr ButtonKind(Value v) : value(v) {}
    // Compared and ordered through Value (so it can key a std::map).
    constexpr operator Value() const { return value; }

    // A button word, ASCII case-insensitive and not trimmed: "close"; "maximize",
    // "maximise"; "minimize", "minimise", "iconify"; "shade"; "stick", "sticky";
    // "menu". Any other word (the empty one included) gives nothing.
    static std::optional<ButtonKind> parse(std::string_view word);
};

// A font value as a file gives it (one family name or a list), always held as
// the list of names in order.
using OneOrMany = std::vector<std::string>;

// Slit edges, in this order.
enum class SlitEdge : uint8_t { Top = 0, Bottom = 1, Left = 2, Right = 3 };

// One configured slit: its edge and an optional fixed thickness (never below 8).
struct SlitSpec {
    SlitEdge edge = SlitEdge::Right;
    std::optional<uint16_t> size;
    friend bool operator==(const SlitSpec&, const SlitSpec&) = default;
};

// Images of one title-bar button kind.
struct ButtonImages {
    std::string image;
    std::optional<std::string> focus;
    std::optional<std::string> pressed;
    friend bool operator==(const ButtonImages&, const ButtonImages&) = default;
};

// The resolved title-bar style. A default-constructed value is the built-in style.
struct Titlebar {
    std::vector<std::string> font{"sans-serif"};
    std::vector<ButtonKind> left;
    // Drawn left to right, so close ends up rightmost.
    std::vector<ButtonKind> right{ButtonKind::Minimize, ButtonKind::Maximize, ButtonKind::Close};
    uint32_t bg = 0x333333;
    uint32_t bg_focused = 0x4488cc;
    uint32_t fg = 0xeeeeee;
    std::optional<uint32_t> bg_to;
    std::optional<uint32_t> bg_focused_to;
    std::optional<uint32_t> fg_unfocused;
    float font_size = 11.0f;
    float tab_dim = 0.55f;
    float tab_dim_focused = 1.0f;
    uint16_t height = 20;
    uint16_t tab_min_width = 0;
    TabUnfocused tab_unfocused = TabUnfocused::Equal;
    std::map<ButtonKind, ButtonImages> buttons;

    // The built-in style (the same as `Titlebar{}`).
    static Titlebar make_default() { return Titlebar{}; }
    friend bool operator==(const Titlebar&, const Titlebar&) = default;
};

}  // namespace halvane::config
