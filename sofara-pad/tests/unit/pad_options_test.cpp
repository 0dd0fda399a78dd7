// The command line: which option wins, and the status and output of each action.
// No X server is reachable here (DISPLAY is empty), so every path that needs one
// ends at "cannot connect to X".
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "sofara-pad/src/app.h"
#include "sofara-pad/src/config.h"
#include "sofara-pad/src/options.h"
#include "sofara-pad/tests/temp_dir.h"

using namespace halvane::pad;
using pad_test::TempDir;

namespace {

// SetUp empties DISPLAY, so every action that needs the X server ends with this exact message.
const std::string NO_X =
    "sofara-pad: cannot connect to X: DISPLAY is not set: start this from an X session (a display manager, startx "
    "or xinit), or set DISPLAY to a running X server's display, for example DISPLAY=:0\n";

struct Outcome {
    int status;
    std::string out, err;
};

// Each test gets its own temporary directory. The sysfs root `sys` is created empty and `dev` is
// never created, so a scan finds no pads.
class PadMain : public testing::Test {
protected:
    void SetUp() override {
        ::setenv("DISPLAY", "", 1);
        std::filesystem::create_directories(dir / "sys");
    }
    // main writes only to the two string streams and uses the temporary sysfs and device roots, so
    // status and output can be compared exactly.
    Outcome run(const std::vector<std::string>& args, Environment env) {
        std::ostringstream out, err;
        Io io{out, err, (dir / "sys").string(), (dir / "dev").string()};
        int status = main(args, env, io);
        return {status, out.str(), err.str()};
    }
    // HOME points inside the temporary directory, so config paths resolve under it. The first
    // Environment field is left unset.
    Outcome run(const std::vector<std::string>& args) { return run(args, Environment{std::nullopt, home()}); }
    std::string home() const { return (dir / "home").string(); }
    std::string config_file() const { return home() + "/.config/sofara-pad/config.toml"; }

    TempDir dir;
};

}  // namespace

// Help beats every other action and version beats list and test. --list beats --test, and stray
// words are ignored. Options are case-sensitive, so "--HELP" and the others are ignored and the
// bridge starts, failing at X. Usage errors exit with status 2, the missing X server with 1.
TEST_F(PadMain, OptionPrecedence) {
    const std::string help(HELP_TEXT);
    const std::string version = "sofara-pad 0.5.3\n";
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string out, err;
    };
    const Case cases[] = {
        {{"--help"}, 0, "", help},
        {{"-h"}, 0, "", help},
        {{"--list", "--help"}, 0, "", help},
        {{"--version", "--help"}, 0, "", help},
        {{"--write-config", "-h"}, 0, "", help},
        {{"--version"}, 0, version, ""},
        {{"-V", "--list"}, 0, version, ""},
        {{"--test", "Super+r", "--version"}, 0, version, ""},
        {{"--list"}, 0, "no game pads found\n", ""},
        {{"stray", "--list", "words"}, 0, "no game pads found\n", ""},
        {{"--list", "--test", "Super+r"}, 0, "no game pads found\n", ""},
        // A usage error of --test comes before the X server; a good combination needs one.
        {{"--test", "Super+r"}, 1, "", NO_X},
        {{"--test"}, 2, "", "sofara-pad: --test needs a key combo\n"},
        {{"--test", "NoSuchKey"}, 2, "",
         "sofara-pad: --test: cannot read the key combo \"NoSuchKey\" (for example Super+r, Mouse1)\n"},
        {{"--test", "Mouse9"}, 2, "",
         "sofara-pad: --test: cannot read the key combo \"Mouse9\" (for example Super+r, Mouse1)\n"},
        {{"--test", "Mouse+2"}, 1, "", NO_X},
        {{}, 1, "", NO_X},
        {{"--verbose", "stray"}, 1, "", NO_X},
        {{"--HELP", "-help", "--Version"}, 1, "", NO_X},
        // --config last leaves no path, so --write-config has no target.
        {{"--write-config", "--config"}, 2, "", "sofara-pad: cannot determine config path (HOME unset)\n"},
    };
    // Each case runs on the same fixture and is named by its arguments in failure messages.
    for (const auto& c : cases) {
        Outcome r = run(c.args);
        std::string name = testing::PrintToString(c.args);
        EXPECT_EQ(r.status, c.status) << name;
        EXPECT_EQ(r.out, c.out) << name;
        EXPECT_EQ(r.err, c.err) << name;
    }
}

