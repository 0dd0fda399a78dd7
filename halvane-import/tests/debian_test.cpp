// The default files Debian's fluxbox package installs, converted as a user's
// first import would see them. Skipped where the package is not installed.
#include <gtest/gtest.h>

#include "convert.h"
#include "init.h"
#include "support.h"

using namespace halvane::import;
using namespace halvane::import::testing;

namespace {

const fs::path ETC = "/etc/X11/fluxbox";
const fs::path STYLES = "/usr/share/fluxbox/styles";

// The lines of a keys file that end in a binding or a skip.
size_t binding_lines(std::string_view text) {
    size_t n = 0;
    std::istringstream in{std::string(text)};
    for (std::string line; std::getline(in, line);) {
        const auto colon = line.find(':');
        const auto first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos || line[first] == '#' || colon == std::string::npos) continue;
        if (line.find_first_not_of(" \t", colon + 1) == std::string::npos || colon <= first) continue;
        ++n;
    }
    return n;
}

class DebianTest : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        for (const char* f : {"init", "keys", "apps", "fluxbox-menu"})
            if (!fs::is_regular_file(ETC / f)) GTEST_SKIP() << "fluxbox is not installed";
        if (!GetParam().empty() && !fs::is_regular_file(STYLES / GetParam()))
            GTEST_SKIP() << "no style " << GetParam();
        const fs::path in = home / ".fluxbox";
        fs::create_directories(in);
        for (const char* f : {"init", "keys", "apps"}) fs::copy_file(ETC / f, in / f);
        // The installed init names ~/.fluxbox/menu, which a user copies from here.
        fs::copy_file(ETC / "fluxbox-menu", in / "menu");
        if (!GetParam().empty())
            write_file(in / "init", read_file(in / "init") + "\nsession.styleFile: " + (STYLES / GetParam()).string() + "\n");
    }
    TempDir home;
};

}  // namespace

TEST_P(DebianTest, ConvertsAndLoadsCleanly) {
    const RunResult r = run({}, {{"HOME", home.path()}});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");

    // Every note and every skip is in the printed report.
    ::setenv("HOME", home.path().c_str(), 1);
    const auto [config, report] = convert_dir(home / ".fluxbox");
    ::unsetenv("HOME");
    EXPECT_TRUE(r.out.ends_with("\n\n" + report_text(config, report)));
    EXPECT_NE(r.out.find(fmt::format("# skipped ({}):\n", report.skipped.size())), std::string::npos);
    EXPECT_NE(r.out.find(fmt::format("# notes ({}):\n", report.notes.size())), std::string::npos);
    for (const auto& s : report.skipped) EXPECT_NE(r.out.find("#   - " + s + "\n"), std::string::npos) << s;
    for (const auto& n : report.notes) EXPECT_NE(r.out.find("#   • " + n + "\n"), std::string::npos) << n;

    // Each binding line of the keys file became a binding or a skip.
    const size_t key_skips = std::count_if(report.skipped.begin(), report.skipped.end(),
                                           [](const std::string& s) { return s.starts_with("`"); });
    EXPECT_EQ(config.key_bindings.size() + config.mouse_bindings.size() + key_skips,
              binding_lines(read_file(ETC / "keys")));
    EXPECT_GT(config.key_bindings.size(), 0u);
    EXPECT_GT(config.menu_entries.size(), 0u);
    // The menu escapes parentheses inside labels (x11-apps puts this one there).
    ASSERT_NE(read_file(ETC / "fluxbox-menu").find(R"([exec] (Xclock (analog\)) {xclock -analog})"), std::string::npos);
    EXPECT_EQ(std::count_if(config.menu_entries.begin(), config.menu_entries.end(),
                            [](const MenuEntry& e) {
                                return e.label.ends_with(" › Xclock (analog)") && e.command == "xclock -analog";
                            }),
              1);
    for (const MenuEntry& e : config.menu_entries) EXPECT_EQ(e.label.find('\\'), std::string::npos) << e.label;

    const fs::path out = home / ".config/halvane";
    ASSERT_TRUE(config.theme_name);
    EXPECT_TRUE(fs::is_regular_file(out / "themes" / (*config.theme_name + ".toml")));
    // The installed init names a style package's folder; a package named
    // through its theme.cfg is the same theme.
    if (GetParam().empty() || GetParam().ends_with("/theme.cfg")) {
        const std::string folder = GetParam().empty() ? "squared_for_debian" : GetParam().substr(0, GetParam().find('/'));
        EXPECT_EQ(*config.theme_name, theme_name_of(folder));
        EXPECT_NE(r.out.find("#   style     theme from "), std::string::npos);
    }

    // The loader reads everything without a remark. The installed keys file
    // binds desktops 5 to 12 although neither init nor Fluxbox's own default
    // has more than four: those bindings wait in keys.toml as comments.
    EXPECT_EQ(load_problems(out), std::vector<std::string>{});
    const std::string keys = read_file(out / "keys.toml");
    for (int n = 5; n <= 12; ++n) {
        EXPECT_NE(keys.find(fmt::format("\n# \"Control+F{}\" = \"desktop:{}\"\n", n, n)), std::string::npos) << keys;
        EXPECT_NE(r.out.find(fmt::format("#   - `Control F{} :Workspace {}` — desktop {} is beyond the 4 desktop(s)",
                                         n, n, n)),
                  std::string::npos);
    }
    EXPECT_EQ(config.commented_bindings.size(), 24u);
}

