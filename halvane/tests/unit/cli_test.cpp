/*
 * Tests for command-line handling: precedence in parse_args, the version, help and what's-new
 * texts per profile, and how a restart builds its arguments and finds its executable. They also
 * cover the notice printed when an exception escapes. resolve_exe_link receives its filesystem
 * checks as lambdas, so upgrade and removal cases can be simulated without touching disk. The
 * death test runs its body in a child process so the forced exit does not end the test run.
 */
#include "cli.h"

#include <gtest/gtest.h>

#include <set>

namespace halvane::cli {
namespace {

using Kind = CommandLine::Kind;

// Version beats WhatsNew, which beats Help, whatever their order, and any of them clears an
// unknown argument. Without them, the first unrecognised argument is reported, in exact spelling
// only. Both "--replace" and "-replace" set replace, a repeat is harmless, and "--replace=1" or ""
// count as unknown.
TEST(ParseArgs, PrecedenceAndUnknownArguments) {
    struct Case {
        std::vector<std::string> args;
        Kind kind;
        bool replace;
        std::string unknown;
    };
    const Case cases[] = {
        {{}, Kind::Run, false, ""},
        {{"--replace"}, Kind::Run, true, ""},
        {{"-replace"}, Kind::Run, true, ""},
        {{"--replace", "--replace"}, Kind::Run, true, ""},
        {{"--bogus", "--version"}, Kind::Version, false, ""},
        {{"--help", "--whats-new"}, Kind::WhatsNew, false, ""},
        {{"-V", "--whats-new", "-h"}, Kind::Version, false, ""},
        {{"--bogus", "-h"}, Kind::Help, false, ""},
        {{"--replace", "--bogus", "--other"}, Kind::Unknown, true, "--bogus"},
        {{"--Replace"}, Kind::Unknown, false, "--Replace"},
        {{"-r"}, Kind::Unknown, false, "-r"},
        {{"--replace=1"}, Kind::Unknown, false, "--replace=1"},
        {{""}, Kind::Unknown, false, ""},
        {{"--version=1"}, Kind::Unknown, false, "--version=1"},
    };
    for (const auto& c : cases) {
        auto cl = parse_args(c.args);
        std::string label = ::testing::PrintToString(c.args);
        EXPECT_EQ(cl.kind, c.kind) << label;
        // replace is checked only for Run and Unknown, since the texts printed for the other kinds
        // do not use it.
        if (c.kind == Kind::Run || c.kind == Kind::Unknown) {
            EXPECT_EQ(cl.replace, c.replace) << label;
        }
        EXPECT_EQ(cl.unknown, c.unknown) << label;
    }
}

// The television profile presents itself as sofara, with an 18-line help text that starts with the
// edition title and names its own log path.
TEST(Texts, VersionAndHelpNameTheEdition) {
    EXPECT_EQ(version_line(TELEVISION_PROFILE), "sofara 0.5.3\n");
    std::string help = help_text(TELEVISION_PROFILE);
    EXPECT_EQ(std::count(help.begin(), help.end(), '\n'), 18);
    EXPECT_TRUE(help.starts_with("sofara 0.5.3 — Halvane Media Center\n\nUsage: sofara [--replace]\n")) << help;
    EXPECT_NE(help.find("\nLog file:       ~/.local/state/sofara/sofara.log\n"), std::string::npos);
    EXPECT_TRUE(help.ends_with("\nSee the sofara(1) man page for full configuration and keybinding docs.\n"));
}

TEST(Texts, WhatsNewListsEveryVersionOfTheTable) {
    std::string s = whats_new_text(GENERAL_PROFILE, config::WHATS_NEW);
    EXPECT_TRUE(s.starts_with("halvane 0.5.3 — config changes by version (newest first)\n\n0.5.3:\n  - ")) << s;
    // Expected newlines: 1 for the title, 2 per entry for the blank line and header across 8
    // entries, one per bullet (summed per entry), and 2 for the closing blank line and reference
    // line.
    EXPECT_EQ(std::count(s.begin(), s.end(), '\n'), 1 + 8 * 2 + (6 + 1 + 10 + 6 + 3 + 6 + 9 + 2) + 2);
}

// The table is printed in the order given and is not sorted; the title always takes the profile's
// own name and version.
TEST(Texts, WhatsNewListsVersionsInTableOrder) {
    const std::string_view newer[] = {"a", "b"};
    const std::string_view older[] = {"c"};
    const config::WhatsNewEntry table[] = {{"0.5.3", newer}, {"0.1.2", older}};
    EXPECT_EQ(whats_new_text(GENERAL_PROFILE, table),
              "halvane 0.5.3 — config changes by version (newest first)\n"
              "\n0.5.3:\n  - a\n  - b\n"
              "\n0.1.2:\n  - c\n"
              "\nReference files for the installed version: ~/.config/halvane/defaults/\n");
}

// "--replace" is appended at the end only when neither spelling is already present; the other
// arguments keep their order.
TEST(Restart, ArgumentsGainOneReplace) {
    struct Case {
        std::vector<std::string> in, out;
    };
    const Case cases[] = {
        {{}, {"--replace"}},
        {{"-replace"}, {"-replace"}},
        {{"--replace", "x"}, {"--replace", "x"}},
        {{"x", "y"}, {"x", "y", "--replace"}},
    };
    for (const auto& c : cases) EXPECT_EQ(restart_args(c.in), c.out) << ::testing::PrintToString(c.in);
}

// The second lambda answers "is this path an executable" and the third answers "is this the
// running image". Rows: a normal path stays as it is. A " (deleted)" link whose stripped path is
// executable resolves to that path. If nothing is left, the answer is /proc/self/exe. A file whose
// real name ends in the suffix is kept, because it is the running image.
TEST(Restart, ExecutableReplacedOnDiskIsFound) {
    struct Case {
        std::string link;
        std::set<std::string> executables;  // paths that name an executable file
        std::string running_image;          // the path that is the running image itself
        std::string want;
    };
    const Case cases[] = {
        {"/usr/bin/halvane", {"/usr/bin/halvane"}, "/usr/bin/halvane", "/usr/bin/halvane"},
        // upgraded: the new file sits at the old path
        {"/usr/bin/halvane (deleted)", {"/usr/bin/halvane"}, "", "/usr/bin/halvane"},
        // removed without a replacement: the old image is still reachable
        {"/usr/bin/halvane (deleted)", {}, "", "/proc/self/exe"},
        // a file that really carries the suffix in its name
        {"/opt/x (deleted)", {"/opt/x (deleted)", "/opt/x"}, "/opt/x (deleted)", "/opt/x (deleted)"},
    };
    for (const auto& c : cases) {
        auto got = resolve_exe_link(
            c.link, [&](const std::string& p) { return c.executables.contains(p); },
            [&](const std::string& p) { return p == c.running_image; });
        EXPECT_EQ(got, c.want) << c.link;
    }
}

// Runs against the real process, so it only checks that the path ends with this test binary's
// name.
TEST(Restart, OwnExecutableIsThisTestProgram) {
    auto exe = own_executable();
    ASSERT_TRUE(exe) << exe.error().message;
    EXPECT_TRUE(exe->ends_with("unit_cli_test")) << *exe;
}

TEST(Panic, NoticeLinesBeginWithTheTitle) {
    EXPECT_EQ(panic_notice("Halvane Media Center"),
              "Halvane Media Center: the window manager panicked and is shutting down.\n"
              "Halvane Media Center: your open windows are preserved — the X server will return them to the "
              "root window (via the save-set).\n");
}

// Throwing out of a noexcept function calls std::terminate, which is the path the installed panic
// handler must catch.
[[noreturn]] void throw_boom() { throw std::runtime_error("boom"); }
void escape_noexcept() noexcept { throw_boom(); }

// In the child, the handler prints both notice lines and then the standard terminate message with
// the exception text, and ends the process with code 101. The ".*" skips the rest of the second
// notice line.
TEST(PanicDeathTest, UncaughtErrorPrintsNoticeAndEndsWith101) {
    EXPECT_EXIT(
        {
            install_panic_notice("Halvane");
            escape_noexcept();
        },
        ::testing::ExitedWithCode(101),
        "Halvane: the window manager panicked and is shutting down.\n"
        "Halvane: your open windows are preserved.*\n"
        "terminate called after throwing an instance of 'std::runtime_error'\n  what\\(\\):  boom");
}

}  // namespace
}  // namespace halvane::cli
