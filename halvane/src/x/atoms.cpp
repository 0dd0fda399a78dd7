/*
 * Expands the shared atom table three ways: into the name array, into a compile-time count check,
 * and into the index-based accessors at and set. Atoms::create sends every InternAtom request
 * before waiting for any reply. AtomsCookie::reply then waits for the answers in that same order
 * and stores the answer to request i through set(i).
 */
#include "x/atoms.h"

namespace halvane::x {

const std::array<std::string_view, Atoms::COUNT> Atoms::NAMES = {
#define HALVANE_ATOM_NAME(field, name) std::string_view(name),
    HALVANE_ATOM_TABLE(HALVANE_ATOM_NAME)
#undef HALVANE_ATOM_NAME
};

namespace {
#define HALVANE_ATOM_COUNT(field, name) +1
// Each entry adds "+1", so the expression reads 0+1+1+…; the build stops if COUNT and the table
// ever disagree.
static_assert(0 HALVANE_ATOM_TABLE(HALVANE_ATOM_COUNT) == Atoms::COUNT);
#undef HALVANE_ATOM_COUNT
}  // namespace

Atom Atoms::at(size_t index) const {
    size_t i = 0;
// Each field expands to one test in table order, so index 2 returns WM_TAKE_FOCUS after three
// comparisons.
#define HALVANE_ATOM_AT(field, name) \
    if (i++ == index) return field;
    HALVANE_ATOM_TABLE(HALVANE_ATOM_AT)
#undef HALVANE_ATOM_AT
    return 0;
}

void Atoms::set(size_t index, Atom id) {
    size_t i = 0;
#define HALVANE_ATOM_SET(field, name) \
    if (i++ == index) {               \
        field = id;                   \
        return;                       \
    }
    HALVANE_ATOM_TABLE(HALVANE_ATOM_SET)
#undef HALVANE_ATOM_SET
}

Result<void> atoms::intern_request(Conn& conn, std::string_view name, std::vector<Cookie>& cookies) {
    auto c = conn.intern_atom_request(name, false);
    if (!c) return fail(Error(c.error()));
    cookies.push_back(*c);
    return {};
}

Result<AtomsCookie> Atoms::create(Conn& conn) {
    std::vector<Cookie> cookies;
    cookies.reserve(COUNT);
    for (std::string_view name : NAMES) {
        if (auto r = atoms::intern_request(conn, name, cookies); !r) {
            // Requests already sent still have replies on the way; discarding their cookies keeps
            // those replies from staying pending on the connection.
            for (Cookie c : cookies) conn.discard_reply(c);
            return fail(r.error());
        }
    }
    return AtomsCookie(conn, std::move(cookies));
}

AtomsCookie::~AtomsCookie() {
    for (size_t i = next_; i < cookies_.size(); ++i) conn_->discard_reply(cookies_[i]);
}

Result<Atoms> AtomsCookie::reply() {
    if (cookies_.size() != Atoms::COUNT) return fail("internal error: {} atom requests, expected {}", cookies_.size(), Atoms::COUNT);
    Atoms atoms;
    while (next_ < cookies_.size()) {
        // next_ moves past i before the wait, so a reply that fails here is not discarded a second
        // time by the destructor.
        size_t i = next_++;
        auto r = conn_->intern_atom_reply(cookies_[i]);
        if (!r) return fail(Error(r.error()));
        atoms.set(i, *r);
    }
    return atoms;
}

}  // namespace halvane::x
