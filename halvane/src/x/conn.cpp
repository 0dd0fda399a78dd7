/*
 * Wraps the X connection with reads sent ahead. Callers send GetProperty, GetGeometry and similar
 * requests early, and each cookie is kept in a map under its arguments. A later synchronous getter
 * with the same arguments takes that stored reply instead of sending again. A queue in send order
 * lets a wait for one reply first collect the earlier ones, and note_wait counts the waits that
 * start a new round trip. Window changes, reparents, configures and warps drop or patch the stored
 * answers, and end_read_ahead drops everything. The same file matches unmap events to this
 * client's own UnmapWindow requests and formats protocol errors.
 */
#include "x/conn.h"

#include <algorithm>
#include <cstring>
#include <new>

#include <sys/mman.h>

#include <fmt/format.h>

namespace halvane::x {

std::vector<uint32_t> PropertyReply::values32() const {
    std::vector<uint32_t> out;
    // Any other format yields an empty list rather than a reinterpretation of the bytes.
    if (format != format::CARD32) return out;
    // Whole values only: 10 bytes give 2 values, and the trailing 2 bytes are dropped.
    out.resize(value.size() / 4);
    // memcpy rather than a cast, since the byte buffer need not be aligned for uint32_t.
    if (!out.empty()) std::memcpy(out.data(), value.data(), out.size() * 4);
    return out;
}

size_t PropertyReply::items() const {
    // Counts items of the reply's own width: 12 bytes are 12 CARD8, 6 CARD16 or 3 CARD32 items,
    // and any other format counts 0.
    switch (format) {
        case format::CARD8: return value.size();
        case format::CARD16: return value.size() / 2;
        case format::CARD32: return value.size() / 4;
        default: return 0;
    }
}

// The unbatched form: it sends the request and waits for its reply at once.
Reply<Atom> Conn::intern_atom(std::string_view name, bool only_if_exists) {
    auto c = intern_atom_request(name, only_if_exists);
    if (!c) return std::unexpected(c.error());
    return intern_atom_reply(*c);
}

namespace {
// Maps fresh anonymous pages for each allocation and unmaps them on release. The alignment
// argument is ignored because mmap returns page-aligned memory.
class SystemPages final : public std::pmr::memory_resource {
    void* do_allocate(size_t bytes, size_t) override {
        void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) throw std::bad_alloc();
        return p;
    }
    void do_deallocate(void* p, size_t bytes, size_t) override { munmap(p, bytes); }
    // Two resources are equal only when they are the same object, so memory is returned only to
    // the resource that mapped it.
    bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override { return this == &other; }
};
}  // namespace

std::pmr::memory_resource* system_pages() {
    // One shared instance for the whole program.
    static SystemPages pages;
    return &pages;
}

// ---- Reads sent ahead -----------------------------------------------------------

namespace {
// Sequence order that survives the 32-bit wrap.
bool later(uint32_t a, uint32_t b) { return int32_t(a - b) > 0; }
}  // namespace

void Conn::note_request(uint32_t sequence) {
    // Keeps the highest sequence sent so far, which note_wait uses as the new horizon.
    if (later(sequence, latest_request_)) latest_request_ = sequence;
}

void Conn::note_wait(uint32_t sequence) {
    take_earlier(sequence);
    // A reply for a request sent before the last counted wait arrives with that wait and costs no
    // new round trip. For example: requests 5, 6 and 7 are sent; waiting on 5 counts one trip and
    // sets the horizon to 7; waiting on 6 or 7 adds nothing; waiting on 9 counts again.
    if (!later(sequence, wait_horizon_)) return;
    ++round_trips_;
    wait_horizon_ = latest_request_;
}

template <class T, Reply<T> (Conn::*Collect)(Cookie)>
void Conn::collect_queued(Conn& c, void* entry) {
    auto& a = *static_cast<Ahead<T>*>(entry);
    // Type-erased through void*, so one queue can serve every table. It skips entries already
    // answered and sends that failed.
    if (!a.reply && a.cookie) a.reply = (c.*Collect)(*a.cookie);
}

