// The configuration file: built-in values, reading, the exact error texts, the
// path rules, loading and --write-config.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <sstream>

#include "sofara-pad/src/config.h"
#include "sofara-pad/src/files.h"
#include "sofara-pad/tests/temp_dir.h"
#include "tomlwriter/tomlwriter.h"

using namespace halvane::pad;
using pad_test::TempDir;

namespace {

// The display of an error on a line numbered 1 to 9, column counted from 1.
std::string shown(int line, int column, std::string_view source, int carets, std::string_view message) {
    // The gutter "  |" is one character shorter than "1 | ", so column spaces put the first caret
    // under that 1-based column: shown(1, 19, "repeat-delay-ms = -1", 2, …) puts "^^" under "-1",
    // whose "-" is at index 18. The gutter fits only single-digit line numbers.
    return "TOML parse error at line " + std::to_string(line) + ", column " + std::to_string(column) + "\n  |\n" +
           std::to_string(line) + " | " + std::string(source) + "\n  |" + std::string(column, ' ') +
           std::string(carets, '^') + "\n" + std::string(message) + "\n";
}

// The field list the unknown-key error names, in this order.
const std::string ROOT_KEYS =
    "one of `stick-threshold`, `repeat-delay-ms`, `repeat-interval-ms`, `left-stick`, `right-stick`, "
    "`pointer-speed`, `pointer-deadzone`, `buttons`";

// A failed parse is recorded as a test failure with the parser's message, and the built-in Config
// is returned so the test can go on.
Config parsed(std::string_view text) {
    auto r = parse_config(text);
    EXPECT_TRUE(r.has_value()) << (r ? "" : r.error().message);
    return r ? *r : Config{};
}

}  // namespace

TEST(PadConfig, BuiltInValues) {
    Config c;
    EXPECT_EQ(c.stick_threshold, 0.5f);
    EXPECT_EQ(c.repeat_delay_ms, 400u);
    EXPECT_EQ(c.repeat_interval_ms, 90u);
    EXPECT_EQ(c.left_stick, StickRole::Arrows);
    EXPECT_EQ(c.right_stick, StickRole::Pointer);
    EXPECT_EQ(c.pointer_speed, 1200.0f);
    EXPECT_EQ(c.pointer_deadzone, 0.15f);
    // The written file has 19 button names; the built-ins bind all of them except c and z, which
    // gives 17.
    EXPECT_EQ(c.buttons.size(), 17u);
    EXPECT_EQ(c.buttons.at("start"), "Super+r");
    EXPECT_EQ(c.buttons.at("mode"), "Super+r");
    EXPECT_FALSE(c.buttons.contains("c"));
    EXPECT_FALSE(c.buttons.contains("z"));
}

// PAD_GOLDEN_DIR is a string macro that the test build must define; the match is byte for byte.
TEST(PadConfig, WriteConfigTextMatchesGoldenFile) {
    EXPECT_EQ(config_text(Config{}), pad_test::read(PAD_GOLDEN_DIR "/write-config.toml"));
}

// Round trip: the text that --write-config produces must parse back to the same bindings and to
// the same float values.
TEST(PadConfig, WrittenTextReadsBackAsBuiltInValues) {
    Config c = parsed(config_text(Config{}));
    Config d;
    EXPECT_EQ(c.buttons, d.buttons);
    EXPECT_EQ(c.stick_threshold, d.stick_threshold);
    EXPECT_EQ(c.pointer_deadzone, d.pointer_deadzone);
}

// Only exact lowercase names from the fixed list are written as bound lines, so "South" and
// "bogus" are dropped. Every name keeps its line in a fixed order, and an unbound one is commented
// out.
TEST(PadConfig, ButtonLines) {
    Config c;
    c.buttons = {{"South", "Return"}, {"select", "Super+Tab"}, {"bogus", "x"}};
    std::string text = config_text(c);
    // CONFIG_HEADER is compared elsewhere through the golden file; this comparison covers only the
    // button lines after it.
    std::string body = text.substr(CONFIG_HEADER.size());
    // The key, or "# " and the key when unbound, is padded to seven characters so that "=" lines
    // up: "select  =" and "# south =". Names of six letters, such as select and thumbl, push the
    // unbound "=" one place to the right.
    EXPECT_EQ(body,
              "# south =\n# east  =\n# north =\n# west  =\n# c     =\n# z     =\n# tl    =\n# tr    =\n"
              "# tl2   =\n# tr2   =\nselect  = \"Super+Tab\"\n# start =\n# mode  =\n# thumbl =\n# thumbr =\n"
              "# up    =\n# down  =\n# left  =\n# right =\n");
    // An empty map leaves select unbound as well, so its line is commented out.
    c.buttons = {};
    EXPECT_NE(config_text(c).find("# select =\n"), std::string::npos);
}

