// A Fluxbox directory in the documented formats (init, a style with PNG and
// XPM button images, keys, menu, apps, slitlist) converted end to end.
#include <gtest/gtest.h>

#include "config/files.h"
#include "convert.h"
#include "support.h"

using namespace halvane::import;
using namespace halvane::import::testing;

namespace {

std::string replace_all(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

class FixtureTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::copy(data_dir() / "fluxbox", home / ".fluxbox", fs::copy_options::recursive);
    }
    // Machine paths in the output become "@HOME@".
    std::string portable(const std::string& text) const { return replace_all(text, home.path().string(), "@HOME@"); }

    TempDir home;
    std::map<std::string, std::string> env() const { return {{"HOME", home.path()}}; }
};

}  // namespace

TEST_F(FixtureTest, ConvertsToTheGoldenFiles) {
    const RunResult r = run({}, env());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const fs::path out = home / ".config/halvane";
    EXPECT_EQ(portable(r.out), "wrote @HOME@/.config/halvane/config.toml\n"
                               "wrote @HOME@/.config/halvane/keys.toml\n"
                               "wrote @HOME@/.config/halvane/menu.toml\n"
                               "wrote @HOME@/.config/halvane/themes/night-owl.toml\n"
                               "linked @HOME@/.config/halvane/theme.toml to themes/night-owl.toml\n"
                               "wrote @HOME@/.config/halvane/slitlist\n"
                               "\n" +
                                   read_file(data_dir() / "expected/report.txt"));
    const auto files = tree(out);
    EXPECT_EQ(files.size(), 5u);
    EXPECT_EQ(fs::read_symlink(out / "theme.toml"), "themes/night-owl.toml");
    expect_golden(portable(files.at("config.toml")), "expected/config.toml");
    expect_golden(portable(files.at("keys.toml")), "expected/keys.toml");
    expect_golden(portable(files.at("menu.toml")), "expected/menu.toml");
    expect_golden(portable(files.at("themes/night-owl.toml")), "expected/themes/night-owl.toml");
    expect_golden(portable(files.at("slitlist")), "expected/slitlist");
    expect_golden(portable(r.out.substr(r.out.find("\n\n") + 2)), "expected/report.txt");

    EXPECT_EQ(load_problems(out), std::vector<std::string>{});
}

// The first start after an import seeds only what is missing: the imported
// bindings and root menu are the ones in force, not the starter set's.
TEST_F(FixtureTest, ImportedKeysAndMenuAreInForceAfterAFreshStart) {
    ASSERT_EQ(run({}, env()).status, 0);
    const fs::path out = home / ".config/halvane";
    halvane::config::seed_starter_set(out, halvane::GENERAL_PROFILE);
    ::setenv("HOME", home.path().c_str(), 1);
    const auto [imported, report] = convert_dir(home / ".fluxbox");
    ::unsetenv("HOME");
    const auto loaded = halvane::config::Config::load(out, std::nullopt);

    std::vector<std::pair<std::string, std::string>> keys;
    for (const KeyBinding& b : imported.key_bindings) keys.emplace_back(b.combo, b.action);
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(loaded.keys, keys);
    std::vector<std::string> labels, want;
    for (const auto& item : loaded.menu) labels.push_back(item.label);
    for (const MenuEntry& e : imported.menu_entries) want.push_back(e.label);
    EXPECT_EQ(labels, want);
}

// The imported style is the active theme as one chosen from the Themes menu
// is, so a later choice from the menu takes its place whole.
TEST_F(FixtureTest, TheImportedThemeIsActiveUntilTheThemesMenuChoosesAnother) {
    ASSERT_EQ(run({}, env()).status, 0);
    const fs::path out = home / ".config/halvane";
    halvane::config::seed_starter_set(out, halvane::GENERAL_PROFILE);
    auto titlebar = [&] { return halvane::config::Config::load(out, std::nullopt).titlebar; };
    EXPECT_EQ(titlebar().bg_focused, 0x1d3b53u);

    // What the menu row does, in the directory the row's select_theme finds.
    ASSERT_TRUE(halvane::config::link_theme(out, "high-contrast"));
    TempDir alone;
    fs::copy_file(out / "themes/high-contrast.toml", alone / "theme.toml");
    EXPECT_EQ(titlebar(), halvane::config::Config::load(alone.path(), std::nullopt).titlebar);
}

TEST_F(FixtureTest, DryRunPrintsTheSameFilesInOrder) {
    const RunResult r = run({"-n", "--out", home / "dest"}, env());
    ASSERT_EQ(r.status, 0) << r.err;
    const fs::path expected = data_dir() / "expected";
    EXPECT_EQ(portable(r.out), "# === DRY RUN — nothing written ===\n"
                               "# source: @HOME@/.fluxbox\n"
                               "# dest:   @HOME@/dest (config.toml, keys.toml, menu.toml, themes/night-owl.toml, "
                               "theme.toml, slitlist)\n"
                               "\n"
                               "# ---------- config.toml ----------\n" +
                                   read_file(expected / "config.toml") + "\n# ---------- keys.toml ----------\n" +
                                   read_file(expected / "keys.toml") + "\n# ---------- menu.toml ----------\n" +
                                   read_file(expected / "menu.toml") +
                                   "\n# ---------- themes/night-owl.toml ----------\n" +
                                   read_file(expected / "themes/night-owl.toml") +
                                   "\n# ---------- theme.toml ----------\n"
                                   "# a link to themes/night-owl.toml, the active theme\n"
                                   "\n# ---------- slitlist ----------\n" + read_file(expected / "slitlist") + "\n" +
                                   read_file(expected / "report.txt"));
    EXPECT_FALSE(fs::exists(home / "dest"));
}

// A style folder without a style says so, and files named relative to the
// working directory are reported absent; the rest still converts.
TEST_F(FixtureTest, MissingReferencesAreReportedAbsent) {
    write_file(home / ".fluxbox/init", "session.styleFile: ~/.fluxbox/styles\nsession.keyFile: no-such-keys\n");
    const RunResult r = run({"-n"}, env());
    ASSERT_EQ(r.status, 0);
    EXPECT_NE(portable(r.out).find("#   style     no theme.cfg in @HOME@/.fluxbox/styles — titlebar/border left at defaults\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("#   keys      absent — skipped\n"), std::string::npos);
    EXPECT_NE(r.out.find("#   menu      5 launcher entr(ies)\n"), std::string::npos);

    // Not UTF-8: read as Latin-1, as Fluxbox reads it, and said so.
    write_file(home / ".fluxbox/menu", "[exec] (A) {\xff}\n");
    const std::string out = run({"-n"}, env()).out;
    EXPECT_NE(out.find("#   menu      1 launcher entr(ies)\n"), std::string::npos) << out;
    EXPECT_NE(out.find("#   • " + (home / ".fluxbox/menu").string() + ": not valid UTF-8 — read as Latin-1\n"),
              std::string::npos)
        << out;
}
