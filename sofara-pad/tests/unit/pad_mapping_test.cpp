// The input mapping on a fake clock with a recording injector: buttons, axis
// learning, triggers, directions, repeats, the pointer and unplugging.
#include <gtest/gtest.h>

#include <sstream>

#include "sofara-pad/src/mapping.h"
#include "sofara-pad/tests/recording_port.h"

using namespace halvane::pad;
using namespace std::chrono_literals;
using pad_test::RecordingPort;
using pad_test::Sent;

namespace {

constexpr PadButton SOUTH = 0, NORTH = 2, TR = 7, THUMBR = 14;
const std::string PAD = "/dev/input/event5";
const std::string PAD2 = "/dev/input/event6";

// South "Return" (36), north "Mouse1", tr "WheelDown", thumbr "Mouse3", the
// directions Up 111, Down 116, Left 113, Right 114; up is left unbound on request.
Bindings test_bindings(bool bind_up = true) {
    Bindings b;
    b[SOUTH] = KeyCombo{{}, 36};
    b[NORTH] = MouseButton{1};
    b[TR] = MouseButton{5};
    b[THUMBR] = MouseButton{3};
    if (bind_up) b[UP] = KeyCombo{{}, 111};
    b[DOWN] = KeyCombo{{}, 116};
    b[LEFT] = KeyCombo{{}, 113};
    b[RIGHT] = KeyCombo{{}, 114};
    return b;
}

// Every test time is an offset from this fixed instant, so expected repeat deadlines such as T0 +
// 610ms can be compared exactly.
const Instant T0 = Instant{} + 1000h;

// Wires a BridgeState to a RecordingPort that appends each injected action to `sent`, so a test
// can drive turns with chosen times and read back what was injected and what was logged to `err`.
struct Bridge {
    explicit Bridge(Config c = {}, bool verbose = false, Bindings b = test_bindings())
        : s(Injector(std::make_unique<RecordingPort>(sent), std::move(b)), std::move(c), verbose, err, T0) {}

    // One loop turn at T0 + at.
    void turn(std::optional<PadEvent> e, Duration at) { handle(s, e, T0 + at); }
    // Value 1 is a press, 0 a release and 2 the kernel's own repeat; PadEvent takes the device
    // path, value, type and code in that order.
    void key(uint16_t code, int32_t value, Duration at = 0ms, const std::string& pad = PAD) {
        turn(PadEvent{pad, value, EV_KEY, code}, at);
    }
    void axis(uint16_t code, int32_t value, Duration at = 0ms, const std::string& pad = PAD) {
        turn(PadEvent{pad, value, EV_ABS, code}, at);
    }
    // What reached the X server since the last call, without syncs and pauses.
    std::vector<std::string> sent_events() {
        // Only the injected actions are kept. The log is cleared on each call, so each check sees
        // just what happened since the previous one.
        std::vector<std::string> out;
        for (auto& l : sent.log)
            if (l != "sync" && l != "flush" && !l.starts_with("pause")) out.push_back(l);
        sent.log.clear();
        return out;
    }

    // `sent` and `err` are declared before `s` and so are constructed first, which the constructor
    // needs because it hands both to `s`.
    Sent sent;
    std::ostringstream err;
    BridgeState s;
};

using Events = std::vector<std::string>;
// A key combination is pressed and released within one turn, so a direction press shows up as a
// press/release pair.
const Events TAP_RIGHT = {"KeyPress 114", "KeyRelease 114"};
const Events TAP_LEFT = {"KeyPress 113", "KeyRelease 113"};

Config with_left_stick(StickRole r) {
    Config c;
    c.left_stick = r;
    return c;
}

}  // namespace

// Two codes (0x130 and 0x121) both give SOUTH, the d-pad code 0x223 gives RIGHT, and 0x12c and
// 0x224 give no button at all.
TEST(PadMapping, ButtonCodes) {
    EXPECT_EQ(button_of_code(0x130), SOUTH);
    EXPECT_EQ(button_of_code(0x121), SOUTH);
    EXPECT_EQ(button_of_code(0x120), 3);
    EXPECT_EQ(button_of_code(0x13c), 12);
    EXPECT_EQ(button_of_code(0x12a), 13);
    EXPECT_EQ(button_of_code(0x223), RIGHT);
    EXPECT_EQ(button_of_code(0x12c), std::nullopt);
    EXPECT_EQ(button_of_code(0x224), std::nullopt);
}

