// Slits against the recording fake: the slit windows, swallowing in slitlist
// order with the struts, releasing (also of a dock application that is gone
// already), moving dock applications, and slit keyboard focus.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "common/testing.h"
#include "log.h"
#include "support/fake_wm.h"
#include "support/trace.h"
#include "wm/wm.h"
#include "x/fake_conn.h"

namespace halvane::wm {
namespace {

namespace fs = std::filesystem;
using x::FakeConn;
using halvane::testing::count_prefix;
using halvane::testing::in_order;

// Exercises the manager's slits through the recording fake connection: each test builds slits from
// slit specs, maps dock applications into them and checks the exact requests, the slit layout and
// the manager's bookkeeping. The fixture supplies a keymap with Tab and Escape, a helper that
// makes a withdrawn client naming an icon window, and a map between icons and clients, because map
// requests name the client while the slit holds the icon. Expected geometries follow from a
// 1920x1080 root, with slits centred along their edge.
constexpr uint32_t XK_TAB = 0xff09, XK_ESCAPE = 0xff1b;
constexpr uint8_t TAB_CODE = 23, ESCAPE_CODE = 9;

class WmSlitsTest : public FakeWmTest {
protected:
    void SetUp() override {
        FakeWmTest::SetUp();
        // The mapping starts at keycode 8, so index code minus 8 holds each code's single keysym;
        // every other code stays unmapped.
        std::vector<uint32_t> syms(256 - 8, 0);
        syms[ESCAPE_CODE - 8] = XK_ESCAPE;
        syms[TAB_CODE - 8] = XK_TAB;
        wm->keymap = halvane::keys::Keymap::from_mapping(8, syms, 1);
    }
    // Clearing the log after creation leaves only the requests of the steps under test; an ASSERT
    // here aborts only this helper, not the calling test.
    void make_slits(std::vector<config::SlitSpec> specs) {
        wm->config.slits = std::move(specs);
        auto r = wm->create_slits();
        ASSERT_TRUE(r) << r.error().message;
        fake->clear_log();
    }
    // A dock application: a withdrawn client window naming an icon window of
    // the given size; the icon window is what the slit takes in.
    x::Window dockapp(std::string_view cls, uint16_t w, uint16_t h) {
        x::Window icon = fake->add_window({0, 24, 0, 0, w, h, 0});
        x::Window client = fake->add_window({0, 24, 0, 0, 1, 1, 0});
        // The hints name the icon window in their fifth slot, which is how the slit finds the
        // window it takes in.
        fake->set_property32(client, x::atom::WM_HINTS, x::atom::WM_HINTS, {2 | 8, 0, 0, 0, icon, 0, 0, 0, 0});
        // WM_CLASS holds the instance and class strings, each ended by a NUL; the explicit length
        // keeps the embedded NUL.
        fake->set_property8(client, x::atom::WM_CLASS, x::atom::STRING, std::string("inst\0", 5) + std::string(cls) + '\0');
        clients_of[icon] = client;
        return icon;
    }
    void map_request(x::Window icon) {
        // The request names the client, not the icon, so the icon is looked up in clients_of; at()
        // throws for an icon this fixture did not make.
        auto r = wm->handle_event(x::MapRequestEvent{FakeConn::ROOT, clients_of.at(icon)});
        ASSERT_TRUE(r) << r.error().message;
    }
    // Windows of slit i in their layout order, which is what the ordering expectations compare.
    std::vector<x::Window> slit_windows(size_t i) {
        std::vector<x::Window> out;
        for (const auto& d : wm->slits.at(i).dockapps) out.push_back(d.window);
        return out;
    }
    std::map<x::Window, x::Window> clients_of;
};

TEST_F(WmSlitsTest, SlitWindowsAreDockWindowsThatStayHidden) {
    // The first slit has a fixed size of 64 and the second takes its size from its dock
    // applications.
    wm->config.slits = {{config::SlitEdge::Bottom, 64}, {config::SlitEdge::Right, std::nullopt}};
    ASSERT_TRUE(wm->create_slits());
    ASSERT_EQ(wm->slits.size(), 2u);
    std::string s = hex(wm->slits[0].window);
    EXPECT_TRUE(in_order(fake->requests(), {
        "CreateWindow " + s + " parent=0x100 0,0 1x1 border=0 class=1 depth=0 visual=0x21 background_pixel=0x1a1a1a "
        "override_redirect=true event_mask=0x288004",
        "ChangeProperty Replace " + s + " _NET_WM_WINDOW_TYPE ATOM 32 [_NET_WM_WINDOW_TYPE_DOCK]",
        // presses over a dock application reach the manager through this grab
        "GrabButton " + s + " button=3 modifiers=0x8000 owner_events=false mask=0x4 pointer=Sync keyboard=Async",
        "CreateWindow " + hex(wm->slits[1].window),
    }));
    // No slit is mapped until a dock application arrives.
    EXPECT_EQ(count_prefix(fake->requests(), "MapWindow"), 0u);
    EXPECT_EQ(wm->slits[0].size, 64);
    EXPECT_EQ(wm->slits[0].edge, config::SlitEdge::Bottom);
    // Before any dock application the slit keeps its 1x1 creation rect while its configured size
    // stays 64.
    EXPECT_EQ(wm->slits[0].rect, (Rect{0, 0, 1, 1}));
    EXPECT_FALSE(wm->slits[0].mapped);
}

TEST_F(WmSlitsTest, SwallowsInSlitlistOrderAndReservesTheEdge) {
    // Slit 0 is on Top and slit 1 on Bottom with size 64; both rules send their classes to slit 1,
    // so the Top slit stays empty.
    make_slits({{config::SlitEdge::Top, std::nullopt}, {config::SlitEdge::Bottom, 64}});
    wm->config.slitlist = {"WMClock", "DockApp"};
    wm->config.slit_rules = {{"WMClock", {1}}, {"DockApp", {1}}};
    x::Window cpu = dockapp("DockApp", 58, 58);
    x::Window clock = dockapp("WMClock", 54, 57);
    map_request(cpu);
    std::string slit = hex(wm->slits[1].window), c = hex(cpu);
    // The 58-wide icon centred on 1920 gives x=(1920-58)/2=931, y=1080-64=1016, and the icon sits
    // (64-58)/2=3 down in the slit; the bottom strut spans 931 to 931+58=989.
    EXPECT_TRUE(in_order(fake->requests(), {
        "GetGeometry " + c,
        "ChangeSaveSet Insert " + c,
        "ReparentWindow " + c + " parent=" + slit + " 0,0",
        "MapWindow " + c,
        // On top of the manager's frames before it shows.
        "ConfigureWindow " + slit + " x=931 y=1016 width=58 height=64 sibling=" + hex(wm->stack_ceiling) +
            " stack_mode=1",
        "ConfigureWindow " + c + " x=0 y=3",
        "MapWindow " + slit,
        "ChangeProperty Replace " + slit + " _NET_WM_STRUT_PARTIAL CARDINAL 32 [0, 0, 0, 64, 0, 0, 0, 0, 0, 0, 931, 989]",
        "ChangeProperty Replace " + slit + " _NET_WM_STRUT CARDINAL 32 [0, 0, 0, 64]",
    }));
    EXPECT_TRUE(logged(fmt::format("swallowed dockapp {} into slit 1 (58x58)", c)));

    map_request(clock);
    // The clock arrives second yet goes first because the slitlist names it first.
    EXPECT_EQ(slit_windows(1), (std::vector<x::Window>{clock, cpu})) << "the slitlist puts the clock first";
    // Widths add up to 54+58=112, centred at (1920-112)/2=904; the height stays at the fixed 64.
    EXPECT_EQ(wm->slits[1].rect, (Rect{904, 1016, 112, 64}));
    EXPECT_TRUE(wm->slits[1].mapped);
    EXPECT_FALSE(wm->slits[0].mapped);
    EXPECT_EQ(wm->dockapp_slits.at(clock), 1u);
    EXPECT_TRUE(wm->clients.empty()) << "neither the client windows nor their icons are framed";
    // The managed windows' work area ends at the slit's edge.
    EXPECT_EQ(wm->work_area_at(10, 10).h + wm->work_area_at(10, 10).y, 1016 - wm->config.snap.gap);

    // A second map request of the same application changes nothing.
    fake->clear_log();
    map_request(clock);
    EXPECT_EQ(count_prefix(fake->requests(), "ReparentWindow"), 0u);
}

// The event loop's round-trip rule holds for dock applications too: the
// batch's reads answer the dock test, the slit request and the geometry,
// and the maps the swallowing causes read nothing.
TEST_F(WmSlitsTest, ABatchOfDockApplicationsWaitsOnTheServerOnce) {
    // One Right slit with no rules, so both windows go there whatever else they ask.
    make_slits({{config::SlitEdge::Right, std::nullopt}});
    std::vector<x::Window> docks;
    for (uint16_t size : {64, 48}) {
        x::Window w = fake->add_window({0, 24, 0, 0, size, size, 0});
        // No icon window is named here, so each client window is itself the dock window the slit
        // takes in.
        fake->set_property32(w, x::atom::WM_HINTS, x::atom::WM_HINTS, {2, 0, 0, 0, 0, 0, 0, 0, 0});
        fake->set_property8(w, x::atom::WM_CLASS, x::atom::STRING, std::string_view("app\0App\0", 8));
        fake->events.push_back(x::MapRequestEvent{FakeConn::ROOT, w});
        docks.push_back(w);
    }
    // docks[1] asks for slit 0 through the slit property; that read must be part of the single
    // round trip too.
    fake->set_property32(docks[1], wm->atoms.HALVANE_SLIT, x::atom::CARDINAL, {0});
    fake->clear_log();
    uint64_t before = fake->round_trips();
    ASSERT_TRUE(wm->run_batch());
    EXPECT_EQ(slit_windows(0), docks);
    // All reads of the batch for both windows are answered by one wait on the server.
    EXPECT_EQ(fake->round_trips() - before, 1u);
    std::vector<std::string> trace = fake->trace();
    // Everything after the first await must be free of GetProperty and GetGeometry, i.e. no read
    // was sent late.
    auto first_await = std::find_if(trace.begin(), trace.end(), [](const std::string& l) { return l.starts_with("await "); });
    EXPECT_EQ(std::find_if(first_await, trace.end(), [](const std::string& l) {
                  return l.starts_with("GetProperty ") || l.starts_with("GetGeometry ");
              }),
              trace.end())
        << "a read went out after the first wait";

    // The map notifications that swallowing causes, for the slit on the root and for each dock
    // window in the slit, must cost no round trip.
    fake->events.push_back(x::MapNotifyEvent{FakeConn::ROOT, wm->slits[0].window, true});
    for (x::Window w : docks) fake->events.push_back(x::MapNotifyEvent{wm->slits[0].window, w, false});
    fake->clear_log();
    before = fake->round_trips();
    ASSERT_TRUE(wm->run_batch());
    EXPECT_EQ(fake->round_trips() - before, 0u);
    EXPECT_EQ(count_prefix(fake->requests(), "GetProperty"), 0u);
}

// Under the window lock every shown slit lies under a shield, kept in step
// with its layout.
TEST_F(WmSlitsTest, TheLockShieldsEachShownSlit) {
    // A Bottom slit of size 64 and a managed, focused window before locking.
    make_slits({{config::SlitEdge::Bottom, 64}});
    x::Window term = managed();
    ASSERT_TRUE(wm->focus_window(term, FocusCause::Activation));
    ASSERT_TRUE(wm->toggle_lock());
    ASSERT_TRUE(wm->lock->shields.empty()) << "no slit is shown yet";
    x::Window a = dockapp("A", 48, 48);
    fake->clear_log();
    map_request(a);
    ASSERT_EQ(wm->lock->shields.size(), 1u);
    std::string slit = hex(wm->slits[0].window), shield = hex(wm->lock->shields[0]);
    // The shield takes the slit's rect, (1920-48)/2=936 by 1016, 48x64, and is stacked with its
    // own mode under the same ceiling window as the slit before it is mapped.
    EXPECT_TRUE(in_order(fake->requests(), {
        "ConfigureWindow " + slit + " x=936 y=1016 width=48 height=64 sibling=" + hex(wm->stack_ceiling) +
            " stack_mode=1",
        "ConfigureWindow " + shield + " x=936 y=1016 width=48 height=64 sibling=" + hex(wm->stack_ceiling) +
            " stack_mode=0",
        "MapWindow " + shield,
    }));

    // Destroying the only dock application hides the slit, so its shield goes with a single
    // DestroyWindow.
    ASSERT_TRUE(wm->handle_event(x::DestroyNotifyEvent{wm->slits[0].window, a}));
    EXPECT_TRUE(wm->lock->shields.empty());
    EXPECT_EQ(count_prefix(fake->requests(), "DestroyWindow " + shield), 1u);
}

TEST_F(WmSlitsTest, SlitRequestAndVanishedAndSlitlessDockApplications) {
    make_slits({{config::SlitEdge::Top, std::nullopt}, {config::SlitEdge::Right, std::nullopt}});
    x::Window asks = dockapp("A", 10, 10);
    // Slit 9 does not exist among the two slits, so the request falls back to index 1.
    fake->set_property32(clients_of[asks], wm->atoms.HALVANE_SLIT, x::atom::CARDINAL, {9});
    map_request(asks);
    EXPECT_EQ(wm->dockapp_slits.at(asks), 1u) << "a request beyond the slits is clamped to the last";
    x::Window plain = dockapp("B", 10, 10);
    map_request(plain);
    // Without a request or rule, B lands in slit 1, the first slit on the Right edge.
    EXPECT_EQ(wm->dockapp_slits.at(plain), 1u) << "the first Right slit";

    // The dock window is gone before its geometry is known: nothing, no log.
    x::Window gone = dockapp("C", 10, 10);
    // Only the icon is erased; the client still names it, so the map request reaches a dock window
    // the fake no longer has.
    fake->windows.erase(gone);
    log_lines.clear();
    fake->clear_log();
    map_request(gone);
    EXPECT_FALSE(wm->dockapp_slits.contains(gone));
    EXPECT_EQ(count_prefix(fake->requests(), "ChangeSaveSet"), 0u);
    // At most one log line may appear, and it must mention the map request.
    EXPECT_TRUE(log_lines.empty() || log_lines.back().find("map request") != std::string::npos);

    // Without slits a dock application is an ordinary window.
    wm->slits.clear();
    x::Window lone = fake->add_window({0, 24, 10, 10, 64, 64, 0});
    fake->set_property32(lone, x::atom::WM_HINTS, x::atom::WM_HINTS, {2, 0, 0});
    ASSERT_TRUE(wm->handle_event(x::MapRequestEvent{FakeConn::ROOT, lone}));
    EXPECT_TRUE(wm->clients.contains(lone));
}

TEST_F(WmSlitsTest, ReleasingRelayoutsWithoutWaitingForTheSaveSet) {
    make_slits({{config::SlitEdge::Right, std::nullopt}});
    x::Window a = dockapp("A", 64, 64), b = dockapp("B", 48, 48);
    map_request(a);
    map_request(b);
    x::Window slit = wm->slits[0].window;

    // The reparenting's unmap on the root and an expected unmap are not departures.
    ASSERT_TRUE(wm->handle_event(x::UnmapNotifyEvent{FakeConn::ROOT, a}));
    // A pending expected unmap is taken out of the set by the one unmap it stands for.
    wm->expected_dockapp_unmaps.insert(a);
    ASSERT_TRUE(wm->handle_event(x::UnmapNotifyEvent{slit, a}));
    EXPECT_TRUE(wm->dockapp_slits.contains(a));
    EXPECT_FALSE(wm->expected_dockapp_unmaps.contains(a));

    // A dock application that exited: destroyed before its unmap is handled.
    fake->windows.erase(a);
    fake->clear_log();
    // Once the window is gone from the fake, an unmap from the slit counts as a departure.
    ASSERT_TRUE(wm->handle_event(x::UnmapNotifyEvent{slit, a}));
    EXPECT_FALSE(wm->dockapp_slits.contains(a));
    EXPECT_EQ(slit_windows(0), (std::vector<x::Window>{b}));
    auto trace = fake->trace();
    // b alone is 48x48 at the right edge: x=1920-48=1872, y=(1080-48)/2=516.
    EXPECT_TRUE(in_order(trace, {"ChangeSaveSet Delete " + hex(a), "ConfigureWindow " + hex(slit) + " x=1872 y=516 width=48 height=48"}));
    // The save-set deletion is sent without an await, so the relayout follows at once.
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "await ChangeSaveSet"), 0) << "nothing waits on the save-set";
    EXPECT_TRUE(logged(fmt::format("removed dockapp {} from slit 0", hex(a))));
    // Its DestroyNotify that follows finds nothing more to do.
    ASSERT_TRUE(wm->handle_event(x::DestroyNotifyEvent{slit, a}));

