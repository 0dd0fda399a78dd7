// The program as a user runs it: arguments, statuses, dry run, and writing
// into a destination that may already hold files.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstring>
#include <thread>

#include <regex>

#include "common/testing.h"
#include "convert.h"
#include "emit.h"
#include "files.h"
#include "support.h"

using namespace halvane::import;
using namespace halvane::import::testing;

namespace {

const std::string TRY = "try `halvane-import --help`\n";
// Said once when any apps rule is carried.
const std::string RULES_NOTE =
    "apps: unlike Fluxbox, Halvane applies a carried rule to the application's dialogs too, matches names and titles "
    "in any case, and applies every matching rule (a later one winning), not only the first.";

const std::string EMPTY_REPORT =
    "# ---------- conversion report ----------\n"
    "# emitted: 0 keybinding(s), 0 menu entr(ies), 0 dockapp(s)\n"
    "#   init      absent — skipped\n"
    "#   style     absent — titlebar/border left at defaults\n"
    "#   keys      absent — skipped\n"
    "#   menu      absent — skipped\n"
    "#   slitlist  absent — skipped\n"
    "#   apps      absent — skipped\n"
    "#   startup   absent — skipped\n";

// A small input directory that yields all three outputs.
void small_input(const fs::path& in) {
    write_file(in / "init", "session.screen0.workspaces: 2\nsession.styleFile: " + (in / "style.cfg").string() + "\n");
    write_file(in / "style.cfg", "window.borderWidth: 3\n");
    write_file(in / "slitlist", "wmclock\n");
}

// All five outputs, the root menu larger than the others.
void full_input(const fs::path& in) {
    small_input(in);
    write_file(in / "keys", "Mod4 Return :Exec xterm\nMod4 q :Close\n");
    std::string menu = "[begin] (Fluxbox)\n";
    for (int i = 0; i < 100; ++i) menu += fmt::format("[exec] (A program with a long name, number {}) {{program-{}}}\n", i, i);
    write_file(in / "menu", menu + "[end]\n");
}

}  // namespace

TEST(ImportRun, ArgumentErrors) {
    TempDir home;
    const std::map<std::string, std::string> env{{"HOME", home.path()}};
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"--bogus"}, "halvane-import: unknown argument: --bogus\n"},
        {{"-h", "--bogus"}, "halvane-import: unknown argument: --bogus\n"},
        {{"--in"}, "halvane-import: --in requires a path argument\n"},
        {{"--in", "x", "--out"}, "halvane-import: --out requires a path argument\n"},
        {{"--in=/tmp"}, "halvane-import: unknown argument: --in=/tmp\n"},
        {{"-nf"}, "halvane-import: unknown argument: -nf\n"},
        {{"--HELP"}, "halvane-import: unknown argument: --HELP\n"},
    };
    for (const auto& [args, message] : cases) {
        const RunResult r = run(args, env);
        EXPECT_EQ(r.status, 2) << args[0];
        EXPECT_EQ(r.err, message + TRY);
        EXPECT_EQ(r.out, "");
    }
}

TEST(ImportRun, HelpComesBeforeTheInputCheck) {
    for (const char* h : {"-h", "--help"}) {
        const RunResult r = run({"--in", "/nonexistent", h}, {});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, USAGE);
        EXPECT_EQ(r.err, "");
    }
    EXPECT_TRUE(std::string(USAGE).starts_with(
        "halvane-import — convert a Fluxbox configuration to native Halvane TOML\n\nUSAGE:\n"));
}

TEST(ImportRun, DefaultsAndMissingInput) {
    TempDir home;
    RunResult r = run({}, {{"HOME", home.path()}});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "halvane-import: input directory not found: " + (home / ".fluxbox").string() + "\n");
    EXPECT_EQ(run({}, {}).err, "halvane-import: input directory not found: ./.fluxbox\n");
    EXPECT_EQ(run({}, {{"HOME", ""}}).err, "halvane-import: input directory not found: ./.fluxbox\n");
    // A file is not a directory.
    write_file(home / "file", "");
    EXPECT_EQ(run({"--in", home / "file"}, {}).status, 2);

    fs::create_directories(home / ".fluxbox");
    auto dest = [&](std::map<std::string, std::string> env) {
        const std::string out = run({"-n"}, env).out;
        const size_t a = out.find("# dest:   ");
        return out.substr(a + 10, out.find(" (config.toml", a) - a - 10);
    };
    EXPECT_EQ(dest({{"HOME", home.path()}}), (home / ".config/halvane").string());
    EXPECT_EQ(dest({{"HOME", home.path()}, {"XDG_CONFIG_HOME", ""}}), (home / ".config/halvane").string());
    EXPECT_EQ(dest({{"HOME", home.path()}, {"XDG_CONFIG_HOME", "/x"}}), "/x/halvane");
    // The last --in and --out win.
    const RunResult last = run({"--out", "a", "--in", "/nonexistent", "-n", "--in", home / ".fluxbox", "--out", "b"}, {});
    EXPECT_EQ(last.status, 0);
    EXPECT_NE(last.out.find("# dest:   b (config.toml)\n"), std::string::npos);
}