TEST(PadMapping, ButtonRecords) {
    // Verbose is on, so each mapped button's name and each unmapped code are written to err.
    Bridge b({}, true);
    b.key(0x130, 1);
    EXPECT_EQ(b.sent_events(), (Events{"KeyPress 36", "KeyRelease 36"}));
    b.key(0x130, 2);  // the kernel's own repeat
    b.key(0x130, 0);  // a tapped combination needs nothing at release
    EXPECT_EQ(b.sent_events(), Events{});
    b.key(0x12c, 1);
    b.key(0x12c, 0);
    EXPECT_EQ(b.err.str(), "sofara-pad: south\nsofara-pad: unmapped button code 0x12c\n");
    EXPECT_TRUE(b.s.repeats.empty());  // a face button bound to a key never repeats
}

// Each case feeds its raw values to ABS_X on a fresh bridge, then checks the learned kind and the
// normalised deflection of the last value. Byte reads as (v - 128) / 127, so 255 gives 1.0 and 200
// gives 72/127. Word reads as v / 32767. Unlearned passes small values through, so 1 gives 1.0. A
// first value of 128 learns Byte. A later value above 255, or below -1, moves it to Word; -1 stays
// Byte and reads as -129/127.
TEST(PadMapping, AxisLearning) {
    struct Case {
        const char* name;
        std::vector<int32_t> values;
        AxisKind kind;
        float last;  // normalised last value
    };
    const Case cases[] = {
        {"byte_centre", {128}, AxisKind::Byte, 0.0f},
        {"byte_full", {128, 255}, AxisKind::Byte, 1.0f},
        {"byte_zero", {128, 0}, AxisKind::Byte, -128.0f / 127.0f},
        {"small_stays_unlearned", {0, 1}, AxisKind::Unlearned, 1.0f},
        {"unlearned_negative", {0, -1}, AxisKind::Unlearned, -1.0f},
        {"unlearned_then_byte", {1, 0, 200}, AxisKind::Byte, 72.0f / 127.0f},
        {"word_from_start", {-300}, AxisKind::Word, -300.0f / 32767.0f},
        {"byte_to_word_high", {128, 300}, AxisKind::Word, 300.0f / 32767.0f},
        {"byte_to_word_negative", {128, -5}, AxisKind::Word, -5.0f / 32767.0f},
        {"byte_keeps_on_minus_one", {128, -1}, AxisKind::Byte, -129.0f / 127.0f},
        {"word_stays_word", {-300, 100}, AxisKind::Word, 100.0f / 32767.0f},
    };
    for (const auto& c : cases) {
        Config cfg;
        cfg.left_stick = StickRole::Pointer;
        Bridge b(cfg);
        for (int32_t v : c.values) b.axis(ABS_X, v);
        EXPECT_EQ(b.s.pad_states.at(PAD).axis_kinds.at(ABS_X), c.kind) << c.name;
        EXPECT_FLOAT_EQ(b.s.pad_states.at(PAD).deflection[0], c.last) << c.name;
    }
}

