/*
 * Checks command-line parsing and the choice of terminal and editor. parse_args turns arguments
 * into Options or an error message. program_name and is_tui_editor look at a command's first word.
 * choose_terminal and choose_editor take the options, environment values and an OnPath predicate
 * as arguments, so each case here passes a fixed set of program names through on_path instead of
 * searching PATH. find_in_path does search the real PATH, so its fixture sets that variable and
 * works in a scratch directory.
 */
#include <gtest/gtest.h>

#include <set>

#include "cli.h"
#include "menugen_support.h"
#include "paths.h"

using namespace halvane::menugen;

namespace {

// A failed parse is reported with its message and an empty Options is returned, so the test
// carries on and reports later mismatches too.
Options parsed(std::vector<std::string> args) {
    auto o = parse_args(args);
    EXPECT_TRUE(o) << (o ? "" : o.error().message);
    return o ? *o : Options{};
}

// A PATH test that knows only the listed programs.
OnPath on_path(std::set<std::string, std::less<>> programs) {
    // std::less<> makes the set transparent, so contains takes the string_view directly without
    // building a std::string.
    return [programs = std::move(programs)](std::string_view name) { return programs.contains(name); };
}

}  // namespace

TEST(MenugenCli, OptionsAndTheirDefaults) {
    const Options d = parsed({});
    EXPECT_FALSE(d.output);
    EXPECT_TRUE(d.descriptions && d.icons && d.backup);
    EXPECT_EQ(d.max_backups, 5u);
    EXPECT_FALSE(d.dry_run || d.verbose || d.help);

    // The second -o takes "-b" as its value even though it starts with "-". -h only sets help, and
    // parsing goes on past it. A leading "+" is accepted in a number.
    const Options o = parsed({"-o", "a", "--output", "-b", "-t", "-x", "--editor", "ed", "-d", "one",
                              "--extra-dir", "two", "--max-backups", "+7", "--no-descriptions", "--no-icons",
                              "--no-backup", "-n", "-v", "-h"});
    EXPECT_EQ(o.output, std::filesystem::path("-b"));  // a value may start with "-"; the last one wins
    EXPECT_EQ(o.terminal, "-x");
    EXPECT_EQ(o.editor, "ed");
    EXPECT_EQ(o.extra_dirs, (std::vector<std::filesystem::path>{"one", "two"}));
    EXPECT_EQ(o.max_backups, 7u);
    EXPECT_FALSE(o.descriptions || o.icons || o.backup);
    EXPECT_TRUE(o.dry_run && o.verbose && o.help);
    // The largest 64-bit value parses; one more overflows and is refused below.
    EXPECT_EQ(parsed({"--max-backups", "18446744073709551615"}).max_backups, UINT64_MAX);
}

TEST(MenugenCli, CommandLineErrors) {
    // A missing value names the option and the kind of argument it expects. Numbers refuse a "-"
    // sign, empty text, an inner space, a lone "+" and overflow. Any bare word is unknown, even
    // after --help. Joined short flags and "--opt=value" are not split, and options are
    // case-sensitive. An invalid byte is shown as U+FFFD. In the last row, -h is used up as -o's
    // value, so -x is the one reported.
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"-o"}, "-o requires a path argument"},
        {{"--extra-dir"}, "--extra-dir requires a path argument"},
        {{"-t"}, "-t requires a command argument"},
        {{"-v", "--editor"}, "--editor requires a command argument"},
        {{"--max-backups"}, "--max-backups requires a number argument"},
        {{"--max-backups", "-3"}, "--max-backups: not a number: -3"},
        {{"--max-backups", ""}, "--max-backups: not a number: "},
        {{"--max-backups", "1 2"}, "--max-backups: not a number: 1 2"},
        {{"--max-backups", "+"}, "--max-backups: not a number: +"},
        {{"--max-backups", "18446744073709551616"}, "--max-backups: not a number: 18446744073709551616"},
        {{"--help", "menu"}, "unknown argument: menu (see --help)"},
        {{"menu", "--help"}, "unknown argument: menu (see --help)"},
        {{"-nv"}, "unknown argument: -nv (see --help)"},
        {{"--output=x"}, "unknown argument: --output=x (see --help)"},
        {{"--Help"}, "unknown argument: --Help (see --help)"},
        {{"-t", "term\xff"}, "unknown argument: term\uFFFD (see --help)"},
        {{"-o", "-h", "-x"}, "unknown argument: -x (see --help)"},
    };
    for (const auto& [args, message] : cases) {
        const auto o = parse_args(args);
        ASSERT_FALSE(o) << message;
        EXPECT_EQ(o.error().message, message);
    }
}

TEST(MenugenCli, ProgramNameAndTextModeEditors) {
    // The result is the first whitespace-separated word, cut to its last path component. Blank
    // input comes back unchanged, and a trailing "/" leaves an empty name.
    EXPECT_EQ(program_name("/usr/bin/emacs -nw"), "emacs");
    EXPECT_EQ(program_name("  kitty  --single"), "kitty");
    EXPECT_EQ(program_name("   "), "   ");
    EXPECT_EQ(program_name("a/"), "");
    // Programs are matched by exact name, so vimx and gvim are not vim. Some programs count as
    // text-mode only with a flag: emacs needs -nw, code needs --tty.
    const std::pair<const char*, bool> tui[] = {
        {"vim", true},  {"/usr/bin/nvim", true}, {"emacs -nw", true}, {"emacs", false},
        {"code --tty", true}, {"gedit -t", true}, {"hx", true}, {"vimx", false}, {"gvim -f", false},
    };
    for (const auto& [command, expected] : tui) EXPECT_EQ(is_tui_editor(command), expected) << command;
}