template <class T, Reply<T> (Conn::*Collect)(Cookie), class Key>
void Conn::send_ahead(std::pmr::map<Key, Ahead<T>>& table, const Key& key, Reply<Cookie> cookie) {
    // emplace leaves an existing entry untouched. Only a newly added, successfully sent request
    // joins the queue, and the map node's address stays valid until the entry is erased.
    auto [it, added] = table.emplace(key, Ahead<T>{cookie, {}});
    if (added && cookie) ahead_order_.push_back({cookie->sequence, &it->second, &Conn::collect_queued<T, Collect>});
}

template <class T>
void Conn::let_go(const Ahead<T>& a) {
    if (!a.cookie) return;
    uint32_t s = a.cookie->sequence;
    // The queue is in send order, so a binary search from the first untaken entry finds the
    // request's sequence.
    auto at = std::lower_bound(ahead_order_.begin() + ptrdiff_t(ahead_taken_), ahead_order_.end(), s,
                               [](const Queued& q, uint32_t v) { return later(v, q.sequence); });
    // Clearing the entry keeps take_earlier from writing into a map node that is about to be
    // erased.
    if (at != ahead_order_.end() && at->sequence == s) at->entry = nullptr;
    // A reply never collected would otherwise stay pending on the connection.
    if (!a.reply) discard_reply(*a.cookie);
}

void Conn::take_earlier(uint32_t sequence) {
    // A call made while the queue is already being walked returns at once, so collecting below
    // cannot start a second walk.
    if (taking_earlier_) return;
    taking_earlier_ = true;
    // Replies arrive in request order, so waiting for one means every earlier queued reply can be
    // stored now into its entry.
    while (ahead_taken_ < ahead_order_.size() && !later(ahead_order_[ahead_taken_].sequence, sequence)) {
        Queued q = ahead_order_[ahead_taken_++];
        // The one waited for is collected by its caller.
        if (q.entry && q.sequence != sequence) q.collect(*this, q.entry);
    }
    taking_earlier_ = false;
}

template <class T>
Reply<T> Conn::take(Ahead<T>& a, Reply<T> (Conn::*collect)(Cookie)) {
    // The reply is kept in the entry, so a second take returns the stored result; a request that
    // failed to send reports its send error as the reply.
    if (!a.reply) a.reply = a.cookie ? (this->*collect)(*a.cookie) : Reply<T>(std::unexpected(a.cookie.error()));
    return *a.reply;
}

template <class T, class Key, class Send>
Reply<T> Conn::ahead_or_ask(std::pmr::map<Key, Ahead<T>>& table, const Key& key, Send send,
                            Reply<T> (Conn::*collect)(Cookie)) {
    // On a miss, the request is sent and answered at once, and nothing is stored in the table.
    if (auto it = table.find(key); it != table.end()) return take(it->second, collect);
    auto c = send();
    if (!c) return std::unexpected(c.error());
    return (this->*collect)(*c);
}

void Conn::read_ahead_property(Window w, Atom property, Atom type, uint32_t long_offset, uint32_t long_length) {
    PropertyKey k{w, property, type, long_offset, long_length};
    // Checking first keeps a second request from being sent whose reply no entry would hold.
    if (ahead_properties_.contains(k)) return;
    send_ahead<PropertyReply, &Conn::get_property_reply>(
        ahead_properties_, k, get_property_request(w, property, type, long_offset, long_length, false));
}

void Conn::read_ahead_geometry(Window w) {
    if (!ahead_geometry_.contains(w))
        send_ahead<Geometry, &Conn::get_geometry_reply>(ahead_geometry_, w, get_geometry_request(w));
}

void Conn::read_ahead_attributes(Window w) {
    if (!ahead_attributes_.contains(w))
        send_ahead<WindowAttributesReply, &Conn::get_window_attributes_reply>(ahead_attributes_, w,
                                                                              get_window_attributes_request(w));
}

void Conn::read_ahead_tree(Window w) {
    if (!ahead_trees_.contains(w)) send_ahead<TreeReply, &Conn::query_tree_reply>(ahead_trees_, w, query_tree_request(w));
}

void Conn::read_ahead_pointer(Window w) {
    if (!ahead_pointers_.contains(w))
        send_ahead<PointerReply, &Conn::query_pointer_reply>(ahead_pointers_, w, query_pointer_request(w));
}