TEST(PadConfig, BindingTextsAreEscapedAndReadBack) {
    EXPECT_EQ(halvane::tomlw::quote("Super+r"), "\"Super+r\"");
    EXPECT_EQ(halvane::tomlw::quote("a\"b\\c"), "\"a\\\"b\\\\c\"");
    EXPECT_EQ(halvane::tomlw::quote("\t\n\x01\x7f"), "\"\\t\\n\\u0001\\u007F\"");
    EXPECT_EQ(halvane::tomlw::quote("é"), "\"é\"");

    Config c;
    // Escaped and control characters must survive being written and read back.
    c.buttons = {{"south", "a\"b\\c"}, {"east", "tab\there"}, {"north", "\x1b"}};
    Config back = parsed(config_text(c));
    EXPECT_EQ(back.buttons, c.buttons);
}

TEST(PadConfig, ParseAcceptsAndFillsIn) {
    // Empty or comment-only text keeps every built-in value.
    EXPECT_EQ(parsed("").buttons, Config{}.buttons);
    EXPECT_EQ(parsed("# only a comment\n\n").repeat_delay_ms, 400u);

    // A [buttons] table that is present replaces the built-in map rather than merging with it, so
    // an empty table leaves no bindings while the other fields keep their built-in values.
    Config empty = parsed("[buttons]\n");
    EXPECT_TRUE(empty.buttons.empty());
    EXPECT_EQ(empty.left_stick, StickRole::Arrows);
    EXPECT_EQ(empty.pointer_speed, 1200.0f);

    Config one = parsed("[buttons]\nsouth = \"Return\"\n");
    EXPECT_EQ(one.buttons, (std::map<std::string, std::string>{{"south", "Return"}}));

    EXPECT_EQ(parsed("stick-threshold = 1\n").stick_threshold, 1.0f);
    EXPECT_EQ(parsed("repeat-delay-ms = 0\n").repeat_delay_ms, 0u);
    EXPECT_EQ(parsed("pointer-speed = 900\n").pointer_speed, 900.0f);
    // Floats are not range-checked when read; a negative deadzone is accepted as written.
    EXPECT_EQ(parsed("pointer-deadzone = -2.5\n").pointer_deadzone, -2.5f);
    EXPECT_EQ(parsed("left-stick = \"none\"\nright-stick = \"arrows\"\n").right_stick, StickRole::Arrows);
    // Button names are kept as written; they are checked when the bindings are resolved.
    EXPECT_EQ(parsed("[buttons]\nSouth = \"Return\"\nnope = \"x\"\n").buttons,
              (std::map<std::string, std::string>{{"South", "Return"}, {"nope", "x"}}));
}

// name becomes the suffix of the generated test name, given by the lambda at the end of
// INSTANTIATE_TEST_SUITE_P.
struct ErrorCase {
    const char* name;
    std::string text;
    std::string expected;
};

class PadConfigErrors : public testing::TestWithParam<ErrorCase> {};