// A Z or RZ axis whose first value is 0 is taken for a trigger. Its press and release are then
// reported as TL2 through the lists map_event fills.
TEST(PadMapping, AnalogueTriggers) {
    Bridge b;
    Bindings binds = test_bindings();
    b.axis(ABS_Z, 0);
    EXPECT_TRUE(b.s.pad_states.at(PAD).z_is_trigger.at(ABS_Z));
    std::vector<PadButton> rel, press;
    map_event(b.s, PadEvent{PAD, 200, EV_ABS, ABS_Z}, rel, press);
    EXPECT_EQ(press, std::vector<PadButton>{TL2});
    map_event(b.s, PadEvent{PAD, 130, EV_ABS, ABS_Z}, rel, press);  // still held: nothing new
    EXPECT_EQ(press, std::vector<PadButton>{TL2});
    map_event(b.s, PadEvent{PAD, 127, EV_ABS, ABS_Z}, rel, press);
    EXPECT_EQ(rel, std::vector<PadButton>{TL2});
    rel.clear();
    press.clear();
    map_event(b.s, PadEvent{PAD, 255, EV_ABS, ABS_RZ}, rel, press);  // first value above 63: a stick axis
    EXPECT_TRUE(press.empty());
    EXPECT_FALSE(b.s.pad_states.at(PAD).z_is_trigger.at(ABS_RZ));
    map_event(b.s, PadEvent{PAD, 10, EV_ABS, ABS_RZ}, rel, press);
    EXPECT_TRUE(press.empty());

    // At rest in the middle of 0 to 255: a right-stick x axis from the start.
    Bridge c;
    // A first value of 128 makes ABS_Z a byte stick axis, so 255 reads as a full deflection of
    // 1.0.
    c.axis(ABS_Z, 128);
    EXPECT_FALSE(c.s.pad_states.at(PAD).z_is_trigger.at(ABS_Z));
    c.axis(ABS_Z, 255);
    EXPECT_FLOAT_EQ(c.s.pad_states.at(PAD).deflection[0], 1.0f);

    // A trigger that reports -1 once is a stick axis for the rest of the pad's life.
    Bridge d;
    // Once the -1 arrives, the later 200 reads as a deflection above one half, and no trigger is
    // held.
    d.axis(ABS_RZ, 0);
    d.axis(ABS_RZ, -1);
    d.axis(ABS_RZ, 0);
    d.axis(ABS_RZ, 200);
    EXPECT_FALSE(d.s.pad_states.at(PAD).z_is_trigger.at(ABS_RZ));
    EXPECT_TRUE(d.s.pad_states.at(PAD).held_triggers.empty());
    EXPECT_GT(d.s.pad_states.at(PAD).deflection[1], 0.5f);
}

// A direction presses at 0.6 and stays held at 0.35. It is released only at 0.25, so small wobbles
// near the press point do not toggle it.
TEST(PadMapping, StickThresholdAndHysteresis) {
    Bridge b;
    // Scales a normalised deflection to a raw Word value, which is valid only after the -300 below
    // has taught the axis the Word kind.
    auto at = [](float a) { return static_cast<int32_t>(a * 32767.0f); };
    b.axis(ABS_X, -300);  // learn Word; -0.009 is at rest
    b.axis(ABS_X, at(0.6f));
    EXPECT_EQ(b.sent_events(), TAP_RIGHT);
    b.axis(ABS_X, at(0.35f));  // above 0.6 * 0.5: kept
    EXPECT_TRUE(b.s.pad_states.at(PAD).held_dirs.contains(RIGHT));
    // The release sends nothing, because the tap already went out at the press.
    b.axis(ABS_X, at(0.25f));
    EXPECT_FALSE(b.s.pad_states.at(PAD).held_dirs.contains(RIGHT));
    EXPECT_EQ(b.sent_events(), Events{});
    b.axis(ABS_X, at(0.9f));
    b.sent_events();
    std::vector<PadButton> rel, press;
    // A swing from 0.9 to -0.9 in one event puts RIGHT in the release list and LEFT in the press
    // list of the same call.
    map_event(b.s, PadEvent{PAD, at(-0.9f), EV_ABS, ABS_X}, rel, press);
    EXPECT_EQ(rel, std::vector<PadButton>{RIGHT});
    EXPECT_EQ(press, std::vector<PadButton>{LEFT});
}

TEST(PadMapping, ThresholdIsClamped) {
    struct Case {
        float threshold;
        float press_at;  // smallest deflection that presses
    };
    // The threshold is clamped: 0.0 behaves as 0.1, 1.0 as 0.9, and NaN falls back to 0.1. Each
    // case probes 0.01 below and 0.01 above its press point.
    for (auto c : {Case{0.0f, 0.1f}, Case{1.0f, 0.9f}, Case{std::nanf(""), 0.1f}}) {
        Config cfg;
        cfg.stick_threshold = c.threshold;
        Bridge b(cfg);
        b.axis(ABS_Y, -300);
        b.axis(ABS_Y, static_cast<int32_t>((c.press_at - 0.01f) * 32767.0f));
        EXPECT_TRUE(b.s.pad_states.at(PAD).held_dirs.empty()) << c.threshold;
        b.axis(ABS_Y, static_cast<int32_t>((c.press_at + 0.01f) * 32767.0f));
        // A positive ABS_Y deflection maps to DOWN.
        EXPECT_TRUE(b.s.pad_states.at(PAD).held_dirs.contains(DOWN)) << c.threshold;
    }
}

