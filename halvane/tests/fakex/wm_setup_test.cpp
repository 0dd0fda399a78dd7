#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "log.h"
#include "support/fake_wm.h"
#include "support/trace.h"
#include "wm/wm.h"
#include "x/fake_conn.h"

namespace halvane::wm {
namespace {

namespace fs = std::filesystem;
using x::FakeConn;
using halvane::testing::in_order;
using halvane::testing::count_prefix;

class WmSetupTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Keep the developer's own configuration and startup script out of it.
        std::string tmpl = (fs::temp_directory_path() / "wm-setup-XXXXXX").string();
        dir = ::mkdtemp(tmpl.data());
        ::setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
        log::set_sink([this](log::Level, std::string_view target, std::string_view msg) {
            logs.push_back(std::string(target) + ": " + std::string(msg));
        });
        auto c = std::make_unique<FakeConn>();
        fake = c.get();
        auto created = Wm::create_with(std::move(c));
        ASSERT_TRUE(created) << created.error().message;
        wm = std::move(*created);
        wm->restarted = true;  // no startup script
        fake->clear_log();
    }
    void TearDown() override {
        log::set_sink({});
        fs::remove_all(dir);
    }
    // The owner window is the next id; the server answers its zero-length append.
    void script_timestamp(x::Timestamp t) {
        fake->events.push_back(x::PropertyNotifyEvent{0x1234, 7, 1, 0});  // another window: skipped
        fake->events.push_back(x::PropertyNotifyEvent{next_id(), x::atom::WM_NAME, t, 0});
    }
    x::Window next_id() {
        auto id = fake->generate_id();
        return *id + 1;
    }
    bool logged(std::string_view line) const { return std::find(logs.begin(), logs.end(), line) != logs.end(); }

    fs::path dir;
    FakeConn* fake = nullptr;
    std::unique_ptr<Wm> wm;
    std::vector<std::string> logs;
};