// The whole file is rejected; the message must match the full multi-line error block exactly.
TEST_P(PadConfigErrors, WholeFileFailsWithExactText) {
    auto r = parse_config(GetParam().text);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().message, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Pad, PadConfigErrors,
    testing::Values(
        ErrorCase{"negative_ms", "repeat-delay-ms = -1\n",
                  shown(1, 19, "repeat-delay-ms = -1", 2, "invalid value: integer `-1`, expected u64")},
        ErrorCase{"float_ms", "repeat-interval-ms = 90.5\n",
                  shown(1, 22, "repeat-interval-ms = 90.5", 4, "invalid type: floating point `90.5`, expected u64")},
        ErrorCase{"role_case", "left-stick = \"Arrows\"\n",
                  shown(1, 14, "left-stick = \"Arrows\"", 8,
                        "unknown variant `Arrows`, expected one of `arrows`, `pointer`, `none`")},
        ErrorCase{"role_number", "right-stick = 3\n", shown(1, 15, "right-stick = 3", 1, "wanted string or table")},
        ErrorCase{"misspelt_key", "stick-treshold = 0.5\n",
                  shown(1, 1, "stick-treshold = 0.5", 14, "unknown field `stick-treshold`, expected " + ROOT_KEYS)},
        ErrorCase{"float_as_string", "pointer-speed = \"fast\"\n",
                  shown(1, 17, "pointer-speed = \"fast\"", 6, "invalid type: string \"fast\", expected f32")},
        ErrorCase{"binding_not_string", "[buttons]\nsouth = 1\n",
                  shown(2, 9, "south = 1", 1, "invalid type: integer `1`, expected a string")},
        ErrorCase{"buttons_not_table", "buttons = 3\n",
                  shown(1, 11, "buttons = 3", 1, "invalid type: integer `3`, expected a map")},
        ErrorCase{"duplicate_key", "repeat-delay-ms = 1\nrepeat-delay-ms = 2\n",
                  shown(2, 1, "repeat-delay-ms = 2", 15, "duplicate key `repeat-delay-ms` in document root")}),
    [](const auto& info) { return std::string(info.param.name); });

// xdg and home are the environment values; std::nullopt means the variable is unset, which is not
// the same as set but empty.
struct PathCase {
    const char* name;
    std::vector<std::string> args;
    std::optional<std::string> xdg, home;
    std::optional<std::string> expected;
};

// Order of the rules: the first --config takes the next argument whatever it is. A --config with
// nothing after it yields no path at all instead of falling back. Otherwise a non-empty XDG value
// is used with any trailing slash absorbed, and then HOME, where an empty HOME gives a relative
// path.
TEST(PadConfig, PathRules) {
    const PathCase cases[] = {
        {"xdg", {}, "/x", "/h", "/x/sofara-pad/config.toml"},
        {"xdg_trailing_slash", {}, "/x/", "/h", "/x/sofara-pad/config.toml"},
        {"empty_xdg_falls_to_home", {}, "", "/h", "/h/.config/sofara-pad/config.toml"},
        {"home", {}, std::nullopt, "/h", "/h/.config/sofara-pad/config.toml"},
        {"empty_home_is_relative", {}, std::nullopt, "", ".config/sofara-pad/config.toml"},
        {"nothing", {}, std::nullopt, std::nullopt, std::nullopt},
        {"config_wins", {"--config", "/c.toml"}, "/x", "/h", "/c.toml"},
        {"config_takes_any_next", {"--config", "--verbose"}, "/x", "/h", "--verbose"},
        {"first_config", {"--config", "a", "--config", "b"}, "/x", "/h", "a"},
        {"config_last_means_none", {"stray", "--config"}, "/x", "/h", std::nullopt},
    };
    // The case name is streamed into each failure so the failing row can be told apart.
    for (const auto& c : cases) EXPECT_EQ(config_path(c.args, c.xdg, c.home), c.expected) << c.name;
}

TEST(PadConfigLoad, BrokenFilePrintsErrorBlockAndUsesDefaults) {
    TempDir dir;
    auto path = (dir / "config.toml").string();
    pad_test::write(path, "left-stick = \"pointer\"\nrepeat-delay-ms = -1\n");
    std::ostringstream err;
    Config c = load_config(path, err);
    EXPECT_EQ(c.left_stick, StickRole::Arrows);  // nothing of a broken file is used
    EXPECT_EQ(err.str(), "sofara-pad: " + path + ": " +
                             shown(2, 19, "repeat-delay-ms = -1", 2, "invalid value: integer `-1`, expected u64") +
                             "; using defaults\n");
}

TEST(PadConfigLoad, UnreadableFilesAreSilentDefaults) {
    TempDir dir;
    // A lone 0xe9 byte is not valid UTF-8, so this file cannot be read as TOML text.
    pad_test::write(dir / "latin1.toml", "[buttons]\nsouth = \"\xe9\"\n");
    std::filesystem::create_directory(dir / "a-directory");
    // Opening a FIFO for reading waits for a writer, so load_config has to reject it without
    // opening it normally, or this test would hang.
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);  // must not block
    // A missing file, text that is not UTF-8, a directory and a FIFO must all give the built-in
    // bindings and print nothing.
    for (std::string name : {"missing.toml", "latin1.toml", "a-directory", "fifo"}) {
        std::ostringstream err;
        Config c = load_config((dir / name).string(), err);
        EXPECT_EQ(c.buttons, Config{}.buttons) << name;
        EXPECT_EQ(err.str(), "") << name;
    }
    std::ostringstream err;
    // Having no path at all also gives the built-ins, with their 17 bindings.
    EXPECT_EQ(load_config(std::nullopt, err).buttons.size(), 17u);
}

