/*
 * Seeds each starter profile into a scratch directory with seed_starter_set and loads it with
 * Config::load. It checks that the load raises no warnings and yields the expected desktops,
 * bindings, menu, slitlist and theme. Themes are compared one formatted row at a time: theme_row
 * renders a loaded Config in the column order of the THEMES table, and expected_row looks up the
 * row by theme name. The last test relinks every theme file in each profile with link_theme and
 * reloads after each, so each theme is checked against its row.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "config/config.h"
#include "config/files.h"
#include "config/starter_files.h"
#include "config_files_support.h"

using namespace halvane;
using namespace halvane::testing;
namespace fs = std::filesystem;
using config::Config;

namespace {

// One theme's values in the order of the starter-set theme tables:
// border-width, border-color, border-color-focused, desktop-color, then the
// [titlebar] height, bg, bg-to, bg-focused, bg-focused-to, fg, fg-unfocused,
// font, font-size and tab-dim ("-" where the theme leaves it unset).
std::string theme_row(const Config& c) {
    const auto& t = c.titlebar;
    // Unset optional colours print as '-', and set ones as '#' followed by six lowercase hex
    // digits, matching the table.
    auto opt = [](std::optional<uint32_t> v) { return v ? fmt::format("#{:06x}", *v) : "-"; };
    std::string fonts;
    // Several fonts are joined with commas and no blanks, giving e.g. 'A,B'.
    for (const auto& f : t.font) fonts += (fonts.empty() ? "" : ",") + f;
    // tab_dim counts as unset when it equals the default Config's value, so only themes that
    // change it show a number in that column, as winter does with 0.88.
    return fmt::format("{} #{:06x} #{:06x} #{:06x} {} #{:06x} {} #{:06x} {} #{:06x} {} {} {:.1f} {}",
                       c.border_width, c.border_color, c.border_color_focused, c.desktop_color,
                       t.height, t.bg, opt(t.bg_to), t.bg_focused, opt(t.bg_focused_to), t.fg,
                       opt(t.fg_unfocused), fonts, t.font_size,
                       t.tab_dim == Config().titlebar.tab_dim ? "-" : fmt::format("{}", t.tab_dim));
}

// Each row must match theme_row exactly, including font_size with one decimal (9.0) and '-' for an
// unset value.
const std::pair<const char*, const char*> THEMES[] = {
    {"media-center", "2 #525252 #8fb08f #1e1f1c 64 #262626 #2e2e2e #4a4a4a #6a6a6a #f2f2f2 #8c8c8c sans-serif 36.0 -"},
    {"bora-black", "1 #3a3a3a #a0a0a0 #656565 20 #262626 #2e2e2e #4a4a4a #6a6a6a #f2f2f2 #8c8c8c sans-serif 9.0 -"},
    {"conky-colors", "1 #2e2e2e #8fb28f #3f3f3f 20 #232323 #2a2a2a #3c4f3c #536953 #f0e2b6 #968a68 sans-serif 9.0 -"},
    {"zenburn", "2 #333333 #8fb28f #3f3f3f 22 #2f2f2f #282828 #4a664a #526e52 #f0f0e0 #8f8f80 sans-serif 11.0 -"},
    {"autumn", "1 #4a2a17 #f6c26b #2b1a10 22 #4a2a17 #3d2416 #f2a541 #da943a #2b1a10 #e2c9b0 sans-serif 11.0 -"},
    {"winter", "1 #d6e6f4 #12406e #eaf3fb 22 #ffffff #d6e6f4 #2e577f #12406e #ffffff #34506f sans-serif 11.0 0.88"},
    {"spring", "1 #dfeedd #2f6b3a #f3faf0 22 #ffffff #dfeedd #487d52 #2f6b3a #ffffff #3c573f sans-serif 11.0 0.88"},
    {"summer", "1 #f0e6c4 #00626b #fff8e1 22 #ffffff #f0e6c4 #1f757d #00626b #ffffff #3a565a sans-serif 11.0 0.88"},
    {"halloween", "1 #2c2139 #ffa94d #0d0a12 22 #2c2139 #1e1529 #f28c28 #da7e24 #120a00 #cfc3d9 sans-serif 11.0 -"},
    {"festive", "1 #16402a #ffe9a8 #0f2e1d 22 #16402a #0b2416 #ffe9a8 #e6d297 #3a0a0e #d2e3d6 sans-serif 11.0 -"},
    {"high-contrast", "3 #767676 #000000 #ffffff 26 #ffffff #ffffff #000000 #000000 #ffffff #000000 sans-serif 14.0 0.85"},
    {"high-contrast-dark", "3 #5a5a5a #ffff00 #000000 26 #000000 #000000 #ffff00 #ffff00 #000000 #ffffff sans-serif 14.0 -"},
};

// Takes its argument by value and sorts the copy, so two binding lists compare by their pairs
// whatever their order.
config::BindingPairs sorted(config::BindingPairs pairs) {
    std::sort(pairs.begin(), pairs.end());
    return pairs;
}

// True only for an exact combo and action pair; the same combo bound to another action does not
// count.
bool bound(const config::BindingPairs& pairs, std::string_view combo, std::string_view action) {
    return std::find(pairs.begin(), pairs.end(), std::pair<std::string, std::string>(combo, action)) !=
           pairs.end();
}

std::string expected_row(std::string_view theme) {
    for (const auto& [name, row] : THEMES)
        if (theme == name) return row;
    // A theme missing from the table gets a string that names it, so the failing comparison shows
    // which theme was asked for.
    return "unknown theme " + std::string(theme);
}

}  // namespace

using StarterLoadTest = FilesTest;

TEST_F(StarterLoadTest, GeneralSetLoadsCleanly) {
    const fs::path dir = root / "halvane";
    // lines is cleared after seeding, so only messages from Config::load are checked.
    config::seed_starter_set(dir, GENERAL_PROFILE);
    lines.clear();
    const Config c = Config::load(dir, std::nullopt);
    EXPECT_EQ(c.warnings, std::nullopt);
    EXPECT_TRUE(messages(log::Level::Warn).empty());

    EXPECT_EQ(c.desktops.count, 4u);
    EXPECT_EQ(c.desktops.names, (std::vector<std::string>{"1", "2", "3", "4"}));
    EXPECT_EQ(c.keys.size(), 25u);
    EXPECT_TRUE(bound(c.keys, "Super+Return", "spawn:xterm"));
    EXPECT_TRUE(bound(c.keys, "Super+Shift+l", "lock-window"));
    // The starter chords are compared with the built-in ones after sorting, so only the pairs
    // matter, not their order.
    EXPECT_EQ(sorted(c.chords), sorted(Config().chords));
    EXPECT_EQ(c.chords.size(), 13u);
    ASSERT_EQ(c.menu.size(), 1u);
    EXPECT_EQ(c.menu[0].label, "Terminal");
    EXPECT_EQ(c.menu[0].command, "xterm");
    EXPECT_TRUE(c.slitlist.empty());
    EXPECT_EQ(c.chord_leader, "Super+x");
    EXPECT_EQ(c.argument_key, "Super+u");
    EXPECT_EQ(theme_row(c), expected_row("bora-black"));
}

TEST_F(StarterLoadTest, TelevisionSetLoadsCleanly) {
    const fs::path dir = root / "sofara";
    config::seed_starter_set(dir, TELEVISION_PROFILE);
    lines.clear();
    const Config c = Config::load(dir, std::nullopt);
    EXPECT_EQ(c.warnings, std::nullopt);
    EXPECT_TRUE(messages(log::Level::Warn).empty());

    // One desktop named TV, no pager, fullscreen Fill, a quit prompt, grouping of all windows and
    // 48-point menus are what the television files give.
    EXPECT_EQ(c.desktops.count, 1u);
    EXPECT_EQ(c.desktops.names, std::vector<std::string>{"TV"});
    EXPECT_FALSE(c.pager);
    EXPECT_EQ(c.fullscreen, config::FullscreenMode(config::FullscreenMode::Fill));
    EXPECT_TRUE(c.confirm_quit);
    EXPECT_EQ(c.auto_group, config::AutoGroup::All);
    EXPECT_EQ(c.menu_style.font_size, 48.0f);
    EXPECT_EQ(c.gaps, (config::Gaps{0, 0}));
    EXPECT_EQ(c.keys.size(), 23u);
    EXPECT_TRUE(bound(c.keys, "XF86AudioPlay", "spawn:playerctl play-pause"));
    EXPECT_EQ(sorted(c.chords), sorted(Config().chords));
    ASSERT_EQ(c.menu.size(), 2u);
    EXPECT_EQ(c.menu[0].label, "Web");
    EXPECT_EQ(c.menu[1].label, "Terminal");
    // The seeded slitlist reaches Config in file order.
    EXPECT_EQ(c.slitlist,
              (std::vector<std::string>{"vellCalClock", "vellWeather", "vellLauncher", "stalonetray",
                                        "vellPics", "vellVolume", "vellWebCam", "vellPlayer",
                                        "vellPowerControl", "vellBattery"}));
    EXPECT_EQ(theme_row(c), expected_row("media-center"));
}

TEST_F(StarterLoadTest, EveryThemeOfBothSetsLoads) {
    // Each profile is seeded into its own directory under root, named after the profile.
    for (const Profile* p : {&GENERAL_PROFILE, &TELEVISION_PROFILE}) {
        const fs::path dir = root / p->name;
        config::seed_starter_set(dir, *p);
        for (const auto& f : p->starter_files) {
            // Only files under themes/ are themes, and the file's stem (its name without directory
            // or extension) is the theme name.
            if (!f.path.starts_with("themes/")) continue;
            const std::string name(fs::path(f.path).stem().string());
            SCOPED_TRACE(name);
            // The link is switched to each theme in turn and the set reloaded, so every row is
            // checked against a fresh load.
            ASSERT_TRUE(config::link_theme(dir, name));
            lines.clear();
            const Config c = Config::load(dir, std::nullopt);
            EXPECT_EQ(c.warnings, std::nullopt);
            EXPECT_TRUE(messages(log::Level::Warn).empty());
            EXPECT_EQ(theme_row(c), expected_row(name));
        }
    }
}
