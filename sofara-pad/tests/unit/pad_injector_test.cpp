// Resolving the [buttons] bindings and the sequences the injector sends for them.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "sofara-pad/src/injector.h"
#include "sofara-pad/tests/recording_port.h"

using namespace halvane;
using namespace halvane::pad;
using pad_test::RecordingPort;
using pad_test::Sent;

namespace {

// A small US-like map from key code 8: one row of two keysyms per key.
// 10: 1 ! ; 20: Tab; 21: Return; 22: r; 23: Escape; 24: Up; 30: Shift_L;
// 31: Control_L; 32: Alt_L; 33: Super_L.
keys::Keymap keymap(bool with_super = true) {
    std::vector<uint32_t> syms(2 * 40, 0);
    auto set = [&](int code, uint32_t a, uint32_t b = 0) {
        syms[2 * (code - 8)] = a;
        syms[2 * (code - 8) + 1] = b;
    };
    set(10, '1', '!');
    set(20, 0xff09);
    set(21, 0xff0d);
    set(22, 'r', 'R');
    set(23, 0xff1b);
    set(24, 0xff52);
    set(30, 0xffe1);
    set(31, 0xffe3);
    set(32, 0xffe9);
    if (with_super) set(33, 0xffeb);
    return keys::Keymap::from_mapping(8, syms, 2);
}

Bindings resolve(std::map<std::string, std::string> buttons, bool verbose, std::string& messages,
                 bool with_super = true) {
    Config c;
    c.buttons = std::move(buttons);
    std::ostringstream err;
    Bindings b = resolve_bindings(c, keymap(with_super), verbose, err);
    messages = err.str();
    return b;
}

}  // namespace

TEST(PadInjector, MouseBindingForms) {
    const std::pair<const char*, std::optional<uint8_t>> cases[] = {
        {"Mouse1", 1},  {"mouse+2", 2},    {"MOUSE3", 3},       {"Mouse05", 5},   {"mouse4", 4},
        {"WheelUp", 4}, {"wheeldown", 5},  {"WHEELUP", 4},      {"Mouse", {}},    {"Mouse0", {}},
        {"Mouse6", {}}, {"Mouse7", {}},    {"Mouse-1", {}},     {"Mouse 1", {}},  {"Mouse1x", {}},
        {"Mouse+", {}}, {"Mouse++1", {}},  {"Mouse99999999999999999999", {}}, {" Mouse1", {}},
    };
    for (const auto& [text, n] : cases) EXPECT_EQ(parse_mouse_binding(text), n) << text;
}

TEST(PadInjector, ResolvesKeysMouseAndReportsProblems) {
    std::string messages;
    Bindings b = resolve(
        {
            {"select", "Super+Tab"},
            {"south", "Return"},
            {"north", "Mouse1"},
            {"east", "mouse+2"},
            {"west", "Mouse7"},
            {"tl", "!"},
            {"tr", "WheelUp"},
            {"Start", "Super+r"},
            {"bogus", "Return"},
            {"mode", "Control+Alt+Shift+Super+Up"},
            {"up", "XF86AudioMute"},
        },
        true, messages);
    EXPECT_EQ(b[0], PadBinding(KeyCombo{{}, 21}));
    EXPECT_EQ(b[10], PadBinding(KeyCombo{{33}, 20}));
    EXPECT_EQ(b[2], PadBinding(MouseButton{1}));
    EXPECT_EQ(b[1], PadBinding(MouseButton{2}));
    EXPECT_EQ(b[7], PadBinding(MouseButton{4}));
    EXPECT_EQ(b[11], PadBinding(KeyCombo{{33}, 22}));
    EXPECT_EQ(b[12], PadBinding(KeyCombo{{30, 31, 32, 33}, 24}));
    EXPECT_EQ(b[6], PadBinding(KeyCombo{{30}, 10, 0, keys::SHIFT}));  // "!": Shift and the key of 1
    EXPECT_FALSE(b[3]);
    EXPECT_FALSE(b[UP]);
    // In byte order of the names as written.
    EXPECT_EQ(messages,
              "sofara-pad: start   -> Super+r\n"
              "sofara-pad: unknown button \"bogus\" in config (see --write-config for names)\n"
              "sofara-pad: east    -> mouse button 2\n"
              "sofara-pad: mode    -> Control+Alt+Shift+Super+Up\n"
              "sofara-pad: north   -> mouse button 1\n"
              "sofara-pad: select  -> Super+Tab\n"
              "sofara-pad: south   -> Return\n"
              "sofara-pad: tl      -> !\n"
              "sofara-pad: tr      -> mouse button 4\n"
              "sofara-pad: \"XF86AudioMute\" (up): this keyboard map has no key for keysym 0x1008ff12; unbound\n"
              "sofara-pad: cannot parse key combo \"Mouse7\" for west\n");
}

