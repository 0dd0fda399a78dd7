// The built program, run with a clean environment over a copy of real Debian
// desktop entries; its output read back by the window manager's loader.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <map>

#include "cli.h"
#include "config/config.h"
#include "log.h"
#include "menugen_support.h"

using namespace menugen_test;
using halvane::config::Config;
using halvane::config::MenuItem;

namespace {

// The fixture data directory. The golden file has this path replaced by "@FIXTURE@", so the
// comparison does not depend on where the build tree lives.
const fs::path FIXTURE = fs::path(MENUGEN_FIXTURES) / "debian";

// status is the exit code, or -1 when the child did not exit normally. out and err are the bytes
// it wrote to standard output and standard error.
struct Outcome {
    int status = -1;
    std::string out, err;
};

// Runs the program with exactly `env` as its environment, in `cwd`.
// `out_path` replaces the captured standard output when given; `max_file`
// limits the size of every file the program writes.
Outcome run(const std::vector<std::string>& args, const std::vector<std::string>& env, const fs::path& cwd,
        const char* out_path = nullptr, rlim_t max_file = RLIM_INFINITY) {
    // mkstemp replaces the trailing XXXXXX in place, so these arrays then hold the real names.
    // Those names are read back and unlinked after the child ends. Both files are opened before
    // fork so the child inherits the descriptors.
    char out_name[] = "/tmp/menugen-out-XXXXXX", err_name[] = "/tmp/menugen-err-XXXXXX";
    const int out_fd = ::mkstemp(out_name), err_fd = ::mkstemp(err_name);
    // argv[0] is the binary path itself, followed by the caller's arguments.
    std::vector<std::string> argv_s{MENUGEN_BIN};
    argv_s.insert(argv_s.end(), args.begin(), args.end());
    std::vector<char*> argv, envp;
    for (auto& a : argv_s) argv.push_back(a.data());
    argv.push_back(nullptr);
    // Copied because execve needs non-const char*, which data() gives only on a non-const string.
    // Both arrays get the null terminator execve requires.
    std::vector<std::string> env_s = env;
    for (auto& e : env_s) envp.push_back(e.data());
    envp.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Opened without O_CREAT, so an out_path must already exist, as /dev/full does.
        const int out = out_path ? ::open(out_path, O_WRONLY) : out_fd;
        ::dup2(out, 1);
        ::dup2(err_fd, 2);
        // Done after the redirections so relative -o paths such as "menu.toml" resolve against
        // cwd. Exit status 127 marks a failed chdir or execve, and no test expects that value.
        if (::chdir(cwd.c_str()) != 0) ::_exit(127);
        // Limits are set in the child only, so the test process itself can still write freely.
        if (max_file != RLIM_INFINITY) {
            // Past the limit a write fails with EFBIG instead of ending the process.
            ::signal(SIGXFSZ, SIG_IGN);
            // Soft and hard limits are both max_file bytes. With 100, any file write past 100
            // bytes fails.
            const rlimit limit{max_file, max_file};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        ::execve(MENUGEN_BIN, argv.data(), envp.data());
        ::_exit(127);
    }
    Outcome r;
    int status = 0;
    ::waitpid(pid, &status, 0);
    // Blocks until the child ends, so both capture files are complete before they are read.
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    ::close(out_fd);
    ::close(err_fd);
    r.out = read_bytes(out_name);
    r.err = read_bytes(err_name);
    ::unlink(out_name);
    ::unlink(err_name);
    return r;
}

// The search resumes after the inserted text, so a `to` that contains `from` is not replaced
// again. For example, replacing "a" with "aa" in "aa" matches at 0 and then at 2, giving "aaaa".
std::string replace_all(std::string text, std::string_view from, std::string_view to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// Returns sorted bare names, not paths. They include directories and the user's own
// "menu.toml.bak", which the pruning test counts. "menu.toml" itself lacks the trailing dot and is
// not listed.
std::vector<std::string> backups(const fs::path& dir) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().starts_with("menu.toml.")) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

class ProgramTest : public TempDirTest {
protected:
    // HOME points at a directory never created, so the user directories are reported as not found.
    // XDG_DATA_DIRS names only the fixture, so the only data directory scanned is the fixture's
    // applications.
    std::vector<std::string> env() const {
        return {"HOME=" + (root / "home").string(), "PATH=/usr/bin", "XDG_DATA_DIRS=" + FIXTURE.string()};
    }
    // The fixture scan with a fixed terminal and editor, so PATH does not matter.
    Outcome generate(std::vector<std::string> args) const {
        // Placed first so each test's own arguments follow.
        args.insert(args.begin(), {"-t", "xterm", "-e", "vim"});
        return run(args, env(), root);
    }
};

}  // namespace

