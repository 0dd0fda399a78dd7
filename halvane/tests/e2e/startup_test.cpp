// Start-up, take-over, restart and child processes of the real program under Xvfb.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fstream>
#include <set>
#include <sstream>
#include <unistd.h>

#include <xcb/xcb.h>

#include "support/xserver.h"

namespace halvane::e2e {
namespace {

uint32_t selection_owner(xcb_connection_t* c, std::string_view name) {
    xcb_atom_t a = intern_atom(c, name);
    if (a == XCB_ATOM_NONE) return 0;
    auto* o = xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, a), nullptr);
    if (!o) return 0;
    uint32_t owner = o->owner;
    free(o);
    return owner;
}

struct ProcInfo {
    pid_t pid;
    pid_t ppid;
    char state;
    std::string cmdline;  // arguments joined by spaces
};

std::vector<ProcInfo> processes() {
    std::vector<ProcInfo> out;
    DIR* d = opendir("/proc");
    if (!d) return out;
    while (dirent* e = readdir(d)) {
        pid_t pid = atoi(e->d_name);
        if (pid <= 0) continue;
        std::string stat = read_file(fs::path("/proc") / e->d_name / "stat");
        auto close = stat.rfind(')');
        if (close == std::string::npos || close + 4 > stat.size()) continue;
        ProcInfo p{pid, 0, stat[close + 2], {}};
        p.ppid = atoi(stat.c_str() + close + 4);
        std::string cmd = read_file(fs::path("/proc") / e->d_name / "cmdline");
        for (char& ch : cmd)
            if (ch == '\0') ch = ' ';
        p.cmdline = cmd;
        out.push_back(p);
    }
    closedir(d);
    return out;
}

class StartupTest : public XvfbTest {
protected:
    // The program's own keys file; the starter set never overwrites it.
    void bind_keys(std::string_view table) { write_file(x->config_dir() / "keys.toml", table); }
    bool started(size_t times = 1) {
        return wait_until([&] { return count_of(x->log_text(), "entering event loop") >= times; },
                          startup_timeout);
    }
};

TEST_F(StartupTest, FirstInstanceOwnsTheScreenAndPublishesDesktops) {
    x->start_wm();
    ASSERT_TRUE(started()) << x->log_text();
    auto c = x->connect();
    ASSERT_TRUE(c);
    EXPECT_NE(selection_owner(c.get(), "WM_S0"), 0u);

    // wmctrl finds the check window and its name.
    std::string m = x->output({"wmctrl", "-m"});
    EXPECT_NE(m.find("Name: halvane"), std::string::npos) << m;
    std::string root = x->output({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK", "_NET_NUMBER_OF_DESKTOPS",
                                  "_NET_CURRENT_DESKTOP", "_NET_DESKTOP_NAMES", "_NET_SUPPORTED"});
    EXPECT_NE(root.find("_NET_SUPPORTING_WM_CHECK(WINDOW): window id # 0x"), std::string::npos) << root;
    EXPECT_NE(root.find("_NET_CURRENT_DESKTOP(CARDINAL) = 0"), std::string::npos) << root;
    EXPECT_NE(root.find("_NET_NUMBER_OF_DESKTOPS(CARDINAL) = "), std::string::npos) << root;
    EXPECT_NE(root.find("_NET_DESKTOP_NAMES(UTF8_STRING) = "), std::string::npos) << root;
    EXPECT_NE(root.find("_NET_WM_STATE_FULLSCREEN"), std::string::npos) << root;
    // wmctrl -d lists as many desktops as the count says.
    std::string d = x->output({"wmctrl", "-d"});
    auto n = root.substr(root.find("_NET_NUMBER_OF_DESKTOPS(CARDINAL) = ") + 36);
    EXPECT_EQ(count_of(d, "\n"), size_t(std::stoul(n))) << d;

    std::string log = x->log_text();
    EXPECT_NE(log.find("Halvane starting; logging to " + x->log_path().string()), std::string::npos) << log;
    EXPECT_NE(log.find("acquired WM_S0 manager selection (owner 0x"), std::string::npos) << log;
    EXPECT_NE(log.find("setup complete"), std::string::npos) << log;
}

TEST_F(StartupTest, TelevisionEditionNamesItself) {
    x->start_wm({}, true);
    ASSERT_TRUE(wait_until([&] { return x->log_text("sofara").find("entering event loop") != std::string::npos; },
                           startup_timeout))
        << x->log_text("sofara");
    std::string m = x->output({"wmctrl", "-m"});
    EXPECT_NE(m.find("Name: sofara"), std::string::npos) << m;
    EXPECT_NE(x->log_text("sofara").find("Halvane Media Center starting; logging to " +
                                         x->log_path("sofara").string()),
              std::string::npos);
}

