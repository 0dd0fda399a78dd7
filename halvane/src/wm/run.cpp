// The event loop: one event at a time, one flush after each; X protocol
// errors are logged and absorbed.
#include "log.h"
#include "wm/wm.h"

namespace halvane::wm {

namespace {
constexpr std::string_view TARGET = "halvane::wm";
}

Result<bool> Wm::run() {
    log::info(TARGET, "entering event loop");
    while (running) {
        auto ev = conn->wait_for_event();
        if (!ev) return fail(Error(ev.error()));
        if (auto r = handle_event(*ev); !r)
            log::warn(TARGET, "recovered from event-handler error: {}", r.error().message);
        if (auto r = conn->flush(); !r) {
            log::error(TARGET, "failed to flush X connection: {}", r.error().message);
            return fail(r.error());
        }
    }
    log::info(TARGET, "quit requested; exiting event loop");
    return restart;
}

Result<void> Wm::handle_error(const x::ErrorEvent& ev) {
    log::warn(TARGET, "recovered from X protocol error: {}", ev.describe());
    return {};
}

}  // namespace halvane::wm