TEST_F(WmSetupTest, TakesTheScreenInOrder) {
    script_timestamp(42);
    auto r = wm->setup(false);
    ASSERT_TRUE(r) << r.error().message;
    auto sel = fmt::format("{}", fake->atom("WM_S0"));
    EXPECT_TRUE(in_order(fake->requests(), {
        "InternAtom WM_S0",
        "GetSelectionOwner WM_S0",
        "CreateWindow 0x400001 parent=0x100 -1,-1 1x1 border=0 class=2 depth=0 visual=0x0 override_redirect=true "
        "event_mask=0x400000",
        "ChangeProperty Append 0x400001 WM_NAME STRING 8 \"\"",
        "Flush",
        "SetSelectionOwner 0x400001 WM_S0 time=42",
        "GetSelectionOwner WM_S0",
        // the announcement carries the time the selection was set with
        "SendEvent 0x100 propagate=false mask=0x20000 ClientMessage window=0x100 type=MANAGER format=32 [42, " +
            sel + ", 4194305, 0, 0]",
        "Flush",
        // only now the root changes
        "ChangeWindowAttributes 0x100 event_mask=0x3a0004",
        // The floor, ceiling and top of the manager's own stack: the floor
        // goes under whatever is on screen already, a screen locker included.
        "CreateWindow 0x400002 parent=0x100 -1,-1 1x1 border=0 class=2",
        "ConfigureWindow 0x400002 stack_mode=1",
        "CreateWindow 0x400003 parent=0x100 -1,-1 1x1 border=0 class=2",
        "ConfigureWindow 0x400003 sibling=0x400002 stack_mode=0",
        "CreateWindow 0x400004 parent=0x100 -1,-1 1x1 border=0 class=2",
        "ConfigureWindow 0x400004 sibling=0x400003 stack_mode=0",
        // Where the keys wait while no client has them, under the floor.
        "CreateWindow 0x400005 parent=0x100 -1,-1 1x1 border=0 class=2 depth=0 visual=0x0 override_redirect=true "
        "event_mask=0x600000",
        "ConfigureWindow 0x400005 sibling=0x400002 stack_mode=1",
        "MapWindow 0x400005",
        // announced and sent before the root is painted
        "ChangeProperty Replace 0x100 _NET_SUPPORTING_WM_CHECK",
        "ChangeProperty Replace 0x100 _NET_SUPPORTED",
        "ChangeProperty Replace 0x100 _NET_NUMBER_OF_DESKTOPS CARDINAL 32 [4]",
        "ChangeProperty Replace 0x100 _NET_CURRENT_DESKTOP CARDINAL 32 [0]",
        "ChangeProperty Replace 0x100 _NET_DESKTOP_NAMES",
        "ChangeProperty Replace 0x100 _NET_CLIENT_LIST WINDOW 32 []",
        "ChangeProperty Replace 0x100 _NET_CLIENT_LIST_STACKING WINDOW 32 []",
        "Flush",
        "LoadThemeCursors",
        "ChangeWindowAttributes 0x100 background_pixel=0x2e3440",
        "ClearArea 0x100 0,0 0x0 exposures=false",
        "CreateGC",
        "RRGetMonitors",
        // The first monitor list makes the primary set's pager strip, put
        // above the ceiling before it is first shown.
        "CreateWindow 0x400008 parent=0x100 0,0 1x1 border=0 class=1 depth=0 visual=0x21 background_pixel=0x1a1a1a "
        "override_redirect=true event_mask=0x208004",
        "ChangeProperty Replace 0x400008 _NET_WM_WINDOW_TYPE ATOM 32 [_NET_WM_WINDOW_TYPE_DOCK]",
        "ConfigureWindow 0x400008 sibling=0x400003 stack_mode=1",
        "ConfigureWindow 0x400008 x=0 y=1058 width=136 height=22",
        "PutImage 0x400008 gc=0x400007 136x22 at 0,0 depth=24",
        "MapWindow 0x400008",
        "RRSelectInput 0x100 mask=0x7",
        // the four automatic slits, then the menu window, under the top
        "CreateWindow 0x400009 parent=0x100 0,0 1x1 border=0 class=1 depth=0 visual=0x21 background_pixel=0x1a1a1a "
        "override_redirect=true event_mask=0x288004",
        "CreateWindow 0x40000c ",
        "CreateWindow 0x40000d parent=0x100 0,0 1x1 border=0 class=1 depth=0 visual=0x21 background_pixel=0x1a1a1a "
        "override_redirect=true event_mask=0x208000",
        "ConfigureWindow 0x40000d sibling=0x400004 stack_mode=1",
        // the banner and the size readout over the ceiling, under the menu
        "ConfigureWindow 0x40000e sibling=0x400003 stack_mode=0",
        "ConfigureWindow 0x40000f sibling=0x400003 stack_mode=0",
        "Flush",
    }));
    // Nothing of it is raised with no sibling named, over other clients'.
    EXPECT_EQ(count_prefix(fake->requests(), "ConfigureWindow 0x400008 stack_mode"), 0u);
    EXPECT_TRUE(logged("halvane::wm::selection: acquired WM_S0 manager selection (owner 0x400001)"));
    EXPECT_EQ(wm->selection_window, 0x400001u);
    EXPECT_EQ(wm->stack_floor, 0x400002u);
    EXPECT_EQ(wm->stack_ceiling, 0x400003u);
    EXPECT_EQ(wm->stack_top, 0x400004u);
    EXPECT_EQ(wm->focus_park, 0x400005u);
    EXPECT_EQ(wm->check_window, 0x400006u);
    EXPECT_EQ(wm->menu_window, 0x40000du);
}

TEST_F(WmSetupTest, RefusalsLeaveTheRootAlone) {
    struct Case {
        std::string name;
        bool other_owner, replace, redirect_refused;
        std::string error;
    };
    const Case cases[] = {
        {"owned, no replace", true, false, false, "another window manager owns WM_S0; pass --replace to take over"},
        {"redirect refused", false, false, true, "Another window manager is already running"},
    };
    for (const auto& c : cases) {
        TearDown();  // a fresh state per case
        SetUp();
        if (c.other_owner) {
            (void)fake->set_selection_owner(0x999, fake->atom("WM_S0"), 0);
            fake->clear_log();
        }
        if (c.redirect_refused) fake->fail("ChangeWindowAttributes", FakeConn::x_error(10, "BadAccess"));
        script_timestamp(5);
        auto r = wm->setup(c.replace);
        ASSERT_FALSE(r) << c.name;
        EXPECT_EQ(r.error().message, c.error) << c.name;
        for (const auto& line : fake->requests()) {
            EXPECT_FALSE(line.starts_with("ChangeWindowAttributes 0x100 background")) << c.name;
            // Refused before the selection changed hands: nothing announced either.
            if (c.other_owner) {
                EXPECT_FALSE(line.starts_with("SendEvent")) << c.name << " " << line;
            }
        }
    }
}

