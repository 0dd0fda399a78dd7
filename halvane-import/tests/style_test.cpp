/*
 * Tests the style importer: parse_color on each colour form, and convert_style reading a Fluxbox
 * style's resources into ThemeValues, report notes and skipped entries. Each test builds style
 * text, runs it through the local convert helper, and compares theme fields and report lists
 * exactly, so both order and count matter. The cases cover which of the title or label resources
 * supplies the title bar colours, where the focused border colour comes from, title height and
 * font parsing, button pixmaps joined to the style's directory, images the theme does not take,
 * and the note about painting the root window.
 */
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "style.h"

using namespace halvane::import;

namespace {

// Keeps the filled config and the report together so that each assertion can read either one from
// a single conversion.
struct Converted {
    ImportedConfig config;
    ConversionReport report;
};

// dir is the style's directory; button pixmap names are joined onto it, so "max.png" with
// "/home/u/styles" becomes "/home/u/styles/max.png". Left empty, names stay as written.
Converted convert(std::string_view text, std::optional<std::string> dir = std::nullopt) {
    Converted c;
    style::convert_style(text, dir, c.config, c.report);
    return c;
}

}  // namespace

// Every form Fluxbox styles write; the names come from the system's X colour database.
TEST(ImportStyle, Colors) {
    // Expected results are lowercase #rrggbb. Short hex doubles each digit ("#ABC" to #aabbcc),
    // and each rgb: field keeps its leading byte ("fff/000/800" gives ff, 00, 80; a single digit
    // "1" doubles to 11). Five-digit fields, wrong field counts, empty fields, non-hex digits and
    // rgbi: are all rejected.
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"#ABC", "#aabbcc"},
        {" #12ab34 ", "#12ab34"},
        {"#abcxyz", "#aabbcc"},
        {"#12345", std::nullopt},
        {"#1234567", std::nullopt},
        {"#", std::nullopt},
        {"rgb:1/2/3", "#112233"},
        {"rgb:6/6/54", "#666654"},
        {"rgb:80/84/88", "#808488"},
        {"RGB:D9/D9/D9", "#d9d9d9"},
        {"rgb:fff/000/800", "#ff0080"},
        {"rgb:ffff/0/8080", "#ff0080"},
        {"rgb:12345/0/0", std::nullopt},
        {"rgb:1/2", std::nullopt},
        {"rgb:1/2/3/4", std::nullopt},
        {"rgb:/1/2", std::nullopt},
        {"rgb:1/2/g", std::nullopt},
        {"white", "#ffffff"},
        {"black", "#000000"},
        {"grey20", "#333333"},
        {"Dark Slate Gray", "#2f4f4f"},
        {"darkslategray", "#2f4f4f"},
        {"no-such-colour", std::nullopt},
        {"rgbi:0.5/0.5/0.5", std::nullopt},
    };
    // parse_color is called directly, without a resource map; the input is streamed on failure to
    // show which case broke.
    for (const auto& [text, want] : cases) EXPECT_EQ(style::parse_color(text), want) << text;
}

// A colour that cannot be read is named with its resource, once.
TEST(ImportStyle, UnreadableColorsAreReported) {
    // Of the four values, two cannot be read, and each is expected exactly once in skipped, in
    // resource order, with its resource name.
    auto c = convert(
        "window.title.focus.color: #224466\n"
        "window.title.focus.colorTo: rgbi:0.5/0.5/0.5\n"
        "window.label.focus.textColor: bright\n"
        "window.label.unfocus.textColor: white\n");
    // The unreadable colorTo leaves the far end unset, so the focused border falls back to the
    // near colour #224466.
    EXPECT_EQ(c.config.theme.bg_focused_to, std::nullopt);
    EXPECT_EQ(c.config.theme.border_color_focused, "#224466");
    EXPECT_EQ(c.config.theme.fg, "#ffffff");
    EXPECT_EQ(c.config.theme.fg_unfocused, "#ffffff");
    EXPECT_EQ(c.report.skipped,
              (std::vector<std::string>{
                  "style: colour 'rgbi:0.5/0.5/0.5' of window.title.focus.colorTo not understood — dropped",
                  "style: colour 'bright' of window.label.focus.textColor not understood — dropped",
              }));
}

