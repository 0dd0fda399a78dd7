// Loading layered configuration directories: the order of the layers, what a
// failing file leaves in force at a first load and at a reload, the X
// resources, and the merge rules that show in the resolved record and in the
// log.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "config/config.h"
#include "config/handover.h"
#include "config/read.h"
#include "config/starter_files.h"
#include "log.h"

namespace halvane::config {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;
using Files = std::map<std::string, std::string>;

// A fresh configuration directory per test, and the halvane::config log lines
// of one load ("WARN ..." / "INFO ...").
class Load : public ::testing::Test {
protected:
    // Per-test directory under the gtest temp dir, named by suite, test and process id, so two
    // processes running the same test do not share files.
    fs::path dir;
    // Log lines of the most recent load() only; the sink installed there appends to it and load()
    // clears it first.
    Lines lines;

    // Looping tests call SetUp again to give each case an empty directory; it can run any number
    // of times because it removes before it creates.
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir = fs::path(::testing::TempDir()) / "halvane_load" / info->test_suite_name() /
              (std::string(info->name()) + "." + std::to_string(::getpid()));
        // Whatever an earlier case or run left here would otherwise become a layer of the next
        // load.
        fs::remove_all(dir);
        // Only themes/ is made up front; write() creates any other parent directory on demand.
        fs::create_directories(dir / "themes");
    }
    void TearDown() override { fs::remove_all(dir); }

    // Takes names relative to dir, such as "themes/dark.toml" or "state/last-good-4242", and
    // creates their parent directories first.
    void write(const std::string& name, const std::string& text) {
        fs::create_directories((dir / name).parent_path());
        // Binary mode keeps "\r\n" and raw bytes such as "\xff" exactly as given; the temporary
        // stream closes at the end of the statement, so the file is complete before any load reads
        // it.
        std::ofstream(dir / name, std::ios::binary) << text;
    }
    // Every file is written before the caller loads, so the map's key order does not affect the
    // result.
    void write_all(const Files& files) {
        for (const auto& [name, text] : files) write(name, text);
    }
    // String form of a file's path, as the loader prints it in log lines and banners.
    std::string path(const std::string& name) const { return (dir / name).string(); }

    // resources is X resource text applied beneath every file; with_dir false loads with no
    // directory at all; last_good, when given, is read and updated by the load, so passing the
    // same object again makes a later call behave as a reload.
    Config load(std::optional<std::string_view> resources = std::nullopt, bool with_dir = true,
                LastGood* last_good = nullptr) {
        lines.clear();
        // The "info" filter lets both INFO and WARN records reach the sink.
        log::set_filter("info");
        // Only records from the halvane::config target are kept, and only at Warn or Info level;
        // each gets a "WARN " or "INFO " prefix so one vector can hold both in order.
        log::set_sink([this](log::Level level, std::string_view target, std::string_view msg) {
            if (target != "halvane::config") return;
            if (level == log::Level::Warn) lines.push_back("WARN " + std::string(msg));
            if (level == log::Level::Info) lines.push_back("INFO " + std::string(msg));
        });
        Config c = Config::load(with_dir ? std::optional<fs::path>(dir) : std::nullopt, resources, last_good);
        // The sink is reset straight away so later log output in a test is not appended to lines
        // behind its back.
        log::set_sink({});
        return c;
    }
    // Drops the five-character "WARN " prefix and every INFO line, leaving the bare messages that
    // tests compare.
    Lines warns() const {
        Lines out;
        for (const auto& l : lines)
            if (l.starts_with("WARN ")) out.push_back(l.substr(5));
        return out;
    }
};

// The reader's display of a file's error, as the loader must embed it.
std::string error_of(const std::string& text) {
    // Runs the same reader the loader uses, so expected banners and log lines embed its exact
    // message. The EXPECT_FALSE also checks that the sample text really is rejected; if it were
    // accepted, an empty string comes back and the comparison that uses it fails.
    auto r = read_document(text);
    EXPECT_FALSE(r.has_value()) << text;
    return r ? std::string() : r.error().message;
}

// With no directory, the resources apply to the built-in record and nothing at all is logged, not
// even the "no config file" line.
TEST_F(Load, NoDirectoryIsTheBuiltInRecordPlusResources) {
    // The single resource sets border_width to 5; every other field has to match a
    // default-constructed Config.
    Config c = load("halvane.borderWidth: 5\n", false);
    Config want;
    want.border_width = 5;
    EXPECT_EQ(c, want);
    EXPECT_EQ(lines, Lines{});
}

// An empty directory logs exactly one INFO line, naming the config.toml path that was looked for.
TEST_F(Load, EmptyDirectoryIsTheBuiltInRecord) {
    Config c = load();
    EXPECT_EQ(c, Config::make_default());
    EXPECT_EQ(lines, Lines{"INFO no config file at " + path("config.toml") + " — using defaults"});
}

TEST_F(Load, ReferenceConfigBehavesLikeNone) {
    // Every active value of the documented reference is a built-in one; its
    // tables come back in byte order of their keys.
    write("config.toml", std::string(REFERENCE_CONFIG));
    // REFERENCE_CONFIG comes from starter_files.h; loading it must give no WARN line at all.
    Config c = load();
    EXPECT_EQ(warns(), Lines{});
    Config want;
    // The built-in key and chord tables are sorted so they match the byte order in which tables
    // loaded from a file come back; every other field is compared as it is.
    std::sort(want.keys.begin(), want.keys.end());
    std::sort(want.chords.begin(), want.chords.end());
    EXPECT_EQ(c, want);
}

TEST_F(Load, LayerOrder) {
    // Resources lie below every file; the theme config.toml names lies above
    // theme.toml and below config.toml; keys.toml and menu.toml come last.
    write_all({
        {"theme.toml", "border-width = 4\ndesktop-color = \"#000001\"\npager = false\n"},
        {"themes/dark.toml", "desktop-color = \"#000002\"\nborder-color = \"#000003\"\n"},
        {"config.toml",
         "theme = \"dark\"\nborder-width = 3\nborder-color = \"#000004\"\n[keys]\n\"Super+a\" = \"quit\"\n"
         "[[menu]]\nlabel = \"From config\"\ncommand = \"a\"\n"},
        {"keys.toml", "[keys]\n\"Super+b\" = \"close\"\n"},
        {"menu.toml", "[[menu]]\nlabel = \"From menu\"\ncommand = \"b\"\n"},
        {"slitlist", "# order\nwmclock\n  wmnet  \n"},
    });
    // Worked border_width: resources 5, theme.toml 4, config.toml 3, so the result is 3.
    // border_color_focused is set only by the resources, so 0x102030 survives beneath every file.
    Config c = load("halvane.borderWidth: 5\nhalvane.borderColorFocused: #102030\n");
    EXPECT_EQ(c.border_width, 3);
    EXPECT_EQ(c.border_color_focused, 0x102030u);
    // desktop_color: theme.toml gives #000001 and the named dark theme gives #000002 above it;
    // config.toml sets none. border_color: dark gives #000003 and config.toml #000004 above it.
    EXPECT_EQ(c.desktop_color, 0x000002u);
    EXPECT_EQ(c.border_color, 0x000004u);
    // pager is set only in theme.toml, so its false stands through the layers above.
    EXPECT_FALSE(c.pager);
    // keys.toml's single binding replaces config.toml's whole [keys] table rather than merging
    // with it; the menu works the same way on the next line.
    EXPECT_EQ(c.keys, (BindingPairs{{"Super+b", "close"}}));
    EXPECT_EQ(c.menu, (std::vector<MenuItem>{{"From menu", "b", {}, std::nullopt}}));
    // The slitlist comment line is dropped and the spaces around "  wmnet  " are trimmed.
    EXPECT_EQ(c.slitlist, (std::vector<std::string>{"wmclock", "wmnet"}));
    EXPECT_FALSE(c.warnings);
    // The log order shows that the theme config.toml names is read before config.toml itself, and
    // that slitlist comes last with its entry count.
    EXPECT_EQ(lines, (Lines{
                         "INFO loaded theme.toml from " + path("theme.toml"),
                         "INFO loaded theme 'dark' from " + path("themes/dark.toml"),
                         "INFO loaded config from " + path("config.toml"),
                         "INFO loaded keys.toml from " + path("keys.toml"),
                         "INFO loaded menu.toml from " + path("menu.toml"),
                         "INFO loaded slitlist (2 entries) from " + path("slitlist"),
                     }));
}