void Conn::read_ahead_image(Drawable d, int16_t x, int16_t y, uint16_t width, uint16_t height) {
    ImageKey k{d, x, y, width, height};
    if (!ahead_images_.contains(k))
        send_ahead<ImageReply, &Conn::get_image_reply>(ahead_images_, k, get_image_request(d, x, y, width, height));
}

void Conn::end_read_ahead() {
    // Discards every reply still unanswered, then empties the table.
    auto drop = [&](auto& table) {
        for (auto& [k, a] : table)
            if (!a.reply && a.cookie) discard_reply(*a.cookie);
        table.clear();
    };
    drop(ahead_properties_);
    drop(ahead_geometry_);
    // The patches apply only to stored geometry replies, so they go with them.
    geometry_changes_.clear();
    drop(ahead_attributes_);
    drop(ahead_trees_);
    drop(ahead_pointers_);
    drop(ahead_images_);
    // The queue lets go of its storage before the memory under it goes.
    std::pmr::vector<Queued>(&ahead_memory_).swap(ahead_order_);
    ahead_taken_ = 0;
    // Everything allocated from it has been given back by this point.
    ahead_memory_.release();
}

void Conn::forget_reads_of(Window w) {
    // Starts at the lowest key for w and stops at the first key of another window; this relies on
    // keys being ordered by window first.
    auto it = ahead_properties_.lower_bound(PropertyKey{w, 0, 0, 0, 0});
    while (it != ahead_properties_.end() && it->first.w == w) {
        let_go(it->second);
        it = ahead_properties_.erase(it);
    }
    if (auto g = ahead_geometry_.find(w); g != ahead_geometry_.end()) {
        let_go(g->second);
        ahead_geometry_.erase(g);
    }
    geometry_changes_.erase(w);
    if (auto a = ahead_attributes_.find(w); a != ahead_attributes_.end()) {
        let_go(a->second);
        ahead_attributes_.erase(a);
    }
    // The window's stored tree reply goes the same way as on a reparent.
    note_reparent(w);
}

// Kept in send order, so the oldest outstanding unmap is always at the front.
void Conn::note_unmap_request(Window w, uint32_t sequence) { unmap_requests_.emplace_back(sequence, w); }

void Conn::note_event(Event& ev, uint32_t sequence) {
    // Events come in the order the server sent them: a request older than
    // this event reports nothing after it.
    while (!unmap_requests_.empty() && later(sequence, unmap_requests_.front().first)) unmap_requests_.pop_front();
    auto* u = std::get_if<UnmapNotifyEvent>(&ev);
    // A client's SendEvent carries our sequence number too, but reports
    // nothing the server did.
    if (!u || u->synthetic) return;
    // One request, one report: a second unmap with the same number (the
    // client's, after the reparent mapped the window again) is not ours.
    const auto& next = unmap_requests_.empty() ? std::pair<uint32_t, Window>{} : unmap_requests_.front();
    // Own only when the front request has exactly this sequence and this window.
    u->own = !unmap_requests_.empty() && next.first == sequence && next.second == u->window;
    if (u->own) unmap_requests_.pop_front();
}

void Conn::note_reparent(Window w) {
    if (auto t = ahead_trees_.find(w); t != ahead_trees_.end()) {
        let_go(t->second);
        ahead_trees_.erase(t);
    }
}

void Conn::note_configure(Window w, const WindowChanges& ch) {
    // Only a stored geometry reply can be stale, so without one there is nothing to patch.
    if (!ahead_geometry_.contains(w)) return;
    // The values are absolute: the latest of each holds.
    WindowChanges& to = geometry_changes_[w];
    // Fields the change leaves out keep their earlier recorded value.
    for (auto field : {&WindowChanges::x, &WindowChanges::y})
        if (ch.*field) to.*field = ch.*field;
    for (auto field : {&WindowChanges::width, &WindowChanges::height, &WindowChanges::border_width})
        if (ch.*field) to.*field = ch.*field;
}

void Conn::note_warp() {
    // A warp moves the pointer, so every stored pointer reply is dropped.
    for (auto& [w, a] : ahead_pointers_) let_go(a);
    ahead_pointers_.clear();
}

