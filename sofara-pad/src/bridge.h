#pragma once
// The running bridge: the state the main thread owns, the channel the reader
// threads feed, and the loop that joins scanning, mapping and injection.
#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <iosfwd>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "sofara-pad/src/config.h"
#include "sofara-pad/src/discovery.h"
#include "sofara-pad/src/injector.h"

namespace halvane::pad {

using Clock = std::chrono::steady_clock;
using Instant = Clock::time_point;
using Duration = std::chrono::nanoseconds;

// One input record of a pad, or its close marker.
struct PadEvent {
    std::string path;
    int32_t value = 0;
    uint16_t type = 0;
    uint16_t code = 0;
    bool operator==(const PadEvent&) const = default;
};
inline constexpr uint16_t CLOSE_MARKER = 0xffff;

// Unbounded, many senders, one receiver. The main thread keeps a sender for the
// whole run, so receiving never finds the channel closed; `close` is how a
// receiver that goes away tells the senders.
class Channel {
public:
    // False once the receiving end is gone.
    bool send(PadEvent e);
    // At most one event, waiting at most `timeout`.
    std::optional<PadEvent> receive(Duration timeout);
    void close();

private:
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<PadEvent> queue_;
    bool closed_ = false;
};

enum class AxisKind { Unlearned, Byte, Word };

// One pad's axis state, from its first axis record to its close marker.
struct PadState {
    std::set<PadButton> held_dirs;
    std::set<PadButton> held_triggers;
    std::map<uint16_t, AxisKind> axis_kinds;
    std::map<uint16_t, bool> z_is_trigger;
    std::array<float, 2> deflection{0.0f, 0.0f};
};

struct BridgeState {
    BridgeState(Injector injector, Config config, bool verbose, std::ostream& err, Instant now);

    Injector injector;
    Config config;
    bool verbose;
    std::ostream* err;  // where messages go
    std::string class_dir{INPUT_CLASS_DIR};
    std::string dev_dir{INPUT_DEV_DIR};

    std::set<std::string> open_pads;
    std::map<std::string, PadState> pad_states;
    std::set<PadButton> held;               // mouse buttons 1 to 3 held down, for all pads
    std::map<PadButton, Instant> repeats;   // next repeat of each auto-repeating button
    // The repeating buttons that came from each pad's own button records, so that
    // an unplugged pad stops them (a held d-pad would otherwise repeat forever).
    std::map<std::string, std::set<PadButton>> pressed_by;
    Duration repeat_delay;
    Duration repeat_interval;
    Instant last_scan;
    Instant last_motion;
    std::array<float, 2> velocity{0.0f, 0.0f};
    std::array<float, 2> remainder{0.0f, 0.0f};
    std::shared_ptr<Channel> channel = std::make_shared<Channel>();
};

// Writes one whole line (a line feed is added) so lines of the reader threads and
// of the main thread never mix.
void say(std::ostream& os, std::string line);

// How long the loop may wait for the next record.
Duration next_wait(const BridgeState& s, Instant now);

// One turn of the loop after the receive, at instant `now`: what the event (or
// the time-out) asks for is released and pressed, then the repeats and the
// pointer step run.
void handle(BridgeState& s, const std::optional<PadEvent>& event, Instant now);

// The bridge's loop. It ends only when the X connection is lost (the session
// is over): it says so and returns the exit status, 1.
int run_bridge(BridgeState& s);

}  // namespace halvane::pad
