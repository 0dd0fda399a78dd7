// Closing windows with real clients: WM_DELETE_WINDOW for a client that
// supports it, also one that came to list it after its map; a client that never answers _NET_WM_PING is killed on the
// second close; a client that names an implausible pid is only disconnected.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <thread>

#include "support/wm_fixture.h"

namespace halvane::e2e {
namespace {

std::string host_name() {
    std::string h = read_file("/proc/sys/kernel/hostname");
    while (!h.empty() && (h.back() == '\n' || h.back() == ' ')) h.pop_back();
    return h;
}

// A forked client that lists WM_DELETE_WINDOW and _NET_WM_PING, names this
// host (with a trailing NUL, as some toolkits write it) and the given pid
// (its own by default), and answers nothing. When its connection is closed it
// exits with 3, or with `linger` stays until a signal ends it.
class DeafClient {
public:
    DeafClient(const std::string& display, const std::string& name, std::optional<uint32_t> pid, bool linger) {
        pid_ = ::fork();
        if (pid_ == 0) run(display, name, pid, linger);
    }
    ~DeafClient() {
        if (!status_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    pid_t pid() const { return pid_; }
    // The wait status once the client has ended.
    std::optional<int> status() {
        int st = 0;
        if (!status_ && ::waitpid(pid_, &st, WNOHANG) == pid_) status_ = st;
        return status_;
    }

private:
    [[noreturn]] static void run(const std::string& display, const std::string& name, std::optional<uint32_t> pid,
                                 bool linger) {
        xcb_connection_t* c = xcb_connect(display.c_str(), nullptr);
        if (xcb_connection_has_error(c)) ::_exit(2);
        xcb_window_t root = root_of(c), w = xcb_generate_id(c);
        xcb_create_window(c, XCB_COPY_FROM_PARENT, w, root, 50, 50, 200, 100, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          XCB_COPY_FROM_PARENT, 0, nullptr);
        auto set = [&](std::string_view prop, xcb_atom_t type, uint8_t format, uint32_t n, const void* data) {
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, intern_atom(c, prop), type, format, n, data);
        };
        set("WM_NAME", XCB_ATOM_STRING, 8, uint32_t(name.size()), name.data());
        const xcb_atom_t protocols[] = {intern_atom(c, "WM_DELETE_WINDOW"), intern_atom(c, "_NET_WM_PING")};
        set("WM_PROTOCOLS", XCB_ATOM_ATOM, 32, 2, protocols);
        std::string host = host_name() + '\0';
        set("WM_CLIENT_MACHINE", XCB_ATOM_STRING, 8, uint32_t(host.size()), host.data());
        uint32_t p = pid.value_or(uint32_t(::getpid()));
        set("_NET_WM_PID", XCB_ATOM_CARDINAL, 32, 1, &p);
        xcb_map_window(c, w);
        xcb_flush(c);
        while (xcb_generic_event_t* ev = xcb_wait_for_event(c)) free(ev);
        while (linger) ::pause();
        ::_exit(3);
    }
    pid_t pid_ = -1;
    std::optional<int> status_;
};

class CloseTest : public WmTest {
protected:
    void close(const std::string& name) {
        auto r = x->run({"wmctrl", "-c", name});
        ASSERT_EQ(r.status, 0) << r.out << r.err;
    }
};

TEST_F(CloseTest, WmctrlClosesAnXtermThroughDeleteWindow) {
    start_wm();
    Child& term = x->start_xterm("close-me");
    auto [w, frame] = framed("close-me");
    ASSERT_NE(frame, 0u);
    close("close-me");
    EXPECT_TRUE(term.wait()) << "xterm still runs";
    EXPECT_TRUE(wait_until([&] { return !exists(conn(), frame); }));
    EXPECT_EQ(x->log_text().find("force-kill"), std::string::npos) << x->log_text();
}

TEST_F(CloseTest, ClientThatNeverAnswersThePingIsKilledOnTheSecondClose) {
    Child& wm = start_wm();
    // Disconnected at once, it is still there for the kill that follows.
    DeafClient client(x->display(), "deaf-client", std::nullopt, true);
    auto [w, frame] = framed("deaf-client");
    ASSERT_NE(frame, 0u);
    close("deaf-client");
    std::this_thread::sleep_for(300ms);
    EXPECT_FALSE(client.status()) << "the first close only asks";
    close("deaf-client");
    ASSERT_TRUE(wait_until([&] { return client.status().has_value(); })) << x->log_text();
    EXPECT_TRUE(WIFSIGNALED(*client.status()) && WTERMSIG(*client.status()) == SIGKILL) << *client.status();
    EXPECT_TRUE(wait_until([&] { return !exists(conn(), frame); }));
    EXPECT_TRUE(wm.running());
    std::string log = x->log_text();
    EXPECT_NE(log.find(fmt::format("0x{:x} did not answer _NET_WM_PING; force-killing", w)), std::string::npos) << log;
    EXPECT_NE(log.find(fmt::format("force-kill: SIGKILL local pid {} (0x{:x})", client.pid(), w)), std::string::npos)
        << log;
}

// A program that lists WM_DELETE_WINDOW only from its MapNotify on is asked
// to close, not disconnected: it notes the message before it ends.
TEST_F(CloseTest, AProgramThatComesToListDeleteWindowAfterItsMapIsAskedToClose) {
    start_wm();
    const fs::path notes = x->root() / "late-delete.notes";
    Child& program = x->start({TAKE_FOCUS_CLIENT_BIN, "late-delete", notes.string(), "100", "100", "--late-delete"});
    auto [w, frame] = framed("late-delete");
    ASSERT_NE(frame, 0u);
    ASSERT_TRUE(wait_until([&] { return count_of(read_file(notes), "protocols") == 1; })) << read_file(notes);
    handled_by_wm(conn());
    ASSERT_EQ(x->run({"wmctrl", "-i", "-c", std::to_string(w)}).status, 0);
    EXPECT_EQ(program.wait(), 0);
    EXPECT_EQ(count_of(read_file(notes), "deleted"), 1u) << "disconnected without being asked\n" << read_file(notes);
    EXPECT_TRUE(wait_until([&] { return !exists(conn(), frame); }));
}

struct PidCase {
    const char* name;
    bool managers_own;
    uint32_t pid;
};
void PrintTo(const PidCase& c, std::ostream* os) { *os << c.name; }
class ImplausiblePidTest : public CloseTest, public ::testing::WithParamInterface<PidCase> {};

TEST_P(ImplausiblePidTest, ClientIsDisconnectedAndNothingSignalled) {
    Child& wm = start_wm();
    uint32_t pid = GetParam().managers_own ? uint32_t(wm.pid()) : GetParam().pid;
    DeafClient client(x->display(), "liar", pid, false);
    auto [w, frame] = framed("liar");
    ASSERT_NE(frame, 0u);
    close("liar");
    close("liar");
    ASSERT_TRUE(wait_until([&] { return client.status().has_value(); })) << x->log_text();
    EXPECT_TRUE(WIFEXITED(*client.status()) && WEXITSTATUS(*client.status()) == 3)
        << "disconnected, not signalled: " << *client.status();
    // A signal to the manager's process group or to itself would arrive by now.
    std::this_thread::sleep_for(500ms);
    EXPECT_TRUE(wm.running()) << x->log_text();
    EXPECT_EQ(x->log_text().find("SIGKILL"), std::string::npos) << x->log_text();
}

INSTANTIATE_TEST_SUITE_P(Pids, ImplausiblePidTest,
                         ::testing::Values(PidCase{"Zero", false, 0}, PidCase{"TheManagers", true, 0},
                                           PidCase{"Negative", false, 0xFFFFFFFFu}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace halvane::e2e