TEST(MenugenCli, TerminalChoice) {
    const Options none;
    Options given;
    given.terminal = "my term --x";
    // An explicit terminal option is used as given, without checking PATH.
    EXPECT_EQ(choose_terminal(given, "kitty", on_path({"kitty"})), "my term --x");
    // TERMINAL counts when its program is on PATH, and then whole.
    EXPECT_EQ(choose_terminal(none, "  /opt/my/myterm --big \n", on_path({"myterm"})), "/opt/my/myterm --big");
    // TERMINAL is trimmed and used only when its program is found. Otherwise a built-in list is
    // tried, with alacritty ahead of xterm and xfce4-terminal ahead of xterm, and plain "xterm" is
    // the answer when nothing is found.
    EXPECT_EQ(choose_terminal(none, "/opt/my/myterm --big", on_path({"kitty"})), "kitty");
    EXPECT_EQ(choose_terminal(none, "   ", on_path({"alacritty", "xterm"})), "alacritty");
    EXPECT_EQ(choose_terminal(none, std::nullopt, on_path({"xterm", "xfce4-terminal"})), "xfce4-terminal");
    EXPECT_EQ(choose_terminal(none, std::nullopt, on_path({})), "xterm");
}

TEST(MenugenCli, EditorChoiceAndWrapping) {
    const Options none;
    auto editor = [&](const Options& o, std::optional<std::string> visual, std::optional<std::string> ed,
                      std::set<std::string, std::less<>> path) {
        return choose_editor(o, visual, ed, "xterm", on_path(std::move(path)));
    };
    // Text-mode editors are wrapped in the given terminal with " -e ". program holds the bare
    // program name used in the menu label.
    EditorChoice c = editor(none, std::nullopt, "vim", {"vim"});
    EXPECT_EQ(c.command, "xterm -e vim");
    EXPECT_EQ(c.program, "vim");
    EXPECT_EQ(editor(none, std::nullopt, "emacs -nw", {"emacs"}).command, "xterm -e emacs -nw");
    EXPECT_EQ(editor(none, std::nullopt, "emacs", {"emacs"}).command, "emacs");
    // VISUAL comes before EDITOR, but each is used only when its program is on PATH. Without
    // either, vim is preferred to vi. When nothing is found the result is "emacs", left unwrapped
    // because plain emacs is not text-mode.
    EXPECT_EQ(editor(none, "gedit", "vim", {"gedit", "vim"}).command, "gedit");
    EXPECT_EQ(editor(none, "gedit", "vim", {"vim"}).command, "xterm -e vim");  // VISUAL not on PATH
    EXPECT_EQ(editor(none, std::nullopt, std::nullopt, {"vi", "vim"}).command, "xterm -e vim");
    c = editor(none, std::nullopt, std::nullopt, {});
    EXPECT_EQ(c.command, "emacs");
    EXPECT_EQ(c.program, "emacs");
    Options given;
    given.editor = "/usr/bin/nano -w";  // -e is wrapped too
    // An explicit editor option wins over VISUAL even when VISUAL's program is present.
    c = editor(given, "gedit", std::nullopt, {"gedit"});
    EXPECT_EQ(c.command, "xterm -e /usr/bin/nano -w");
    EXPECT_EQ(c.program, "nano");
}

using FindInPath = menugen_test::TempDirTest;

// Regular files count without the executable bit, and a symlink counts through its target, while a
// directory does not. A nonexistent directory in PATH is skipped. With PATH unset, nothing is
// found.
TEST_F(FindInPath, LooksForRegularFiles) {
    const std::filesystem::path& dir = root;
    std::filesystem::create_directory(dir / "adir");
    menugen_test::write_bytes(dir / "plain", "not executable, still counts");
    std::filesystem::create_symlink("plain", dir / "linked");
    {
        menugen_test::EnvVar path("PATH", "/nonexistent::" + dir.string());
        EXPECT_TRUE(find_in_path("plain"));
        EXPECT_TRUE(find_in_path("linked"));
        EXPECT_FALSE(find_in_path("adir"));
        EXPECT_FALSE(find_in_path("missing"));
        // An empty element stands for the current directory.
        const auto cwd = std::filesystem::current_path();
        // The working directory is changed so the empty PATH element resolves to adir. It is
        // restored straight after, so later tests see the old directory.
        std::filesystem::current_path(dir / "adir");
        menugen_test::write_bytes(dir / "adir/here", "");
        EXPECT_TRUE(find_in_path("here"));
        std::filesystem::current_path(cwd);
    }
    menugen_test::EnvVar unset("PATH", std::nullopt);
    EXPECT_FALSE(find_in_path("plain"));
}