TEST(PadInjector, QuietWithoutVerboseButProblemsStillShow) {
    std::string messages;
    resolve({{"south", "Return"}, {"north", "Mouse1"}, {"east", "nonsense+key"}}, false, messages);
    EXPECT_EQ(messages, "sofara-pad: cannot parse key combo \"nonsense+key\" for east\n");
}

TEST(PadInjector, MissingModifierKeyBindsWithoutIt) {
    std::string messages;
    Bindings b = resolve({{"start", "Super+r"}}, false, messages, false);
    EXPECT_EQ(b[11], PadBinding(KeyCombo{{}, 22}));
    EXPECT_EQ(messages, "sofara-pad: no keycode for modifier 0xffeb (Super+r)\n");
}

TEST(PadInjector, LaterSpellingOfTheSameButtonWins) {
    std::string messages;
    Bindings b = resolve({{"SOUTH", "Escape"}, {"south", "Return"}}, false, messages);
    EXPECT_EQ(b[0], PadBinding(KeyCombo{{}, 21}));  // "south" sorts after "SOUTH"
}

TEST(PadInjector, PressAndReleaseSequences) {
    Bindings b;
    b[10] = KeyCombo{{30, 33}, 20};
    b[2] = MouseButton{1};
    b[7] = MouseButton{5};
    struct Case {
        const char* name;
        bool press;
        PadButton button;
        std::vector<std::string> sent;
    };
    const Case cases[] = {
        {"combo_tapped_whole", true, 10,
         {"KeyPress 30", "KeyPress 33", "KeyPress 20", "sync", "pause 12", "KeyRelease 20", "KeyRelease 33",
          "KeyRelease 30", "sync"}},
        {"combo_release_sends_nothing", false, 10, {}},
        {"mouse_stays_down", true, 2, {"ButtonPress 1", "sync"}},
        {"mouse_release", false, 2, {"ButtonRelease 1", "sync"}},
        {"wheel_clicks_once", true, 7, {"ButtonPress 5", "ButtonRelease 5", "sync"}},
        {"wheel_release_sends_nothing", false, 7, {}},
        {"unbound", true, 4, {}},
        {"unbound_release", false, 4, {}},
    };
    for (const auto& c : cases) {
        Sent sent;
        Injector inj(std::make_unique<RecordingPort>(sent), b);
        auto r = c.press ? inj.press(c.button) : inj.release(c.button);
        EXPECT_TRUE(r.has_value()) << c.name;
        EXPECT_EQ(sent.log, c.sent) << c.name;
    }
    Sent sent;
    Injector inj(std::make_unique<RecordingPort>(sent), b);
    ASSERT_TRUE(inj.move_relative(-3, 1000));
    EXPECT_EQ(sent.log, (std::vector<std::string>{"Motion -3 1000", "flush"}));
}

