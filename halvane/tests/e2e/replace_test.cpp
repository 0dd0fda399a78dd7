// Handing the screen from one manager to the next (--replace, restart): no
// window may be lost on the way, and a slow predecessor is waited for.
#include <signal.h>

#include <atomic>
#include <thread>

#include <xcb/xcb.h>

#include "support/wm_fixture.h"

namespace halvane::e2e {
namespace {

// Maps n fresh top-level windows and returns once the server has handled
// the requests (a round trip), so any map request is queued at the manager.
std::vector<xcb_window_t> map_windows(xcb_connection_t* c, int n) {
    std::vector<xcb_window_t> out;
    for (int i = 0; i < n; ++i) {
        xcb_window_t w = xcb_generate_id(c);
        xcb_create_window(c, XCB_COPY_FROM_PARENT, w, root_of(c), int16_t(20 + 5 * i), 20, 120, 80, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_map_window(c, w);
        out.push_back(w);
    }
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    return out;
}

class Replace : public XvfbTest {
protected:
    void SetUp() override {
        XvfbTest::SetUp();
        c = x->connect();
        ASSERT_TRUE(c);
        root = root_of(c.get());
    }
    // The n-th manager of the test has entered its event loop.
    bool loops(size_t n) {
        return wait_until([&] { return count_of(x->log_text(), "entering event loop") >= n; }, startup_timeout);
    }
    // The windows not listed and framed (within a grace time).
    std::vector<xcb_window_t> unmanaged(const std::vector<xcb_window_t>& ws) {
        std::vector<xcb_window_t> missing;
        wait_until([&] {
            missing.clear();
            auto list = property_u32(c.get(), root, "_NET_CLIENT_LIST");
            for (xcb_window_t w : ws) {
                auto parent = parent_of(c.get(), w);
                if (!parent || *parent == root || std::find(list.begin(), list.end(), w) == list.end()) missing.push_back(w);
            }
            return missing.empty();
        });
        return missing;
    }

    XcbPtr c;
    xcb_window_t root = 0;
};

// Windows mapped after the selection changed hands but before the old
// manager gave up the redirect: their map requests are queued at the old one.
TEST_F(Replace, WindowsMappedDuringTheHandOverAreAllManaged) {
    Child& first = x->start_wm();
    ASSERT_TRUE(loops(1)) << x->log_text();
    first.signal(SIGSTOP);
    Child& second = x->start_wm({"--replace"});
    ASSERT_TRUE(x->wait_for_log("halvane", "replacing window manager 0x")) << x->log_text();
    auto cl = x->connect();
    auto ws = map_windows(cl.get(), 20);
    first.signal(SIGCONT);
    EXPECT_EQ(first.wait(), 0);
    ASSERT_TRUE(loops(2)) << x->log_text();
    EXPECT_EQ(unmanaged(ws).size(), 0u) << x->log_text();
    EXPECT_TRUE(second.running());
}

// A stream of new windows while the screen changes hands three times.
TEST_F(Replace, BackToBackReplacementsLoseNoWindow) {
    x->start_wm();
    ASSERT_TRUE(loops(1)) << x->log_text();
    std::atomic<bool> stop{false};
    std::vector<xcb_window_t> ws;
    auto cl = x->connect();
    std::thread mapper([&] {
        while (!stop && ws.size() < 300) {
            for (xcb_window_t w : map_windows(cl.get(), 3)) ws.push_back(w);
            std::this_thread::sleep_for(10ms);
        }
    });
    for (size_t n = 2; n <= 4; ++n) {
        x->start_wm({"--replace"});
        if (!loops(n)) break;
    }
    stop = true;
    mapper.join();
    ASSERT_TRUE(loops(4)) << x->log_text();
    auto missing = unmanaged(ws);
    EXPECT_EQ(missing.size(), 0u) << "of " << ws.size() << "\n" << x->log_text();
}

// A predecessor too slow to leave within the five seconds: the new manager
// keeps the selection and waits for the redirect instead of giving up.
TEST_F(Replace, ASlowPredecessorIsWaitedFor) {
    Child& first = x->start_wm();
    ASSERT_TRUE(loops(1)) << x->log_text();
    first.signal(SIGSTOP);
    Child& second = x->start_wm({"--replace"});
    ASSERT_TRUE(x->wait_for_log("halvane", "previous WM did not exit within 5s")) << x->log_text();
    auto cl = x->connect();
    auto ws = map_windows(cl.get(), 10);
    std::this_thread::sleep_for(500ms);
    EXPECT_TRUE(second.running()) << x->log_text();
    first.signal(SIGCONT);
    EXPECT_EQ(first.wait(), 0);
    ASSERT_TRUE(loops(2)) << x->log_text();
    EXPECT_EQ(unmanaged(ws).size(), 0u) << x->log_text();
    x->start_xterm("after-slow-handover");
    auto id = x->wait_for_window("after-slow-handover");
    ASSERT_TRUE(id);
    EXPECT_EQ(unmanaged({*id}).size(), 0u);
    EXPECT_TRUE(second.running());
    EXPECT_EQ(count_of(x->log_text(), "did not exit within"), 1u);
}

// A restart with map requests still queued behind the restart key.
TEST_F(Replace, RestartLosesNoWaitingWindow) {
    write_file(x->config_dir() / "keys.toml", "[keys]\n\"Super+Shift+r\" = \"restart\"\n");
    Child& wm = x->start_wm();
    ASSERT_TRUE(loops(1)) << x->log_text();
    wm.signal(SIGSTOP);
    auto r = x->run({"xdotool", "key", "super+shift+r"});
    ASSERT_EQ(r.status, 0) << r.err;
    auto cl = x->connect();
    auto ws = map_windows(cl.get(), 10);
    wm.signal(SIGCONT);
    ASSERT_TRUE(loops(2)) << x->log_text();
    EXPECT_EQ(unmanaged(ws).size(), 0u) << x->log_text();
}

}  // namespace
}  // namespace halvane::e2e