void Conn::forget_read_ahead(Window w, Atom property) {
    // Matches every type, offset and length read ahead for this window and property.
    auto it = ahead_properties_.lower_bound(PropertyKey{w, property, 0, 0, 0});
    while (it != ahead_properties_.end() && it->first.w == w && it->first.property == property) {
        let_go(it->second);
        it = ahead_properties_.erase(it);
    }
}

Reply<PropertyReply> Conn::get_property(Window w, Atom property, Atom type, uint32_t long_offset,
                                        uint32_t long_length, bool del) {
    // A deleting read changes the property, so stored reads of it are dropped and a fresh request
    // is always sent.
    if (del) forget_read_ahead(w, property);
    else if (auto it = ahead_properties_.find(PropertyKey{w, property, type, long_offset, long_length});
             it != ahead_properties_.end())
        return take(it->second, &Conn::get_property_reply);
    auto c = get_property_request(w, property, type, long_offset, long_length, del);
    if (!c) return std::unexpected(c.error());
    return get_property_reply(*c);
}

Reply<Geometry> Conn::get_geometry(Drawable d) {
    auto g = ahead_or_ask(ahead_geometry_, d, [&] { return get_geometry_request(d); }, &Conn::get_geometry_reply);
    // Overlays configures sent after the read-ahead, so the result reflects them even though the
    // reply predates them.
    if (auto ch = geometry_changes_.find(d); g && ch != geometry_changes_.end()) {
        if (ch->second.x) g->x = int16_t(*ch->second.x);
        if (ch->second.y) g->y = int16_t(*ch->second.y);
        if (ch->second.width) g->width = uint16_t(*ch->second.width);
        if (ch->second.height) g->height = uint16_t(*ch->second.height);
        if (ch->second.border_width) g->border_width = uint16_t(*ch->second.border_width);
    }
    return g;
}

Reply<WindowAttributesReply> Conn::get_window_attributes(Window w) {
    return ahead_or_ask(ahead_attributes_, w, [&] { return get_window_attributes_request(w); },
                        &Conn::get_window_attributes_reply);
}

Reply<TreeReply> Conn::query_tree(Window w) {
    return ahead_or_ask(ahead_trees_, w, [&] { return query_tree_request(w); }, &Conn::query_tree_reply);
}

Reply<PointerReply> Conn::query_pointer(Window w) {
    return ahead_or_ask(ahead_pointers_, w, [&] { return query_pointer_request(w); }, &Conn::query_pointer_reply);
}

Reply<ImageReply> Conn::get_image(Drawable d, int16_t x, int16_t y, uint16_t width, uint16_t height) {
    return ahead_or_ask(ahead_images_, ImageKey{d, x, y, width, height},
                        [&] { return get_image_request(d, x, y, width, height); }, &Conn::get_image_reply);
}

Result<Window> Conn::create_offscreen_window(Window parent, WindowClass window_class, Visual visual,
                                             std::optional<uint32_t> event_mask) {
    auto id = generate_id();
    if (!id) return fail(id.error());
    CreateWindowArgs args;
    args.id = *id;
    args.parent = parent;
    // At (-1,-1) with size 1 and no border, the window covers only pixel (-1,-1), outside the
    // root's visible area.
    args.x = -1;
    args.y = -1;
    args.width = 1;
    args.height = 1;
    args.border_width = 0;
    args.window_class = window_class;
    args.visual = visual;
    // Override-redirect, so creating or mapping it is not redirected to a window manager.
    args.attributes.override_redirect = true;
    args.attributes.event_mask = event_mask;
    if (auto r = create_window(args); !r) return fail(r.error());
    return *id;
}

Result<void> Conn::change_property32(PropMode mode, Window w, Atom property, Atom type,
                                     std::span<const uint32_t> values) {
    // The values go out as raw bytes in host order, 4 per value.
    return change_property(mode, w, property, type, format::CARD32,
                           std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(values.data()),
                                                    values.size() * 4));
}

