/*
 * Checks how a slitlist file is split into class lines and a leading header of comments and blank
 * lines, and how save_slitlist rewrites it: the header kept, the list replaced, and the file
 * written whole or not at all. Saves are run through symlinks, a file-size limit and unreadable
 * files, and loading goes through the path built from XDG_CONFIG_HOME. The fixture provides the
 * scratch root, write_bytes and read_bytes, the captured log lines and messages(level). Each case
 * clears lines first, so the messages compared are only its own.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include "config/slitlist.h"
#include "config_files_support.h"

using namespace halvane;
using namespace halvane::testing;
namespace fs = std::filesystem;

using Lines = std::vector<std::string>;

TEST(Slitlist, LinesAndHeader) {
    struct Case {
        std::string text;
        Lines classes;
        std::string header;
    };
    // The cases show the rules. CRLF reads as LF. Entries are trimmed and kept in order,
    // duplicates included. Comments and blank lines are dropped wherever they sit, and a last line
    // without a newline still counts. The header is only the run before the first entry, with
    // whitespace-only lines kept as written.
    const Case cases[] = {
        {"", {}, ""},
        {"# only\n\n  # comments\n", {}, "# only\n\n  # comments\n"},
        {"# head\r\n\r\n  vellA \r\n\tvellB\n   # indented\nvellA\nlast", {"vellA", "vellB", "vellA", "last"},
         "# head\n\n"},
        {"first\n# later comment\n", {"first"}, ""},
        {"  \t\n# c\nx", {"x"}, "  \t\n# c\n"},
    };
    for (const auto& c : cases) {
        // Streaming the input text names the failing case in the test output.
        EXPECT_EQ(config::slitlist_lines(c.text), c.classes) << c.text;
        EXPECT_EQ(config::slitlist_header(c.text), c.header) << c.text;
    }
}

using SlitlistTest = FilesTest;

TEST_F(SlitlistTest, SaveKeepsTheHeaderAndReplacesTheList) {
    struct Case {
        std::optional<std::string> old;
        Lines classes;
        std::string expected;
    };
    // Entries are written verbatim, so ' n2 ' keeps its blanks, one per line. Only the leading
    // header survives, so '# between' and any comment after the first entry are lost. An empty
    // list leaves just the header, or an empty file when there is no header.
    const Case cases[] = {
        {std::nullopt, {"a", "b"}, "a\nb\n"},
        {"first\n# kept? no\nsecond\n", {"x"}, "x\n"},
        {"# header\n\n  # indented\nold1\n# between\nold2\n", {"n1", " n2 "},
         "# header\n\n  # indented\nn1\n n2 \n"},
        {"# header\r\nold\r\n", {}, "# header\n"},
        {"old\n", {}, ""},
    };
    const fs::path path = root / "slitlist";
    for (const auto& c : cases) {
        // Each case starts from no file or from the given old text. lines is cleared so that the
        // single Info line checked belongs to this save.
        fs::remove(path);
        if (c.old) write_bytes(path, *c.old);
        lines.clear();
        ASSERT_TRUE(config::save_slitlist(path, c.classes));
        EXPECT_EQ(read_bytes(path), c.expected);
        EXPECT_EQ(messages(log::Level::Info),
                  Lines{fmt::format("saved slitlist ({} entries) to {}", c.classes.size(), path.string())});
    }
    // No temporary file is left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(root), fs::directory_iterator()), 1);
}

TEST_F(SlitlistTest, FailedWriteLeavesTheOldFileWhole) {
    const fs::path path = root / "slitlist";
    const std::string old = "# my order\nvellCalClock\nvellWeather\n";
    write_bytes(path, old);
    // 0640 is set here so that the last check can show the mode survives a later save.
    fs::permissions(path, fs::perms(0640));

    // A file-size limit makes the write fail part way, even for root: an
    // in-place rewrite would have truncated the old list by then.
    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Exceeding the size limit raises SIGXFSZ, which by default ends the process; with the signal
    // ignored, the write fails with an error instead.
    auto old_handler = ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // 16 bytes is too small: the kept header '# my order\n' (11 bytes) plus
    // 'a-much-longer-class-name\n' (25 bytes) already needs 36.
    small.rlim_cur = 16;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    auto r = config::save_slitlist(path, {"a-much-longer-class-name", "another-one"});
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::signal(SIGXFSZ, old_handler);

    // Checked only after the limit and handler are restored, so a failing ASSERT cannot return
    // with them still in force.
    ASSERT_FALSE(r);
    EXPECT_EQ(read_bytes(path), old);
    // A failed save logs no 'saved slitlist' line.
    EXPECT_TRUE(messages(log::Level::Info).empty());

    // A later save succeeds and keeps the permissions the user gave the file.
    ASSERT_TRUE(config::save_slitlist(path, {"vellWeather"}));
    // The header read from the untouched old file is kept, and both old entries are replaced by
    // the one new class.
    EXPECT_EQ(read_bytes(path), "# my order\nvellWeather\n");
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, fs::perms(0640));
}

TEST_F(SlitlistTest, ALinkedFileIsUpdatedWhereItLives) {
    struct Case {
        const char* name;
        std::optional<std::string> old;  // the link target's text; none: dangling
        bool absolute;                   // a relative link resolves beside itself
        std::string expected;
    };
    // The link names either an absolute target or 'dotfiles/slitlist', which resolves from the
    // link's own directory. With no target file, the save creates it holding only the new list.
    const Case cases[] = {
        {"absolute", "# mine\nold\n", true, "# mine\nnew\n"},
        {"relative", "# mine\nold\n", false, "# mine\nnew\n"},
        {"dangling", std::nullopt, false, "new\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path dir = root / c.name;
        fs::create_directories(dir / "dotfiles");
        if (c.old) write_bytes(dir / "dotfiles" / "slitlist", *c.old);
        fs::create_symlink(c.absolute ? dir / "dotfiles" / "slitlist" : "dotfiles/slitlist",
                           dir / "slitlist");
        ASSERT_TRUE(config::save_slitlist(dir / "slitlist", {"new"}));
        // The link stays a link; only the content of its target changes.
        EXPECT_TRUE(fs::is_symlink(dir / "slitlist"));
        EXPECT_EQ(read_bytes(dir / "dotfiles" / "slitlist"), c.expected);
    }
    // A link loop is an error, not a licence to replace the link.
    fs::create_symlink("slitlist", root / "slitlist");
    // root/slitlist points at itself, so resolving it never ends. The save is expected to fail and
    // leave the link still naming 'slitlist'.
    EXPECT_FALSE(config::save_slitlist(root / "slitlist", {"new"}));
    EXPECT_EQ(fs::read_symlink(root / "slitlist"), fs::path("slitlist"));
}

TEST_F(SlitlistTest, LoadAndSaveThroughTheConfigurationDirectory) {
    // XDG_CONFIG_HOME is set to the scratch root, and slitlist_path appends halvane/slitlist to
    // it.
    EnvVar x("XDG_CONFIG_HOME", root.string());
    const fs::path path = root / "halvane" / "slitlist";
    EXPECT_EQ(config::slitlist_path(), path);
    EXPECT_TRUE(config::load_slitlist().empty());
    EXPECT_TRUE(lines.empty());  // a missing file is silent

    write_bytes(path, "# only comments\n");
    EXPECT_TRUE(config::load_slitlist().empty());
    // Entries are trimmed on load, so ' a ' comes back as 'a'.
    write_bytes(path, "# c\n a \nb\n");
    EXPECT_EQ(config::load_slitlist(), (Lines{"a", "b"}));
    // lines is not cleared between the two loads, so both Info lines appear, with the comment-only
    // file counting 0 entries. The missing file added none.
    EXPECT_EQ(messages(log::Level::Info),
              (Lines{"loaded slitlist (0 entries) from " + path.string(),
                     "loaded slitlist (2 entries) from " + path.string()}));

    // Not UTF-8: the bytes are the class all the same.
    write_bytes(path, "\xff\xfe");
    EXPECT_EQ(config::load_slitlist(), (Lines{"\xff\xfe"}));

    // With no path argument the save goes to slitlist_path(). The non-UTF-8 line was an entry, not
    // a header, so only 'z\n' remains.
    ASSERT_TRUE(config::save_slitlist({"z"}));
    EXPECT_EQ(read_bytes(path), "z\n");

    // With both XDG_CONFIG_HOME and HOME unset, the save reports 'no slitlist path' instead of
    // writing anything.
    EnvVar y("XDG_CONFIG_HOME", std::nullopt), h("HOME", std::nullopt);
    auto r = config::save_slitlist({"z"});
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message, "no slitlist path");
}

// A file in another encoding (a Latin-1 comment) is read and rewritten
// byte for byte; a file that cannot be read is reported and never written
// over, whatever the move would have saved.
TEST_F(SlitlistTest, WhatCannotBeReadIsKeptAsItIs) {
    const fs::path path = root / "slitlist";
    // Only the comment line ends in CRLF. The save turns it into LF and keeps the \xfc byte as it
    // was.
    const std::string latin1 = "# Reihenfolge f\xfcr die Leiste\r\nWMClock\nwmtime\nDockApp\nwmnet\n";
    write_bytes(path, latin1);
    const auto classes = config::read_slitlist(path);
    ASSERT_TRUE(classes);
    EXPECT_EQ(*classes, (Lines{"WMClock", "wmtime", "DockApp", "wmnet"}));
    ASSERT_TRUE(config::save_slitlist(path, {"DockApp", "WMClock", "wmtime", "wmnet"}));
    EXPECT_EQ(read_bytes(path), "# Reihenfolge f\xfcr die Leiste\nDockApp\nWMClock\nwmtime\nwmnet\n");

    struct Case {
        const char* name;
        void (*make)(const fs::path&);
        std::string reason;
    };
    // 4 << 20 is 4194304 '#' bytes, which together with the text in front puts the file past the 4
    // MiB limit named in the reason. The directory case carries the system's 'Is a directory'
    // text.
    const Case cases[] = {
        {"too large",
         [](const fs::path& p) { write_bytes(p, "# mine\nWMClock\n" + std::string(size_t{4} << 20, '#')); },
         "file is larger than 4 MiB"},
        {"directory", [](const fs::path& p) { fs::create_directories(p / "inside"); }, "Is a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // remove_all clears whatever the previous case left, whether a file or a directory.
        fs::remove_all(path);
        c.make(path);
        // A directory has no bytes to compare; its contents are checked below instead.
        const std::string before = fs::is_regular_file(path) ? read_bytes(path) : "";
        lines.clear();
        const auto read = config::read_slitlist(path);
        ASSERT_FALSE(read);
        EXPECT_EQ(messages(log::Level::Warn), Lines{"could not read " + path.string() + ": " + c.reason});
        // The failed read makes the save refuse, and its error repeats the read's reason.
        auto r = config::save_slitlist(path, {"DockApp"});
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().message, path.string() + " could not be read, so it is kept as it is: " + c.reason);
        if (fs::is_regular_file(path)) {
            // Using EXPECT_TRUE with == keeps a mismatch from printing two strings of over 4 MiB.
            EXPECT_TRUE(read_bytes(path) == before);
        } else {
            EXPECT_TRUE(fs::is_directory(path / "inside"));
        }
    }
}