// With both sticks set to no role, the hat still produces directions. Moving it straight from -1
// to 1 releases LEFT and presses RIGHT in one call, and 0 releases RIGHT.
TEST(PadMapping, HatIsAlwaysDirections) {
    Config cfg;
    cfg.left_stick = StickRole::None;
    cfg.right_stick = StickRole::None;
    Bridge b(cfg);
    b.axis(ABS_HAT0X, -1);
    EXPECT_EQ(b.sent_events(), TAP_LEFT);
    std::vector<PadButton> rel, press;
    map_event(b.s, PadEvent{PAD, 1, EV_ABS, ABS_HAT0X}, rel, press);
    EXPECT_EQ(rel, std::vector<PadButton>{LEFT});
    EXPECT_EQ(press, std::vector<PadButton>{RIGHT});
    rel.clear();
    press.clear();
    map_event(b.s, PadEvent{PAD, 0, EV_ABS, ABS_HAT0X}, rel, press);
    EXPECT_EQ(rel, std::vector<PadButton>{RIGHT});
    EXPECT_TRUE(press.empty());
    // A stick with no role does nothing.
    b.axis(ABS_X, -32767);
    EXPECT_TRUE(b.s.pad_states.at(PAD).held_dirs.empty());
}

TEST(PadMapping, OldDirectionIsReleasedBeforeTheNewOneIsPressed) {
    Bridge b;
    b.axis(ABS_HAT0Y, -1);
    b.sent_events();
    b.axis(ABS_HAT0Y, 1);
    EXPECT_EQ(b.sent_events(), (Events{"KeyPress 116", "KeyRelease 116"}));
    EXPECT_FALSE(b.s.repeats.contains(UP));  // the release stopped the old repeat
    EXPECT_TRUE(b.s.repeats.contains(DOWN));
}

// Only axes the mapping does not use are logged, with the code in hex and no leading zeros, and a
// zero value of such an axis is not logged. The known axes ABS_RX and ABS_HAT0X are not logged.
TEST(PadMapping, VerboseAxisLine) {
    Bridge b({}, true);
    b.axis(0x06, 5);
    b.axis(0x28, -3);
    b.axis(0x28, 0);
    b.axis(ABS_RX, 5);
    b.axis(ABS_HAT0X, 0);
    EXPECT_EQ(b.err.str(), "sofara-pad: axis 0x6 = 5\nsofara-pad: axis 0x28 = -3\n");
}

// Defaults: the first repeat comes 400 ms after the press, then one every 90 ms. At 400 ms the
// next falls due at 490 ms. A turn at 520 ms is late, so the next deadline is set to 520 + 90 =
// 610 ms rather than 580 ms. Releasing at 600 ms removes the entry.
TEST(PadRepeat, DelayThenInterval) {
    Bridge b;
    b.key(0x220, 1, 0ms);  // d-pad up
    EXPECT_EQ(b.sent_events(), (Events{"KeyPress 111", "KeyRelease 111"}));
    b.turn(std::nullopt, 399ms);
    EXPECT_EQ(b.sent_events(), Events{});
    b.turn(std::nullopt, 400ms);
    EXPECT_EQ(b.sent_events(), (Events{"KeyPress 111", "KeyRelease 111"}));
    b.turn(std::nullopt, 489ms);
    EXPECT_EQ(b.sent_events(), Events{});
    b.turn(std::nullopt, 520ms);  // late: the next one counts from here
    EXPECT_EQ(b.s.repeats.at(UP), T0 + 610ms);
    b.sent_events();
    b.key(0x220, 0, 600ms);
    b.turn(std::nullopt, 700ms);
    EXPECT_EQ(b.sent_events(), Events{});
    EXPECT_TRUE(b.s.repeats.empty());
}

