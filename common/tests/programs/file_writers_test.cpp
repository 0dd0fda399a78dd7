// What may lie where a program writes one of its files, run against every
// program: each target of the table must come out the way a user expects,
// whichever program wrote to it. Links are followed only to a regular file (or
// to nothing yet); a device, a FIFO or a directory is refused with a message
// naming the path and stays what it was; a failed write leaves the old file
// whole and no temporary file behind, also under a file-size limit; any
// legal name the user gives the file can be written.
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <fcntl.h>

#include <cstring>
#include <tuple>

#include "common/testing.h"
#include "support/xserver.h"

namespace halvane::e2e {
namespace {

// One program's writer: the file it writes under a scratch root (under the
// given name where the user names it), how it is run, the start of what it
// writes, and where it reports a refusal.
struct Writer {
    std::string name;
    fs::path (*file)(const fs::path& root, std::string_view name);
    std::vector<std::string> (*argv)(const fs::path& root, std::string_view name);
    std::string written;        // what the file starts with once written
    std::string refusal;        // the report before "<path>: <reason>"
    bool logs = false;          // reported in the log file, not on standard error
    bool named = false;         // the user names the file
    // A file-size limit that `limited` (else `file`) passes while the
    // reports still fit, and the report before its "<path>: <reason>".
    uint64_t limit = 256;
    fs::path (*limited)(const fs::path& root) = nullptr;
    std::string limited_refusal = refusal;
};

fs::path state_file(const fs::path& root, const char* program) { return root / "state" / program / "last-version"; }

// The window manager's first start writes the reference copy, whose
// config.example.toml is the largest file; the log must still fit.
constexpr uint64_t WM_LIMIT = 16384;
const std::string WM_LIMITED_REFUSAL = " WARN halvane::config: could not write ";

const Writer WRITERS[] = {
    {"halvane", [](const fs::path& r, std::string_view) { return state_file(r, "halvane"); },
     [](const fs::path&, std::string_view) { return std::vector<std::string>{HALVANE_BIN}; }, HALVANE_VERSION "\n",
     " WARN halvane::config: could not record version in ", true, false, WM_LIMIT,
     [](const fs::path& r) { return r / "config/halvane/defaults/config.example.toml"; }, WM_LIMITED_REFUSAL},
    {"sofara", [](const fs::path& r, std::string_view) { return state_file(r, "sofara"); },
     [](const fs::path&, std::string_view) { return std::vector<std::string>{SOFARA_BIN}; }, HALVANE_VERSION "\n",
     " WARN halvane::config: could not record version in ", true, false, WM_LIMIT,
     [](const fs::path& r) { return r / "config/sofara/defaults/config.example.toml"; }, WM_LIMITED_REFUSAL},
    {"sofara_pad", [](const fs::path& r, std::string_view n) { return r / "out" / n; },
     [](const fs::path& r, std::string_view n) {
         return std::vector<std::string>{PAD_BIN, "--write-config", (r / "out" / n).string()};
     },
     "# sofara-pad", "sofara-pad: cannot write ", false, true},
    {"halvane_import", [](const fs::path& r, std::string_view) { return r / "out/config.toml"; },
     [](const fs::path& r, std::string_view) {
         return std::vector<std::string>{IMPORT_BIN, "--force", "--in", (r / "in").string(), "--out",
                                         (r / "out").string()};
     },
     "# Halvane configuration", "halvane-import: cannot write "},
    {"halvane_menugen", [](const fs::path& r, std::string_view n) { return r / "out" / n; },
     [](const fs::path& r, std::string_view n) {
         return std::vector<std::string>{MENUGEN_BIN, "--no-backup", "-o", (r / "out" / n).string()};
     },
     "# Halvane root menu", "halvane-menugen: write ", false, true},
};

// The name a writer's file has unless the case names it.
std::string default_name(const Writer& w) { return w.name == "halvane_menugen" ? "menu.toml" : "config.toml"; }

bool root_user() { return ::geteuid() == 0; }

using halvane::testing::Mount;

void write_mode(const fs::path& p, std::string_view text, mode_t mode) {
    write_file(p, text);
    ::chmod(p.c_str(), mode);
}

mode_t mode_of(const fs::path& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// The temporary files a writer left in a directory.
std::vector<std::string> leftovers(const fs::path& dir) {
    std::vector<std::string> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec))
        if (e.path().filename().string().ends_with(".tmp")) out.push_back(e.path().filename().string());
    return out;
}

// What lies at the written path before the run (the test body builds it).
struct Target {
    std::string name;
    bool needs_root = false;
    bool fails = false;
    std::string reason;  // how the refusal's reason starts; empty: any
};

const Target TARGETS[] = {
    {"RegularFile", false, false, ""},
    {"LinkToRegularFile", false, false, ""},
    {"DanglingLink", false, false, ""},
    {"LinkChain", false, false, ""},
    {"LinkLoop", false, true, "Too many levels of symbolic links"},
    {"Device", true, true, "not a regular file"},
    {"Fifo", false, true, "not a regular file"},
    {"Directory", false, true, "Is a directory"},
    {"ReadOnlyDirectory", false, true, ""},
    {"FullDisk", true, true, ""},
    // `ulimit -f`, a quota: the write fails, the program is not killed.
    {"FileSizeLimit", false, true, "File too large"},
    // A legal name of 250 bytes, no file there yet.
    {"LongName", false, false, ""},
};

void PrintTo(const Writer& w, std::ostream* os) { *os << w.name; }
void PrintTo(const Target& t, std::ostream* os) { *os << t.name; }

class FileWriters : public ::testing::TestWithParam<std::tuple<Writer, Target>> {
protected:
    // Runs the program with its own HOME and XDG directories and no display:
    // the window manager does its first-start writes and then ends with 1.
    RunResult run_writer(const Writer& w, std::string_view name, std::optional<uint64_t> limit) {
        Env env;
        env_set(env, "PATH", "/usr/bin:/bin");
        env_set(env, "HOME", (root() / "home").string());
        env_set(env, "XDG_CONFIG_HOME", (root() / "config").string());
        env_set(env, "XDG_STATE_HOME", (root() / "state").string());
        env_set(env, "XDG_DATA_HOME", (root() / "data").string());
        env_set(env, "XDG_DATA_DIRS", (root() / "data").string());
        for (const char* n : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
            if (const char* v = getenv(n)) env_set(env, n, v);
        fs::create_directories(root() / "in");
        fs::create_directories(scratch.path());
        return run(w.argv(root(), name), env, scratch.path(), 60s, limit);
    }
    const fs::path& root() const { return dir.path(); }
    TempDir dir{"halvane-writers"};
    TempDir scratch{"halvane-writers-run"};
};

TEST_P(FileWriters, TargetComesOutAsExpected) {
    const auto& [w, t] = GetParam();
    if (t.needs_root && !root_user()) GTEST_SKIP() << t.name << " needs root (mknod, mount); skipped";
    if (t.name == "LongName" && !w.named) GTEST_SKIP() << w.name << " names its own files";
    const std::string name = t.name == "LongName" ? std::string(245, 'n') + ".toml" : default_name(w);
    const bool limited = t.name == "FileSizeLimit";
    const fs::path path = limited && w.limited ? w.limited(root()) : w.file(root(), name);
    fs::create_directories(path.parent_path());
    const fs::path elsewhere = root() / "elsewhere";
    fs::create_directories(elsewhere);
    std::optional<Mount> mount;

    // The file the text must reach when the write may succeed.
    fs::path lands = path;
    if (t.name == "RegularFile" || t.name == "FileSizeLimit") {
        write_mode(path, "old\n", 0640);
    } else if (t.name == "LinkToRegularFile") {
        write_mode(elsewhere / "real", "old\n", 0600);
        fs::create_symlink(fs::relative(elsewhere / "real", path.parent_path()), path);
        lands = elsewhere / "real";
    } else if (t.name == "DanglingLink") {
        fs::create_symlink(elsewhere / "new", path);
        lands = elsewhere / "new";
    } else if (t.name == "LinkChain") {
        write_mode(elsewhere / "real", "old\n", 0600);
        fs::create_symlink("real", elsewhere / "second");
        fs::create_symlink(elsewhere / "second", elsewhere / "first");
        fs::create_symlink(elsewhere / "first", path);
        lands = elsewhere / "real";
    } else if (t.name == "LinkLoop") {
        fs::create_symlink(path, elsewhere / "loop");
        fs::create_symlink(elsewhere / "loop", path);
    } else if (t.name == "Device") {
        ASSERT_EQ(::mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0) << std::strerror(errno);
    } else if (t.name == "Fifo") {
        ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    } else if (t.name == "Directory") {
        fs::create_directories(path / "inside");
    } else if (t.name == "ReadOnlyDirectory") {
        // Root writes into any directory: a read-only file system stops it.
        const fs::path ro = root() / "ro";
        if (root_user()) {
            mount.emplace(ro, "size=64k");
            ASSERT_TRUE(mount->mounted()) << std::strerror(errno);
        }
        write_mode(ro / "real", "old\n", 0644);
        if (root_user()) ASSERT_TRUE(mount->remount_read_only()) << std::strerror(errno);
        else ::chmod(ro.c_str(), 0555);
        fs::create_symlink(ro / "real", path);
        lands = ro / "real";
    } else if (t.name == "FullDisk") {
        const fs::path full = root() / "full";
        mount.emplace(full, "size=64k");
        ASSERT_TRUE(mount->mounted()) << std::strerror(errno);
        write_mode(full / "real", "old\n", 0644);
        {
            int fd = ::open((full / "filler").c_str(), O_WRONLY | O_CREAT, 0600);
            std::string block(4096, 'x');
            while (::write(fd, block.data(), block.size()) > 0) {}
            ::close(fd);
        }
        fs::create_symlink(full / "real", path);
        lands = full / "real";
    }
    const auto kind_before = fs::symlink_status(path).type();
    const mode_t umask = ::umask(0);
    ::umask(umask);

    const RunResult r = run_writer(w, name, limited ? std::optional(w.limit) : std::nullopt);
    if (t.name == "ReadOnlyDirectory" && !root_user()) ::chmod((root() / "ro").c_str(), 0755);
    ASSERT_FALSE(r.timed_out) << "the program hung on the " << t.name;
    // The window manager logs into the state directory, beside last-version.
    const fs::path state = w.file(root(), name).parent_path();
    const fs::path log = state / (state.filename().string() + ".log");
    const std::string report = r.err + (w.logs ? read_file(log) : "");

    // Whatever happened, what lay at the path is still of its kind.
    if (t.name != "LongName") {
        EXPECT_EQ(fs::symlink_status(path).type(), kind_before);
    }
    if (t.name == "Device") {
        struct stat st {};
        ASSERT_EQ(::lstat(path.c_str(), &st), 0);
        EXPECT_TRUE(S_ISCHR(st.st_mode));
        EXPECT_EQ(st.st_rdev, makedev(1, 3));
    }
    if (t.name == "Directory") {
        EXPECT_TRUE(fs::is_directory(path / "inside"));
    }

    EXPECT_EQ(leftovers(path.parent_path()), std::vector<std::string>{});
    EXPECT_EQ(leftovers(lands.parent_path()), std::vector<std::string>{});

    if (!t.fails) {
        if (!w.logs) {
            EXPECT_EQ(r.status, 0) << r.err;
        }
        EXPECT_TRUE(read_file(lands).starts_with(w.written)) << read_file(lands) << report;
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(lands)));
        // The old file's mode is kept; a new file has the umask's.
        const mode_t mode = t.name == "DanglingLink" || t.name == "LongName" ? 0666u & ~umask
                            : t.name == "RegularFile"                    ? 0640u
                                                                         : 0600u;
        EXPECT_EQ(mode_of(lands), mode);
        return;
    }
    // Refused or failed: said so, naming the path; the old file is whole.
    EXPECT_EQ(r.status, 1) << r.err;
    const std::string& refusal = limited ? w.limited_refusal : w.refusal;
    EXPECT_NE(report.find(refusal + path.string() + ": " + t.reason), std::string::npos)
        << "expected: " << refusal << path.string() << ": " << t.reason << "\n" << report;
    if (lands != path || limited) {
        EXPECT_EQ(read_file(lands), "old\n");
    }
    if (limited) {
        EXPECT_EQ(mode_of(lands), 0640u);
    }
}

INSTANTIATE_TEST_SUITE_P(EveryProgram, FileWriters,
                         ::testing::Combine(::testing::ValuesIn(WRITERS), ::testing::ValuesIn(TARGETS)),
                         [](const auto& info) {
                             return std::get<0>(info.param).name + "_" + std::get<1>(info.param).name;
                         });

}  // namespace
}  // namespace halvane::e2e