TEST(PadConfigLoad, GoodFileIsUsed) {
    TempDir dir;
    pad_test::write(dir / "c.toml", "pointer-speed = 600\n[buttons]\nsouth = \"space\"\n");
    std::ostringstream err;
    Config c = load_config((dir / "c.toml").string(), err);
    EXPECT_EQ(c.pointer_speed, 600.0f);
    // The file's one binding replaces the 17 built-in ones.
    EXPECT_EQ(c.buttons.size(), 1u);
    EXPECT_EQ(err.str(), "");
}

// write_config(target, loaded path, config, err) writes to the first path when one is given,
// otherwise to the second. It returns 0 when written, 1 when the write fails and 2 when neither
// path is given.
TEST(PadWriteConfig, CreatesDirectoriesAndWrites) {
    TempDir dir;
    auto target = (dir / "a/b/config.toml").string();
    std::ostringstream err;
    EXPECT_EQ(write_config(target, std::nullopt, Config{}, err), 0);
    EXPECT_EQ(err.str(), "sofara-pad: wrote " + target + "\n");
    EXPECT_EQ(pad_test::read(target), config_text(Config{}));
    // With no earlier file there is nothing to back up, and no .bak is created.
    EXPECT_FALSE(std::filesystem::exists(target + ".bak"));
}

// Every run keeps a numbered backup of its own: after two runs the user's own
// settings are still there, and a .bak of the user's is not touched.
TEST(PadWriteConfig, KeepsEveryOldFileAsANumberedBackup) {
    TempDir dir;
    auto target = (dir / "config.toml").string();
    pad_test::write(target, "pointer-speed = 600\n# my notes\n");
    pad_test::write(target + ".bak", "an older backup\n");
    Config c;
    c.buttons = {{"south", "space"}};
    std::ostringstream err;
    // Two runs leave two numbered backups: one of the user's original file and one of the first
    // run's output.
    EXPECT_EQ(write_config(std::nullopt, target, c, err), 0);
    EXPECT_EQ(write_config(std::nullopt, target, c, err), 0);
    // Only the bindings come from the loaded configuration.
    std::string text = pad_test::read(target);
    // Values other than the bindings come from the built-ins, so the file's 600 becomes 1200
    // again.
    EXPECT_NE(text.find("pointer-speed      = 1200"), std::string::npos);
    EXPECT_NE(text.find("south   = \"space\"\n# east  =\n"), std::string::npos);
    std::vector<std::string> backups;  // contents, oldest first
    std::vector<std::string> names;
    // The user's own config.toml.bak is skipped here, so only the backups made by write_config are
    // collected.
    for (auto& e : std::filesystem::directory_iterator(dir.path()))
        if (e.path().filename() != "config.toml" && e.path().filename() != "config.toml.bak")
            names.push_back(e.path().filename().string());
    // Shorter names come first, then byte order, so a numeric part orders numerically when the
    // names differ only there.
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return a.size() != b.size() ? a.size() < b.size() : a < b;
    });
    for (const auto& n : names) backups.push_back(pad_test::read(dir / n));
    // Exactly one new backup per run.
    ASSERT_EQ(names.size(), 2u);
    EXPECT_TRUE(names[0].starts_with("config.toml.") && names[0].ends_with(".bak")) << names[0];
    EXPECT_EQ(backups[0], "pointer-speed = 600\n# my notes\n");
    EXPECT_EQ(backups[1], config_text(c));
    // An existing config.toml.bak is left alone, not overwritten.
    EXPECT_EQ(pad_test::read(target + ".bak"), "an older backup\n");
}