    // The last one leaves: the slit hides and its struts go, awaited.
    fake->clear_log();
    // Removing the last dock application unmaps the slit, then deletes both strut properties,
    // awaiting each deletion in turn.
    ASSERT_TRUE(wm->handle_event(x::DestroyNotifyEvent{slit, b}));
    EXPECT_TRUE(in_order(fake->trace(), {"UnmapWindow " + hex(slit), "DeleteProperty " + hex(slit) + " _NET_WM_STRUT_PARTIAL",
                                         "await DeleteProperty", "DeleteProperty " + hex(slit) + " _NET_WM_STRUT",
                                         "await DeleteProperty"}));
    EXPECT_FALSE(wm->slits[0].mapped);
    EXPECT_TRUE(wm->dockapp_slits.empty());

    // The next arrival shows it again at its own size.
    x::Window c = dockapp("C", 32, 32);
    map_request(c);
    EXPECT_TRUE(wm->slits[0].mapped);
    // The slit takes the new icon's own 32x32, at x=1920-32=1888, y=(1080-32)/2=524.
    EXPECT_EQ(wm->slits[0].rect, (Rect{1888, 524, 32, 32}));
}

TEST_F(WmSlitsTest, SendingBetweenSlitsAndPuttingBackWhenItFails) {
    make_slits({{config::SlitEdge::Top, std::nullopt}, {config::SlitEdge::Right, std::nullopt}});
    // All three go to the Right slit 1 by default; the slitlist orders B before A and puts the
    // unlisted C last.
    wm->config.slitlist = {"B", "A"};
    x::Window a = dockapp("A", 20, 20), b = dockapp("B", 20, 20), c = dockapp("C", 20, 20);
    for (x::Window w : {a, b, c}) map_request(w);
    ASSERT_EQ(slit_windows(1), (std::vector<x::Window>{b, a, c}));

    // The reparenting cannot be sent: the application stays where it was.
    fake->fail("ReparentWindow", FakeConn::not_sent());
    EXPECT_FALSE(wm->send_dockapp(0, a));
    fake->clear_failures();
    EXPECT_EQ(slit_windows(1), (std::vector<x::Window>{b, a, c}));
    EXPECT_EQ(wm->dockapp_slits.at(a), 1u);
    EXPECT_FALSE(wm->expected_dockapp_unmaps.contains(a));
    fake->fail("MapWindow", FakeConn::not_sent());
    EXPECT_FALSE(wm->send_dockapp(0, c));
    fake->clear_failures();
    EXPECT_EQ(slit_windows(1), (std::vector<x::Window>{b, a, c}));

    // To the slit it is in, or to none: nothing.
    fake->clear_log();
    // Sending to the slit it is already in, or to a slit index past the last, succeeds with no
    // request at all.
    EXPECT_TRUE(wm->send_dockapp(1, a));
    EXPECT_TRUE(wm->send_dockapp(5, a));
    EXPECT_TRUE(fake->requests().empty());

    // a goes before c in slit 0 because the slitlist names A and not C.
    ASSERT_TRUE(wm->send_dockapp(0, c));
    ASSERT_TRUE(wm->send_dockapp(0, a));
    EXPECT_EQ(slit_windows(0), (std::vector<x::Window>{a, c})) << "placed by the slitlist in the new slit";
    EXPECT_EQ(slit_windows(1), (std::vector<x::Window>{b}));
    EXPECT_EQ(wm->dockapp_slits.at(a), 0u);
    EXPECT_TRUE(wm->slits[0].mapped);
    EXPECT_TRUE(logged(fmt::format("sent dockapp {} from slit 1 to slit 0", hex(a))));
    // The unmap the move causes in the old slit is absorbed once.
    ASSERT_TRUE(wm->handle_event(x::UnmapNotifyEvent{wm->slits[1].window, a}));
    EXPECT_EQ(wm->dockapp_slits.at(a), 0u);
}

