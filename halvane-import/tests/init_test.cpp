/*
 * Tests the reading of a Fluxbox init file. read_resources parses X-resource text into a
 * ResourceMap, and resource looks a name up in it. init::read_settings turns known settings into
 * ImportedConfig fields, with notes and skips going to a ConversionReport.
 * init::read_file_references works out where the other Fluxbox files are, and theme_name and
 * theme_slug turn a style path into a theme name. settings() runs read_settings on a fresh config
 * and report, so each case starts empty.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "init.h"
#include "support.h"

using namespace halvane::import;
namespace fs = std::filesystem;

namespace {

struct Converted {
    ImportedConfig config;
    ConversionReport report;
};

Converted settings(std::string_view init_text) {
    Converted c;
    init::read_settings(init_text, c.config, c.report);
    return c;
}

}  // namespace

TEST(ImportResources, LinesCommentsAndLastWins) {
    // Lines starting with ! or # are comments. The first colon ends the name, so a later colon
    // stays in the value. Blanks around the name and value and a trailing \r are trimmed, a line
    // with no colon is dropped, and a later line for a name replaces the earlier value.
    const ResourceMap map = read_resources(
        "! a comment\n# another\n  name.one :  value: with colon  \r\n"
        "no colon here\n\nsession.screen0.Workspaces: 3\nname.one: later\nempty:\n");
    EXPECT_EQ(map, (ResourceMap{{"name.one", "later"}, {"session.screen0.Workspaces", "3"}, {"empty", ""}}));
    // The map keeps a name whose value is empty, but resource gives nullopt for it, and also for a
    // value of "#" alone; "#1" is a real value.
    EXPECT_EQ(resource(map, "empty"), std::nullopt);
    EXPECT_EQ(resource(read_resources("x: #"), "x"), std::nullopt);
    EXPECT_EQ(resource(read_resources("x: #1"), "x"), "#1");
}

// Values are read as the X resource manager reads them, which is how Fluxbox
// writes every byte beyond ASCII.
TEST(ImportResources, EscapesAndContinuedLines) {
    // Octal escapes give bytes that are read as UTF-8 where they form it and as Latin-1 otherwise,
    // so \347 on its own is ç. A backslash before a line end joins the next line, keeping that
    // line's leading blanks; \r\n works the same way.
    const std::pair<const char*, const char*> cases[] = {
        {R"(x: Espa\303\247o de trabalho 5)", "Espaço de trabalho 5"},
        {R"(x: \342\236\212, \342\236\201)", "➊, ➁"},
        // Escaped bytes that are no UTF-8 are Latin-1, as a file's own bytes.
        {R"(x: Espa\347o)", "Espaço"},
        {R"(x: a\\b \\303 c\nd)", "a\\b \\303 c\nd"},
        {"x: \\ lead\\\tx", " lead\tx"},
        // A backslash before anything else stands for that character, as
        // before a short octal run; an escaped blank at the end is trimmed.
        {R"(x: a\tb \12 \9 \é)", "atb 12 9 é"},
        {"x: trail\\ \n", "trail"},
        // A NUL ends the value, as the C string Fluxbox reads; \400 wraps to one.
        {R"(x: ab\000cd)", "ab"},
        {R"(x: a\400b)", "a"},
        {"x: one,\\\n  two\\\r\n,three", "one,  two,three"},
        // An escaped backslash at the end does not go on; a comment never does.
        {"x: end\\\\\ny: next", "end\\"},
        {"! comment \\\nx: kept", "kept"},
    };
    for (const auto& [text, want] : cases) EXPECT_EQ(resource(read_resources(text), "x"), want) << text;
    EXPECT_EQ(resource(read_resources("x: end\\\\\ny: next"), "y"), "next");
    // Workspace names take the same escapes, and the empty name after the last comma is dropped,
    // which leaves two names.
    EXPECT_EQ(settings("session.screen0.workspaceNames: Espa\\303\\247o de trabalho 1,\\342\\236\\212,").config
                  .workspace_names,
              (std::vector<std::string>{"Espaço de trabalho 1", "➊"}));
}

TEST(ImportInit, WorkspaceCount) {
    // Blanks and one leading plus are accepted. 0 is raised to 1, and anything above 64 is held to
    // 64, even the largest 64-bit value. A number too long for 64 bits, a minus sign, a word, a
    // bare plus, "#" or nothing gives no count.
    const std::pair<const char*, std::optional<uint32_t>> cases[] = {
        {"  +4  ", 4}, {"0", 1}, {"128", 64}, {"64", 64}, {"four", std::nullopt}, {"-2", std::nullopt},
        {"1234567890123456789012345", std::nullopt}, {"18446744073709551615", 64}, {"+", std::nullopt},
        {"#", std::nullopt}, {"", std::nullopt}};
    for (const auto& [value, want] : cases)
        EXPECT_EQ(settings(std::string("session.screen0.workspaces: ") + value).config.workspace_count, want) << value;
    // Names are case-sensitive.
    EXPECT_EQ(settings("session.screen0.Workspaces: 3").config.workspace_count, std::nullopt);
    // Of two lines for the count, the last one wins.
    EXPECT_EQ(settings("session.screen0.workspaces: 3\nsession.screen0.workspaces: 5").config.workspace_count, 5u);
    EXPECT_EQ(settings("! session.screen0.workspaces: 3").config.workspace_count, std::nullopt);
}

TEST(ImportInit, WorkspaceNames) {
    // Names are split at commas and trimmed, and empty ones are dropped; a list with no name left
    // gives nullopt rather than an empty list.
    EXPECT_EQ(settings("session.screen0.workspaceNames: One, Two,,Three ,").config.workspace_names,
              (std::vector<std::string>{"One", "Two", "Three"}));
    EXPECT_EQ(settings("session.screen0.workspaceNames: ,,").config.workspace_names, std::nullopt);
}

TEST(ImportInit, FocusSnapAndSlit) {
    // StrictMouseFocus becomes follows-mouse, the other two mouse models become sloppy, and any
    // unknown value becomes click.
    const std::pair<const char*, const char*> focus[] = {{"StrictMouseFocus", "follows-mouse"},
                                                         {"MouseFocus", "sloppy"},
                                                         {"SloppyFocus", "sloppy"},
                                                         {"ClickToFocus", "click"},
                                                         {"whatever", "click"}};
    for (const auto& [value, want] : focus)
        EXPECT_EQ(settings(std::string("session.screen0.focusModel: ") + value).config.focus, want) << value;
    // A line with no colon sets nothing.
    EXPECT_EQ(settings("session.screen0.focusModel").config.focus, std::nullopt);

    // A threshold of 70000 is dropped, while 0 is kept as a snap distance.
    EXPECT_EQ(settings("session.screen0.edgeSnapThreshold: 70000").config.snap_distance, std::nullopt);
    EXPECT_EQ(settings("session.screen0.edgeSnapThreshold: 10").config.snap_distance, 10);
    EXPECT_EQ(settings("session.screen0.edgeSnapThreshold: 0").config.snap_distance, 0);

    // The edge comes from the first word of the placement, so RightBottom is right and BottomRight
    // is bottom. A placement starting with Center, and one spelled in lower case, gives no edge.
    const std::pair<const char*, std::optional<std::string>> slit[] = {
        {"RightBottom", "right"}, {"TopLeft", "top"},           {"BottomRight", "bottom"},
        {"LeftCenter", "left"},   {"CenterRight", std::nullopt}, {"centerleft", std::nullopt}};
    for (const auto& [value, want] : slit)
        EXPECT_EQ(settings(std::string("session.screen0.slit.placement: ") + value).config.slit_edge, want) << value;
}

TEST(ImportInit, ToolbarAndTitlebarButtons) {
    // Any toolbar setting, true or false, gives the same single note.
    for (const char* v : {"true", "false"}) {
        auto c = settings(std::string("session.screen0.toolbar.visible: ") + v);
        ASSERT_EQ(c.report.notes.size(), 1u);
        EXPECT_EQ(c.report.notes[0],
                  "Fluxbox toolbar settings were not converted — Halvane has no built-in toolbar (use an external "
                  "panel, or the built-in pager).");
    }
    // Button names match in any case, and aliases merge: MenuIcon becomes menu, minimise and
    // iconify become minimize, and sticky becomes stick. An unknown button is dropped, with one
    // skip for each side it appears on.
    auto c = settings(
        "session.screen0.titlebar.left: Stick LHalf\n"
        "session.screen0.titlebar.right: LHalf MenuIcon minimise Maximise CLOSE shade sticky iconify menu\n");
    EXPECT_EQ(c.config.theme.left, std::vector<std::string>{"stick"});
    EXPECT_EQ(c.config.theme.right, (std::vector<std::string>{"menu", "minimize", "maximize", "close", "shade",
                                                              "stick", "minimize", "menu"}));
    EXPECT_EQ(c.report.skipped, (std::vector<std::string>{
                                    "titlebar.left: button 'LHalf' has no Halvane equivalent — dropped",
                                    "titlebar.right: button 'LHalf' has no Halvane equivalent — dropped"}));
    // When every button is dropped, the side is an empty list, not unset.
    auto empty = settings("session.screen0.titlebar.right: LHalf");
    EXPECT_EQ(empty.config.theme.right, std::vector<std::string>{});
    EXPECT_EQ(empty.report.skipped.size(), 1u);
}

TEST(ImportInit, FileReferences) {
    halvane::import::testing::TempDir unused;
    ::setenv("HOME", "/home/u", 1);
    const fs::path in = "/in";
    // ~/ and $HOME expand from HOME. A relative name such as mymenu is kept as given. A value of
    // "#" counts as unset and falls back to the file's default name in the input directory.
    auto paths = init::read_file_references(in, "session.keyFile: ~/.fluxbox/mykeys\n"
                                                "session.menuFile: mymenu\n"
                                                "session.appsFile: $HOME/apps2\n"
                                                "session.slitlistFile: #\n"
                                                "session.styleFile: /usr/share/fluxbox/styles/Flux\n");
    EXPECT_EQ(paths.init, "/in/init");
    EXPECT_EQ(paths.keys, "/home/u/.fluxbox/mykeys");
    EXPECT_EQ(paths.menu, "mymenu");
    EXPECT_EQ(paths.apps, "/home/u/apps2");
    EXPECT_EQ(paths.slitlist, "/in/slitlist");
    EXPECT_EQ(paths.style, fs::path("/usr/share/fluxbox/styles/Flux"));

    // Without init text, every file has its default name under the input directory, and no style
    // is chosen.
    auto defaults = init::read_file_references(in, std::nullopt);
    EXPECT_EQ(defaults.keys, "/in/keys");
    EXPECT_EQ(defaults.style, std::nullopt);

    // Only ~ followed by / expands: a bare ~ and ~user stay as they are, and "~//abs" becomes
    // /abs. With HOME unset nothing expands, but the blanks around the path are still trimmed.
    EXPECT_EQ(expand_home("~"), "~");
    EXPECT_EQ(expand_home("~user/x"), "~user/x");
    EXPECT_EQ(expand_home("~//abs"), "/abs");
    ::unsetenv("HOME");
    EXPECT_EQ(expand_home(" ~/x "), "~/x");
}

TEST(ImportInit, ThemeNames) {
    // The name is the last path part, with a .cfg ending removed, lower-cased. Blanks, dots and
    // characters outside letters, digits and underscore become dashes, which are then trimmed at
    // both ends, so "Ubuntu.Light.cfg" gives ubuntu-light and "dir/Zürich" gives z-rich. A name
    // with nothing left becomes imported.
    const std::pair<const char*, const char*> cases[] = {
        {"Ubuntu Light.cfg", "ubuntu-light"}, {"--Dark!!", "dark"},     {"+++", "imported"},
        {".mystyle", "mystyle"},              {"Ubuntu.Light.cfg", "ubuntu-light"},
        {"/usr/share/fluxbox/styles//Squared_for_Debian", "squared_for_debian"},
        {"dir/Zürich", "z-rich"},             {"bad\xff.cfg", "bad"},  {" spaced .cfg", "spaced"}};
    for (const auto& [path, want] : cases) EXPECT_EQ(theme_name(path), want) << path;
    // theme_slug turns blanks and dots into dashes and keeps underscores and dashes.
    EXPECT_EQ(theme_slug("a b.c_d-e"), "a-b-c_d-e");
    // trim_char strips the character from both ends; a string made only of that character becomes
    // empty.
    EXPECT_EQ(trim_char("--a-b--", '-'), "a-b");
    EXPECT_EQ(trim_char("---", '-'), "");
}
