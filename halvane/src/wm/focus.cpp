// Focus and activation: the input focus the ICCCM way, the focused frame
// colour, _NET_ACTIVE_WINDOW, the focus history and the active monitor set;
// dropping the focus and handing it on when its group went away; the
// attention flag that focus clears; pointer entry under the sloppy models.
#include <algorithm>
#include <utility>
#include <variant>

#include "ewmh.h"
#include "icccm.h"
#include "log.h"
#include "wm/model/focus.h"
#include "wm/wm.h"

namespace halvane::wm {

// The frame's colour is its background: border and title-bar gaps show it.
Result<void> paint_frame(x::Conn& conn, const Group& g, uint32_t colour) {
    x::WindowAttributes a;
    a.background_pixel = frame_pixel(g, colour);
    if (auto r = conn.change_window_attributes(g.frame, a); !r) return r;
    return conn.clear_area(false, g.frame, 0, 0, 0, 0);
}

namespace {
// A group shows when it is not minimized and its desktop is shown.
bool visible(const Wm& wm, const Group& g) {
    return !g.iconified && (g.desktop == STICKY || wm.desktop_is_shown(g.desktop));
}

// A client that takes the keys only by answering WM_TAKE_FOCUS, which a busy
// or stopped program may never do; a shaded group takes them on its frame.
bool takes_focus_by_answering(const Wm& wm, Window w) {
    auto c = wm.clients.find(w);
    if (c == wm.clients.end() || c->second.accepts_input || !c->second.supports_take_focus) return false;
    auto g = wm.groups.find(c->second.group);
    return g != wm.groups.end() && !g->second.shaded;
}

// A window of the manager's own that can hold the keys: a frame, the park,
// a popup, a slit or a pager strip.
bool own_window(const Wm& wm, Window w) {
    if (w == 0) return false;
    if (wm.frames.contains(w) || w == wm.focus_park || w == wm.menu_window || w == wm.banner_window ||
        w == wm.readout_window || wm.slit_of_window(w))
        return true;
    return std::ranges::any_of(wm.pager_windows, [&](const PagerWindow& p) { return p.window == w; });
}

// No window is named while none that is shown holds the keys.
Result<void> unname(Wm& wm) {
    std::optional<Window> before = std::exchange(wm.focused, std::nullopt);
    if (!before) return {};
    wm.prev_focus = before;
    return wm.redraw_group_frame(*before);
}

// The modal dialog on screen that a window's focus goes to: one transient for
// it, or the dialog's own modal dialog, as deep as the chain goes (a chain
// that loops back ends where it began).
std::optional<Window> open_modal_dialog(const Wm& wm, Window w) {
    std::optional<Window> found;
    std::set<Window> seen{w};
    for (Window at = w;;) {
        auto t = wm.transients.find(at);
        if (t == wm.transients.end()) return found;
        std::optional<Window> next;
        for (Window d : t->second) {
            auto c = wm.clients.find(d);
            if (c == wm.clients.end() || !c->second.modal || seen.contains(d)) continue;
            auto g = wm.groups.find(c->second.group);
            if (g != wm.groups.end() && visible(wm, g->second)) next = d;
        }
        if (!next) return found;
        seen.insert(*next);
        found = at = *next;
    }
}
}  // namespace

size_t Wm::set_of_group(GroupId id) const {
    auto it = groups.find(id);
    if (it == groups.end()) return 0;
    const Group& g = it->second;
    if (g.desktop != STICKY) return set_of_desktop(g.desktop);
    auto [cx, cy] = rect_centre(g.frame_rect());
    return monitor_set_at(cx, cy);
}

bool Wm::group_on_set(GroupId id, size_t s) const {
    if (set_of_group(id) == s) return true;
    auto it = groups.find(id);
    return it != groups.end() && holds_desktop_window(*this, it->second) &&
           rect_on_set(it->second.frame_rect(), s, config.desktops.monitor_sets, monitor_areas(*this), set_present);
}

FocusRole Wm::focus_role_of(Window w) const {
    auto it = clients.find(w);
    if (it == clients.end()) return FocusRole::Normal;
    const Client& c = it->second;
    auto g = groups.find(c.group);
    return focus_role(FocusTraits{
        .accepts_input = c.accepts_input,
        .take_focus = c.supports_take_focus,
        .desktop = c.desktop_type,
        .dock = c.dock_type,
        .notification = c.notification_type,
        .transient = c.transient_for.has_value(),
        .other_tabs = g != groups.end() && g->second.windows.size() > 1,
    });
}

bool Wm::may_take_focus(std::optional<Window> w, FocusCause cause) const {
    return w && may_focus(focus_role_of(*w), cause);
}

bool Wm::is_fallback_target(std::optional<Window> w, bool last_resort) const {
    return may_take_focus(w, FocusCause::Fallback) && fallback_last_resort(focus_role_of(*w)) == last_resort;
}

Result<void> Wm::focus_window(Window w, FocusCause cause) {
    // Under the lock only the locked group (and its dialogs) takes focus.
    if (lock && !lock_permits_client(w)) {
        auto it = groups.find(lock->group);
        if (it != groups.end())
            if (auto shown = it->second.active_window(); shown && *shown != w)
                return focus_window(*shown, FocusCause::Activation);
        return {};
    }
    // Its dialogs come back with it, so a modal one is found below. A
    // dialog never shows without the windows it belongs to: minimized with
    // them, or mapped anew by a program that withdrew it meanwhile, it
    // brings them back, restored from the top, each with its dialogs. A
    // window that takes no keys comes back too when it is asked for.
    std::vector<GroupId> line = family_line(w);
    for (auto owner = line.rbegin(); owner != line.rend(); ++owner)
        if (auto r = deiconify_group(*owner); !r) return r;
    // A window with a modal dialog open hands the focus on to the dialog.
    if (auto dialog = open_modal_dialog(*this, w)) w = *dialog;
    // A window that may not take the focus for this cause leaves it where it
    // was: a panel, a notification, a window that takes no keys alone in its
    // group, a desktop window that only showed up.
    if (!may_take_focus(w, cause)) return {};
    // Whatever receives the focus takes it from a dock application.
    if (slit_focus.on)
        if (auto r = end_slit_focus(false); !r) return r;
    // What the server is told waits for settle_focus, at the end of the
    // batch or before a step that needs the focus in place: a batch that
    // focuses many windows tells it of the last only.
    auto cit = clients.find(w);
    if (cit == clients.end() || !groups.contains(cit->second.group)) return {};
    focus.pending = true;
    focus.choose(focus.event_time);
    // One that takes the keys only by answering is named when its answer
    // comes: until then the window that holds them stays named. One the
    // server has them on still, as a batch moved the name away and back
    // without telling it, holds them already.
    if (w != focused && w != focus.holder && takes_focus_by_answering(*this, w)) {
        focus.asked = w;
        return focus_shown() ? Result<void>{} : unname(*this);
    }
    focus.asked.reset();
    return note_focused(w, cit->second.group);
}

Result<void> Wm::focus_in_place(Window w) {
    // Shown where the focused tab was (or the tab that had the focus left),
    // also one that takes no keys keeps its group the one the keys act on:
    // next-tab steps on from it, close closes it. Its frame holds the keys.
    const auto id = group_id_of(w);
    const bool group_had_focus = id && focused && (!clients.contains(*focused) || group_id_of(*focused) == id);
    if (auto cause = shown_tab_cause(focus_role_of(w), group_had_focus)) return focus_window(w, *cause);
    // Elsewhere the focus stays where it was; keys left on a hidden tab go
    // where a fallback puts them.
    return focus_fallback();
}

Result<void> Wm::note_focused(Window w, GroupId id) {
    std::optional<Window> before = focused;
    if (before && *before != w) prev_focus = before;
    focused = w;
    // The desktop keys, the pager's highlight and where new windows open
    // follow the keys; a desktop window lying on the active set leaves it.
    if (!group_on_set(id, active_set)) {
        active_set = set_of_group(id);
        if (auto r = publish_current_desktop(); !r) return r;
    }
    // Focus answers the window's call for attention.
    if (auto r = set_demands_attention(id, false); !r) return r;
    if (before && *before != w)
        if (auto r = redraw_group_frame(*before); !r) return r;
    return redraw_group_frame(w);
}

Result<void> Wm::activate_window(Window w) {
    if (lock && !lock_permits_client(w)) {
        auto refused = lock_refuses("activate");
        if (!refused) return fail(refused.error());
        if (*refused) return {};
    }
    auto id = group_id_of(w);
    if (!id || !groups.contains(*id)) return {};
    if (uint32_t d = groups.at(*id).desktop; d != STICKY) {
        size_t s = set_of_desktop(d);
        if (s >= set_desktops.size() || set_desktops[s] != d)
            if (auto r = switch_desktop(d); !r) return r;
    }
    if (auto it = groups.find(*id); it != groups.end()) {
        const auto& members = it->second.windows;
        if (auto m = std::find(members.begin(), members.end(), w); m != members.end())
            if (auto r = select_tab(*id, size_t(m - members.begin())); !r) return r;
    }
    if (auto r = focus_window(w, FocusCause::Activation); !r) return r;
    if (auto r = raise_group(w); !r) return r;
    // Shown, from another desktop too, it ends show-desktop.
    if (auto shown = group_id_of(w)) return end_show_desktop_by(*shown);
    return {};
}

Result<void> Wm::focus_none() {
    if (slit_focus.on)
        if (auto r = end_slit_focus(false); !r) return r;
    std::optional<Window> before = focused;
    focused.reset();
    focus.asked.reset();
    focus.pending = true;
    if (before)
        if (auto r = redraw_group_frame(*before); !r) return r;
    return {};
}

Result<void> Wm::settle_focus() {
    const Client* c = nullptr;
    const Group* g = nullptr;
    std::optional<GroupId> id;
    if (focused)
        if (auto cit = clients.find(*focused); cit != clients.end())
            if (auto git = groups.find(cit->second.group); git != groups.end()) {
                c = &cit->second;
                g = &git->second;
                id = git->first;
            }
    // Frame colours follow the focused window's group even when it moved to
    // another group without a focus change (a merge, a detach). A frame's
    // colour also clears its title bar, which is painted again.
    auto recolour = [&](GroupId gid, const Group& grp, uint32_t colour) -> Result<void> {
        if (auto r = paint_frame(*conn, grp, colour); !r) return r;
        frames_to_paint.insert(gid);
        fresh_paints.erase(gid);
        // The clear took the whole bar, also what a resize drag sent before.
        if (sent_title && sent_title->group == gid) sent_title.reset();
        return {};
    };
    if (coloured_group != id) {
        if (coloured_group)
            if (auto it = groups.find(*coloured_group); it != groups.end())
                if (auto r = recolour(it->first, it->second, config.border_color); !r) return r;
        if (g)
            if (auto r = recolour(*id, *g, config.border_color_focused); !r) return r;
        coloured_group = id;
    }
    if (focus.pending) {
        focus.pending = false;
        active_pending = true;
        focus.due.reset();
        if (focus.asked && !clients.contains(*focus.asked)) focus.asked.reset();
        // Where the window named has the keys set: a shaded group has no
        // client to type into, and a window that takes no keys has no use
        // for them: its frame takes them. None for one that takes them only
        // by answering.
        const bool to_frame = g && keys_to_frame(focus_role_of(*focused), g->shaded);
        std::optional<Window> named_keys;
        if (to_frame)
            named_keys = g->frame;
        else if (g && c->accepts_input)
            named_keys = focused;
        if (focus.asked) {
            // The window named keeps the keys until the answer, also one the
            // batch named without telling the server; with none, they wait
            // where they reach nobody. Asked again for each choice: a program
            // may have dropped an earlier message, or had its answer refused.
            if (named_keys && focus.holder != named_keys)
                if (auto r = send_input_focus(*named_keys); !r) return r;
            if (auto r = ask_take_focus(*focus.asked, !g); !r) return r;
        } else if (!g) {
            if (auto r = send_input_focus(focus_park); !r) return r;
        } else {
            if (named_keys)
                if (auto r = send_input_focus(*named_keys); !r) return r;
            if (!to_frame && c->supports_take_focus)
                if (auto r = ask_take_focus(*focused, false); !r) return r;
        }
    }
    // A WM_TAKE_FOCUS that waited for the server's time goes once a probe
    // has told it.
    if (focus.due)
        if (auto time = take_focus_time(focus)) {
            Window w = *std::exchange(focus.due, std::nullopt);
            if (clients.contains(w) && (focus.asked ? w == *focus.asked : w == focused))
                if (auto r = send_take_focus(w, *time); !r) return r;
        }
    return name_active_window();
}

Result<void> Wm::ask_take_focus(Window w, bool park) {
    // With a real time, the server refuses an answer that comes after the
    // user has moved on.
    auto time = take_focus_time(focus);
    if (!time) {
        // Parked at once; the probe that follows tells a time after it.
        if (park)
            if (auto r = send_input_focus(focus_park); !r) return r;
        if (needs_probe(focus))
            if (auto r = probe_server_time(); !r) return r;
        focus.due = w;
        return {};
    }
    // Parked at the message's own time, so its answer is not older than that.
    if (park)
        if (auto r = send_input_focus(focus_park, *time); !r) return r;
    return send_take_focus(w, *time);
}

Result<void> Wm::send_take_focus(Window w, x::Timestamp time) {
    const std::pair<Window, x::Timestamp> ask{w, time};
    if (focus.standing_ask == ask && focus.cause_time == time) return {};
    if (auto r = icccm::take_focus(*conn, atoms, w, time); !r) return r;
    focus.request = conn->last_message_sequence();
    focus.standing_ask = ask;
    return {};
}

Result<void> Wm::probe_server_time() {
    if (focus_park == 0) return {};
    if (auto r = conn->change_property(x::PropMode::Append, focus_park, x::atom::WM_NAME, x::atom::STRING,
                                       x::format::CARD8, {});
        !r)
        return r;
    ++focus.probes_sent;
    return {};
}

void Wm::note_event_time(const x::Event& ev) {
    if (auto* i = std::get_if<x::InputEvent>(&ev))
        focus.saw_event(i->time, true, false);
    else if (auto* e = std::get_if<x::CrossingEvent>(&ev))
        focus.saw_event(e->time, true, false);
    else if (auto* p = std::get_if<x::PropertyNotifyEvent>(&ev))
        focus.saw_event(p->time, false, focus_park != 0 && p->window == focus_park);
    else if (auto* c = std::get_if<x::SelectionClearEvent>(&ev))
        focus.saw_event(c->time, false, false);
    else
        focus.saw_event(0, false, false);
}

Result<void> Wm::name_active_window() {
    if (!active_pending) return {};
    std::optional<Window> active;
    if (focused)
        if (auto c = clients.find(*focused); c != clients.end() && groups.contains(c->second.group)) {
            // Not in the lists yet: named once they go out, at the end of
            // the batch; left unnamed while they leave it out.
            if (!c->second.published) return {};
            active = focused;
        }
    if (auto r = ewmh::set_active_window(*conn, atoms, root, active); !r) return r;
    active_pending = false;
    named_active = active;
    return {};
}

std::optional<Window> Wm::fallback_pick(const std::vector<Window>* stacking, const GroupFilter& among) const {
    // The top-most group not kept above, then any, then any the stacking
    // missed; a desktop window only when no other window there takes it.
    for (bool last_resort : {false, true}) {
        for (bool skip_above : {true, false}) {
            if (!stacking) break;
            for (auto it = stacking->rbegin(); it != stacking->rend(); ++it) {
                auto f = frames.find(*it);
                if (f == frames.end()) continue;
                auto g = groups.find(f->second);
                if (g == groups.end() || !among(g->first, g->second) || (skip_above && held_over(g->second))) continue;
                if (auto w = g->second.active_window(); is_fallback_target(w, last_resort)) return w;
            }
        }
        for (const auto& [id, g] : groups)
            if (among(id, g) && is_fallback_target(g.active_window(), last_resort)) return g.active_window();
    }
    return std::nullopt;
}

std::optional<Window> Wm::fallback_on_set(const x::Reply<x::TreeReply>& tree, size_t s) const {
    return fallback_pick(tree ? &tree->children : nullptr,
                         [&](GroupId id, const Group& g) { return visible(*this, g) && group_on_set(id, s); });
}

bool Wm::focus_shown() const {
    auto id = focused ? group_id_of(*focused) : std::nullopt;
    auto g = id ? groups.find(*id) : groups.end();
    // A hidden tab is not shown, though its group is.
    return g != groups.end() && visible(*this, g->second) && g->second.active_window() == focused;
}

Result<void> Wm::focus_fallback(const x::Reply<x::TreeReply>* stacking) {
    if (focus_shown()) return {};
    // Nothing to pick: the stacking need not be asked for.
    if (groups.empty()) return focus_none();
    // On the active set first.
    auto tree = stacking ? *stacking : conn->query_tree(root);
    std::optional<Window> pick = fallback_on_set(tree, active_set);
    // Then on any set.
    if (!pick) {
        if (!stacking) tree = conn->query_tree(root);
        pick = fallback_pick(tree ? &tree->children : nullptr,
                             [&](GroupId, const Group& g) { return visible(*this, g); });
    }
    if (pick) return focus_window(*pick, FocusCause::Fallback);
    return focus_none();
}

Result<void> Wm::focus_fallback_from_park() {
    // A window asked, or the slit focus, holds them already.
    if (focused || focus.asked || slit_focus.on) return {};
    // The order the manager keeps of its frames is the server's (every
    // restack of one is its own): no round trip.
    const x::Reply<x::TreeReply> order = x::TreeReply{.children = stacking.bottom_to_top()};
    return focus_fallback(&order);
}

Result<void> Wm::focus_after_monitor_change() {
    const auto id = focused ? group_id_of(*focused) : std::nullopt;
    const MonitorChangeFocus next =
        wm::focus_after_monitor_change(focused.has_value(), focus_shown(), id ? set_of_group(*id) : 0);
    // The desktop keys, the pager's highlight and where new windows open
    // follow the keys.
    if (next.active_set) active_set = *next.active_set;
    if (next.fall_back) return focus_fallback();
    return {};
}

Result<void> Wm::set_demands_attention(GroupId id, bool on) {
    if (auto it = groups.find(id); it != groups.end()) {
        if (it->second.demands_attention == on) return {};
        it->second.demands_attention = on;
        if (auto w = it->second.active_window())
            if (auto r = redraw_group_frame(*w); !r) return r;
    }
    return write_net_wm_state(id);
}

Result<void> Wm::update_urgency(GroupId id) {
    if (focused)
        if (auto c = clients.find(*focused); c != clients.end() && c->second.group == id)
            return set_demands_attention(id, false);
    std::vector<Window> members;
    if (auto it = groups.find(id); it != groups.end()) members = it->second.windows;
    bool urgent = false;
    for (Window m : members)
        if (icccm::is_urgent(*conn, m)) {
            urgent = true;
            break;
        }
    return set_demands_attention(id, urgent);
}

Result<void> Wm::handle_enter_notify(const x::CrossingEvent& ev) {
    // The crossing's mode and detail are not looked at: sloppy and
    // follows-mouse behave alike.
    if (config.focus == config::FocusModel::Click || ev.event == 0 || ev.event == root) return {};
    auto c = managed_client_of(ev.event);
    if (!c || c == focused) return {};
    return focus_window(*c, FocusCause::Pointer);
}

Result<void> Wm::send_input_focus(Window w, std::optional<x::Timestamp> time) {
    if (auto r = conn->set_input_focus(x::InputFocus::Parent, w, time.value_or(x::CURRENT_TIME)); !r) return r;
    focus.request = focus.keys_request = conn->last_focus_sequence();
    focus.standing_ask.reset();
    focus.holder = w;
    return time ? Result<void>{} : probe_server_time();
}

namespace {
// `sequence` is the server's, of an event: not older than `request`.
bool not_before(uint32_t sequence, const std::optional<uint32_t>& request) {
    return !request || sequence == 0 || int32_t(sequence - *request) >= 0;
}
}  // namespace

void Wm::seen_sequence(uint32_t sequence) {
    if (sequence == 0) return;
    if (not_before(sequence, focus.request)) focus.request.reset();
    if (not_before(sequence, focus.keys_request)) focus.keys_request.reset();
}

Result<void> Wm::handle_focus_in(const x::FocusInEvent& ev) {
    // The window asked reports its answer: the choice the manager waits for
    // is this window, however often it was asked for it, so only a
    // SetInputFocus of the manager's sent after the answer moved the keys
    // on. Any other is older than the manager's last focus request, or not.
    const bool answer = focus.asked == ev.window;
    const bool older = !not_before(ev.sequence, answer ? focus.keys_request : focus.request);
    seen_sequence(ev.sequence);
    auto c = clients.find(ev.window);
    if (c == clients.end()) return handle_focus_landing(ev, older);
    using namespace x::focus_detail;
    FocusInFacts facts;
    // A FocusIn any client can send says nothing of where the keys go.
    facts.real_change =
        !ev.synthetic && (ev.mode == x::focus_mode::NORMAL || ev.mode == x::focus_mode::WHILE_GRABBED);
    facts.into_client = ev.detail == ANCESTOR || ev.detail == VIRTUAL || ev.detail == INFERIOR ||
                        ev.detail == NONLINEAR || ev.detail == NONLINEAR_VIRTUAL;
    // Sent before the server handled the manager's last focus request, which
    // comes after it, or while a focus the manager chose waits for the end of
    // the batch: the manager's word is the last.
    facts.superseded = (focus.pending && !answer) || older;
    facts.already_focused = focused == ev.window;
    facts.permitted = !lock || lock_permits_client(ev.window);
    switch (judge_focus_in(facts)) {
    case FocusInVerdict::Ignore: return {};
    case FocusInVerdict::Reassert: return focus_window(ev.window, FocusCause::Foreign);
    case FocusInVerdict::Follow: break;
    }
    auto g = groups.find(c->second.group);
    if (g == groups.end()) return {};
    log::debug("halvane::wm", "focus moved to 0x{:x} by another client", ev.window);
    if (slit_focus.on)
        if (auto r = end_slit_focus(false); !r) return r;
    // The server has the focus there already: it is only named and drawn,
    // and not raised. Its time is not known: a probe tells one after it.
    // An answer fulfils the choice waiting for the end of the batch.
    active_pending = true;
    if (answer) {
        focus.pending = false;
        focus.due.reset();
    }
    focus.asked.reset();
    focus.standing_ask.reset();
    focus.holder = ev.window;
    if (auto r = probe_server_time(); !r) return r;
    return note_focused(ev.window, g->first);
}

Result<void> Wm::handle_focus_landing(const x::FocusInEvent& ev, bool older) {
    using namespace x::focus_detail;
    const bool on_root = ev.window == root;
    if (!on_root && !own_window(*this, ev.window)) return {};
    // PointerRoot or None, or the root itself, or the window itself; not a
    // window inside it, which reports its own FocusIn.
    const bool nowhere = on_root && (ev.detail == POINTER_ROOT || ev.detail == NONE);
    FocusInFacts facts;
    facts.real_change =
        !ev.synthetic && (ev.mode == x::focus_mode::NORMAL || ev.mode == x::focus_mode::WHILE_GRABBED);
    facts.onto_nothing = nowhere || ev.detail == INFERIOR || ev.detail == NONLINEAR || (!on_root && ev.detail == ANCESTOR);
    if (!facts.onto_nothing) return {};
    facts.superseded = focus.pending || older;
    facts.where_meant = !nowhere && focus.holder == ev.window;
    if (judge_focus_in(facts) != FocusInVerdict::Reassert) return {};
    log::debug("halvane::wm", "focus moved onto 0x{:x} (detail {}) by another client; taken back", ev.window,
               ev.detail);
    // When the move happened no event tells: a probe tells a time after it,
    // which the one asked again carries.
    focus.choose(std::nullopt);
    if (auto r = probe_server_time(); !r) return r;
    if (slit_focus.on) return send_input_focus(slit_focus.dockapp);
    // The window named has the keys back, not one still asked; with none
    // named, the one asked is asked again.
    if (focused) focus.asked.reset();
    focus.standing_ask.reset();
    // One that takes them only by answering waits for the next time with
    // the keys where they reach nobody.
    if (focused && takes_focus_by_answering(*this, *focused))
        if (auto r = send_input_focus(focus_park); !r) return r;
    focus.pending = true;
    return {};
}

}  // namespace halvane::wm