TEST_F(WmSlitsTest, MovingAlongTheSlitSavesTheOrderKeepingTheComments) {
    fs::path slitlist = dir / "halvane" / "slitlist";
    fs::create_directories(slitlist.parent_path());
    // The saved file starts with a comment block and a blank line, and has a further comment
    // between entries.
    halvane::testing::write_bytes(slitlist, "# dock order\n\n# one class a line\nZ\nA\n# later comment\nB\n");
    make_slits({{config::SlitEdge::Right, std::nullopt}, {config::SlitEdge::Left, std::nullopt}});
    wm->config.slitlist = {"Z", "A", "B"};
    // Z's rule sends it to the Left slit 1, so slit 0 holds only A and B.
    wm->config.slit_rules = {{"Z", {1}}};
    x::Window z = dockapp("Z", 10, 10), a = dockapp("A", 10, 10), b = dockapp("B", 10, 10);
    for (x::Window w : {z, a, b}) map_request(w);
    ASSERT_EQ(slit_windows(0), (std::vector<x::Window>{a, b}));

    // The first cannot go up, the last cannot go down: no file is written.
    EXPECT_TRUE(wm->move_dockapp(0, a, true));
    EXPECT_TRUE(wm->move_dockapp(0, b, false));
    EXPECT_TRUE(wm->move_dockapp(0, z, false)) << "not in that slit";
    EXPECT_EQ(halvane::testing::read_bytes(slitlist), "# dock order\n\n# one class a line\nZ\nA\n# later comment\nB\n");

    fake->clear_log();
    ASSERT_TRUE(wm->move_dockapp(0, a, false));
    EXPECT_EQ(slit_windows(0), (std::vector<x::Window>{b, a}));
    EXPECT_EQ(count_prefix(fake->requests(), "ConfigureWindow " + hex(a)), 1u) << "laid out again";
    // The rewrite keeps the leading comment block, drops the comment that sat between entries, and
    // lists the classes in the new order with Z, which is not in slit 0, after them.
    EXPECT_EQ(halvane::testing::read_bytes(slitlist), "# dock order\n\n# one class a line\nB\nA\nZ\n");
    EXPECT_EQ(wm->config.slitlist, (std::vector<std::string>{"B", "A", "Z"}));

    // Saving fails: a warning, and the new order still places later arrivals.
    fs::remove(slitlist);
    fs::create_directory(slitlist);
    ASSERT_TRUE(wm->move_dockapp(0, a, true));
    EXPECT_TRUE(std::any_of(log_lines.begin(), log_lines.end(), [](const std::string& l) {
        return l.starts_with("could not save slitlist order: ");
    }));
    EXPECT_EQ(wm->config.slitlist, (std::vector<std::string>{"A", "B", "Z"}));
}