TEST(ImportRun, DryRunOnAnEmptyDirectory) {
    TempDir in, out;
    const RunResult r = run({"--dry-run", "--in", in.path(), "--out", out / "dest"}, {});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "# === DRY RUN — nothing written ===\n"
                     "# source: " + in.path().string() + "\n"
                     "# dest:   " + (out / "dest").string() + " (config.toml)\n"
                     "\n"
                     "# ---------- config.toml ----------\n" +
                         std::string(emit::CONFIG_HEADER) + "\n" + EMPTY_REPORT);
    EXPECT_FALSE(fs::exists(out / "dest"));
}

TEST(ImportRun, WritesThenRefusesWithoutForce) {
    TempDir in, out;
    const fs::path dest = out / "a/b";
    RunResult r = run({"--in", in.path(), "--out", dest}, {});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "wrote " + (dest / "config.toml").string() + "\n\n" + EMPTY_REPORT);
    EXPECT_EQ(tree(dest), (std::map<std::string, std::string>{{"config.toml", std::string(emit::CONFIG_HEADER)}}));

    write_file(dest / "config.toml", "mine\n");
    r = run({"--in", in.path(), "--out", dest}, {});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "halvane-import: " + (dest / "config.toml").string() +
                         " already exists — pass --force to overwrite (or --dry-run to preview)\n");
    EXPECT_EQ(tree(dest), (std::map<std::string, std::string>{{"config.toml", "mine\n"}}));
}

// Every target is checked before the first is written: a slitlist left from
// an earlier run stops the import before config.toml or the theme appear.
TEST(ImportRun, RefusesBeforeWritingAnything) {
    TempDir in, out;
    small_input(in.path());
    write_file(out / "slitlist", "old\n");
    const RunResult r = run({"--in", in.path(), "--out", out.path()}, {});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "halvane-import: " + (out / "slitlist").string() +
                         " already exists — pass --force to overwrite (or --dry-run to preview)\n");
    EXPECT_EQ(tree(out.path()), (std::map<std::string, std::string>{{"slitlist", "old\n"}}));

    // A dangling link counts as taken too: the file it names is not created.
    TempDir out2;
    fs::create_symlink(out2 / "elsewhere", out2 / "config.toml");
    EXPECT_EQ(run({"--in", in.path(), "--out", out2.path()}, {}).status, 1);
    EXPECT_FALSE(fs::exists(out2 / "elsewhere"));
    EXPECT_FALSE(fs::exists(out2 / "themes"));
}