TEST_F(Load, RejectedConfigLeavesTheOtherLayers) {
    // bogus is an unknown key, so the reader rejects the whole file, including its theme and
    // border-width lines.
    const std::string bad = "theme = \"dark\"\nborder-width = 9\nbogus = 1\n";
    write_all({
        {"theme.toml", "border-width = 4\n"},
        {"themes/dark.toml", "border-width = 7\n"},
        {"config.toml", bad},
        {"keys.toml", "[keys]\n\"Super+b\" = \"close\"\n"},
    });
    Config c = load();
    // Because the rejected config.toml names no theme, themes/dark.toml (7) is never read and
    // theme.toml's 4 stands; keys.toml, above it, still loads.
    EXPECT_EQ(c.border_width, 4);
    EXPECT_EQ(c.keys, (BindingPairs{{"Super+b", "close"}}));
    // The banner and the log line word the same failure differently: the banner says "not loaded
    // (using defaults)", the log says "parse error in" and gives the full path.
    EXPECT_EQ(c.warnings, "config.toml not loaded (using defaults): " + error_of(bad));
    EXPECT_EQ(warns(), Lines{"config parse error in " + path("config.toml") + ": " + error_of(bad)});
}

TEST_F(Load, SyntaxErrorKeepsEarlierLayers) {
    // An unclosed array is a syntax error in keys.toml, the topmost file written here.
    const std::string bad = "border-width = [\n";
    write_all({{"theme.toml", "border-width = 4\n"}, {"config.toml", "border-width = 3\n"}, {"keys.toml", bad}});
    Config c = load();
    // Layers below the broken file stand: config.toml's 3 beats theme.toml's 4, and the keys stay
    // built-in because keys.toml contributes nothing.
    EXPECT_EQ(c.border_width, 3);
    EXPECT_EQ(c.keys, Config::make_default().keys);
    // A rejected keys.toml adds "(typo?)" to its banner, unlike config.toml in the case above.
    EXPECT_EQ(c.warnings, "keys.toml not loaded (typo?): " + error_of(bad));
    EXPECT_EQ(warns(), Lines{"keys.toml parse error in " + path("keys.toml") + ": " + error_of(bad)});
}

TEST_F(Load, ProblemsJoinInOrder) {
    const std::string bad_theme = "colour = 1\n", bad_keys = "[keys]\nx = 1\n";
    write_all({{"theme.toml", bad_theme}, {"keys.toml", bad_keys}});
    Config c = load();
    // Problems from several files are joined by "; " in layer order, theme.toml before keys.toml.
    EXPECT_EQ(c.warnings, "theme.toml not loaded (typo?): " + error_of(bad_theme) +
                              "; keys.toml not loaded (typo?): " + error_of(bad_keys));
}

TEST_F(Load, UnreadableFiles) {
    // A directory in a file's place fails when read, and the operating system's "Is a directory"
    // text is carried into the banner and the log.
    fs::create_directories(dir / "keys.toml");
    fs::create_directories(dir / "config.toml");
    // "\xff" is not valid UTF-8; it is reported as a read failure, not as a parse error.
    write("menu.toml", "label = \"\xff\"\n");
    Config c = load();
    // Only config.toml's banner adds "(using defaults)"; the order follows the layers, not the
    // order the files were made.
    EXPECT_EQ(c.warnings,
              "config.toml could not be read (using defaults): Is a directory; keys.toml could not be read: Is a "
              "directory; menu.toml could not be read: stream did not contain valid UTF-8");
    EXPECT_EQ(warns(), (Lines{
                           "could not read " + path("config.toml") + ": Is a directory",
                           "could not read " + path("keys.toml") + ": Is a directory",
                           "could not read " + path("menu.toml") + ": stream did not contain valid UTF-8",
                       }));
}

// What a careless system or a hostile user can leave in place of a file:
// none of it may block, exhaust memory or stop the load.
TEST_F(Load, FilesThatAreNotRegularFilesOrTooLarge) {
    // A FIFO would block a plain open-and-read with no writer; the expected "not a regular file"
    // shows the type is checked before any read.
    ASSERT_EQ(::mkfifo(path("config.toml").c_str(), 0600), 0);
    // Links to endless character devices: reading them would never reach end of file, and both are
    // refused as not regular.
    fs::create_symlink("/dev/zero", dir / "theme.toml");
    fs::create_symlink("/dev/urandom", dir / "keys.toml");
    // A failed slitlist says "(kept as it is)" in the banner.
    ASSERT_EQ(::mkfifo(path("slitlist").c_str(), 0600), 0);
    {
        // Sparse: costs no disk, but a reader would take it all in.
        std::ofstream(dir / "menu.toml") << "";
        // 50u << 20 is 50 MiB; resize_file extends the empty file without writing its data, and
        // the loader refuses it by size before reading.
        fs::resize_file(dir / "menu.toml", 50u << 20);
    }
    Config c = load();
    EXPECT_EQ(c.warnings,
              "theme.toml could not be read: not a regular file; config.toml could not be read (using defaults): not "
              "a regular file; keys.toml could not be read: not a regular file; menu.toml could not be read: file is "
              "larger than 4 MiB; slitlist could not be read (kept as it is): not a regular file");
    EXPECT_EQ(warns(), (Lines{
                           "could not read " + path("theme.toml") + ": not a regular file",
                           "could not read " + path("config.toml") + ": not a regular file",
                           "could not read " + path("keys.toml") + ": not a regular file",
                           "could not read " + path("menu.toml") + ": file is larger than 4 MiB",
                           "could not read " + path("slitlist") + ": not a regular file",
                       }));
    // On a first load a slitlist that cannot be read leaves no entries.
    EXPECT_TRUE(c.slitlist.empty());

    // A named theme behind a FIFO, and a file just within the bound.
    fs::remove(dir / "config.toml");
    // A theme named by config.toml that sits behind a FIFO gets its own "could not read theme"
    // message.
    ASSERT_EQ(::mkfifo(path("themes/pipe.toml").c_str(), 0600), 0);
    write("config.toml", "theme = \"pipe\"\n");
    fs::remove(dir / "menu.toml");
    // "# " plus (4 MiB − 3) x's plus "\n" is exactly 4 MiB, 4194304 bytes; menu.toml must not
    // appear in the banner, so the bound lets a file of exactly that size through.
    write("menu.toml", "# " + std::string((4u << 20) - 3, 'x') + "\n");
    c = load();
    // Index 1, because theme.toml, still a link to /dev/zero, is reported first, ahead of the
    // named theme.
    EXPECT_EQ(warns()[1], "could not read theme " + path("themes/pipe.toml") + ": not a regular file");
    EXPECT_EQ(c.warnings.value_or("").find("menu.toml"), std::string::npos) << c.warnings.value_or("");
}