// Delays below 50 ms become 50 ms and intervals below 20 ms become 20 ms. UINT64_MAX milliseconds
// stays a huge duration instead of wrapping to a small one.
TEST(PadRepeat, Minimums) {
    Config cfg;
    cfg.repeat_delay_ms = 10;
    cfg.repeat_interval_ms = 0;
    Bridge b(cfg);
    EXPECT_EQ(b.s.repeat_delay, Duration(50ms));
    EXPECT_EQ(b.s.repeat_interval, Duration(20ms));
    cfg.repeat_delay_ms = UINT64_MAX;  // huge values do not wrap
    Bridge c(cfg);
    EXPECT_GT(c.s.repeat_delay, Duration(24h));
}

// The two repeat entries are unbound UP and TR. At 400 ms only TR's wheel click reaches the port,
// because an unbound direction repeats without sending anything.
TEST(PadRepeat, WhatRepeats) {
    Bridge b(Config{}, false, test_bindings(false));
    b.key(0x220, 1);  // up, unbound: still repeats, each press does nothing
    b.key(0x130, 1);  // south "Return": never repeats
    b.key(0x137, 1);  // tr "WheelDown": clicks once, then repeats
    EXPECT_EQ(b.sent_events(), (Events{"KeyPress 36", "KeyRelease 36", "ButtonPress 5", "ButtonRelease 5"}));
    EXPECT_EQ(b.s.repeats.size(), 2u);
    b.turn(std::nullopt, 400ms);
    EXPECT_EQ(b.sent_events(), (Events{"ButtonPress 5", "ButtonRelease 5"}));
    b.key(0x137, 0, 401ms);
    EXPECT_EQ(b.sent_events(), Events{});  // a wheel release sends nothing
}

// `held` is shared by all pads. A press from PAD2 sends the button again, the first release from
// any pad sends ButtonRelease, and the later release from PAD finds nothing left to release.
TEST(PadMouse, HeldUntilReleasedOnAnyPad) {
    Bridge b;
    b.key(0x133, 1);  // north "Mouse1"
    EXPECT_EQ(b.sent_events(), Events{"ButtonPress 1"});
    EXPECT_TRUE(b.s.held.contains(NORTH));
    b.key(0x133, 1, 1ms, PAD2);  // a second pad presses again
    EXPECT_EQ(b.sent_events(), Events{"ButtonPress 1"});
    b.key(0x133, 0, 2ms, PAD2);
    EXPECT_EQ(b.sent_events(), Events{"ButtonRelease 1"});
    b.key(0x133, 0, 3ms);
    EXPECT_EQ(b.sent_events(), Events{});
    EXPECT_TRUE(b.s.held.empty());
}

// With the port set to fail, each failed injection adds one "inject failed" line, yet `held` and
// `repeats` are still updated as if it had worked.
TEST(PadMouse, FailuresAreReportedAndTheStateMovesOn) {
    Bridge b;
    b.sent.fail_from = 1;
    b.key(0x133, 1);
    EXPECT_TRUE(b.s.held.contains(NORTH));
    b.key(0x220, 1, 1ms);
    EXPECT_TRUE(b.s.repeats.contains(UP));
    b.key(0x133, 0, 2ms);
    EXPECT_EQ(b.err.str(),
              "sofara-pad: inject failed: connection broken\nsofara-pad: inject failed: connection broken\n"
              "sofara-pad: inject failed: connection broken\n");
}