TEST(ImportRun, ForceKeepsBackupsAndReplacesThroughRenames) {
    TempDir in, out;
    small_input(in.path());
    ASSERT_EQ(run({"--in", in.path(), "--out", out.path()}, {}).status, 0);
    const auto first = tree(out.path());
    ASSERT_EQ(first.size(), 3u);
    ASSERT_TRUE(first.contains("themes/style.toml"));

    write_file(out / "config.toml", "edited\n");
    ::chmod((out / "config.toml").c_str(), 0600);
    write_file(in / "slitlist", "wmnet\n");
    RunResult r = run({"-f", "--in", in.path(), "--out", out.path()}, {});
    ASSERT_EQ(r.status, 0) << r.err;
    r = run({"--force", "--in", in.path(), "--out", out.path()}, {});
    ASSERT_EQ(r.status, 0) << r.err;

    // Two runs in a row: each kept its own backup of every file.
    const auto now = tree(out.path());
    std::map<std::string, std::vector<std::string>> backups;  // file -> backup contents
    const std::regex name(R"((.+?)\.(\d+)(-\d+)?\.bak)");
    for (const auto& [path, text] : now) {
        std::smatch m;
        if (std::regex_match(path, m, name)) backups[m[1]].push_back(text);
    }
    EXPECT_EQ(now.size(), 9u);
    ASSERT_EQ(backups["config.toml"].size(), 2u);
    EXPECT_EQ(backups["themes/style.toml"].size(), 2u);
    EXPECT_EQ(backups["slitlist"].size(), 2u);
    std::sort(backups["config.toml"].begin(), backups["config.toml"].end());
    EXPECT_EQ(backups["config.toml"][0], first.at("config.toml"));
    EXPECT_EQ(backups["config.toml"][1], "edited\n");
    EXPECT_EQ(now.at("config.toml"), first.at("config.toml"));
    EXPECT_EQ(now.at("slitlist"), "# Slit ordering, converted from Fluxbox slitlist.\nwmnet\n");
    // The replaced file keeps its mode; no temporary file is left.
    struct stat st{};
    ASSERT_EQ(::stat((out / "config.toml").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    for (const auto& [path, text] : now) EXPECT_EQ(path.find(".tmp"), std::string::npos) << path;

    EXPECT_NE(r.out.find("wrote " + (out / "themes/style.toml").string() + "\n"), std::string::npos);
    EXPECT_TRUE(r.out.ends_with("#   startup   absent — skipped\n"));
}

// The carried startup script can be run as halvane's starter one can, new or
// over the user's own (which needs --force and is kept). Its bytes are the
// shell's: a path in Latin-1 stays the file's name.
TEST(ImportRun, TheStartupScriptIsWrittenRunnable) {
    TempDir in, out;
    write_file(in / "startup", "#!/bin/sh\nfeh --bg-fill \"$HOME/M\xfcnchen.jpg\" &\ntint2 &\nexec fluxbox\n");
    const RunResult dry = run({"--dry-run", "--in", in.path(), "--out", out.path()});
    EXPECT_NE(dry.out.find("\n# ---------- startup ----------\n#!/bin/sh\n"), std::string::npos) << dry.out;
    auto runnable = [](const fs::path& p) {
        struct stat st{};
        return ::stat(p.c_str(), &st) == 0 && (st.st_mode & 0111) == ((st.st_mode & 0444) >> 2) &&
               (st.st_mode & S_IXUSR);
    };
    ASSERT_EQ(run({"--in", in.path(), "--out", out / "new"}).status, 0);
    EXPECT_TRUE(runnable(out / "new/startup"));

    write_file(out / "startup", "#!/bin/sh\n# mine\n");
    ::chmod((out / "startup").c_str(), 0644);
    RunResult r = run({"--in", in.path(), "--out", out.path()});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find((out / "startup").string() + " already exists"), std::string::npos) << r.err;
    r = run({"--force", "--in", in.path(), "--out", out.path()});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(runnable(out / "startup"));
    EXPECT_NE(read_file(out / "startup").find("\nfeh --bg-fill \"$HOME/M\xfcnchen.jpg\" &\ntint2 &\n# exec fluxbox\n"),
              std::string::npos);
    std::vector<std::string> kept;
    for (const auto& [path, text] : tree(out.path()))
        if (path.starts_with("startup.") && path.ends_with(".bak")) kept.push_back(text);
    EXPECT_EQ(kept, std::vector<std::string>{"#!/bin/sh\n# mine\n"}) << r.out;
}

// The imported theme becomes the active one as the Themes menu makes one:
// theme.toml links to it. Over an earlier choice the link is repointed; a
// theme.toml of the user's own is kept as a backup; a directory is refused.
TEST(ImportRun, TheImportedThemeIsLinkedAsTheActiveOne) {
    TempDir in;
    small_input(in.path());
    struct Case {
        const char* name;
        void (*prepare)(const fs::path& dest);
        int status;
        std::vector<std::string> backups;  // the contents of theme.toml's backups
    };
    const Case cases[] = {
        {"nothing there", [](const fs::path&) {}, 0, {}},
        {"a link to a starter theme", [](const fs::path& d) {
             fs::create_directories(d);
             fs::create_symlink("themes/zenburn.toml", d / "theme.toml");
         }, 0, {}},
        {"a file of the user's", [](const fs::path& d) { write_file(d / "theme.toml", "# mine\n"); }, 0, {"# mine\n"}},
        {"a directory", [](const fs::path& d) { fs::create_directories(d / "theme.toml"); }, 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir out;
        const fs::path dest = out / "dest";
        c.prepare(dest);
        const RunResult r = run({"--force", "--in", in.path(), "--out", dest}, {});
        EXPECT_EQ(r.status, c.status) << r.err;
        std::vector<std::string> backups;
        for (const auto& e : fs::directory_iterator(dest))
            if (e.path().filename().string().starts_with("theme.toml.")) backups.push_back(read_file(e.path()));
        EXPECT_EQ(backups, c.backups);
        if (c.status != 0) {
            EXPECT_EQ(r.err, "halvane-import: cannot write " + (dest / "theme.toml").string() +
                                 ": Is a directory (os error 21)\n");
            continue;
        }
        std::error_code ec;
        EXPECT_EQ(fs::read_symlink(dest / "theme.toml", ec), "themes/style.toml");
        EXPECT_NE(r.out.find("linked " + (dest / "theme.toml").string() + " to themes/style.toml\n"), std::string::npos)
            << r.out;
        EXPECT_FALSE(fs::exists(dest / ".theme.toml.tmp"));
    }
}

TEST(ImportRun, ForceWritesThroughALink) {
    TempDir in, out;
    write_file(out / "dotfiles/config.toml", "old\n");
    fs::create_symlink(out / "dotfiles/config.toml", out / "config.toml");
    ASSERT_EQ(run({"-f", "--in", in.path(), "--out", out.path()}, {}).status, 0);
    EXPECT_TRUE(fs::is_symlink(out / "config.toml"));
    EXPECT_EQ(read_file(out / "dotfiles/config.toml"), std::string(emit::CONFIG_HEADER));
}

// Every target, and every directory to create, is checked before the first
// write: a destination that cannot take all the files is left as it was.
TEST(ImportRun, ChecksEveryTargetBeforeTheFirstWrite) {
    TempDir in, out;
    write_file(out / "file", "");
    RunResult r = run({"--in", in.path(), "--out", out / "file/sub"}, {});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "halvane-import: cannot create " + (out / "file/sub").string() +
                         ": Not a directory (os error 20)\n");
    EXPECT_EQ(r.out, "");

    full_input(in.path());
    struct Case {
        const char* name;
        void (*prepare)(const fs::path& dest);
        bool force;
        std::string error;  // after "halvane-import: ", with DEST for the destination
    };
    const Case cases[] = {
        {"themes is a file", [](const fs::path& d) { write_file(d / "themes", "mine\n"); }, false,
         "cannot create DEST/themes: Not a directory (os error 20)"},
        {"themes is a file, forced", [](const fs::path& d) { write_file(d / "themes", "mine\n"); }, true,
         "cannot create DEST/themes: Not a directory (os error 20)"},
        {"the last target is a dangling link", [](const fs::path& d) {
             fs::create_directories(d);
             fs::create_symlink(d / "gone", d / "slitlist");
         }, false, "DEST/slitlist already exists — pass --force to overwrite (or --dry-run to preview)"},
        {"menu.toml is a directory", [](const fs::path& d) { write_file(d / "menu.toml/inside", "mine\n"); }, true,
         "cannot write DEST/menu.toml: Is a directory (os error 21)"},
        {"slitlist is a FIFO", [](const fs::path& d) {
             fs::create_directories(d);
             ::mkfifo((d / "slitlist").c_str(), 0644);
         }, true, "cannot write DEST/slitlist: not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir scratch;
        const fs::path dest = scratch / "dest";
        c.prepare(dest);
        write_file(dest / "config.toml.keep", "");  // something of the user's
        const auto before = tree(dest);
        std::vector<std::string> args{"--in", in.path(), "--out", dest};
        if (c.force) args.push_back("--force");
        r = run(args, {});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        std::string error = "halvane-import: " + c.error + "\n";
        error.replace(error.find("DEST"), 4, dest.string());
        EXPECT_EQ(r.err, error);
        EXPECT_EQ(tree(dest), before);
        EXPECT_FALSE(fs::exists(dest / "themes/style.toml"));
    }
}

// A write that fails part way, here at a file-size limit as on a full disk,
// takes back what the run wrote: new files and directories go, replaced
// files come back from their backups.
TEST(ImportRun, AFailedWriteUndoesTheRun) {
    TempDir in, out;
    full_input(in.path());
    const fs::path dest = out / "a/dest";
    auto limited_run = [&](std::vector<std::string> args) {
        struct rlimit saved {};
        ::getrlimit(RLIMIT_FSIZE, &saved);
        auto old_handler = ::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = saved;
        small.rlim_cur = 4096;  // config.toml and keys.toml fit, menu.toml does not
        ::setrlimit(RLIMIT_FSIZE, &small);
        const RunResult r = run(args, {});
        ::setrlimit(RLIMIT_FSIZE, &saved);
        ::signal(SIGXFSZ, old_handler);
        return r;
    };

    RunResult r = limited_run({"--in", in.path(), "--out", dest});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "halvane-import: cannot write " + (dest / "menu.toml").string() +
                         ": File too large (os error 27)\nhalvane-import: " + dest.string() +
                         " is left as it was\n");
    EXPECT_FALSE(fs::exists(out / "a"));

    // Over an earlier import, with a file of the user's linked in.
    ASSERT_EQ(run({"--in", in.path(), "--out", dest}, {}).status, 0);
    write_file(dest / "config.toml", "edited\n");
    ::chmod((dest / "config.toml").c_str(), 0600);
    write_file(out / "dotfiles/keys.toml", "[keys]\n");
    fs::remove(dest / "keys.toml");
    fs::create_symlink(out / "dotfiles/keys.toml", dest / "keys.toml");
    const auto before = tree(out.path());
    r = limited_run({"--force", "--in", in.path(), "--out", dest});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("File too large (os error 27)\n"), std::string::npos) << r.err;
    EXPECT_TRUE(r.err.ends_with(dest.string() + " is left as it was\n")) << r.err;
    EXPECT_EQ(tree(out.path()), before);
    EXPECT_TRUE(fs::is_symlink(dest / "keys.toml"));
    EXPECT_EQ(fs::status(dest / "config.toml").permissions(), fs::perms(0600));
}