TEST_F(Load, ThemeNamedByConfig) {
    struct Case {
        std::string value;
        // Empty file means nothing is written, so the theme lookup finds no file.
        std::string file;  // where the theme is written, relative to dir ("" for none)
        std::string read_path;
        bool found;
        std::string error = "No such file or directory";
    };
    const std::string abs = (dir / "elsewhere" / "abs.toml").string();
    // A plain name gets ".toml" appended and is looked up in themes/, even when it already ends in
    // ".toml"; an absolute path is used as it is.
    const Case cases[] = {
        {"missing", "", path("themes/missing.toml"), false},
        {"plain.toml", "themes/plain.toml.toml", path("themes/plain.toml.toml"), true},
        {abs, "elsewhere/abs.toml", abs, true},
        // Not the file named before the NUL.
        {abs + std::string("\0x", 2), "elsewhere/abs.toml", abs + std::string("\0x", 2), false,
         "file name contained an unexpected NUL byte"},
    };
    for (const auto& c : cases) {
        // Fresh directory per case, so a theme written for one case cannot satisfy the next.
        SetUp();
        if (!c.file.empty()) write(c.file, "desktop-color = \"#0000ff\"\n");
        std::string value = c.value;
        if (auto nul = value.find('\0'); nul != std::string::npos) value.replace(nul, 1, "\\u0000");
        // border-width = 6 checks that config.toml's own values still apply when its theme fails.
        write("config.toml", "theme = \"" + value + "\"\nborder-width = 6\n");
        Config cfg = load();
        EXPECT_EQ(cfg.border_width, 6) << c.value;
        // When the theme is not read, desktop_color stays at the value the record has without any
        // theme.
        EXPECT_EQ(cfg.desktop_color, c.found ? 0x0000ffu : 0x2e3440u) << c.value;
        if (c.found) {
            EXPECT_FALSE(cfg.warnings) << c.value;
            // With no theme.toml present, the first logged line is the named theme's INFO, because
            // the theme is read before config.toml.
            EXPECT_EQ(lines.front(), "INFO loaded theme '" + c.value + "' from " + c.read_path);
        } else {
            // The read failure is the only WARN, and the banner carries the quoted name, then the
            // path and the same error text.
            EXPECT_EQ(warns(), Lines{"could not read theme " + c.read_path + ": " + c.error});
            // The banner says so too.
            EXPECT_TRUE(cfg.warnings && cfg.warnings->starts_with("theme '") &&
                        cfg.warnings->ends_with("' not loaded: " + c.read_path + ": " + c.error))
                << cfg.warnings.value_or("(none)");
        }
    }
}

TEST_F(Load, ThemeProblemsAreWarnedOf) {
    // A number where pager expects a boolean is a type error, so the theme file is rejected whole.
    const std::string bad = "pager = 1\n";
    write_all({{"themes/t.toml", bad}, {"config.toml", "theme = \"t\"\n"}});
    Config c = load();
    // A rejected theme file is reported as "theme 't'" in the banner with "(typo?)", and as "theme
    // parse error in" with its path in the log.
    EXPECT_EQ(c.warnings, "theme 't' not loaded (typo?): " + error_of(bad));
    EXPECT_EQ(warns(), Lines{"theme parse error in " + path("themes/t.toml") + ": " + error_of(bad)});
}

TEST_F(Load, ThemeKeyOutsideConfigIsIgnored) {
    // A theme key in keys.toml or theme.toml is not followed, so themes/t.toml's 9 never applies.
    write_all({{"themes/t.toml", "border-width = 9\n"}, {"keys.toml", "theme = \"t\"\n"},
               {"theme.toml", "theme = \"t\"\n"}});
    // 2 is the built-in border width; the Resources cases show it too whenever a line is refused.
    EXPECT_EQ(load().border_width, 2);
}

// A reload that meets a file it cannot read or parse keeps what that file
// gave at its last good reading; a first load has nothing to keep.
TEST_F(Load, AFailedFileKeepsItsLastGoodRecord) {
    // Five layers that each give one checked value; holds_good checks all five, so losing any one
    // layer shows.
    const Files good = {
        {"theme.toml", "desktop-color = \"#000001\"\n"},
        {"themes/dark.toml", "border-color = \"#000002\"\n"},
        {"config.toml", "theme = \"dark\"\n[workspaces]\ncount = 6\n"},
        {"keys.toml", "[keys]\n\"Super+a\" = \"quit\"\n"},
        {"menu.toml", "[[menu]]\nlabel = \"Mine\"\ncommand = \"a\"\n"},
    };
    auto holds_good = [](const Config& c, const std::string& what) {
        EXPECT_EQ(c.desktop_color, 0x000001u) << what;
        EXPECT_EQ(c.border_color, 0x000002u) << what;
        EXPECT_EQ(c.desktops.count, 6u) << what;
        EXPECT_EQ(c.keys, (BindingPairs{{"Super+a", "quit"}})) << what;
        EXPECT_EQ(c.menu, (std::vector<MenuItem>{{"Mine", "a", {}, std::nullopt}})) << what;
    };
    struct Case {
        std::string file;
        // An empty text puts a directory at the name, so the file cannot be read at all.
        std::string text;  // empty: a directory in the file's place
        std::string problem;
    };
    const Case cases[] = {
        {"theme.toml", "desktop-color = \"#0000\n", "theme.toml not loaded (typo?; last good settings kept): "},
        {"themes/dark.toml", "border-color = 2\n", "theme 'dark' not loaded (typo?; last good settings kept): "},
        {"config.toml", "theme = \"dark\"\n[workspaces]\ncount = 6\npager = tru\n",
         "config.toml not loaded (last good settings kept): "},
        {"config.toml", "", "config.toml could not be read (last good settings kept): Is a directory"},
        {"keys.toml", "[keys]\n\"Super+a\" = \"quit\n", "keys.toml not loaded (typo?; last good settings kept): "},
        {"keys.toml", "", "keys.toml could not be read (last good settings kept): Is a directory"},
        {"menu.toml", "[[menu]]\nlabel = Mine\n", "menu.toml not loaded (typo?; last good settings kept): "},
    };
    for (const Case& c : cases) {
        SetUp();
        write_all(good);
        // A fresh LastGood per case, so readings kept in one case cannot serve the next.
        LastGood last_good;
        // The first load records every file it reads well into last_good.
        Config first = load(std::nullopt, true, &last_good);
        holds_good(first, c.file + ": first load");
        EXPECT_FALSE(first.warnings);

        // The file is removed first, because a directory cannot be created where a regular file
        // still stands.
        fs::remove(dir / c.file);
        if (c.text.empty()) fs::create_directories(dir / c.file);
        else write(c.file, c.text);
        // The same last_good makes this a reload, so the failed file's earlier contribution is put
        // back and the whole record matches the good one.
        Config kept = load(std::nullopt, true, &last_good);
        holds_good(kept, c.file + ": " + c.text);
        EXPECT_TRUE(kept.warnings && kept.warnings->starts_with(c.problem)) << kept.warnings.value_or("(none)");
        // Without an earlier reading the files before it stand, as ever.
        LastGood none;
        // With an empty LastGood the broken file contributes nothing, so the record must differ;
        // this shows that kept's values came from last_good and not from the other layers.
        EXPECT_NE(load(std::nullopt, true, &none), kept) << c.file;

        // Mended with one change: that change, and the rest as it was.
        fs::remove_all(dir / c.file);
        write_all(good);
        write("menu.toml", "[[menu]]\nlabel = \"Changed\"\ncommand = \"b\"\n");
        // Mended files are read afresh: the changed menu appears, the rest is as before, and the
        // banner is empty.
        Config mended = load(std::nullopt, true, &last_good);
        EXPECT_EQ(mended.menu, (std::vector<MenuItem>{{"Changed", "b", {}, std::nullopt}})) << c.file;
        EXPECT_EQ(mended.desktops.count, 6u) << c.file;
        EXPECT_FALSE(mended.warnings) << c.file;
    }
}