TEST_F(WmSlitsTest, MenuButtonOnASlitOpensTheSlitMenuForTheApplicationUnderIt) {
    make_slits({{config::SlitEdge::Bottom, std::nullopt}, {config::SlitEdge::Right, std::nullopt}});
    // Both rules send A and B to the Bottom slit 0, 128 wide side by side.
    wm->config.slit_rules = {{"A", {0}}, {"B", {0}}};
    wm->menu_window = fake->add_window({0, 24, 0, 0, 1, 1, 0});
    x::Window a = dockapp("A", 64, 64), b = dockapp("B", 64, 64);
    map_request(a);
    map_request(b);
    x::Window slit = wm->slits[0].window;
    // Event coordinates are relative to the slit; x=10 falls on the first 64-wide icon, x=70 on
    // the second and x=200 beyond both.
    auto press = [&](uint8_t button, int16_t x) {
        x::InputEvent ev;
        ev.kind = x::InputEvent::Kind::ButtonPress;
        ev.detail = button;
        ev.root = FakeConn::ROOT;
        ev.event = slit;
        ev.event_x = x;
        ev.event_y = 30;
        ev.root_x = int16_t(wm->slits[0].rect.x + x);
        ev.root_y = int16_t(wm->slits[0].rect.y + 30);
        return wm->handle_event(ev);
    };
    fake->clear_log();
    // A press with button 1 opens no menu; the grabbed press is released back so the application
    // receives it.
    ASSERT_TRUE(press(1, 10));
    EXPECT_FALSE(wm->menu) << "only the menu button opens it";
    EXPECT_EQ(fake->requests().back(), "AllowEvents mode=2 time=0") << "replayed to the application";

    ASSERT_TRUE(press(3, 70));
    ASSERT_TRUE(wm->menu);
    std::vector<std::string> labels;
    for (const auto& r : wm->menu->rows) labels.push_back(r.label);
    // B is last, so only moving up is offered; the send row names the other slit, numbered from 1,
    // and the bullet marks the slit's current edge.
    EXPECT_EQ(labels, (std::vector<std::string>{"Move B Up", "Send B to slit 2", "  Top", "• Bottom", "  Left",
                                                "  Right"}));
    // Row 0, Move B Up, swaps the order to b, a and closes the menu.
    ASSERT_TRUE(wm->activate_menu_row(0, 0, 0, false));
    EXPECT_FALSE(wm->menu);
    EXPECT_EQ(slit_windows(0), (std::vector<x::Window>{b, a}));

    // After the swap, x=10 lies over b, so row 1 sends B to slit index 1.
    ASSERT_TRUE(press(3, 10));
    ASSERT_TRUE(wm->menu);
    ASSERT_TRUE(wm->activate_menu_row(1, 0, 0, false)) << "Send B to slit 2";
    EXPECT_EQ(slit_windows(1), (std::vector<x::Window>{b}));

    // Where no application sits, only the edges; "Top" moves the slit.
    ASSERT_TRUE(press(3, 200));
    ASSERT_TRUE(wm->menu);
    EXPECT_EQ(wm->menu->rows.size(), 4u);
    ASSERT_TRUE(wm->activate_menu_row(0, 0, 0, false));
    EXPECT_EQ(wm->slits[0].edge, config::SlitEdge::Top);
    EXPECT_EQ(wm->slits[0].rect.y, 0);
}