namespace {

// Everything under root, links not followed: each path with its kind, mode,
// and contents or link target; directories too.
std::map<std::string, std::string> snapshot(const fs::path& root) {
    std::map<std::string, std::string> out;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        struct stat st{};
        ::lstat(it->path().c_str(), &st);
        std::string& entry = out[fs::relative(it->path(), root).generic_string()];
        entry = fmt::format("{:o} ", st.st_mode);
        if (S_ISLNK(st.st_mode)) entry += fs::read_symlink(it->path()).string();
        else if (S_ISREG(st.st_mode)) entry += read_file(it->path());
    }
    return out;
}

// Fills the file system of `dir` up, then frees `pages` pages of it again.
void leave_free(const fs::path& dir, size_t pages) {
    halvane::Fd fd(::open((dir / "filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    ASSERT_GE(fd.get(), 0);
    const std::string block(4096, 'x');
    off_t size = 0;
    for (ssize_t n; (n = ::write(fd.get(), block.data(), block.size())) > 0;) size += n;
    ASSERT_EQ(errno, ENOSPC);
    ASSERT_EQ(::ftruncate(fd.get(), std::max<off_t>(0, size - off_t(pages * 4096))), 0);
}

}  // namespace

// On a disk that fills up part way through the run, and in a read-only
// directory: the destination is left exactly as it was, and the next run
// does not refuse.
TEST(ImportRun, AFullOrReadOnlyDiskLeavesTheDestinationAsItWas) {
    if (::geteuid() != 0) GTEST_SKIP() << "mounting a small file system needs root";
    TempDir in, scratch;
    full_input(in.path());

    // A fresh import that does not fit: config.toml and keys.toml do, menu.toml not.
    halvane::testing::Mount disk(scratch / "disk", "size=16k");
    ASSERT_TRUE(disk.mounted()) << std::strerror(errno);
    const fs::path dest = scratch / "disk/halvane";
    RunResult r = run({"--in", in.path(), "--out", dest}, {});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "halvane-import: cannot write " + (dest / "menu.toml").string() +
                         ": No space left on device (os error 28)\nhalvane-import: " + dest.string() +
                         " is left as it was\n");
    EXPECT_EQ(snapshot(scratch / "disk"), (std::map<std::string, std::string>{}));
    ASSERT_TRUE(disk.remount("size=1m"));
    r = run({"--in", in.path(), "--out", dest}, {});
    EXPECT_EQ(r.status, 0) << r.err;

    // Over an earlier import, with every amount of room from none to plenty:
    // each run either writes everything or leaves all as it was.
    size_t part_way = 0, written = 0;
    for (size_t pages = 0; pages <= 16; ++pages) {
        SCOPED_TRACE(fmt::format("{} pages free", pages));
        const fs::path dir = scratch / fmt::format("disk-{}", pages);
        halvane::testing::Mount small(dir, "size=1m");
        ASSERT_TRUE(small.mounted()) << std::strerror(errno);
        ASSERT_EQ(run({"--in", in.path(), "--out", dir / "halvane"}, {}).status, 0);
        write_file(dir / "halvane/config.toml", "edited\n");
        ::chmod((dir / "halvane/config.toml").c_str(), 0600);
        const auto before = snapshot(dir / "halvane");
        leave_free(dir, pages);
        r = run({"--force", "--in", in.path(), "--out", dir / "halvane"}, {});
        if (r.status == 0) {
            ++written;
            continue;
        }
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_TRUE(r.err.ends_with(" is left as it was\n")) << r.err;
        EXPECT_EQ(snapshot(dir / "halvane"), before);
        if (r.err.find("config.toml:") == std::string::npos) ++part_way;
    }
    EXPECT_GT(part_way, 0u);
    EXPECT_GT(written, 0u);

    // A themes directory that cannot be written stops the run before config.toml.
    const fs::path fresh = scratch / "fresh";
    halvane::testing::Mount themes(fresh / "themes", "size=64k,mode=755");
    ASSERT_TRUE(themes.mounted() && themes.remount_read_only()) << std::strerror(errno);
    r = run({"--in", in.path(), "--out", fresh}, {});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "halvane-import: cannot write " + (fresh / "themes/style.toml").string() +
                         ": Read-only file system (os error 30)\n");
    EXPECT_EQ(snapshot(fresh), (std::map<std::string, std::string>{{"themes", "40755 "}}));
}

