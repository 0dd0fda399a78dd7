// The client record's property readers, the lookups from a window to its
// group, and what a property change sets off. Readers never fail: whatever
// cannot be read is absent or empty.
#include <algorithm>

#include "common/utf8.h"
#include "icccm.h"
#include "render/icon.h"
#include "text.h"
#include "wm/model/text_property.h"
#include "wm/wm.h"

namespace halvane::wm {

namespace {
TextEncoding text_encoding(const x::Atoms& atoms, x::Atom property, x::Atom type) {
    // _NET_WM_NAME is UTF-8 in whatever type it comes: xdotool, for one,
    // writes it as STRING.
    if (property == atoms.NET_WM_NAME) return TextEncoding::Utf8;
    if (type == x::atom::STRING) return TextEncoding::Latin1;
    if (type == atoms.COMPOUND_TEXT) return TextEncoding::CompoundText;
    return TextEncoding::Utf8;
}
}  // namespace

std::optional<std::string> Wm::get_text_property(Window w, x::Atom property) {
    auto r = conn->get_property(w, property, x::atom::ANY, 0, 1024);
    if (!r || r->value.empty()) return std::nullopt;
    return decode_text_property(text_encoding(atoms, property, r->type),
                                std::string_view(reinterpret_cast<const char*>(r->value.data()), r->value.size()));
}

std::optional<std::vector<uint32_t>> Wm::get_property_u32_list(Window w, x::Atom property, uint32_t max) {
    auto r = conn->get_property(w, property, x::atom::ANY, 0, max);
    if (!r || r->format != x::format::CARD32) return std::nullopt;
    std::vector<uint32_t> v = r->values32();
    if (v.empty()) return std::nullopt;
    if (v.size() > max) v.resize(max);
    return v;
}

// The reads of window_title; keep the two in step.
void Wm::send_title_reads(Window w) {
    conn->read_ahead_property(w, atoms.NET_WM_NAME, x::atom::ANY, 0, 1024);
    conn->read_ahead_property(w, x::atom::WM_NAME, x::atom::ANY, 0, 1024);
}

std::string Wm::window_title(Window w) {
    auto raw = get_text_property(w, atoms.NET_WM_NAME);
    if (!raw) raw = get_text_property(w, x::atom::WM_NAME);
    return text::sanitize_label(raw ? *raw : std::string(), 256);
}

namespace {
// WM_CLASS as (instance, class) bytes; empty when absent or unreadable.
std::pair<std::string_view, std::string_view> split_wm_class(const std::vector<uint8_t>& bytes) {
    std::string_view all(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    auto nul = all.find('\0');
    if (nul == std::string_view::npos) return {all, {}};
    std::string_view cls = all.substr(nul + 1);
    if (!cls.empty() && cls.back() == '\0') cls.remove_suffix(1);
    return {all.substr(0, nul), cls};
}

std::optional<x::PropertyReply> wm_class_reply(x::Conn& conn, Window w) {
    auto r = conn.get_property(w, x::atom::WM_CLASS, x::atom::STRING, 0, 2048);
    if (!r || r->type != x::atom::STRING || r->format != x::format::CARD8) return std::nullopt;
    return std::move(*r);
}
}  // namespace

std::string get_wm_class(x::Conn& conn, Window w) {
    auto r = wm_class_reply(conn, w);
    if (!r) return {};
    return text::sanitize_label(utf8::sanitize(split_wm_class(r->value).second), 128);
}

std::string get_wm_instance(x::Conn& conn, Window w) {
    auto r = wm_class_reply(conn, w);
    if (!r) return {};
    return utf8::sanitize(split_wm_class(r->value).first);
}

namespace {
constexpr uint32_t NET_WM_ICON_LENGTH = 0x40000;
}  // namespace

void Wm::send_icon_reads(Window w) {
    conn->read_ahead_property(w, atoms.NET_WM_ICON, x::atom::CARDINAL, 0, NET_WM_ICON_LENGTH);
}

void Wm::send_icon_pixmap_reads(std::span<const Window> windows) {
    std::vector<icccm::HintsIconFields> wanted;
    for (Window w : windows) {
        auto f = icccm::hints_icon_fields(*conn, w);
        // A dock application goes to a slit, which draws no icon.
        if (f.pixmap == 0 || icccm::dock_app_hints(*conn, w).starts_withdrawn) continue;
        auto r = conn->get_property(w, atoms.NET_WM_ICON, x::atom::CARDINAL, 0, NET_WM_ICON_LENGTH);
        if (r && r->format == x::format::CARD32 && render::net_wm_icon_has_record(r->values32())) continue;
        icccm::read_ahead_icon_sizes(*conn, f);
        wanted.push_back(f);
    }
    for (const auto& f : wanted) icccm::read_ahead_icon_images(*conn, f);
}

std::optional<Icon> Wm::read_net_wm_icon(Window w) {
    uint16_t th = config.titlebar.height;
    uint16_t target = std::max<uint16_t>(th >= 6 ? uint16_t(th - 6) : 0, 8);
    auto r = conn->get_property(w, atoms.NET_WM_ICON, x::atom::CARDINAL, 0, NET_WM_ICON_LENGTH);
    if (r && r->format == x::format::CARD32) {
        if (auto icon = render::icon_from_net_wm_icon(target, r->values32())) return icon;
    }
    if (auto list = icccm::hints_icon(*conn, w)) return render::icon_from_net_wm_icon(target, *list);
    return std::nullopt;
}

std::optional<GroupId> Wm::group_id_of(Window w) const {
    auto it = clients.find(w);
    if (it == clients.end()) return std::nullopt;
    return it->second.group;
}

Group* Wm::group_of_window(Window w) {
    auto id = group_id_of(w);
    if (!id) return nullptr;
    auto it = groups.find(*id);
    return it == groups.end() ? nullptr : &it->second;
}

std::optional<Window> Wm::managed_client_of(Window w) const {
    if (w == 0 || w == root) return std::nullopt;
    if (clients.contains(w)) return w;
    if (auto it = frames.find(w); it != frames.end()) {
        auto g = groups.find(it->second);
        if (g != groups.end()) return g->second.active_window();
    }
    return std::nullopt;
}

bool part_of_desktop(const Wm& wm, Window w) {
    auto c = wm.clients.find(w);
    return c != wm.clients.end() && (c->second.dock_type || c->second.desktop_type);
}

bool holds_desktop_window(const Wm& wm, const Group& g) {
    return std::ranges::any_of(g.windows, [&](Window w) {
        auto c = wm.clients.find(w);
        return c != wm.clients.end() && c->second.desktop_type;
    });
}

std::optional<GroupId> group_of_frame(const Wm& wm, Window frame) {
    auto it = wm.frames.find(frame);
    if (it == wm.frames.end()) return std::nullopt;
    return it->second;
}

namespace {
// Read at the end of the batch: a client that sets both title properties,
// or retitles many times in one batch, costs one read and at most one paint.
Result<void> title_changed(Wm& wm, Window w) {
    wm.titles_to_read.insert(w);
    return {};
}

Result<void> icon_changed(Wm& wm, Window w) {
    auto icon = wm.read_net_wm_icon(w);
    if (auto it = wm.clients.find(w); it != wm.clients.end()) it->second.icon = std::move(icon);
    return wm.redraw_group_frame(w);
}

Result<void> struts_changed(Wm& wm, Window w) {
    if (struts_ignored(wm, w)) return {};
    return wm.update_struts(w);
}

// The urgency hint may have changed; the icon only when its fields did, since
// reading and scaling it again can cost far more than the change.
Result<void> hints_changed(Wm& wm, Window w) {
    auto it = wm.clients.find(w);
    if (it == wm.clients.end()) return {};
    GroupId group = it->second.group;
    // A program may come to take keys, or stop taking them.
    it->second.accepts_input = icccm::accepts_input(*wm.conn, w);
    if (auto fields = icccm::hints_icon_fields(*wm.conn, w); fields != it->second.hints_icon) {
        auto icon = wm.read_net_wm_icon(w);
        it->second.icon = std::move(icon);
        it->second.hints_icon = fields;
        if (auto r = wm.redraw_group_frame(w); !r) return r;
    }
    return wm.update_urgency(group);
}

// Java lists WM_TAKE_FOCUS only once a window it showed without the focus
// is mapped, and a program may come to ask to be closed: what a click, an
// activation or a close does follows what the window says now.
Result<void> protocols_changed(Wm& wm, Window w) {
    auto it = wm.clients.find(w);
    if (it == wm.clients.end()) return {};
    const icccm::Protocols p = icccm::protocols(*wm.conn, wm.atoms, w);
    it->second.supports_delete = p.delete_window;
    it->second.supports_take_focus = p.take_focus;
    it->second.supports_ping = p.ping;
    return {};
}

Result<void> normal_hints_changed(Wm& wm, Window w) { return wm.update_size_hints(w); }

Result<void> transient_changed(Wm& wm, Window w) {
    wm.set_transient_for(w, icccm::transient_for(*wm.conn, w));
    return {};
}

Result<void> type_changed(Wm& wm, Window w) {
    bool normal = grouping_type(wm, w);
    TypeRoles roles = type_roles(wm, w);
    if (auto it = wm.clients.find(w); it != wm.clients.end()) {
        it->second.grouping_type = normal;
        it->second.notification_type = roles.notification;
        it->second.desktop_type = roles.desktop;
        it->second.dock_type = roles.dock;
    }
    return {};
}

struct PropertyReaction {
    x::Atom (*atom)(const x::Atoms&);
    bool managed_only;  // the change matters only on a managed client
    Result<void> (*react)(Wm&, Window);
};

// Looked at in this order; the first entry naming the atom decides.
constexpr PropertyReaction PROPERTY_REACTIONS[] = {
    {[](const x::Atoms&) { return x::atom::WM_NAME; }, true, title_changed},
    {[](const x::Atoms& a) { return a.NET_WM_NAME; }, true, title_changed},
    {[](const x::Atoms& a) { return a.NET_WM_ICON; }, true, icon_changed},
    {[](const x::Atoms& a) { return a.NET_WM_STRUT_PARTIAL; }, false, struts_changed},
    {[](const x::Atoms& a) { return a.NET_WM_STRUT; }, false, struts_changed},
    {[](const x::Atoms&) { return x::atom::WM_HINTS; }, true, hints_changed},
    {[](const x::Atoms&) { return x::atom::WM_NORMAL_HINTS; }, true, normal_hints_changed},
    {[](const x::Atoms& a) { return a.NET_WM_WINDOW_TYPE; }, true, type_changed},
    {[](const x::Atoms&) { return x::atom::WM_TRANSIENT_FOR; }, true, transient_changed},
    {[](const x::Atoms& a) { return a.WM_PROTOCOLS; }, true, protocols_changed},
};
}  // namespace

bool Wm::title_waits(Window w) const {
    auto it = clients.find(w);
    return it != clients.end() && clock() - it->second.title_read_at < title_interval;
}

std::optional<std::chrono::steady_clock::time_point> Wm::next_title_due() const {
    std::optional<std::chrono::steady_clock::time_point> due;
    for (Window w : titles_to_read)
        if (auto it = clients.find(w); it != clients.end()) {
            auto at = it->second.title_read_at + title_interval;
            if (!due || at < *due) due = at;
        }
    return due;
}

Result<void> Wm::read_changed_titles() {
    std::set<Window> marked;
    marked.swap(titles_to_read);
    for (Window w : marked) {
        if (!clients.contains(w)) continue;
        if (title_waits(w)) {
            titles_to_read.insert(w);
            continue;
        }
        clients.at(w).title_read_at = clock();
        std::string title = window_title(w);
        auto it = clients.find(w);
        if (it == clients.end() || it->second.title == title) continue;
        it->second.title = std::move(title);
        if (auto r = redraw_group_frame(w); !r) return r;
    }
    return {};
}

void Wm::unlink_transient(Window w) {
    auto c = clients.find(w);
    if (c == clients.end() || !c->second.transient_for) return;
    auto t = transients.find(*c->second.transient_for);
    if (t == transients.end()) return;
    std::erase(t->second, w);
    if (t->second.empty()) transients.erase(t);
}

void Wm::set_transient_for(Window w, std::optional<Window> parent) {
    auto c = clients.find(w);
    if (c == clients.end() || c->second.transient_for == parent) return;
    unlink_transient(w);
    c->second.transient_for = parent;
    if (parent) transients[*parent].push_back(w);
}

Result<void> Wm::handle_property_notify(const x::PropertyNotifyEvent& ev) {
    // A later change of the same property is queued: acting on it alone
    // reads what both left.
    if (property_change_queued(ev.window, ev.atom)) return {};
    for (const PropertyReaction& r : PROPERTY_REACTIONS) {
        if (r.atom(atoms) != ev.atom) continue;
        if (r.managed_only && !clients.contains(ev.window)) return {};
        return r.react(*this, ev.window);
    }
    return {};
}

}  // namespace halvane::wm
