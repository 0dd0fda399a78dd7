// The manager's place in the root's stack, against the recording fake: every
// restack it sends names a window of its own as the sibling, so nothing of it
// ever lands above a window another client keeps over it (a screen locker),
// and no window of its own is shown before it has its place.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <regex>
#include <set>

#include "log.h"
#include "support/fake_wm.h"
#include "wm/wm.h"
#include "x/fake_conn.h"

namespace halvane::wm {
namespace {

namespace fs = std::filesystem;
using x::FakeConn;

class WmStackingTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the trailing XXXXXX of the buffer in place, so it needs the writable
        // `tmpl.data()` rather than a temporary string, and the directory it creates is the one
        // later removed in TearDown.
        std::string tmpl = (fs::temp_directory_path() / "wm-stacking-XXXXXX").string();
        dir = ::mkdtemp(tmpl.data());
        ::setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
        // Log lines are dropped so test output holds only failures.
        log::set_sink([](log::Level, std::string_view, std::string_view) {});
        auto c = std::make_unique<FakeConn>();
        // The raw pointer is taken before the connection is moved into the manager; it stays valid
        // only as long as `wm` owns the connection.
        fake = c.get();
        auto created = Wm::create_with(std::move(c));
        ASSERT_TRUE(created) << created.error().message;
        wm = std::move(*created);
        wm->restarted = true;  // no startup script
        wm->title_interval = std::chrono::milliseconds(0);
        // Requests sent while the manager was being created are dropped, so the log starts with
        // what the test itself causes.
        fake->clear_log();
    }
    void TearDown() override {
        // The manager, and the fake it owns, is destroyed first; after that the sink is reset and
        // the directory removed.
        wm.reset();
        log::set_sink({});
        fs::remove_all(dir);
    }
    // A client asks to be shown; `type` and `state` name an atom of its
    // window type and state when given.
    x::Window map(std::string_view type = {}, std::string_view state = {}, int16_t x = 100) {
        // Windows made here differ only by `x`, passed as the third field, so callers can place
        // them apart.
        x::Window w = fake->add_window({0, 24, x, 100, 300, 200, 0});
        // Each property is a 32-bit ATOM list holding exactly one atom.
        if (!type.empty()) fake->set_property32(w, fake->atom("_NET_WM_WINDOW_TYPE"), x::atom::ATOM, {fake->atom(type)});
        if (!state.empty()) fake->set_property32(w, fake->atom("_NET_WM_STATE"), x::atom::ATOM, {fake->atom(state)});
        auto r = wm->handle_event(x::MapRequestEvent{FakeConn::ROOT, w});
        EXPECT_TRUE(r) << r.error().message;
        // The batch is ended after each request, so whatever the request left pending is finished
        // before the caller looks at the log.
        auto e = wm->end_batch();
        EXPECT_TRUE(e) << e.error().message;
        return w;
    }
    // A dock application: withdrawn, naming an icon window for the slit.
    void dock() {
        x::Window icon = fake->add_window({0, 24, 0, 0, 48, 48, 0});
        x::Window client = fake->add_window({0, 24, 0, 0, 1, 1, 0});
        // By ICCCM WM_HINTS layout, the flags 2|8 mark the state and icon-window fields as set;
        // the state field is 0 (Withdrawn) and the fifth field names `icon`.
        fake->set_property32(client, x::atom::WM_HINTS, x::atom::WM_HINTS, {2 | 8, 0, 0, 0, icon, 0, 0, 0, 0});
        auto r = wm->handle_event(x::MapRequestEvent{FakeConn::ROOT, client});
        EXPECT_TRUE(r) << r.error().message;
    }

    fs::path dir;
    FakeConn* fake = nullptr;
    std::unique_ptr<Wm> wm;
};

// Formats lowercase hex with a 0x prefix to match the regex captures from the log, e.g. 255
// becomes "0xff".
std::string hex_of(uint32_t v) { return fmt::format("0x{:x}", v); }