// A style with no label texture: title colours go straight to bg fields, while "+3" for the border
// width shows that a leading plus is accepted.
TEST(ImportStyle, TitleAndBorderValues) {
    auto c = convert(
        "window.title.focus.color: #224466\n"
        "window.title.unfocus.color: #111\n"
        "window.title.unfocus.colorTo: #222\n"
        "window.label.focus.textColor: black\n"
        "window.label.unfocus.textColor: #fff\n"
        "window.borderWidth: +3\n"
        "window.borderColor: #abcdef\n");
    const ThemeValues& t = c.config.theme;
    EXPECT_EQ(t.bg_focused, "#224466");
    EXPECT_EQ(t.border_color_focused, "#224466");
    EXPECT_EQ(t.bg, "#111111");
    EXPECT_EQ(t.bg_to, "#222222");
    EXPECT_EQ(t.bg_focused_to, std::nullopt);
    EXPECT_EQ(t.fg, "#000000");
    EXPECT_EQ(t.fg_unfocused, "#ffffff");
    EXPECT_EQ(t.border_width, 3);
    EXPECT_EQ(t.border_color, "#abcdef");
    // A fully readable style yields no notes and nothing skipped.
    EXPECT_TRUE(c.report.notes.empty());
    EXPECT_TRUE(c.report.skipped.empty());

    EXPECT_EQ(convert("window.title.focus.color: #224466\nwindow.title.focus.colorTo: #000000")
                  .config.theme.border_color_focused,
              "#000000");
    // A far end that is no colour falls back to the focused colour.
    EXPECT_EQ(convert("window.title.focus.color: #224466\nwindow.title.focus.colorTo: #12345")
                  .config.theme.border_color_focused,
              "#224466");
    // No wildcard resolution.
    EXPECT_EQ(convert("*.font: sans-8").config.theme.font, std::nullopt);
}