TEST_F(WmSlitsTest, EdgeFromTheMenuMovesTheSlitAndItsStruts) {
    make_slits({{config::SlitEdge::Right, std::nullopt}});
    x::Window a = dockapp("A", 40, 30);
    map_request(a);
    fake->clear_log();
    ASSERT_TRUE(wm->set_slit_edge(0, config::SlitEdge::Top));
    std::string s = hex(wm->slits[0].window);
    // The 40x30 icon on Top lies at x=(1920-40)/2=940 with height 30; the strut reserves 30 at the
    // top from 940 to 980.
    EXPECT_TRUE(in_order(fake->requests(), {"ConfigureWindow " + s + " x=940 y=0 width=40 height=30",
                                            "ChangeProperty Replace " + s + " _NET_WM_STRUT_PARTIAL CARDINAL 32 "
                                            "[0, 0, 30, 0, 0, 0, 0, 0, 940, 980, 0, 0]"}));
    // An index past the last slit still reports success.
    EXPECT_TRUE(wm->set_slit_edge(3, config::SlitEdge::Left));

    // A monitor change lays it out on the new slit monitor.
    wm->monitors = {{"left", 0, 0, 1280, 1024, false}, {"main", 1280, 0, 1920, 1080, true}};
    ASSERT_TRUE(wm->relayout_slits(false));
    EXPECT_EQ(wm->slits[0].rect, (Rect{2220, 0, 40, 30}));
}