Result<void> Conn::change_property8(PropMode mode, Window w, Atom property, Atom type, std::string_view bytes) {
    return change_property(mode, w, property, type, format::CARD8,
                           std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

namespace {

// Indexed by core error code 0 to 17; a larger code is named as an extension error.
constexpr std::string_view ERROR_NAMES[] = {
    "Success", "BadRequest", "BadValue", "BadWindow", "BadPixmap", "BadAtom", "BadCursor", "BadFont",
    "BadMatch", "BadDrawable", "BadAccess", "BadAlloc", "BadColor", "BadGC", "BadIDChoice", "BadName",
    "BadLength", "BadImplementation",
};

// Core request names by major opcode (1..127).
constexpr std::string_view REQUEST_NAMES[] = {
    "", "CreateWindow", "ChangeWindowAttributes", "GetWindowAttributes", "DestroyWindow",
    "DestroySubwindows", "ChangeSaveSet", "ReparentWindow", "MapWindow", "MapSubwindows", "UnmapWindow",
    "UnmapSubwindows", "ConfigureWindow", "CirculateWindow", "GetGeometry", "QueryTree", "InternAtom",
    "GetAtomName", "ChangeProperty", "DeleteProperty", "GetProperty", "ListProperties", "SetSelectionOwner",
    "GetSelectionOwner", "ConvertSelection", "SendEvent", "GrabPointer", "UngrabPointer", "GrabButton",
    "UngrabButton", "ChangeActivePointerGrab", "GrabKeyboard", "UngrabKeyboard", "GrabKey", "UngrabKey",
    "AllowEvents", "GrabServer", "UngrabServer", "QueryPointer", "GetMotionEvents", "TranslateCoordinates",
    "WarpPointer", "SetInputFocus", "GetInputFocus", "QueryKeymap", "OpenFont", "CloseFont", "QueryFont",
    "QueryTextExtents", "ListFonts", "ListFontsWithInfo", "SetFontPath", "GetFontPath", "CreatePixmap",
    "FreePixmap", "CreateGC", "ChangeGC", "CopyGC", "SetDashes", "SetClipRectangles", "FreeGC", "ClearArea",
    "CopyArea", "CopyPlane", "PolyPoint", "PolyLine", "PolySegment", "PolyRectangle", "PolyArc", "FillPoly",
    "PolyFillRectangle", "PolyFillArc", "PutImage", "GetImage", "PolyText8", "PolyText16", "ImageText8",
    "ImageText16", "CreateColormap", "FreeColormap", "CopyColormapAndFree", "InstallColormap",
    "UninstallColormap", "ListInstalledColormaps", "AllocColor", "AllocNamedColor", "AllocColorCells",
    "AllocColorPlanes", "FreeColors", "StoreColors", "StoreNamedColor", "QueryColors", "LookupColor",
    "CreateCursor", "CreateGlyphCursor", "FreeCursor", "RecolorCursor", "QueryBestSize", "QueryExtension",
    "ListExtensions", "ChangeKeyboardMapping", "GetKeyboardMapping", "ChangeKeyboardControl",
    "GetKeyboardControl", "Bell", "ChangePointerControl", "GetPointerControl", "SetScreenSaver",
    "GetScreenSaver", "ChangeHosts", "ListHosts", "SetAccessControl", "SetCloseDownMode", "KillClient",
    "RotateProperties", "ForceScreenSaver", "SetPointerMapping", "GetPointerMapping", "SetModifierMapping",
    "GetModifierMapping",
};

}  // namespace

std::string ErrorEvent::describe() const {
    // For example, error_code 3 with major opcode 12 reads "BadWindow (…) in ConfigureWindow".
    std::string kind = error_code < std::size(ERROR_NAMES) ? std::string(ERROR_NAMES[error_code])
                                                           : fmt::format("extension error {}", error_code);
    std::string request;
    // For extension requests the minor opcode names the request, so the major opcode is not looked
    // up.
    if (!extension.empty()) request = fmt::format("{} request {}", extension, minor_opcode);
    else if (major_opcode < std::size(REQUEST_NAMES) && major_opcode > 0) request = std::string(REQUEST_NAMES[major_opcode]);
    else request = fmt::format("request {}", major_opcode);
    return fmt::format("{} (error code {}, sequence {}, bad value 0x{:x}, major opcode {}, minor opcode {}) in {}",
                       kind, error_code, sequence, bad_value, major_opcode, minor_opcode, request);
}

}  // namespace halvane::x