// The title bar takes the label's colours where the label has a texture and a
// readable colour of its own, else the title's; the report names the one
// taken where they differ. Each case is the focused face; the unfocused one
// follows the same rule from its own resources.
TEST(ImportStyle, TitleBarTakesTheLabelsOwnColours) {
    // Every case shares this title, a #171717 to #000000 gradient, so the focused border is
    // expected to be #000000 throughout the loop.
    const std::string title = "window.title.focus: flat gradient vertical\n"
                              "window.title.focus.color: #171717\n"
                              "window.title.focus.colorTo: #000000\n";
    // label is appended after the title text; bg and bg_to are the expected focused colours, and
    // skipped defaults to empty so that most cases need not state it.
    struct Case {
        const char* name;
        std::string label;  // the style's window.label.focus lines
        std::optional<std::string> bg, bg_to;
        std::vector<std::string> notes;
        std::vector<std::string> skipped = {};
    };
    // The {} is filled through fmt::runtime with the label's colour, or with "near → far" when it
    // has a readable far end.
    const std::string label_taken =
        "style: the focused title bar takes the colours of window.label.focus ({}) over those of window.title.focus "
        "(#171717 → #000000) — Fluxbox paints the label, nearly all of the bar, over the title";
    // Used where the label has a colour but no texture, or the texture value "#", so the title's
    // colours win.
    const std::string no_texture =
        "style: the focused title bar takes the colours of window.title.focus (#171717 → #000000) over those of "
        "window.label.focus (#895d52) — the style gives window.label.focus no texture";
    // The cases show that a label colour is taken only when its texture is neither missing nor
    // ParentRelative and its colour is readable. A solid texture drops colorTo, and matching
    // colours produce no note.
    const Case cases[] = {
        {"solid", "window.label.focus: flat\nwindow.label.focus.color: #895D52\n", "#895d52", std::nullopt,
         {fmt::format(fmt::runtime(label_taken), "#895d52")}},
        {"solid, its colorTo unused as Fluxbox leaves it",
         "window.label.focus: Flat Solid\nwindow.label.focus.color: #895d52\nwindow.label.focus.colorTo: #ffffff\n",
         "#895d52", std::nullopt, {fmt::format(fmt::runtime(label_taken), "#895d52")}},
        {"gradient", "window.label.focus: Raised Gradient Diagonal\nwindow.label.focus.color: rgb:8/8/7\n"
                     "window.label.focus.colorTo: rgb:f/f/d\n",
         "#888877", "#ffffdd", {fmt::format(fmt::runtime(label_taken), "#888877 → #ffffdd")}},
        {"gradient without a far end", "window.label.focus: gradient\nwindow.label.focus.color: grey20\n", "#333333",
         std::nullopt, {fmt::format(fmt::runtime(label_taken), "#333333")}},
        {"gradient with an unreadable far end",
         "window.label.focus: gradient\nwindow.label.focus.color: #333\nwindow.label.focus.colorTo: #12345\n",
         "#333333", std::nullopt, {fmt::format(fmt::runtime(label_taken), "#333333")},
         {"style: colour '#12345' of window.label.focus.colorTo not understood — dropped"}},
        {"the same colours as the title", "window.label.focus: flat gradient\nwindow.label.focus.color: #171717\n"
                                          "window.label.focus.colorTo: #000000\n",
         "#171717", "#000000", {}},
        {"ParentRelative", "window.label.focus: parentrelative\nwindow.label.focus.color: #\n"
                           "window.label.focus.colorTo: #\n",
         "#171717", "#000000", {}},
        {"ParentRelative with a colour of its own",
         "window.label.focus: Flat ParentRelative\nwindow.label.focus.color: #895d52\n", "#171717", "#000000",
         {"style: the focused title bar takes the colours of window.title.focus (#171717 → #000000) over those of "
          "window.label.focus (#895d52) — window.label.focus is ParentRelative, so the title shows through it"}},
        {"no texture", "window.label.focus.color: #895d52\n", "#171717", "#000000", {no_texture}},
        {"texture \"#\"", "window.label.focus: #\nwindow.label.focus.color: #895d52\n", "#171717", "#000000",
         {no_texture}},
        {"no colour", "window.label.focus: flat\n", "#171717", "#000000", {}},
        {"colour \"#\"", "window.label.focus: flat\nwindow.label.focus.color: #\n"
                         "window.label.focus.colorTo: #895d52\n",
         "#171717", "#000000", {}},
        {"an unreadable colour", "window.label.focus: flat gradient\nwindow.label.focus.color: brownish\n"
                                 "window.label.focus.colorTo: #895d52\n",
         "#171717", "#000000", {}, {"style: colour 'brownish' of window.label.focus.color not understood — dropped"}},
        {"wildcards are not resolved", "window.*.focus: flat\n*.color: #895d52\nwindow.label.*.color: #895d52\n",
         "#171717", "#000000", {}},
    };
    // Each case is the shared title followed by the case's label lines, all focused resources.
    for (const Case& c : cases) {
        auto r = convert(title + c.label);
        EXPECT_EQ(r.config.theme.bg_focused, c.bg) << c.name;
        EXPECT_EQ(r.config.theme.bg_focused_to, c.bg_to) << c.name;
        EXPECT_EQ(r.report.notes, c.notes) << c.name;
        EXPECT_EQ(r.report.skipped, c.skipped) << c.name;
        // The border and the text keep their own resources.
        EXPECT_EQ(r.config.theme.border_color_focused, "#000000") << c.name;
        // No unfocused resource is given, so bg stays unset; the focused face's choice does not
        // spill over to the unfocused one.
        EXPECT_EQ(r.config.theme.bg, std::nullopt) << c.name;
    }

    // A label colour with no title colour to differ from: taken, nothing to report.
    auto lone = convert("window.label.unfocus: flat\nwindow.label.unfocus.color: #583b35\n"
                        "window.label.unfocus.textColor: #6f6f6f\n");
    // With no title colour to compare against, the label colour is taken silently and its
    // textColor still fills fg_unfocused.
    EXPECT_EQ(lone.config.theme.bg, "#583b35");
    EXPECT_EQ(lone.config.theme.bg_to, std::nullopt);
    EXPECT_EQ(lone.config.theme.fg_unfocused, "#6f6f6f");
    // Only unfocused resources are present, so nothing focused is set.
    EXPECT_EQ(lone.config.theme.bg_focused, std::nullopt);
    EXPECT_TRUE(lone.report.notes.empty());

    // Each face by its own label: a ParentRelative focused label beside an
    // unfocused one of its own.
    auto both = convert("window.title.focus.color: #1f1f1f\nwindow.title.focus.colorTo: #505050\n"
                        "window.title.unfocus.color: #2b2b2b\nwindow.title.unfocus.colorTo: #383838\n"
                        "window.label.focus: parentrelative\n"
                        "window.label.unfocus: sunken gradient vertical\nwindow.label.unfocus.color: #583b35\n"
                        "window.label.unfocus.colorTo: #6f6f6f\n");
    // Compares all four background fields in one assertion, so a mismatch shows which face went
    // wrong.
    const ThemeValues& t = both.config.theme;
    EXPECT_EQ(std::tuple(t.bg_focused, t.bg_focused_to, t.bg, t.bg_to),
              std::tuple(std::optional<std::string>("#1f1f1f"), std::optional<std::string>("#505050"),
                         std::optional<std::string>("#583b35"), std::optional<std::string>("#6f6f6f")));
    // Only the unfocused face is reported: the focused label is ParentRelative with no colour of
    // its own, which falls back to the title without a note.
    EXPECT_EQ(both.report.notes,
              std::vector<std::string>{
                  "style: the unfocused title bar takes the colours of window.label.unfocus (#583b35 → #6f6f6f) over "
                  "those of window.title.unfocus (#2b2b2b → #383838) — Fluxbox paints the label, nearly all of the "
                  "bar, over the title"});
}