TEST_F(StartupTest, SecondInstanceIsRefusedWithoutReplaceAndTakesOverWithIt) {
    auto& first = x->start_wm();
    ASSERT_TRUE(started()) << x->log_text();
    auto c = x->connect();
    uint32_t first_owner = selection_owner(c.get(), "WM_S0");

    auto& refused = x->start_wm();
    EXPECT_EQ(refused.wait(), 1);
    EXPECT_NE(x->log_text().find("failed to initialize WM: another window manager owns WM_S0; pass --replace to "
                                 "take over"),
              std::string::npos)
        << x->log_text();
    // The sanitizers may add their own report after the line.
    EXPECT_TRUE(refused.err().starts_with("halvane: failed to initialize WM: another window manager owns WM_S0; "
                                          "pass --replace to take over\n"))
        << refused.err();
    EXPECT_TRUE(first.running());
    EXPECT_EQ(selection_owner(c.get(), "WM_S0"), first_owner);

    auto& second = x->start_wm({"--replace"});
    EXPECT_EQ(first.wait(), 0);
    ASSERT_TRUE(started(2)) << x->log_text();
    EXPECT_TRUE(second.running());
    std::string log = x->log_text();
    EXPECT_NE(log.find("replacing window manager 0x"), std::string::npos) << log;
    EXPECT_NE(log.find("manager selection lost to another WM; exiting"), std::string::npos) << log;
    EXPECT_EQ(log.find("did not exit within"), std::string::npos) << log;
    uint32_t second_owner = selection_owner(c.get(), "WM_S0");
    EXPECT_NE(second_owner, 0u);
    EXPECT_NE(second_owner, first_owner);
}

TEST_F(StartupTest, UnknownArgumentEndsWithStatus2InTheLogAndOnTheTerminal) {
    auto& wm = x->start_wm({"--replace", "--bogus"});
    EXPECT_EQ(wm.wait(), 2);
    EXPECT_NE(x->log_text().find("ERROR halvane::cli: unknown argument --bogus (try --help)"), std::string::npos)
        << x->log_text();
    EXPECT_EQ(wm.out(), "");
    EXPECT_EQ(wm.err(), "halvane: unknown argument --bogus (try --help)\n");
}

