// Replacing a user's file: the new text is never more open than the old file,
// not even while it is written, and any legal name can be replaced.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <optional>

#include "common/file.h"
#include "common/testing.h"

namespace fs = std::filesystem;
using halvane::testing::read_bytes;
using halvane::testing::write_bytes;

namespace {

class ReplaceTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/replace-test-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override { fs::remove_all(dir); }

    // The temporary files in the directory.
    std::vector<fs::path> temps() const {
        std::vector<fs::path> out;
        for (const auto& e : fs::directory_iterator(dir))
            if (e.path().extension() == ".tmp") out.push_back(e.path());
        return out;
    }
    fs::path dir;
};

mode_t mode_of(const fs::path& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

}  // namespace

// A write killed half-way (here by a file-size limit, the signal left at its
// default) leaves its temporary file behind: it must already have the final
// bits, the old file's exactly or a new file's 0666 less the umask.
TEST_F(ReplaceTest, TemporaryFileHasTheFinalBitsBeforeAnyByteIsWritten) {
    struct Case {
        std::optional<mode_t> old_mode;  // none: no file yet
        mode_t umask;
        mode_t temp_mode;
    };
    const Case cases[] = {
        {0600, 022, 0600},
        {0640, 077, 0640},
        {0604, 0, 0604},
        {std::nullopt, 022, 0644},
        {std::nullopt, 077, 0600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::oct << "old " << c.old_mode.value_or(0) << " umask " << c.umask);
        const fs::path file = dir / "config.toml";
        fs::remove(file);
        if (c.old_mode) {
            write_bytes(file, "old\n");
            ::chmod(file.c_str(), *c.old_mode);
        }
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::signal(SIGXFSZ, SIG_DFL);
            ::umask(c.umask);
            struct rlimit limit {};
            ::getrlimit(RLIMIT_FSIZE, &limit);
            limit.rlim_cur = 16;
            ::setrlimit(RLIMIT_FSIZE, &limit);
            (void)halvane::replace_file(file, std::string(4096, 'x'));
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;
        const auto left = temps();
        ASSERT_EQ(left.size(), 1u);
        EXPECT_EQ(mode_of(left[0]), c.temp_mode);
        if (c.old_mode) {
            EXPECT_EQ(read_bytes(file), "old\n");
        }
        fs::remove(left[0]);
    }
}

// With SIGXFSZ ignored, as every program runs, the limit is an error like a
// full disk: the old file stays whole and nothing is left behind.
TEST_F(ReplaceTest, FileSizeLimitFailsTheWriteAndLeavesNothing) {
    const fs::path file = dir / "keys.toml";
    write_bytes(file, "old\n");
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        halvane::ignore_file_size_signal();
        struct rlimit limit {};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = 16;
        ::setrlimit(RLIMIT_FSIZE, &limit);
        auto r = halvane::replace_file(file, std::string(4096, 'x'));
        ::_exit(!r && r.error().code == std::errc::file_too_large ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(read_bytes(file), "old\n");
    EXPECT_EQ(temps(), std::vector<fs::path>{});
}

// The temporary name is the target's with a decoration; a long name is cut
// (never inside a character) so the decorated one stays a legal name.
TEST_F(ReplaceTest, AnyLegalNameCanBeReplaced) {
    const std::string e_acute = "\xc3\xa9";
    const std::string names[] = {
        std::string(250, 'a'),
        std::string(255, 'b'),
        std::string(1, 'c') + [&] {
            std::string s;
            while (s.size() + e_acute.size() <= 254) s += e_acute;
            return s;
        }(),
        "short",
    };
    for (const std::string& name : names) {
        SCOPED_TRACE(name.size());
        const fs::path file = dir / name;
        write_bytes(file, "old\n");
        ::chmod(file.c_str(), 0600);
        auto r = halvane::replace_file(file, "new\n");
        ASSERT_TRUE(r) << r.error().message;
        EXPECT_EQ(read_bytes(file), "new\n");
        EXPECT_EQ(mode_of(file), 0600u);
        EXPECT_EQ(temps(), std::vector<fs::path>{});
    }
}
