/*
 * Turns pad events into lists of pad buttons to release and to press, then carries those lists out
 * through the bridge state's injector. map_event reads key events through the code table and hands
 * axis events to map_axis. map_axis learns each axis's value range, treats Z axes as analogue
 * triggers or as right-stick axes, and runs stick and hat axes through direction_step or into
 * pointer deflection. apply_releases and apply_presses inject the lists while keeping the held
 * mouse buttons and the repeat schedule. fire_repeats and move_pointer run on time, and close_pad
 * collects what an unplugged pad leaves pressed; per-pad state is keyed by the device path.
 */
#include "sofara-pad/src/mapping.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <fmt/format.h>

#include "common/numeric.h"

namespace halvane::pad {

namespace {

struct CodeButton {
    uint16_t code;
    PadButton button;
};
// Maps event codes to BUTTON_NAMES indexes. The table is searched in order so the first match
// counts, and several codes may share one index.
constexpr CodeButton BUTTON_CODES[] = {
    // Older joystick codes.
    {0x120, 3}, {0x121, 0}, {0x122, 1}, {0x123, 2}, {0x124, 6}, {0x125, 7},
    {0x126, 8}, {0x127, 9}, {0x128, 10}, {0x129, 11}, {0x12a, 13}, {0x12b, 14},
    // Game-pad codes.
    {0x130, 0}, {0x131, 1}, {0x132, 4}, {0x133, 2}, {0x134, 3}, {0x135, 5}, {0x136, 6},
    {0x137, 7}, {0x138, 8}, {0x139, 9}, {0x13a, 10}, {0x13b, 11}, {0x13c, 12}, {0x13d, 13},
    {0x13e, 14}, {0x220, UP}, {0x221, DOWN}, {0x222, LEFT}, {0x223, RIGHT},
};

void report(const BridgeState& s, std::string line) { say(*s.err, std::move(line)); }

// The value a stick axis of the given role acts with, or of a hat: presses the
// direction the axis points to past the threshold, keeps it until the axis falls
// below 0.6 of the threshold, and releases the old direction before the new one
// is pressed.
void direction_step(BridgeState& s, PadState& pad, PadButton n, PadButton p, float a,
                    std::vector<PadButton>& to_release, std::vector<PadButton>& to_press) {
    // The threshold is clamped to 0.1..0.9 and the release level is 0.6 of it. Example with 0.5: a
    // press needs |a| of at least 0.5 and holds until |a| drops below 0.3. A swing from -0.6
    // straight to 0.7 releases n and presses p in the same step.
    float t = std::fmin(std::fmax(s.config.stick_threshold, 0.1f), 0.9f);
    float r = 0.6f * t;
    // held_dirs is shared by the hat and any stick in arrows mode on this pad, so they act on the
    // same direction buttons.
    auto& held = pad.held_dirs;
    std::optional<PadButton> current = held.contains(n) ? std::optional(n)
                                       : held.contains(p) ? std::optional(p)
                                                          : std::nullopt;
    std::optional<PadButton> wanted;
    if (current == n && a <= -r) wanted = n;
    else if (current == p && a >= r) wanted = p;
    else if (a <= -t) wanted = n;
    else if (a >= t) wanted = p;

    // insert and erase report whether the set changed, so a direction already held is not pressed
    // again and one not held is not released.
    auto press = [&](PadButton b) {
        if (held.insert(b).second) to_press.push_back(b);
    };
    auto release = [&](PadButton b) {
        if (held.erase(b)) to_release.push_back(b);
    };
    if (wanted == n) {
        press(n);
        release(p);
    } else if (wanted == p) {
        release(n);
        press(p);
    } else {
        release(n);
        release(p);
    }
}

// The first value of magnitude 2 or more decides the kind: 0..255 makes Byte, anything else Word.
// A Byte axis that later sees such a value outside 0..255 becomes Word, never the reverse.
// Example: 1 leaves it Unlearned, 200 makes it Byte, and -300 then makes it Word.
AxisKind learn(std::map<uint16_t, AxisKind>& kinds, uint16_t code, int32_t v) {
    int64_t m = std::abs(static_cast<int64_t>(v));
    AxisKind candidate = (v >= 0 && v <= 255) ? AxisKind::Byte : AxisKind::Word;
    auto [it, fresh] = kinds.try_emplace(code, AxisKind::Unlearned);
    AxisKind& kind = it->second;
    if ((fresh || kind == AxisKind::Unlearned) && m >= 2) kind = candidate;
    else if (kind == AxisKind::Byte && m >= 2 && candidate == AxisKind::Word) kind = AxisKind::Word;
    return kind;
}

void map_axis(BridgeState& s, const PadEvent& e, std::vector<PadButton>& to_release,
              std::vector<PadButton>& to_press) {
    // operator[] creates the pad's state on its first event.
    PadState& pad = s.pad_states[e.path];
    const int32_t v = e.value;
    // Learning is keyed by the original code, so a Z axis remapped below keeps its own range.
    const float a = normalise(learn(pad.axis_kinds, e.code, v), v);
    uint16_t code = e.code;

    if (code == ABS_Z || code == ABS_RZ) {
        // Decided on the first value: 0..63 makes it a trigger. Any negative value later turns
        // that off for good, and nothing turns it back on.
        auto [it, fresh] = pad.z_is_trigger.try_emplace(code, v >= 0 && v <= 63);
        if (v < 0) it->second = false;
        if (it->second) {
            PadButton b = code == ABS_Z ? TL2 : TR2;
            // The trigger is held above 127 on the raw value and released at 127 or below,
            // whatever kind was learned.
            if (v > 127 && pad.held_triggers.insert(b).second) to_press.push_back(b);
            else if (v <= 127 && pad.held_triggers.erase(b)) to_release.push_back(b);
            return;
        }
        code = code == ABS_Z ? ABS_RX : ABS_RY;  // the right stick's other axes
    }

    switch (code) {
    case ABS_X:
    case ABS_Y:
    case ABS_RX:
    case ABS_RY: {
        bool left = code == ABS_X || code == ABS_Y;
        bool x = code == ABS_X || code == ABS_RX;
        switch (left ? s.config.left_stick : s.config.right_stick) {
        // Pointer only records the deflection; move_pointer turns it into motion on its own
        // schedule.
        case StickRole::Pointer: pad.deflection[x ? 0 : 1] = a; break;
        case StickRole::Arrows:
            if (x) direction_step(s, pad, LEFT, RIGHT, a, to_release, to_press);
            else direction_step(s, pad, UP, DOWN, a, to_release, to_press);
            break;
        case StickRole::None: break;
        }
        break;
    }
    case ABS_HAT0X: direction_step(s, pad, LEFT, RIGHT, a, to_release, to_press); break;
    case ABS_HAT0Y: direction_step(s, pad, UP, DOWN, a, to_release, to_press); break;
    default:
        // Other axes are only logged, and only when verbose and non-zero.
        if (s.verbose && code >= 6 && v != 0) report(s, fmt::format("sofara-pad: axis {:#x} = {}", code, v));
    }
}

}  // namespace

std::optional<PadButton> button_of_code(uint16_t code) {
    for (const auto& c : BUTTON_CODES)
        if (c.code == code) return c.button;
    return std::nullopt;
}

// Byte centres on 128: 0 gives about -1.008, 128 gives 0 and 255 gives 1. Word divides by 32767.
// Unlearned gives only the sign.
float normalise(AxisKind kind, int32_t v) {
    switch (kind) {
    case AxisKind::Word: return static_cast<float>(v) / 32767.0f;
    case AxisKind::Byte: return static_cast<float>(v - 128) / 127.0f;
    case AxisKind::Unlearned: break;
    }
    return v > 0 ? 1.0f : v < 0 ? -1.0f : 0.0f;
}

void map_event(BridgeState& s, const PadEvent& e, std::vector<PadButton>& to_release,
               std::vector<PadButton>& to_press) {
    if (e.type == EV_KEY) {
        auto b = button_of_code(e.code);
        if (!b) {
            if (e.value == 1 && s.verbose) report(s, fmt::format("sofara-pad: unmapped button code {:#x}", e.code));
            return;
        }
        // Only the values 1 and 0 act; any other value is ignored.
        if (e.value == 1) {
            to_press.push_back(*b);
            // pressed_by remembers which pad pressed what, for close_pad. A release is still sent
            // even when this pad never recorded the press.
            s.pressed_by[e.path].insert(*b);
        } else if (e.value == 0) {
            to_release.push_back(*b);
            if (auto it = s.pressed_by.find(e.path); it != s.pressed_by.end()) it->second.erase(*b);
        }
    } else if (e.type == EV_ABS) {
        map_axis(s, e, to_release, to_press);
    }
}

// Any repeat stops first. The injector only sees releases for held mouse buttons, since key combos
// were tapped whole on press.
void apply_releases(BridgeState& s, const std::vector<PadButton>& to_release) {
    for (PadButton b : to_release) {
        s.repeats.erase(b);
        if (!s.held.erase(b)) continue;
        if (auto r = s.injector.release(b); !r)
            report(s, fmt::format("sofara-pad: inject failed: {}", r.error().message));
    }
}

// Bookkeeping follows even when injecting fails: held mouse buttons are recorded, and directions
// and wheel bindings are scheduled to repeat after repeat_delay.
void apply_presses(BridgeState& s, const std::vector<PadButton>& to_press, Instant now) {
    for (PadButton b : to_press) {
        if (s.verbose) report(s, fmt::format("sofara-pad: {}", BUTTON_NAMES[b]));
        if (auto r = s.injector.press(b); !r)
            report(s, fmt::format("sofara-pad: inject failed: {}", r.error().message));
        const auto& binding = s.injector.binding(b);
        if (holds_mouse_button(binding)) s.held.insert(b);
        if ((b >= UP && b <= RIGHT) || is_wheel(binding)) s.repeats[b] = now + s.repeat_delay;
    }
}

// Collected up front, so fire_repeats can reschedule entries while walking this list.
std::vector<PadButton> due_repeats(const std::map<PadButton, Instant>& repeats, Instant now) {
    std::vector<PadButton> out;
    for (const auto& [b, at] : repeats)
        if (at <= now) out.push_back(b);
    return out;
}

void fire_repeats(BridgeState& s, Instant now) {
    for (PadButton b : due_repeats(s.repeats, now)) {
        if (s.verbose) report(s, fmt::format("sofara-pad: {} (repeat)", BUTTON_NAMES[b]));
        if (auto r = s.injector.press(b); !r)
            report(s, fmt::format("sofara-pad: inject failed: {}", r.error().message));
        // Rescheduled from now rather than from the due time, so a late tick does not fire a
        // burst. Example with delay 400 and interval 90: a press at 0 repeats near 400, 490 and
        // 580.
        s.repeats[b] = now + s.repeat_interval;
    }
}

void move_pointer(BridgeState& s, Instant now) {
    // The deadzone is clamped to 0..0.9 and a negative speed is taken as 0. Each axis past the
    // deadzone is rescaled to 0..1 and squared: with deadzone 0.15 and speed 1200, a deflection of
    // 0.575 gives m 0.5 and 300 px/s. The velocities of all pads add up.
    const float dz = std::fmin(std::fmax(s.config.pointer_deadzone, 0.0f), 0.9f);
    const float speed = s.config.pointer_speed > 0.0f ? s.config.pointer_speed : 0.0f;
    float v[2] = {0.0f, 0.0f};
    for (const auto& [path, pad] : s.pad_states) {
        for (int i = 0; i < 2; ++i) {
            float u = pad.deflection[i];
            // Written as a negated comparison so that a NaN deflection is skipped.
            if (!(std::fabs(u) > dz)) continue;
            float m = std::fmin((std::fabs(u) - dz) / (1.0f - dz), 1.0f);
            v[i] += std::copysign(speed * m * m, u);
        }
    }
    if (s.pad_states.empty() || (v[0] == 0.0f && v[1] == 0.0f)) {
        s.velocity = {0.0f, 0.0f};
        s.remainder = {0.0f, 0.0f};  // sub-pixel travel is dropped at rest
        return;
    }
    float dt = 0.0f;
    // dt stays zero on the first tick after rest, which only starts the clock; later ticks use the
    // time since the previous one.
    if (s.velocity[0] != 0.0f || s.velocity[1] != 0.0f) {
        auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(now - s.last_motion).count();
        // Whole seconds and the nanosecond rest are converted separately to keep precision in
        // float.
        if (ns > 0) dt = static_cast<float>(ns / 1'000'000'000) + static_cast<float>(ns % 1'000'000'000) / 1e9f;
    }
    float whole[2];
    int16_t step[2];
    for (int i = 0; i < 2; ++i) {
        s.remainder[i] += v[i] * dt;
        // The remainder carries sub-pixel travel between ticks, and trunc rounds toward zero so
        // the leftover keeps the sign of travel. Example: 2.7 sends 2 and keeps 0.7. The step is
        // capped at ±1000, but the full whole part is subtracted, so travel past the cap is
        // dropped.
        whole[i] = std::trunc(s.remainder[i]);
        step[i] = sat_cast<int16_t>(std::fmin(std::fmax(whole[i], -1000.0f), 1000.0f));
    }
    if (step[0] != 0 || step[1] != 0) {
        if (auto r = s.injector.move_relative(step[0], step[1]); !r)
            report(s, fmt::format("sofara-pad: pointer move failed: {}", r.error().message));
    }
    for (int i = 0; i < 2; ++i) s.remainder[i] -= whole[i];
    s.last_motion = now;
    s.velocity = {v[0], v[1]};
}

// Appends to to_release, once each, the pad's held directions and triggers, the buttons it
// pressed, and every held mouse button, not only this pad's. The pad's state is then dropped.
void close_pad(BridgeState& s, const std::string& path, std::vector<PadButton>& to_release) {
    std::vector<PadButton> out;
    auto add = [&](PadButton b) {
        if (std::find(out.begin(), out.end(), b) == out.end()) out.push_back(b);
    };
    s.open_pads.erase(path);
    if (auto it = s.pad_states.find(path); it != s.pad_states.end()) {
        for (PadButton b : it->second.held_dirs) add(b);
        // Triggers bound to a wheel repeat; an unplugged pad must stop them too.
        for (PadButton b : it->second.held_triggers) add(b);
        s.pad_states.erase(it);
    }
    // Buttons this pad pressed through its own button records (a d-pad's direction
    // keeps repeating otherwise).
    if (auto it = s.pressed_by.find(path); it != s.pressed_by.end()) {
        for (PadButton b : it->second) add(b);
        s.pressed_by.erase(it);
    }
    for (PadButton b : s.held) add(b);
    to_release.insert(to_release.end(), out.begin(), out.end());
}

}  // namespace halvane::pad