TEST_F(StartupTest, RestartAfterAnUpgradeKeepsTheProcessAndSkipsTheStartupScript) {
    // Quit without the log-out confirmation.
    bind_keys("confirm-quit = false\n[keys]\n\"Super+Shift+r\" = \"restart\"\n\"Super+Shift+q\" = \"quit\"\n");
    write_file(x->config_dir() / "startup", "echo ran >> \"$HOME/startup-runs\"\n");
    // A private copy of the program, so it can be upgraded under the running process.
    fs::path bin = x->root() / "bin" / "halvane";
    fs::create_directories(bin.parent_path());
    fs::copy_file(HALVANE_BIN, bin);
    auto& wm = x->start({bin.string()});
    ASSERT_TRUE(started()) << x->log_text();
    ASSERT_TRUE(wait_until([&] { return read_file(x->home() / "startup-runs") == "ran\n"; }));

    // The upgrade writes the new file beside the old one and renames it over.
    fs::copy_file(HALVANE_BIN, bin.string() + ".new");
    fs::rename(bin.string() + ".new", bin);
    fs::path exe = fs::read_symlink(fs::path("/proc") / std::to_string(wm.pid()) / "exe");
    ASSERT_TRUE(exe.string().ends_with(" (deleted)")) << exe;

    auto r = x->run({"xdotool", "key", "super+shift+r"});
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_TRUE(started(2)) << x->log_text();
    EXPECT_TRUE(wm.running());
    std::string log = x->log_text();
    EXPECT_NE(log.find("restarting: re-execing " + bin.string() + "\n"), std::string::npos) << log;
    EXPECT_NE(log.find("restart: skipping startup script"), std::string::npos) << log;
    // Same process, new image from the new file, started with --replace.
    EXPECT_EQ(fs::read_symlink(fs::path("/proc") / std::to_string(wm.pid()) / "exe"), bin);
    std::string cmdline = read_file(fs::path("/proc") / std::to_string(wm.pid()) / "cmdline");
    EXPECT_EQ(cmdline, bin.string() + std::string("\0--replace\0", 11)) << cmdline;
    EXPECT_EQ(read_file(x->home() / "startup-runs"), "ran\n");
    // Nothing of the old image survives the exec: one log file, one X
    // connection, and the two ends of the one pipe the loop hears signals by.
    std::multiset<std::string> fds;
    for (const auto& e : fs::directory_iterator(fs::path("/proc") / std::to_string(wm.pid()) / "fd")) {
        if (std::stoi(e.path().filename().string()) < 3) continue;
        std::string target = fs::read_symlink(e.path()).string();
        fds.insert(target.starts_with("socket:") ? "socket" : target);
    }
    std::set<std::string> pipes;
    for (const auto& f : fds)
        if (f.starts_with("pipe:")) pipes.insert(f);
    ASSERT_EQ(pipes.size(), 1u) << "one pipe";
    EXPECT_EQ(fds, (std::multiset<std::string>{x->log_path().string(), *pipes.begin(), *pipes.begin(), "socket"}));

    // Quit from a key ends with status 0 after both loop lines.
    r = x->run({"xdotool", "key", "super+shift+q"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(wm.wait(), 0);
    EXPECT_EQ(count_of(x->log_text(), "quit requested; exiting event loop"), 2u) << x->log_text();
}

// The restart marker is the new image's alone: a program started from a key
// after a restart does not inherit it, so a halvane it starts (in a nested
// session, or replacing this one) is no restarted image.
TEST_F(StartupTest, AProgramStartedAfterARestartHasNoRestartMarker) {
    bind_keys("[keys]\n\"Super+Shift+r\" = \"restart\"\n"
              "\"Super+e\" = 'spawn:env > \"$HOME/env.part\" && mv \"$HOME/env.part\" \"$HOME/child-env\"'\n");
    x->start_wm();
    ASSERT_TRUE(started()) << x->log_text();
    ASSERT_EQ(x->run({"xdotool", "key", "super+shift+r"}).status, 0);
    ASSERT_TRUE(started(2)) << x->log_text();
    ASSERT_TRUE(x->wait_for_log("halvane", "restart: skipping startup script")) << x->log_text();
    ASSERT_EQ(x->run({"xdotool", "key", "super+e"}).status, 0);
    std::string env;
    ASSERT_TRUE(wait_until([&] {
        env = read_file(x->home() / "child-env");
        return !env.empty();
    })) << x->log_text();
    EXPECT_EQ(env.find("HALVANE_RESTART"), std::string::npos) << env;
}

// The first start of a new version with a broken configuration: the banner
// names the problem and, under it, what changed since, which is said once.
TEST_F(StartupTest, WhatsNewNoticeShowsUnderAConfigurationError) {
    write_file(x->state_home() / "halvane" / "last-version", "0.5.2\n");
    write_file(x->config_dir() / "config.toml", "focus = \"Click\"\n");
    x->start_wm();
    const std::string marker = "showing banner: ⚠ Halvane: config.toml not loaded";
    ASSERT_TRUE(x->wait_for_log("halvane", marker)) << x->log_text();
    const std::string log = x->log_text();
    const std::string shown = log.substr(log.find(marker));
    EXPECT_NE(shown.find("unknown variant `Click`"), std::string::npos) << shown;
    EXPECT_NE(shown.find("\nHalvane 0.5.3: 6 config changes since 0.5.2 — run `halvane --whats-new`"),
              std::string::npos)
        << shown;
}

// The chord leader and the argument key are grabbed synchronously; pressing
// one must not leave the keyboard frozen for every other key.
TEST_F(StartupTest, ChordLeaderDoesNotFreezeTheKeyboard) {
    bind_keys("confirm-quit = false\nchord-leader = \"Super+x\"\nargument-key = \"Super+u\"\n"
              "[keys]\n\"Super+Shift+q\" = \"quit\"\n");
    auto& wm = x->start_wm();
    ASSERT_TRUE(started()) << x->log_text();
    for (const char* k : {"super+x", "super+u", "super+shift+q"}) {
        auto r = x->run({"xdotool", "key", k});
        ASSERT_EQ(r.status, 0) << r.err;
    }
    // A frozen keyboard never lets the quit key through; a loaded machine
    // only makes the way out (with its leak check) slower.
    EXPECT_EQ(wm.wait(), 0) << x->log_text();
}

TEST_F(StartupTest, SpawnedCommandLeavesNoZombieAndNoInheritedDescriptor) {
    // A duration no other run of this test on the machine uses, to find the command by.
    std::string sleep = "sleep 7." + std::to_string(getpid());
    bind_keys("[keys]\n\"Super+Return\" = \"spawn:exec " + sleep + "\"\n");
    auto& wm = x->start_wm();
    ASSERT_TRUE(started()) << x->log_text();
    auto r = x->run({"xdotool", "key", "super+Return"});
    ASSERT_EQ(r.status, 0) << r.err;

    std::optional<ProcInfo> sleeper;
    ASSERT_TRUE(wait_until([&] {
        for (const auto& p : processes())
            if (p.cmdline == sleep + " ") sleeper = p;
        return sleeper.has_value();
    }));
    EXPECT_NE(sleeper->ppid, wm.pid());
    // Only the three standard streams, all on the null device.
    std::vector<std::string> fds;
    fs::path fd_dir = fs::path("/proc") / std::to_string(sleeper->pid) / "fd";
    for (const auto& e : fs::directory_iterator(fd_dir)) fds.push_back(fs::read_symlink(e.path()).string());
    EXPECT_EQ(fds, (std::vector<std::string>{"/dev/null", "/dev/null", "/dev/null"}));
    for (const auto& p : processes()) EXPECT_FALSE(p.ppid == wm.pid()) << "child left: " << p.cmdline;
    kill(sleeper->pid, SIGTERM);
}

// Without a display the first-start work has still run, unless this is a
// restarted image (the marker counts even when empty). The failure is in the
// log and on the terminal.
TEST(StartupWithoutDisplay, FirstStartWorkRunsBeforeTheConnection) {
    for (bool restarted : {false, true}) {
        TempDir dir;
        fs::path home = dir.path() / "home";
        Env env{"PATH=/usr/bin:/bin", "HOME=" + home.string()};
        for (const char* n : {"ASAN_OPTIONS", "UBSAN_OPTIONS"})
            if (const char* v = getenv(n)) env_set(env, n, v);
        if (restarted) env_set(env, "HALVANE_RESTART", "");
        else env_set(env, "DISPLAY", ":99999");
        auto r = run({HALVANE_BIN}, env, dir.path());
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_TRUE(r.err.starts_with("halvane: failed to connect to X server: ")) << r.err;
        EXPECT_EQ(count_of(r.err, "halvane"), 1u) << r.err;
        std::string log = read_file(home / ".local/state/halvane/halvane.log");
        EXPECT_NE(log.find("ERROR halvane::cli: failed to connect to X server: "), std::string::npos) << log;
        EXPECT_EQ(fs::exists(home / ".config/halvane/config.toml"), !restarted);
        EXPECT_EQ(fs::exists(home / ".config/halvane/defaults"), !restarted);
        EXPECT_EQ(fs::exists(home / ".local/state/halvane/last-version"), !restarted);
    }
}

// Without a usable display the error says which DISPLAY was tried and what
// to do, on the terminal and in the log.
TEST(StartupWithoutDisplay, TheErrorNamesTheDisplayAndWhatToDo) {
    struct Case {
        std::optional<std::string> display;
        std::vector<std::string> said;
    };
    const Case cases[] = {
        {std::nullopt, {"DISPLAY is not set", "X session", "DISPLAY=:0"}},
        {"", {"DISPLAY is not set", "X session", "DISPLAY=:0"}},
        {":99999", {"no X server could be reached at DISPLAY \":99999\"", "XAUTHORITY", "DISPLAY=:0"}},
        {"nowhere::x", {"DISPLAY \"nowhere::x\" is not a display name", "DISPLAY=:0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.display.value_or("(unset)"));
        TempDir dir;
        fs::path home = dir.path() / "home";
        Env env{"PATH=/usr/bin:/bin", "HOME=" + home.string()};
        for (const char* n : {"ASAN_OPTIONS", "UBSAN_OPTIONS"})
            if (const char* v = getenv(n)) env_set(env, n, v);
        if (c.display) env_set(env, "DISPLAY", *c.display);
        auto r = run({HALVANE_BIN}, env, dir.path());
        EXPECT_EQ(r.status, 1) << r.err;
        const std::string log = read_file(home / ".local/state/halvane/halvane.log");
        for (const std::string& words : c.said) {
            EXPECT_NE(r.err.find(words), std::string::npos) << words << "\n" << r.err;
            EXPECT_NE(log.find(words), std::string::npos) << words << "\n" << log;
        }
    }
}

}  // namespace
}  // namespace halvane::e2e
