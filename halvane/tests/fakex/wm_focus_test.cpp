// Focus, activation and stacking against the recording fake: the order of the
// focus requests, the input-focus rules of the ICCCM, the history, dropping
// and handing on the focus, and the layer restack after every raise.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <sstream>

#include "support/fake_wm.h"
#include "support/trace.h"

namespace halvane::wm {
namespace {

using halvane::testing::count_prefix;
using halvane::testing::in_order;

class FocusTest : public FakeWmTest {
protected:
    void SetUp() override {
        FakeWmTest::SetUp();
        wm->config.border_color = 0x111111;
        wm->config.border_color_focused = 0x222222;
    }
    // Second and third windows, managed side by side.
    x::Window second() { return managed({0, 24, 600, 50, 400, 300, 0}); }
    void protocols(x::Window w, std::vector<std::string> names) {
        std::vector<uint32_t> atoms;
        for (const auto& n : names) atoms.push_back(fake->atom(n));
        fake->set_property32(w, fake->atom("WM_PROTOCOLS"), x::atom::ATOM, atoms);
    }
    // A new window, managed, with WM_HINTS input `input` and WM_TAKE_FOCUS.
    x::Window take_focus_window(bool input, x::Geometry g = {0, 24, 500, 400, 400, 300, 0}) {
        x::Window w = fake->add_window(g);
        fake->set_property32(w, x::atom::WM_HINTS, x::atom::WM_HINTS, {1, input ? 1u : 0u, 0, 0, 0, 0, 0, 0, 0});
        protocols(w, {"WM_TAKE_FOCUS"});
        EXPECT_TRUE(wm->manage_window(w));
        EXPECT_TRUE(wm->end_batch());
        return w;
    }
    // The server's answer to every probe of its time sent so far: their
    // PropertyNotify events at `time`, in one batch.
    void answer_probes(x::Timestamp time) {
        while (wm->focus.untimed())
            ASSERT_TRUE(wm->handle_event(x::PropertyNotifyEvent{wm->focus_park, x::atom::WM_NAME, time, 0}));
        ASSERT_TRUE(wm->end_batch());
    }
    // The FocusIn the server sends when a client set the focus on `w` after
    // every request the manager sent so far.
    void client_focused(x::Window w) {
        ASSERT_TRUE(wm->handle_event(x::FocusInEvent{w, x::focus_detail::NONLINEAR, x::focus_mode::NORMAL,
                                                     fake->last_message_sequence() + 1}));
        ASSERT_TRUE(wm->end_batch());
    }
    // A click's press on a client, at `time`.
    x::InputEvent press_on(x::Window w, x::Timestamp time = 0) {
        x::InputEvent press;
        press.kind = x::InputEvent::Kind::ButtonPress;
        press.detail = 1;
        press.time = time;
        press.root = wm->root;
        press.event = w;
        return press;
    }
    // The focus given to `w` and sent, and the server's time told at `time`.
    void focus_settled(x::Window w, x::Timestamp time) {
        ASSERT_TRUE(wm->focus_window(w, FocusCause::Activation));
        ASSERT_TRUE(wm->end_batch());
        answer_probes(time);
        fake->clear_log();
    }
    // The WM_TAKE_FOCUS sent to `w`, up to its time.
    std::string take_focus(x::Window w) {
        return "SendEvent " + hex(w) + " propagate=false mask=0x0 ClientMessage window=" + hex(w) +
               " type=WM_PROTOCOLS format=32 [" + std::to_string(fake->atom("WM_TAKE_FOCUS")) + ", ";
    }
    bool named(x::Window w) {
        return count_prefix(fake->requests(), "ChangeProperty Replace 0x100 _NET_ACTIVE_WINDOW WINDOW 32 [" + hex(w) +
                                                  "]") > 0;
    }
};

TEST_F(FocusTest, FocusMovesInOrderAndKeepsTheHistory) {
    x::Window a = managed();
    x::Window b = second();
    ASSERT_EQ(wm->focused, b);
    ASSERT_TRUE(wm->focus_window(a, FocusCause::Activation));
    ASSERT_TRUE(wm->end_batch());
    fake->clear_log();
    ASSERT_TRUE(wm->focus_window(b, FocusCause::Activation));
    ASSERT_TRUE(wm->end_batch());
    std::string fa = hex(frame_of(a)), fb = hex(frame_of(b));
    EXPECT_TRUE(in_order(fake->requests(), {
        "ChangeWindowAttributes " + fa + " background_pixel=0x111111",
        "ClearArea " + fa + " 0,0 0x0 exposures=false",
        "ChangeWindowAttributes " + fb + " background_pixel=0x222222",
        "ClearArea " + fb + " 0,0 0x0 exposures=false",
        "SetInputFocus " + hex(b) + " revert_to=2 time=0",
        "ChangeProperty Replace 0x100 _NET_ACTIVE_WINDOW WINDOW 32 [" + hex(b) + "]",
        "PutImage " + fa,
        "PutImage " + fb,
    }));
    EXPECT_EQ(count_prefix(fake->requests(), "SendEvent"), 0u) << "no WM_TAKE_FOCUS without the protocol";
    EXPECT_EQ(wm->focused, b);
    EXPECT_EQ(wm->prev_focus, a);

    // Focusing it again resends the focus; the frame keeps its colour and
    // the history stays.
    fake->clear_log();
    ASSERT_TRUE(wm->focus_window(b, FocusCause::Activation));
    ASSERT_TRUE(wm->end_batch());
    EXPECT_TRUE(in_order(fake->requests(), {
        "SetInputFocus " + hex(b),
        "ChangeProperty Replace 0x100 _NET_ACTIVE_WINDOW",
    }));
    EXPECT_EQ(count_prefix(fake->requests(), "ChangeWindowAttributes"), 0u);
    EXPECT_EQ(count_prefix(fake->requests(), "PutImage"), 1u);
    EXPECT_EQ(wm->prev_focus, a);
}

TEST_F(FocusTest, ABatchThatFocusesManyWindowsTellsTheServerOfTheLastOnly) {
    x::Window a = managed();
    fake->clear_log();
    // Three new windows in one batch, each focused as it is managed.
    std::vector<x::Window> fresh;
    for (int16_t i = 0; i < 3; ++i) {
        x::Window w = fake->add_window({0, 24, int16_t(100 + 40 * i), 100, 400, 300, 0});
        ASSERT_TRUE(wm->manage_window(w));
        fresh.push_back(w);
    }
    ASSERT_TRUE(wm->end_batch());
    const auto& req = fake->requests();
    x::Window last = fresh.back();
    EXPECT_EQ(wm->focused, last);
    EXPECT_EQ(wm->prev_focus, fresh[1]);
    EXPECT_EQ(count_prefix(req, "SetInputFocus"), 1u);
    EXPECT_EQ(count_prefix(req, "SetInputFocus " + hex(last)), 1u);
    EXPECT_EQ(count_prefix(req, "ChangeProperty Replace 0x100 _NET_ACTIVE_WINDOW"), 1u);
    // The frame that had the focus and the last new one change colour; the
    // other new frames keep the colour they were made with.
    EXPECT_EQ(count_prefix(req, "ChangeWindowAttributes " + hex(frame_of(a)) + " background_pixel=0x111111"), 1u);
    EXPECT_EQ(count_prefix(req, "ChangeWindowAttributes " + hex(frame_of(last)) + " background_pixel=0x222222"), 1u);
    EXPECT_EQ(count_prefix(req, "ChangeWindowAttributes " + hex(frame_of(fresh[0])) + " background"), 0u);
    EXPECT_EQ(count_prefix(req, "ClearArea"), 2u);
    // Every title bar is painted once, after the colours.
    EXPECT_EQ(count_prefix(req, "PutImage"), 4u);
    EXPECT_TRUE(in_order(req, {"ClearArea " + hex(frame_of(last)), "PutImage " + hex(frame_of(last))}));
}

// Replays the root's client lists through the request log: a window that
// _NET_ACTIVE_WINDOW names must be held by both lists as last written before
// it (a panel looks the active window up among its tasks when it is named,
// and not again when the lists grow), and lists written while it is named
// must still hold it. Only the requests from `from` on are looked at.
::testing::AssertionResult named_only_when_listed(const std::vector<std::string>& requests, size_t from) {
    const std::string root = hex(x::FakeConn::ROOT);
    std::map<std::string, std::vector<std::string>> lists;  // by property name
    std::string active = "0x0";
    for (size_t i = 0; i < requests.size(); ++i) {
        const std::string& line = requests[i];
        std::istringstream in(line);
        std::string request, mode, window, property, type, format;
        in >> request >> mode >> window >> property >> type >> format;
        if (request != "ChangeProperty" || window != root) continue;
        std::vector<std::string> values;
        std::string v;
        in >> std::ws;
        std::getline(in, v);
        std::string inner = v.size() >= 2 ? v.substr(1, v.size() - 2) : "";
        for (size_t at = 0; at < inner.size();) {
            size_t end = std::min(inner.find(", ", at), inner.size());
            values.push_back(inner.substr(at, end - at));
            at = end + 2;
        }
        if (property == "_NET_ACTIVE_WINDOW") {
            active = values.empty() ? "0x0" : values[0];
            if (i < from || active == "0x0") continue;
            for (const char* list : {"_NET_CLIENT_LIST", "_NET_CLIENT_LIST_STACKING"}) {
                const auto& held = lists[list];
                if (std::find(held.begin(), held.end(), active) == held.end())
                    return ::testing::AssertionFailure() << active << " named active before " << list << " held it";
            }
        } else if (property.starts_with("_NET_CLIENT_LIST")) {
            auto& held = lists[property];
            if (mode == "Replace") held.clear();
            held.insert(mode == "Prepend" ? held.begin() : held.end(), values.begin(), values.end());
            if (i >= from && active != "0x0" && std::find(held.begin(), held.end(), active) == held.end())
                return ::testing::AssertionFailure() << property << " dropped " << active << " while it was named active";
        }
    }
    return ::testing::AssertionSuccess();
}

// Every road by which a window comes to be named active: it is listed first.
// Each step names the window it brings, so none passes by naming nothing.
TEST_F(FocusTest, AWindowIsListedBeforeItIsNamedActive) {
    const x::Atoms& a = wm->atoms;
    auto ok = [](Result<void> r) { ASSERT_TRUE(r) << r.error().message; };
    auto fresh = [&](int16_t x0) {
        x::Window w = fake->add_window({0, 24, x0, 100, 300, 200, 0});
        fake->events.push_back(x::MapRequestEvent{x::FakeConn::ROOT, w});
        return w;
    };
    x::Window w = 0;
    // Its client unmaps it: the server reports the unmap on the frame.
    auto client_unmaps = [&](x::Window c) {
        fake->windows.at(c).mapped = false;
        fake->events.push_back(x::UnmapNotifyEvent{frame_of(c), c, false});
    };
    // A panel sees the window it takes the focus to named once, with no
    // moment of none named between.
    auto named_once = [&](size_t from) -> ::testing::AssertionResult {
        const std::vector<std::string> all = fake->requests();
        const std::vector<std::string> sent(all.begin() + std::ptrdiff_t(from), all.end());
        const std::string name = "ChangeProperty Replace 0x100 _NET_ACTIVE_WINDOW WINDOW 32 [";
        if (size_t n = count_prefix(sent, name); n != 1)
            return ::testing::AssertionFailure() << "named " << n << " times";
        if (count_prefix(sent, name + "0x0]") != 0) return ::testing::AssertionFailure() << "none named";
        return ::testing::AssertionSuccess();
    };
    // A new window on hidden desktop `on`, left for desktop `away` and shown again.
    auto shown_again = [&](std::vector<uint64_t> hidden, uint64_t on, uint64_t away) {
        wm->config.desktops.hidden = std::move(hidden);
        ok(wm->switch_desktop(on));
        ok(wm->end_batch());
        w = fresh(100);
        ok(wm->run_batch());
        ok(wm->switch_desktop(away));
        ok(wm->end_batch());
        ASSERT_NE(wm->focused, w);
        ok(wm->switch_desktop(on));
        ok(wm->end_batch());
    };
    const std::vector<std::pair<std::string, std::function<void()>>> steps = {
        {"adopted at start-up", [&] {
             for (int16_t x0 : {100, 400}) {
                 // Mapped by the server as the manager before left.
                 w = fake->add_window({0, 24, x0, 100, 300, 200, 0});
                 fake->windows.at(w).mapped = true;
                 fake->set_property32(w, a.WM_STATE, a.WM_STATE, {1, 0});
             }
             auto had_active = fake->get_property_request(x::FakeConn::ROOT, a.NET_ACTIVE_WINDOW, x::atom::ANY, 0, 1,
                                                          false);
             ASSERT_TRUE(had_active);
             ok(wm->adopt_existing_windows(*had_active, LeftBy{true, {}, {}}));
         }},
        {"a new window", [&] {
             w = fresh(700);
             size_t before = fake->requests().size();
             ok(wm->run_batch());
             EXPECT_TRUE(named_once(before));
         }},
        {"the focused window withdrawn, another takes over", [&] {
             client_unmaps(w);
             size_t before = fake->requests().size();
             ok(wm->run_batch());
             ASSERT_TRUE(wm->focused);
             w = *wm->focused;
             EXPECT_TRUE(named_once(before));
         }},
        {"new windows in one batch", [&] {
             for (int16_t x0 : {200, 300, 500}) w = fresh(x0);
             size_t before = fake->requests().size();
             ok(wm->run_batch());
             const std::vector<std::string> all = fake->requests();
             const std::vector<std::string> sent(all.begin() + std::ptrdiff_t(before), all.end());
             EXPECT_EQ(count_prefix(sent, "ChangeProperty Append 0x100 _NET_CLIENT_LIST "), 1u) << "once a batch";
         }},
        {"clicked in the batch that maps it", [&] {
             w = fresh(800);
             x::InputEvent press;
             press.kind = x::InputEvent::Kind::ButtonPress;
             press.detail = 1;
             press.root = wm->root;
             press.event = w;
             press.root_x = 900;
             press.root_y = 200;
             fake->events.push_back(press);
             ok(wm->run_batch());
         }},
        {"mapped again after it withdrew", [&] {
             client_unmaps(w);
             ok(wm->run_batch());
             ASSERT_FALSE(wm->clients.contains(w));
             fake->events.push_back(x::MapRequestEvent{x::FakeConn::ROOT, w});
             ok(wm->run_batch());
         }},
        {"mapped as the focused window withdraws", [&] {
             const x::Window withdrawn = w;
             client_unmaps(w);
             w = fresh(900);
             ok(wm->run_batch());
             ASSERT_FALSE(wm->clients.contains(withdrawn));
         }},
        {"joining a group as a tab", [&] {
             wm->config.auto_group = config::AutoGroup::All;
             w = fresh(600);
             ok(wm->run_batch());
             wm->config.auto_group = config::AutoGroup::Off;
             ASSERT_GT(group_of(w).windows.size(), 1u);
         }},
        {"shown again on a hidden desktop", [&] { shown_again({1}, 1, 0); }},
        {"on one hidden desktop after another", [&] { shown_again({1, 2}, 2, 1); }},
    };
    for (const auto& [name, step] : steps) {
        SCOPED_TRACE(name);
        size_t before = fake->requests().size();
        step();
        ASSERT_EQ(wm->focused, w);
        const std::vector<std::string> all = fake->requests();
        const std::vector<std::string> sent(all.begin() + std::ptrdiff_t(before), all.end());
        EXPECT_GE(count_prefix(sent, "ChangeProperty Replace 0x100 _NET_ACTIVE_WINDOW WINDOW 32 [" + hex(w) + "]"), 1u);
        EXPECT_TRUE(named_only_when_listed(all, before));
    }
}

TEST_F(FocusTest, InputHintAndTakeFocusDecideTheFocusRequests) {
    struct Case {
        const char* name;
        bool input;
        bool take_focus;
        bool set_input_focus;
        bool message;
    };
    // A window with neither takes no keys: it is not focused at all (see FocusRules).
    const Case cases[] = {
        {"input only", true, false, true, false},
        {"take focus only", false, true, false, true},
        {"both: SetInputFocus first", true, true, true, true},
        {"neither: not focused", false, false, false, false},
    };
    x::Timestamp clock = 1000;
    for (const auto& c : cases) {
        x::Window w = fake->add_window({0, 24, 100, 50, 400, 300, 0});
        // WM_HINTS with the input flag (1) and the input field.
        fake->set_property32(w, x::atom::WM_HINTS, x::atom::WM_HINTS, {1, c.input ? 1u : 0u, 0, 0, 0, 0, 0, 0, 0});
        if (c.take_focus) protocols(w, {"WM_TAKE_FOCUS"});
        ASSERT_TRUE(wm->manage_window(w));
        ASSERT_TRUE(wm->end_batch());
        answer_probes(++clock);
        fake->clear_log();
        const std::optional<x::Window> before = wm->focused;
        ASSERT_TRUE(wm->focus_window(w, FocusCause::Activation));
        ASSERT_TRUE(wm->end_batch());
        // A message without a cause's time waits for the time of the focus
        // change just sent.
        answer_probes(++clock);
        auto req = fake->requests();
        EXPECT_EQ(count_prefix(req, "SetInputFocus " + hex(w)), c.set_input_focus ? 1u : 0u) << c.name;
        const std::string take = take_focus(w);
        EXPECT_EQ(count_prefix(req, take), c.message ? 1u : 0u) << c.name;
        EXPECT_EQ(count_prefix(req, take + "0,"), 0u) << c.name << ": never CurrentTime";
        if (c.set_input_focus && c.message) {
            EXPECT_TRUE(in_order(req, {"SetInputFocus", take})) << c.name;
        }
        // One that takes the keys only by answering is named when it has them.
        EXPECT_EQ(wm->focused, c.set_input_focus ? std::optional(w) : before) << c.name;
        if (c.message && !c.set_input_focus) {
            client_focused(w);
            EXPECT_EQ(wm->focused, w) << c.name;
        }
    }
}

TEST_F(FocusTest, AShadedGroupTakesTheFocusOnItsFrame) {
    x::Window w = managed();
    protocols(w, {"WM_TAKE_FOCUS"});
    wm->clients.at(w).supports_take_focus = true;
    group_of(w).shaded = true;
    fake->clear_log();
    ASSERT_TRUE(wm->focus_window(w, FocusCause::Activation));
    ASSERT_TRUE(wm->end_batch());
    EXPECT_EQ(count_prefix(fake->requests(), "SetInputFocus " + hex(frame_of(w)) + " revert_to=2"), 1u);
    EXPECT_EQ(count_prefix(fake->requests(), "SetInputFocus " + hex(w)), 0u);
    EXPECT_EQ(count_prefix(fake->requests(), "SendEvent"), 0u);
}

TEST_F(FocusTest, FocusingAWindowNobodyManagesChangesNothing) {
    x::Window a = managed();
    fake->clear_log();
    ASSERT_TRUE(wm->focus_window(0x999, FocusCause::Activation));
    ASSERT_TRUE(wm->end_batch());
    EXPECT_TRUE(fake->requests().empty());
    EXPECT_EQ(wm->focused, a);
}

TEST_F(FocusTest, FocusClearsTheAttentionFlagAndSwitchesTheActiveSet) {
    // A second monitor with its own desktop set holds desktop 4.
    wm->config.desktops.count = 6;
    wm->config.desktops.monitor_sets = {{"right", 4, 2}};
    wm->set_desktops = {0, 4};
    wm->set_present = {true, true};
    x::Window a = managed();
    group_of(a).desktop = 4;
    group_of(a).demands_attention = true;
    wm->focused.reset();
    fake->clear_log();
    ASSERT_TRUE(wm->focus_window(a, FocusCause::Activation));
    ASSERT_TRUE(wm->end_batch());
    EXPECT_EQ(wm->active_set, 1u);
    EXPECT_FALSE(group_of(a).demands_attention);
    EXPECT_TRUE(in_order(fake->requests(), {
        "ChangeProperty Replace 0x100 _NET_CURRENT_DESKTOP CARDINAL 32 [4]",
        "ChangeProperty Replace " + hex(a) + " _NET_WM_STATE ATOM 32 []",
        "ChangeProperty Replace 0x100 _NET_ACTIVE_WINDOW",
        "PutImage " + hex(frame_of(a)),  // painted once, at the end of the batch
    }));
}

TEST_F(FocusTest, ActivationSelectsTheTabFocusesAndRaises) {
    x::Window a = managed();
    x::Window b = second();
    ASSERT_TRUE(wm->merge_window_into(b, a));  // b shown, a a hidden tab
    managed({0, 24, 500, 50, 400, 300, 0});    // over it
    x::Window other = managed({0, 24, 900, 50, 400, 300, 0});
    ASSERT_TRUE(wm->set_picture_in_picture(other, true));
    ASSERT_TRUE(wm->end_batch());
    fake->clear_log();
    ASSERT_TRUE(wm->handle_event(x::ClientMessageEvent{32, a, fake->atom("_NET_ACTIVE_WINDOW"), {2, 0, 0, 0, 0}}));
    ASSERT_TRUE(wm->end_batch());
    EXPECT_EQ(group_of(a).active, 0u);
    EXPECT_EQ(wm->focused, a);
    // Raised to just under the window kept above, which stays where it is.
    EXPECT_TRUE(in_order(fake->requests(), {
        "MapWindow " + hex(a),
        put_under(frame_of(a), frame_of(other)),
        "SetInputFocus " + hex(a),
    }));
    EXPECT_EQ(count_prefix(fake->requests(), "ConfigureWindow " + hex(frame_of(other))), 0u);
    // Activation of a window nobody manages does nothing.
    fake->clear_log();
    ASSERT_TRUE(wm->handle_event(x::ClientMessageEvent{32, 0x999, fake->atom("_NET_ACTIVE_WINDOW"), {}}));
    ASSERT_TRUE(wm->end_batch());
    EXPECT_TRUE(fake->requests().empty());
}

TEST_F(FocusTest, DroppingTheFocusParksTheKeysOnTheManagersOwnWindow) {
    x::Window a = managed();
    fake->clear_log();
    ASSERT_TRUE(wm->focus_none());
    ASSERT_TRUE(wm->end_batch());
    EXPECT_EQ(wm->focused, std::nullopt);
    EXPECT_EQ(wm->prev_focus, std::nullopt);
    EXPECT_TRUE(in_order(fake->requests(), {
        "ChangeWindowAttributes " + hex(frame_of(a)) + " background_pixel=0x111111",
        "ClearArea " + hex(frame_of(a)),
        "SetInputFocus " + hex(wm->focus_park) + " revert_to=2 time=0",
        "ChangeProperty Replace 0x100 _NET_ACTIVE_WINDOW WINDOW 32 [0x0]",
        "PutImage " + hex(frame_of(a)),
    }));
}

TEST_F(FocusTest, FallbackPrefersTheTopmostGroupNotKeptAbove) {
    x::Window a = managed();
    x::Window b = second();
    x::Window c = managed({0, 24, 900, 50, 400, 300, 0});
    ASSERT_TRUE(wm->set_picture_in_picture(c, true));
    ASSERT_TRUE(wm->end_batch());
    // The fake stacks frames in creation order: c on top, then b.
    wm->focused.reset();
    ASSERT_TRUE(wm->focus_fallback());
    ASSERT_TRUE(wm->end_batch());
    EXPECT_EQ(wm->focused, b);
    // A focused, shown window keeps the focus.
    ASSERT_TRUE(wm->focus_window(a, FocusCause::Activation));
    ASSERT_TRUE(wm->end_batch());
    fake->clear_log();
    ASSERT_TRUE(wm->focus_fallback());
    ASSERT_TRUE(wm->end_batch());
    EXPECT_TRUE(fake->requests().empty());
    // Only the kept-above group left: it takes the focus after all.
    group_of(a).iconified = group_of(b).iconified = true;
    ASSERT_TRUE(wm->focus_fallback());
    ASSERT_TRUE(wm->end_batch());
    EXPECT_EQ(wm->focused, c);
    // Nothing shown: the keys wait on the manager's own window.
    group_of(c).iconified = true;
    fake->clear_log();
    ASSERT_TRUE(wm->focus_fallback());
    ASSERT_TRUE(wm->end_batch());
    EXPECT_EQ(wm->focused, std::nullopt);
    EXPECT_EQ(count_prefix(fake->requests(), "SetInputFocus " + hex(wm->focus_park)), 1u);
    EXPECT_EQ(count_prefix(fake->requests(), "SetInputFocus 0x100"), 0u);
}

TEST_F(FocusTest, PointerEntryFocusesUnderTheSloppyModels) {
    x::Window a = managed();
    x::Window b = second();
    ASSERT_EQ(wm->focused, b);
    x::CrossingEvent enter;
    enter.event = frame_of(a);
    for (auto model : {config::FocusModel::Click, config::FocusModel::Sloppy, config::FocusModel::FollowsMouse}) {
        wm->config.focus = model;
        ASSERT_TRUE(wm->focus_window(b, FocusCause::Activation));
        ASSERT_TRUE(wm->end_batch());
        ASSERT_TRUE(wm->handle_event(enter));
        ASSERT_TRUE(wm->end_batch());
        EXPECT_EQ(wm->focused, model == config::FocusModel::Click ? b : a) << int(model);
    }
    // The root and unknown windows take nothing.
    enter.event = wm->root;
    ASSERT_TRUE(wm->handle_event(enter));
    ASSERT_TRUE(wm->end_batch());
    enter.event = 0x999;
    ASSERT_TRUE(wm->handle_event(enter));
    ASSERT_TRUE(wm->end_batch());
    EXPECT_EQ(wm->focused, a);
}

TEST_F(FocusTest, RaisingRestacksTheLayers) {
    x::Window a = managed();
    x::Window b = second();
    x::Window c = managed({0, 24, 900, 50, 400, 300, 0});
    ASSERT_TRUE(wm->set_keep_below(a, true));
    ASSERT_TRUE(wm->end_batch());
    ASSERT_TRUE(wm->set_picture_in_picture(c, true));
    ASSERT_TRUE(wm->end_batch());
    fake->clear_log();
    ASSERT_TRUE(wm->raise_group(a));
    ASSERT_TRUE(wm->end_batch());
    // A keep-below group raised stays at the bottom, and the window kept
    // above stays on top: nothing passes over anything.
    EXPECT_EQ(fake->requests(), lowered(frame_of(a)));
    // Keep-above over keep-below: one flag at a time, published, logged once.
    log_lines.clear();
    fake->clear_log();
    ASSERT_TRUE(wm->toggle_above(a));
    ASSERT_TRUE(wm->end_batch());
    EXPECT_TRUE(group_of(a).above);
    EXPECT_FALSE(group_of(a).below);
    // Over every frame but the one kept above already.
    EXPECT_TRUE(in_order(fake->requests(), {"ChangeProperty Replace " + hex(a) + " _NET_WM_STATE ATOM 32 "
                                            "[_NET_WM_STATE_ABOVE]",
                                            put_under(frame_of(a), frame_of(c))}));
    EXPECT_TRUE(logged(fmt::format("group {} picture-in-picture on", *wm->group_id_of(a))));
    log_lines.clear();
    fake->clear_log();
    ASSERT_TRUE(wm->set_picture_in_picture(a, true));
    ASSERT_TRUE(wm->end_batch());
    EXPECT_TRUE(fake->requests().empty());
    EXPECT_TRUE(log_lines.empty());
    // Turning it off lowers nothing.
    EXPECT_EQ(count_prefix(fake->requests(), "ConfigureWindow " + hex(frame_of(a))), 0u);
    // An unmanaged window: only the restack.
    fake->clear_log();
    ASSERT_TRUE(wm->toggle_above(0x999));
    ASSERT_TRUE(wm->end_batch());
    EXPECT_TRUE(fake->requests().empty());
    (void)b;
}

// The monitor variant walks the groups of the focused group's monitor, or of
// the pointer's with nothing focused; iconified groups count only with
// `cycle-minimized`, and reaching one restores it.
TEST_F(FocusTest, CyclingOnOneMonitor) {
    wm->monitors = {{"left", 0, 0, 1920, 1080, true}, {"right", 1920, 0, 1920, 1080, false}};
    x::Window a = managed();
    x::Window b = second();
    x::Window c = managed({0, 24, 2020, 50, 400, 300, 0});
    // The fake stacks in creation order: c, b, a from the top.
    ASSERT_TRUE(wm->focus_window(a, FocusCause::Activation));
    for (x::Window want : {b, a}) {
        ASSERT_TRUE(wm->cycle_windows(true, true));
        ASSERT_TRUE(wm->end_batch());
        EXPECT_EQ(wm->focused, want);
    }

    ASSERT_TRUE(wm->focus_none());
    fake->pointer.root_x = 2500;
    fake->pointer.root_y = 500;
    ASSERT_TRUE(wm->cycle_windows(false, true));
    EXPECT_EQ(wm->focused, c);

    ASSERT_TRUE(wm->focus_window(b, FocusCause::Activation));
    ASSERT_TRUE(wm->iconify_group(a));
    ASSERT_TRUE(wm->end_batch());
    wm->config.cycle_minimized = false;
    ASSERT_TRUE(wm->cycle_windows(true, true));
    EXPECT_EQ(wm->focused, b) << "the lone candidate is focused already";
    wm->config.cycle_minimized = true;
    ASSERT_TRUE(wm->cycle_windows(true, true));
    ASSERT_TRUE(wm->end_batch());
    EXPECT_EQ(wm->focused, a);
    EXPECT_FALSE(group_of(a).iconified);
}

// A window of the given kind: a _NET_WM_WINDOW_TYPE, or one that takes no
// keys (no_input).
class FocusKindsTest : public FocusTest {
protected:
    x::Window typed(const char* type, x::Geometry g) {
        x::Window w = fake->add_window(g);
        fake->set_property32(w, wm->atoms.NET_WM_WINDOW_TYPE, x::atom::ATOM, {fake->atom(type)});
        EXPECT_TRUE(wm->manage_window(w));
        EXPECT_TRUE(wm->end_batch());
        return w;
    }
    x::InputEvent click(x::Window w) { return press_on(w); }
};

// A window that takes no keys is never focused, named or drawn focused: its
// map, a click, an activation, cycling and the fallback all pass it by, and
// the window that had the keys keeps them. It is still raised.
TEST_F(FocusKindsTest, AWindowThatTakesNoKeysIsNeverFocused) {
    x::Window a = managed();
    fake->clear_log();
    x::Window clock = no_input({0, 24, 600, 50, 200, 200, 0});
    EXPECT_EQ(wm->focused, a) << "its map";
    EXPECT_FALSE(named(clock));
    struct Step {
        const char* name;
        std::function<Result<void>()> act;
        bool raises;
    };
    for (const Step& step : {Step{"a click", [&] { return wm->handle_event(click(clock)); }, true},
                             Step{"an activation", [&] { return wm->activate_window(clock); }, true},
                             Step{"cycling", [&] { return wm->cycle_windows(true, false); }, false}}) {
        const char* name = step.name;
        ASSERT_TRUE(wm->raise_group(a));
        ASSERT_TRUE(wm->end_batch());
        fake->clear_log();
        ASSERT_TRUE(step.act()) << name;
        ASSERT_TRUE(wm->end_batch());
        EXPECT_EQ(wm->focused, a) << name;
        EXPECT_EQ(count_prefix(fake->requests(), "SetInputFocus " + hex(clock)), 0u) << name;
        EXPECT_FALSE(named(clock)) << name;
        EXPECT_EQ(count_prefix(fake->requests(), "ChangeWindowAttributes " + hex(frame_of(clock)) +
                                                     " background_pixel=0x222222"),
                  0u)
            << name;
        EXPECT_EQ(count_prefix(fake->requests(), raised(frame_of(clock))), step.raises ? 1u : 0u) << name;
    }
    // Minimized, an activation (its task in a panel) brings it back all the same.
    ASSERT_TRUE(wm->iconify_group(clock));
    ASSERT_TRUE(wm->end_batch());
    ASSERT_TRUE(wm->activate_window(clock));
    ASSERT_TRUE(wm->end_batch());
    EXPECT_FALSE(group_of(clock).iconified);
    EXPECT_EQ(wm->focused, a);
    // The window with the keys gone, the clock is passed over too.
    fake->events.push_back(x::DestroyNotifyEvent{frame_of(a), a});
    ASSERT_TRUE(wm->run_batch());
    EXPECT_EQ(wm->focused, std::nullopt);
    EXPECT_FALSE(named(clock));
}

// A desktop window takes the focus when it is clicked or asked for, not when
// it maps, and it is no stop of cycling; the fallback gives it the focus when
// no other window of the set takes it.
TEST_F(FocusKindsTest, ADesktopWindowTakesTheFocusWhenClickedAndAsALastResort) {
    x::Window a = managed();
    x::Window b = second();
    x::Window desk = typed("_NET_WM_WINDOW_TYPE_DESKTOP", {0, 24, 0, 0, 1920, 1080, 0});
    EXPECT_EQ(wm->focused, b) << "its map";
    ASSERT_TRUE(wm->cycle_windows(true, false));
    ASSERT_TRUE(wm->end_batch());
    EXPECT_EQ(wm->focused, a) << "cycling passes it by";
    ASSERT_TRUE(wm->cycle_windows(true, false));
    ASSERT_TRUE(wm->end_batch());
    EXPECT_EQ(wm->focused, b);

    fake->clear_log();
    ASSERT_TRUE(wm->handle_event(click(desk)));
    ASSERT_TRUE(wm->end_batch());
    EXPECT_EQ(wm->focused, desk);
    EXPECT_EQ(count_prefix(fake->requests(), "SetInputFocus " + hex(desk)), 1u);
    EXPECT_TRUE(named(desk));

    // Closing a window that had the focus hands it to another window first.
    ASSERT_TRUE(wm->focus_window(b, FocusCause::Activation));
    ASSERT_TRUE(wm->end_batch());
    fake->events.push_back(x::DestroyNotifyEvent{frame_of(b), b});
    ASSERT_TRUE(wm->run_batch());
    EXPECT_EQ(wm->focused, a);
    // The last one gone, the desktop takes it.
    fake->clear_log();
    fake->events.push_back(x::DestroyNotifyEvent{frame_of(a), a});
    ASSERT_TRUE(wm->run_batch());
    EXPECT_EQ(wm->focused, desk);
    EXPECT_TRUE(named(desk));
}

// A tab that takes no keys shown in place of the focused one keeps its group
// the focused one, on every path that shows it there or gives the group the
// focus back: it is named and drawn focused, and its frame holds the keys,
// never the hidden tab nor a window gone. Shown in a group that had not the
// focus, it leaves the focus where it was.
TEST_F(FocusKindsTest, ATabThatTakesNoKeysShownInPlaceOfTheFocusedOneKeepsItsGroupFocused) {
    x::Window other = managed({0, 24, 900, 50, 400, 300, 0});
    struct Path {
        const char* name;
        // From [term, clock] with the clock just joined in place of term.
        std::function<void(x::Window term, x::Window clock, GroupId id)> act;
    };
    auto ok = [](Result<void> r) { ASSERT_TRUE(r) << r.error().message; };
    const Path paths[] = {
        {"joined", [](x::Window, x::Window, GroupId) {}},
        {"selected", [&](x::Window, x::Window, GroupId id) {
             ok(wm->select_tab(id, 0));
             ok(wm->end_batch());
             ok(wm->select_tab(id, 1));
         }},
        {"activated in its group", [&](x::Window, x::Window clock, GroupId id) {
             ok(wm->select_tab(id, 0));
             ok(wm->end_batch());
             ok(wm->activate_window(clock));
         }},
        {"the focused tab gone", [&](x::Window term, x::Window, GroupId id) {
             ok(wm->select_tab(id, 0));
             ok(wm->end_batch());
             fake->events.push_back(x::DestroyNotifyEvent{frame_of(term), term});
             ok(wm->run_batch());
         }},
        {"shaded and unshaded", [&](x::Window, x::Window clock, GroupId) {
             ok(wm->toggle_shade(clock));
             ok(wm->end_batch());
             ok(wm->toggle_shade(clock));
         }},
        {"show-desktop on and off", [&](x::Window, x::Window, GroupId) {
             ok(wm->set_show_desktop(true));
             ok(wm->end_batch());
             ok(wm->set_show_desktop(false));
         }},
    };
    int16_t at = 0;
    for (const Path& path : paths) {
        SCOPED_TRACE(path.name);
        at = int16_t(at + 40);
        x::Window term = managed({0, 24, at, 50, 400, 300, 0});
        x::Window clock = no_input({0, 24, at, 400, 200, 200, 0});
        ASSERT_TRUE(wm->merge_window_into(clock, term));
        const GroupId id = *wm->group_id_of(term);
        fake->clear_log();
        path.act(term, clock, id);
        ASSERT_TRUE(wm->end_batch());
        EXPECT_EQ(group_of(clock).active_window(), clock);
        EXPECT_EQ(wm->focused, clock);
        EXPECT_EQ(wm->coloured_group, wm->group_id_of(clock));
        std::string last_focus;
        for (const std::string& line : fake->requests())
            if (line.starts_with("SetInputFocus ")) last_focus = line;
        EXPECT_TRUE(last_focus.starts_with("SetInputFocus " + hex(frame_of(clock)) + " ")) << last_focus;
        EXPECT_EQ(wm->named_active, clock);
        // The next path's windows are new: the clock's group is left behind.
        ASSERT_TRUE(wm->focus_window(other, FocusCause::Activation));
        ASSERT_TRUE(wm->end_batch());
    }

    // Another group's clock tab, shown while `other` has the focus.
    x::Window term2 = managed({0, 24, 500, 500, 400, 300, 0});
    x::Window clock2 = no_input({0, 24, 100, 500, 200, 200, 0});
    ASSERT_TRUE(wm->merge_window_into(clock2, term2));
    ASSERT_TRUE(wm->select_tab(*wm->group_id_of(term2), 0));
    ASSERT_TRUE(wm->focus_window(other, FocusCause::Activation));
    ASSERT_TRUE(wm->end_batch());
    fake->clear_log();
    ASSERT_TRUE(wm->select_tab(*wm->group_id_of(term2), 1));
    ASSERT_TRUE(wm->end_batch());
    EXPECT_EQ(wm->focused, other) << "a group that had not the focus";
    EXPECT_EQ(count_prefix(fake->requests(), "SetInputFocus"), 0u);
}

// A group whose shown tab takes no keys, with other tabs, takes the focus as
// a whole on every path that gives a group the focus: the clock is named and
// drawn focused and its frame holds the keys, so the group keys act on it and
// no hidden tab gets a letter. (Alone in its group the clock is passed by:
// AWindowThatTakesNoKeysIsNeverFocused.)
TEST_F(FocusKindsTest, AGroupShowingATabThatTakesNoKeysTakesTheFocusAsAWhole) {
    struct Cause {
        const char* name;
        // From `other` focused, over [term, clock] showing the clock, which
        // had the focus before `other` mapped.
        std::function<void(x::Window other, x::Window clock)> act;
    };
    auto ok = [](Result<void> r) { ASSERT_TRUE(r) << r.error().message; };
    auto last_window = [&] { ok(wm->execute_action(*Action::parse("last-window"))); };
    const Cause causes[] = {
        {"the focused window closed: the fallback", [&](x::Window other, x::Window) {
             fake->events.push_back(x::DestroyNotifyEvent{frame_of(other), other});
             ok(wm->run_batch());
         }},
        {"the focused window minimized: the fallback", [&](x::Window other, x::Window) { ok(wm->iconify_group(other)); }},
        {"the focused window sent to another desktop: the fallback",
         [&](x::Window other, x::Window) { ok(wm->move_group_to_desktop(other, 1)); }},
        {"a desktop switch there and back, the group on top", [&](x::Window, x::Window clock) {
             ok(wm->raise_group(clock));
             ok(wm->switch_desktop(1));
             ok(wm->end_batch());
             ok(wm->switch_desktop(0));
         }},
        {"an activation", [&](x::Window, x::Window clock) { ok(wm->activate_window(clock)); }},
        {"last-window", [&](x::Window, x::Window) { last_window(); }},
        {"cycling", [&](x::Window, x::Window) { ok(wm->cycle_windows(true, false)); }},
        {"a click", [&](x::Window, x::Window clock) { ok(wm->handle_event(click(clock))); }},
        {"the pointer entering it, sloppy", [&](x::Window, x::Window clock) {
             wm->config.focus = config::FocusModel::Sloppy;
             x::CrossingEvent enter;
             enter.event = frame_of(clock);
             ok(wm->handle_event(enter));
         }},
        {"restored from minimized by last-window", [&](x::Window other, x::Window clock) {
             ok(wm->activate_window(clock));
             ok(wm->end_batch());
             ok(wm->iconify_group(clock));
             ok(wm->end_batch());
             ASSERT_EQ(wm->focused, other);
             last_window();
         }},
        {"restored from minimized by its program's map", [&](x::Window, x::Window clock) {
             ok(wm->iconify_group(clock));
             fake->events.push_back(x::MapRequestEvent{x::FakeConn::ROOT, clock});
             ok(wm->run_batch());
         }},
        {"show-desktop off, the window that had the focus gone", [&](x::Window other, x::Window) {
             ok(wm->set_show_desktop(true));
             ok(wm->end_batch());
             fake->events.push_back(x::DestroyNotifyEvent{frame_of(other), other});
             ok(wm->run_batch());
             ok(wm->set_show_desktop(false));
         }},
    };
    for (const Cause& cause : causes) {
        SCOPED_TRACE(cause.name);
        wm->config.focus = config::FocusModel::Click;
        const x::Window term = managed({0, 24, 100, 50, 400, 300, 0});
        const x::Window clock = no_input({0, 24, 140, 90, 200, 200, 0});
        ASSERT_TRUE(wm->merge_window_into(clock, term));
        ASSERT_TRUE(wm->end_batch());
        ASSERT_EQ(wm->focused, clock);
        const x::Window other = managed({0, 24, 900, 50, 400, 300, 0});
        ASSERT_EQ(wm->focused, other);
        ASSERT_EQ(wm->prev_focus, clock);
        fake->clear_log();
        ASSERT_NO_FATAL_FAILURE(cause.act(other, clock));
        ASSERT_TRUE(wm->end_batch());
        EXPECT_EQ(wm->focused, clock);
        EXPECT_EQ(group_of(clock).active_window(), clock);
        EXPECT_FALSE(group_of(clock).iconified);
        EXPECT_EQ(wm->coloured_group, wm->group_id_of(clock));
        std::string last_focus;
        for (const std::string& line : fake->requests())
            if (line.starts_with("SetInputFocus ")) last_focus = line;
        EXPECT_TRUE(last_focus.starts_with("SetInputFocus " + hex(frame_of(clock)) + " ")) << last_focus;
        EXPECT_EQ(wm->named_active, clock);
        // Each cause starts from windows of its own.
        for (x::Window w : {term, clock, other})
            if (wm->clients.contains(w)) fake->events.push_back(x::DestroyNotifyEvent{frame_of(w), w});
        ASSERT_TRUE(wm->run_batch());
        ASSERT_TRUE(wm->set_show_desktop(false));
        ASSERT_TRUE(wm->switch_desktop(0));
        ASSERT_TRUE(wm->end_batch());
        ASSERT_TRUE(wm->groups.empty());
    }
}

// A restart: the clock was the shown tab named active, its frame holding the
// keys. Adopted, it has them back in place, though a window adopted after it
// took the focus as it was managed.
TEST_F(FocusKindsTest, ATabThatTakesNoKeysNamedActiveHasTheFocusBackAfterARestart) {
    const x::Atoms& a = wm->atoms;
    x::Window term = fake->add_window({0, 24, 100, 100, 400, 300, 0});
    x::Window clock = fake->add_window({0, 24, 100, 100, 400, 300, 0});
    fake->set_property32(clock, x::atom::WM_HINTS, x::atom::WM_HINTS, {1, 0, 0, 0, 0, 0, 0, 0, 0});
    x::Window later = fake->add_window({0, 24, 900, 100, 400, 300, 0});
    // Mapped by the server as the manager before left.
    for (x::Window w : {term, clock, later}) {
        fake->windows.at(w).mapped = true;
        fake->set_property32(w, a.WM_STATE, a.WM_STATE, {1, 0});
    }
    for (auto [w, tab] : {std::pair{term, 0u}, std::pair{clock, 1u}})
        fake->set_property32(w, a.HALVANE_GROUP, x::atom::CARDINAL, {7, tab, tab});
    fake->set_property32(x::FakeConn::ROOT, a.NET_ACTIVE_WINDOW, x::atom::WINDOW, {clock});
    auto had_active = fake->get_property_request(x::FakeConn::ROOT, a.NET_ACTIVE_WINDOW, x::atom::ANY, 0, 1, false);
    ASSERT_TRUE(had_active);
    fake->clear_log();
    ASSERT_TRUE(wm->adopt_existing_windows(*had_active, LeftBy{true, {}, {}}));
    ASSERT_EQ(wm->group_id_of(term), wm->group_id_of(clock));
    EXPECT_EQ(group_of(clock).active_window(), clock);
    EXPECT_EQ(wm->focused, clock);
    std::string last_focus;
    for (const std::string& line : fake->requests())
        if (line.starts_with("SetInputFocus ")) last_focus = line;
    EXPECT_TRUE(last_focus.starts_with("SetInputFocus " + hex(frame_of(clock)) + " ")) << last_focus;
    EXPECT_EQ(wm->named_active, clock);
}

// A desktop window that has the keys keeps them through a desktop switch
// only while no other window shown there can take them.
TEST_F(FocusKindsTest, ADesktopWindowKeepsTheFocusThroughASwitchOnlyOnAnEmptyDesktop) {
    x::Window a = managed();
    x::Window desk = typed("_NET_WM_WINDOW_TYPE_DESKTOP", {0, 24, 0, 0, 1920, 1080, 0});
    ASSERT_TRUE(wm->move_group_to_desktop(desk, STICKY));
    ASSERT_TRUE(wm->switch_desktop(1));
    ASSERT_TRUE(wm->end_batch());
    ASSERT_TRUE(wm->handle_event(click(desk)));
    ASSERT_TRUE(wm->end_batch());
    ASSERT_EQ(wm->focused, desk);
    ASSERT_TRUE(wm->switch_desktop(2));
    ASSERT_TRUE(wm->end_batch());
    EXPECT_EQ(wm->focused, desk) << "nothing else there";
    ASSERT_TRUE(wm->switch_desktop(0));
    ASSERT_TRUE(wm->end_batch());
    EXPECT_EQ(wm->focused, a);
}

// A focus another client moved is followed: named, drawn focused and
// remembered, not raised and not sent again. One the server made before the
// manager's last focus request, or while a focus the manager chose waits for
// the end of the batch, is not.
TEST_F(FocusTest, AFocusAnotherClientMovedIsFollowed) {
    using namespace x::focus_detail;
    x::Window a = managed();
    x::Window b = second();
    ASSERT_TRUE(wm->end_batch());
    ASSERT_EQ(wm->focused, b);
    const uint32_t now = fake->last_focus_sequence();
    ASSERT_NE(now, 0u);
    struct Case {
        const char* name;
        x::FocusInEvent ev;
        bool pending = false;  // the manager chose b again in the same batch
        bool follows;
        bool exposed_since = false;  // an event after the manager's request came first
    };
    const Case cases[] = {
        {"older than the manager's request", {a, NONLINEAR, x::focus_mode::NORMAL, now - 1}, false, false},
        {"a keyboard grab ending", {a, NONLINEAR, x::focus_mode::UNGRAB, now}, false, false},
        {"on the pointer's window", {a, POINTER, x::focus_mode::NORMAL, now}, false, false},
        {"while the manager's own choice waits", {a, NONLINEAR, x::focus_mode::NORMAL, now}, true, false},
        {"a window nobody manages", {0x999, NONLINEAR, x::focus_mode::NORMAL, now}, false, false},
        {"sent by a client", {a, NONLINEAR, x::focus_mode::NORMAL, now, true}, false, false},
        {"into the client", {a, NONLINEAR_VIRTUAL, x::focus_mode::NORMAL, now}, false, true},
        {"onto the client", {a, NONLINEAR, x::focus_mode::NORMAL, now + 5}, false, true},
        // Sequence numbers wrap: half their range after a request the server
        // has long handled is not before it.
        {"long after the manager's request", {a, NONLINEAR, x::focus_mode::NORMAL, now + 0x90000000u}, false, true, true},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(wm->focus_window(b, FocusCause::Activation));
        ASSERT_TRUE(wm->end_batch());
        fake->clear_log();
        x::FocusInEvent ev = c.ev;
        if (ev.sequence >= now) ev.sequence += fake->last_focus_sequence() - now;
        if (c.pending) {
            ASSERT_TRUE(wm->focus_window(b, FocusCause::Activation));
        }
        if (c.exposed_since) {
            ASSERT_TRUE(wm->handle_event(x::ExposeEvent{frame_of(a), 0, 0, 1, 1, 1, fake->last_focus_sequence() + 1}));
        }
        ASSERT_TRUE(wm->handle_event(ev));
        ASSERT_TRUE(wm->end_batch());
        EXPECT_EQ(wm->focused, c.follows ? a : b) << c.name;
        if (!c.follows) continue;
        EXPECT_EQ(wm->prev_focus, b) << c.name;
        const auto req = fake->requests();
        EXPECT_EQ(count_prefix(req, "SetInputFocus"), 0u) << c.name;
        EXPECT_EQ(count_prefix(req, "ConfigureWindow " + hex(frame_of(a))), 0u) << c.name << ": raised";
        EXPECT_TRUE(in_order(req, {"ChangeWindowAttributes " + hex(frame_of(b)) + " background_pixel=0x111111",
                                   "ChangeWindowAttributes " + hex(frame_of(a)) + " background_pixel=0x222222",
                                   "ChangeProperty Replace 0x100 _NET_ACTIVE_WINDOW WINDOW 32 [" + hex(a) + "]"}))
            << c.name;
    }
}

// Every WM_TAKE_FOCUS carries a real server time, so the server drops an
// answer that comes after the user has moved on: the time of the event that
// caused the change (a press, a crossing, an activation request's own
// timestamp); for a cause without one, or after a focus change no event has
// timed yet, the time a probe of the server sent after it brings, never the
// latest seen before, as a program may have moved the focus itself since.
TEST_F(FocusTest, TakeFocusCarriesTheTimeOfItsCause) {
    x::Window a = managed();
    x::Window p = take_focus_window(false);
    x::Window both = take_focus_window(true, {0, 24, 900, 400, 400, 300, 0});
    answer_probes(100);
    auto press = [&](x::Window w, x::Timestamp t) { return press_on(w, t); };
    // No message before the server's time is known; then the answer to the
    // probe sent after the cause, at `time`.
    auto told_after = [&](x::Window w, x::Timestamp time) {
        ASSERT_TRUE(wm->end_batch());
        EXPECT_EQ(count_prefix(fake->requests(), take_focus(w)), 0u) << "before the server's time is known";
        answer_probes(time);
    };
    auto activation = [&](x::Window w, x::Timestamp t) {
        return x::ClientMessageEvent{32, w, fake->atom("_NET_ACTIVE_WINDOW"), {2, t, 0, 0, 0}};
    };
    struct Row {
        const char* cause;
        x::Window to;
        std::function<void()> act;
        x::Timestamp want;
    };
    const Row rows[] = {
        {"a click", p, [&] { ASSERT_TRUE(wm->handle_event(press(p, 4242))); }, 4242},
        {"a panel's activation with the click's time", p, [&] { ASSERT_TRUE(wm->handle_event(activation(p, 777))); },
         777},
        {"an activation without a time", p,
         [&] {
             ASSERT_TRUE(wm->handle_event(activation(p, 0)));
             told_after(p, 5100);
         },
         5100},
        {"its map", 0,
         [&] {
             x::Window w = fake->add_window({0, 24, 300, 300, 400, 300, 0});
             fake->set_property32(w, x::atom::WM_HINTS, x::atom::WM_HINTS, {1, 0, 0, 0, 0, 0, 0, 0, 0});
             protocols(w, {"WM_TAKE_FOCUS"});
             fake->events.push_back(x::MapRequestEvent{x::FakeConn::ROOT, w});
             ASSERT_TRUE(wm->run_batch());
             told_after(w, 5100);
         },
         5100},
        {"the focused window gone: the fallback", 0,
         [&] {
             x::Window gone = managed({0, 24, 700, 600, 200, 200, 0});
             answer_probes(5000);
             fake->clear_log();
             fake->events.push_back(x::DestroyNotifyEvent{frame_of(gone), gone});
             ASSERT_TRUE(wm->run_batch());
             ASSERT_TRUE(wm->focus.asked);
             told_after(*wm->focus.asked, 5100);
         },
         5100},
        {"the pointer's entry", p,
         [&] {
             wm->config.focus = config::FocusModel::Sloppy;
             x::CrossingEvent enter;
             enter.event = frame_of(p);
             enter.time = 6100;
             ASSERT_TRUE(wm->handle_event(enter));
             wm->config.focus = config::FocusModel::Click;
         },
         6100},
        // The keys are set on it at once, at a time no event has told: the
        // message waits for it, not to be older.
        {"a click on one that takes the keys both ways", both,
         [&] {
             ASSERT_TRUE(wm->handle_event(press(both, 8000)));
             ASSERT_TRUE(wm->end_batch());
             EXPECT_EQ(count_prefix(fake->requests(), take_focus(both)), 0u) << "before the server's time is known";
             answer_probes(8500);
         },
         8500},
        {"an activation of one that takes the keys both ways", both,
         [&] {
             ASSERT_TRUE(wm->handle_event(activation(both, 0)));
             ASSERT_TRUE(wm->end_batch());
             EXPECT_EQ(count_prefix(fake->requests(), take_focus(both)), 0u) << "before the server's time is known";
             answer_probes(9000);
         },
         9000},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.cause);
        focus_settled(a, 5000);
        r.act();
        ASSERT_TRUE(wm->end_batch());
        x::Window to = r.to;
        if (!to) {
            // The window a map or a fallback chose: the one asked.
            ASSERT_TRUE(wm->focus.asked);
            to = *wm->focus.asked;
        }
        const auto req = fake->requests();
        EXPECT_EQ(count_prefix(req, take_focus(to) + std::to_string(r.want) + ","), 1u) << ::testing::PrintToString(req);
        EXPECT_EQ(count_prefix(req, take_focus(to) + "0,"), 0u);
    }
}

// A take-focus message with no time of its own waits for the server's time
// where nothing has been seen yet, or where a focus change has not been timed.
TEST_F(FocusTest, TakeFocusWithoutATimeWaitsForTheServers) {
    x::Window a = managed();
    ASSERT_EQ(wm->focus.latest, 0u);
    x::Window p = take_focus_window(false);
    EXPECT_EQ(count_prefix(fake->requests(), take_focus(p)), 0u);
    EXPECT_EQ(wm->focus.due, p);
    fake->clear_log();
    answer_probes(3000);
    EXPECT_EQ(count_prefix(fake->requests(), take_focus(p) + "3000,"), 1u);
    // Asked, never answered; the window with the keys stays named.
    EXPECT_EQ(wm->focused, a);
    EXPECT_EQ(wm->focus.asked, p);
}
// A window that takes the keys only by answering WM_TAKE_FOCUS is named and
// drawn focused when its FocusIn comes: until then the window that holds the
// keys stays named. With none shown to hold them, none is named and they
// wait on the manager's own window, parked at the message's own time so the
// answer is not refused. Cycling steps on from the window asked.
TEST_F(FocusTest, AWindowThatTakesTheKeysOnlyByAnsweringIsNamedWhenItHasThem) {
    x::Window a = managed();
    x::Window p = take_focus_window(false);
    answer_probes(100);
    ASSERT_EQ(wm->focused, a) << "its map";
    // Its map's message left unanswered: a click asks again.
    fake->clear_log();
    ASSERT_TRUE(wm->handle_event(press_on(p, 200)));
    ASSERT_TRUE(wm->end_batch());
    EXPECT_EQ(wm->focused, a);
    EXPECT_EQ(count_prefix(fake->requests(), take_focus(p) + "200,"), 1u);
    EXPECT_EQ(count_prefix(fake->requests(), "SetInputFocus"), 0u) << "the keys stay where they are";
    EXPECT_FALSE(named(p));
    EXPECT_EQ(count_prefix(fake->requests(), "ChangeWindowAttributes " + hex(frame_of(p)) + " background_pixel=0x222222"),
              0u);
    fake->clear_log();
    client_focused(p);
    EXPECT_EQ(wm->focused, p);
    EXPECT_EQ(wm->prev_focus, a);
    EXPECT_TRUE(named(p));
    EXPECT_TRUE(in_order(fake->requests(), {"ChangeWindowAttributes " + hex(frame_of(a)) + " background_pixel=0x111111",
                                            "ChangeWindowAttributes " + hex(frame_of(p)) + " background_pixel=0x222222"}));

    // Nothing shown has the keys: nothing is named while it answers.
    focus_settled(a, 300);
    ASSERT_TRUE(wm->iconify_group(a));
    ASSERT_TRUE(wm->end_batch());
    EXPECT_EQ(wm->focus.asked, p) << "the fallback asked it";
    EXPECT_EQ(wm->focused, std::nullopt);
    EXPECT_TRUE(in_order(fake->requests(), {"SetInputFocus " + hex(wm->focus_park) + " revert_to=2 time=0",
                                            "ChangeProperty Replace 0x100 _NET_ACTIVE_WINDOW WINDOW 32 [0x0]"}));
    EXPECT_EQ(count_prefix(fake->requests(), take_focus(p)), 0u) << "before the server's time is known";
    answer_probes(350);
    EXPECT_EQ(count_prefix(fake->requests(), take_focus(p) + "350,"), 1u);

    // A step of cycling to it, unanswered: the next step goes on from it.
    ASSERT_TRUE(wm->activate_window(a));
    ASSERT_TRUE(wm->end_batch());
    x::Window b = managed({0, 24, 900, 50, 400, 300, 0});
    answer_probes(400);
    ASSERT_EQ(wm->focused, b);
    // From the top: b, a, p.
    ASSERT_TRUE(wm->raise_group(a));
    ASSERT_TRUE(wm->raise_group(b));
    ASSERT_TRUE(wm->cycle_windows(true, false));
    ASSERT_TRUE(wm->end_batch());
    ASSERT_EQ(wm->focused, a);
    ASSERT_TRUE(wm->cycle_windows(true, false));
    ASSERT_TRUE(wm->end_batch());
    EXPECT_EQ(wm->focus.asked, p);
    EXPECT_EQ(wm->focused, a);
    ASSERT_TRUE(wm->cycle_windows(true, false));
    ASSERT_TRUE(wm->end_batch());
    EXPECT_EQ(wm->focused, b) << "stepped on from p, not from a again";
}

// Such a window chosen again before its answer came (a press that reaches
// the frame again as the client selects none, a double click, a click after
// an activation) is asked again, once for each press or activation: the
// answer to the first message, whenever it comes, names it and draws it
// focused, though the manager sent a later one; the answer to a later one
// moves nothing, and reports nothing.
TEST_F(FocusTest, AWindowAskedAgainBeforeItAnswersIsNamedByItsAnswer) {
    x::Window a = managed();
    x::Window p = take_focus_window(false);
    answer_probes(100);
    // The sequence of the first WM_TAKE_FOCUS to p: its answer is the
    // server's next event.
    uint32_t asked = 0;
    auto handle = [&](const x::Event& ev) {
        ASSERT_TRUE(wm->handle_event(ev));
        if (asked == 0 && count_prefix(fake->requests(), take_focus(p)) > 0) asked = fake->last_message_sequence();
    };
    auto end_batch = [&] {
        ASSERT_TRUE(wm->end_batch());
        if (asked == 0 && count_prefix(fake->requests(), take_focus(p)) > 0) asked = fake->last_message_sequence();
    };
    auto answer = [&] {
        ASSERT_NE(asked, 0u) << "never asked";
        handle(x::FocusInEvent{p, x::focus_detail::NONLINEAR, x::focus_mode::NORMAL, asked});
    };
    // The answer to the manager's last message, the earlier ones lost or
    // refused.
    auto answer_last = [&] {
        handle(x::FocusInEvent{p, x::focus_detail::NONLINEAR, x::focus_mode::NORMAL, fake->last_message_sequence()});
    };
    // The press the click-to-focus grab takes on the client, and the same
    // press replayed, reaching the frame inside the client's area.
    auto press = [&](x::Timestamp t) { handle(press_on(p, t)); };
    auto replayed = [&](x::Timestamp t) {
        x::InputEvent e = press_on(frame_of(p), t);
        e.child = p;
        e.event_x = e.event_y = 150;
        handle(e);
    };
    // An activation without a time, and the end of its batch: its message
    // goes once the server's time is told.
    auto activation = [&] {
        handle(x::ClientMessageEvent{32, p, fake->atom("_NET_ACTIVE_WINDOW"), {2, 0, 0, 0, 0}});
    };
    auto told = [&](x::Timestamp t) {
        answer_probes(t);
        end_batch();
    };
    struct Row {
        const char* how;
        size_t asks;
        std::function<void()> steps;
    };
    const Row rows[] = {
        {"clicked once", 1, [&] { press(6000); end_batch(); answer(); end_batch(); }},
        {"a press, then its replay, in one batch", 1,
         [&] { press(6000); replayed(6000); end_batch(); answer(); end_batch(); }},
        {"clicked twice", 2,
         [&] {
             press(6000);
             replayed(6000);
             end_batch();
             press(6200);
             replayed(6200);
             end_batch();
             answer();
             end_batch();
         }},
        {"the answer in the batch of the second press", 2,
         [&] { press(6000); end_batch(); press(6200); answer(); end_batch(); }},
        {"activated, then clicked", 2,
         [&] { activation(); end_batch(); told(5500); press(6000); end_batch(); answer(); end_batch(); }},
        {"activated, that message lost, then clicked", 2,
         [&] { activation(); end_batch(); told(5500); press(6000); end_batch(); answer_last(); end_batch(); }},
        {"the answer in the batch of a second activation", 1,
         [&] { activation(); end_batch(); told(5500); activation(); answer(); end_batch(); }},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.how);
        focus_settled(a, 5000);
        asked = 0;
        ASSERT_NO_FATAL_FAILURE(r.steps());
        EXPECT_EQ(wm->focused, p);
        EXPECT_EQ(wm->focus.asked, std::nullopt);
        EXPECT_TRUE(named(p));
        EXPECT_TRUE(in_order(fake->requests(), {"ChangeWindowAttributes " + hex(frame_of(a)) + " background_pixel=0x111111",
                                                "ChangeWindowAttributes " + hex(frame_of(p)) + " background_pixel=0x222222"}));
        EXPECT_EQ(count_prefix(fake->requests(), take_focus(p)), r.asks) << "asked once for each cause";
        EXPECT_EQ(count_prefix(fake->requests(), "SetInputFocus"), 0u) << "the keys moved by the answer alone";
    }