TEST(ImportRun, VersionAnswersAsTheOtherProgramsDo) {
    for (const char* arg : {"-V", "--version"}) {
        const RunResult r = run({arg});
        EXPECT_EQ(r.status, 0) << arg;
        EXPECT_TRUE(std::regex_match(r.out, std::regex("halvane-import [0-9]+\\.[0-9]+\\.[0-9]+\n"))) << r.out;
        EXPECT_EQ(r.err, "") << arg;
    }
}

// A style package: the folder, or its theme.cfg, names the theme, and its
// images are in pixmaps/.
TEST(ImportRun, StylePackageFolders) {
    TempDir dir;
    const fs::path style = dir / "styles/Night.Owl";
    write_file(style / "theme.cfg", "window.close.pixmap: close.png\nwindow.borderWidth: 2\n");
    write_file(style / "pixmaps/close.png", "");
    for (const fs::path& named : {style, style / "theme.cfg"}) {
        write_file(dir / "init", "session.styleFile: " + named.string() + "\n");
        auto [config, report] = convert_dir(dir.path());
        EXPECT_EQ(config.theme_name, "night-owl") << named;
        EXPECT_EQ(config.theme.border_width, 2) << named;
        ASSERT_EQ(config.theme.buttons.size(), 1u) << named;
        EXPECT_EQ(config.theme.buttons[0].image, (style / "pixmaps/close.png").string()) << named;
        EXPECT_EQ(report.sources[1],
                  (std::pair<std::string, std::string>{"style", "theme from " + (style / "theme.cfg").string()}));
    }
    // A plain style file keeps its name and looks beside itself.
    write_file(dir / "plain.cfg", "window.close.pixmap: close.png\n");
    write_file(dir / "init", "session.styleFile: " + (dir / "plain.cfg").string() + "\n");
    auto [config, report] = convert_dir(dir.path());
    EXPECT_EQ(config.theme_name, "plain");
    EXPECT_EQ(config.theme.buttons.at(0).image, (dir / "plain.cfg").parent_path().string() + "/close.png");
}