INSTANTIATE_TEST_SUITE_P(Styles, DebianTest,
                         ::testing::Values("", "debian-dark", "Squared_for_Debian/theme.cfg", "bora_black/theme.cfg"),
                         [](const auto& info) {
                             std::string name = info.param.empty() ? "installed_init" : info.param;
                             for (char& c : name)
                                 if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

// The user menu Debian offers to copy includes the system menu: the root
// menu gets the system menu's entries, as Fluxbox shows them.
TEST(DebianMenu, TheUserMenuBringsTheSystemMenuItIncludes) {
    for (const char* f : {"fluxbox.menu-user", "fluxbox-menu"})
        if (!fs::is_regular_file(ETC / f)) GTEST_SKIP() << "fluxbox is not installed";
    ASSERT_NE(read_file(ETC / "fluxbox.menu-user").find("[include] (/etc/X11/fluxbox/fluxbox-menu)"),
              std::string::npos);
    TempDir user, system;
    fs::copy_file(ETC / "fluxbox.menu-user", user / "menu");
    fs::copy_file(ETC / "fluxbox-menu", system / "menu");
    const auto [config, report] = convert_dir(user.path());
    const auto [expected, expected_report] = convert_dir(system.path());
    ASSERT_GT(expected.menu_entries.size(), 0u);
    EXPECT_EQ(config.menu_entries, expected.menu_entries);
    EXPECT_EQ(report.skipped, expected_report.skipped);
}

// Every style Debian installs brings its title colours, whatever colour form
// it writes them in (rgb:, X colour names, #hex): none is dropped in silence.
TEST(DebianStyles, EveryInstalledStyleColoursTheTitleBar) {
    if (!fs::is_directory(STYLES)) GTEST_SKIP() << "fluxbox is not installed";
    for (const auto& e : fs::directory_iterator(STYLES)) {
        TempDir home;
        write_file(home / ".fluxbox/init", "session.styleFile: " + e.path().string() + "\n");
        const RunResult r = run({"--dry-run"}, {{"HOME", home.path()}});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out.find("colour '"), std::string::npos) << r.out;
        const auto [config, report] = convert_dir(home / ".fluxbox");
        EXPECT_TRUE(config.theme.bg_focused && config.theme.bg && config.theme.fg) << e.path();
    }
}

// What halvane's loader makes of a few imported styles, one per colour form.
// The title bar takes the label's colours where the label has a texture and
// a colour of its own (Fluxbox paints it over nearly all of the bar), the
// title's where the label is ParentRelative.
TEST(DebianStyles, TheLoaderTakesTheImportedTitleColours) {
    struct Case {
        const char* style;
        uint32_t bg_focused;
        std::optional<uint32_t> bg_focused_to;
        uint32_t bg, fg;
    };
    const Case cases[] = {
        {"Artwiz", 0x102030, 0x708090, 0x000000, 0xffffff},        // rgb:hh, black and white
        {"Flux", 0x888877, 0xffffdd, 0x444438, 0x22221c},          // rgb:h
        {"BlueFlux", 0x6895e3, 0x31599c, 0xc6c5c6, 0x000000},      // rgb:HH and black
        {"debian-dark", 0x000000, 0xb10643, 0x191616, 0xbfbfbf},   // #rrggbb
        {"ostrich", 0x895d52, std::nullopt, 0x583b35, 0xe7e7e7},   // solid labels over a near-black title
        {"green_tea", 0x3f5f42, std::nullopt, 0x212121, 0xe7e7e7}, // a solid focused label
        {"bora_black", 0x1f1f1f, 0x505050, 0x2b2b2b, 0xe7e7e7},    // ParentRelative labels
    };
    for (const Case& c : cases) {
        if (!fs::exists(STYLES / c.style)) GTEST_SKIP() << "no style " << c.style;
        TempDir home;
        write_file(home / ".fluxbox/init", fmt::format("session.styleFile: {}\n", (STYLES / c.style).string()));
        const RunResult r = run({}, {{"HOME", home.path()}});
        ASSERT_EQ(r.status, 0) << r.err;
        const halvane::config::Config loaded = halvane::config::Config::load(home / ".config/halvane", std::nullopt);
        EXPECT_EQ(std::tuple(loaded.titlebar.bg_focused, loaded.titlebar.bg_focused_to, loaded.titlebar.bg,
                             loaded.titlebar.fg),
                  std::tuple(c.bg_focused, c.bg_focused_to, c.bg, c.fg))
            << c.style;
    }
}

// The report says which colours the title bar took where label and title
// differ: ostrich's labels, not its near-black title.
TEST(DebianStyles, TheReportNamesTheLabelColoursTaken) {
    if (!fs::exists(STYLES / "ostrich")) GTEST_SKIP() << "no style ostrich";
    TempDir home;
    write_file(home / ".fluxbox/init", "session.styleFile: " + (STYLES / "ostrich").string() + "\n");
    const RunResult r = run({"--dry-run"}, {{"HOME", home.path()}});
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char* line : {
             "#   • style: the focused title bar takes the colours of window.label.focus (#895d52) over those of "
             "window.title.focus (#171717) — Fluxbox paints the label, nearly all of the bar, over the title\n",
             "#   • style: the unfocused title bar takes the colours of window.label.unfocus (#583b35) over those of "
             "window.title.unfocus (#171717) — Fluxbox paints the label, nearly all of the bar, over the title\n",
         })
        EXPECT_NE(r.out.find(line), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("title bar takes the colours of window.title"), std::string::npos) << r.out;
}
