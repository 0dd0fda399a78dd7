// The window lock: the screen pinned to one group. Other groups are hidden,
// new unrelated windows held, the slits shielded, and what would change the
// screen refused with a banner naming the way out. The rules are model/lock.h.
#include "log.h"
#include "wm/model/lock.h"
#include "wm/wm.h"

namespace halvane::wm {

namespace {
constexpr std::string_view TARGET = "halvane::wm::lock";

lock::LinkOf link_of(const Wm& wm) {
    return [&wm](uint32_t w) -> std::optional<lock::ChainLink> {
        auto it = wm.clients.find(w);
        if (it == wm.clients.end()) return std::nullopt;
        return lock::ChainLink{it->second.group, it->second.transient_for};
    };
}

// A transparent window that takes the clicks meant for a slit.
Result<Window> create_shield(Wm& wm) {
    auto id = wm.conn->generate_id();
    if (!id) return fail(id.error());
    x::CreateWindowArgs args;
    args.id = *id;
    args.parent = wm.root;
    args.window_class = x::WindowClass::InputOnly;
    args.attributes.override_redirect = true;
    args.attributes.event_mask = x::mask::BUTTON_PRESS | x::mask::BUTTON_RELEASE;
    if (auto r = wm.conn->create_window(args); !r) return fail(r.error());
    return *id;
}

// Destroys or creates shields until there is one per rectangle, then places
// and maps each over its rectangle.
Result<void> fit_shields(Wm& wm, std::vector<Window>& shields, const std::vector<Rect>& rects) {
    while (shields.size() > rects.size()) {
        Window last = shields.back();
        shields.pop_back();
        if (auto r = wm.conn->destroy_window(last); !r) return r;
    }
    while (shields.size() < rects.size()) {
        auto s = create_shield(wm);
        if (!s) return fail(s.error());
        shields.push_back(*s);
    }
    for (size_t i = 0; i < rects.size(); ++i) {
        x::WindowChanges place;
        place.x = rects[i].x;
        place.y = rects[i].y;
        place.width = std::max<uint32_t>(rects[i].w, 1);
        place.height = std::max<uint32_t>(rects[i].h, 1);
        // Over the slits, and no higher than the manager's own popups.
        place.sibling = wm.stack_ceiling;
        place.stack_mode = x::stack_mode::ABOVE;
        if (auto r = wm.conn->configure_window(shields[i], place); !r) return r;
        if (auto r = wm.conn->map_window(shields[i]); !r) return r;
    }
    return {};
}

}  // namespace

Result<bool> Wm::lock_refuses(std::string_view label) {
    if (!lock) return false;
    log::debug(TARGET, "window lock: refused {}", label);
    if (auto r = show_lock_banner(); !r) return fail(r.error());
    return true;
}

bool Wm::lock_permits_group(GroupId group) const {
    if (!lock) return true;
    auto it = groups.find(group);
    if (it == groups.end()) return false;
    return lock::group_permitted(it->second.windows, lock->group, link_of(*this));
}

bool Wm::lock_permits_client(Window w) const {
    if (!lock) return true;
    return lock::chain_reaches(w, lock->group, link_of(*this));
}

bool Wm::is_lock_shield(Window w) const {
    return lock && std::find(lock->shields.begin(), lock->shields.end(), w) != lock->shields.end();
}

Result<void> Wm::show_lock_banner() {
    return show_banner(lock::banner_text(config.keys, config.chords, config.chord_leader));
}

Result<void> Wm::toggle_lock() {
    if (lock) return unlock();
    if (!focused) return show_banner("Nothing to lock: no window has focus");
    const Window w = *focused;
    auto c = clients.find(w);
    if (c == clients.end()) return {};
    const GroupId id = c->second.group;
    lock = WindowLock{id, {}};
    if (auto r = apply_desktop_visibility(); !r) return r;
    if (auto r = focus_window(w, FocusCause::Activation); !r) return r;
    if (auto r = raise_group(w); !r) return r;
    if (auto r = rebuild_lock_shields(); !r) return r;
    if (auto r = show_lock_banner(); !r) return r;
    log::info(TARGET, "window lock on (group {})", id);
    return {};
}

Result<void> Wm::unlock() {
    if (!lock) return {};
    WindowLock ended = std::move(*lock);
    lock.reset();
    for (Window s : ended.shields)
        if (auto r = conn->destroy_window(s); !r) return r;
    // Everything is tried, so what the lock hid comes back as far as it can.
    Result<void> first;
    auto keep = [&first](Result<void> r) {
        if (first && !r) first = std::move(r);
    };
    keep(apply_desktop_visibility());
    auto g = groups.find(ended.group);
    if (auto active = g != groups.end() ? g->second.active_window() : std::nullopt)
        keep(focus_window(*active, FocusCause::Activation));
    else
        keep(focus_fallback());
    keep(show_banner("Window lock off"));
    log::info(TARGET, "window lock off");
    return first;
}

Result<void> Wm::rebuild_lock_shields() {
    if (!lock) return {};
    std::vector<Rect> rects = lock::collect_slit_rects(slits);
    // Whatever fails part-way, the shields made so far stay with the lock.
    std::vector<Window> shields = std::move(lock->shields);
    auto r = fit_shields(*this, shields, rects);
    lock->shields = std::move(shields);
    return r;
}

}  // namespace halvane::wm