// A configuration linked in from elsewhere, readable by its owner only: three
// runs write through the link, keep the mode, and leave three backups beside
// the link, each run's own, none written over.
TEST(PadWriteConfig, WritesThroughALinkKeepingTheModeAndEveryBackup) {
    TempDir dir;
    const auto dotfile = dir / "dotfiles/pad.toml";
    pad_test::write(dotfile, "# mine\n");
    ::chmod(dotfile.c_str(), 0600);
    const auto target = dir / "sofara-pad/config.toml";
    std::filesystem::create_directories(target.parent_path());
    // The link target is relative, so it is resolved from the link's own directory, sofara-pad/.
    std::filesystem::create_symlink("../dotfiles/pad.toml", target);

    std::vector<std::string> expected_backups{"# mine\n"};
    for (const char* key : {"a", "b", "c"}) {
        SCOPED_TRACE(key);
        Config c;
        c.buttons = {{"south", key}};
        std::ostringstream err;
        // The loaded path is the link; writing must replace the file it points to, not the link
        // itself.
        ASSERT_EQ(write_config(std::nullopt, target.string(), c, err), 0) << err.str();
        ASSERT_TRUE(std::filesystem::is_symlink(target));
        EXPECT_EQ(std::filesystem::read_symlink(target), "../dotfiles/pad.toml");
        EXPECT_EQ(pad_test::read(dotfile), config_text(c));
        // The 0600 mode of the linked file survives each rewrite.
        EXPECT_EQ(std::filesystem::status(dotfile).permissions(), std::filesystem::perms(0600));

        std::vector<std::string> backups;
        for (auto& e : std::filesystem::directory_iterator(target.parent_path())) {
            if (e.path() == target) continue;
            // Every backup is a regular file, not a copy of the link, with mode 0600, and it sits
            // beside the link.
            EXPECT_EQ(std::filesystem::symlink_status(e.path()).type(), std::filesystem::file_type::regular)
                << e.path();
            EXPECT_EQ(std::filesystem::status(e.path()).permissions(), std::filesystem::perms(0600)) << e.path();
            backups.push_back(pad_test::read(e.path()));
        }
        std::sort(backups.begin(), backups.end());
        auto want = expected_backups;
        std::sort(want.begin(), want.end());
        EXPECT_EQ(backups, want);
        // Each run's output is the old content that the next run backs up, so run b expects "#
        // mine" and a's text, and run c expects three backups.
        expected_backups.push_back(config_text(c));
    }
    // Nothing but the file itself where the link points.
    size_t beside_dotfile = 0;
    // Only pad.toml is in the link's target directory: no temporary file or backup is left there.
    for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(dir / "dotfiles")) ++beside_dotfile;
    EXPECT_EQ(beside_dotfile, 1u);
}

// A parent path that is a plain file makes the directory creation fail: status 1 and a "cannot
// write" message, and the file is left unchanged.
TEST(PadWriteConfig, FailuresLeaveEverythingAsItWas) {
    TempDir dir;
    pad_test::write(dir / "plain-file", "x");
    std::ostringstream err;
    auto target = (dir / "plain-file/config.toml").string();
    EXPECT_EQ(write_config(target, std::nullopt, Config{}, err), 1);
    EXPECT_TRUE(err.str().starts_with("sofara-pad: cannot write " + target + ": ")) << err.str();
    EXPECT_EQ(pad_test::read(dir / "plain-file"), "x");

    // A directory in the way is not replaced.
    std::filesystem::create_directories(dir / "taken/inside");
    std::ostringstream err2;
    EXPECT_EQ(write_config((dir / "taken").string(), std::nullopt, Config{}, err2), 1);
    // "Is a directory" is the system error text for writing to a directory.
    EXPECT_EQ(err2.str(), "sofara-pad: cannot write " + (dir / "taken").string() + ": Is a directory\n");
    EXPECT_TRUE(std::filesystem::is_directory(dir / "taken/inside"));
    size_t files = 0;
    for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(dir.path())) ++files;
    // Only plain-file and taken remain, so no temporary or backup file was left behind by either
    // failure.
    EXPECT_EQ(files, 2u);
}

TEST(PadWriteConfig, NoTargetIsStatusTwo) {
    std::ostringstream err;
    EXPECT_EQ(write_config(std::nullopt, std::nullopt, Config{}, err), 2);
    // Status 2 is returned when neither path is known, before anything is touched.
    EXPECT_EQ(err.str(), "sofara-pad: cannot determine config path (HOME unset)\n");
}