TEST_F(ProgramTest, DebianEntriesMatchTheGoldenFile) {
    const Outcome r = generate({});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(replace_all(r.out, FIXTURE.string(), "@FIXTURE@"), read_bytes(fs::path(MENUGEN_FIXTURES) / "debian.toml"));
    // The comment of exactly 50 characters stays whole.
    EXPECT_NE(r.out.find("label = \"XTerm — standard terminal emulator for the x window system\"\n"),
              std::string::npos);
}

// The menu is written under root/config/halvane and read back with the window manager's own
// Config::load.
TEST_F(ProgramTest, OutputLoadsWithoutWarnings) {
    const fs::path dir = root / "config/halvane";
    const Outcome r = generate({"-o", (dir / "menu.toml").string()});
    EXPECT_EQ(r.status, 0) << r.err;
    // Three applications in two categories matches the two category submenus below, holding 2 and
    // 1 items.
    EXPECT_EQ(r.out, "Menu written to " + (dir / "menu.toml").string() + " (3 applications in 2 categories)\n");

    std::vector<std::string> warnings;
    // Collects messages at Warn and at every level ordered before it.
    halvane::log::set_sink([&](halvane::log::Level level, std::string_view, std::string_view message) {
        if (level <= halvane::log::Level::Warn) warnings.emplace_back(message);
    });
    const Config c = Config::load(dir, std::nullopt);
    // Reset before `warnings` goes out of scope, because the sink captures it by reference.
    halvane::log::set_sink({});
    EXPECT_EQ(c.warnings, std::nullopt);
    EXPECT_EQ(warnings, std::vector<std::string>{});
    // The terminal and editor items come first, then one item per category.
    ASSERT_EQ(c.menu.size(), 4u);
    EXPECT_EQ(c.menu[0], (MenuItem{"Terminal - xterm", "xterm", {}, std::nullopt}));
    // The editor command is the terminal with "-e" and the editor, built from "-t xterm -e vim".
    EXPECT_EQ(c.menu[1], (MenuItem{"Editor - vim", "xterm -e vim", {}, std::nullopt}));
    EXPECT_EQ(c.menu[2].label, "System");
    ASSERT_EQ(c.menu[2].submenu.size(), 2u);
    EXPECT_EQ(c.menu[2].submenu[1],
              (MenuItem{"XTerm — standard terminal emulator for the x window system", "xterm", {}, std::nullopt}));
    ASSERT_EQ(c.menu[3].submenu.size(), 1u);
    EXPECT_EQ(c.menu[3].submenu[0], (MenuItem{"Vim — edit text files", "xterm -e vim", {},
                                              (FIXTURE / "icons/hicolor/48x48/apps/gvim.png").string()}));
}

