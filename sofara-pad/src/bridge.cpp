#include "sofara-pad/src/bridge.h"

#include <algorithm>
#include <ostream>

#include <fmt/format.h>

#include "sofara-pad/src/mapping.h"
#include "sofara-pad/src/readers.h"

namespace halvane::pad {

using namespace std::chrono_literals;

namespace {

constexpr Duration SCAN_EVERY = 2s;
constexpr Duration IDLE_WAIT = 500ms;
constexpr Duration POINTER_WAIT = 15ms;

std::mutex output_mutex;

}  // namespace

void say(std::ostream& os, std::string line) {
    line += '\n';
    std::lock_guard lock(output_mutex);
    os.write(line.data(), static_cast<std::streamsize>(line.size()));
    os.flush();
}

bool Channel::send(PadEvent e) {
    {
        std::lock_guard lock(mutex_);
        if (closed_) return false;
        queue_.push_back(std::move(e));
    }
    ready_.notify_one();
    return true;
}

std::optional<PadEvent> Channel::receive(Duration timeout) {
    std::unique_lock lock(mutex_);
    if (!ready_.wait_for(lock, timeout, [&] { return !queue_.empty(); })) return std::nullopt;
    PadEvent e = std::move(queue_.front());
    queue_.pop_front();
    return e;
}

void Channel::close() {
    std::lock_guard lock(mutex_);
    closed_ = true;
    queue_.clear();
}

BridgeState::BridgeState(Injector inj, Config cfg, bool verb, std::ostream& out, Instant now)
    : injector(std::move(inj)),
      config(std::move(cfg)),
      verbose(verb),
      err(&out),
      repeat_delay(std::max<Duration>(std::chrono::milliseconds(std::min<uint64_t>(config.repeat_delay_ms, INT32_MAX)), 50ms)),
      repeat_interval(
          std::max<Duration>(std::chrono::milliseconds(std::min<uint64_t>(config.repeat_interval_ms, INT32_MAX)), 20ms)),
      last_scan(now - 60s),  // the first turn of the loop looks for pads at once
      last_motion(now) {}

Duration next_wait(const BridgeState& s, Instant now) {
    Duration wait = IDLE_WAIT;
    if (!s.repeats.empty()) {
        Instant earliest = std::min_element(s.repeats.begin(), s.repeats.end(), [](const auto& a, const auto& b) {
                               return a.second < b.second;
                           })->second;
        wait = std::min(std::max<Duration>(earliest - now, Duration::zero()), IDLE_WAIT);
    }
    if (s.velocity[0] != 0.0f || s.velocity[1] != 0.0f) wait = std::min(wait, POINTER_WAIT);
    return wait;
}

void handle(BridgeState& s, const std::optional<PadEvent>& event, Instant now) {
    std::vector<PadButton> to_release, to_press;
    if (event) {
        if (event->type == CLOSE_MARKER) close_pad(s, event->path, to_release);
        else map_event(s, *event, to_release, to_press);
    }
    apply_releases(s, to_release);
    apply_presses(s, to_press, now);
    fire_repeats(s, now);
    move_pointer(s, now);
}

int run_bridge(BridgeState& s) {
    for (;;) {
        if (Clock::now() - s.last_scan >= SCAN_EVERY) {
            rescan(s);
            s.last_scan = Clock::now();
        }
        auto event = s.channel->receive(next_wait(s, Clock::now()));
        // A layout set after the start (by a session's start-up script, say)
        // moves the keys: the buttons are bound on the new one. A keyboard
        // that cannot be read keeps the bindings it had; a lost connection
        // is told below.
        (void)s.injector.follow_keyboard(s.config, s.verbose, *s.err);
        handle(s, event, Clock::now());
        // A bridge that outlived its X server would hold the pads for good.
        if (auto lost = s.injector.check_connection(); !lost) {
            say(*s.err, fmt::format("sofara-pad: X connection lost, ending: {}", lost.error().message));
            return 1;
        }
    }
}

}  // namespace halvane::pad
