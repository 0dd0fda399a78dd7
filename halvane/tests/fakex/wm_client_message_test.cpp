// Client messages against the recording fake: routing and guards, the fixed
// order of _NET_WM_STATE with its first-error rule, _NET_MOVERESIZE_WINDOW's
// clamps, frame extents for windows not yet managed, and the close protocol
// with its ping.
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>

#include "support/fake_wm.h"
#include "support/trace.h"

namespace halvane::wm {
namespace {

using halvane::testing::count_prefix;
using halvane::testing::in_order;

std::string read_host_name() {
    std::string h;
    std::getline(std::ifstream("/proc/sys/kernel/hostname"), h);
    return h;
}

class ClientMessageTest : public FakeWmTest {
protected:
    Result<void> send(x::Window w, std::string_view type, std::array<uint32_t, 5> data) {
        return wm->handle_event(x::ClientMessageEvent{32, w, fake->atom(type), data});
    }
    Result<void> state(x::Window w, uint32_t action, std::string_view first, std::string_view second = {}) {
        return send(w, "_NET_WM_STATE",
                    {action, fake->atom(first), second.empty() ? 0 : fake->atom(second), 1, 0});
    }
    void protocols(x::Window w, std::vector<std::string> names) {
        std::vector<uint32_t> atoms;
        for (const auto& n : names) atoms.push_back(fake->atom(n));
        fake->set_property32(w, fake->atom("WM_PROTOCOLS"), x::atom::ATOM, atoms);
    }
};

TEST_F(ClientMessageTest, AboveAndBelowInOneMessageEndKeptBelowWhateverTheirOrder) {
    for (bool swapped : {false, true}) {
        x::Window w = managed();
        fake->clear_log();
        if (swapped) ASSERT_TRUE(state(w, 1, "_NET_WM_STATE_BELOW", "_NET_WM_STATE_ABOVE"));
        else ASSERT_TRUE(state(w, 1, "_NET_WM_STATE_ABOVE", "_NET_WM_STATE_BELOW"));
        EXPECT_FALSE(group_of(w).above) << swapped;
        EXPECT_TRUE(group_of(w).below) << swapped;
        // Above was set first, then below replaced it.
        EXPECT_TRUE(in_order(fake->requests(), {
            "ChangeProperty Replace " + hex(w) + " _NET_WM_STATE ATOM 32 [_NET_WM_STATE_ABOVE]",
            "ChangeProperty Replace " + hex(w) + " _NET_WM_STATE ATOM 32 [_NET_WM_STATE_BELOW]",
        })) << swapped;
    }
}

TEST_F(ClientMessageTest, TheFirstErrorEndsTheStateRequest) {
    x::Window w = managed();
    fake->fail("ChangeProperty", x::FakeConn::not_sent());
    EXPECT_FALSE(state(w, 1, "_NET_WM_STATE_ABOVE", "_NET_WM_STATE_BELOW"));
    // The model changed before the failed send; below was never looked at.
    EXPECT_TRUE(group_of(w).above);
    EXPECT_FALSE(group_of(w).below);
}

TEST_F(ClientMessageTest, StatesReachTheirOperationsOnce) {
    x::Window w = managed();
    std::string frame = hex(frame_of(w));
    fake->clear_log();
    // Either maximized atom means both axes: one maximize.
    ASSERT_TRUE(state(w, 1, "_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ"));
    EXPECT_TRUE(group_of(w).maximized);
    EXPECT_EQ(count_prefix(fake->requests(), "ConfigureWindow " + frame), 1u);
    // Add on a state the group has calls nothing; toggle (any other action) does.
    ASSERT_TRUE(state(w, 1, "_NET_WM_STATE_FULLSCREEN"));
    ASSERT_TRUE(group_of(w).fullscreen);
    fake->clear_log();
    ASSERT_TRUE(state(w, 1, "_NET_WM_STATE_FULLSCREEN"));
    EXPECT_TRUE(fake->requests().empty());
    ASSERT_TRUE(state(w, 7, "_NET_WM_STATE_FULLSCREEN"));
    EXPECT_FALSE(group_of(w).fullscreen);
    // Attention is a flag of the group: cleared and published.
    group_of(w).demands_attention = true;
    fake->clear_log();
    ASSERT_TRUE(state(w, 0, "_NET_WM_STATE_DEMANDS_ATTENTION"));
    EXPECT_FALSE(group_of(w).demands_attention);
    EXPECT_EQ(count_prefix(fake->requests(), "ChangeProperty Replace " + hex(w) + " _NET_WM_STATE"), 1u);
    // Hidden, unknown atoms and unmanaged windows are ignored.
    fake->clear_log();
    ASSERT_TRUE(state(w, 1, "_NET_WM_STATE_HIDDEN", "_SOMETHING_ELSE"));
    ASSERT_TRUE(state(0x999, 1, "_NET_WM_STATE_ABOVE"));
    EXPECT_TRUE(fake->requests().empty());
}

TEST_F(ClientMessageTest, GuardsOfTheOtherMessages) {
    x::Window w = managed();
    log_lines.clear();
    fake->clear_log();
    // Only IconicState iconifies.
    ASSERT_TRUE(send(w, "WM_CHANGE_STATE", {1, 0, 0, 0, 0}));
    EXPECT_TRUE(fake->requests().empty());
    ASSERT_TRUE(send(w, "WM_CHANGE_STATE", {3, 0, 0, 0, 0}));
    EXPECT_TRUE(group_of(w).iconified);
    ASSERT_TRUE(wm->deiconify_group(*wm->group_id_of(w)));
    fake->clear_log();
    // Messages that need a managed window ignore others silently.
    log_lines.clear();
    for (const char* type : {"_NET_ACTIVE_WINDOW", "_NET_WM_DESKTOP", "_NET_WM_MOVERESIZE", "_NET_MOVERESIZE_WINDOW",
                             "WM_CHANGE_STATE", "_NET_WM_STATE", "_NET_CLOSE_WINDOW"})
        ASSERT_TRUE(send(0x999, type, {3, 0, 0, 0, 0})) << type;
    EXPECT_TRUE(log_lines.empty());
    EXPECT_TRUE(fake->requests().empty());
    // A desktop beyond the last is ignored.
    ASSERT_TRUE(send(w, "_NET_WM_DESKTOP", {99, 0, 0, 0, 0}));
    EXPECT_EQ(group_of(w).desktop, 0u);
    EXPECT_TRUE(fake->requests().empty());
}

TEST_F(ClientMessageTest, MoveResizeWindowClampsAndKeepsAShadedGroupShaded) {
    x::Window w = managed();
    x::Window frame = frame_of(w);
    fake->clear_log();
    // x 100000, past every monitor, puts the frame wholly on the screen;
    // width 0 is 1.
    ASSERT_TRUE(send(w, "_NET_MOVERESIZE_WINDOW", {0x100 | 0x400, 100000, 0, 0, 0}));
    EXPECT_TRUE(in_order(fake->requests(), {
        "ConfigureWindow " + hex(frame) + " x=1915 y=50 width=5 height=330",
        "ConfigureWindow " + hex(w) + " x=2 y=22 width=1 height=300",
        "SendEvent " + hex(w) + " ConfigureNotify",
    }));
    // Negative values are positions too.
    ASSERT_TRUE(send(w, "_NET_MOVERESIZE_WINDOW", {0x200, 0, uint32_t(-10), 0, 0}));
    EXPECT_EQ(group_of(w).y, -10);
    // Shaded: the frame stays rolled up, the height is the one to unshade to,
    // and the client is sized from it. Grown out past the work area's right
    // edge, it comes back inside it, as for the client's own request.
    Group& g = group_of(w);
    g.shaded = true;
    g.unshaded_height = g.height;
    g.height = 22;
    fake->clear_log();
    ASSERT_TRUE(send(w, "_NET_MOVERESIZE_WINDOW", {0x800 | 0x400, 0, 0, 400, 200}));
    EXPECT_EQ(g.height, 22);
    EXPECT_EQ(g.unshaded_height, 230);
    EXPECT_TRUE(in_order(fake->requests(), {
        "ConfigureWindow " + hex(frame) + " x=1516 y=-10 width=404 height=22",
        "ConfigureWindow " + hex(w) + " x=2 y=22 width=400 height=200",
    }));
}

TEST_F(ClientMessageTest, FrameExtentsAreEstimatedForAnyWindow) {
    x::Window w = managed();
    wm->groups.at(*wm->group_id_of(w)).decor = config::Decor{false, false};
    x::Window unmapped = fake->add_window();
    for (x::Window target : {unmapped, w}) {
        fake->clear_log();
        ASSERT_TRUE(send(target, "_NET_REQUEST_FRAME_EXTENTS", {}));
        EXPECT_EQ(fake->requests(), std::vector<std::string>{"ChangeProperty Replace " + hex(target) +
                                                             " _NET_FRAME_EXTENTS CARDINAL 32 [2, 2, 22, 8]"});
    }
}

TEST_F(ClientMessageTest, CloseAsksPingsAndKillsAClientThatDidNotAnswer) {
    x::Window w = fake->add_window({0, 24, 100, 50, 400, 300, 0});
    protocols(w, {"WM_DELETE_WINDOW", "_NET_WM_PING"});
    ASSERT_TRUE(wm->manage_window(w));
    std::string del = "SendEvent " + hex(w) + " propagate=false mask=0x0 ClientMessage window=" + hex(w) +
                      " type=WM_PROTOCOLS format=32 [" + std::to_string(fake->atom("WM_DELETE_WINDOW")) + ", 0, 0";
    std::string ping = "SendEvent " + hex(w) + " propagate=false mask=0x0 ClientMessage window=" + hex(w) +
                       " type=WM_PROTOCOLS format=32 [" + std::to_string(fake->atom("_NET_WM_PING")) + ", 0, " +
                       std::to_string(w);
    fake->clear_log();
    ASSERT_TRUE(send(w, "_NET_CLOSE_WINDOW", {}));
    EXPECT_TRUE(in_order(fake->requests(), {del, ping}));
    EXPECT_TRUE(wm->pending_pings.contains(w));
    // The answer, sent back to the root, clears it: the next close asks again.
    ASSERT_TRUE(send(wm->root, "WM_PROTOCOLS", {fake->atom("_NET_WM_PING"), 0, w, 0, 0}));
    EXPECT_FALSE(wm->pending_pings.contains(w));
    fake->clear_log();
    ASSERT_TRUE(wm->close_window(w));
    EXPECT_TRUE(in_order(fake->requests(), {del, ping}));
    EXPECT_EQ(count_prefix(fake->requests(), "KillClient"), 0u);
    // No answer this time: the second close kills.
    fake->clear_log();
    ASSERT_TRUE(wm->close_window(w));
    EXPECT_TRUE(logged(hex(w) + " did not answer _NET_WM_PING; force-killing"));
    EXPECT_EQ(fake->requests().back(), "KillClient " + hex(w));
    EXPECT_EQ(count_prefix(fake->requests(), "SendEvent"), 0u);
}

TEST_F(ClientMessageTest, CloseWithoutDeleteKillsAndWithoutPingNeverForces) {
    x::Window rude = fake->add_window({0, 24, 100, 50, 400, 300, 0});
    protocols(rude, {"_NET_WM_PING"});
    ASSERT_TRUE(wm->manage_window(rude));
    fake->clear_log();
    ASSERT_TRUE(wm->close_window(rude));
    EXPECT_EQ(fake->requests(), std::vector<std::string>{"KillClient " + hex(rude)});
    EXPECT_FALSE(wm->pending_pings.contains(rude));

    x::Window polite = fake->add_window({0, 24, 600, 50, 400, 300, 0});
    protocols(polite, {"WM_DELETE_WINDOW"});
    ASSERT_TRUE(wm->manage_window(polite));
    fake->clear_log();
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(wm->close_window(polite));
    EXPECT_EQ(count_prefix(fake->requests(), "SendEvent " + hex(polite)), 3u);
    EXPECT_EQ(count_prefix(fake->requests(), "KillClient"), 0u);
}

TEST_F(ClientMessageTest, ForceKillSignalsNothingWithoutAPlausibleLocalPid) {
    x::Window w = managed();
    std::string host = read_host_name();
    ASSERT_FALSE(host.empty());
    fake->set_property8(w, x::atom::WM_CLIENT_MACHINE, x::atom::STRING, host + '\0');
    for (uint32_t pid : {0u, uint32_t(::getpid()), 0xFFFFFFFFu}) {
        fake->set_property32(w, fake->atom("_NET_WM_PID"), x::atom::CARDINAL, {pid});
        log_lines.clear();
        fake->clear_log();
        ASSERT_TRUE(wm->force_kill(w));
        EXPECT_FALSE(logged("SIGKILL")) << pid;
        EXPECT_EQ(fake->requests().back(), "KillClient " + hex(w)) << pid;
    }
    // A remote client: its pid is not even read.
    fake->set_property8(w, x::atom::WM_CLIENT_MACHINE, x::atom::STRING, "elsewhere");
    fake->clear_log();
    ASSERT_TRUE(wm->force_kill(w));
    EXPECT_EQ(count_prefix(fake->requests(), "GetProperty " + hex(w) + " _NET_WM_PID"), 0u);
}

TEST_F(ClientMessageTest, CommandsRunWithTheKeyboardAndPointerReleased) {
    ASSERT_TRUE(wm->exec_command("true"));
    EXPECT_EQ(fake->requests(), (std::vector<std::string>{"UngrabKeyboard time=0", "UngrabPointer time=0", "Flush"}));
}

}  // namespace
}  // namespace halvane::wm
