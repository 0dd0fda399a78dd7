// Taking the manager selection over from a running window manager, and
// leaving when another one takes it.
#include <chrono>
#include <thread>
#include <variant>

#include "log.h"
#include "wm/wm.h"

namespace halvane::wm {

namespace {
constexpr std::string_view TARGET = "halvane::wm::selection";
}

Result<x::Timestamp> Wm::server_timestamp(Window w) {
    // A zero-length append changes nothing but makes the server report its time.
    if (auto r = conn->change_property(x::PropMode::Append, w, x::atom::WM_NAME, x::atom::STRING, x::format::CARD8, {}); !r)
        return fail(r.error());
    if (auto r = conn->flush(); !r) return fail(r.error());
    for (;;) {
        auto ev = conn->wait_for_event();
        if (!ev) return fail(Error(ev.error()));
        if (auto* p = std::get_if<x::PropertyNotifyEvent>(&*ev); p && p->window == w) return p->time;
    }
}

void Wm::wait_for_previous_wm(Window old) {
    x::WindowAttributes attrs;
    attrs.event_mask = x::mask::STRUCTURE_NOTIFY;
    if (!conn->change_window_attributes_checked(old, attrs)) return;
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    for (;;) {
        if (!conn->get_geometry(old)) return;
        for (;;) {
            auto ev = conn->poll_for_event();
            if (!ev || !*ev) break;
            if (auto* d = std::get_if<x::DestroyNotifyEvent>(&**ev); d && d->window == old) return;
        }
        if (Clock::now() >= deadline) {
            log::warn(TARGET, "previous WM did not exit within {}; proceeding anyway", "5s");
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

// The start of set-up: own WM_S<n> and announce it. Nothing on the root
// changes before this succeeds, so a refusal leaves the running manager alone.
Result<void> acquire_selection(Wm& wm, bool replace) {
    x::Conn& c = *wm.conn;
    std::string name = fmt::format("WM_S{}", wm.screen_index);
    auto atom = c.intern_atom(name, false);
    if (!atom) return fail(Error(atom.error()));
    wm.selection_atom = *atom;

    auto prev = c.get_selection_owner(wm.selection_atom);
    if (!prev) return fail(Error(prev.error()));
    Window previous = *prev;
    if (previous != 0 && !replace)
        return fail("another window manager owns {}; pass --replace to take over", name);

    // It selects its own property changes for the server time below.
    auto id = c.create_offscreen_window(wm.root, x::WindowClass::InputOnly, x::NONE, x::mask::PROPERTY_CHANGE);
    if (!id) return fail(id.error());
    wm.selection_window = *id;

    auto time = wm.server_timestamp(wm.selection_window);
    if (!time) return fail(time.error());
    if (auto r = c.set_selection_owner(wm.selection_window, wm.selection_atom, *time); !r) return fail(r.error());
    auto owner = c.get_selection_owner(wm.selection_atom);
    if (!owner) return fail(Error(owner.error()));
    if (*owner != wm.selection_window) return fail("failed to acquire {} (owned by 0x{:x})", name, *owner);

    if (previous != 0) {
        log::info(TARGET, "replacing window manager 0x{:x}; waiting for it to exit", previous);
        wm.wait_for_previous_wm(previous);
    }

    x::ClientMessageEvent announce;
    announce.format = 32;
    announce.window = wm.root;
    announce.type = wm.atoms.MANAGER;
    announce.data = {*time, wm.selection_atom, wm.selection_window, 0, 0};
    if (auto r = c.send_client_message(wm.root, false, x::mask::STRUCTURE_NOTIFY, announce); !r)
        return fail(r.error());
    if (auto r = c.flush(); !r) return fail(r.error());
    log::info(TARGET, "acquired {} manager selection (owner 0x{:x})", name, wm.selection_window);
    return {};
}

Result<void> Wm::handle_selection_clear(const x::SelectionClearEvent& ev) {
    if (selection_window == 0 || ev.owner != selection_window || ev.selection != selection_atom) return {};
    log::info("halvane::wm", "manager selection lost to another WM; exiting");
    running = false;
    return {};
}

}  // namespace halvane::wm
