/*
 * Tests for the per-user files: finding the config and state directories from the environment, the
 * starter sets of the general and television profiles, and seeding those sets into a directory.
 * Other tests cover refreshing the reference copy under defaults/ and switching, listing or
 * reading themes through the theme.toml link. FilesTest gives each fixture test a fresh /tmp
 * directory and records the halvane::config log lines, which the tests compare word for word.
 * EnvVar sets or clears an environment variable for the scope that holds it.
 */
#include <gtest/gtest.h>
#include <algorithm>
#include <sys/stat.h>

#include "config/files.h"
#include "config/starter_files.h"
#include "config_files_support.h"

using namespace halvane;
using namespace halvane::testing;
namespace fs = std::filesystem;

namespace {

// Pairs a profile with its source directory, so seeding and refresh can be checked against both
// editions in one loop.
struct Edition {
    const Profile* profile;
    const char* source;  // directory under halvane/starter-files/
};
const Edition EDITIONS[] = {{&GENERAL_PROFILE, "general"}, {&TELEVISION_PROFILE, "television"}};

}  // namespace

// A non-empty XDG variable is used as is, even when relative, with the profile name appended. An
// empty or unset one falls back to HOME/.config or HOME/.local/state. An empty HOME gives relative
// paths, and no usable source gives nullopt, for each directory separately.
TEST(ConfigDirs, EnvironmentRules) {
    using Env = std::optional<std::string>;
    struct Case {
        Env xdg_config, xdg_state, home;
        std::optional<std::string> config, state;
    };
    const Case cases[] = {
        {"/x/conf", "/x/state", "/home/u", "/x/conf/halvane", "/x/state/halvane"},
        {"", "", "/home/u", "/home/u/.config/halvane", "/home/u/.local/state/halvane"},
        {std::nullopt, std::nullopt, "/home/u", "/home/u/.config/halvane",
         "/home/u/.local/state/halvane"},
        {"rel/conf", std::nullopt, std::nullopt, "rel/conf/halvane", std::nullopt},
        {std::nullopt, std::nullopt, "", ".config/halvane", ".local/state/halvane"},
        {std::nullopt, "", std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        // All three variables are set or cleared for each case, so nothing carries over from the
        // previous row.
        EnvVar a("XDG_CONFIG_HOME", c.xdg_config), b("XDG_STATE_HOME", c.xdg_state),
            h("HOME", c.home);
        auto config = config::config_dir(GENERAL_PROFILE);
        auto state = config::state_dir(GENERAL_PROFILE);
        EXPECT_EQ(config ? std::optional(config->string()) : std::nullopt, c.config);
        EXPECT_EQ(state ? std::optional(state->string()) : std::nullopt, c.state);
    }
    EnvVar a("XDG_CONFIG_HOME", "/x"), b("XDG_STATE_HOME", "/y");
    // The profile name is the last path segment, so the television edition lives under sofara.
    EXPECT_EQ(config::config_dir(TELEVISION_PROFILE), fs::path("/x/sofara"));
    EXPECT_EQ(config::state_dir(TELEVISION_PROFILE), fs::path("/y/sofara"));
}

TEST(StarterSets, RecordsListTheFilesInOrder) {
    const std::vector<std::string_view> general = {
        "config.toml", "keys.toml", "menu.toml", "startup", "slitlist",
        "themes/bora-black.toml", "themes/conky-colors.toml", "themes/zenburn.toml",
        "themes/autumn.toml", "themes/winter.toml", "themes/spring.toml", "themes/summer.toml",
        "themes/halloween.toml", "themes/festive.toml", "themes/high-contrast.toml",
        "themes/high-contrast-dark.toml"};
    const std::vector<std::string_view> television = {
        "config.toml", "keys.toml", "menu.toml", "startup", "slitlist",
        "themes/media-center.toml", "themes/bora-black.toml", "themes/zenburn.toml"};
    auto paths = [](const Profile& p) {
        std::vector<std::string_view> out;
        for (const auto& f : p.starter_files) out.push_back(f.path);
        return out;
    };
    EXPECT_EQ(paths(GENERAL_PROFILE), general);
    EXPECT_EQ(paths(TELEVISION_PROFILE), television);
    // Both sets ship one text of the two shared themes.
    EXPECT_EQ(GENERAL_PROFILE.starter_files[5].contents, TELEVISION_PROFILE.starter_files[6].contents);
    EXPECT_EQ(GENERAL_PROFILE.starter_files[7].contents, TELEVISION_PROFILE.starter_files[7].contents);
    // The embedded reference configuration must match config.example.toml on disk byte for byte.
    EXPECT_EQ(config::REFERENCE_CONFIG, read_bytes(starter_source_dir() / "config.example.toml"));
}

TEST(StarterSets, CommentsNameTheRootMenuRowsAsShown) {
    // The window manager's own rows under the configured ones are labelled
    // Themes, Reconfigure, Restart and Exit; a comment naming another row
    // sends the user looking for something that is not there.
    const std::pair<std::string_view, std::string_view> files[] = {
        {"general menu.toml", GENERAL_PROFILE.starter_files[2].contents},
        {"television menu.toml", TELEVISION_PROFILE.starter_files[2].contents},
        {"config.example.toml", config::REFERENCE_CONFIG},
    };
    for (const auto& [name, text] : files) {
        SCOPED_TRACE(name);
        const size_t at = text.find("Themes, Reconfigure, Restart");
        ASSERT_NE(at, std::string_view::npos);
        // Takes the text from the match up to the first ')' or '.'; if neither follows, npos makes
        // substr run to the end of the file.
        const std::string_view rest = text.substr(at, text.find_first_of(").", at) - at);
        EXPECT_TRUE(rest.ends_with(" Exit")) << rest;
    }
}

using SeedTest = FilesTest;

// Seeding an empty directory must reproduce the edition's source tree. tree() follows links, so
// the seeded theme.toml link is compared by the bytes it points to. The log must hold one Info
// line per starter file plus one for the link, and no warnings. lines is cleared between editions
// because the fixture is shared.
TEST_F(SeedTest, FreshDirectoryGetsTheWholeSetByteForByte) {
    for (const auto& e : EDITIONS) {
        SCOPED_TRACE(e.source);
        const fs::path dir = root / e.profile->name;
        config::seed_starter_set(dir, *e.profile);

        // The seeded tree is exactly the edition's source tree.
        EXPECT_EQ(tree(dir), tree(starter_source_dir() / e.source));
        EXPECT_EQ(fs::read_symlink(dir / "theme.toml"),
                  fs::path("themes") / (std::string(e.profile->default_theme) + ".toml"));
        // Masked with perms::all so that only the permission bits are compared.
        EXPECT_EQ(fs::status(dir / "startup").permissions() & fs::perms::all, fs::perms(0755));
        EXPECT_EQ(messages(log::Level::Info).size(), e.profile->starter_files.size() + 1);
        EXPECT_EQ(messages(log::Level::Info).back(),
                  fmt::format("seeded theme.toml -> themes/{}.toml", e.profile->default_theme));
        EXPECT_TRUE(messages(log::Level::Warn).empty());
        lines.clear();
    }
}

// Existing files are never replaced, including an empty config.toml and a regular theme.toml.
// Deleted files come back. A dangling link counts as missing, and the text is written through it,
// so slitlist.real is created while the log names slitlist. Only the two restored files are
// logged.
TEST_F(SeedTest, SecondStartNeverOverwritesAndRestoresWhatWasDeleted) {
    const fs::path dir = root / "halvane";
    config::seed_starter_set(dir, GENERAL_PROFILE);
    write_bytes(dir / "keys.toml", "[keys]\n\"Super+t\" = \"spawn:xterm\"\n");
    write_bytes(dir / "config.toml", "");  // empty is still the user's file
    fs::remove(dir / "menu.toml");
    fs::remove(dir / "theme.toml");
    write_bytes(dir / "theme.toml", "border-width = 9\n");
    // A dangling link counts as missing; the text goes through the link.
    fs::remove(dir / "slitlist");
    fs::create_symlink("slitlist.real", dir / "slitlist");
    lines.clear();

    config::seed_starter_set(dir, GENERAL_PROFILE);
    EXPECT_EQ(read_bytes(dir / "keys.toml"), "[keys]\n\"Super+t\" = \"spawn:xterm\"\n");
    EXPECT_EQ(read_bytes(dir / "config.toml"), "");
    EXPECT_EQ(read_bytes(dir / "menu.toml"), GENERAL_PROFILE.starter_files[2].contents);
    EXPECT_EQ(read_bytes(dir / "slitlist.real"), GENERAL_PROFILE.starter_files[4].contents);
    EXPECT_EQ(read_bytes(dir / "theme.toml"), "border-width = 9\n");
    EXPECT_EQ(messages(log::Level::Info),
              (std::vector<std::string>{"seeded default config file " + (dir / "menu.toml").string(),
                                        "seeded default config file " + (dir / "slitlist").string()}));
}

// The theme link is made only when nothing at all sits at theme.toml: a dangling link stays a link
// and a directory stays a directory. A dangling slitlist, by contrast, is written through.
TEST_F(SeedTest, ThemeLinkOnlyWhenNothingIsThere) {
    for (const char* what : {"dangling", "directory"}) {
        const fs::path dir = root / what;
        fs::create_directories(dir);
        if (std::string_view(what) == "dangling") fs::create_symlink("themes/gone.toml", dir / "theme.toml");
        else fs::create_directories(dir / "theme.toml");
        config::seed_starter_set(dir, GENERAL_PROFILE);
        EXPECT_EQ(fs::symlink_status(dir / "theme.toml").type(),
                  std::string_view(what) == "dangling" ? fs::file_type::symlink : fs::file_type::directory);
    }
}

// A regular file at themes/ makes every theme write fail, giving eleven warnings, the first being
// the failed mkdir with the system error text. The other files are still seeded, and the link is
// created even though its target is missing.
TEST_F(SeedTest, FailuresAreLoggedAndTheRestIsSeeded) {
    const fs::path dir = root / "halvane";
    fs::create_directories(dir);
    write_bytes(dir / "themes", "a file where the theme directory belongs");
    config::seed_starter_set(dir, GENERAL_PROFILE);
    auto warns = messages(log::Level::Warn);
    ASSERT_EQ(warns.size(), 11u);  // the eleven themes
    EXPECT_EQ(warns[0], "could not create " + (dir / "themes").string() + ": Not a directory");
    EXPECT_EQ(read_bytes(dir / "keys.toml"), GENERAL_PROFILE.starter_files[1].contents);
    // The link does not need its target.
    EXPECT_EQ(fs::read_symlink(dir / "theme.toml"), fs::path("themes/bora-black.toml"));
}

using RefreshTest = FilesTest;

// Refresh writes each starter file plus config.example.toml and README into defaults/, replacing
// hand edits and non-UTF-8 text. It removes stale regular files only at the top level and directly
// in themes/; deeper files and directories are kept. Each removal is logged before the summary
// line.
TEST_F(RefreshTest, WritesTheReferenceCopyAndRemovesStaleFiles) {
    for (const auto& e : EDITIONS) {
        SCOPED_TRACE(e.source);
        const fs::path dir = root / e.profile->name, ref = dir / "defaults";
        write_bytes(ref / "extra.toml", "stale");
        write_bytes(ref / "themes" / "retired.toml", "stale");
        write_bytes(ref / "themes" / "deeper" / "kept.toml", "not looked at");
        fs::create_directories(ref / "kept.dir");
        write_bytes(ref / "keys.toml", "edited by hand");
        write_bytes(ref / "menu.toml", "\xff\xfe not UTF-8");
        config::refresh_reference_files(dir, *e.profile);

        auto expected = tree(starter_source_dir() / e.source);
        expected["config.example.toml"] = read_bytes(starter_source_dir() / "config.example.toml");
        expected["README"] = config::reference_readme(*e.profile);
        expected["themes/deeper/kept.toml"] = "not looked at";
        EXPECT_EQ(tree(ref), expected);
        EXPECT_TRUE(fs::is_directory(ref / "kept.dir"));
        EXPECT_EQ(messages(log::Level::Info),
                  (std::vector<std::string>{
                      "removed stale reference file " + (ref / "extra.toml").string(),
                      "removed stale reference file " + (ref / "themes/retired.toml").string(),
                      "reference config refreshed in " + ref.string()}));

        // Nothing changed: nothing is written, only the summary is logged.
        lines.clear();
        // Comparing the modification time shows that an unchanged file is not rewritten on the
        // second run.
        const auto before = fs::last_write_time(ref / "config.toml");
        config::refresh_reference_files(dir, *e.profile);
        EXPECT_EQ(fs::last_write_time(ref / "config.toml"), before);
        EXPECT_EQ(messages(log::Level::Info),
                  std::vector<std::string>{"reference config refreshed in " + ref.string()});
        lines.clear();
    }
}

// The README template's {name} placeholder is filled per edition, so the general text uses halvane
// paths and the television text names sofara.
TEST_F(RefreshTest, ReadmeNamesTheEdition) {
    const std::string general = config::reference_readme(GENERAL_PROFILE);
    const std::string tv = config::reference_readme(TELEVISION_PROFILE);
    EXPECT_EQ(general.find("{name}"), std::string::npos);
    EXPECT_NE(general.find("diff -u ~/.config/halvane/defaults/keys.toml ~/.config/halvane/keys.toml"),
              std::string::npos);
    EXPECT_NE(tv.find("`sofara --whats-new`"), std::string::npos);
}

// When defaults/ cannot be created, a single warning is logged and nothing is written or reported
// as refreshed.
TEST_F(RefreshTest, UncreatableDirectoryEndsTheRefresh) {
    const fs::path dir = root / "halvane";
    write_bytes(dir / "defaults", "a file");
    config::refresh_reference_files(dir, GENERAL_PROFILE);
    EXPECT_EQ(messages(log::Level::Warn),
              std::vector<std::string>{"could not create " + (dir / "defaults").string() +
                                       ": Not a directory"});
    EXPECT_TRUE(messages(log::Level::Info).empty());
}

using ThemeTest = FilesTest;

namespace {

// The numbered backups of theme.toml in `dir`, sorted by name.
std::vector<fs::path> theme_backups(const fs::path& dir) {
    // Collects only the numbered backups, named theme.toml.<something>.bak, and leaves out the
    // plain theme.toml.bak. Sorting makes the list comparable across calls.
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(dir)) {
        const std::string name = e.path().filename().string();
        if (name.starts_with("theme.toml.") && name.ends_with(".bak") && name != "theme.toml.bak")
            out.push_back(e.path());
    }
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace

TEST_F(ThemeTest, LinkReplacesAtomicallyAndKeepsARegularFile) {
    const fs::path dir = root;
    write_bytes(dir / "theme.toml", "mine");
    ::chmod((dir / "theme.toml").c_str(), 0600);
    // An older backup of the user's, under the name earlier versions used.
    write_bytes(dir / "theme.toml.bak", "older");
    ASSERT_TRUE(config::link_theme(dir, "zenburn"));
    EXPECT_EQ(fs::read_symlink(dir / "theme.toml"), fs::path("themes/zenburn.toml"));
    auto backups = theme_backups(dir);
    ASSERT_EQ(backups.size(), 1u);
    EXPECT_EQ(read_bytes(backups[0]), "mine");
    EXPECT_EQ(fs::status(backups[0]).permissions(), fs::perms(0600));
    EXPECT_EQ(read_bytes(dir / "theme.toml.bak"), "older");
    EXPECT_EQ(messages(log::Level::Info),
              std::vector<std::string>{"preserved existing theme.toml as " + backups[0].string()});

    // A leftover temporary link does not stop the next switch; the backup
    // stays as it was.
    fs::create_symlink("junk", dir / ".theme.toml.tmp");
    ASSERT_TRUE(config::link_theme(dir, "no-such-theme"));
    EXPECT_EQ(fs::read_symlink(dir / "theme.toml"), fs::path("themes/no-such-theme.toml"));
    EXPECT_EQ(theme_backups(dir), backups);
    EXPECT_EQ(read_bytes(backups[0]), "mine");
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir / ".theme.toml.tmp")));

    // A second regular file, in the same second: a backup of its own.
    fs::remove(dir / "theme.toml");
    write_bytes(dir / "theme.toml", "mine again");
    ASSERT_TRUE(config::link_theme(dir, "zenburn"));
    backups = theme_backups(dir);
    ASSERT_EQ(backups.size(), 2u);
    std::vector<std::string> texts{read_bytes(backups[0]), read_bytes(backups[1])};
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ(texts, (std::vector<std::string>{"mine", "mine again"}));
    EXPECT_EQ(read_bytes(dir / "theme.toml.bak"), "older");
    // An absolute name replaces the themes/ part.
    ASSERT_TRUE(config::link_theme(dir, "/abs/t"));
    // An absolute name is used as the path with ".toml" appended, without the themes/ prefix.
    EXPECT_EQ(fs::read_symlink(dir / "theme.toml"), fs::path("/abs/t.toml"));
}

