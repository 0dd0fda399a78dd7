/*
 * Converts a Fluxbox style's resources into the imported config's theme values, and notes in the
 * report what could not be carried over. convert_style reads the resources once, then sends every
 * colour through a local lambda that tries names in order with parse_color. parse_color accepts
 * #rgb and #rrggbb, X "rgb:" triples, and names from the system's X colour database, which is
 * loaded on first use. Title-bar colours go through title_bar, which picks between label and title
 * for each focus state; button images come from button_pixmap, and any other ".pixmap" resource
 * not tried is reported as skipped. Theme fields are written only when a value was read, so
 * existing values stand otherwise.
 */
#include "style.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <tuple>
#include <vector>

#include <fmt/format.h>

#include "common/file.h"
#include "common/utf8.h"
#include "text.h"

namespace halvane::import::style {

namespace {

// Where Debian's x11-common puts the X colour names.
constexpr const char* COLOR_DATABASES[] = {"/usr/share/X11/rgb.txt", "/etc/X11/rgb.txt"};

// Added to the report's notes once, at the end of convert_style, when the style has a
// background-pixmap or rootCommand resource.
constexpr std::string_view ROOT_NOTE =
    "Style sets a background image/rootCommand — Halvane doesn't paint the root; set a per-desktop background "
    "command in [[workspaces]] or run feh from your startup.";

bool is_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// The first resource of `names` that is present and converts.
template <class T, class F>
std::optional<T> first_of(const ResourceMap& map, std::initializer_list<std::string_view> names, F convert) {
    // Names are tried in the order given. A name that is present but whose value does not convert
    // falls through to the next, and the result is empty only when every one fails.
    for (std::string_view name : names)
        if (auto v = resource(map, name))
            if (auto r = convert(*v)) return r;
    return std::nullopt;
}


// A whole number from 0 to 65535, for heights and border widths; anything parse_unsigned rejects,
// or anything larger, is no number.
std::optional<uint16_t> number(std::string_view text) {
    if (auto n = parse_unsigned(text, UINT16_MAX)) return uint16_t(*n);
    return std::nullopt;
}

// A plain decimal number: digits with an optional fraction and exponent. Words
// such as "inf" or "nan", and sizes too large for a float, are no size at all.
std::optional<float> decimal(std::string_view text) {
    // Only a leading '+' is taken; a '-' fails the digit scan, so a negative size is no size.
    if (text.starts_with('+')) text.remove_prefix(1);
    size_t i = 0, digits = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
    }
    // digits counts both sides of the point, so "5." and ".5" pass while a bare "." does not.
    if (digits == 0) return std::nullopt;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        size_t exp = 0;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++exp;
        // An exponent marker needs at least one digit: "1e" and "1e-" are rejected here.
        if (exp == 0) return std::nullopt;
    }
    // Anything left over, such as "10pt", makes the whole text no size.
    if (i != text.size()) return std::nullopt;
    float v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // Example: "1e-60" underflows and gives 0, while "1e60" overflows and gives nothing.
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
    // The first ':' and all after it, such as ":bold", is cut before the size is sought. Example:
    // "Noto-Sans-9.5:bold" becomes "Noto-Sans-9.5", and the last dash splits it into family
    // "Noto-Sans" and size 9.5.
    value = utf8::trim(value.substr(0, value.find(':')));
    const size_t dash = value.rfind('-');
    if (dash == std::string_view::npos) return;
    auto size = decimal(utf8::trim(value.substr(dash + 1)));
    std::string_view family = utf8::trim(value.substr(0, dash));
    // A value without a dash, with no decimal after the last dash, or with nothing before it
    // leaves both theme fields as they were.
    if (!size || family.empty()) return;
    theme.font = std::string(family);
    theme.font_size = *size;
}

// A texture's colours: `to` is the gradient's far end, none for a solid one.
struct Face {
    std::optional<std::string> color, to;
};

// Whether two faces paint the same bar, top and bottom.
bool same_bar(const Face& a, const Face& b) {
    // A missing far end counts as the face's own colour, so a solid face and a gradient whose two
    // ends match compare equal. Both faces must have a colour; the only caller checks that first.
    return a.color == b.color && a.to.value_or(*a.color) == b.to.value_or(*b.color);
}