// A file that is gone was removed on purpose: it is forgotten, and a broken
// file in its place later has no last good record to keep. A theme name with
// a typo keeps the theme in use.
TEST_F(Load, AFileThatIsGoneIsForgottenAndAMisspeltThemeNameKeepsTheTheme) {
    write_all({{"keys.toml", "[keys]\n\"Super+a\" = \"quit\"\n"},
               {"themes/dark.toml", "border-color = \"#000002\"\n"},
               {"config.toml", "theme = \"dark\"\n"}});
    LastGood last_good;
    // The first load records keys.toml, the dark theme and config.toml.
    load(std::nullopt, true, &last_good);
    // "drak" names no file, so at a reload a missing named theme counts as a failure and the dark
    // theme's border colour is kept.
    write("config.toml", "theme = \"drak\"\n");
    Config c = load(std::nullopt, true, &last_good);
    EXPECT_EQ(c.border_color, 0x000002u);
    EXPECT_TRUE(c.warnings && c.warnings->starts_with("theme 'drak' not loaded (last good settings kept): "))
        << c.warnings.value_or("(none)");

    // Removing keys.toml is treated as intended: the keys go back to built-in and the kept reading
    // is forgotten.
    fs::remove(dir / "keys.toml");
    EXPECT_EQ(load(std::nullopt, true, &last_good).keys, Config::make_default().keys);
    // An unfinished value makes the new keys.toml unparsable; with no kept reading left, the keys
    // stay built-in.
    write("keys.toml", "[keys]\n\"Super+a\" = \n");
    EXPECT_EQ(load(std::nullopt, true, &last_good).keys, Config::make_default().keys);
}