// A file that is there is never called absent: one that is not UTF-8 is read
// as Latin-1, one that cannot be read says why.
TEST(ImportRun, PresentFilesAreReadOrSayWhyNot) {
    TempDir dir;
    write_file(dir / "init", "# Gr\xfc\xdf" "e\nsession.screen0.workspaceNames: Caf\xe9, Two\n");
    write_file(dir / "keys", "# Lautst\xe4rke\nMod4 Return :Exec xterm\n");
    write_file(dir / "menu", "[begin] (Men\xfc)\n[exec] (\xc4rger) {xterm}\n[end]\n");
    write_file(dir / "apps", "[app] (name=caf\xe9)\n[Sticky]\n[end]\n");
    fs::create_directories(dir / "slitlist");
    auto [config, report] = convert_dir(dir.path());
    EXPECT_EQ(config.workspace_names, (std::vector<std::string>{"Caf\u00e9", "Two"}));
    EXPECT_EQ(config.key_bindings, (std::vector<KeyBinding>{{"Super+Return", "spawn:xterm"}}));
    EXPECT_EQ(config.menu_entries, (std::vector<MenuEntry>{{"\u00c4rger", "xterm"}}));
    ASSERT_EQ(config.window_rules.size(), 1u);
    EXPECT_EQ(config.window_rules[0].name, "caf\u00e9");
    const std::string latin1 = ": not valid UTF-8 — read as Latin-1";
    EXPECT_EQ(report.notes, (std::vector<std::string>{(dir / "init").string() + latin1, (dir / "keys").string() + latin1,
                                                      (dir / "menu").string() + latin1,
                                                      (dir / "apps").string() + latin1, RULES_NOTE}));
    EXPECT_EQ(report.sources[0].second, "general settings + file references");
    EXPECT_EQ(report.sources[4].second, "cannot read " + (dir / "slitlist").string() + ": Is a directory — skipped");
}