// --write-config runs instead of --list and writes exactly the default config text to the path
// under HOME.
TEST_F(PadMain, WriteConfigComesBeforeList) {
    Outcome r = run({"--list", "--write-config"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "sofara-pad: wrote " + config_file() + "\n");
    EXPECT_EQ(pad_test::read(config_file()), config_text(Config{}));
}

TEST_F(PadMain, WriteConfigTargetIsNotAnOption) {
    auto target = (dir / "given.toml").string();
    EXPECT_EQ(run({"--write-config", target}).status, 0);
    EXPECT_TRUE(std::filesystem::exists(target));
    // An argument beginning with "--" is not taken: the configuration path is.
    Outcome r = run({"--write-config", "--verbose"});
    EXPECT_EQ(r.err, "sofara-pad: wrote " + config_file() + "\n");
}

// The broken file's parse error is reported, the defaults are written over it, and the old
// contents survive in a single .bak file in the same directory.
TEST_F(PadMain, WriteConfigOverBrokenFileReportsThenWritesDefaults) {
    pad_test::write(config_file(), "left-stick = \"Arrows\"\n");
    Outcome r = run({"--write-config"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.err.find("TOML parse error at line 1, column 14\n"), std::string::npos) << r.err;
    EXPECT_TRUE(r.err.ends_with("\n; using defaults\nsofara-pad: wrote " + config_file() + "\n")) << r.err;
    EXPECT_EQ(pad_test::read(config_file()), config_text(Config{}));
    // The broken file is kept as a numbered backup beside it.
    std::vector<std::string> kept;
    for (auto& e : std::filesystem::directory_iterator(std::filesystem::path(config_file()).parent_path()))
        if (e.path().extension() == ".bak") kept.push_back(pad_test::read(e.path()));
    EXPECT_EQ(kept, std::vector<std::string>{"left-stick = \"Arrows\"\n"});
}

// The parse error goes to err before the listing runs, and the listing still exits with status 0.
TEST_F(PadMain, BrokenConfigIsReportedBeforeTheList) {
    pad_test::write(config_file(), "nonsense\n");
    Outcome r = run({"--list"});
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.err.starts_with("sofara-pad: " + config_file() + ": TOML parse error at line 1")) << r.err;
    EXPECT_TRUE(r.err.ends_with("; using defaults\n"));
    EXPECT_EQ(r.out, "no game pads found\n");
}

// With no HOME, --write-config has no path and exits with status 2, while a plain run still
// reaches the X connection.
TEST_F(PadMain, WithoutHomeTheBuiltInConfigurationRuns) {
    Outcome r = run({"--write-config"}, Environment{});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(run({}, Environment{}).err, NO_X);
}

// The first --test value wins. "-" and the empty string are accepted as targets, but "--list" is
// not. A value-taking option at the end leaves that value unset. --config does not swallow
// "--verbose", which still sets verbose.
TEST(PadOptions, ValuesFollowTheFirstOccurrence) {
    Options o = parse_options({"--test", "a", "--test", "b", "--write-config", "-", "--config", "--verbose"});
    EXPECT_EQ(o.test_combo, "a");
    EXPECT_EQ(o.write_config_target, "-");
    EXPECT_TRUE(o.verbose);
    EXPECT_EQ(parse_options({"--write-config", ""}).write_config_target, "");
    EXPECT_EQ(parse_options({"--write-config", "--list"}).write_config_target, std::nullopt);
    EXPECT_EQ(parse_options({"--test"}).test_combo, std::nullopt);
}

// Counts newline characters, so the last line of the help text must end with one.
TEST(PadOptions, HelpTextHasTenLines) {
    EXPECT_EQ(std::count(HELP_TEXT.begin(), HELP_TEXT.end(), '\n'), 10);
}
