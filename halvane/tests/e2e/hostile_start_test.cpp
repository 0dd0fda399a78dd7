// Starting where a careless system or a hostile user left things: files that
// are FIFOs, devices or huge, a file-size limit, closed standard descriptors.
// The window manager must start, run and say what it refused.
#include <sys/stat.h>

#include <xcb/xcb.h>

#include "support/wm_fixture.h"

namespace halvane::e2e {
namespace {

// The window manager is up once it has published its check window.
bool managing(XSession& x) {
    auto c = x.connect();
    return c && wait_until([&] { return !property_u32(c.get(), root_of(c.get()), "_NET_SUPPORTING_WM_CHECK").empty(); },
                           startup_timeout);
}

// The client shows up in _NET_CLIENT_LIST.
bool listed(XSession& x, std::string_view title) {
    auto id = x.wait_for_window(title);
    auto c = x.connect();
    return id && c && wait_until([&] {
               auto list = property_u32(c.get(), root_of(c.get()), "_NET_CLIENT_LIST");
               return std::find(list.begin(), list.end(), *id) != list.end();
           });
}

class HostileStart : public XvfbTest {};

TEST_F(HostileStart, FilesThatAreNotFilesAreRefusedWithAWarning) {
    const fs::path dir = x->config_dir();
    fs::create_directories(dir);
    ASSERT_EQ(mkfifo((dir / "config.toml").c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", dir / "theme.toml");
    fs::create_symlink("/dev/urandom", dir / "keys.toml");
    ASSERT_EQ(mkfifo((dir / "slitlist").c_str(), 0600), 0);
    // One line of 3 MB with an error in it: refused without echoing it.
    write_file(dir / "menu.toml", "pager = \"" + std::string(3u << 20, 'y') + "\"\n");
    // A log that is a FIFO: lines go to standard error instead.
    fs::create_directories(x->log_path().parent_path());
    ASSERT_EQ(mkfifo(x->log_path().c_str(), 0600), 0);

    Child& wm = x->start_wm();
    ASSERT_TRUE(managing(*x)) << wm.err();
    x->start_xterm("after-hostile-files");
    EXPECT_TRUE(listed(*x, "after-hostile-files")) << wm.err();
    std::string err = wm.err();
    EXPECT_NE(err.find("logging to stderr only"), std::string::npos) << err;
    for (const char* name : {"config.toml", "theme.toml", "keys.toml"})
        EXPECT_NE(err.find(" WARN halvane::config: could not read " + (dir / name).string() + ": not a regular file\n"),
                  std::string::npos)
            << name << "\n" << err.substr(0, 5000);
    EXPECT_NE(err.find(" WARN halvane::config: menu.toml parse error in "), std::string::npos);
    EXPECT_LT(err.size(), 64u << 10) << "the long line was echoed";
}

// A user who points last-version (or a reference file) at a FIFO or a device
// to silence it: the start refuses to write there, and the FIFO stays a FIFO.
TEST_F(HostileStart, LinkedStateFilesThatAreNotFilesStayWhatTheyAre) {
    const fs::path state = x->log_path().parent_path();
    const fs::path fifo = x->root() / "silence";
    fs::create_directories(state);
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    fs::create_symlink(fifo, state / "last-version");
    const fs::path reference = x->config_dir() / "defaults/keys.toml";
    fs::create_directories(reference.parent_path());
    ASSERT_EQ(mkfifo(reference.c_str(), 0600), 0);

    Child& wm = x->start_wm();
    ASSERT_TRUE(managing(*x)) << wm.err() << x->log_text();
    struct stat st {};
    ASSERT_EQ(::lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    ASSERT_EQ(::lstat(reference.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_TRUE(fs::is_symlink(state / "last-version"));
    const std::string log = x->log_text();
    EXPECT_NE(log.find(" WARN halvane::config: could not record version in " + (state / "last-version").string() +
                       ": not a regular file\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find(" WARN halvane::config: could not write " + reference.string() + ": not a regular file\n"),
              std::string::npos)
        << log;
}

// A quota or a full disk: SIGXFSZ must not end the window manager, and a
// starter file that could not be written whole must not be left behind, or
// later starts would take it for the user's own.
TEST(StartUnderFileSizeLimit, NeitherKillsNorLeavesHalfWrittenStarterFiles) {
    TempDir dir;
    fs::path home = dir.path() / "home";
    Env env{"PATH=/usr/bin:/bin", "HOME=" + home.string()};
    for (const char* n : {"ASAN_OPTIONS", "UBSAN_OPTIONS"})
        if (const char* v = getenv(n)) env_set(env, n, v);
    // Already over the limit: the first log line hits it.
    fs::path log = home / ".local/state/halvane/halvane.log";
    write_file(log, std::string(2000, '.') + "\n");

    // No display: after the first-start work the program ends with 1.
    auto limited = run({"prlimit", "--fsize=1000", HALVANE_BIN}, env, dir.path());
    EXPECT_EQ(limited.status, 1) << limited.err;
    const fs::path config = home / ".config/halvane";
    for (const char* name : {"config.toml", "keys.toml"})  // both longer than the limit
        EXPECT_FALSE(fs::exists(config / name)) << name;
    EXPECT_TRUE(fs::exists(config / "menu.toml"));

    auto free = run({HALVANE_BIN}, env, dir.path());
    EXPECT_EQ(free.status, 1) << free.err;
    for (const char* name : {"config.toml", "keys.toml", "menu.toml", "slitlist", "startup", "themes/zenburn.toml"})
        EXPECT_EQ(read_file(config / name), read_file(config / "defaults" / name)) << name;
    EXPECT_NE(read_file(log).find("failed to connect to X server"), std::string::npos);
}

// Started with standard error closed, as some session scripts do, and
// logging to standard error: the X connection must not land on descriptor 2
// and receive the log.
TEST_F(HostileStart, StartsWithStandardErrorClosed) {
    write_file(x->root() / "state", "a file where the state directory should be");
    x->set_env("XDG_STATE_HOME", (x->root() / "state").string());
    std::string wm = HALVANE_BIN;
    Child& sh = x->start({"sh", "-c", "exec \"$0\" 2>&-", wm});
    ASSERT_TRUE(managing(*x)) << sh.err();
    x->start_xterm("closed-descriptors");
    EXPECT_TRUE(listed(*x, "closed-descriptors"));
    EXPECT_TRUE(sh.running());
}

}  // namespace
}  // namespace halvane::e2e