TEST(PadInjector, FailurePartWayLetsGoOfWhatWasPressed) {
    Bindings b;
    b[10] = KeyCombo{{30, 33}, 20};
    b[7] = MouseButton{4};
    struct Case {
        const char* name;
        PadButton button;
        size_t fail_from;
        std::vector<std::string> sent;
    };
    // After the failure the port keeps failing, as a broken connection does, so the
    // releases are tried and not recorded; a port that recovers gets them.
    const Case cases[] = {
        {"first_send", 10, 1, {}},
        {"after_one_modifier", 10, 2, {"KeyPress 30"}},
        {"at_key_release", 10, 4, {"KeyPress 30", "KeyPress 33", "KeyPress 20", "sync", "pause 12"}},
        {"wheel_release", 7, 2, {"ButtonPress 4"}},
    };
    for (const auto& c : cases) {
        Sent sent;
        sent.fail_from = c.fail_from;
        Injector inj(std::make_unique<RecordingPort>(sent), b);
        auto r = inj.press(c.button);
        ASSERT_FALSE(r.has_value()) << c.name;
        EXPECT_EQ(r.error().message, "connection broken");
        // Recorded sends before the failure, then the best-effort flush.
        auto expected = c.sent;
        if (!expected.empty()) expected.push_back("flush");
        EXPECT_EQ(sent.log, expected) << c.name;
    }
}

namespace {

// Fails once at the given call, then works again, to see what is let go.
class FailOnce final : public InputPort {
public:
    FailOnce(std::vector<std::string>& log, size_t at) : log_(log), at_(at) {}
    Result<void> fake_input(uint8_t type, uint8_t detail, int16_t, int16_t) override {
        if (++n_ == at_) return fail("lost");
        log_.push_back(fmt::format("{} {}", type, detail));
        return {};
    }
    Result<void> sync() override { return {}; }
    Result<void> flush() override { return {}; }
    void pause(std::chrono::milliseconds) override {}
    Result<void> check_connection() override { return {}; }

private:
    std::vector<std::string>& log_;
    size_t at_;
    size_t n_ = 0;
};

}  // namespace

TEST(PadInjector, ReleasesInReverseOrderAfterAFailure) {
    Bindings b;
    b[10] = KeyCombo{{30, 33}, 20};
    std::vector<std::string> log;
    Injector inj(std::make_unique<FailOnce>(log, 5), b);  // the release of Super_L fails
    ASSERT_FALSE(inj.press(10));
    // Pressed 30, 33, 20; released 20; then 33 failed: 33 and 30 are let go.
    EXPECT_EQ(log, (std::vector<std::string>{"2 30", "2 33", "2 20", "3 20", "3 33", "3 30"}));
}

namespace {

// Russian first, US second, from key code 8: r sits in the second group of
// key 22.
keys::Keymap russian_us() {
    std::vector<uint32_t> syms(4 * 40, 0);
    auto set = [&](int code, std::vector<uint32_t> row) {
        for (size_t i = 0; i < row.size(); ++i) syms[4 * (code - 8) + i] = row[i];
    };
    set(22, {0x6cb, 0x6eb, 'r', 'R'});  // Cyrillic_ka
    set(21, {0xff0d});
    set(33, {0xffeb});
    set(10, {'1', '!', '1', '!'});
    set(11, {'2', '"', '2', '@'});
    set(30, {0xffe1});
    return keys::Keymap::from_mapping(8, syms, 4);
}

}  // namespace

// A symbol in another group than the first binds its key there; the key is
// pressed with that group locked while the first is active, and the user's
// group comes back after it.
TEST(PadInjector, AKeyOfAnotherGroupIsPressedInItsGroup) {
    Config c;
    c.buttons = {{"start", "Super+r"}, {"south", "Return"}};
    std::ostringstream err;
    const keys::Keymap map = russian_us();
    Bindings b = resolve_bindings(c, map, false, err);
    EXPECT_EQ(err.str(), "");
    EXPECT_EQ(b[11], PadBinding(KeyCombo{{33}, 22, 1}));
    EXPECT_EQ(b[0], PadBinding(KeyCombo{{}, 21, 0}));
    const std::vector<std::string> tap{"KeyPress 33", "KeyPress 22", "sync", "pause 12", "KeyRelease 22",
                                       "KeyRelease 33", "sync"};
    {
        Sent sent;
        Injector inj(std::make_unique<RecordingPort>(sent), b, map);
        ASSERT_TRUE(inj.press(11));
        std::vector<std::string> want{"group-state", "lock-group 1"};
        want.insert(want.end(), tap.begin(), tap.end());
        want.insert(want.end(), {"lock-group 0", "flush"});
        EXPECT_EQ(sent.log, want);
    }
    {
        Sent sent;
        sent.group = keys::GroupState{1, 0, 0, 1};
        Injector inj(std::make_unique<RecordingPort>(sent), b, map);
        ASSERT_TRUE(inj.press(11));
        std::vector<std::string> want{"group-state"};
        want.insert(want.end(), tap.begin(), tap.end());
        EXPECT_EQ(sent.log, want);
        // Return types in every group: nothing is locked for it.
        sent.log.clear();
        sent.group = keys::GroupState{};
        ASSERT_TRUE(inj.press(0));
        EXPECT_EQ(sent.log, (std::vector<std::string>{"group-state", "KeyPress 21", "sync", "pause 12",
                                                      "KeyRelease 21", "sync"}));
    }
}