    // An answer the server made before the manager moved the keys to another
    // window the user chose since names nothing: the keys are there.
    focus_settled(a, 5000);
    asked = 0;
    press(6000);
    end_batch();
    handle(press_on(a, 6100));
    end_batch();
    answer();
    end_batch();
    EXPECT_EQ(wm->focused, a);
    EXPECT_FALSE(named(p));

    // Named away and back in one batch, before the server was told: the keys
    // never left it, and it stays named.
    focus_settled(a, 5000);
    press(6000);
    end_batch();
    asked = fake->last_message_sequence();
    answer();
    end_batch();
    ASSERT_EQ(wm->focused, p);
    fake->clear_log();
    ASSERT_TRUE(wm->focus_window(a, FocusCause::Cycling));
    ASSERT_TRUE(wm->focus_window(p, FocusCause::Cycling));
    ASSERT_TRUE(wm->end_batch());
    EXPECT_EQ(wm->focused, p);
    EXPECT_EQ(wm->focus.asked, std::nullopt);
    EXPECT_EQ(count_prefix(fake->requests(), "SetInputFocus"), 0u);

    // Asked, unanswered, and the window named goes: with none named, the
    // keys wait where they reach nobody, and it is asked anew at the time
    // they went there.
    focus_settled(a, 7000);
    press(7100);
    end_batch();
    fake->clear_log();
    ASSERT_TRUE(wm->iconify_group(a));
    ASSERT_TRUE(wm->end_batch());
    EXPECT_EQ(wm->focus.asked, p);
    EXPECT_TRUE(in_order(fake->requests(), {"SetInputFocus " + hex(wm->focus_park), take_focus(p)}));

