/*
 * An in-memory Conn for tests. It holds scripted server state (windows, pixmaps, properties,
 * atoms, selections and canned replies) and records each request as a text line in log_. Every
 * request first passes through request(), which counts calls per op name and returns the Failure
 * set with fail() when the Scripted entry covers that call's index. One-way requests change state
 * only when send succeeds. Round-trip requests either answer at once through ask(), or compute
 * their answer at request time through pend() and hand it back once through collect(). Sequence
 * numbers come from next_sequence_ and are passed to the note_* hooks.
 */
#include "x/fake_conn.h"

#include <algorithm>
#include <cstring>

#include <fmt/format.h>

#include "common/debug.h"

namespace halvane::x {

namespace {

// Fixed atom ids paired with their names. The constructor loads them into both atom maps. atom()
// numbers each new atom by subtracting this table's length from the size of atoms_.
constexpr std::pair<Atom, std::string_view> PREDEFINED[] = {
    {1, "PRIMARY"},          {2, "SECONDARY"},        {4, "ATOM"},           {6, "CARDINAL"},
    {19, "INTEGER"},         {20, "PIXMAP"},          {23, "RESOURCE_MANAGER"}, {31, "STRING"},
    {33, "WINDOW"},          {35, "WM_HINTS"},        {36, "WM_CLIENT_MACHINE"}, {37, "WM_ICON_NAME"},
    {39, "WM_NAME"},         {40, "WM_NORMAL_HINTS"}, {41, "WM_SIZE_HINTS"}, {67, "WM_CLASS"},
    {68, "WM_TRANSIENT_FOR"},
};

// Formats in lowercase hex with a 0x prefix, so 255 becomes "0xff". Window, pixmap and mask values
// in log lines all use this form.
std::string hex(uint32_t v) { return fmt::format("0x{:x}", v); }

// Any mode other than Replace or Prepend prints as Append.
const char* mode_text(PropMode m) {
    switch (m) {
        case PropMode::Replace: return "Replace";
        case PropMode::Prepend: return "Prepend";
        default: return "Append";
    }
}

// Any mode other than Sync prints as Async.
const char* grab_text(GrabMode m) { return m == GrabMode::Sync ? "Sync" : "Async"; }

}  // namespace

// Builds one depth-24, 1920x1080 screen and a mapped root window whose parent is 0. The root gets
// no stack value here, so it keeps Win's default.
FakeConn::FakeConn() {
    setup_.screens.push_back(Screen{ROOT, ROOT_VISUAL, 24, 1920, 1080, 0xffffff, 0});
    setup_.pixmap_formats = {{1, 1, 32}, {4, 8, 32}, {8, 8, 32}, {15, 16, 32}, {16, 16, 32}, {24, 32, 32}, {32, 32, 32}};
    setup_.image_byte_order_msb_first = false;
    setup_.bitmap_bit_order_msb_first = false;
    // After this loop, atoms_ holds exactly the predefined entries. atom() relies on that count
    // when it numbers dynamic atoms.
    for (auto& [id, name] : PREDEFINED) {
        atoms_.emplace(std::string(name), id);
        atom_names_.emplace(id, std::string(name));
    }
    Win root;
    root.parent = 0;
    root.geometry = Geometry{ROOT, 24, 0, 0, 1920, 1080, 0};
    root.mapped = true;
    windows.emplace(ROOT, std::move(root));
}

// ---- scripting ---------------------------------------------------------------

Window FakeConn::add_window(Geometry g, Window parent) {
    // next_id_ is shared with add_pixmap and generate_id, so windows, pixmaps and generated ids
    // take distinct values from one counter.
    Window id = next_id_++;
    Win w;
    w.parent = parent;
    // The root field is always forced to ROOT, whatever the caller passed.
    g.root = ROOT;
    w.geometry = g;
    // Each new window gets a higher stack value than every earlier one. query_tree therefore lists
    // it last among its siblings, which means on top.
    w.stack = ++stack_top_;
    windows.emplace(id, std::move(w));
    return id;
}

Pixmap FakeConn::add_pixmap(uint16_t width, uint16_t height, uint8_t depth, std::vector<uint8_t> zpixmap) {
    Pixmap id = next_id_++;
    pixmaps.emplace(id, Pix{width, height, depth, std::move(zpixmap)});
    return id;
}

void FakeConn::set_property(Window w, Atom property, Atom type, uint8_t format, std::vector<uint8_t> value) {
    // windows[w] default-constructs an entry when w is unknown. Scripting a property on a new id
    // therefore also creates a bare window with no geometry.
    windows[w].properties[property] = Property{type, format, std::move(value)};
}

void FakeConn::set_property32(Window w, Atom property, Atom type, std::vector<uint32_t> values) {
    // Values are copied in host byte order, four bytes each, so three values become 12 bytes.
    // data_text reads them back the same way.
    std::vector<uint8_t> bytes(values.size() * 4);
    // An empty vector skips memcpy, so the call is never made with the data pointers of empty
    // vectors.
    if (!values.empty()) std::memcpy(bytes.data(), values.data(), bytes.size());
    set_property(w, property, type, 32, std::move(bytes));
}

void FakeConn::set_property8(Window w, Atom property, Atom type, std::string_view bytes) {
    set_property(w, property, type, 8, std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

// Returns null when either the window or the property is absent.
const FakeConn::Property* FakeConn::property(Window w, Atom property) const {
    auto it = windows.find(w);
    if (it == windows.end()) return nullptr;
    auto p = it->second.properties.find(property);
    return p == it->second.properties.end() ? nullptr : &p->second;
}

// Each op name holds one script, and a later call for the same op replaces the earlier one. The
// Scripted entry's covers() decides which call indices fail.
void FakeConn::fail(std::string_view op, Failure f, size_t after, size_t times) {
    failures_[std::string(op)] = Scripted{std::move(f), after, times};
}

Atom FakeConn::atom(std::string_view name) {
    // A name that is already known returns its existing id, so interning the same name twice is
    // stable.
    auto it = atoms_.find(name);
    if (it != atoms_.end()) return it->second;
    // Worked example: the first new name sees atoms_.size() equal to the table length and gets
    // FIRST_DYNAMIC_ATOM + 0. The next new name gets FIRST_DYNAMIC_ATOM + 1.
    Atom id = FIRST_DYNAMIC_ATOM + Atom(atoms_.size() - std::size(PREDEFINED));
    atoms_.emplace(std::string(name), id);
    atom_names_.emplace(id, std::string(name));
    return id;
}

std::string FakeConn::atom_text(Atom a) const {
    // 0 prints as "None". An id with no known name prints as its decimal number.
    if (a == 0) return "None";
    auto it = atom_names_.find(a);
    return it == atom_names_.end() ? std::to_string(a) : it->second;
}

// Leaves out await entries, so only the requests themselves appear, in the order they were sent.
std::vector<std::string> FakeConn::requests() const {
    std::vector<std::string> out;
    for (auto& e : log_)
        if (!e.await) out.push_back(e.text);
    return out;
}

// Includes await entries, prefixed with "await ", so a test can check when replies were waited on
// relative to other requests.
std::vector<std::string> FakeConn::trace() const {
    std::vector<std::string> out;
    for (auto& e : log_) out.push_back(e.await ? "await " + e.text : e.text);
    return out;
}

// ---- plumbing ----------------------------------------------------------------

std::optional<Failure> FakeConn::request(std::string_view op, std::string text) {
    // The index counts every attempt for this op, including failed and NotSent ones. A script with
    // after=2 therefore matches the third call, counting from zero.
    size_t idx = counts_[std::string(op)]++;
    auto it = failures_.find(op);
    std::optional<Failure> f;
    if (it != failures_.end() && it->second.covers(idx)) f = it->second.failure;
    // A NotSent request never reached the server, so it leaves no log line. Other scripted
    // failures are still logged as sent.
    if (!f || f->kind != Failure::Kind::NotSent) log_.push_back(Entry{std::move(text), false});
    return f;
}

Result<void> FakeConn::send(std::string_view op, std::string text) {
    // Only NotSent becomes an error here. Other scripted kinds still return success, because a
    // one-way request has no reply to carry them.
    if (auto f = request(op, std::move(text)); f && f->kind == Failure::Kind::NotSent) return std::unexpected(Error(*f));
    return {};
}

std::optional<Failure> FakeConn::ask(std::string_view op, std::string text) {
    auto f = request(op, std::move(text));
    // A sequence number is used and note_request and note_wait are called even when a failure is
    // scripted, including NotSent.
    uint32_t seq = next_sequence_++;
    note_request(seq);
    note_wait(seq);
    // The await entry holds only the op name, not the request's arguments.
    if (!f || f->kind != Failure::Kind::NotSent) log_.push_back(Entry{std::string(op), true});
    return f;
}

// Prints only the attributes that are set, each with a leading space, in a fixed order.
std::string FakeConn::attrs_text(const WindowAttributes& a) const {
    std::string s;
    if (a.background_pixmap) s += fmt::format(" background_pixmap={}", hex(*a.background_pixmap));
    if (a.background_pixel) s += fmt::format(" background_pixel={}", hex(*a.background_pixel));
    if (a.border_pixel) s += fmt::format(" border_pixel={}", hex(*a.border_pixel));
    if (a.bit_gravity) s += fmt::format(" bit_gravity={}", *a.bit_gravity);
    if (a.override_redirect) s += fmt::format(" override_redirect={}", *a.override_redirect);
    if (a.event_mask) s += fmt::format(" event_mask={}", hex(*a.event_mask));
    if (a.colormap) s += fmt::format(" colormap={}", hex(*a.colormap));
    if (a.cursor) s += fmt::format(" cursor={}", hex(*a.cursor));
    return s;
}

std::string FakeConn::data_text(Atom type, uint8_t format, std::span<const uint8_t> data) const {
    // Format 8 is shown as a string through debug::str. Format 32 is interpreted by type. Every
    // other format is read as 16-bit values.
    if (format == 8) return debug::str(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
    std::string s = "[";
    if (format == 32) {
        // Trailing bytes that do not fill a whole 4-byte value are skipped.
        for (size_t i = 0; i + 4 <= data.size(); i += 4) {
            uint32_t v;
            std::memcpy(&v, data.data() + i, 4);
            if (i) s += ", ";
            // Example: the 32-bit values 6 and 0x400001 print as an atom name when the type is
            // ATOM, as hex for WINDOW or PIXMAP, and as decimal otherwise.
            if (type == atom::ATOM) s += atom_text(v);
            else if (type == atom::WINDOW || type == atom::PIXMAP) s += hex(v);
            else s += std::to_string(v);
        }
    } else {
        // Trailing odd bytes are skipped here in the same way.
        for (size_t i = 0; i + 2 <= data.size(); i += 2) {
            uint16_t v;
            std::memcpy(&v, data.data() + i, 2);
            if (i) s += ", ";
            s += std::to_string(v);
        }
    }
    return s + "]";
}

void FakeConn::apply_change(PropMode mode, Window w, Atom property, Atom type, uint8_t format,
                            std::span<const uint8_t> data) {
    auto it = windows.find(w);
    if (it == windows.end()) return;  // BadWindow, reported as an event by a real server
    auto& props = it->second.properties;
    auto p = props.find(property);
    // Prepend or Append onto a property that does not exist yet behaves exactly like Replace.
    if (mode == PropMode::Replace || p == props.end()) {
        props[property] = Property{type, format, std::vector<uint8_t>(data.begin(), data.end())};
        return;
    }
    if (p->second.type != type || p->second.format != format) return;  // BadMatch
    auto& v = p->second.value;
    // Any mode other than Append is treated as Prepend, so the new data goes in front of the
    // existing value.
    if (mode == PropMode::Append) v.insert(v.end(), data.begin(), data.end());
    else v.insert(v.begin(), data.begin(), data.end());
}

// ---- Conn --------------------------------------------------------------------

Result<uint32_t> FakeConn::generate_id() {
    // Allocation is not a request: it is not logged, only its failure is scriptable.
    size_t idx = counts_["GenerateId"]++;
    // Failures for id allocation are scripted under the op name "GenerateId". They are counted
    // separately from all other ops.
    if (auto it = failures_.find("GenerateId"); it != failures_.end() && it->second.covers(idx))
        return std::unexpected(Error(it->second.failure));
    // Every id handed out is recorded in generated_. The shared counter keeps it distinct from
    // window and pixmap ids.
    generated_.insert(next_id_);
    return next_id_++;
}

Result<void> FakeConn::flush() {
    // Unlike send, Flush fails on a scripted failure of any kind, not only NotSent.
    if (auto f = request("Flush", "Flush"); f) return std::unexpected(Error(*f));
    return {};
}

namespace {
// Only an unmap carries a sequence number here.
uint32_t sequence_of(const Event& e) {
    auto* u = std::get_if<UnmapNotifyEvent>(&e);
    return u ? u->sequence : 0;
}
}  // namespace

Reply<Event> FakeConn::wait_for_event() {
    // An empty queue is treated as a broken connection. This gives a test's event loop a way to
    // end.
    if (events.empty()) return std::unexpected(broken("no more scripted events"));
    Event e = std::move(events.front());
    events.pop_front();
    // note_event receives the unmap's sequence number, or 0 for every other event kind.
    note_event(e, sequence_of(e));
    return e;
}

Reply<std::optional<Event>> FakeConn::poll_for_event() {
    // An empty queue is not an error here. The caller gets an empty optional.
    if (events.empty()) return std::optional<Event>{};
    Event e = std::move(events.front());
    events.pop_front();
    note_event(e, sequence_of(e));
    return std::optional<Event>(std::move(e));
}

void FakeConn::sent_unmap(Window w) {
    // Uses a sequence number whether or not an UnmapNotify results. A report is queued to
    // unmap_reports only for a known window that is still mapped, and nothing is added to events.
    const uint32_t seq = next_sequence_++;
    note_unmap_request(w, seq);
    auto it = windows.find(w);
    if (it != windows.end() && it->second.mapped)
        unmap_reports.push_back(UnmapNotifyEvent{it->second.parent, w, false, false, seq});
}

Reply<Cookie> FakeConn::intern_atom_request(std::string_view name, bool only_if_exists) {
    // Only NotSent stops the request. Other failures scripted under "InternAtom" are ignored, and
    // reply-time failures are scripted under "InternAtomReply" instead.
    if (auto f = request("InternAtom", fmt::format("InternAtom {}{}", name, only_if_exists ? " only_if_exists" : "")))
        if (f->kind == Failure::Kind::NotSent) return std::unexpected(*f);
    uint32_t seq = next_sequence_++;
    note_request(seq);
    Atom a = 0;
    // With only_if_exists set, an unknown name resolves to 0. Without it, the name is interned at
    // request time, before the reply is read.
    if (!only_if_exists) a = atom(name);
    else if (auto it = atoms_.find(name); it != atoms_.end()) a = it->second;
    pending_atoms_[seq] = a;
    return Cookie{seq};
}

Reply<Atom> FakeConn::intern_atom_reply(Cookie c) {
    // Unlike collect, this logs the await and calls note_wait before checking the cookie. An
    // unknown cookie therefore still leaves an await entry.
    note_wait(c.sequence);
    log_.push_back(Entry{"InternAtom", true});
    auto it = pending_atoms_.find(c.sequence);
    if (it == pending_atoms_.end()) return std::unexpected(broken("no such pending request"));
    Atom a = it->second;
    pending_atoms_.erase(it);
    // The reply failure is checked only after the pending atom has been removed, so a failed reply
    // still uses up its cookie.
    size_t idx = counts_["InternAtomReply"]++;
    if (auto s = failures_.find("InternAtomReply"); s != failures_.end() && s->second.covers(idx))
        return std::unexpected(s->second.failure);
    return a;
}

// Erases the sequence from both pending tables. A cookie that was unknown or already collected
// changes nothing.
void FakeConn::discard_reply(Cookie c) {
    pending_atoms_.erase(c.sequence);
    pending_replies_.erase(c.sequence);
}

// Allocates a sequence number, calls note_request with it, and stores the finished answer under
// that number.
Reply<Cookie> FakeConn::pend(std::string_view op, Answer answer) {
    uint32_t seq = next_sequence_++;
    note_request(seq);
    pending_replies_.emplace(seq, Pending{std::string(op), std::move(answer)});
    return Cookie{seq};
}

template <class T>
Reply<T> FakeConn::collect(Cookie c) {
    // A cookie that is unknown or already collected returns a broken-connection error and adds no
    // log entry.
    auto it = pending_replies_.find(c.sequence);
    if (it == pending_replies_.end()) return std::unexpected(broken("no such pending request"));
    note_wait(c.sequence);
    log_.push_back(Entry{it->second.op, true});
    // The stored answer must hold a Reply<T>. For example, collecting a GetGeometry cookie with
    // get_property_reply gives a "reply of another kind" error, and the entry is still erased.
    auto* r = std::get_if<Reply<T>>(&it->second.answer);
    Reply<T> out = r ? std::move(*r) : Reply<T>(std::unexpected(broken("reply of another kind")));
    pending_replies_.erase(it);
    return out;
}

Reply<std::string> FakeConn::get_atom_name(Atom a) {
    // Returns any scripted failure. An unknown atom gives error code 5, BadAtom.
    if (auto f = ask("GetAtomName", fmt::format("GetAtomName {}", a))) return std::unexpected(*f);
    auto it = atom_names_.find(a);
    if (it == atom_names_.end()) return std::unexpected(x_error(5, "BadAtom"));
    return it->second;
}

Reply<PropertyReply> FakeConn::answer_property(Window w, Atom property, Atom type, uint32_t long_offset,
                                               uint32_t long_length, bool del) {
    auto wit = windows.find(w);
    // An unknown window gives BadWindow. A missing property gives a default-constructed reply with
    // no value.
    if (wit == windows.end()) return std::unexpected(x_error(3, "BadWindow"));
    auto pit = wit->second.properties.find(property);
    PropertyReply r;
    if (pit == wit->second.properties.end()) return r;
    const Property& p = pit->second;
    r.type = p.type;
    r.format = p.format;
    // When the requested type is neither ANY nor the stored type, the reply carries the stored
    // type and format with no value. bytes_after is then the full length, and the property is
    // never deleted.
    if (type != atom::ANY && type != p.type) {
        r.bytes_after = uint32_t(p.value.size());
        return r;
    }
    // The offset is in 4-byte units and is computed in 64 bits, so offset*4 cannot wrap. Worked
    // example for a 10-byte value: offset 1 and length 1 give bytes 4 to 7 with bytes_after 2.
    // Offset 3 gives i=12, which is more than 10, so the result is BadValue.
    uint64_t n = p.value.size(), i = uint64_t(long_offset) * 4;
    if (i > n) return std::unexpected(x_error(2, "BadValue"));
    uint64_t l = std::min<uint64_t>(n - i, uint64_t(long_length) * 4);
    r.value.assign(p.value.begin() + i, p.value.begin() + i + l);
    r.bytes_after = uint32_t(n - (i + l));
    // The property is deleted only once the read reaches its end. A partial read with del set
    // leaves it in place.
    if (del && r.bytes_after == 0) wit->second.properties.erase(pit);
    return r;
}

Reply<Cookie> FakeConn::get_property_request(Window w, Atom property, Atom type, uint32_t long_offset,
                                             uint32_t long_length, bool del) {
    auto f = request("GetProperty", fmt::format("GetProperty {} {} {} offset={} length={}{}", hex(w),
                                                atom_text(property), type == 0 ? "Any" : atom_text(type),
                                                long_offset, long_length, del ? " delete" : ""));
    if (f && f->kind == Failure::Kind::NotSent) return std::unexpected(*f);
    // The answer is computed now, so property changes made before get_property_reply are not seen.
    // A scripted failure of another kind becomes the stored reply.
    return pend("GetProperty", f ? Reply<PropertyReply>(std::unexpected(*f))
                                 : answer_property(w, property, type, long_offset, long_length, del));
}

Reply<PropertyReply> FakeConn::get_property_reply(Cookie c) { return collect<PropertyReply>(c); }

Result<void> FakeConn::change_property(PropMode mode, Window w, Atom property, Atom type, uint8_t format,
                                       std::span<const uint8_t> data) {
    auto r = send("ChangeProperty", fmt::format("ChangeProperty {} {} {} {} {} {}", mode_text(mode), hex(w),
                                                atom_text(property), atom_text(type), format,
                                                data_text(type, format, data)));
    // Called whether or not the send succeeded.
    forget_read_ahead(w, property);
    // State changes only on success. apply_change itself silently skips an unknown window or a
    // type or format mismatch.
    if (r) apply_change(mode, w, property, type, format, data);
    return r;
}

Reply<void> FakeConn::change_property_checked(PropMode mode, Window w, Atom property, Atom type, uint8_t format,
                                              std::span<const uint8_t> data) {
    if (auto f = ask("ChangeProperty", fmt::format("ChangeProperty {} {} {} {} {} {}", mode_text(mode), hex(w),
                                                   atom_text(property), atom_text(type), format,
                                                   data_text(type, format, data))))
        return std::unexpected(*f);
    forget_read_ahead(w, property);
    // The checked variant reports BadWindow for an unknown window. A type or format mismatch in
    // apply_change still returns success.
    if (!windows.count(w)) return std::unexpected(x_error(3, "BadWindow"));
    apply_change(mode, w, property, type, format, data);
    return {};
}

Result<void> FakeConn::delete_property(Window w, Atom property) {
    auto r = send("DeleteProperty", fmt::format("DeleteProperty {} {}", hex(w), atom_text(property)));
    forget_read_ahead(w, property);
    // Deleting from an unknown window is silently ignored.
    if (r)
        if (auto it = windows.find(w); it != windows.end()) it->second.properties.erase(property);
    return r;
}

Reply<void> FakeConn::delete_property_checked(Window w, Atom property) {
    if (auto f = ask("DeleteProperty", fmt::format("DeleteProperty {} {}", hex(w), atom_text(property))))
        return std::unexpected(*f);
    auto it = windows.find(w);
    if (it == windows.end()) return std::unexpected(x_error(3, "BadWindow"));
    it->second.properties.erase(property);
    return {};
}

Result<void> FakeConn::create_window(const CreateWindowArgs& a) {
    auto r = send("CreateWindow", fmt::format("CreateWindow {} parent={} {},{} {}x{} border={} class={} depth={} visual={}{}",
                                              hex(a.id), hex(a.parent), a.x, a.y, a.width, a.height, a.border_width,
                                              uint16_t(a.window_class), a.depth, hex(a.visual), attrs_text(a.attributes)));
    if (r) {
        Win w;
        w.parent = a.parent;
        // A depth of 0 is recorded as 24. windows[a.id] overwrites any existing window with the
        // same id.
        w.geometry = Geometry{ROOT, a.depth ? a.depth : uint8_t(24), a.x, a.y, a.width, a.height, a.border_width};
        w.attributes = a.attributes;
        w.stack = ++stack_top_;
        windows[a.id] = std::move(w);
    }
    return r;
}

Result<void> FakeConn::destroy_window(Window w) {
    auto r = send("DestroyWindow", fmt::format("DestroyWindow {}", hex(w)));
    // Erases only this entry. Windows whose parent is w stay in the map.
    if (r) windows.erase(w);
    return r;
}

Result<void> FakeConn::map_window(Window w) {
    auto r = send("MapWindow", fmt::format("MapWindow {}", hex(w)));
    if (r)
        if (auto it = windows.find(w); it != windows.end()) it->second.mapped = true;
    return r;
}

Result<void> FakeConn::unmap_window(Window w) {
    auto r = send("UnmapWindow", fmt::format("UnmapWindow {}", hex(w)));
    // sent_unmap runs while the window is still marked mapped. Moving it after the flag change
    // would stop any UnmapNotify from being queued.
    if (r) sent_unmap(w);
    if (r)
        if (auto it = windows.find(w); it != windows.end()) it->second.mapped = false;
    return r;
}

Result<void> FakeConn::configure_window(Window w, const WindowChanges& c) {
    std::string s = fmt::format("ConfigureWindow {}", hex(w));
    // Only the fields that are set are printed, in a fixed order.
    if (c.x) s += fmt::format(" x={}", *c.x);
    if (c.y) s += fmt::format(" y={}", *c.y);
    if (c.width) s += fmt::format(" width={}", *c.width);
    if (c.height) s += fmt::format(" height={}", *c.height);
    if (c.border_width) s += fmt::format(" border_width={}", *c.border_width);
    if (c.sibling) s += fmt::format(" sibling={}", hex(*c.sibling));
    if (c.stack_mode) s += fmt::format(" stack_mode={}", *c.stack_mode);
    auto r = send("ConfigureWindow", std::move(s));
    if (r)
        if (auto it = windows.find(w); it != windows.end()) {
            Geometry& g = it->second.geometry;
            // Values are narrowed to the Geometry field types with plain casts.
            if (c.x) g.x = int16_t(*c.x);
            if (c.y) g.y = int16_t(*c.y);
            if (c.width) g.width = uint16_t(*c.width);
            if (c.height) g.height = uint16_t(*c.height);
            if (c.border_width) g.border_width = uint16_t(*c.border_width);
            // With no sibling, Above gives a new highest stack value and Below gives a new lowest
            // one through stack_bottom_. Other stack modes leave the stacking unchanged.
            if (c.stack_mode && !c.sibling) {
                if (*c.stack_mode == stack_mode::ABOVE) it->second.stack = ++stack_top_;
                if (*c.stack_mode == stack_mode::BELOW) it->second.stack = --stack_bottom_;
            }
            // Directly above or below the sibling: what lies over the place
            // moves up one.
            if (auto sib = c.sibling ? windows.find(*c.sibling) : windows.end();
                c.stack_mode && sib != windows.end() && sib->first != w &&
                (*c.stack_mode == stack_mode::ABOVE || *c.stack_mode == stack_mode::BELOW)) {
                // Worked example: A=1, B=2, C=3, then C is placed Above A. at=2, B moves to 3 and
                // C takes 2, giving the order A, C, B. Placing C Below A instead gives at=1, so
                // A=2, B=3 and C=1.
                const int64_t at = sib->second.stack + (*c.stack_mode == stack_mode::ABOVE ? 1 : 0);
                for (auto& [id, other] : windows)
                    if (id != w && other.stack >= at) ++other.stack;
                it->second.stack = at;
                // One value was added to the range, so the top marker grows by one to stay above
                // every stack value.
                ++stack_top_;
            }
        }
    // note_configure is called only after a successful send.
    if (r) note_configure(w, c);
    return r;
}

Result<void> FakeConn::change_window_attributes(Window w, const WindowAttributes& a) {
    // The attributes are logged but not stored, so get_window_attributes keeps reporting those
    // given at creation.
    return send("ChangeWindowAttributes", fmt::format("ChangeWindowAttributes {}{}", hex(w), attrs_text(a)));
}

Reply<void> FakeConn::change_window_attributes_checked(Window w, const WindowAttributes& a) {
    if (auto f = ask("ChangeWindowAttributes", fmt::format("ChangeWindowAttributes {}{}", hex(w), attrs_text(a))))
        return std::unexpected(*f);
    if (!windows.count(w)) return std::unexpected(x_error(3, "BadWindow"));
    return {};
}

Result<void> FakeConn::reparent_window(Window w, Window parent, int16_t x, int16_t y) {
    // Called before send, so even a NotSent reparent is passed to note_reparent.
    note_reparent(w);
    auto r = send("ReparentWindow", fmt::format("ReparentWindow {} parent={} {},{}", hex(w), hex(parent), x, y));
    // Uses the mapped state before the move. Reparenting itself does not change the mapped flag.
    if (r) sent_unmap(w);
    if (r)
        if (auto it = windows.find(w); it != windows.end()) {
            it->second.parent = parent;
            it->second.geometry.x = x;
            it->second.geometry.y = y;
            // A reparented window moves to the top of the stacking order.
            it->second.stack = ++stack_top_;
        }
    return r;
}

Reply<void> FakeConn::reparent_window_checked(Window w, Window parent, int16_t x, int16_t y) {
    note_reparent(w);
    if (auto f = ask("ReparentWindow", fmt::format("ReparentWindow {} parent={} {},{}", hex(w), hex(parent), x, y)))
        return std::unexpected(*f);
    // Runs before the existence check. For an unknown window it only uses up a sequence number.
    sent_unmap(w);
    auto it = windows.find(w);
    if (it == windows.end()) return std::unexpected(x_error(3, "BadWindow"));
    it->second.parent = parent;
    it->second.geometry.x = x;
    it->second.geometry.y = y;
    it->second.stack = ++stack_top_;
    return {};
}

Result<void> FakeConn::change_save_set(SaveSetMode mode, Window w) {
    // Save-set changes are only logged, and no state is kept.
    return send("ChangeSaveSet",
                fmt::format("ChangeSaveSet {} {}", mode == SaveSetMode::Insert ? "Insert" : "Delete", hex(w)));
}

Reply<void> FakeConn::change_save_set_checked(SaveSetMode mode, Window w) {
    if (auto f = ask("ChangeSaveSet",
                     fmt::format("ChangeSaveSet {} {}", mode == SaveSetMode::Insert ? "Insert" : "Delete", hex(w))))
        return std::unexpected(*f);
    if (!windows.count(w)) return std::unexpected(x_error(3, "BadWindow"));
    return {};
}

Result<void> FakeConn::clear_area(bool exposures, Window w, int16_t x, int16_t y, uint16_t width, uint16_t height) {
    return send("ClearArea", fmt::format("ClearArea {} {},{} {}x{} exposures={}", hex(w), x, y, width, height, exposures));
}

Reply<Cookie> FakeConn::get_geometry_request(Drawable d) {
    auto f = request("GetGeometry", fmt::format("GetGeometry {}", hex(d)));
    if (f && f->kind == Failure::Kind::NotSent) return std::unexpected(*f);
    // A scripted failure becomes the stored reply. Windows are searched before pixmaps, and an id
    // found in neither gives error code 9, BadDrawable.
    if (f) return pend("GetGeometry", Reply<Geometry>(std::unexpected(*f)));
    if (auto it = windows.find(d); it != windows.end()) return pend("GetGeometry", Reply<Geometry>(it->second.geometry));
    if (auto it = pixmaps.find(d); it != pixmaps.end())
        return pend("GetGeometry",
                    Reply<Geometry>(Geometry{ROOT, it->second.depth, 0, 0, it->second.width, it->second.height, 0}));
    return pend("GetGeometry", Reply<Geometry>(std::unexpected(x_error(9, "BadDrawable"))));
}

Reply<Geometry> FakeConn::get_geometry_reply(Cookie c) { return collect<Geometry>(c); }

Reply<Cookie> FakeConn::get_window_attributes_request(Window w) {
    auto f = request("GetWindowAttributes", fmt::format("GetWindowAttributes {}", hex(w)));
    if (f && f->kind == Failure::Kind::NotSent) return std::unexpected(*f);
    if (f) return pend("GetWindowAttributes", Reply<WindowAttributesReply>(std::unexpected(*f)));
    auto it = windows.find(w);
    if (it == windows.end())
        return pend("GetWindowAttributes", Reply<WindowAttributesReply>(std::unexpected(x_error(3, "BadWindow"))));
    WindowAttributesReply r;
    // An unset override_redirect reads as false and an unset event_mask as 0. The class and visual
    // are always fixed values.
    r.override_redirect = it->second.attributes.override_redirect.value_or(false);
    r.map_state = it->second.mapped ? map_state::VIEWABLE : map_state::UNMAPPED;
    r.window_class = WindowClass::InputOutput;
    r.visual = ROOT_VISUAL;
    r.your_event_mask = it->second.attributes.event_mask.value_or(0);
    return pend("GetWindowAttributes", Reply<WindowAttributesReply>(r));
}

Reply<WindowAttributesReply> FakeConn::get_window_attributes_reply(Cookie c) {
    return collect<WindowAttributesReply>(c);
}

Reply<Cookie> FakeConn::query_tree_request(Window w) {
    auto f = request("QueryTree", fmt::format("QueryTree {}", hex(w)));
    if (f && f->kind == Failure::Kind::NotSent) return std::unexpected(*f);
    if (f) return pend("QueryTree", Reply<TreeReply>(std::unexpected(*f)));
    auto it = windows.find(w);
    if (it == windows.end()) return pend("QueryTree", Reply<TreeReply>(std::unexpected(x_error(3, "BadWindow"))));
    // The reply's parent comes from stored state. Children are sorted bottom to top by stack
    // value, and stable_sort keeps map order for equal values.
    TreeReply r{ROOT, it->second.parent, {}};
    for (auto& [id, win] : windows)
        if (win.parent == w && id != w) r.children.push_back(id);
    std::stable_sort(r.children.begin(), r.children.end(),
                     [&](Window a, Window b) { return windows.at(a).stack < windows.at(b).stack; });
    return pend("QueryTree", Reply<TreeReply>(std::move(r)));
}

Reply<TreeReply> FakeConn::query_tree_reply(Cookie c) { return collect<TreeReply>(c); }

Result<void> FakeConn::kill_client(uint32_t resource) {
    return send("KillClient", fmt::format("KillClient {}", hex(resource)));
}

Result<void> FakeConn::send_client_message(Window destination, bool propagate, uint32_t event_mask,
                                           const ClientMessageEvent& ev) {
    // A sequence number is taken and passed to note_message before send, even when the send fails.
    note_message(next_sequence_++);
    return send("SendEvent",
                fmt::format("SendEvent {} propagate={} mask={} ClientMessage window={} type={} format={} [{}, {}, {}, {}, {}]",
                            hex(destination), propagate, hex(event_mask), hex(ev.window), atom_text(ev.type),
                            ev.format, ev.data[0], ev.data[1], ev.data[2], ev.data[3], ev.data[4]));
}

Result<void> FakeConn::send_configure_notify(Window destination, const ConfigureNotifyEvent& ev) {
    // Unlike client messages, this send uses no sequence number and calls no note hook.
    return send("SendEvent", fmt::format("SendEvent {} ConfigureNotify window={} {},{} {}x{} border={}", hex(destination),
                                         hex(ev.window), ev.x, ev.y, ev.width, ev.height, ev.border_width));
}

Result<void> FakeConn::set_input_focus(InputFocus revert_to, Window focus, Timestamp time) {
    // A sequence number is taken and passed to note_focus before sending, whatever the outcome.
    note_focus(next_sequence_++);
    return send("SetInputFocus", fmt::format("SetInputFocus {} revert_to={} time={}", hex(focus), uint8_t(revert_to), time));
}

Reply<Cookie> FakeConn::get_input_focus_request() {
    auto f = request("GetInputFocus", "GetInputFocus");
    if (f && f->kind == Failure::Kind::NotSent) return std::unexpected(*f);
    // input_focus is read at request time, not when the reply is collected.
    return pend("GetInputFocus", f ? Reply<Window>(std::unexpected(*f)) : Reply<Window>(input_focus));
}

Reply<Window> FakeConn::get_input_focus_reply(Cookie c) { return collect<Window>(c); }

Reply<Cookie> FakeConn::query_pointer_request(Window w) {
    auto f = request("QueryPointer", fmt::format("QueryPointer {}", hex(w)));
    if (f && f->kind == Failure::Kind::NotSent) return std::unexpected(*f);
    // pointer is copied at request time in the same way.
    return pend("QueryPointer", f ? Reply<PointerReply>(std::unexpected(*f)) : Reply<PointerReply>(pointer));
}

Reply<PointerReply> FakeConn::query_pointer_reply(Cookie c) { return collect<PointerReply>(c); }

Result<void> FakeConn::warp_pointer(Window src, Window dst, int16_t src_x, int16_t src_y, uint16_t src_w,
                                    uint16_t src_h, int16_t dst_x, int16_t dst_y) {
    // Called before send with no sequence number, so it is noted even when the send fails.
    note_warp();
    return send("WarpPointer", fmt::format("WarpPointer src={} dst={} {},{} {}x{} to {},{}", hex(src), hex(dst), src_x,
                                           src_y, src_w, src_h, dst_x, dst_y));
}

Result<void> FakeConn::grab_key(bool owner_events, Window grab_window, uint16_t modifiers, Keycode key,
                                GrabMode pointer_mode, GrabMode keyboard_mode) {
    return send("GrabKey", fmt::format("GrabKey {} key={} modifiers={} owner_events={} pointer={} keyboard={}",
                                       hex(grab_window), key, hex(modifiers), owner_events, grab_text(pointer_mode),
                                       grab_text(keyboard_mode)));
}

Result<void> FakeConn::ungrab_key(Keycode key, Window grab_window, uint16_t modifiers) {
    return send("UngrabKey", fmt::format("UngrabKey {} key={} modifiers={}", hex(grab_window), key, hex(modifiers)));
}

Result<void> FakeConn::grab_button(bool owner_events, Window grab_window, uint16_t event_mask, GrabMode pointer_mode,
                                   GrabMode keyboard_mode, Window confine_to, Cursor cursor, uint8_t button,
                                   uint16_t modifiers) {
    return send("GrabButton",
                fmt::format("GrabButton {} button={} modifiers={} owner_events={} mask={} pointer={} keyboard={} "
                            "confine={} cursor={}",
                            hex(grab_window), button, hex(modifiers), owner_events, hex(event_mask),
                            grab_text(pointer_mode), grab_text(keyboard_mode), hex(confine_to), hex(cursor)));
}

Result<void> FakeConn::ungrab_button(uint8_t button, Window grab_window, uint16_t modifiers) {
    return send("UngrabButton",
                fmt::format("UngrabButton {} button={} modifiers={}", hex(grab_window), button, hex(modifiers)));
}

Reply<uint8_t> FakeConn::grab_pointer(bool owner_events, Window grab_window, uint16_t event_mask,
                                      GrabMode pointer_mode, GrabMode keyboard_mode, Window confine_to, Cursor cursor,
                                      Timestamp time) {
    // Any scripted failure is returned. Otherwise the result is whatever pointer_grab_status
    // holds.
    if (auto f = ask("GrabPointer", fmt::format("GrabPointer {} owner_events={} mask={} pointer={} keyboard={} "
                                                "confine={} cursor={} time={}",
                                                hex(grab_window), owner_events, hex(event_mask),
                                                grab_text(pointer_mode), grab_text(keyboard_mode), hex(confine_to),
                                                hex(cursor), time)))
        return std::unexpected(*f);
    return pointer_grab_status;
}

Result<void> FakeConn::ungrab_pointer(Timestamp time) {
    return send("UngrabPointer", fmt::format("UngrabPointer time={}", time));
}

Result<void> FakeConn::change_active_pointer_grab(Cursor cursor, Timestamp time, uint16_t event_mask) {
    return send("ChangeActivePointerGrab",
                fmt::format("ChangeActivePointerGrab cursor={} time={} mask={}", hex(cursor), time, hex(event_mask)));
}

Reply<uint8_t> FakeConn::grab_keyboard(bool owner_events, Window grab_window, Timestamp time, GrabMode pointer_mode,
                                       GrabMode keyboard_mode) {
    if (auto f = ask("GrabKeyboard", fmt::format("GrabKeyboard {} owner_events={} time={} pointer={} keyboard={}",
                                                 hex(grab_window), owner_events, time, grab_text(pointer_mode),
                                                 grab_text(keyboard_mode))))
        return std::unexpected(*f);
    // Returns the keyboard_grab_status field when no failure is scripted.
    return keyboard_grab_status;
}

Result<void> FakeConn::ungrab_keyboard(Timestamp time) {
    return send("UngrabKeyboard", fmt::format("UngrabKeyboard time={}", time));
}

Result<void> FakeConn::grab_server() { return send("GrabServer", "GrabServer"); }

Result<void> FakeConn::ungrab_server() { return send("UngrabServer", "UngrabServer"); }

Result<void> FakeConn::allow_events(Allow mode, Timestamp time) {
    return send("AllowEvents", fmt::format("AllowEvents mode={} time={}", uint8_t(mode), time));
}

Result<halvane::keys::Keymap> FakeConn::read_keymap(bool xkb) {
    // A failure of any kind is converted to an Error.
    if (auto f = ask("ReadKeymap", xkb ? "ReadKeymap xkb" : "ReadKeymap")) return std::unexpected(Error(*f));
    return keymap;
}

Reply<Cookie> FakeConn::get_modifier_mapping_request() {
    auto f = request("GetModifierMapping", "GetModifierMapping");
    if (f && f->kind == Failure::Kind::NotSent) return std::unexpected(*f);
    return pend("GetModifierMapping",
                f ? Reply<ModifierMapping>(std::unexpected(*f)) : Reply<ModifierMapping>(modifier_mapping));
}

Reply<ModifierMapping> FakeConn::get_modifier_mapping_reply(Cookie c) { return collect<ModifierMapping>(c); }

Reply<Cookie> FakeConn::query_keymap_request() {
    using Keys = std::array<uint8_t, 32>;
    auto f = request("QueryKeymap", "QueryKeymap");
    if (f && f->kind == Failure::Kind::NotSent) return std::unexpected(*f);
    // keys_down is captured when the request is made.
    return pend("QueryKeymap", f ? Reply<Keys>(std::unexpected(*f)) : Reply<Keys>(keys_down));
}

Reply<std::array<uint8_t, 32>> FakeConn::query_keymap_reply(Cookie c) { return collect<std::array<uint8_t, 32>>(c); }

Reply<Window> FakeConn::get_selection_owner(Atom selection) {
    if (auto f = ask("GetSelectionOwner", fmt::format("GetSelectionOwner {}", atom_text(selection))))
        return std::unexpected(*f);
    auto it = selections_.find(selection);
    // A selection with no recorded owner reports window 0.
    return it == selections_.end() ? Window(0) : it->second;
}

Result<void> FakeConn::set_selection_owner(Window owner, Atom selection, Timestamp time) {
    auto r = send("SetSelectionOwner",
                  fmt::format("SetSelectionOwner {} {} time={}", hex(owner), atom_text(selection), time));
    // The owner is recorded only after a successful send, and it replaces any earlier owner.
    if (r) selections_[selection] = owner;
    return r;
}

Result<void> FakeConn::create_pixmap(uint8_t depth, Pixmap id, Drawable d, uint16_t width, uint16_t height) {
    auto r = send("CreatePixmap", fmt::format("CreatePixmap {} drawable={} {}x{} depth={}", hex(id), hex(d), width,
                                              height, depth));
    // A pixmap created this way has empty zpixmap data, so get_image returns no bytes for it.
    if (r) pixmaps[id] = Pix{width, height, depth, {}};
    return r;
}

Result<void> FakeConn::free_pixmap(Pixmap p) {
    auto r = send("FreePixmap", fmt::format("FreePixmap {}", hex(p)));
    if (r) pixmaps.erase(p);
    return r;
}

Result<void> FakeConn::create_colormap(Colormap id, Window w, Visual visual) {
    return send("CreateColormap", fmt::format("CreateColormap {} window={} visual={}", hex(id), hex(w), hex(visual)));
}

namespace {
// Only foreground, background and graphics_exposures are printed.
std::string gc_text(const GcValues& g) {
    std::string s;
    if (g.foreground) s += fmt::format(" foreground={}", hex(*g.foreground));
    if (g.background) s += fmt::format(" background={}", hex(*g.background));
    if (g.graphics_exposures) s += fmt::format(" graphics_exposures={}", *g.graphics_exposures);
    return s;
}
}  // namespace

Result<void> FakeConn::create_gc(Gc id, Drawable d, const GcValues& values) {
    return send("CreateGC", fmt::format("CreateGC {} drawable={}{}", hex(id), hex(d), gc_text(values)));
}

Result<void> FakeConn::change_gc(Gc gc, const GcValues& values) {
    return send("ChangeGC", fmt::format("ChangeGC {}{}", hex(gc), gc_text(values)));
}

Result<void> FakeConn::free_gc(Gc gc) { return send("FreeGC", fmt::format("FreeGC {}", hex(gc))); }

Result<void> FakeConn::poly_fill_rectangle(Drawable d, Gc gc, std::span<const Rectangle> rects) {
    std::string s = fmt::format("PolyFillRectangle {} gc={}", hex(d), hex(gc));
    // Each rectangle prints as {x,y wxh}. The doubled braces are fmt escapes.
    for (auto& r : rects) s += fmt::format(" {{{},{} {}x{}}}", r.x, r.y, r.width, r.height);
    return send("PolyFillRectangle", std::move(s));
}

Result<void> FakeConn::copy_area(Drawable src, Drawable dst, Gc gc, int16_t src_x, int16_t src_y, int16_t dst_x,
                                 int16_t dst_y, uint16_t width, uint16_t height) {
    return send("CopyArea", fmt::format("CopyArea {} -> {} gc={} {},{} -> {},{} {}x{}", hex(src), hex(dst), hex(gc),
                                        src_x, src_y, dst_x, dst_y, width, height));
}

Result<void> FakeConn::put_image(Drawable d, Gc gc, uint16_t width, uint16_t height, int16_t dst_x, int16_t dst_y,
                                 uint8_t depth, std::span<const uint8_t> data) {
    // A sequence number is taken and passed to note_image before sending, whatever the outcome.
    note_image(next_sequence_++);
    return send("PutImage", fmt::format("PutImage {} gc={} {}x{} at {},{} depth={} bytes={}", hex(d), hex(gc), width,
                                        height, dst_x, dst_y, depth, data.size()));
}

Reply<Cookie> FakeConn::get_image_request(Drawable d, int16_t x, int16_t y, uint16_t width, uint16_t height) {
    auto f = request("GetImage", fmt::format("GetImage {} {},{} {}x{}", hex(d), x, y, width, height));
    if (f && f->kind == Failure::Kind::NotSent) return std::unexpected(*f);
    if (f) return pend("GetImage", Reply<ImageReply>(std::unexpected(*f)));
    auto it = pixmaps.find(d);
    // Only pixmaps can be read, and a window gives BadMatch. The stored depth and data are
    // returned whatever rectangle was requested.
    if (it == pixmaps.end()) return pend("GetImage", Reply<ImageReply>(std::unexpected(x_error(8, "BadMatch"))));
    return pend("GetImage", Reply<ImageReply>(ImageReply{it->second.depth, 0, it->second.zpixmap}));
}

Reply<ImageReply> FakeConn::get_image_reply(Cookie c) { return collect<ImageReply>(c); }

Reply<Version> FakeConn::randr_query_version(uint32_t major, uint32_t minor) {
    if (auto f = ask("RRQueryVersion", fmt::format("RRQueryVersion {}.{}", major, minor))) return std::unexpected(*f);
    // randr_version is returned whatever version was asked for.
    return randr_version;
}

Reply<std::vector<RandrMonitor>> FakeConn::randr_get_monitors(Window w, bool get_active) {
    if (auto f = ask("RRGetMonitors", fmt::format("RRGetMonitors {} get_active={}", hex(w), get_active)))
        return std::unexpected(*f);
    return monitors;
}

Reply<ScreenResources> FakeConn::randr_get_screen_resources_current(Window w) {
    if (auto f = ask("RRGetScreenResourcesCurrent", fmt::format("RRGetScreenResourcesCurrent {}", hex(w))))
        return std::unexpected(*f);
    return screen_resources;
}

Reply<OutputInfo> FakeConn::randr_get_output_info(uint32_t output, Timestamp config_timestamp) {
    if (auto f = ask("RRGetOutputInfo", fmt::format("RRGetOutputInfo {} config_timestamp={}", output, config_timestamp)))
        return std::unexpected(*f);
    auto it = output_infos.find(output);
    // An output missing from output_infos gives error code 147, BadRROutput.
    if (it == output_infos.end()) return std::unexpected(x_error(147, "BadRROutput"));
    return it->second;
}

Result<void> FakeConn::randr_select_input(Window w, uint16_t enable) {
    return send("RRSelectInput", fmt::format("RRSelectInput {} mask={}", hex(w), hex(enable)));
}

Reply<XkbUseExtensionReply> FakeConn::xkb_use_extension(uint16_t major, uint16_t minor) {
    if (auto f = ask("XkbUseExtension", fmt::format("XkbUseExtension {}.{}", major, minor))) return std::unexpected(*f);
    // The canned xkb_reply is returned as is, including its supported flag.
    return xkb_reply;
}

Result<void> FakeConn::xkb_detect_key_repeats() {
    return send("XkbPerClientFlags", "XkbPerClientFlags detectable-auto-repeat");
}

Reply<Cookie> FakeConn::xkb_get_state_request() {
    using State = halvane::keys::GroupState;
    auto f = request("XkbGetState", "XkbGetState");
    if (f && f->kind == Failure::Kind::NotSent) return std::unexpected(*f);
    // xkb_state is captured when the request is made.
    return pend("XkbGetState", f ? Reply<State>(std::unexpected(*f)) : Reply<State>(xkb_state));
}

Reply<halvane::keys::GroupState> FakeConn::xkb_get_state_reply(Cookie c) {
    return collect<halvane::keys::GroupState>(c);
}

Result<void> FakeConn::xkb_lock_group(uint8_t group) {
    return send("XkbLatchLockState", fmt::format("XkbLatchLockState lock-group={}", group));
}

Result<void> FakeConn::xkb_select_keyboard_changes() {
    return send("XkbSelectEvents", "XkbSelectEvents new-keyboard, map key-syms");
}

Reply<Version> FakeConn::shape_query_version() {
    if (auto f = ask("ShapeQueryVersion", "ShapeQueryVersion")) return std::unexpected(*f);
    // Returns shape_version unless a failure is scripted.
    return shape_version;
}

Result<void> FakeConn::shape_mask(ShapeOp op, ShapeKind kind, Window dest, int16_t x, int16_t y, Pixmap source) {
    return send("ShapeMask",
                fmt::format("ShapeMask {} op={} kind={} offset={},{} source={}", hex(dest), uint8_t(op), uint8_t(kind), x, y, hex(source)));
}

Result<void> FakeConn::shape_rectangles(ShapeOp op, ShapeKind kind, Window dest, int16_t x, int16_t y,
                                        std::span<const Rectangle> rects) {
    std::string s = fmt::format("ShapeRectangles {} op={} kind={} offset={},{}", hex(dest), uint8_t(op), uint8_t(kind), x, y);
    for (auto& r : rects) s += fmt::format(" {{{},{} {}x{}}}", r.x, r.y, r.width, r.height);
    return send("ShapeRectangles", std::move(s));
}

Result<void> FakeConn::xtest_fake_input(FakeEvent type, uint8_t detail, Timestamp time, Window root, int16_t root_x,
                                        int16_t root_y) {
    return send("FakeInput", fmt::format("FakeInput type={} detail={} time={} root={} {},{}", uint8_t(type), detail, time,
                                         hex(root), root_x, root_y));
}

Result<std::vector<Cursor>> FakeConn::load_theme_cursors(int screen, std::span<const std::string_view> names) {
    std::string s = fmt::format("LoadThemeCursors screen={}", screen);
    for (auto n : names) s += fmt::format(" {}", n);
    // A failure of any kind fails the whole call, but the request is logged unless it is NotSent.
    if (auto f = request("LoadThemeCursors", std::move(s))) return std::unexpected(Error(*f));
    std::vector<Cursor> out;
    for (auto n : names) {
        auto it = theme_cursors.find(std::string(n));
        // Names missing from theme_cursors map to cursor 0. The result keeps the length and order
        // of names.
        out.push_back(it == theme_cursors.end() ? 0 : it->second);
    }
    return out;
}

}  // namespace halvane::x