// A UTF-8 menu with a block in Latin-1: the root menu halvane loads shows
// every label as written, and the report lists nothing as left out.
TEST(ImportRun, MenuEncodingBlocksReachTheRootMenu) {
    TempDir in, out;
    write_file(in / "menu", "[begin] (Fluxbox)\n"
                            "[exec] (Caf\u00e9) {xterm}\n"
                            "[encoding] {ISO-8859-1}\n"
                            "[exec] (Th\xe9) {xterm -e tea}\n"
                            "[endencoding]\n"
                            "[exec] (Cr\u00e8me) {xterm -e creme}\n"
                            "[end]\n");
    const RunResult r = run({"--in", in.path(), "--out", out.path()});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.find("# notes"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("# skipped"), std::string::npos) << r.out;
    EXPECT_EQ(load_problems(out.path()), std::vector<std::string>{});
    const auto menu = halvane::config::Config::load(out.path(), std::nullopt).menu;
    std::vector<std::string> labels;
    for (const auto& item : menu) labels.push_back(item.label);
    EXPECT_EQ(labels, (std::vector<std::string>{"Caf\u00e9", "Th\u00e9", "Cr\u00e8me"}));
}

// A byte-order mark that an editor put before the first line belongs to no
// line: the first setting, binding and rule are read as the others.
TEST(ImportRun, AByteOrderMarkIsNoPartOfTheFirstLine) {
    TempDir dir;
    const std::string bom = "\xEF\xBB\xBF";
    write_file(dir / "init", bom + "session.screen0.workspaces: 3\n");
    write_file(dir / "keys", bom + "Mod4 Return :Exec xterm\n");
    write_file(dir / "apps", bom + "[app] (class=XTerm)\n[Sticky]\n[end]\n");
    write_file(dir / "slitlist", bom + "wmclock\n");
    auto [config, report] = convert_dir(dir.path());
    EXPECT_EQ(config.workspace_count, 3u);
    EXPECT_EQ(config.key_bindings, (std::vector<KeyBinding>{{"Super+Return", "spawn:xterm"}}));
    ASSERT_EQ(config.window_rules.size(), 1u);
    EXPECT_EQ(config.window_rules[0].class_, "XTerm");
    EXPECT_EQ(config.slit_names, std::vector<std::string>{"wmclock"});
    EXPECT_EQ(report.skipped, std::vector<std::string>{});
    EXPECT_EQ(report.notes, std::vector<std::string>{RULES_NOTE});
}

// Fluxbox lays a style overlay over every style; a theme has no such layer,
// so one that sets something is named in the report.
TEST(ImportRun, AStyleOverlayThatSetsSomethingIsNamed) {
    TempDir dir;
    write_file(dir / "init", "session.styleOverlay: " + (dir / "my-overlay").string() + "\n");
    write_file(dir / "my-overlay", "! mine\nwindow.title.focus.color: red\n*font: Sans-10\n");
    // The default place, which the init above does not use.
    write_file(dir / "overlay", "window.borderWidth: 4\n");
    auto [config, report] = convert_dir(dir.path());
    EXPECT_EQ(report.skipped, std::vector<std::string>{"style overlay " + (dir / "my-overlay").string() +
                                                       ": 2 resource(s) not applied — a Halvane theme has no overlay; "
                                                       "set what you need in the theme file"});

    // Debian's overlay holds only comments: nothing to say.
    TempDir debian;
    write_file(debian / "overlay", "! The following line will prevent styles from setting the background.\n"
                                   "! background: none\n");
    EXPECT_EQ(convert_dir(debian.path()).second.skipped, std::vector<std::string>{});
    fs::create_directories(debian / "dir/overlay");
    write_file(debian / "init", "session.styleOverlay: " + (debian / "dir/overlay").string() + "\n");
    EXPECT_EQ(convert_dir(debian.path()).second.skipped,
              std::vector<std::string>{"style overlay " + (debian / "dir/overlay").string() +
                                       ": cannot read: Is a directory — not applied"});
}