// Entries for other desktops, for a program that is not installed, and with
// quoted program paths, as installed packages write them; the menu is read
// back by the loader and its quoted command run through the shell.
TEST_F(ProgramTest, DesktopEntryRulesOnATree) {
    const fs::path apps = root / "share/applications";
    // The space in this directory name makes the program quote the path in Exec. The script writes
    // its arguments to "ran" next to itself.
    const fs::path tools = root / "My Tools";
    const fs::path victim = root / "victim";
    write_bytes(victim / "kept", "x");
    write_bytes(tools / "run me", "#!/bin/sh\necho \"$@\" > \"$(dirname \"$0\")/ran\"\n");
    // Owner execute permission lets std::system run the script by its path.
    fs::permissions(tools / "run me", fs::perms::owner_all);
    const std::pair<const char*, std::string> files[] = {
        // As mate-screensaver installs its demos: shown in MATE only.
        {"screensavers/popsquares.desktop",
         "[Desktop Entry]\nName=Pop art squares\nComment=A grid of squares that change colors\n"
         "Exec=popsquares -root\nTryExec=popsquares\nStartupNotify=false\nTerminal=false\nType=Application\n"
         "Categories=Screensaver;\nOnlyShowIn=MATE;\n"},
        {"gnome-only.desktop", "[Desktop Entry]\nType=Application\nName=Gnome Only\nExec=xterm\nOnlyShowIn=GNOME;\n"},
        {"not-here.desktop", "[Desktop Entry]\nType=Application\nName=Not Here\nExec=xterm\nNotShowIn=Halvane;\n"},
        {"here.desktop", "[Desktop Entry]\nType=Application\nName=Here\nExec=xterm -T here\nOnlyShowIn=Halvane;GNOME;\n"},
        {"absent.desktop", "[Desktop Entry]\nType=Application\nName=Absent\nExec=absent-tool\nTryExec=absent-tool\n"},
        {"installed.desktop",
         "[Desktop Entry]\nType=Application\nName=Installed\nExec=xterm -T installed\nTryExec=xterm\n"},
        {"top.desktop", "[Desktop Entry]\nType=Application\nName=Top\nExec=\"/usr/bin/xterm\" -e top\n"},
        {"spaced.desktop", "[Desktop Entry]\nType=Application\nName=Spaced\nExec=\"" + (tools / "run me").string() +
                               "\" --flag \"two  words\" %F\n"},
        // "%%" is one "%", quoted or not; a field code after it is not one.
        {"percent.desktop", "[Desktop Entry]\nType=Application\nName=Percent\nExec=\"" + (tools / "run me").string() +
                                "\" 100%% \"50%% off\" --x=%%f %%%%\n"},
        // Words that pass as written but that the shell would join into rm.
        {"joined.desktop", "[Desktop Entry]\nType=Application\nName=Joined\nExec=r${NOPE}m -rf " + victim.string() + "\n"},
        {"emptied.desktop", "[Desktop Entry]\nType=Application\nName=Emptied\nExec=r''m -rf " + victim.string() + "\n"},
        {"globbed.desktop", "[Desktop Entry]\nType=Application\nName=Globbed\nExec=r? -rf " + victim.string() + "\n"},
    };
    for (const auto& [name, text] : files) write_bytes(apps / name, text);

    const fs::path dir = root / "config/halvane";
    // XDG_DATA_DIRS names only root/share, so the scan sees just the entries written above.
    const Outcome r = run({"-t", "xterm", "-e", "vim", "-o", (dir / "menu.toml").string()},
                          {"HOME=" + (root / "home").string(), "PATH=/usr/bin:/bin", "XDG_DATA_DIRS=" + (root / "share").string()},
                          root);
    ASSERT_EQ(r.status, 0) << r.err;
    const Config c = Config::load(dir, std::nullopt);
    EXPECT_EQ(c.warnings, std::nullopt);
    // Only one level is flattened; the terminal and editor items have no submenu and add nothing.
    std::map<std::string, std::string> items;  // label -> command
    for (const MenuItem& category : c.menu)
        for (const MenuItem& item : category.submenu) items[item.label] = item.command;
    // The %F field code is dropped. The quotes stay around the spaced path and around the
    // two-space word, which the shell needs.
    const std::string spaced = "\"" + (tools / "run me").string() + "\" --flag \"two  words\"";
    // "%%" becomes "%", so "%%%%" becomes "%%", and "--x=%%f" ends as the literal "--x=%f", not a
    // field code.
    const std::string percent = "\"" + (tools / "run me").string() + "\" 100% \"50% off\" --x=%f %%";
    // Exactly five labels are expected. The MATE-only, GNOME-only and NotShowIn=Halvane entries,
    // the one whose TryExec is absent, and the three rm-like commands are all left out. The
    // unspaced path of Top loses its quotes.
    EXPECT_EQ(items, (std::map<std::string, std::string>{{"Here", "xterm -T here"},
                                                         {"Installed", "xterm -T installed"},
                                                         {"Percent", percent},
                                                         {"Spaced", spaced},
                                                         {"Top", "/usr/bin/xterm -e top"}}));
    ASSERT_EQ(std::system(spaced.c_str()), 0);  // as the window manager runs it: sh -c
    // The shell strips the quotes; echo joins the arguments with one space but keeps the two
    // spaces inside the quoted word.
    EXPECT_EQ(read_bytes(tools / "ran"), "--flag two  words\n");
    ASSERT_EQ(std::system(percent.c_str()), 0);
    // ">" truncates, so "ran" now holds only the second run's arguments.
    EXPECT_EQ(read_bytes(tools / "ran"), "100% 50% off --x=%f %%\n");
}