    // A batch names another window, then asks this one: the window named
    // has the keys while it answers, not the one that had them before.
    ASSERT_TRUE(wm->deiconify_group(*wm->group_id_of(a)));
    x::Window b = second();
    focus_settled(b, 8000);
    ASSERT_TRUE(wm->focus_window(a, FocusCause::Cycling));
    ASSERT_TRUE(wm->focus_window(p, FocusCause::Cycling));
    ASSERT_TRUE(wm->end_batch());
    EXPECT_EQ(wm->focused, a);
    EXPECT_EQ(count_prefix(fake->requests(), "SetInputFocus " + hex(a)), 1u);
    answer_probes(8100);
    EXPECT_EQ(count_prefix(fake->requests(), take_focus(p) + "8100,"), 1u) << "timed after the keys went to a";
}

// A focus another client moves onto the root, PointerRoot or None, onto a
// frame or onto the manager's own window goes back to the window named
// active, or to the manager's own window with none named; one the manager
// put there itself, a window inside the one reporting, a grab, a FocusIn a
// client sent or one older than the manager's last request moves nothing.
TEST_F(FocusTest, AFocusMovedOntoNothingGoesBack) {
    using namespace x::focus_detail;
    x::Window a = managed();
    x::Window b = second();
    x::Window p = take_focus_window(false);
    answer_probes(100);
    struct Case {
        const char* name;
        std::function<x::Window()> onto;
        uint8_t detail;
        bool back;
        uint8_t mode = x::focus_mode::NORMAL;
        bool synthetic = false;
        bool older = false;
    };
    const x::Window root = wm->root;
    const Case cases[] = {
        {"the root", [&] { return root; }, INFERIOR, true},
        {"the root, from None", [&] { return root; }, NONLINEAR, true},
        {"PointerRoot", [&] { return root; }, POINTER_ROOT, true},
        {"None", [&] { return root; }, NONE, true},
        {"a frame", [&] { return frame_of(a); }, NONLINEAR, true},
        {"the focused window's own frame", [&] { return frame_of(b); }, INFERIOR, true},
        {"the manager's own window", [&] { return wm->focus_park; }, NONLINEAR, true},
        {"a client inside the root", [&] { return root; }, NONLINEAR_VIRTUAL, false},
        {"a client inside a frame", [&] { return frame_of(a); }, VIRTUAL, false},
        {"a keyboard grab ending", [&] { return root; }, INFERIOR, false, x::focus_mode::UNGRAB},
        {"sent by a client", [&] { return root; }, NONE, false, x::focus_mode::NORMAL, true},
        {"older than the manager's request", [&] { return root; }, NONE, false, x::focus_mode::NORMAL, false, true},
        {"a window nobody owns", [&] { return x::Window(0x999); }, NONLINEAR, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        focus_settled(b, 200);
        const uint32_t seq = fake->last_focus_sequence();
        ASSERT_TRUE(wm->handle_event(x::FocusInEvent{c.onto(), c.detail, c.mode, c.older ? seq - 1 : seq + 1, c.synthetic}));
        ASSERT_TRUE(wm->end_batch());
        EXPECT_EQ(wm->focused, b);
        EXPECT_EQ(count_prefix(fake->requests(), "SetInputFocus " + hex(b)), c.back ? 1u : 0u);
    }

    // With none named, the keys go back to the manager's own window; there
    // they are where the manager put them.
    ASSERT_TRUE(wm->focus_none());
    ASSERT_TRUE(wm->end_batch());
    for (auto [onto, detail, back] : {std::tuple{wm->focus_park, NONLINEAR, false}, std::tuple{root, NONE, true}}) {
        fake->clear_log();
        ASSERT_TRUE(wm->handle_event(
            x::FocusInEvent{onto, detail, x::focus_mode::NORMAL, fake->last_focus_sequence() + 1}));
        ASSERT_TRUE(wm->end_batch());
        EXPECT_EQ(count_prefix(fake->requests(), "SetInputFocus " + hex(wm->focus_park)), back ? 1u : 0u) << detail;
    }

    // A shaded group has the keys on its frame, where the manager put them.
    ASSERT_TRUE(wm->focus_window(b, FocusCause::Activation));
    group_of(b).shaded = true;
    ASSERT_TRUE(wm->end_batch());
    fake->clear_log();
    ASSERT_TRUE(wm->handle_event(
        x::FocusInEvent{frame_of(b), INFERIOR, x::focus_mode::NORMAL, fake->last_focus_sequence() + 1}));
    ASSERT_TRUE(wm->end_batch());
    EXPECT_EQ(count_prefix(fake->requests(), "SetInputFocus"), 0u);
    group_of(b).shaded = false;
    // Unshaded, it has the keys back on its client.
    focus_settled(b, 250);

    // One that takes the keys only by answering: they wait on the manager's
    // own window, and it is asked again at a time after the move.
    ASSERT_TRUE(wm->focus_window(p, FocusCause::Activation));
    ASSERT_TRUE(wm->end_batch());
    answer_probes(260);
    client_focused(p);
    ASSERT_EQ(wm->focused, p);
    answer_probes(300);
    fake->clear_log();
    ASSERT_TRUE(
        wm->handle_event(x::FocusInEvent{root, POINTER_ROOT, x::focus_mode::NORMAL, fake->last_message_sequence() + 1}));
    ASSERT_TRUE(wm->end_batch());
    EXPECT_EQ(count_prefix(fake->requests(), "SetInputFocus " + hex(wm->focus_park)), 1u);
    EXPECT_EQ(count_prefix(fake->requests(), take_focus(p)), 0u) << "not before the server's time is known";
    answer_probes(400);
    EXPECT_EQ(count_prefix(fake->requests(), take_focus(p) + "400,"), 1u);
    EXPECT_EQ(wm->focused, p);
}

// Under the window lock a focus moved out of the locked group goes back.
TEST_F(FocusTest, UnderTheLockAFocusMovedAwayGoesBack) {
    x::Window a = managed();
    x::Window b = second();
    ASSERT_TRUE(wm->toggle_lock());
    ASSERT_TRUE(wm->end_batch());
    fake->clear_log();
    ASSERT_TRUE(wm->handle_event(
        x::FocusInEvent{a, x::focus_detail::NONLINEAR, x::focus_mode::NORMAL, fake->last_focus_sequence()}));
    ASSERT_TRUE(wm->end_batch());
    EXPECT_EQ(wm->focused, b);
    EXPECT_EQ(count_prefix(fake->requests(), "SetInputFocus " + hex(b)), 1u);
}

}  // namespace
}  // namespace halvane::wm