std::string shown(const Face& f) {
    // A gradient whose ends match prints as one colour, so the report reads as it would for a
    // solid face.
    return f.to && *f.to != *f.color ? fmt::format("{} → {}", *f.color, *f.to) : *f.color;
}

enum class Texture { Absent, ParentRelative, Solid, Gradient };

// Texture words are Fluxbox's, in any case ("Flat Gradient Vertical"); a
// texture without "gradient" is solid.
Texture texture(const ResourceMap& map, std::string_view name) {
    // Example: "Raised Gradient Diagonal" is a gradient and "Flat" is solid. "parentrelative" is
    // looked for first, so it wins over any other word in the value.
    auto value = resource(map, name);
    if (!value) return Texture::Absent;
    const std::string words = utf8::ascii_lower(*value);
    if (words.find("parentrelative") != std::string::npos) return Texture::ParentRelative;
    return words.find("gradient") != std::string::npos ? Texture::Gradient : Texture::Solid;
}

// The colours of the focused or unfocused title bar. Fluxbox paints the
// label, nearly all of the bar, over the title unless the label is
// ParentRelative: the label's colours where its texture is its own and its
// colour readable, else the title's. Where the two differ the report says
// which was taken.
template <class ColorOf>
Face title_bar(const ResourceMap& map, std::string_view state, const Face& title, ColorOf& color,
               ConversionReport& report) {
    // Any state other than "focused" reads the unfocus resources.
    const std::string_view word = state == "focused" ? "focus" : "unfocus";
    const std::string label = fmt::format("window.label.{}", word);
    const std::string title_name = fmt::format("window.title.{}", word);
    const Texture kind = texture(map, label);
    // Only a texture of its own lets the label's colours be taken; an absent or ParentRelative
    // label leaves the bar to the title.
    const bool own_texture = kind == Texture::Solid || kind == Texture::Gradient;
    Face own;
    if (own_texture) {
        own.color = color({label + ".color"});
        // A solid texture has no far end, whatever colorTo says.
        if (own.color && kind == Texture::Gradient) own.to = color({label + ".colorTo"});
    } else if (auto c = resource(map, label + ".color")) {
        // Unused, and read only to name it in the report.
        own.color = parse_color(*c);
        if (auto to = resource(map, label + ".colorTo"); own.color && to) own.to = parse_color(*to);
    }
    // A label with its own texture but an unreadable colour still falls back to the title; the
    // color callback has already reported that colour as dropped.
    const bool taken = own_texture && own.color;
    // No note is written when either side lacks a colour, or when both paint the same bar, e.g. a
    // Solid label #222222 against a title gradient #222222 → #222222.
    if (own.color && title.color && !same_bar(own, title)) {
        const std::string why = taken ? "Fluxbox paints the label, nearly all of the bar, over the title"
                                : kind == Texture::ParentRelative
                                    ? fmt::format("{} is ParentRelative, so the title shows through it", label)
                                    : fmt::format("the style gives {} no texture", label);
        // The tuple puts the chosen face and its name before the other, so one format string
        // serves both outcomes.
        const auto& [used, used_name, left, left_name] =
            taken ? std::tuple(own, label, title, title_name) : std::tuple(title, title_name, own, label);
        report.notes.push_back(fmt::format("style: the {} title bar takes the colours of {} ({}) over those of {} "
                                           "({}) — {}",
                                           state, used_name, shown(used), left_name, shown(left), why));
    }
    return taken ? own : title;
}

struct Button {
    std::string_view word;     // in the resource names
    std::string_view written;  // under [titlebar.buttons]
};
// Array order is the order in which found buttons are appended to the theme's button list; iconify
// and menuicon are renamed on the way.
constexpr Button BUTTONS[] = {{"close", "close"},  {"maximize", "maximize"}, {"iconify", "minimize"},
                              {"stick", "stick"},  {"shade", "shade"},       {"menuicon", "menu"}};

}  // namespace