// Both runs fall within the same second, yet each must leave a backup under its own name. The
// second run backs up the first run's menu.
TEST_F(ProgramTest, TwoRunsInOneSecondKeepTwoBackups) {
    const fs::path menu = root / "menu.toml";
    write_bytes(menu, "original");
    ASSERT_EQ(generate({"-o", "menu.toml"}).status, 0);
    ASSERT_EQ(generate({"-o", "menu.toml"}).status, 0);
    const auto found = backups(root);
    ASSERT_EQ(found.size(), 2u);
    // One holds the original, the other the first run's menu.
    std::vector<std::string> texts{read_bytes(root / found[0]).substr(0, 10), read_bytes(root / found[1]).substr(0, 10)};
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ(texts, (std::vector<std::string>{"# Halvane ", "original"}));
}

TEST_F(ProgramTest, PruningKeepsTheLimitAndSparesOtherFiles) {
    const fs::path menu = root / "menu.toml";
    write_bytes(menu, "original");
    // Six backups in the program's naming, alongside a user file and a directory that both match
    // the "menu.toml." prefix.
    for (int s = 1; s <= 6; ++s) write_bytes(root / fmt::format("menu.toml.{}.bak", s), "");
    write_bytes(root / "menu.toml.bak", "the user's own copy");
    fs::create_directory(root / "menu.toml.0.bak");
    const Outcome r = generate({"-o", "menu.toml", "-v"});
    EXPECT_EQ(r.status, 0) << r.err;
    // The lowest-numbered backups, 1 and 2, are the ones pruned, in that order.
    EXPECT_NE(r.err.find("  pruned old backup: ./menu.toml.1.bak\n  pruned old backup: ./menu.toml.2.bak\n"),
              std::string::npos);
    const auto found = backups(root);
    EXPECT_EQ(found.size(), 7u);  // 3 to 6, the new one, the directory and the user's copy
    for (const char* kept : {"menu.toml.0.bak", "menu.toml.3.bak", "menu.toml.6.bak", "menu.toml.bak"})
        EXPECT_TRUE(std::find(found.begin(), found.end(), kept) != found.end()) << kept;

    // With a limit of 0 the backups go, but only once the new menu is written:
    // a failed write leaves the copy of the old one, and the old one whole.
    write_bytes(menu, "original");
    // The 100-byte limit makes the menu write fail with EFBIG after the backup is made. That
    // backup stays, so the count grows from 7 to 8 and the menu is untouched.
    const Outcome failed = run({"-t", "xterm", "-e", "vim", "-o", "menu.toml", "--max-backups", "0"}, env(), root,
                           nullptr, 100);
    EXPECT_EQ(failed.status, 1);
    EXPECT_EQ(failed.err, "halvane-menugen: write menu.toml: File too large (os error 27)\n");
    EXPECT_EQ(read_bytes(menu), "original");
    EXPECT_EQ(backups(root).size(), 8u);
    // Once the write succeeds, a limit of 0 removes every program backup, including the one left
    // by the failed run. Only the directory and the user's copy remain.
    const Outcome zero = generate({"-o", "menu.toml", "--max-backups", "0"});
    EXPECT_EQ(zero.status, 0) << zero.err;
    EXPECT_EQ(backups(root), (std::vector<std::string>{"menu.toml.0.bak", "menu.toml.bak"}));
}

TEST_F(ProgramTest, VerboseLines) {
    // An empty menu.toml still exists, so it is backed up, which is the last verbose line.
    write_bytes(root / "menu.toml", "");
    const Outcome r = generate({"-o", "menu.toml", "-v", "-d", "extra"});
    EXPECT_EQ(r.status, 0);
    const std::string home = (root / "home").string();
    std::string expected = "Scanning for .desktop files...\n"
                           "  terminal: xterm\n"
                           "  editor:   xterm -e vim\n"
                           "  skip (not found): " + home + "/.local/share/applications\n"
                           "  scanning: " + (FIXTURE / "applications").string() + "\n"
                           // As the manual page says: the entries left out are listed.
                           "  left out: " + (FIXTURE / "applications/python3.11.desktop").string() + "\n"
                           "  skip (not found): " + home + "/.local/share/flatpak/exports/share/applications\n";
    // Only the start and the end are fixed. The system directories in between are absolute paths
    // whose presence depends on the machine.
    EXPECT_TRUE(r.err.starts_with(expected)) << r.err;
    // "-d extra" is relative and absent, so it is reported as not found, after every other
    // directory. Only one backup exists, so front() is it.
    EXPECT_TRUE(r.err.ends_with("  skip (not found): extra\n  backed up: menu.toml -> " +
                                backups(root).front() + "\n"))
        << r.err;
}

