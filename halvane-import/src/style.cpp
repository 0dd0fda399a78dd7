#include "style.h"

#include <algorithm>
#include <charconv>
#include <vector>
#include <cmath>

#include <fmt/format.h>

#include "common/utf8.h"
#include "text.h"

namespace halvane::import::style {

namespace {

constexpr std::string_view ROOT_NOTE =
    "Style sets a background image/rootCommand — Halvane doesn't paint the root; set a per-desktop background "
    "command in [[workspaces]] or run feh from your startup.";

bool is_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// The first resource of `names` that is present and converts.
template <class T, class F>
std::optional<T> first_of(const ResourceMap& map, std::initializer_list<std::string_view> names, F convert) {
    for (std::string_view name : names)
        if (auto v = resource(map, name))
            if (auto r = convert(*v)) return r;
    return std::nullopt;
}

std::optional<std::string> color(const ResourceMap& map, std::initializer_list<std::string_view> names) {
    return first_of<std::string>(map, names, parse_color);
}

std::optional<uint16_t> number(std::string_view text) {
    if (auto n = parse_unsigned(text, UINT16_MAX)) return uint16_t(*n);
    return std::nullopt;
}

// A plain decimal number: digits with an optional fraction and exponent. Words
// such as "inf" or "nan", and sizes too large for a float, are no size at all.
std::optional<float> decimal(std::string_view text) {
    if (text.starts_with('+')) text.remove_prefix(1);
    size_t i = 0, digits = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
    }
    if (digits == 0) return std::nullopt;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        size_t exp = 0;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++exp;
        if (exp == 0) return std::nullopt;
    }
    if (i != text.size()) return std::nullopt;
    float v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec == std::errc::result_out_of_range) {
        // Underflow reads as zero; overflow is no size.
        if (text.find_first_of("eE") != std::string_view::npos && text[text.find_first_of("eE") + 1] == '-')
            return 0.0f;
        return std::nullopt;
    }
    if (ec != std::errc() || !std::isfinite(v)) return std::nullopt;
    return v;
}

void read_font(std::string_view value, ThemeValues& theme) {
    value = utf8::trim(value.substr(0, value.find(':')));
    const size_t dash = value.rfind('-');
    if (dash == std::string_view::npos) return;
    auto size = decimal(utf8::trim(value.substr(dash + 1)));
    std::string_view family = utf8::trim(value.substr(0, dash));
    if (!size || family.empty()) return;
    theme.font = std::string(family);
    theme.font_size = *size;
}

struct Button {
    std::string_view word;     // in the resource names
    std::string_view written;  // under [titlebar.buttons]
};
constexpr Button BUTTONS[] = {{"close", "close"},  {"maximize", "maximize"}, {"iconify", "minimize"},
                              {"stick", "stick"},  {"shade", "shade"},       {"menuicon", "menu"}};

}  // namespace

std::optional<std::string> parse_color(std::string_view text) {
    text = utf8::trim(text);
    if (!text.starts_with('#')) return std::nullopt;
    size_t n = 1;
    while (n < text.size() && is_hex(text[n])) ++n;
    const std::string digits = utf8::ascii_lower(text.substr(1, n - 1));
    if (digits.size() == 6) return "#" + digits;
    if (digits.size() == 3)
        return fmt::format("#{0}{0}{1}{1}{2}{2}", digits[0], digits[1], digits[2]);
    return std::nullopt;
}

std::optional<std::string> button_pixmap(const ResourceMap& map, std::string_view button, std::string_view kind,
                                         const std::optional<std::string>& style_dir, ConversionReport& report) {
    auto value = resource(map, fmt::format("window.{}.{}", button, kind));
    if (!value) return std::nullopt;
    std::string_view file = first_word(*value);
    if (file.empty()) return std::nullopt;
    const bool png = file.size() >= 4 && utf8::eq_ignore_ascii_case(file.substr(file.size() - 4), ".png");
    if (!png) {
        report.skipped.push_back(fmt::format(
            "style: {} button pixmap '{}' is not a PNG — Halvane decodes PNG only; dropped", button, file));
        return std::nullopt;
    }
    if (file.starts_with('/') || !style_dir) return std::string(file);
    if (style_dir->empty() || style_dir->ends_with('/')) return *style_dir + std::string(file);
    return *style_dir + "/" + std::string(file);
}

void convert_style(std::string_view style_text, const std::optional<std::string>& style_dir, ImportedConfig& config,
                   ConversionReport& report) {
    const ResourceMap map = read_resources(style_text);
    ThemeValues& t = config.theme;
    auto set = [](auto& field, auto value) {
        if (value) field = std::move(value);
    };
    set(t.bg_focused, color(map, {"window.title.focus.color"}));
    set(t.bg, color(map, {"window.title.unfocus.color"}));
    set(t.bg_focused_to, color(map, {"window.title.focus.colorTo"}));
    set(t.bg_to, color(map, {"window.title.unfocus.colorTo"}));
    set(t.fg, color(map, {"window.label.focus.textColor", "window.label.unfocus.textColor"}));
    set(t.height, first_of<uint16_t>(map, {"window.title.height"}, number));
    if (auto v = resource(map, "window.font")) read_font(*v, t);
    set(t.border_width, first_of<uint16_t>(map, {"window.borderWidth"}, number));
    set(t.border_color, color(map, {"window.borderColor"}));
    set(t.border_color_focused, color(map, {"window.title.focus.colorTo", "window.title.focus.color"}));

    std::vector<std::string> looked_up;  // image resources read above, reported when not taken
    auto lookup = [&](std::string_view word, std::string_view kind) {
        looked_up.push_back(fmt::format("window.{}.{}", word, kind));
        return button_pixmap(map, word, kind, style_dir, report);
    };
    for (const Button& b : BUTTONS) {
        auto image = lookup(b.word, "pixmap");
        if (!image) image = lookup(b.word, "unfocus.pixmap");
        if (!image) continue;
        auto focus = lookup(b.word, "focus.pixmap");
        auto pressed = lookup(b.word, "pressed.pixmap");
        t.buttons.push_back(ButtonImages{std::string(b.written), *image, std::move(focus), std::move(pressed)});
    }
    for (const auto& [name, value] : map) {
        const bool image = name.size() > 7 && utf8::eq_ignore_ascii_case(std::string_view(name).substr(name.size() - 7), ".pixmap");
        if (!image || !resource(map, name) || std::find(looked_up.begin(), looked_up.end(), name) != looked_up.end())
            continue;
        report.skipped.push_back(fmt::format("style: image '{}' of {} not carried over", first_word(value), name));
    }

    if (resource(map, "background-pixmap") || resource(map, "rootCommand")) report.notes.emplace_back(ROOT_NOTE);
}

}  // namespace halvane::import::style
