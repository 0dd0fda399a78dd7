/*
 * Checks the backup, pruning and file-writing helpers, each test working in a fresh scratch
 * directory from TempDirTest. make_backup copies a file to "<name>.<time>.bak" and adds "-1", "-2"
 * and so on when that name is already taken. list_backups finds those files, oldest first.
 * prune_backups removes all but the newest N and logs each removal. write_file replaces a file's
 * text, keeping its mode and any symlinks in the way.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <sstream>

#include "menugen_support.h"
#include "output.h"

using namespace halvane::menugen;
using namespace menugen_test;

namespace {

using OutputTest = TempDirTest;

// Keeps only file names, so expected lists do not depend on the scratch directory's path.
std::vector<std::string> names(const std::vector<fs::path>& paths) {
    std::vector<std::string> out;
    for (const auto& p : paths) out.push_back(p.filename().string());
    return out;
}

// Returns the permission bits only, or 0 when stat fails, so a missing file never matches an
// expected mode.
mode_t mode_of(const fs::path& p) {
    struct stat st;
    return ::stat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

}  // namespace

TEST_F(OutputTest, BackupsAreNeverOverwritten) {
    const fs::path menu = root / "menu.toml";
    write_bytes(menu, "original");
    ::chmod(menu.c_str(), 0640);
    std::ostringstream log;
    // The same timestamp three times gives the plain name, then "-1", then "-2". The copy keeps
    // the source's mode. A log line is written only when a stream is given.
    const auto first = make_backup(menu, 1700000000, &log);
    write_bytes(menu, "second");
    const auto second = make_backup(menu, 1700000000, nullptr);
    const auto third = make_backup(menu, 1700000000, nullptr);
    ASSERT_TRUE(first && second && third);
    EXPECT_EQ(first->filename(), "menu.toml.1700000000.bak");
    EXPECT_EQ(second->filename(), "menu.toml.1700000000-1.bak");
    EXPECT_EQ(third->filename(), "menu.toml.1700000000-2.bak");
    EXPECT_EQ(read_bytes(*first), "original");
    EXPECT_EQ(read_bytes(*second), "second");
    EXPECT_EQ(mode_of(*first), 0640u);
    EXPECT_EQ(log.str(), "  backed up: " + menu.string() + " -> " + first->string() + "\n");
    EXPECT_FALSE(make_backup(root / "missing.toml", 1, nullptr));
}

TEST_F(OutputTest, PruningTakesOnlyBackupsOldestFirst) {
    const fs::path menu = root / "menu.toml";
    // Only regular files named "menu.toml.<digits>.bak" or "menu.toml.<digits>-<digits>.bak" are
    // listed. Numbers sort by value: 999 comes before 1000, and 1000-2 before 1000-10. The
    // directory and the symlink match the pattern but are left out.
    for (const char* name : {"menu.toml.999.bak", "menu.toml.1000.bak", "menu.toml.1000-1.bak",
                             "menu.toml.1000-10.bak", "menu.toml.1000-2.bak", "menu.toml.bak", "menu.toml.x.bak",
                             "menu.toml.1-.bak", "menu.toml.-1.bak", "menu.toml.12.bak.old", "other.toml.5.bak",
                             "menu.toml.5.Bak"})
        write_bytes(root / name, "");
    fs::create_directory(root / "menu.toml.3.bak");  // the user's, whatever its name
    fs::create_symlink("menu.toml.999.bak", root / "menu.toml.4.bak");
    const auto listed = list_backups(root, "menu.toml");
    ASSERT_TRUE(listed);
    EXPECT_EQ(names(*listed), (std::vector<std::string>{"menu.toml.999.bak", "menu.toml.1000.bak",
                                                        "menu.toml.1000-1.bak", "menu.toml.1000-2.bak",
                                                        "menu.toml.1000-10.bak"}));
    std::ostringstream log;
    // Keeping 2 of the 5 listed backups removes the three oldest; unlisted files stay. Keeping 0
    // removes every listed one. Listing a missing directory is an error.
    ASSERT_TRUE(prune_backups(menu, 2, &log));
    EXPECT_EQ(log.str(), "  pruned old backup: " + (root / "menu.toml.999.bak").string() + "\n" +
                             "  pruned old backup: " + (root / "menu.toml.1000.bak").string() + "\n" +
                             "  pruned old backup: " + (root / "menu.toml.1000-1.bak").string() + "\n");
    EXPECT_TRUE(fs::is_directory(root / "menu.toml.3.bak"));
    EXPECT_TRUE(fs::exists(root / "menu.toml.bak"));
    EXPECT_TRUE(fs::is_symlink(root / "menu.toml.4.bak"));
    ASSERT_TRUE(prune_backups(menu, 0, nullptr));
    EXPECT_TRUE(list_backups(root, "menu.toml")->empty());
    EXPECT_FALSE(list_backups(root / "missing", "menu.toml"));
}

TEST_F(OutputTest, WriteReplacesTheFileWhole) {
    const fs::path menu = root / "menu.toml";
    write_bytes(menu, "a much longer old text");
    ::chmod(menu.c_str(), 0604);
    // The new, shorter text leaves no tail of the old one, and the old mode 0604 survives.
    ASSERT_TRUE(write_file(menu, "new"));
    EXPECT_EQ(read_bytes(menu), "new");
    EXPECT_EQ(mode_of(menu), 0604u);

    const mode_t mask = ::umask(022);
    // A new file gets 0644 under umask 022. The umask is restored afterwards for later tests.
    ASSERT_TRUE(write_file(root / "fresh.toml", "x"));
    EXPECT_EQ(mode_of(root / "fresh.toml"), 0644u);
    ::umask(mask);

    // A link stays a link; its target gets the text.
    write_bytes(root / "real/menu.toml", "old");
    ::chmod((root / "real/menu.toml").c_str(), 0600);
    fs::create_directory(root / "conf");
    fs::create_symlink("../real/menu.toml", root / "conf/menu.toml");
    fs::create_symlink(root / "conf/menu.toml", root / "chain.toml");
    // The write follows two links, the second with a target relative to its own directory. Both
    // links survive, and the real file keeps its mode 0600.
    ASSERT_TRUE(write_file(root / "chain.toml", "linked"));
    EXPECT_TRUE(fs::is_symlink(root / "chain.toml"));
    EXPECT_TRUE(fs::is_symlink(root / "conf/menu.toml"));
    EXPECT_EQ(read_bytes(root / "real/menu.toml"), "linked");
    EXPECT_EQ(mode_of(root / "real/menu.toml"), 0600u);

    // A directory in the way fails and leaves no temporary file behind.
    fs::create_directory(root / "dir.toml");
    const auto r = write_file(root / "dir.toml", "x");
    ASSERT_FALSE(r);
    // The message gives the system's error text with its errno number.
    EXPECT_EQ(r.error().message, "Is a directory (os error 21)");
    size_t entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(root)) ++entries;
    // The six names made in this test are all that is left, so the failed write removed its
    // temporary file.
    EXPECT_EQ(entries, 6u);  // menu, fresh, real, conf, chain, dir and nothing else
}
