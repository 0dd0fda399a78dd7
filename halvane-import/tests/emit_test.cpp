/*
 * Checks the emit writers, which turn one ImportedConfig into the text of config.toml, an optional
 * theme file, keys.toml, menu.toml and the slitlist. full() builds a config with every field set.
 * Two tests compare its output with golden files, with and without a theme name, and one checks
 * small configs against exact strings. The last test writes every file into a temporary directory
 * as the importer lays them out, then has the window manager's own loader read them back, so the
 * text is checked for what it means and not only for how it looks.
 */
#include <gtest/gtest.h>

#include "emit.h"
#include "support.h"

using namespace halvane::import;
using namespace halvane::import::testing;

namespace {

// Every field set, with the awkward cases: quoting, escapes, a widened float,
// a combination given twice, a button given twice.
ImportedConfig full() {
    ImportedConfig c;
    c.workspace_count = 3;
    // The quotes in the second name must be escaped in TOML; the loader test expects the same
    // characters back.
    c.workspace_names = std::vector<std::string>{"One", "Two \"2\"", "Three"};
    c.focus = "sloppy";
    c.snap_distance = 10;
    c.slit_edge = "bottom";
    ThemeValues& t = c.theme;
    t.height = 20;
    t.bg = "#111111";
    t.bg_to = "#222222";
    t.bg_focused = "#333333";
    t.bg_focused_to = "#444444";
    t.fg = "#eeeeee";
    t.font = "DejaVu Sans";
    // 9.3 has no exact float form, and the loader test compares with float equality, so the number
    // written must read back to this same float and not to a neighbour.
    t.font_size = 9.3f;
    t.left = std::vector<std::string>{"menu"};
    // A list that is set but empty is still written, as "left = []" in SmallCases shows.
    t.right = std::vector<std::string>{};
    t.buttons = {{"close", "/s/close.png", "/s/close-f.png", std::nullopt},
                 {"minimize", "/s/min.png", std::nullopt, "/s/min-p.png"},
                 {"close", "/s/close2.png", std::nullopt, std::nullopt}};
    t.border_width = 2;
    t.border_color = "#555555";
    t.border_color_focused = "#444444";
    // Super+Return is given twice, the second time to close. The loader test finds a single
    // Super+Return bound to close, and the file still loads with no problems.
    c.key_bindings = {{"Super+Return", "spawn:xterm -e \"top\""}, {"F1", "desktop:1"}, {"Super+Return", "close"}};
    // Both name desktops beyond the count, even after the loader test raises it to 4, so they stay
    // comments and never reach the loaded keys.
    c.commented_bindings = {{"Control+F5", "desktop:5"}, {"F6", "move-to-desktop:6"}};
    // The fields in order are context, button, modifiers and action.
    c.mouse_bindings = {{"titlebar", 4, "Super", "lower"}};
    c.chord_leader = "Super+Shift+x";
    c.argument_key = "Super+Control+u";
    // A non-ASCII character and a backslash in a label; the loader test expects both back
    // unchanged.
    c.menu_entries = {{"xterm", "xterm"}, {"Apps › Fire\\fox", "firefox"}};
    c.slit_names = {"wmclock", "wmnet"};
    WindowRule a;
    a.class_ = "XTerm";
    a.name = "xterm";
    a.desktop = 2;
    a.sticky = true;
    a.maximized = false;
    a.shaded = false;
    a.decor = "none";
    a.x = -10;
    a.y = 20;
    a.width = 800;
    a.height = 600;
    WindowRule b;
    // A rule with an empty name that matches by title only.
    b.name = "";
    b.title = "Mail";
    b.sticky = true;
    c.window_rules = {a, b};
    return c;
}

}  // namespace

TEST(ImportEmit, ConfigWithThemeFile) {
    ImportedConfig c = full();
    c.theme_name = "my-style";
    expect_golden(emit::config_toml(c), "golden/config-themed.toml");
    auto theme = emit::theme_toml(c);
    ASSERT_TRUE(theme);
    EXPECT_EQ(theme->first, "my-style");
    expect_golden(theme->second, "golden/theme.toml");
    expect_golden(emit::slitlist_text(c), "golden/slitlist");
    expect_golden(emit::keys_toml(c), "golden/keys.toml");
    expect_golden(emit::menu_toml(c), "golden/menu.toml");
}

TEST(ImportEmit, ConfigWithInlineTheme) {
    const ImportedConfig c = full();
    EXPECT_EQ(emit::theme_toml(c), std::nullopt);
    expect_golden(emit::config_toml(c), "golden/config-inline.toml");
}