// The temporary link is created first. When a non-empty directory blocks the final replacement,
// link_theme fails with a message and the temporary link stays, pointing at the intended target.
TEST_F(ThemeTest, DirectoryInTheWayFailsAndLeavesTheTemporaryLink) {
    fs::create_directories(root / "theme.toml" / "x");
    auto r = config::link_theme(root, "zenburn");
    ASSERT_FALSE(r);
    EXPECT_FALSE(r.error().message.empty());
    EXPECT_EQ(fs::read_symlink(root / ".theme.toml.tmp"), fs::path("themes/zenburn.toml"));
}

TEST_F(ThemeTest, ListAndCurrentFollowTheConfigurationDirectory) {
    EnvVar x("XDG_CONFIG_HOME", root.string());
    const fs::path dir = root / "halvane";
    EXPECT_TRUE(config::list_themes().empty());
    EXPECT_EQ(config::current_theme(), std::nullopt);

    for (const char* f : {"zenburn.toml", "autumn.toml", "Bright.toml", "UPPER.TOML", "notes.txt",
                          "a.b.toml"})
        write_bytes(dir / "themes" / f, "");
    fs::create_directories(dir / "themes" / "folder.toml");
    EXPECT_EQ(config::list_themes(),
              (std::vector<std::string>{"Bright", "a.b", "autumn", "folder", "zenburn"}));

    ASSERT_TRUE(config::select_theme("autumn"));
    EXPECT_EQ(config::current_theme(), "autumn");
    fs::remove(dir / "theme.toml");
    fs::create_symlink("/elsewhere/dark.theme.toml", dir / "theme.toml");
    EXPECT_EQ(config::current_theme(), "dark.theme");
    fs::remove(dir / "theme.toml");
    write_bytes(dir / "theme.toml", "");
    EXPECT_EQ(config::current_theme(), std::nullopt);
}

// With neither XDG_CONFIG_HOME nor HOME set, select_theme fails with
// errc::no_such_file_or_directory and list_themes is empty.
TEST(Themes, SelectWithoutConfigurationDirectory) {
    EnvVar x("XDG_CONFIG_HOME", std::nullopt), h("HOME", std::nullopt);
    auto r = config::select_theme("zenburn");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message, "no config dir");
    EXPECT_EQ(r.error().code, std::errc::no_such_file_or_directory);
    EXPECT_TRUE(config::list_themes().empty());
}

// The seeded television startup script runs with a clean environment and an empty PATH and must
// still exit with status 0 when none of the programs it might start are installed.
TEST_F(SeedTest, TelevisionStartupStartsNothingWhenNothingIsInstalled) {
    config::seed_starter_set(root, TELEVISION_PROFILE);
    const fs::path empty = root / "empty-path";
    fs::create_directories(empty);
    const std::string cmd = "env -i PATH=" + empty.string() + " HOME=" + root.string() +
                            " /bin/sh " + (root / "startup").string() + " >/dev/null 2>&1";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
}