TEST_F(WmSetupTest, ReplaceWaitsForThePreviousOwnerToGo) {
    x::Window old = fake->add_window();
    (void)fake->set_selection_owner(old, fake->atom("WM_S0"), 0);
    fake->clear_log();
    script_timestamp(9);
    fake->events.push_back(x::DestroyNotifyEvent{old, old});
    auto r = wm->setup(true);
    ASSERT_TRUE(r) << r.error().message;
    EXPECT_TRUE(in_order(fake->requests(), {
        fmt::format("SetSelectionOwner 0x{:x} WM_S0 time=9", wm->selection_window),
        fmt::format("ChangeWindowAttributes 0x{:x} event_mask=0x20000", old),
        fmt::format("GetGeometry 0x{:x}", old),
        "SendEvent 0x100",
        "ChangeWindowAttributes 0x100 event_mask=0x3a0004",
    }));
    EXPECT_TRUE(logged(fmt::format("halvane::wm::selection: replacing window manager 0x{:x}; waiting for it to exit", old)));
    for (const auto& l : logs) EXPECT_EQ(l.find("did not exit"), std::string::npos) << l;
}

TEST_F(WmSetupTest, APreviousOwnerThatStaysIsWaitedForFiveSeconds) {
    x::Window old = fake->add_window();
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_FALSE(wm->wait_for_previous_wm(old));
    auto waited = std::chrono::steady_clock::now() - t0;
    EXPECT_GE(waited, std::chrono::seconds(5));
    EXPECT_LT(waited, std::chrono::seconds(7));
    EXPECT_TRUE(logged("halvane::wm::selection: previous WM did not exit within 5s; proceeding anyway"));

    // One that is already gone is not waited for at all.
    logs.clear();
    t0 = std::chrono::steady_clock::now();
    EXPECT_TRUE(wm->wait_for_previous_wm(0x7777));
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(1));
    EXPECT_TRUE(logs.empty());
}