// Reconfigure: the existing slit takes its new edge and size and re-sorts by
// the new slitlist; a slit added to the list waits for the next start.
TEST_F(WmSlitsTest, ReconfigureMovesAndReordersTheSlitButAddsNone) {
    make_slits({{config::SlitEdge::Right, std::nullopt}});
    x::Window a = dockapp("A", 40, 30);
    x::Window b = dockapp("B", 40, 30);
    map_request(a);
    map_request(b);
    ASSERT_EQ(slit_windows(0), (std::vector<x::Window>{a, b}));
    // The new config has two slits, but only the first one, which exists, is changed; the second
    // is not created by reconfigure.
    halvane::testing::write_bytes(dir / "halvane" / "config.toml",
                                  "[[slit]]\nedge = \"top\"\nsize = 40\n\n[[slit]]\nedge = \"left\"\n");
    halvane::testing::write_bytes(dir / "halvane" / "slitlist", "B\nA\n");
    ASSERT_TRUE(wm->reconfigure());
    ASSERT_EQ(wm->slits.size(), 1u);
    EXPECT_EQ(wm->slits[0].edge, config::SlitEdge::Top);
    EXPECT_EQ(wm->slits[0].size, 40);
    EXPECT_EQ(slit_windows(0), (std::vector<x::Window>{b, a}));
    // Two 40-wide icons give 80 wide, centred at (1920-80)/2=920, and height 40 from the
    // configured size.
    EXPECT_EQ(wm->slits[0].rect, (Rect{920, 0, 80, 40}));
    // The Top strut of 40 plus the snap gap is where the work area now starts.
    EXPECT_EQ(wm->work_area_at(10, 500).y, 40 + wm->config.snap.gap);
}

