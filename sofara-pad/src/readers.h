#pragma once
// Pads inside the running bridge: the scan that opens new pads and gives each a
// reader thread, and the reader thread itself.
#include <memory>
#include <string>

#include "sofara-pad/src/bridge.h"

namespace halvane::pad {

// Size of one input record as the event device delivers it on this platform.
inline constexpr size_t RECORD_SIZE = 24;

// Opens every pad that find_pads lists and that is not open yet, and starts its
// reader thread.
void rescan(BridgeState& s);

// The body of a reader thread: reads whole records from `fd` until the device
// fails or ends, sends each as a PadEvent, then sends the close marker. Closes fd.
void read_pad_events(std::shared_ptr<Channel> sender, std::string path, int fd, bool verbose, std::ostream* err);

}  // namespace halvane::pad