// An empty config gives only CONFIG_HEADER for config.toml and nothing at all from the other
// writers.
TEST(ImportEmit, SmallCases) {
    const std::string header(emit::CONFIG_HEADER);
    ImportedConfig c;
    EXPECT_EQ(emit::config_toml(c), header);
    EXPECT_EQ(emit::slitlist_text(c), "");
    EXPECT_EQ(emit::keys_toml(c), "");
    EXPECT_EQ(emit::menu_toml(c), "");
    // Bindings and the menu are not config.toml's: a later file would hide them.
    c.key_bindings = {{"F1", "close"}};
    c.menu_entries = {{"xterm", "xterm"}};
    EXPECT_EQ(emit::config_toml(c), header);
    EXPECT_EQ(emit::keys_toml(c), std::string(emit::KEYS_HEADER) +
                                      "\n# Keybindings converted from ~/.fluxbox/keys.\n"
                                      "[keys]\n"
                                      "F1 = \"close\"\n");
    // Bindings to desktops beyond the count stay in the file as comments.
    c.key_bindings = {};
    // No workspace_count is set, so the message counts the 4 desktops assumed by default, and the
    // whole section, its header included, is commented out.
    c.commented_bindings = {{"Super+F5", "desktop:5"}};
    EXPECT_EQ(emit::keys_toml(c), std::string(emit::KEYS_HEADER) +
                                      "\n# For desktops beyond the 4 of this setup: raise `count` under [workspaces] in\n"
                                      "# config.toml, then take the \"#\" off these lines.\n"
                                      "# [keys]\n"
                                      "# \"Super+F5\" = \"desktop:5\"\n");
    c = {};

    // No root key: the section comment's own empty line follows the header's.
    c.theme.left = std::vector<std::string>{};
    EXPECT_EQ(emit::config_toml(c), header +
                                        "\n# Titlebar & border theme (from the active Fluxbox style).\n"
                                        "[titlebar]\n"
                                        "left = []\n");

    // Buttons alone still open [titlebar]. The root key focus comes before the section, and a
    // button with no focused or pressed image gets only its image line.
    ImportedConfig buttons_only;
    buttons_only.theme.buttons = {{"close", "c.png", std::nullopt, std::nullopt}};
    buttons_only.focus = "click";
    EXPECT_EQ(emit::config_toml(buttons_only), header +
                                                   "focus = \"click\"\n"
                                                   "\n# Titlebar & border theme (from the active Fluxbox style).\n"
                                                   "[titlebar]\n"
                                                   "\n"
                                                   "[titlebar.buttons.close]\n"
                                                   "image = \"c.png\"\n");

    // A theme name with no theme values gives a theme file holding only its heading, and
    // config.toml stays the header alone.
    ImportedConfig themed;
    themed.theme_name = "bare";
    auto theme = emit::theme_toml(themed);
    ASSERT_TRUE(theme);
    EXPECT_EQ(theme->second, "# Halvane theme 'bare' — converted from a Fluxbox style.\n\n");
    EXPECT_EQ(emit::config_toml(themed), header);
}

// What the writers produce is what the window manager reads, without a word.
TEST(ImportEmit, LoaderReadsEverything) {
    for (bool themed : {true, false}) {
        SCOPED_TRACE(themed);
        TempDir dir;
        ImportedConfig c = full();
        // Every desktop a rule or binding names exists.
        c.workspace_count = 4;
        if (themed) c.theme_name = "my-style";
        write_file(dir / "config.toml", emit::config_toml(c));
        if (auto theme = emit::theme_toml(c)) {
            write_file(dir / "themes" / (theme->first + ".toml"), theme->second);
            // The link is relative, into themes/, as the importer makes it.
            fs::create_symlink("themes/" + theme->first + ".toml", dir / "theme.toml");
        }
        write_file(dir / "slitlist", emit::slitlist_text(c));
        write_file(dir / "keys.toml", emit::keys_toml(c));
        write_file(dir / "menu.toml", emit::menu_toml(c));
        EXPECT_EQ(load_problems(dir.path()), std::vector<std::string>{});

        const auto loaded = halvane::config::Config::load(dir.path(), std::nullopt);
        EXPECT_EQ(loaded.titlebar.font_size, 9.3f);
        EXPECT_EQ(loaded.titlebar.font, std::vector<std::string>{"DejaVu Sans"});
        EXPECT_EQ(loaded.border_width, 2);
        EXPECT_EQ(loaded.focus, halvane::config::FocusModel::Sloppy);
        EXPECT_EQ(loaded.slitlist, (std::vector<std::string>{"wmclock", "wmnet"}));
        ASSERT_EQ(loaded.window_rules.size(), 2u);
        EXPECT_EQ(loaded.window_rules[1].title, "Mail");
        EXPECT_EQ(loaded.desktops.names[1], "Two \"2\"");
        EXPECT_EQ(loaded.keys, (std::vector<std::pair<std::string, std::string>>{{"F1", "desktop:1"},
                                                                                {"Super+Return", "close"}}));
        EXPECT_EQ(loaded.chord_leader, "Super+Shift+x");
        EXPECT_EQ(loaded.argument_key, "Super+Control+u");
        // The [[mouse]] entries after the commented bindings are still read.
        ASSERT_FALSE(loaded.mouse.empty());
        EXPECT_EQ(loaded.mouse.back().context, halvane::config::MouseContext::Titlebar);
        EXPECT_EQ(loaded.mouse.back().button, 4);
        ASSERT_EQ(loaded.menu.size(), 2u);
        EXPECT_EQ(loaded.menu[1].label, "Apps › Fire\\fox");
    }
}
