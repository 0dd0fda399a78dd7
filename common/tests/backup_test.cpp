// Backups of a user's file: beside it, numbered, never over anything.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "common/file.h"
#include "common/testing.h"

namespace fs = std::filesystem;
using halvane::testing::read_bytes;
using halvane::testing::write_bytes;

namespace {

// Each test gets a fresh directory made by mkdtemp, and the directory is removed with everything
// in it after the test.
class BackupTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/backup-test-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

}  // namespace

TEST_F(BackupTest, NamesAreNumberedAndNothingIsOverwritten) {
    const fs::path file = dir / "config.toml";
    write_bytes(file, "mine\n");
    ::chmod(file.c_str(), 0600);
    // A name held by anything, a dangling link too, is passed over.
    write_bytes(dir / "config.toml.100-1.bak", "older\n");
    // The link points at a file that does not exist, so fs::exists on the name is false, yet the
    // name is still taken and must be skipped.
    fs::create_symlink(dir / "gone", dir / "config.toml.100-2.bak");
    // With 100 as the number, the plain name is free while -1 and -2 are taken, so successive
    // calls give the plain name, then -3, then -4.
    const char* expected[] = {"config.toml.100.bak", "config.toml.100-3.bak", "config.toml.100-4.bak"};
    for (const char* name : expected) {
        auto backup = halvane::copy_to_backup(file, 100);
        ASSERT_TRUE(backup) << backup.error().message;
        EXPECT_EQ(*backup, dir / name);
        EXPECT_EQ(read_bytes(*backup), "mine\n");
        // The backup keeps the source's 0600 mode.
        EXPECT_EQ(fs::status(*backup).permissions(), fs::perms(0600));
    }
    EXPECT_EQ(read_bytes(dir / "config.toml.100-1.bak"), "older\n");
    // Nothing was created through the dangling link.
    EXPECT_FALSE(fs::exists(dir / "gone"));
    // A different number starts its own sequence at the plain name.
    EXPECT_EQ(halvane::copy_to_backup(file, 101).value(), dir / "config.toml.101.bak");

    // Through a link: the file it names is copied, the backup lies beside the link.
    write_bytes(dir / "dotfiles/pad.toml", "linked\n");
    fs::create_symlink(dir / "dotfiles/pad.toml", dir / "pad.toml");
    EXPECT_EQ(halvane::copy_to_backup(dir / "pad.toml", 7).value(), dir / "pad.toml.7.bak");
    EXPECT_EQ(read_bytes(dir / "pad.toml.7.bak"), "linked\n");
    // The backup is a regular file holding the target's bytes, not a copy of the link.
    EXPECT_FALSE(fs::is_symlink(dir / "pad.toml.7.bak"));

    auto missing = halvane::copy_to_backup(dir / "missing", 1);
    ASSERT_FALSE(missing);
    // A missing source fails, and the error text carries the OS message and errno 2.
    EXPECT_EQ(halvane::os_error_text(missing.error()), "No such file or directory (os error 2)");
}