// An [include] is read in place, a folder's files in name order, each file
// in its own encoding; a file already being read and one that cannot be read
// are named in the report.
TEST(ImportRun, MenuIncludesAreReadInPlace) {
    TempDir in;
    write_file(in / "menu", "[begin] (Fluxbox)\n"
                            "[submenu] (Mine)\n"
                            "[include] (parts)\n"
                            "[end]\n"
                            "[include] (" + (in / "menu").string() + ")\n"
                            "[include] (missing)\n"
                            "[exec] (Last) {last}\n"
                            "[end]\n");
    write_file(in / "parts/2-latin1", "[exec] (Caf\xe9) {cafe}");
    write_file(in / "parts/1-loop", "[exec] (Term) {xterm}\n[include] (../menu)\n");
    const auto [config, report] = convert_dir(in.path());
    EXPECT_EQ(config.menu_entries, (std::vector<MenuEntry>{{"Mine › Term", "xterm"},
                                                           {"Mine › Café", "cafe"},
                                                           {"Last", "last"}}));
    const fs::path menu = in / "menu";
    EXPECT_EQ(report.skipped,
              (std::vector<std::string>{
                  "menu: `[include] (../menu)` — " + (in / "parts/../menu").string() + " is already being read; not included",
                  "menu: `[include] (" + menu.string() + ")` — " + menu.string() + " is already being read; not included",
                  "menu: `[include] (missing)` — cannot read " + (in / "missing").string() +
                      ": No such file or directory; not included"}));
    EXPECT_EQ(report.notes, std::vector<std::string>{(in / "parts/2-latin1").string() + ": not valid UTF-8 — read as Latin-1"});
}

// A second import over a first: what it has nothing for is not written, and
// the report says that the earlier file stays in force.
TEST(ImportRun, FilesNotWrittenAgainAreSaidToStayInForce) {
    TempDir in, out;
    full_input(in.path());
    ASSERT_EQ(run({"--in", in.path(), "--out", out.path()}).status, 0);
    const auto first = tree(out.path());
    for (const char* f : {"keys", "menu", "slitlist"}) fs::remove(in / f);
    write_file(in / "init", "session.screen0.workspaces: 2\n");

    for (const char* mode : {"--dry-run", "--force"}) {
        SCOPED_TRACE(mode);
        const RunResult r = run({mode, "--in", in.path(), "--out", out.path()});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find("#   menu      absent — skipped\n"), std::string::npos) << r.out;
        for (const char* f : {"keys.toml", "menu.toml", "slitlist", "theme.toml"})
            EXPECT_NE(r.out.find(fmt::format("#   • {} not written (nothing converted for it) — the {} already there "
                                             "stays in force\n",
                                             f, (out / f).string())),
                      std::string::npos)
                << r.out;
    }
    const auto second = tree(out.path());
    for (const char* f : {"keys.toml", "menu.toml", "slitlist"}) EXPECT_EQ(second.at(f), first.at(f)) << f;
    EXPECT_EQ(fs::read_symlink(out / "theme.toml"), fs::path("themes/style.toml"));
    EXPECT_EQ(halvane::config::Config::load(out.path(), std::nullopt).menu.size(), 100u);
}

// The keyboard map is the display's, asked for only when there is a keys file
// to convert: a display that is slow or gone holds up no other import.
TEST(ImportRun, TheDisplayIsAskedOnlyForKeyBindings) {
    // An X server's port that takes connections and closes them at once.
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int display = 50;
    for (; display < 100; ++display) {
        addr.sin_port = htons(static_cast<uint16_t>(6000 + display));
        if (::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) break;
    }
    ASSERT_LT(display, 100);
    ASSERT_EQ(::listen(listener, 8), 0);
    std::atomic<int> connections = 0;
    std::thread server([&] {
        for (int fd; (fd = ::accept(listener, nullptr, nullptr)) >= 0;) {
            ++connections;
            ::close(fd);
        }
    });
    const std::map<std::string, std::string> env = {{"DISPLAY", fmt::format("127.0.0.1:{}", display)}};

    TempDir in, out;
    small_input(in.path());
    EXPECT_EQ(run({"--dry-run", "--in", in.path(), "--out", out / "a"}, env).status, 0);
    EXPECT_EQ(connections, 0);
    write_file(in / "keys", "Mod4 shift plus :Maximize\n");
    const RunResult r = run({"--dry-run", "--in", in.path(), "--out", out / "b"}, env);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(connections, 1);
    EXPECT_NE(r.out.find(fmt::format("a US keyboard (display 127.0.0.1:{} cannot be read)", display)), std::string::npos) << r.out;

    ::shutdown(listener, SHUT_RDWR);
    server.join();
    ::close(listener);
}