TEST_F(ProgramTest, VersionAnswersAsTheOtherProgramsDo) {
    for (const char* arg : {"-V", "--version"}) {
        const Outcome r = run({arg}, env(), root);
        EXPECT_EQ(r.status, 0) << arg;
        // Both spellings print the same line on standard output and nothing on standard error.
        EXPECT_EQ(r.out, halvane::menugen::version_line()) << arg;
        EXPECT_TRUE(r.out.starts_with("halvane-menugen ") && r.out.ends_with("\n")) << r.out;
        EXPECT_EQ(r.err, "") << arg;
    }
}

// An entry found again in a later directory is named too.
TEST_F(ProgramTest, VerboseNamesShadowedEntries) {
    const fs::path extra = root / "extra";
    fs::create_directories(extra);
    // "-d" directories come after the data directories, so this copy is the later one and is the
    // one named as left out.
    fs::copy_file(FIXTURE / "applications/debian-xterm.desktop", extra / "debian-xterm.desktop");
    const Outcome r = generate({"-v", "-d", extra.string()});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.err.find("  left out (found in an earlier directory): " + (extra / "debian-xterm.desktop").string() +
                         "\n"),
              std::string::npos)
        << r.err;
}

TEST_F(ProgramTest, MessagesAndStatuses) {
    // --help wins over the -o given before it: it prints the usage, exits 0 and writes no file.
    const Outcome help = run({"-o", "x", "--help"}, env(), root);
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out, halvane::menugen::USAGE);
    EXPECT_FALSE(fs::exists(root / "x"));

    // An unknown argument after --help is still an error. Exit status 1, and the usage is not
    // printed.
    const Outcome bad = run({"--help", "menu"}, env(), root);
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.out, "");
    EXPECT_EQ(bad.err, "halvane-menugen: unknown argument: menu (see --help)\n");
    EXPECT_EQ(run({"-o"}, env(), root).err, "halvane-menugen: -o requires a path argument\n");

    // A dry run neither reads, backs up nor writes the output file.
    write_bytes(root / "menu.toml", "kept");
    // The menu goes to standard output instead, and the existing file stays "kept" with no backup.
    const Outcome dry = generate({"-o", "menu.toml", "-n"});
    EXPECT_EQ(dry.status, 0);
    EXPECT_TRUE(dry.out.starts_with("# Halvane root menu"));
    EXPECT_EQ(read_bytes(root / "menu.toml"), "kept");
    EXPECT_EQ(backups(root), std::vector<std::string>{});

    // Missing directories are made; no backup is tried for a file not there.
    const Outcome nested = generate({"-o", "a/b/menu.toml"});
    EXPECT_EQ(nested.status, 0) << nested.err;
    EXPECT_TRUE(fs::is_regular_file(root / "a/b/menu.toml"));

    fs::create_directory(root / "dir");
    // A directory as output gets as far as the write, which fails with EISDIR.
    const Outcome dir = generate({"-o", "dir"});
    EXPECT_EQ(dir.status, 1);
    EXPECT_EQ(dir.err, "halvane-menugen: write dir: Is a directory (os error 21)\n");

    // A path component that is a regular file stops directory creation, and the message names that
    // directory.
    const Outcome blocked = generate({"-o", "menu.toml/sub/menu.toml"});
    EXPECT_EQ(blocked.status, 1);
    EXPECT_EQ(blocked.err, "halvane-menugen: create menu.toml/sub: Not a directory (os error 20)\n");

    // Root bypasses permission bits, so mode 0555 would block nothing; the check runs only for
    // other users.
    if (::geteuid() != 0) {
        fs::create_directory(root / "locked");
        write_bytes(root / "locked/menu.toml", "old");
        ::chmod((root / "locked").c_str(), 0555);
        const Outcome denied = generate({"-o", "locked/menu.toml"});
        EXPECT_EQ(denied.status, 1);
        // The backup copy is the first thing to fail in the read-only directory, so the old menu
        // is left whole.
        EXPECT_EQ(denied.err, "halvane-menugen: backup of locked/menu.toml: Permission denied (os error 13)\n");
        EXPECT_EQ(read_bytes(root / "locked/menu.toml"), "old");
    }

    // With no -o, the menu goes to standard output. Writes to /dev/full fail with ENOSPC, which
    // the program reports with status 1.
    const Outcome full = run({"-t", "xterm", "-e", "vim"}, env(), root, "/dev/full");
    EXPECT_EQ(full.status, 1);
    EXPECT_EQ(full.err, "halvane-menugen: write standard output: No space left on device (os error 28)\n");
}