TEST_F(WmStackingTest, EveryRestackNamesAWindowOfItsOwnAndNothingShowsBeforeItHasItsPlace) {
    // The set-up's timestamp: the owner window's zero-length append.
    fake->events.push_back(x::PropertyNotifyEvent{*fake->generate_id() + 1, x::atom::WM_NAME, 42, 0});
    x::Window a = 0, b = 0, kept = 0, dialog = 0;
    // The error text is read only when the result failed, since `error()` belongs to the failed
    // case.
    auto ok = [](Result<void> r) { EXPECT_TRUE(r) << (r ? "" : r.error().message); };
    // The steps run in this order because later ones use windows set by earlier ones (`a`, `b`,
    // `kept`); each step's name labels any failure through SCOPED_TRACE.
    const std::vector<std::pair<std::string, std::function<void()>>> steps = {
        {"set-up", [&] { ok(wm->setup(false)); }},
        {"a new window", [&] { a = map(); }},
        {"a window kept above", [&] { kept = map({}, "_NET_WM_STATE_ABOVE", 300); }},
        {"its dialog", [&] {
             dialog = fake->add_window({0, 24, 350, 150, 200, 100, 0});
             fake->set_property32(dialog, x::atom::WM_TRANSIENT_FOR, x::atom::WINDOW, {kept});
             ok(wm->handle_event(x::MapRequestEvent{FakeConn::ROOT, dialog}));
         }},
        {"a window opened under the one kept above", [&] { b = map({}, {}, 500); }},
        {"a desktop window", [&] { map("_NET_WM_WINDOW_TYPE_DESKTOP"); }},
        {"keep below", [&] { ok(wm->set_keep_below(b, true)); }},
        {"raise", [&] { ok(wm->raise_group(b)); }},
        {"lower", [&] {
             config::MouseAction lower;
             lower.kind = config::MouseAction::Kind::Lower;
             ok(wm->execute_mouse_action(lower, a, 0, 0));
         }},
        {"cycle", [&] { ok(wm->cycle_windows(true, false)); }},
        {"fullscreen", [&] { ok(wm->set_fullscreen(a, true)); }},
        {"activate", [&] { ok(wm->activate_window(b)); }},
        {"desktop switch and back", [&] {
             ok(wm->switch_desktop(1));
             ok(wm->switch_desktop(0));
         }},
        {"a tab detached into a frame of its own", [&] {
             // `c` becomes a tab in `a`'s frame and is then split off, so the new frame made for
             // it must also take its place by a sibling of the manager's own.
             x::Window c = map({}, {}, 700);
             ok(wm->merge_window_into(c, a));
             ok(wm->detach_window(c));
         }},
        {"a dock application in a slit", [&] { dock(); }},
        {"the pager redrawn", [&] { ok(wm->redraw_pager()); }},
        {"the banner", [&] { ok(wm->show_banner("notice")); }},
        {"a menu", [&] {
             ok(wm->open_menu({{"One", std::nullopt, MenuAction::nothing()}}, {}, 10, 10));
             EXPECT_TRUE(wm->close_menu());
         }},
        {"the size readout", [&] { ok(wm->show_size_readout(a, Rect{100, 100, 300, 200})); }},
        {"the window lock", [&] { ok(wm->toggle_lock()); }},
        {"the windows handed back, with one still waiting to be shown", [&] {
             fake->events.push_back(x::MapRequestEvent{FakeConn::ROOT, fake->add_window()});
             ok(wm->release_held_windows());
         }},
    };

    const std::regex create(R"(^CreateWindow (0x[0-9a-f]+) )");
    const std::regex restack(R"(^ConfigureWindow (0x[0-9a-f]+) .*stack_mode=)");
    const std::regex sibling(R"( sibling=(0x[0-9a-f]+))");
    const std::regex mapped(R"(^MapWindow (0x[0-9a-f]+)$)");
    // `own` holds the ids the manager created; `placed` holds those that have been restacked at
    // least once.
    std::set<std::string> own, placed;
    size_t seen = 0;
    for (const auto& [name, step] : steps) {
        SCOPED_TRACE(name);
        step();
        // The whole log is read after each step, but the loop starts at `seen`, so each request is
        // checked exactly once.
        const std::vector<std::string> requests = fake->requests();
        for (size_t i = seen; i < requests.size(); ++i) {
            const std::string& line = requests[i];
            std::smatch m;
            // Creation is recorded before the restack check, so a window created and restacked
            // within one step already counts as the manager's own.
            if (std::regex_search(line, m, create)) own.insert(m[1]);
            if (std::regex_search(line, m, restack)) {
                const std::string target = m[1];
                std::smatch s;
                if (std::regex_search(line, s, sibling)) {
                    EXPECT_TRUE(own.contains(s[1])) << line;
                    // A window restacked relative to itself would fail the same test as naming a
                    // foreign window, so the two are checked separately.
                    EXPECT_NE(s[1], target) << line;
                } else {
                    // Only the floor goes to the bottom, before a frame is
                    // put over it: a lowering covers nothing.
                    EXPECT_TRUE(target == hex_of(wm->stack_floor) && line.ends_with("stack_mode=1"))
                        << line;
                }
                // Recorded for the floor's bottom restack as well, so the floor may be mapped
                // after it.
                placed.insert(target);
            }
            // Only the manager's own windows are checked; client windows it maps are not held to
            // this rule.
            if (std::regex_search(line, m, mapped) && own.contains(m[1]))
                EXPECT_TRUE(placed.contains(m[1])) << "shown before it has its place: " << line;
        }
        seen = requests.size();
    }
    // These two checks show that the late steps really made a lock and a slit, so their requests
    // were among those checked above.
    EXPECT_NE(wm->lock, std::nullopt);
    EXPECT_FALSE(wm->slits.empty());
}

}  // namespace
}  // namespace halvane::wm