// Below the 0.15 dead zone the velocity is 0 and next_wait idles at 500 ms; at full deflection it
// is 1200 px/s and next_wait drops to 15 ms. A turn at 35 ms moves 0.015 s × 1200 = 18 px. Another
// 1.5 ms gives 1.8 px, so 1 px is sent and 0.8 is kept as the remainder. A deflection of 0.575 is
// halfway through 0.15..1, and squaring ((0.575 - 0.15) / 0.85) = 0.5 gives 0.25 × 1200 = 300
// px/s.
TEST(PadPointer, VelocityDeadZoneAndRemainder) {
    Bridge b;  // right stick: pointer, speed 1200, dead zone 0.15
    b.axis(ABS_RX, -300);                    // Word, within the dead zone
    b.axis(ABS_RX, static_cast<int32_t>(0.1f * 32767), 10ms);
    EXPECT_EQ(b.s.velocity[0], 0.0f);
    EXPECT_EQ(next_wait(b.s, T0 + 10ms), Duration(500ms));
    b.axis(ABS_RX, 32767, 20ms);  // full deflection: nothing moves yet (dt = 0)
    EXPECT_EQ(b.sent_events(), Events{});
    EXPECT_FLOAT_EQ(b.s.velocity[0], 1200.0f);
    EXPECT_EQ(next_wait(b.s, T0 + 20ms), Duration(15ms));
    b.turn(std::nullopt, 35ms);  // 15 ms at 1200 px/s
    EXPECT_EQ(b.sent_events(), Events{"Motion 18 0"});
    EXPECT_NEAR(b.s.remainder[0], 0.0f, 1e-3);
    b.turn(std::nullopt, 35ms + Duration(std::chrono::microseconds(1500)));  // 1.8 px
    EXPECT_EQ(b.sent_events(), Events{"Motion 1 0"});
    EXPECT_NEAR(b.s.remainder[0], 0.8f, 1e-3);
    // Half the travel beyond the dead zone: a quarter of the speed.
    b.axis(ABS_RX, static_cast<int32_t>(-(0.15f + 0.85f / 2) * 32767), 40ms);
    EXPECT_NEAR(b.s.velocity[0], -300.0f, 0.5f);
    // Back at rest: the remainder is dropped and the loop idles again.
    b.axis(ABS_RX, 0, 50ms);
    EXPECT_EQ(b.s.remainder[0], 0.0f);
    EXPECT_EQ(b.s.velocity[0], 0.0f);
    EXPECT_EQ(next_wait(b.s, T0 + 50ms), Duration(500ms));
}

// At 40 px/s, each 10 ms turn adds -0.4 px. After three turns the total is -1.2, so -1 is sent and
// -0.2 carried, with the remainder keeping the sign of the motion.
TEST(PadPointer, RemainderCarriesTheSign) {
    Config cfg;
    cfg.pointer_speed = 40.0f;
    Bridge b(cfg);
    b.axis(ABS_RY, -32767, 0ms);
    b.turn(std::nullopt, 10ms);  // -0.4 px
    EXPECT_EQ(b.sent_events(), Events{});
    EXPECT_NEAR(b.s.remainder[1], -0.4f, 1e-4);
    b.turn(std::nullopt, 20ms);
    b.turn(std::nullopt, 30ms);  // -1.2 px in all
    EXPECT_EQ(b.sent_events(), Events{"Motion 0 -1"});
    EXPECT_NEAR(b.s.remainder[1], -0.2f, 1e-4);
}

// At 1200 px/s, 2.5 s would be 3000 px per axis. Each axis is capped at 1000 px per step, and the
// excess is dropped rather than carried in the remainder.
TEST(PadPointer, StepLimit) {
    Bridge b;
    b.axis(ABS_RX, 32767, 0ms);
    b.axis(ABS_RY, -32767, 0ms);
    b.turn(std::nullopt, 2500ms);  // 3000 px each way in one step
    EXPECT_EQ(b.sent_events(), Events{"Motion 1000 -1000"});
    EXPECT_NEAR(b.s.remainder[0], 0.0f, 1e-2);
    EXPECT_NEAR(b.s.remainder[1], 0.0f, 1e-2);
}

// Each pad's stick adds its own velocity, so two full deflections give 2400 px/s. Opposite
// deflections sum to 0, which also clears the remainder.
TEST(PadPointer, TwoPadsAddUpOrCancel) {
    Bridge b;
    b.axis(ABS_RX, 32767, 0ms);
    b.axis(ABS_RX, 32767, 0ms, PAD2);
    EXPECT_FLOAT_EQ(b.s.velocity[0], 2400.0f);
    b.axis(ABS_RX, -32767, 5ms, PAD2);
    EXPECT_EQ(b.s.velocity[0], 0.0f);
    EXPECT_EQ(b.s.remainder[0], 0.0f);
}