TEST_F(WmSlitsTest, SlitFocusLendsTheKeyboardAndGivesItBack) {
    make_slits({{config::SlitEdge::Top, std::nullopt}, {config::SlitEdge::Right, std::nullopt}});
    x::Window term = fake->add_window({0, 24, 100, 100, 400, 300, 0});
    // Managing the window gives it focus; that focus is what slit focus saves and gives back
    // later.
    ASSERT_TRUE(wm->manage_window(term));
    ASSERT_EQ(wm->focused, term);
    x::Window a = dockapp("A", 20, 20), b = dockapp("B", 20, 20);
    map_request(a);
    map_request(b);
    fake->clear_log();

    // From no slit focus, next skips the empty Top slit 0 and lands on a, the first dock
    // application of slit 1.
    ASSERT_TRUE(wm->focus_slit(SlitTarget::next()));
    EXPECT_TRUE(wm->slit_focus.on);
    EXPECT_EQ(wm->slit_focus.dockapp, a);
    EXPECT_EQ(wm->slit_focus.saved_focus, term);
    EXPECT_FALSE(wm->focused);
    // Escape is grabbed on the root before the focus is parked and then handed to a; while slit
    // focus holds, no managed window counts as focused.
    EXPECT_TRUE(in_order(fake->requests(), {"GrabKey 0x100 key=9 modifiers=0x0", "SetInputFocus " + hex(wm->focus_park),
                                            "SetInputFocus " + hex(a) + " revert_to=2", "Flush"}));
    // Escape is grabbed four times and Tab eight, the extra four with Shift; the ungrab later
    // counts 4+8=12.
    EXPECT_EQ(count_prefix(fake->requests(), "GrabKey 0x100 key=9 "), 4u);
    EXPECT_EQ(count_prefix(fake->requests(), "GrabKey 0x100 key=23 "), 8u) << "Tab, also with Shift";
    EXPECT_TRUE(logged(fmt::format("slit focus: slit 1 dockapp {}", hex(a))));

    // Stepping keeps the saved focus and grabs nothing again.
    fake->clear_log();
    // Two steps pass from a to b and wrap back to a, with no new grabs since slit focus is already
    // on.
    ASSERT_TRUE(wm->focus_slit(SlitTarget::next()));
    ASSERT_TRUE(wm->focus_slit(SlitTarget::next()));
    EXPECT_EQ(wm->slit_focus.dockapp, a) << "wraps";
    EXPECT_EQ(wm->slit_focus.saved_focus, term);
    EXPECT_EQ(count_prefix(fake->requests(), "GrabKey"), 0u);
    ASSERT_TRUE(wm->focus_slit(SlitTarget::at(0)));
    EXPECT_EQ(wm->slit_focus.dockapp, a) << "an empty slit changes nothing";

    // Escape: the keys are let go and the saved window has the focus again.
    fake->clear_log();
    ASSERT_TRUE(wm->end_slit_focus(true));
    EXPECT_FALSE(wm->slit_focus.on);
    EXPECT_EQ(wm->focused, term);
    EXPECT_EQ(count_prefix(fake->requests(), "UngrabKey 0x100"), 12u);
    EXPECT_TRUE(logged("slit focus ended (refocus=true)"));

    // Focus given to a window ends it without refocusing; so does the
    // release of the focused dock application, which refocuses.
    ASSERT_TRUE(wm->focus_slit(SlitTarget::prev()));
    EXPECT_EQ(wm->slit_focus.dockapp, b);
    ASSERT_TRUE(wm->focus_window(term, FocusCause::Activation));
    EXPECT_FALSE(wm->slit_focus.on);
    // Targeting the Right edge focuses a in slit 1; its destruction then ends slit focus and gives
    // the keyboard back to term.
    ASSERT_TRUE(wm->focus_slit(SlitTarget::on(config::SlitEdge::Right)));
    ASSERT_TRUE(wm->handle_event(x::DestroyNotifyEvent{wm->slits[1].window, a}));
    EXPECT_FALSE(wm->slit_focus.on);
    EXPECT_EQ(wm->focused, term);

    // A failed grab on entry leaves slit focus off.
    fake->fail("GrabKey", FakeConn::not_sent());
    EXPECT_FALSE(wm->focus_slit(SlitTarget::next()));
    EXPECT_FALSE(wm->slit_focus.on);
}

}  // namespace
}  // namespace halvane::wm
