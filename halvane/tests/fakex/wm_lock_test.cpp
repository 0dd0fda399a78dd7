// The window lock and synthetic keys against the recording fake: what locking
// hides and refuses, new windows held or shown, the lock ending with its
// group, and a typed combination that stops part-way leaving no key down.
#include <gtest/gtest.h>

#include <algorithm>

#include "keys/fake_input.h"
#include "support/fake_wm.h"
#include "support/trace.h"
#include "wm/wm.h"
#include "x/fake_conn.h"

namespace halvane::wm {
namespace {

using halvane::testing::count_prefix;

constexpr std::string_view LOCKED_BANNER = "Locked to this window — Super+Shift+l unlocks";

class LockTest : public FakeWmTest {
protected:
    void SetUp() override {
        FakeWmTest::SetUp();
        ASSERT_TRUE(wm->create_banner_window());
        wm->menu_window = 0x500000;
        wm->gc = 0x500001;
        a = managed({0, 24, 100, 50, 400, 300, 0});
        b = managed({0, 24, 600, 50, 400, 300, 0});
        ASSERT_TRUE(wm->focus_window(a, FocusCause::Activation));
        fake->clear_log();
    }
    Result<void> run(std::string_view text) { return wm->execute_action(*Action::parse(text)); }
    bool shown(x::Window w) { return fake->windows[frame_of(w)].mapped; }
    x::Window dialog_of(x::Window parent) {
        x::Window d = fake->add_window({0, 24, 200, 100, 200, 100, 0});
        fake->set_property32(d, x::atom::WM_TRANSIENT_FOR, x::atom::WINDOW, {parent});
        EXPECT_TRUE(wm->manage_window(d));
        EXPECT_TRUE(wm->end_batch());
        return d;
    }
    x::Window a = 0, b = 0;
};

TEST_F(LockTest, LockingHidesTheOthersAndUnlockingBringsThemBack) {
    ASSERT_TRUE(run("lock-window"));
    ASSERT_TRUE(wm->lock);
    EXPECT_EQ(wm->lock->group, *wm->group_id_of(a));
    EXPECT_TRUE(shown(a));
    EXPECT_FALSE(shown(b));
    EXPECT_EQ(wm->focused, a);
    EXPECT_EQ(wm->banner_text, LOCKED_BANNER);
    EXPECT_TRUE(logged(fmt::format("window lock on (group {})", *wm->group_id_of(a))));

    // Focus asked for elsewhere stays on the locked window.
    ASSERT_TRUE(wm->focus_window(b, FocusCause::Activation));
    EXPECT_EQ(wm->focused, a);

    ASSERT_TRUE(run("lock-window"));
    EXPECT_FALSE(wm->lock);
    EXPECT_TRUE(shown(a));
    EXPECT_TRUE(shown(b));
    EXPECT_EQ(wm->focused, a);
    EXPECT_EQ(wm->banner_text, "Window lock off");
    EXPECT_TRUE(logged("window lock off"));
}

TEST_F(LockTest, NothingToLockWithoutFocus) {
    ASSERT_TRUE(wm->focus_none());
    ASSERT_TRUE(run("lock-window"));
    EXPECT_FALSE(wm->lock);
    EXPECT_EQ(wm->banner_text, "Nothing to lock: no window has focus");
}

// Refused operations do nothing but answer with the banner and a debug line;
// the exempt ones still run.
TEST_F(LockTest, RefusesWhatWouldChangeTheScreen) {
    ASSERT_TRUE(run("lock-window"));
    const uint32_t desktop = group_of(a).desktop;
    struct Case {
        const char* action;
        const char* label;
    };
    for (auto c : {Case{"desktop:2", "action"}, Case{"root-menu", "action"}, Case{"spawn:true", "action"},
                   Case{"next-window", "action"}, Case{"minimize", "action"}, Case{"reconfigure", "action"}}) {
        log_lines.clear();
        ASSERT_TRUE(wm->hide_banner());
        ASSERT_TRUE(run(c.action)) << c.action;
        EXPECT_TRUE(logged(fmt::format("window lock: refused {}", c.label))) << c.action;
        EXPECT_EQ(wm->banner_text, LOCKED_BANNER) << c.action;
    }
    EXPECT_FALSE(wm->menu);
    EXPECT_EQ(group_of(a).desktop, desktop);
    EXPECT_FALSE(group_of(a).iconified);

    // The core's own gates, reached without the executor.
    for (auto [label, op] : std::initializer_list<std::pair<const char*, std::function<Result<void>()>>>{
             {"desktop switch", [&] { return wm->switch_desktop(1); }},
             {"move to desktop", [&] { return wm->move_group_to_desktop(a, 1); }},
             {"sticky", [&] { return wm->toggle_sticky(a); }},
             {"minimize", [&] { return wm->iconify_group(a); }},
             {"show-desktop", [&] { return wm->set_show_desktop(true); }},
             {"activate", [&] { return wm->activate_window(b); }},
             {"menu", [&] { return wm->open_root_menu(10, 10); }},
         }) {
        log_lines.clear();
        ASSERT_TRUE(op()) << label;
        EXPECT_TRUE(logged(fmt::format("window lock: refused {}", label))) << label;
    }
    EXPECT_EQ(group_of(a).desktop, desktop);
    EXPECT_FALSE(wm->showing_desktop);
    EXPECT_FALSE(shown(b));
    EXPECT_FALSE(wm->menu);

    log_lines.clear();
    ASSERT_TRUE(run("maximize"));
    EXPECT_FALSE(logged("window lock: refused"));
    EXPECT_TRUE(group_of(a).maximized.has_value());
}

TEST_F(LockTest, NewWindowsAreHeldUnlessTheyAreTheLockedWindowsDialogs) {
    ASSERT_TRUE(run("lock-window"));
    const x::Window other = managed({0, 24, 300, 300, 200, 100, 0});
    EXPECT_TRUE(logged(fmt::format("window lock: holding new window {} hidden", hex(other))));
    EXPECT_FALSE(shown(other));
    EXPECT_EQ(wm->focused, a);
    EXPECT_TRUE(wm->clients.contains(other));

    const x::Window dialog = dialog_of(a);
    EXPECT_TRUE(shown(dialog));
    EXPECT_EQ(wm->focused, dialog);
    // A dialog of a held window is held too.
    const x::Window stray = dialog_of(other);
    EXPECT_FALSE(shown(stray));

    ASSERT_TRUE(run("lock-window"));
    EXPECT_TRUE(shown(other));
    EXPECT_TRUE(shown(stray));
    EXPECT_TRUE(shown(b));
}

TEST_F(LockTest, TheLockEndsWithItsGroup) {
    ASSERT_TRUE(run("lock-window"));
    ASSERT_TRUE(wm->unmanage(a, false));
    EXPECT_FALSE(wm->lock);
    EXPECT_TRUE(shown(b));
    EXPECT_EQ(wm->focused, b);
    EXPECT_EQ(wm->banner_text, "Window lock off");
}

// Each shown slit gets an input-only shield while the lock holds; a press on
// one only shows the banner and lets the pointer go; unlocking destroys them.
TEST_F(LockTest, ShieldsCoverTheShownSlitsAndAnswerPresses) {
    wm->slits.resize(3);
    wm->slits[0] = Slit{{}, Rect{900, 1016, 120, 0}, std::nullopt, fake->add_window(), true, config::SlitEdge::Bottom};
    wm->slits[1].window = fake->add_window();  // empty: not shown, no shield
    wm->slits[2] = Slit{{}, Rect{1856, 400, 64, 200}, std::nullopt, fake->add_window(), true, config::SlitEdge::Right};
    ASSERT_TRUE(run("lock-window"));
    ASSERT_EQ(wm->lock->shields.size(), 2u);
    const std::string s0 = hex(wm->lock->shields[0]), s1 = hex(wm->lock->shields[1]);
    EXPECT_TRUE(halvane::testing::in_order(
        fake->requests(), {"CreateWindow " + s0 + " parent=0x100 0,0 1x1 border=0 class=2",
                           "CreateWindow " + s1 + " parent=0x100 0,0 1x1 border=0 class=2",
                           // A height of 0 is raised to 1.
                           "ConfigureWindow " + s0 + " x=900 y=1016 width=120 height=1 sibling=" +
                               hex(wm->stack_ceiling) + " stack_mode=0",
                           "MapWindow " + s0, "ConfigureWindow " + s1 + " x=1856 y=400 width=64 height=200",
                           "MapWindow " + s1}));
    EXPECT_TRUE(wm->is_lock_shield(wm->lock->shields[1]));
    EXPECT_FALSE(wm->is_lock_shield(wm->slits[2].window));

    ASSERT_TRUE(wm->hide_banner());
    fake->clear_log();
    x::InputEvent press;
    press.kind = x::InputEvent::Kind::ButtonPress;
    press.detail = 1;
    press.root = x::FakeConn::ROOT;
    press.event = wm->lock->shields[1];
    ASSERT_TRUE(wm->handle_event(press));
    EXPECT_EQ(wm->banner_text, LOCKED_BANNER);
    EXPECT_TRUE(halvane::testing::in_order(fake->requests(), {"MapWindow " + hex(wm->banner_window), "AllowEvents mode="}));

    // The slit on the right empties: its shield goes at the next layout.
    wm->slits[2].mapped = false;
    fake->clear_log();
    ASSERT_TRUE(wm->rebuild_lock_shields());
    EXPECT_EQ(fake->requests().front(), "DestroyWindow " + s1);
    ASSERT_EQ(wm->lock->shields.size(), 1u);

    fake->clear_log();
    ASSERT_TRUE(run("lock-window"));
    EXPECT_EQ(fake->requests().front(), "DestroyWindow " + s0);
    EXPECT_FALSE(wm->is_lock_shield(0));
}

class SendKeysTest : public FakeWmTest {
protected:
    static constexpr uint8_t SHIFT_L = 50, CONTROL_L = 37, ALT_L = 64, SUPER_L = 133, CAPS = 66, C = 54, ONE = 10;
    // Rows of four from key code 8: the first group's two levels, then the
    // second's.
    static keys::Keymap keyboard(std::vector<std::pair<uint8_t, std::vector<uint32_t>>> rows) {
        std::vector<uint32_t> syms(4 * (256 - 8), 0);
        for (auto [code, sym] : {std::pair<uint8_t, uint32_t>{SHIFT_L, 0xffe1}, {CONTROL_L, 0xffe3},
                                 {ALT_L, 0xffe9}, {SUPER_L, 0xffeb}, {CAPS, 0xffe5}})
            rows.push_back({code, {sym}});
        for (const auto& [code, row] : rows)
            for (size_t i = 0; i < row.size(); ++i) syms[4 * (code - 8) + i] = row[i];
        auto map = keys::Keymap::from_mapping(8, syms, 4);
        map.set_modifier_mapping(1, std::vector<uint8_t>{SHIFT_L, CAPS, CONTROL_L, ALT_L, 0, 0, SUPER_L, 0});
        return map;
    }
    void SetUp() override {
        FakeWmTest::SetUp();
        wm->keymap = keyboard({{C, {'c', 'C'}}, {ONE, {'1', '!'}}});
        fake->modifier_mapping = {1, {SHIFT_L, CAPS, CONTROL_L, ALT_L, 0, 0, SUPER_L, 0}};
        // The user holds Super (the binding's modifier) and has Caps Lock down.
        for (uint8_t k : {SUPER_L, CAPS}) fake->keys_down[k / 8] |= uint8_t(1u << (k % 8));
    }
    std::vector<std::string> fake_inputs() {
        auto all = fake->requests();
        std::vector<std::string> out;
        for (auto& r : all)
            if (r.starts_with("FakeInput")) out.push_back(r.substr(0, r.find(" time=")));
        return out;
    }
    static std::string ev(uint8_t type, uint8_t code) { return fmt::format("FakeInput type={} detail={}", type, code); }
};

TEST_F(SendKeysTest, ControlCWhileSuperIsHeld) {
    using keys::KEY_PRESS, keys::KEY_RELEASE;
    ASSERT_TRUE(wm->execute_action(*Action::parse("send:Control+c")));
    EXPECT_EQ(fake_inputs(), (std::vector<std::string>{ev(KEY_RELEASE, SUPER_L), ev(KEY_PRESS, CONTROL_L),
                                                       ev(KEY_PRESS, C), ev(KEY_RELEASE, C),
                                                       ev(KEY_RELEASE, CONTROL_L), ev(KEY_PRESS, SUPER_L)}));
    // The server is held from the reading of the keyboard to the last key
    // event, so no other client's key goes in between.
    EXPECT_TRUE(halvane::testing::in_order(fake->trace(), {"GrabServer", "QueryKeymap", "GetModifierMapping",
                                                           "FakeInput", "UngrabServer", "Flush"}));
    const auto requests = fake->requests();
    EXPECT_EQ(count_prefix(requests, "GrabServer"), 1u);
    EXPECT_EQ(requests[requests.size() - 2], "UngrabServer") << "right after the last key event";
}

TEST_F(SendKeysTest, AKeyWithoutAKeyCodeSendsNothing) {
    ASSERT_TRUE(wm->send_keys(0, 0x40));  // no key carries '@' here
    EXPECT_TRUE(logged("send: no keycode for keysym 0x40"));
    EXPECT_TRUE(fake->requests().empty());
}

// A symbol on a key's second level is typed with that level's Shift.
TEST_F(SendKeysTest, AShiftedSymbolIsTypedWithShift) {
    using keys::KEY_PRESS, keys::KEY_RELEASE;
    ASSERT_TRUE(wm->send_keys(keys::CONTROL, '!'));
    EXPECT_EQ(fake_inputs(), (std::vector<std::string>{ev(KEY_RELEASE, SUPER_L), ev(KEY_PRESS, SHIFT_L),
                                                       ev(KEY_PRESS, CONTROL_L), ev(KEY_PRESS, ONE),
                                                       ev(KEY_RELEASE, ONE), ev(KEY_RELEASE, CONTROL_L),
                                                       ev(KEY_RELEASE, SHIFT_L), ev(KEY_PRESS, SUPER_L)}));
}

// Russian first, US second: c is pressed with the second group locked, and
// the user's own group comes back after it; with the second group active
// nothing is locked.
TEST_F(SendKeysTest, ASymbolOfAnotherGroupIsTypedInThatGroup) {
    using keys::KEY_PRESS, keys::KEY_RELEASE;
    wm->keymap = keyboard({{C, {0x6d3, 0x6f3, 'c', 'C'}}});
    ASSERT_TRUE(wm->extensions.xkb);
    ASSERT_TRUE(wm->send_keys(keys::CONTROL, 'c'));
    EXPECT_TRUE(halvane::testing::in_order(
        fake->trace(), {"GrabServer", "XkbGetState", "XkbLatchLockState lock-group=1", "FakeInput",
                        "XkbLatchLockState lock-group=0", "UngrabServer"}));
    EXPECT_EQ(fake_inputs(), (std::vector<std::string>{ev(KEY_RELEASE, SUPER_L), ev(KEY_PRESS, CONTROL_L),
                                                       ev(KEY_PRESS, C), ev(KEY_RELEASE, C),
                                                       ev(KEY_RELEASE, CONTROL_L), ev(KEY_PRESS, SUPER_L)}));
    fake->clear_log();
    fake->xkb_state = keys::GroupState{1, 0, 0, 1};
    ASSERT_TRUE(wm->send_keys(keys::CONTROL, 'c'));
    EXPECT_EQ(count_prefix(fake->requests(), "XkbLatchLockState"), 0u);
    EXPECT_EQ(count_prefix(fake->requests(), "FakeInput"), 6u);
}

// The keyboard is read in one wait on the server: the group state, the keys
// held and the modifier map are all asked before the first answer.
TEST_F(SendKeysTest, TheKeyboardIsReadInOneWait) {
    wm->keymap = keyboard({{C, {0x6d3, 0x6f3, 'c', 'C'}}});
    ASSERT_TRUE(wm->send_keys(keys::CONTROL, 'c'));
    const auto trace = fake->trace();
    const auto first_wait =
        std::find_if(trace.begin(), trace.end(), [](const std::string& t) { return t.starts_with("await "); });
    const std::vector<std::string> asked(trace.begin(), first_wait);
    EXPECT_TRUE(halvane::testing::in_order(asked, {"GrabServer", "XkbGetState", "QueryKeymap", "GetModifierMapping"}))
        << ::testing::PrintToString(trace);
}

// A digit on the same key of both groups types in either: with the second
// active nothing is locked for it, and the layout indicator keeps still.
TEST_F(SendKeysTest, ASymbolOfEveryGroupLocksNone) {
    wm->keymap = keyboard({{ONE, {'1', '!', '1', '!'}}, {C, {0x6d3, 0x6f3, 'c', 'C'}}});
    fake->xkb_state = keys::GroupState{1, 0, 0, 1};
    for (uint32_t sym : {uint32_t('1'), uint32_t('!')}) {
        fake->clear_log();
        ASSERT_TRUE(wm->send_keys(keys::CONTROL, sym));
        EXPECT_EQ(count_prefix(fake->requests(), "XkbLatchLockState"), 0u) << sym;
        EXPECT_EQ(count_prefix(fake->requests(), "FakeInput"), sym == '1' ? 6u : 8u) << sym;
    }
}

// Without XKB no group can be locked: the key is pressed as it is, and
// send: does not fail.
TEST_F(SendKeysTest, WithoutXkbTheKeyIsPressedAsItIs) {
    using keys::KEY_PRESS, keys::KEY_RELEASE;
    wm->keymap = keyboard({{C, {0x6d3, 0x6f3, 'c', 'C'}}});
    wm->extensions.xkb = false;
    ASSERT_TRUE(wm->send_keys(keys::CONTROL, 'c'));
    EXPECT_EQ(count_prefix(fake->requests(), "XkbGetState"), 0u);
    EXPECT_EQ(count_prefix(fake->requests(), "XkbLatchLockState"), 0u);
    EXPECT_EQ(fake_inputs(), (std::vector<std::string>{ev(KEY_RELEASE, SUPER_L), ev(KEY_PRESS, CONTROL_L),
                                                       ev(KEY_PRESS, C), ev(KEY_RELEASE, C),
                                                       ev(KEY_RELEASE, CONTROL_L), ev(KEY_PRESS, SUPER_L)}));
}

// A key event that fails with the group locked: the keys pressed are let go
// and the user's group comes back before the server is let go.
TEST_F(SendKeysTest, AFailureWithTheGroupLockedGivesTheGroupBack) {
    using keys::KEY_PRESS, keys::KEY_RELEASE;
    wm->keymap = keyboard({{C, {0x6d3, 0x6f3, 'c', 'C'}}});
    fake->fail("FakeInput", x::FakeConn::not_sent(), 2, 1);  // the press of c
    EXPECT_FALSE(wm->send_keys(keys::CONTROL, 'c'));
    EXPECT_EQ(fake_inputs(), (std::vector<std::string>{ev(KEY_RELEASE, SUPER_L), ev(KEY_PRESS, CONTROL_L),
                                                       ev(KEY_RELEASE, CONTROL_L), ev(KEY_PRESS, SUPER_L)}));
    EXPECT_TRUE(halvane::testing::in_order(fake->requests(),
                                           {"XkbLatchLockState lock-group=1", ev(KEY_PRESS, SUPER_L),
                                            "XkbLatchLockState lock-group=0", "UngrabServer"}))
        << ::testing::PrintToString(fake->requests());
}

TEST_F(SendKeysTest, FailedQueriesSendNoKeyEvent) {
    fake->fail("GetModifierMapping", x::FakeConn::x_error(2));
    EXPECT_FALSE(wm->send_keys(keys::CONTROL, 'c'));
    EXPECT_EQ(count_prefix(fake->requests(), "FakeInput"), 0u);
    const auto requests = fake->requests();
    ASSERT_GE(requests.size(), 2u);
    EXPECT_EQ(requests[requests.size() - 2], "UngrabServer") << "the server is let go all the same";
}

// A sequence that stops part-way lets go of what it pressed and gives the
// user's held key back, latest first.
TEST_F(SendKeysTest, StoppingPartWayLeavesNoModifierDown) {
    using keys::KEY_PRESS, keys::KEY_RELEASE;
    fake->fail("FakeInput", x::FakeConn::not_sent(), 2, 1);  // the press of c
    EXPECT_FALSE(wm->send_keys(keys::CONTROL, 'c'));
    EXPECT_EQ(fake_inputs(), (std::vector<std::string>{ev(KEY_RELEASE, SUPER_L), ev(KEY_PRESS, CONTROL_L),
                                                       ev(KEY_RELEASE, CONTROL_L), ev(KEY_PRESS, SUPER_L)}));
}

// The compensation goes on past its own failures: the release of c fails, and
// so does the first undo, the release of c again.
TEST_F(SendKeysTest, CompensationIgnoresItsOwnFailures) {
    using keys::KEY_PRESS, keys::KEY_RELEASE;
    fake->fail("FakeInput", x::FakeConn::not_sent(), 3, 2);
    EXPECT_FALSE(wm->send_keys(keys::CONTROL, 'c'));
    EXPECT_EQ(fake_inputs(), (std::vector<std::string>{ev(KEY_RELEASE, SUPER_L), ev(KEY_PRESS, CONTROL_L),
                                                       ev(KEY_PRESS, C), ev(KEY_RELEASE, CONTROL_L),
                                                       ev(KEY_PRESS, SUPER_L)}));
}

}  // namespace
}  // namespace halvane::wm