// A restart hands the last good reading to the new image through a private
// file of the state directory named after the process, which the new image
// takes once; a broken file at the restart then keeps what it gave before.
TEST_F(Load, ALastGoodReadingIsHandedToTheRestartedImage) {
    write_all({{"themes/dark.toml", "border-color = \"#000002\"\n"},
               {"config.toml", "theme = \"dark\"\n[workspaces]\ncount = 6\n"},
               {"keys.toml", "[keys]\n\"Super+a\" = \"quit\"\n"}});
    LastGood before;
    // Records three files: the dark theme, config.toml and keys.toml.
    load(std::nullopt, true, &before);
    const fs::path state = dir / "state";
    // Succeeds even though the test never made the state directory.
    ASSERT_TRUE(hand_over_last_good(state, 4242, before));
    struct stat st {};
    // lstat, not stat, so a link at the path would show up as a link; the hand-over must be a
    // regular file readable and writable only by its owner.
    ASSERT_EQ(::lstat(handover_path(state, 4242).c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // The file is keyed by process id, so process 4243 finds nothing.
    EXPECT_TRUE(take_last_good(state, 4243).files.empty()) << "another process's";

    // config.toml is broken before the take, as it would be when the restarted image starts
    // reading.
    write("config.toml", "theme = \"dark\"\n[workspaces]\ncount = 6\npager = tru\n");
    LastGood handed = take_last_good(state, 4242);
    // Taking removes the file, which is why a second take below finds nothing.
    EXPECT_FALSE(fs::exists(handover_path(state, 4242)));
    // Compared through the encoding, since that is what the file carries.
    EXPECT_EQ(encode_last_good(handed), encode_last_good(before));
    // The handed reading plays the part of last_good at the restarted image's first load, so the
    // broken config.toml's count and theme and keys.toml's binding all survive.
    Config c = load(std::nullopt, true, &handed);
    EXPECT_EQ(c.desktops.count, 6u);
    EXPECT_EQ(c.border_color, 0x000002u);
    EXPECT_EQ(c.keys, (BindingPairs{{"Super+a", "quit"}}));
    EXPECT_TRUE(c.warnings && c.warnings->starts_with("config.toml not loaded (last good settings kept): "))
        << c.warnings.value_or("(none)");
    EXPECT_TRUE(take_last_good(state, 4242).files.empty()) << "taken once";

    // What another user could read or have placed is not taken, nor a block
    // cut short; either is removed all the same, and the log names it.
    auto refused = [&](const char* what) {
        lines.clear();
        log::set_sink([this](log::Level level, std::string_view, std::string_view msg) {
            if (level == log::Level::Warn) lines.push_back(std::string(msg));
        });
        EXPECT_TRUE(take_last_good(state, 4242).files.empty()) << what;
        log::set_sink({});
        EXPECT_EQ(lines.size(), 1u) << what;
        if (!lines.empty()) {
            EXPECT_TRUE(lines[0].starts_with("restart: the last good settings handed over were refused: " +
                                             handover_path(state, 4242).string() + ": "))
                << lines[0];
        }
        EXPECT_FALSE(fs::exists(fs::symlink_status(handover_path(state, 4242)))) << what;
    };
    // Encoded once, to be planted in the ways the take must refuse.
    const std::string block = encode_last_good(before);
    ASSERT_TRUE(hand_over_last_good(state, 4242, before));
    ::chmod(handover_path(state, 4242).c_str(), 0640);
    refused("readable by the group");
    write("elsewhere", block);
    // A link at the hand-over path pointing at a 0600 file with a full block, so being a link is
    // the only reason for the refusal.
    fs::create_symlink(dir / "elsewhere", handover_path(state, 4242));
    ::chmod((dir / "elsewhere").c_str(), 0600);
    refused("a link");
    // Written under the same name handover_path gives for 4242, one byte short, then set to 0600
    // so the short block is the only reason for the refusal.
    write("state/last-good-4242", block.substr(0, block.size() - 1));
    ::chmod(handover_path(state, 4242).c_str(), 0600);
    refused("cut short");
    // None at all is no refusal.
    lines.clear();
    // Every level is captured here, so the check below shows that a missing file logs nothing at
    // all.
    log::set_sink([this](log::Level, std::string_view, std::string_view msg) { lines.emplace_back(msg); });
    EXPECT_TRUE(take_last_good(state, 4242).files.empty());
    log::set_sink({});
    EXPECT_EQ(lines, Lines{});
    // decode_last_good refuses a block cut by one byte and a block with no header; the whole block
    // holds the three files recorded above.
    EXPECT_TRUE(decode_last_good(block.substr(0, block.size() - 1)).files.empty());
    EXPECT_TRUE(decode_last_good("config.toml\n3\nabc\n").files.empty()) << "no header";
    EXPECT_EQ(decode_last_good(block).files.size(), 3u);

    // Nothing to hand over leaves no file.
    ASSERT_TRUE(hand_over_last_good(state, 4242, LastGood{}));
    EXPECT_FALSE(fs::exists(handover_path(state, 4242)));
    ASSERT_TRUE(hand_over_last_good(state, 4242, before));
    // drop_last_good removes a file that was handed over.
    drop_last_good(state, 4242);
    EXPECT_FALSE(fs::exists(handover_path(state, 4242)));

    // A directory left at its path: the hand-over says where and why.
    fs::create_directories(handover_path(state, 4242) / "x");
    auto blocked = hand_over_last_good(state, 4242, before);
    ASSERT_FALSE(blocked);
    EXPECT_EQ(blocked.error().message, "could not hand the last good settings over: " +
                                           handover_path(state, 4242).string() + ": File exists");
}

// Whether a restart needs the last good readings: only while a file that
// gave one cannot be read or parsed now.
TEST_F(Load, TheLastGoodReadingsAreNeededOnlyForAFileThatFailsNow) {
    write_all({{"themes/dark.toml", "border-color = \"#000002\"\n"},
               {"config.toml", "theme = \"dark\"\n[workspaces]\ncount = 6\n"},
               {"keys.toml", "[keys]\n\"Super+a\" = \"quit\"\n"}});
    LastGood good;
    // The first load records the dark theme, config.toml and keys.toml.
    load(std::nullopt, true, &good);
    // Kept so the end can show that the checks leave good untouched.
    const LastGood copy = good;
    // Nothing fails now, and an empty LastGood has nothing that could be needed, so both return
    // false.
    EXPECT_FALSE(Config::needs_last_good(dir, good));
    EXPECT_FALSE(Config::needs_last_good(dir, LastGood{}));
    const struct {
        const char* file;
        const char* text;
        bool needed;
    } rows[] = {
        {"config.toml", "theme = \"dark\"\n[workspaces]\ncount = 6\n", false},
        {"config.toml", "[workspaces]\ncount = \"6\n", true},
        {"keys.toml", "[keys]\n\"Super+a\" = quit\n", true},
        {"keys.toml", "", false},
        {"keys.toml/", "", true},  // a directory there: it cannot be read
        {"themes/dark.toml", "border-color = \"#0002\n", true},
        {"menu.toml", "[[menu]\n", false},  // never read well: nothing kept
    };
    for (const auto& r : rows) {
        // Each row starts from readable files; keys.toml's empty table is a change but not a
        // failure.
        write_all({{"themes/dark.toml", "border-color = \"#000002\"\n"},
                   {"config.toml", "theme = \"dark\"\n[workspaces]\ncount = 6\n"},
                   {"keys.toml", "[keys]\n"}});
        const std::string file = r.file;
        if (file.ends_with('/')) {
            // The file goes first so that a directory can take its name.
            fs::remove(dir / file.substr(0, file.size() - 1));
            fs::create_directories(dir / file);
        } else {
            write(file, r.text);
        }
        EXPECT_EQ(Config::needs_last_good(dir, good), r.needed) << r.file << ": " << r.text;
        // Cleans up after the row; remove_all because keys.toml may be a directory.
        fs::remove(dir / "menu.toml");
        fs::remove_all(dir / "keys.toml");
    }
    fs::remove(dir / "config.toml");
    // A removed file counts as read, not failed, so nothing is needed.
    EXPECT_FALSE(Config::needs_last_good(dir, good)) << "removed: read as it is";
    // needs_last_good only inspects: the encoding of good is unchanged after every row.
    EXPECT_EQ(encode_last_good(good), encode_last_good(copy)) << "a trial changes nothing";
}

TEST(Resources, BorderLines) {
    struct Case {
        const char* text;
        uint16_t width;
        uint32_t color;
        uint32_t focused;
    };
    // The built-in record has width 2 and the two colours on the first line; a row that keeps them
    // shows the line was refused. Worked rows: "+7" is accepted, while 70000 is beyond uint16_t's
    // 65535 and is refused.
    const Case cases[] = {
        {"halvane.borderWidth: +7", 7, 0x555555, 0x4488cc},
        {"halvane.borderWidth:\t 9 \r\n", 9, 0x555555, 0x4488cc},
        {"halvane.borderWidth: 70000", 2, 0x555555, 0x4488cc},
        {"halvane.borderWidth: -1", 2, 0x555555, 0x4488cc},
        {"halvane.borderWidth: 7px", 2, 0x555555, 0x4488cc},
        {"halvane.borderWidth: +", 2, 0x555555, 0x4488cc},
        {"*borderWidth: 7\nHalvane.borderWidth: 7\nhalvane.borderwidth: 7", 2, 0x555555, 0x4488cc},
        {"halvane.borderWidth: 3\nhalvane.borderWidth: 4", 4, 0x555555, 0x4488cc},
        {"halvane.borderWidth 3\n", 2, 0x555555, 0x4488cc},
        {"Xft.dpi: 96\nhalvane.borderColor: #ff0000\nhalvane.borderColorFocused:00ff00", 2, 0xff0000, 0x00ff00},
        {"halvane.borderColor: red\n", 2, 0x555555, 0x4488cc},
        {" halvane.borderColor : 0x0000ff ", 2, 0x0000ff, 0x4488cc},
    };
    for (const auto& c : cases) {
        Config cfg;
        // Applied to a default Config: only lines of the exact form halvane.<name>: <value> count.
        // Wildcards, other capitalisations and a missing colon are ignored, the later of two lines
        // wins, "red" is refused, and "#", "0x" or no prefix are all read as hex.
        apply_resources(cfg, c.text);
        EXPECT_EQ(cfg.border_width, c.width) << c.text;
        EXPECT_EQ(cfg.border_color, c.color) << c.text;
        EXPECT_EQ(cfg.border_color_focused, c.focused) << c.text;
    }
}

// One merge rule per case: the files of one load, the WARN lines it must give
// (in order), and what the resolved record must hold.
struct MergeCase {
    // Used with SCOPED_TRACE so a failure names its rule.
    const char* name;
    // Written by write_all into a fresh directory, then loaded once.
    Files files;
    // Compared with warns() in order; these WARN lines never reach the banner, which stays empty.
    Lines warns;
    // Inspects the resolved record after the load.
    std::function<void(const Config&)> check;
};

TEST_F(Load, MergeRules) {
    using K = MouseAction::Kind;
    const std::vector<MergeCase> cases = {
        {"one key replaces all",
         {{"config.toml", "[keys]\n\"Super+a\" = \"quit\"\n\"Super+b\" = \"close\"\n"},
          {"keys.toml", "[keys]\n\"Super+z\" = \"quit\"\n\"Super+Z\" = \"close\"\n"}},
         {},
         [](const Config& c) { EXPECT_EQ(c.keys, (BindingPairs{{"Super+Z", "close"}, {"Super+z", "quit"}})); }},
        {"empty keys and chords",
         {{"keys.toml", "[keys]\n[chords]\n"}},
         {},
         [](const Config& c) {
             // Empty tables empty the built-in ones instead of leaving them in place.
             EXPECT_TRUE(c.keys.empty());
             EXPECT_TRUE(c.chords.empty());
         }},
        {"mouse entries append per file",
         {{"theme.toml", "[[mouse]]\ncontext = \"TitleBar\"\nbutton = 2\naction = \"shade\"\n"},
          {"config.toml", "[[mouse]]\ncontext = \"root\"\nbutton = 1\naction = \"spawn: xterm \"\nmods = \"none\"\n"}},
         {},
         [](const Config& c) {
             // Eight built-in bindings come first; each file's [[mouse]] entries are appended
             // after them in layer order.
             ASSERT_EQ(c.mouse.size(), 10u);
             // "TitleBar" matches whatever the capitalisation; with no mods the mask is 0.
             EXPECT_EQ(c.mouse[8], (MouseBinding{MouseAction::of(K::Shade), 0, MouseContext::Titlebar, 2}));
             // The spawn command comes back trimmed to "xterm", and "none" as mods gives 0.
             EXPECT_EQ(c.mouse[9], (MouseBinding{MouseAction::spawn("xterm"), 0, MouseContext::Root, 1}));
         }},
        {"mouse entries refused",
         {{"config.toml",
           "[[mouse]]\ncontext = \"Hover\"\nbutton = 1\naction = \"move\"\n"
           "[[mouse]]\nbutton = 1\naction = \"move\"\n"
           "[[mouse]]\ncontext = \"\"\n"
           "[[mouse]]\ncontext = \"root\"\nbutton = 0\naction = \"move\"\n"
           "[[mouse]]\ncontext = \"root\"\nbutton = 6\naction = \"move\"\n"
           "[[mouse]]\ncontext = \"root\"\naction = \"move\"\n"
           "[[mouse]]\ncontext = \"root\"\nbutton = 2\n"
           "[[mouse]]\ncontext = \"root\"\nbutton = 2\naction = \"fly\"\n"
           "[[mouse]]\ncontext = \"window\"\nbutton = 2\naction = \"move\"\nmods = \"super+hyper\"\n"
           "[[mouse]]\ncontext = \"window\"\nbutton = 2\naction = \"none\"\nmods = \"super\"\n"}},
         {"[[mouse]] entry has unknown context Some(\"hover\"); skipped",
          "[[mouse]] entry has unknown context None; skipped",
          "[[mouse]] entry has unknown context Some(\"\"); skipped",
          "[[mouse]] entry needs button 1..=5; skipped", "[[mouse]] entry needs button 1..=5; skipped",
          "[[mouse]] entry needs button 1..=5; skipped", "[[mouse]] entry has missing/unknown action; skipped",
          "[[mouse]] entry has missing/unknown action; skipped",
          "[[mouse]] entry has an unknown modifier in \"super+hyper\"; skipped"},
         [](const Config& c) {
             // Of ten entries only the last is kept; the message shows the refused context
             // lowercased ("Hover" as "hover"), a missing context as None and an empty one as "".
             ASSERT_EQ(c.mouse.size(), 9u);
             // "none" is accepted as an action.
             EXPECT_EQ(c.mouse[8], (MouseBinding{MouseAction::of(K::None), 0x40, MouseContext::Window, 2}));
         }},
        {"desktop count held to 1..64",
         {{"theme.toml", "[workspaces]\ncount = 0\n"}, {"keys.toml", "[workspaces]\ncount = 100\n"}},
         {},
         [](const Config& c) { EXPECT_EQ(c.desktops.count, 64u); }},
        {"count 0 gives one desktop",
         {{"config.toml", "[workspaces]\ncount = 0\nhidden = [0, 1]\nnames = [\"a\"]\n"}, {"keys.toml", "[keys]\n"}},
         {},
         [](const Config& c) {
             // Count 0 still gives one desktop.
             EXPECT_EQ(c.desktops.count, 1u);
             // hidden [0, 1] with one desktop comes back as two entries of 0; names are kept as
             // given.
             EXPECT_EQ(c.desktops.hidden, (std::vector<uint64_t>{0, 0}));
             EXPECT_EQ(c.desktops.names, std::vector<std::string>{"a"});
         }},
        {"monitor blocks numbered after the primary desktops, capped at 64",
         {{"config.toml",
           "[workspaces]\ncount = 4\n"
           "[[workspaces.monitor]]\noutput = \"A\"\ncount = 40\nhidden = [0, 1, 41]\n"
           "[[workspaces.monitor]]\noutput = \"B\"\ncount = 40\nnames = [\"b1\"]\nbackgrounds = [\"x\", \"y\"]\n"
           "[[workspaces.monitor]]\noutput = \"C\"\n"}},
         {"[[workspaces.monitor]] C: desktop limit (64) reached; ignored"},
         [](const Config& c) {
             const auto& d = c.desktops;
             // Worked: primary 4; A takes desktops 4..43 (40); B asks 40 from 44 but only 20
             // remain below 64; C finds none and is warned of.
             EXPECT_EQ(d.count, 64u);
             EXPECT_EQ(d.monitor_sets, (std::vector<MonitorSet>{{"A", 4, 40}, {"B", 44, 20}}));
             ASSERT_EQ(d.names.size(), 64u);
             // Unnamed desktops take their index plus one as name ("4" at index 3); B's single
             // name lands at index 44, its own first desktop.
             EXPECT_EQ(d.names[3], "4");
             EXPECT_EQ(d.names[4], "5");
             EXPECT_EQ(d.names[43], "44");
             EXPECT_EQ(d.names[44], "b1");
             EXPECT_EQ(d.names[45], "46");
             ASSERT_EQ(d.backgrounds.size(), 64u);
             // Backgrounds fill B's desktops from index 44; the rest stay "".
             EXPECT_EQ(d.backgrounds[44], "x");
             EXPECT_EQ(d.backgrounds[45], "y");
             EXPECT_EQ(d.backgrounds[46], "");
             // A's hidden 1 is index 4; A's 0 and 41 are dropped without a warning.
             EXPECT_EQ(d.hidden, std::vector<uint64_t>{4});
         }},
        {"primary hidden past the primary desktops",
         {{"config.toml",
           "[workspaces]\ncount = 4\nhidden = [2, 6]\n"
           "[[workspaces.monitor]]\noutput = \"DP-2\"\ncount = 3\nhidden = [0, 2, 5]\n"}},
         {"[workspaces] hidden lists desktop 6 but the primary monitor only has 4; ignored (hide a "
          "[[workspaces.monitor]] desktop with that block's own `hidden`)"},
         [](const Config& c) {
             // The primary's 2 is index 1, its 6 is warned of, and DP-2's 2 is index 4 + 1 = 5;
             // DP-2's 0 and 5 are dropped without a warning.
             EXPECT_EQ(c.desktops.hidden, (std::vector<uint64_t>{1, 5}));
             // 4 primary desktops + 3 from DP-2.
             EXPECT_EQ(c.desktops.count, 7u);
         }},
        {"monitor blocks without a name or named twice",
         {{"config.toml",
           "[[workspaces.monitor]]\noutput = \"  \"\n"
           "[[workspaces.monitor]]\noutput = \"DP-2\"\ncount = 1\n"
           "[[workspaces.monitor]]\noutput = \"DP-2\"\n"
           "[[workspaces.monitor]]\noutput = \" DP-2\"\ncount = 1\n"
           "[[workspaces.monitor]]\ncount = 1\n"}},
         {"[[workspaces.monitor]] #1 has no output name; ignored",
          "[[workspaces.monitor]] output \"DP-2\" listed twice; later block ignored",
          "[[workspaces.monitor]] #5 has no output name; ignored"},
         [](const Config& c) {
             // A blank output name counts as none, and blocks are numbered from 1 in the warnings;
             // " DP-2" with its leading space is a different name from "DP-2"; the primary keeps
             // the built-in 4.
             EXPECT_EQ(c.desktops.monitor_sets, (std::vector<MonitorSet>{{"DP-2", 4, 1}, {" DP-2", 5, 1}}));
         }},
        {"a later count cuts earlier monitor sets back",
         {{"theme.toml",
           "[workspaces]\ncount = 2\n[[workspaces.monitor]]\noutput = \"A\"\ncount = 2\n"
           "[[workspaces.monitor]]\noutput = \"B\"\ncount = 4\n"},
          {"config.toml", "[workspaces]\ncount = 5\n"}},
         {"[[workspaces.monitor]] B: cut to 1 desktops to fit the desktop count 5"},
         [](const Config& c) {
             // theme.toml gave A 2..3 and B 4..7 (count 8); config.toml's 5 leaves B one desktop,
             // and the warning gives the new size.
             EXPECT_EQ(c.desktops.count, 5u);
             EXPECT_EQ(c.desktops.monitor_sets, (std::vector<MonitorSet>{{"A", 2, 2}, {"B", 4, 1}}));
             // names and backgrounds follow the final count.
             EXPECT_EQ(c.desktops.names.size(), 5u);
             EXPECT_EQ(c.desktops.backgrounds.size(), 5u);
         }},
        {"a later count drops monitor sets past the end",
         {{"theme.toml", "[workspaces]\ncount = 4\n[[workspaces.monitor]]\noutput = \"A\"\n"},
          {"config.toml", "[workspaces]\ncount = 2\n"}, {"keys.toml", "[keys]\n"}},
         {"[[workspaces.monitor]] A: no desktop left below the desktop count 2; ignored"},
         [](const Config& c) {
             // A started at 4, past the new count of 2, so it is dropped; names fall back to "1"
             // and "2".
             EXPECT_EQ(c.desktops.count, 2u);
             EXPECT_TRUE(c.desktops.monitor_sets.empty());
             EXPECT_EQ(c.desktops.names, (std::vector<std::string>{"1", "2"}));
             EXPECT_EQ(c.desktops.backgrounds, (std::vector<std::string>{"", ""}));
         }},
        {"slits: first four entries only",
         {{"config.toml",
           "[[slit]]\nedge = \"TOP\"\nsize = 3\n[[slit]]\nedge = \"middle\"\n[[slit]]\n[[slit]]\nedge = \"left\"\n"
           "[[slit]]\nedge = \"bottom\"\n"}},
         {},
         [](const Config& c) {
             // Only the first four of five entries are looked at, so "bottom" never appears; the
             // three specs show "TOP" read in any case and size 3 coming back as 8.
             EXPECT_EQ(c.slits, (std::vector<SlitSpec>{{SlitEdge::Top, 8}, {SlitEdge::Right, {}}, {SlitEdge::Left, {}}}));
         }},
        {"slit rules",
         {{"config.toml",
           "[[slit-rule]]\nclass = \"a\"\nslit = 2\nslits = []\n[[slit-rule]]\nclass = \"b\"\n"
           "[[slit-rule]]\nclass = \"c\"\nslit = 2\nslits = [1, 3]\n[[slit-rule]]\nslit = 1\n"}},
         {},
         [](const Config& c) {
             // A non-empty slits list is used over slit; an empty one falls back to slit (2), no
             // slit gives {0}, and a rule without class is dropped.
             EXPECT_EQ(c.slit_rules, (std::vector<SlitRule>{{"a", {2}}, {"b", {0}}, {"c", {1, 3}}}));
         }},
        {"menu entries without a label go with their submenu",
         {{"config.toml",
           "[[menu]]\ncommand = \"x\"\n[[menu.submenu]]\nlabel = \"lost\"\ncommand = \"y\"\n"
           "[[menu]]\nlabel = \"Bare\"\n"
           "[[menu]]\nlabel = \"Sub\"\nicon = \"/nonexistent.png\"\n[[menu.submenu]]\nlabel = \"In\"\ncommand = \"z\"\n"}},
         {"[[menu]] 'Bare' has neither command nor submenu; it does nothing",
          "[[menu]] 'Sub' icon not found: /nonexistent.png"},
         [](const Config& c) {
             // An entry without a label is dropped along with its submenu; "Bare" is kept but
             // warned of, and a missing icon is warned of but its path is kept.
             EXPECT_EQ(c.menu, (std::vector<MenuItem>{
                                   {"Bare", "", {}, std::nullopt},
                                   {"Sub", "", {{"In", "z", {}, std::nullopt}}, "/nonexistent.png"},
                               }));
         }},
        {"empty menu list empties the menu",
         {{"config.toml", "menu = []\n"}},
         {},
         [](const Config& c) { EXPECT_TRUE(c.menu.empty()); }},
        {"tab dims in and out of range",
         {{"theme.toml", "[titlebar]\ntab-dim = 4\ntab-dim-focused = -0.0\n"},
          {"config.toml", "[titlebar]\ntab-dim = 4.5\ntab-dim-focused = 5.0\n"},
          {"keys.toml", "[titlebar]\ntab-dim = -0.1\ntab-dim-focused = nan\n"},
          {"menu.toml", "[titlebar]\ntab-dim = inf\ntab-dim-focused = -inf\n"}},
         {"[titlebar] tab-dim = 4.5 is out of range (0.0..=4.0); ignored",
          "[titlebar] tab-dim-focused = 5 is out of range (0.0..=4.0); ignored",
          "[titlebar] tab-dim = -0.1 is out of range (0.0..=4.0); ignored",
          "[titlebar] tab-dim-focused = NaN is out of range (0.0..=4.0); ignored",
          "[titlebar] tab-dim = inf is out of range (0.0..=4.0); ignored",
          "[titlebar] tab-dim-focused = -inf is out of range (0.0..=4.0); ignored"},
         [](const Config& c) {
             // The range is 0.0..=4.0 inclusive: integer 4 from theme.toml stands, and every
             // out-of-range value, NaN and ±inf are warned of in layer order and ignored; 5.0
             // prints as "5".
             EXPECT_EQ(c.titlebar.tab_dim, 4.0f);
             EXPECT_EQ(c.titlebar.tab_dim_focused, 0.0f);
             // -0.0 is accepted but stored as +0.0.
             EXPECT_FALSE(std::signbit(c.titlebar.tab_dim_focused));
         }},
        {"title-bar fonts, sizes and button lists",
         {{"theme.toml", "[titlebar]\nfont = [\"A\", \"B\"]\nfont-size = 0.5\nleft = [\"menu\"]\nbg-to = \"#010101\"\n"},
          {"config.toml", "[titlebar]\nfont = []\nright = [\"Close\", \"close\", \"bogus\"]\nleft = [\"bogus\"]\n"},
          {"keys.toml", "[titlebar]\nfont-size = nan\n"}},
         {},
         [](const Config& c) {
             // An empty font list leaves the earlier fonts in place; font-size 0.5 comes back as
             // 1.0, and NaN is ignored without a warning.
             EXPECT_EQ(c.titlebar.font, (std::vector<std::string>{"A", "B"}));
             EXPECT_EQ(c.titlebar.font_size, 1.0f);
             // A later list replaces the earlier one, with unknown names dropped: left ["bogus"]
             // empties it, and right keeps both spellings of Close as duplicates.
             EXPECT_TRUE(c.titlebar.left.empty());
             EXPECT_EQ(c.titlebar.right, (std::vector<ButtonKind>{ButtonKind::Close, ButtonKind::Close}));
             EXPECT_EQ(c.titlebar.bg_to, 0x010101u);
         }},
        {"button images merge per kind, the later entry of a file winning",
         {{"theme.toml",
           "[titlebar.buttons.close]\nimage = \"c.png\"\nfocus = \"cf.png\"\n"
           "[titlebar.buttons.Minimize]\nimage = \"m.png\"\n[titlebar.buttons.shade]\nfocus = \"s.png\"\n"
           "[titlebar.buttons.wobble]\nimage = \"w.png\"\n"},
          {"config.toml",
           "[titlebar.buttons.close]\nimage = \"c2.png\"\n"
           "[titlebar.buttons.maximize]\nimage = \"first.png\"\n[titlebar.buttons.maximise]\nimage = \"second.png\"\n"},
          {"keys.toml", "[titlebar.buttons.close]\nfocus = \"ignored.png\"\n"}},
         {},
         [](const Config& c) {
             // Each kind's images come from one table: config.toml's close has only c2.png, so
             // theme.toml's focus image goes too; keys.toml's close is not applied. maximize and
             // maximise are one kind, and the later entry wins. Minimize matches whatever the
             // capitalisation; shade, with focus only, and the unknown wobble leave no entry.
             EXPECT_EQ(c.titlebar.buttons, (std::map<ButtonKind, ButtonImages>{
                                               {ButtonKind::Close, {"c2.png", {}, {}}},
                                               {ButtonKind::Maximize, {"second.png", {}, {}}},
                                               {ButtonKind::Minimize, {"m.png", {}, {}}},
                                           }));
         }},
        {"gaps switch on for good and merge per half",
         {{"theme.toml", "[snap]\ngap = 6\n[gaps]\nscreen = 10\n"}, {"config.toml", "[gaps]\nwindow = 2\n"},
          {"keys.toml", "gaps = {}\n"}},
         {},
         [](const Config& c) {
             // screen comes from theme.toml and window from config.toml; keys.toml's empty table
             // leaves both as they were.
             EXPECT_EQ(c.gaps, (Gaps{10, 2}));
             // [snap] gap is a separate field, untouched by [gaps].
             EXPECT_EQ(c.snap.gap, 6);
         }},
        {"grip words and widths",
         {{"theme.toml", "[grips]\nedges = \"BOTH\"\nwidth = 1\ncorner = 5\n"}},
         {},
         [](const Config& c) { EXPECT_EQ(c.grips, (Grips{2, 5, true, true})); }},
        {"grip word with a blank clears both",
         {{"theme.toml", "[grips]\nedges = \"Top\"\n"}, {"config.toml", "[grips]\nedges = \" top\"\nwidth = 3\n"}},
         {},
         [](const Config& c) { EXPECT_EQ(c.grips, (Grips{3, 28, false, false})); }},
        {"deprecated chord keys",
         {{"config.toml", "argument-key = \"Super+a\"\nchord-leader-u = \"Super+b\"\n[chords-u]\n"}},
         {"chord-leader-u is deprecated: use argument-key (Super+u is now the universal argument)",
          "[chords-u] is no longer supported (Super+u is the universal argument, see halvane(1) UNIVERSAL "
          "ARGUMENT); ignored"},
         [](const Config& c) { EXPECT_EQ(c.argument_key, "Super+b"); }},
        {"auto-group: the older key alone, and beaten by the newer",
         {{"theme.toml", "auto-group-same-class = true\n"},
          {"keys.toml", "auto-group-same-class = false\nauto-group = \"all\"\n"}},
         {},
         [](const Config& c) { EXPECT_EQ(c.auto_group, AutoGroup::All); }},
        {"auto-group-same-class alone",
         {{"config.toml", "auto-group-same-class = true\n"}},
         {},
         [](const Config& c) { EXPECT_EQ(c.auto_group, AutoGroup::SameClass); }},
        {"menu style",
         {{"theme.toml", "[titlebar]\nfont = \"Theme Sans\"\n[menu-style]\nfont = [\"M\"]\n"},
          {"config.toml", "[menu-style]\nfont-size = 0.5\nfont = []\n"}},
         {},
         [](const Config& c) {
             // config.toml's empty font list keeps theme.toml's ["M"], and font-size 0.5 comes
             // back as 1.0.
             EXPECT_EQ(c.menu_style, (MenuStyle{std::vector<std::string>{"M"}, 1.0f}));
             // menu_style derives a Titlebar from the record using the menu fonts, while the title
             // bar's own font, given as a plain string, stays as it is.
             Titlebar m = menu_style(c);
             EXPECT_EQ(m.font, std::vector<std::string>{"M"});
             EXPECT_EQ(c.titlebar.font, std::vector<std::string>{"Theme Sans"});
         }},
        {"window rules replace wholesale and convert desktops",
         {{"theme.toml", "[[window-rule]]\nclass = \"a\"\n"},
          {"config.toml",
           "[[window-rule]]\nclass = \"b\"\ndesktop = 0\ndecor = \"Border\"\n[[window-rule]]\ndesktop = 9\n"}},
         {"[[window-rule]] targets desktop 9 but only 4 exist; ignored"},
         [](const Config& c) {
             // config.toml's list replaces theme.toml's wholesale; the rule with desktop 9 is
             // kept, but its desktop is warned of, since only the built-in 4 exist.
             ASSERT_EQ(c.window_rules.size(), 2u);
             EXPECT_EQ(c.window_rules[0].class_, "b");
             EXPECT_EQ(c.window_rules[0].desktop, 0u);
             // decor "Border" is matched whatever the capitalisation.
             EXPECT_EQ(c.window_rules[0].decor, (Decor{false, true}));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh directory per case, so one rule's files cannot reach the next.
        SetUp();
        write_all(c.files);
        Config cfg = load();
        // Dereferenced only when the check fails, that is when a banner exists; these merge rules
        // must never fail a file.
        EXPECT_FALSE(cfg.warnings) << *cfg.warnings;
        // Exact WARN lines in order; a case with no warnings expects none at all.
        EXPECT_EQ(warns(), c.warns);
        c.check(cfg);
    }
}

}  // namespace
}  // namespace halvane::config