TEST_F(WmSetupTest, PendingBanner) {
    struct Case {
        std::optional<std::string> warnings, notice;
        std::optional<std::string> banner;
    };
    const Case cases[] = {
        {"bad key", "upgraded", "⚠ Halvane: bad key\nupgraded"},
        {"bad key", std::nullopt, "⚠ Halvane: bad key"},
        {std::nullopt, "upgraded", "upgraded"},
        {std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        TearDown();  // a fresh state per case
        SetUp();
        wm->config.warnings = c.warnings;
        wm->notice = c.notice;
        script_timestamp(1);
        ASSERT_TRUE(wm->setup(false));
        EXPECT_EQ(wm->banner_text, c.banner);
        // Said once, never held back.
        EXPECT_FALSE(wm->notice);
    }
}

// A panel a session starts as the manager starts: its window already there
// when the manager looks, its strut set and its map asked for after. What
// was read while setting up answers for then, not for the first events.
TEST_F(WmSetupTest, APanelStartedWithTheManagerHasItsStrutCounted) {
    x::Window panel = fake->add_window({0, 24, 0, 1040, 1920, 40, 0});
    fake->set_property32(panel, fake->atom("_NET_WM_WINDOW_TYPE"), x::atom::ATOM,
                         {fake->atom("_NET_WM_WINDOW_TYPE_DOCK")});
    script_timestamp(1);
    ASSERT_TRUE(wm->setup(false));
    fake->set_property32(panel, fake->atom("_NET_WM_STRUT_PARTIAL"), x::atom::CARDINAL,
                         {0, 0, 0, 40, 0, 0, 0, 0, 0, 0, 0, 1919});
    fake->events.push_back(x::MapRequestEvent{wm->root, panel});
    ASSERT_TRUE(wm->run_batch());
    ASSERT_TRUE(wm->clients.contains(panel));
    EXPECT_EQ(wm->struts, (std::vector<Strut>{{40, 0, 1919, strut_side::BOTTOM}}));
    EXPECT_EQ(wm->work_area_at(10, 10).h, 1040);
}

// A restart: the focus had gone back to the root when the manager before
// ended, and its _NET_ACTIVE_WINDOW still names the window that had it. That
// window is named no more before the empty lists go out, has the focus back
// once adopted, and is named again only once the lists hold it.
TEST_F(WmSetupTest, TheWindowTheManagerBeforeNamedActiveHasTheFocusBack) {
    const x::Window w = fake->add_window({0, 24, 100, 50, 400, 300, 0});
    const x::Window other = fake->add_window({0, 24, 500, 50, 400, 300, 0});  // over it
    for (x::Window c : {w, other}) {
        fake->windows.at(c).mapped = true;
        fake->set_property32(c, wm->atoms.WM_STATE, wm->atoms.WM_STATE, {1, 0});
    }
    fake->set_property32(x::FakeConn::ROOT, wm->atoms.NET_ACTIVE_WINDOW, x::atom::WINDOW, {w});
    fake->input_focus = x::FakeConn::ROOT;
    script_timestamp(1);
    ASSERT_TRUE(wm->setup(false));
    ASSERT_TRUE(wm->end_batch());
    EXPECT_EQ(wm->focused, w);
    EXPECT_TRUE(in_order(fake->requests(), {
        "ChangeProperty Replace 0x100 _NET_ACTIVE_WINDOW WINDOW 32 [0x0]",
        "ChangeProperty Replace 0x100 _NET_CLIENT_LIST WINDOW 32 []",
        "ChangeProperty Append 0x100 _NET_CLIENT_LIST WINDOW 32",
        "ChangeProperty Replace 0x100 _NET_ACTIVE_WINDOW WINDOW 32 [" + hex(w) + "]",
    }));
    EXPECT_EQ(count_prefix(fake->requests(), "ChangeProperty Replace 0x100 _NET_ACTIVE_WINDOW WINDOW 32 [" + hex(w)),
              1u)
        << "named once, after the lists";
}

// Adopting selects a client's events before it reads the client, as
// managing a new window does, and takes them back from a window it does not
// adopt; the manager's own windows keep what they select.
TEST_F(WmSetupTest, AdoptionSelectsEventsBeforeItReadsAndOnlyOfClients) {
    const x::Window shown = fake->add_window({0, 24, 100, 50, 400, 300, 0});
    fake->windows.at(shown).mapped = true;
    const x::Window popup = fake->add_window({0, 24, 600, 50, 100, 100, 0});  // another client's menu
    fake->windows.at(popup).mapped = true;
    fake->windows.at(popup).attributes.override_redirect = true;
    const x::Window unmapped = fake->add_window({0, 24, 100, 500, 100, 100, 0});  // no WM_STATE: left alone
    script_timestamp(1);
    ASSERT_TRUE(wm->setup(false));
    EXPECT_TRUE(wm->clients.contains(shown));
    EXPECT_FALSE(wm->clients.contains(popup));
    EXPECT_FALSE(wm->clients.contains(unmapped));
    const std::vector<std::string> req = fake->requests();
    for (x::Window w : {shown, popup, unmapped}) {
        SCOPED_TRACE(hex(w));
        const std::string cwa = "ChangeWindowAttributes " + hex(w);
        auto selected = std::find(req.begin(), req.end(), cwa + " event_mask=0x600000");
        auto first_read = std::find_if(req.begin(), req.end(), [&](const std::string& l) {
            return l.starts_with("GetGeometry " + hex(w)) || l.starts_with("GetProperty " + hex(w) + " WM_PROTOCOLS");
        });
        ASSERT_NE(first_read, req.end());
        EXPECT_LT(selected, first_read);
        EXPECT_EQ(count_prefix(req, cwa + " event_mask=0x0"), w == shown ? 0u : 1u);
    }
    // Nothing else had its events changed so: not the manager's own windows.
    for (const std::string& l : req) {
        if (!l.starts_with("ChangeWindowAttributes ") ||
            !(l.ends_with(" event_mask=0x600000") || l.ends_with(" event_mask=0x0")))
            continue;
        EXPECT_TRUE(l.starts_with("ChangeWindowAttributes " + hex(shown) + " ") ||
                    l.starts_with("ChangeWindowAttributes " + hex(popup) + " ") ||
                    l.starts_with("ChangeWindowAttributes " + hex(unmapped) + " "))
            << l;
    }
}

class WmRunTest : public WmSetupTest {
protected:
    void SetUp() override {
        WmSetupTest::SetUp();
        script_timestamp(1);
        ASSERT_TRUE(wm->setup(false));
        fake->clear_log();
        logs.clear();
    }
};

TEST_F(WmRunTest, ErrorsAreLoggedAndTheLoopGoesOnUntilTheSelectionIsLost) {
    fake->fail("ConfigureWindow", FakeConn::not_sent("connection refused the request"));
    fake->events.push_back(x::ErrorEvent{3, 77, 0x1234, 0, 12, ""});
    fake->events.push_back(x::ConfigureRequestEvent{0, 0x100, 0x555, 0, 1, 2, 3, 4, 0, 0xF});
    fake->events.push_back(x::SelectionClearEvent{0, wm->selection_window, fake->atom("CLIPBOARD")});
    fake->events.push_back(x::SelectionClearEvent{0, wm->selection_window, wm->selection_atom});
    auto r = wm->run();
    ASSERT_TRUE(r) << r.error().message;
    EXPECT_FALSE(*r);
    // All four arrived together: one batch.
    EXPECT_TRUE(fake->events.empty());
    ASSERT_EQ(logs.size(), 5u);
    EXPECT_EQ(logs[0], "halvane::wm: entering event loop");
    EXPECT_TRUE(logs[1].starts_with("halvane::wm: recovered from X protocol error: ")) << logs[1];
    EXPECT_EQ(logs[2], "halvane::wm: recovered from event-handler error: connection refused the request");
    EXPECT_EQ(logs[3], "halvane::wm: manager selection lost to another WM; exiting");
    EXPECT_EQ(logs[4], "halvane::wm: quit requested; exiting event loop");
    // One flush per batch of events.
    auto requests = fake->requests();
    EXPECT_EQ(std::count(requests.begin(), requests.end(), "Flush"), 1);
}

// The next manager adopts only windows that are mapped or carry WM_STATE: a
// map request still queued when the selection goes is mapped unframed, unless
// its window was withdrawn or destroyed after it.
TEST_F(WmRunTest, LosingTheSelectionMapsTheWindowsStillWaiting) {
    x::Window frame = fake->add_window();
    fake->events.push_back(x::SelectionClearEvent{0, wm->selection_window, wm->selection_atom});
    fake->events.push_back(x::MapRequestEvent{0x100, 0x501});
    fake->events.push_back(x::MapRequestEvent{0x100, 0x502});
    fake->events.push_back(x::UnmapNotifyEvent{0x100, 0x502, false, true});  // withdrawn
    fake->events.push_back(x::MapRequestEvent{0x100, 0x503});
    fake->events.push_back(x::DestroyNotifyEvent{0x100, 0x503});
    fake->events.push_back(x::MapRequestEvent{frame, 0x504});  // back through the save-set
    fake->events.push_back(x::MapRequestEvent{0x100, 0x505});
    fake->events.push_back(x::MapRequestEvent{0x100, 0x501});
    auto r = wm->run();
    ASSERT_TRUE(r) << r.error().message;
    EXPECT_TRUE(fake->events.empty());
    auto requests = fake->requests();
    EXPECT_TRUE(in_order(requests, {"ChangeWindowAttributes 0x100 event_mask=0x0", "MapWindow 0x501", "MapWindow 0x505",
                                    "GetGeometry 0x100", "Flush"}));
    EXPECT_EQ(std::count_if(requests.begin(), requests.end(), [](const std::string& l) { return l.starts_with("MapWindow"); }),
              2);
    EXPECT_TRUE(logged("halvane::wm::selection: mapped 2 waiting window(s) unframed for the next manager"));
    EXPECT_TRUE(wm->clients.empty());

    // A restart hands over the same way; a plain quit does not.
    for (bool restart : {true, false}) {
        TearDown();
        SetUp();
        fake->events.push_back(x::MapRequestEvent{0x100, 0x501});
        wm->running = false;
        wm->restart = restart;
        ASSERT_TRUE(wm->run());
        requests = fake->requests();
        EXPECT_EQ(std::count(requests.begin(), requests.end(), "MapWindow 0x501"), restart ? 1 : 0) << restart;
    }
}

// On the way out each client moves to its frame's corner at the size it
// restores to, while the frames are still this manager's to move, before the
// redirect goes: the next manager frames it where it was.
TEST_F(WmRunTest, ARestartLeavesEachWindowWhereItsFrameIsAtTheSizeItRestoresTo) {
    x::Window w = fake->add_window({0, 24, 100, 50, 400, 300, 3});
    ASSERT_TRUE(wm->manage_window(w));
    ASSERT_TRUE(wm->set_maximized(w, true));
    x::Window frame = wm->group_of_window(w)->frame;
    ASSERT_NE(wm->group_of_window(w)->x, 100);
    fake->clear_log();
    wm->running = false;
    wm->restart = true;
    ASSERT_TRUE(wm->run());
    EXPECT_TRUE(in_order(fake->requests(), {
        "ConfigureWindow " + hex(frame) + " x=100 y=50",
        "ConfigureWindow " + hex(w) + " x=0 y=0 width=400 height=300 border_width=3",
        "ChangeWindowAttributes 0x100 event_mask=0x0",
        "GetGeometry 0x100",
    }));
}

TEST_F(WmRunTest, BrokenConnectionOrFlushEndsTheLoopWithAnError) {
    auto r = wm->run();  // nothing queued: the fake reports the connection gone
    ASSERT_FALSE(r);
    for (const auto& l : logs) EXPECT_EQ(l.find("quit requested"), std::string::npos);

    logs.clear();
    fake->events.push_back(x::MapRequestEvent{0x100, 0x555});
    fake->fail("Flush", FakeConn::broken("socket closed"));
    r = wm->run();
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message, "socket closed");
    EXPECT_TRUE(logged("halvane::wm: failed to flush X connection: socket closed"));
}

