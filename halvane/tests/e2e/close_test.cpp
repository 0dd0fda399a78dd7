// Closing windows with real clients: WM_DELETE_WINDOW for a client that
// supports it, also one that came to list it after its map, even just after,
// or after many other protocols; a client that never answers _NET_WM_PING is
// killed on the second close; a client that names an implausible pid is only
// disconnected.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>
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

// A program with a window of its own connection, so that a kill ends it
// alone: it lists its protocols when told, and notes a WM_DELETE_WINDOW.
class Program {
public:
    Program(const XSession& x, std::string name, int16_t x0, int16_t y0) : c_(x.connect()), name_(std::move(name)) {
        w_ = xcb_generate_id(c_.get());
        xcb_create_window(c_.get(), XCB_COPY_FROM_PARENT, w_, root_of(c_.get()), x0, y0, 160, 60, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
        set_name(c_.get(), w_, name_);
        xcb_flush(c_.get());
    }
    xcb_window_t window() const { return w_; }
    const std::string& name() const { return name_; }
    void map() {
        xcb_map_window(c_.get(), w_);
        xcb_flush(c_.get());
    }
    // WM_PROTOCOLS with these atoms, then WM_DELETE_WINDOW, interned first
    // as Xlib's XSetWMProtocols does: a round trip before the list is set.
    void list_delete_window(std::vector<xcb_atom_t> before = {}) {
        delete_window_ = intern_atom(c_.get(), "WM_DELETE_WINDOW");
        before.push_back(delete_window_);
        xcb_change_property(c_.get(), XCB_PROP_MODE_REPLACE, w_, intern_atom(c_.get(), "WM_PROTOCOLS"), XCB_ATOM_ATOM,
                            32, uint32_t(before.size()), before.data());
        xcb_flush(c_.get());
    }
    // Returns once the server has handled everything sent before.
    void sync() { free(xcb_get_input_focus_reply(c_.get(), xcb_get_input_focus(c_.get()), nullptr)); }
    // Whether it was asked to close, from what has come so far.
    bool asked() {
        while (xcb_generic_event_t* ev = xcb_poll_for_event(c_.get())) {
            auto* m = reinterpret_cast<xcb_client_message_event_t*>(ev);
            if ((ev->response_type & 0x7f) == XCB_CLIENT_MESSAGE && m->format == 32 &&
                m->data.data32[0] == delete_window_)
                asked_ = true;
            free(ev);
        }
        return asked_;
    }
    // Whether the server closed its connection: it was killed.
    bool killed() {
        asked();
        return xcb_connection_has_error(c_.get()) != 0;
    }

private:
    XcbPtr c_;
    std::string name_;
    xcb_window_t w_ = 0;
    xcb_atom_t delete_window_ = XCB_ATOM_NONE;
    bool asked_ = false;
};

class CloseTest : public WmTest {
protected:
    void close(const std::string& name) {
        auto r = x->run({"wmctrl", "-c", name});
        ASSERT_EQ(r.status, 0) << r.out << r.err;
    }
    // Waits until every program's window is framed and listed.
    void all_framed(const std::vector<std::unique_ptr<Program>>& programs) {
        EXPECT_TRUE(wait_until([&] {
            auto listed = property_u32(conn(), root(), "_NET_CLIENT_LIST");
            return std::ranges::all_of(programs, [&](const auto& p) {
                auto parent = parent_of(conn(), p->window());
                return parent && *parent != root() && viewable(conn(), p->window()) &&
                       std::ranges::find(listed, p->window()) != listed.end();
            });
        }, startup_timeout)) << x->log_text();
    }
    // wmctrl -i -c for each window, one after the other; then waits until
    // each program was asked to close or was killed, and says which were
    // killed and which were not asked.
    void close_all(const std::vector<std::unique_ptr<Program>>& programs) {
        std::string script;
        for (const auto& p : programs) script += fmt::format("wmctrl -i -c {} || exit 1\n", p->window());
        auto r = x->run({"sh", "-c", script});
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_TRUE(wait_until([&] {
            return std::ranges::all_of(programs, [](const auto& p) { return p->asked() || p->killed(); });
        })) << x->log_text();
        for (const auto& p : programs) {
            EXPECT_FALSE(p->killed()) << p->name() << " was killed, not asked to close";
            EXPECT_TRUE(p->asked()) << p->name() << " was not asked to close";
        }
    }
};

// Many programs map at once, each listing WM_DELETE_WINDOW in a request of
// its own just after its map, as an Xlib program that calls XSetWMProtocols
// after XMapWindow does: every one is asked to close, none is killed. They
// list it while the manager frames them: stopped while they map, it takes
// all their map requests in one batch, as a busy manager does, and they
// list it once it has framed the first.
TEST_F(CloseTest, ProgramsListingDeleteWindowJustAfterTheirMapAreAskedToClose) {
    Child& wm = start_wm();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(fmt::format("round {}", round + 1));
        std::vector<std::unique_ptr<Program>> programs;
        for (int i = 0; i < 60; ++i)
            programs.push_back(std::make_unique<Program>(*x, fmt::format("late-{}-{}", round, i), int16_t(20 + 15 * i),
                                                         int16_t(40 + 12 * i)));
        wm.signal(SIGSTOP);
        for (auto& p : programs) p->map();
        for (auto& p : programs) p->sync();
        wm.signal(SIGCONT);
        ASSERT_TRUE(wait_until([&] {
            auto parent = parent_of(conn(), programs[0]->window());
            return parent && *parent != root();
        }, wait_timeout, 1ms)) << x->log_text();
        // The last framed first: each writes while the manager may still be
        // reading it.
        for (auto it = programs.rbegin(); it != programs.rend(); ++it) (*it)->list_delete_window();
        for (auto& p : programs) p->sync();
        all_framed(programs);
        // Whatever they sent is handled before the first close.
        handled_by_wm(conn());
        close_all(programs);
    }
}

// A program listing WM_DELETE_WINDOW after 1,500 other protocols is asked to
// close: a protocol counts wherever it stands in the list.
TEST_F(CloseTest, AProgramListingDeleteWindowAfterManyOtherProtocolsIsAskedToClose) {
    start_wm();
    std::vector<std::unique_ptr<Program>> programs;
    programs.push_back(std::make_unique<Program>(*x, "long-list", 100, 100));
    programs[0]->list_delete_window(std::vector<xcb_atom_t>(1500, intern_atom(conn(), "WM_SAVE_YOURSELF")));
    programs[0]->map();
    all_framed(programs);
    handled_by_wm(conn());
    close_all(programs);
}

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