TEST(ImportStyle, Height) {
    // A leading plus is accepted, while a negative value, a unit suffix, or a value above 65535
    // (too large for uint16_t) each leave the height unset.
    const std::pair<const char*, std::optional<uint16_t>> cases[] = {
        {"0", 0}, {"+20", 20}, {"-1", std::nullopt}, {"18px", std::nullopt}, {"70000", std::nullopt}};
    for (const auto& [text, want] : cases)
        EXPECT_EQ(convert(std::string("window.title.height: ") + text).config.theme.height, want) << text;
}

// Font values split into a family name and a size at the last hyphen, with spaces trimmed around
// the size and anything after ':' ignored.
TEST(ImportStyle, Fonts) {
    struct Case {
        const char* value;
        std::optional<std::string> font;
        std::optional<float> size;
    };
    // "Bitstream Vera-Sans - 9.3 :antialias=true" keeps its inner hyphen in the name and reads 9.3
    // as the size. No size, an empty name, a non-numeric, infinite or out-of-float-range size, or
    // an empty size leave both fields unset.
    const Case cases[] = {
        {"sans-8", "sans", 8.0f},
        {"DejaVu Sans-10:bold", "DejaVu Sans", 10.0f},
        {"Bitstream Vera-Sans - 9.3 :antialias=true", "Bitstream Vera-Sans", 9.3f},
        {"Monospace", std::nullopt, std::nullopt},
        {"-10", std::nullopt, std::nullopt},
        {"sans-big", std::nullopt, std::nullopt},
        {"sans-inf", std::nullopt, std::nullopt},
        {"sans-1e40", std::nullopt, std::nullopt},
        {"sans-", std::nullopt, std::nullopt},
    };
    // Each case checks both fields, since they are expected to be set or unset together.
    for (const auto& c : cases) {
        auto r = convert(std::string("window.font: ") + c.value);
        EXPECT_EQ(r.config.theme.font, c.font) << c.value;
        EXPECT_EQ(r.config.theme.font_size, c.size) << c.value;
    }
}