// A negative speed gives no motion and a velocity of 0. A dead zone of 5 is clamped to 0.9, so
// 0.95 sits halfway through the remaining 0.1, giving 0.5² × 1200 = 300 px/s.
TEST(PadPointer, NegativeSpeedAndDeadZoneBounds) {
    Config cfg;
    cfg.pointer_speed = -5.0f;
    Bridge b(cfg);
    b.axis(ABS_RX, 32767, 0ms);
    b.turn(std::nullopt, 100ms);
    EXPECT_EQ(b.sent_events(), Events{});
    EXPECT_EQ(b.s.velocity[0], 0.0f);

    cfg = Config{};
    cfg.pointer_deadzone = 5.0f;  // 0.9 at most
    Bridge c(cfg);
    c.axis(ABS_RX, static_cast<int32_t>(0.95f * 32767), 0ms);
    EXPECT_NEAR(c.s.velocity[0], 1200.0f * 0.25f, 1.0f);
}

// The wait is capped at 500 ms. Otherwise it runs until the earliest repeat deadline, and is 0
// once a deadline has passed. Any non-zero velocity shortens it to 15 ms, even with a repeat 2 s
// away.
TEST(PadWait, NextWait) {
    Bridge b;
    EXPECT_EQ(next_wait(b.s, T0), Duration(500ms));
    b.s.repeats[UP] = T0 + 120ms;
    b.s.repeats[DOWN] = T0 + 90ms;
    EXPECT_EQ(next_wait(b.s, T0), Duration(90ms));
    EXPECT_EQ(next_wait(b.s, T0 + 200ms), Duration(0ms));
    b.s.repeats = {{UP, T0 + 2s}};
    EXPECT_EQ(next_wait(b.s, T0), Duration(500ms));
    b.s.velocity = {0.0f, -3.0f};
    EXPECT_EQ(next_wait(b.s, T0), Duration(15ms));
}

// Closing PAD sends ButtonRelease 1 and empties `held`, even though PAD2 pressed that button. Its
// stick and d-pad directions send nothing on release, since their taps already went out. PAD's
// state and its repeats are removed.
TEST(PadClose, ReleasesWhatThePadHeld) {
    Bridge b;
    b.s.open_pads = {PAD, PAD2};
    b.axis(ABS_X, -32767);           // left stick holds `left`
    b.key(0x133, 1, 0ms, PAD2);      // the other pad holds mouse button 1
    b.key(0x221, 1, 0ms);            // d-pad down, held on the unplugged pad
    b.sent_events();
    b.turn(PadEvent{PAD, 0, CLOSE_MARKER, 0}, 10ms);
    EXPECT_EQ(b.sent_events(), Events{"ButtonRelease 1"});
    EXPECT_FALSE(b.s.open_pads.contains(PAD));
    EXPECT_FALSE(b.s.pad_states.contains(PAD));
    EXPECT_TRUE(b.s.held.empty());
    // Nothing of the unplugged pad repeats any more.
    EXPECT_TRUE(b.s.repeats.empty());
    b.turn(std::nullopt, 2s);
    EXPECT_EQ(b.sent_events(), Events{});
}

// Only the closed pad's DOWN repeat is dropped; PAD2's LEFT keeps running.
TEST(PadClose, OtherPadsKeepTheirRepeats) {
    Bridge b;
    b.key(0x222, 1, 0ms, PAD2);  // the other pad holds left
    b.key(0x221, 1, 0ms);
    b.turn(PadEvent{PAD, 0, CLOSE_MARKER, 0}, 10ms);
    EXPECT_EQ(b.s.repeats.size(), 1u);
    EXPECT_TRUE(b.s.repeats.contains(LEFT));
}

// LEFT is held both through the hat and through the d-pad on the same pad, but it appears once in
// the release list, followed by THUMBR.
TEST(PadClose, ReleaseListHasEachButtonOnce) {
    Bridge b;
    b.axis(ABS_HAT0X, -1);
    b.key(0x222, 1);  // left through the d-pad as well
    b.key(0x13e, 1);  // thumbr "Mouse3"
    std::vector<PadButton> rel;
    close_pad(b.s, PAD, rel);
    EXPECT_EQ(rel, (std::vector<PadButton>{LEFT, THUMBR}));
}