namespace {

// A colour name as X looks it up: case and spaces do not count.
std::string name_key(std::string_view name) {
    // Example: "Light Blue" and "lightblue" both give the key "lightblue".
    std::string key;
    for (char c : name)
        if (c != ' ' && c != '\t') key += utf8::ascii_lower(c);
    return key;
}

// The X colour database the system ships: "R G B<tab>name" lines, "!" comments.
std::map<std::string, uint32_t> read_color_database() {
    std::map<std::string, uint32_t> names;
    // Only the first file that can be read is used: the break at the end of the loop body stops
    // there, while a missing file moves on to the next path.
    for (const char* path : COLOR_DATABASES) {
        auto bytes = read_regular_file(path, MAX_CONFIG_FILE_SIZE);
        if (!bytes) continue;
        // A line must hold three numbers from 0 to 255, each shifted into the next byte, and the
        // rest of the line is the name: "255 128 0  Some Name" gives key "somename" and 0xff8000.
        for (std::string_view line : trimmed_lines(*bytes)) {
            if (line.empty() || line.starts_with('!')) continue;
            uint32_t rgb = 0;
            bool whole = true;
            for (int i = 0; i < 3 && whole; ++i) {
                auto n = parse_unsigned(first_word(line), 255);
                whole = n.has_value();
                rgb = rgb << 8 | uint32_t(n.value_or(0));
                line = after_first_word(line);
            }
            // A line with a non-number, a value over 255 or no name adds nothing; try_emplace
            // keeps the first line of a repeated name.
            if (whole && !line.empty()) names.try_emplace(name_key(line), rgb);
        }
        break;
    }
    return names;
}

std::optional<uint32_t> named_color(std::string_view name) {
    // The database is read once, on the first lookup, and kept for the life of the program; with
    // no readable file, no name resolves.
    static const std::map<std::string, uint32_t> database = read_color_database();
    auto it = database.find(name_key(name));
    if (it == database.end()) return std::nullopt;
    return it->second;
}

// "rgb:R/G/B" with 1 to 4 hex digits a channel, each scaled to 8 bits as X
// scales it ("rgb:f/8/0" is #ff8800).
std::optional<uint32_t> rgb_color(std::string_view text) {
    if (text.size() < 4 || !utf8::eq_ignore_ascii_case(text.substr(0, 4), "rgb:")) return std::nullopt;
    text.remove_prefix(4);
    uint32_t rgb = 0;
    for (int i = 0; i < 3; ++i) {
        // The first two channels end at a '/' and the third runs to the end of the text, so
        // anything after it fails the hex check.
        const size_t end = i < 2 ? text.find('/') : text.size();
        if (end == std::string_view::npos) return std::nullopt;
        const std::string_view digits = text.substr(0, end);
        if (digits.empty() || digits.size() > 4 || !std::all_of(digits.begin(), digits.end(), is_hex))
            return std::nullopt;
        uint32_t v = 0;
        std::from_chars(digits.data(), digits.data() + digits.size(), v, 16);
        // Each channel is scaled from its own range to 0–255 with rounding: for "8" max is 15 and
        // (8·255 + 7) / 15 = 136 = 0x88; "f" gives 255 and "0" gives 0.
        const uint32_t max = (1u << (4 * digits.size())) - 1;
        rgb = rgb << 8 | (v * 255 + max / 2) / max;
        // After the third channel end is the size itself, and the min keeps the cut inside the
        // view.
        text.remove_prefix(std::min(end + 1, text.size()));
    }
    return rgb;
}

}  // namespace

std::optional<std::string> parse_color(std::string_view text) {
    text = utf8::trim(text);
    // Text not starting with '#' tries "rgb:" first, then the X name lookup; either way the result
    // is lowercase #rrggbb.
    if (!text.starts_with('#')) {
        auto rgb = rgb_color(text);
        if (!rgb) rgb = named_color(text);
        if (!rgb) return std::nullopt;
        return fmt::format("#{:06x}", *rgb);
    }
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
    // Only the first word of the value is the file name.
    std::string_view file = first_word(*value);
    if (file.empty()) return std::nullopt;
    // The suffix check ignores case, so "close.PNG" counts.
    const bool png = file.size() >= 4 && utf8::eq_ignore_ascii_case(file.substr(file.size() - 4), ".png");
    if (!png) {
        report.skipped.push_back(fmt::format(
            "style: {} button pixmap '{}' is not a PNG — Halvane decodes PNG only; dropped", button, file));
        return std::nullopt;
    }
    // An absolute path, or any path when the style's directory is unknown, is returned as written.
    // Otherwise "close.png" under "styles/Foo" becomes "styles/Foo/close.png", with no second
    // slash when the directory already ends in one.
    if (file.starts_with('/') || !style_dir) return std::string(file);
    if (style_dir->empty() || style_dir->ends_with('/')) return *style_dir + std::string(file);
    return *style_dir + "/" + std::string(file);
}

