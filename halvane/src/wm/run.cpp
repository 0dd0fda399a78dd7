// The event loop: one event at a time, one flush after each; X protocol
// errors are logged and absorbed.
#include <variant>

#include "log.h"
#include "wm/wm.h"

namespace halvane::wm {

namespace {
constexpr std::string_view TARGET = "halvane::wm";

// The window a client withdraws with the synthetic unmap ICCCM asks for, which
// tells the manager even when the window was not mapped.
std::optional<Window> withdrawn_window(const x::Event& ev, Window root) {
    auto* u = std::get_if<x::UnmapNotifyEvent>(&ev);
    if (!u || !u->synthetic || u->event != root) return std::nullopt;
    return u->window;
}
}  // namespace

x::Reply<x::Event> Wm::next_event() {
    if (read_ahead.empty()) return conn->wait_for_event();
    x::Event ev = std::move(read_ahead.front());
    read_ahead.pop_front();
    if (auto w = withdrawn_window(ev, root)) {
        auto it = queued_withdrawals.find(*w);
        if (it != queued_withdrawals.end() && --it->second == 0) queued_withdrawals.erase(it);
    }
    return ev;
}

bool Wm::withdrawal_queued(Window w) {
    // Whatever the server has sent so far; a broken connection shows at the
    // next wait.
    for (;;) {
        auto ev = conn->poll_for_event();
        if (!ev || !*ev) break;
        if (auto withdrawn = withdrawn_window(**ev, root)) ++queued_withdrawals[*withdrawn];
        read_ahead.push_back(std::move(**ev));
    }
    return queued_withdrawals.contains(w);
}

Result<bool> Wm::run() {
    log::info(TARGET, "entering event loop");
    while (running) {
        auto ev = next_event();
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
