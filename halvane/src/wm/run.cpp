// The event loop, one batch of events at a time: X protocol errors are
// logged and absorbed.
//
// A batch is every event the server has sent so far (up to BATCH_LIMIT). Before
// the first of them is handled, the reads their handlers will make are sent
// (send_batch_reads), so the whole batch waits on the server once. Handlers
// then only mark what they change for the screen (title bars to paint, titles
// to read again, the client lists), and end_batch publishes each of those once.
// One flush ends the batch. Work that belongs to "once per batch" goes in
// end_batch; reads that a handler will make go in send_batch_reads.
#include <variant>

#include <fmt/format.h>

#include "cli.h"
#include "config/files.h"
#include "config/handover.h"
#include "icccm.h"
#include "log.h"
#include "wm/signals.h"
#include "wm/wm.h"

namespace halvane::wm {

namespace {
constexpr std::string_view TARGET = "halvane::wm";
// Long enough to take a burst of new windows in one go, short enough that
// a flood of events still reaches the screen several times a second.
constexpr size_t BATCH_LIMIT = 512;
// Events taken from the last read of the socket above which another read is
// likely to find more.
constexpr size_t BUSY_READ = 16;

// The window a client withdraws: with the synthetic unmap ICCCM asks for,
// which tells the manager even when the window was not mapped, or with an
// unmap of its shown window that no request of the manager's caused. One
// the server reports on the root (a window not framed) withdraws nothing.
std::optional<Window> withdrawn_window(const x::Event& ev, Window root) {
    auto* u = std::get_if<x::UnmapNotifyEvent>(&ev);
    if (!u || (u->event == root ? !u->synthetic : u->own)) return std::nullopt;
    return u->window;
}

template <class Key, class Map>
void uncount(Map& counts, const Key& k) {
    auto it = counts.find(k);
    if (it != counts.end() && --it->second == 0) counts.erase(it);
}

}  // namespace

x::Reply<x::Event> Wm::next_event() {
    if (read_ahead.empty()) return conn->wait_for_event();
    x::Event ev = std::move(read_ahead.front());
    read_ahead.pop_front();
    if (auto w = withdrawn_window(ev, root)) uncount(queued_withdrawals, *w);
    if (auto* p = std::get_if<x::PropertyNotifyEvent>(&ev)) uncount(queued_property_changes, std::pair{p->window, p->atom});
    if (auto* d = std::get_if<x::DestroyNotifyEvent>(&ev)) uncount(queued_destroys, d->window);
    if (std::holds_alternative<x::MapRequestEvent>(ev)) --queued_map_requests;
    return ev;
}

void Wm::queue_event(x::Event ev) {
    if (auto withdrawn = withdrawn_window(ev, root)) ++queued_withdrawals[*withdrawn];
    if (auto* p = std::get_if<x::PropertyNotifyEvent>(&ev)) ++queued_property_changes[{p->window, p->atom}];
    if (auto* d = std::get_if<x::DestroyNotifyEvent>(&ev)) ++queued_destroys[d->window];
    if (std::holds_alternative<x::MapRequestEvent>(ev)) ++queued_map_requests;
    read_ahead.push_back(std::move(ev));
}

bool Wm::destroy_known(Window w) const { return destroyed.contains(w) || queued_destroys.contains(w); }

bool Wm::property_change_queued(Window w, x::Atom property) const {
    return queued_property_changes.contains({w, property});
}

bool Wm::withdrawal_queued(Window w) {
    // Whatever the server has sent so far; a broken connection shows at the
    // next wait. Most batches are an event or two that came in one read, and
    // another read would find nothing: the socket is read again only while
    // reads keep bringing many events, as in a storm of new windows.
    size_t since_read = 0;
    for (;;) {
        auto ev = conn->poll_for_queued_event();
        if (ev && !*ev && since_read >= BUSY_READ) {
            ev = conn->poll_for_event();
            since_read = 0;
        }
        if (!ev || !*ev) break;
        ++since_read;
        queue_event(std::move(**ev));
    }
    return queued_withdrawals.contains(w);
}

bool Wm::client_let_go(Window w) { return destroy_known(w) || withdrawal_queued(w); }

void Wm::send_batch_reads(size_t count) {
    std::vector<Window> new_windows;
    for (size_t i = 0; i < count && i < read_ahead.size(); ++i) {
        const x::Event& ev = read_ahead[i];
        if (auto* m = std::get_if<x::MapRequestEvent>(&ev)) {
            if (!clients.contains(m->window)) {
                // Selected before the reads go out, so what its program writes
                // after them comes as a change. A send that fails shows at the
                // next wait.
                if (!events_selected.contains(m->window)) (void)select_client_events(m->window);
                send_manage_reads(m->window);
                new_windows.push_back(m->window);
            }
        } else if (auto* u = std::get_if<x::UnmapNotifyEvent>(&ev)) {
            // Where a withdrawn window sits, and whether it is mapped,
            // decide how it is handed back; a destroyed one is nowhere and
            // needs no asking.
            auto c = clients.find(u->window);
            if (c == clients.end() || destroy_known(u->window)) continue;
            if (withdrawn_window(ev, root)) {
                conn->read_ahead_tree(u->window);
                conn->read_ahead_attributes(u->window);
            }
        } else if (auto* r = std::get_if<x::ReparentNotifyEvent>(&ev)) {
            if (const Group* g = group_of_window(r->window); g && r->parent != g->frame && !destroy_known(r->window))
                conn->read_ahead_tree(r->window);
        } else if (auto* p = std::get_if<x::PropertyNotifyEvent>(&ev)) {
            bool managed = clients.contains(p->window);
            if ((p->atom == atoms.NET_WM_NAME || p->atom == x::atom::WM_NAME) && managed) {
                if (!title_waits(p->window)) send_title_reads(p->window);
            }
            else if (p->atom == x::atom::WM_HINTS && managed)
                icccm::read_ahead_hints(*conn, p->window);
            else if (p->atom == x::atom::WM_NORMAL_HINTS && managed)
                icccm::read_ahead_normal_hints(*conn, p->window);
            else if (p->atom == atoms.NET_WM_ICON && managed)
                send_icon_reads(p->window);
            else if (p->atom == atoms.NET_WM_WINDOW_TYPE && managed)
                conn->read_ahead_property(p->window, atoms.NET_WM_WINDOW_TYPE, x::atom::ANY, 0, 8);
            else if (p->atom == atoms.WM_PROTOCOLS && managed)
                icccm::read_ahead_protocols(*conn, atoms, p->window);
            else if ((p->atom == atoms.NET_WM_STRUT || p->atom == atoms.NET_WM_STRUT_PARTIAL) &&
                     !struts_ignored(*this, p->window))
                send_strut_reads(p->window);
        }
    }
    // Where new windows open may depend on the pointer: asked once for all.
    if (!new_windows.empty() && config.placement != config::Placement::None) conn->read_ahead_pointer(root);
    send_icon_pixmap_reads(new_windows);
}

Result<void> Wm::run_batch() {
    if (read_ahead.empty()) {
        // A batch of no events when the titles' time comes paints them; one
        // after a signal lets the loop end.
        auto ev = conn->wait_for_event_or_wake(next_title_due(), stop_signals ? stop_signals->fd() : -1);
        if (!ev) return fail(Error(ev.error()));
        if (*ev) queue_event(std::move(**ev));
    }
    withdrawal_queued(0);  // takes in what else has arrived
    // Asked once the batch is read: a grab that one of its events ended (the
    // grabbing client's window gone) is over by now.
    if (auto r = take_menu_keyboard(); !r)
        log::warn(TARGET, "recovered from event-handler error: {}", r.error().message);
    // Events that arrive while the batch runs wait for the next one: the
    // reads sent now answer for the state the batch's own events left.
    size_t count = std::min(read_ahead.size(), BATCH_LIMIT);
    uint64_t waits_before = conn->round_trips();
    send_batch_reads(count);
    for (size_t i = 0; i < count && running; ++i) {
        auto ev = next_event();
        if (!ev) return fail(Error(ev.error()));
        if (auto r = handle_event(*ev); !r)
            log::warn(TARGET, "recovered from event-handler error: {}", r.error().message);
    }
    if (auto r = end_batch(); !r) log::warn(TARGET, "recovered from event-handler error: {}", r.error().message);
    if (log::enabled(log::Level::Debug, TARGET))
        log::debug(TARGET, "batch of {} event(s): {} blocking round trip(s), {} title paint(s)", count,
                   conn->round_trips() - waits_before, batch_paints);
    batch_paints = 0;
    if (auto r = conn->flush(); !r) {
        log::error(TARGET, "failed to flush X connection: {}", r.error().message);
        return fail(r.error());
    }
    return {};
}

Result<bool> Wm::run() {
    if (!stop_signals) stop_signals = std::make_unique<StopSignals>();
    log::info(TARGET, "entering event loop");
    bool signalled = false;
    while (running) {
        if (auto r = run_batch(); !r) return fail(r.error());
        if (int sig = stop_signals->caught(); sig != 0 && running) {
            log::info(TARGET, "{} received; handing the windows back", stop_signal_name(sig));
            running = false;
            signalled = true;
        }
    }
    if (restart) {
        // A signal from here to the new image's take-over waits for it; one
        // that came with the restart ends this image instead.
        stop_signals->hold();
        if (int sig = stop_signals->caught(); sig != 0) {
            log::info(TARGET, "{} received; handing the windows back", stop_signal_name(sig));
            restart = false;
            signalled = true;
        }
    }
    log::info(TARGET, "quit requested; exiting event loop");
    // The next manager, or the new image, adopts what is mapped: a map
    // request still queued would be lost with this one.
    if (restart || signalled)
        if (auto r = release_held_windows(); !r) log::warn(TARGET, "could not hand over waiting windows: {}", r.error().message);
    return restart;
}

Result<void> Wm::request_restart() {
    // A file broken now would start from the defaults in the new image,
    // moving windows off desktops that are gone: rather no restart.
    if (auto handed = config::hand_over_last_good(config_last_good); !handed) {
        if (config::Config::needs_last_good(config::config_dir(), config_last_good)) {
            log::warn(TARGET, "restart refused: {}", handed.error().message);
            return show_banner(fmt::format("⚠ {}: restart refused: {}", cli::profile().title, handed.error().message));
        }
        log::warn(TARGET, "{}; every file reads as it is", handed.error().message);
    }
    log::info(TARGET, "restart requested");
    running = false;
    restart = true;
    return {};
}

Result<void> Wm::end_batch() {
    Result<void> out;
    auto keep = [&](Result<void> r) {
        if (!r && out) out = std::move(r);
    };
    keep(read_changed_titles());
    keep(settle_focus());
    keep(settle_layers());
    keep(paint_marked_frames());
    // A window the lists have just taken in is named active after them.
    if (auto published = publish_client_lists(); published)
        keep(name_active_window());
    else
        keep(std::move(published));
    conn->end_read_ahead();
    events_selected.clear();
    return out;
}

Result<void> Wm::handle_error(const x::ErrorEvent& ev) {
    // A request that raced a window's destruction: expected, and a client
    // that destroys its windows in a hurry must not fill the log with them.
    bool about_window = ev.error_code == x::error_code::BAD_WINDOW || ev.error_code == x::error_code::BAD_DRAWABLE;
    if (about_window && ev.extension.empty() && destroyed.contains(ev.bad_value)) {
        log::debug(TARGET, "recovered from X protocol error: {}", ev.describe());
        return {};
    }
    log::warn(TARGET, "recovered from X protocol error: {}", ev.describe());
    return {};
}

}  // namespace halvane::wm