// Both keys are grabbed synchronously: the press freezes the keyboard until
// AllowEvents, also with Caps Lock and Num Lock on.
TEST_F(WmRunTest, ChordLeaderAndArgumentKeyReleaseTheFrozenKeyboard) {
    wm->chord_leader = KeyCombo{0x40, 53};
    wm->argument_key = KeyCombo{0x40, 30};
    for (uint8_t code : {53, 30}) {
        x::InputEvent press;
        press.kind = x::InputEvent::Kind::KeyPress;
        press.detail = code;
        press.state = 0x40 | 0x02 | 0x10;
        fake->events.push_back(press);
    }
    fake->events.push_back(x::SelectionClearEvent{0, wm->selection_window, wm->selection_atom});
    ASSERT_TRUE(wm->run());
    auto requests = fake->requests();
    EXPECT_EQ(std::count(requests.begin(), requests.end(), "AllowEvents mode=3 time=0"), 2);
}

// Click-to-focus grabs the pointer synchronously: a press that is not replayed
// leaves the pointer frozen for every client.
TEST_F(WmRunTest, ButtonPressIsReplayed) {
    x::InputEvent press;
    press.kind = x::InputEvent::Kind::ButtonPress;
    press.detail = 1;
    press.event = 0x555;
    fake->events.push_back(press);
    fake->events.push_back(x::SelectionClearEvent{0, wm->selection_window, wm->selection_atom});
    ASSERT_TRUE(wm->run());
    auto requests = fake->requests();
    EXPECT_EQ(std::count(requests.begin(), requests.end(), "AllowEvents mode=2 time=0"), 1);
}

TEST_F(WmRunTest, RestartKeyEndsTheLoopWithTheRestartFlag) {
    auto restart = Action::parse("restart");
    ASSERT_TRUE(restart);
    wm->keys.insert_or_assign(KeyCombo{0x41, 27}, *restart);  // Super+Shift
    x::InputEvent press;
    press.kind = x::InputEvent::Kind::KeyPress;
    press.detail = 27;
    press.state = 0x41 | 0x02 | 0x10;  // Caps Lock and Num Lock on
    fake->events.push_back(press);
    auto r = wm->run();
    ASSERT_TRUE(r) << r.error().message;
    EXPECT_TRUE(*r);
}

}  // namespace
}  // namespace halvane::wm