void convert_style(std::string_view style_text, const std::optional<std::string>& style_dir, ImportedConfig& config,
                   ConversionReport& report) {
    const ResourceMap map = read_resources(style_text);
    ThemeValues& t = config.theme;
    // A colour resource read and not understood is named once, even when a
    // second resource stands in for it.
    std::vector<std::string> unread;
    // Returns the first colour that parses. The unread list matters because one name can be asked
    // for twice (window.title.focus.colorTo feeds both the focused bar and the focused border),
    // and its bad value should be reported once.
    auto color = [&](std::initializer_list<std::string_view> names) -> std::optional<std::string> {
        for (std::string_view name : names) {
            auto value = resource(map, name);
            if (!value) continue;
            if (auto c = parse_color(*value)) return c;
            if (std::find(unread.begin(), unread.end(), name) != unread.end()) continue;
            unread.emplace_back(name);
            report.skipped.push_back(fmt::format("style: colour '{}' of {} not understood — dropped", *value, name));
        }
        return std::nullopt;
    };
    // Writes only a value that is present, so a resource the style lacks leaves the theme's
    // existing value in place.
    auto set = [](auto& field, auto value) {
        if (value) field = std::move(value);
    };
    Face title_focus, title_unfocus;
    title_focus.color = color({"window.title.focus.color"});
    title_unfocus.color = color({"window.title.unfocus.color"});
    title_focus.to = color({"window.title.focus.colorTo"});
    title_unfocus.to = color({"window.title.unfocus.colorTo"});
    // Each pass fills one focus state's background colour pair from the face that title_bar
    // chooses.
    for (auto [state, title, bg, bg_to] : {std::tuple{"focused", &title_focus, &t.bg_focused, &t.bg_focused_to},
                                           std::tuple{"unfocused", &title_unfocus, &t.bg, &t.bg_to}}) {
        Face bar = title_bar(map, state, *title, color, report);
        set(*bg, std::move(bar.color));
        set(*bg_to, std::move(bar.to));
    }
    set(t.fg, color({"window.label.focus.textColor", "window.label.unfocus.textColor"}));
    set(t.fg_unfocused, color({"window.label.unfocus.textColor"}));
    set(t.height, first_of<uint16_t>(map, {"window.title.height"}, number));
    // The font is left alone unless read_font finds both a family and a size.
    if (auto v = resource(map, "window.font")) read_font(*v, t);
    set(t.border_width, first_of<uint16_t>(map, {"window.borderWidth"}, number));
    set(t.border_color, color({"window.borderColor"}));
    set(t.border_color_focused, color({"window.title.focus.colorTo", "window.title.focus.color"}));

    std::vector<std::string> looked_up;  // image resources read above, reported when not taken
    // Records every name tried, whether or not it held a usable PNG, so the scan below does not
    // report it a second time.
    auto lookup = [&](std::string_view word, std::string_view kind) {
        looked_up.push_back(fmt::format("window.{}.{}", word, kind));
        return button_pixmap(map, word, kind, style_dir, report);
    };
    for (const Button& b : BUTTONS) {
        // A button is taken only with a base image, from pixmap or else unfocus.pixmap; its focus
        // and pressed images are optional. A button with no base image never tries those two
        // names, so the scan below reports them.
        auto image = lookup(b.word, "pixmap");
        if (!image) image = lookup(b.word, "unfocus.pixmap");
        if (!image) continue;
        auto focus = lookup(b.word, "focus.pixmap");
        auto pressed = lookup(b.word, "pressed.pixmap");
        t.buttons.push_back(ButtonImages{std::string(b.written), *image, std::move(focus), std::move(pressed)});
    }
    for (const auto& [name, value] : map) {
        // Any other resource ending in ".pixmap", in any case, and not tried above is reported as
        // not carried over.
        const bool image = name.size() > 7 && utf8::eq_ignore_ascii_case(std::string_view(name).substr(name.size() - 7), ".pixmap");
        if (!image || !resource(map, name) || std::find(looked_up.begin(), looked_up.end(), name) != looked_up.end())
            continue;
        report.skipped.push_back(fmt::format("style: image '{}' of {} not carried over", first_word(value), name));
    }

    if (resource(map, "background-pixmap") || resource(map, "rootCommand")) report.notes.emplace_back(ROOT_NOTE);
}

}  // namespace halvane::import::style