// A symbol on the same key and level of both groups types in either: nothing
// is locked for it, whichever is active. One whose level differs between the
// groups (" and @) still is.
TEST(PadInjector, ASymbolOfEveryGroupLocksNone) {
    Config c;
    c.buttons = {{"south", "Super+1"}, {"north", "exclam"}, {"east", "at"}};
    std::ostringstream err;
    const keys::Keymap map = russian_us();
    Bindings b = resolve_bindings(c, map, false, err);
    EXPECT_EQ(err.str(), "");
    for (uint8_t active : {0, 1}) {
        Sent sent;
        sent.group = keys::GroupState{active, 0, 0, active};
        Injector inj(std::make_unique<RecordingPort>(sent), b, map);
        ASSERT_TRUE(inj.press(0));
        ASSERT_TRUE(inj.press(2));
        EXPECT_EQ(std::count(sent.log.begin(), sent.log.end(), "group-state"), 2) << int(active);
        EXPECT_EQ(std::count_if(sent.log.begin(), sent.log.end(),
                                [](const std::string& l) { return l.starts_with("lock-group"); }),
                  0)
            << int(active);
        sent.log.clear();
        ASSERT_TRUE(inj.press(1));
        EXPECT_EQ(sent.log.at(1), active == 0 ? "lock-group 1" : "KeyPress 30") << int(active);
    }
}

// A key event that fails with the group locked gives the user's group back.
TEST(PadInjector, AFailureWithTheGroupLockedGivesTheGroupBack) {
    Config c;
    c.buttons = {{"start", "Super+r"}};
    std::ostringstream err;
    const keys::Keymap map = russian_us();
    Sent sent;
    sent.fail_from = 3;  // the release of r
    Injector inj(std::make_unique<RecordingPort>(sent), resolve_bindings(c, map, false, err), map);
    ASSERT_FALSE(inj.press(11));
    EXPECT_EQ(sent.log, (std::vector<std::string>{"group-state", "lock-group 1", "KeyPress 33", "KeyPress 22", "sync",
                                                  "pause 12", "lock-group 0", "flush", "flush"}));
}

// A changed keyboard binds the buttons again on it; one that moved no key
// binds nothing again.
TEST(PadInjector, AChangedKeyboardBindsTheButtonsAgain) {
    Config c;
    c.buttons = {{"start", "Super+r"}};
    std::ostringstream err;
    Sent sent;
    Injector inj(std::make_unique<RecordingPort>(sent), resolve_bindings(c, keymap(), false, err), keymap());
    EXPECT_EQ(inj.binding(11), PadBinding(KeyCombo{{33}, 22}));
    EXPECT_EQ(inj.follow_keyboard(c, false, err), false);
    sent.changed = keymap();
    EXPECT_EQ(inj.follow_keyboard(c, false, err), false);
    sent.changed = russian_us();
    EXPECT_EQ(inj.follow_keyboard(c, true, err), true);
    EXPECT_EQ(inj.binding(11), PadBinding(KeyCombo{{33}, 22, 1}));
    EXPECT_EQ(err.str(), "sofara-pad: start   -> Super+r\n");
}