// Only PNG files are taken, with the extension compared case-insensitively (".PNG" passes). Only
// the first word of a value counts, an absolute path is kept as is, and an all-blank value adds
// nothing.
TEST(ImportStyle, ButtonImages) {
    auto c = convert(
        "window.close.pixmap: close.xpm\n"
        "window.iconify.pixmap: Iconify.PNG extra words\n"
        "window.iconify.focus.pixmap: /abs/f.png\n"
        "window.iconify.pressed.pixmap: p.gif\n"
        "window.maximize.unfocus.pixmap: max.png\n"
        "window.shade.focus.pixmap: shade.png\n"
        "window.stick.pixmap: a.xpm\n"
        "window.stick.unfocus.pixmap: b.xbm\n"
        "window.menuicon.pixmap:    \n",
        "/home/u/styles");
    // iconify is expected under the name "minimize". A button appears only when it has a usable
    // PNG, so close, with only an .xpm file, is absent.
    const std::vector<ButtonImages> want = {
        {"maximize", "/home/u/styles/max.png", std::nullopt, std::nullopt},
        {"minimize", "/home/u/styles/Iconify.PNG", "/abs/f.png", std::nullopt},
    };
    EXPECT_EQ(c.config.theme.buttons, want);
    // Non-PNG files name their button and are dropped, while shade.png, a PNG, is reported instead
    // as an image not carried over.
    EXPECT_EQ(c.report.skipped,
              (std::vector<std::string>{
                  "style: close button pixmap 'close.xpm' is not a PNG — Halvane decodes PNG only; dropped",
                  "style: iconify button pixmap 'p.gif' is not a PNG — Halvane decodes PNG only; dropped",
                  "style: stick button pixmap 'a.xpm' is not a PNG — Halvane decodes PNG only; dropped",
                  "style: stick button pixmap 'b.xbm' is not a PNG — Halvane decodes PNG only; dropped",
                  "style: image 'shade.png' of window.shade.focus.pixmap not carried over",
              }));

    // button_pixmap is called directly: an absent or empty directory leaves the name unchanged,
    // and a directory with or without a trailing slash joins with exactly one separator.
    ConversionReport report;
    const ResourceMap map = read_resources("window.close.pixmap: c.png");
    EXPECT_EQ(style::button_pixmap(map, "close", "pixmap", std::nullopt, report), "c.png");
    EXPECT_EQ(style::button_pixmap(map, "close", "pixmap", "", report), "c.png");
    EXPECT_EQ(style::button_pixmap(map, "close", "pixmap", "dir/", report), "dir/c.png");
    EXPECT_EQ(style::button_pixmap(map, "close", "pixmap", "dir", report), "dir/c.png");
}

// Every image of the style that the theme does not take is reported.
TEST(ImportStyle, ImagesNotCarriedOver) {
    // Only window.close.pixmap is taken. The unfocused close image, the toolbar and the title
    // texture image are each reported, and "#" counts as no image, so menu.frame.pixmap goes
    // unreported.
    auto c = convert(
        "window.close.pixmap: c.png\n"
        "window.close.unfocus.pixmap: u.png\n"
        "toolbar.pixmap: bar.xpm\n"
        "window.title.focus.pixmap: title.png big\n"
        "menu.frame.pixmap: #\n",
        "/s/pixmaps");
    // The title pixmap value "title.png big" is reported by its first word only, matching how
    // button values are read.
    EXPECT_EQ(c.config.theme.buttons,
              (std::vector<ButtonImages>{{"close", "/s/pixmaps/c.png", std::nullopt, std::nullopt}}));
    EXPECT_EQ(c.report.skipped, (std::vector<std::string>{
                                    "style: image 'bar.xpm' of toolbar.pixmap not carried over",
                                    "style: image 'u.png' of window.close.unfocus.pixmap not carried over",
                                    "style: image 'title.png' of window.title.focus.pixmap not carried over",
                                }));
}

// One note covers both background-pixmap and rootCommand, even when the pixmap is "#". A
// background resource naming no image or command gives no note.
TEST(ImportStyle, RootBackgroundNote) {
    const char* note =
        "Style sets a background image/rootCommand — Halvane doesn't paint the root; set a per-desktop background "
        "command in [[workspaces]] or run feh from your startup.";
    EXPECT_EQ(convert("background-pixmap: #\nrootCommand: fbsetroot -solid black").report.notes,
              std::vector<std::string>{note});
    EXPECT_EQ(convert("background-pixmap: a.png\nrootCommand: fbsetroot").report.notes,
              std::vector<std::string>{note});
    EXPECT_TRUE(convert("background: fullscreen").report.notes.empty());
}
