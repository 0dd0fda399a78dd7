// Client messages: the EWMH and ICCCM requests clients send to the root or
// to their own windows. None is acted on yet.
#include "wm/wm.h"

namespace halvane::wm {

Result<void> Wm::handle_client_message(const x::ClientMessageEvent&) { return {}; }

}  // namespace halvane::wm
