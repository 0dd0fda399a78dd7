#include "icccm.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace halvane::icccm {

namespace {

// The format-32 items of a property, or nothing when the request or reply failed.
std::vector<uint32_t> read32(x::Conn& conn, Window w, x::Atom property, x::Atom type, uint32_t offset,
                             uint32_t length) {
    auto r = conn.get_property(w, property, type, offset, length);
    if (!r) return {};
    auto v = r->values32();
    if (v.size() > length) v.resize(length);
    return v;
}

// WM_HINTS as the strict readers accept them: type WM_HINTS, format 32, at least
// eight items, and a valid initial state when StateHint is set.
std::optional<std::vector<uint32_t>> strict_hints(x::Conn& conn, Window w) {
    auto r = conn.get_property(w, x::atom::WM_HINTS, x::atom::WM_HINTS, 0, 9);
    if (!r || r->type != x::atom::WM_HINTS || r->format != x::format::CARD32) return std::nullopt;
    auto v = r->values32();
    if (v.size() < 8) return std::nullopt;
    if ((v[0] & STATE_HINT) && v[2] != NORMAL_STATE && v[2] != ICONIC_STATE) return std::nullopt;
    return v;
}

HintsIconFields icon_fields(std::span<const uint32_t> v) {
    HintsIconFields f;
    if (v.size() >= 4 && (v[0] & ICON_PIXMAP_HINT)) f.pixmap = v[3];
    if (v.size() >= 8 && (v[0] & ICON_MASK_HINT)) f.mask = v[7];
    return f;
}

Result<void> protocol_message(x::Conn& conn, const x::Atoms& atoms, Window w, std::array<uint32_t, 5> data) {
    x::ClientMessageEvent ev{32, w, atoms.WM_PROTOCOLS, data};
    return conn.send_client_message(w, false, x::mask::NO_EVENT, ev);
}

}  // namespace

void read_ahead_hints(x::Conn& conn, Window w) {
    conn.read_ahead_property(w, x::atom::WM_HINTS, x::atom::WM_HINTS, 0, 9);
}

HintsIconFields hints_icon_fields(x::Conn& conn, Window w) {
    return icon_fields(read32(conn, w, x::atom::WM_HINTS, x::atom::WM_HINTS, 0, 9));
}

DockHints dock_app_hints(x::Conn& conn, Window w) {
    auto v = read32(conn, w, x::atom::WM_HINTS, x::atom::WM_HINTS, 0, 9);
    DockHints h;
    size_t n = v.size();
    if (n == 0) return h;
    h.starts_withdrawn = n >= 3 && (v[0] & STATE_HINT) && v[2] == WITHDRAWN_STATE;
    if (n >= 5 && (v[0] & ICON_WINDOW_HINT) && v[4] != 0) {
        h.has_icon_window = true;
        h.icon_window = v[4];
    }
    return h;
}

bool accepts_input(x::Conn& conn, Window w) {
    auto v = strict_hints(conn, w);
    if (!v || !((*v)[0] & INPUT_HINT)) return true;
    return (*v)[1] != 0;
}

bool is_urgent(x::Conn& conn, Window w) {
    auto v = strict_hints(conn, w);
    return v && ((*v)[0] & URGENCY_HINT);
}

bool starts_iconic(x::Conn& conn, Window w) {
    auto v = strict_hints(conn, w);
    return v && ((*v)[0] & STATE_HINT) && (*v)[2] == ICONIC_STATE;
}

std::optional<SizeHints> parse_size_hints(std::span<const uint32_t> v) {
    if (v.size() != 15 && v.size() != 18) return std::nullopt;
    auto i = [&](size_t k) { return static_cast<int32_t>(v[k]); };
    uint32_t f = v[0];
    SizeHints h;
    if (f & (US_POSITION | P_POSITION))
        h.position = SizeHints::Position{i(1), i(2), (f & US_POSITION) ? SizeHints::Origin::User : SizeHints::Origin::Program};
    if (f & (US_SIZE | P_SIZE))
        h.size = SizeHints::Size{i(3), i(4), (f & US_SIZE) ? SizeHints::Origin::User : SizeHints::Origin::Program};
    if (f & P_MIN_SIZE) h.min = SizeHints::Pair{i(5), i(6)};
    if (f & P_MAX_SIZE) h.max = SizeHints::Pair{i(7), i(8)};
    if (f & P_RESIZE_INC) h.increment = SizeHints::Pair{i(9), i(10)};
    if (f & P_ASPECT) h.aspect = SizeHints::Aspect{i(11), i(12), i(13), i(14)};
    if (v.size() == 18) {
        if (f & P_BASE_SIZE) h.base = SizeHints::Pair{i(15), i(16)};
        if (f & P_WIN_GRAVITY) h.gravity = i(17);
    }
    return h;
}

void read_ahead_normal_hints(x::Conn& conn, Window w) {
    conn.read_ahead_property(w, x::atom::WM_NORMAL_HINTS, x::atom::WM_SIZE_HINTS, 0, 18);
}

std::optional<SizeHints> normal_hints(x::Conn& conn, Window w) {
    auto r = conn.get_property(w, x::atom::WM_NORMAL_HINTS, x::atom::WM_SIZE_HINTS, 0, 18);
    if (!r || r->type != x::atom::WM_SIZE_HINTS || r->format != x::format::CARD32) return std::nullopt;
    auto v = r->values32();
    return parse_size_hints(v);
}

std::optional<Window> transient_for(x::Conn& conn, Window w) {
    auto v = read32(conn, w, x::atom::WM_TRANSIENT_FOR, x::atom::WINDOW, 0, 1);
    if (v.empty() || v[0] == 0) return std::nullopt;
    return v[0];
}

namespace {
// The first read takes any list a program really sets. A longer one is
// fetched whole after it, up to a bound only a hostile client reaches: what
// is read is held in memory at once.
constexpr uint32_t PROTOCOLS_FIRST_READ = 1024;
constexpr uint32_t PROTOCOLS_MAX = 0x40000;
}  // namespace

void read_ahead_protocols(x::Conn& conn, const x::Atoms& atoms, Window w) {
    conn.read_ahead_property(w, atoms.WM_PROTOCOLS, x::atom::ATOM, 0, PROTOCOLS_FIRST_READ);
}

Protocols protocols(x::Conn& conn, const x::Atoms& atoms, Window w) {
    std::vector<uint32_t> listed;
    if (auto r = conn.get_property(w, atoms.WM_PROTOCOLS, x::atom::ATOM, 0, PROTOCOLS_FIRST_READ)) {
        listed = r->values32();
        if (listed.size() >= PROTOCOLS_FIRST_READ) {
            listed.resize(PROTOCOLS_FIRST_READ);
            // A protocol counts wherever it stands in the list.
            const uint64_t rest = std::min<uint64_t>((uint64_t(r->bytes_after) + 3) / 4,
                                                     PROTOCOLS_MAX - PROTOCOLS_FIRST_READ);
            if (rest > 0) {
                auto more = read32(conn, w, atoms.WM_PROTOCOLS, x::atom::ATOM, PROTOCOLS_FIRST_READ, uint32_t(rest));
                listed.insert(listed.end(), more.begin(), more.end());
            }
        }
    }
    Protocols p;
    for (uint32_t a : listed) {
        if (a == atoms.WM_DELETE_WINDOW) p.delete_window = true;
        if (a == atoms.WM_TAKE_FOCUS) p.take_focus = true;
        if (a == atoms.NET_WM_PING) p.ping = true;
    }
    return p;
}

Result<void> set_wm_state(x::Conn& conn, const x::Atoms& atoms, Window w, uint32_t state) {
    const uint32_t v[2] = {state, 0};
    return conn.change_property32(x::PropMode::Replace, w, atoms.WM_STATE, atoms.WM_STATE, v);
}

Result<void> close_window(x::Conn& conn, const x::Atoms& atoms, Window w, bool supports_delete) {
    if (supports_delete) return protocol_message(conn, atoms, w, {atoms.WM_DELETE_WINDOW, x::CURRENT_TIME, 0, 0, 0});
    return conn.kill_client(w);
}

Result<void> take_focus(x::Conn& conn, const x::Atoms& atoms, Window w, x::Timestamp time) {
    return protocol_message(conn, atoms, w, {atoms.WM_TAKE_FOCUS, time, 0, 0, 0});
}

Result<void> ping(x::Conn& conn, const x::Atoms& atoms, Window w, x::Timestamp time) {
    return protocol_message(conn, atoms, w, {atoms.NET_WM_PING, time, w, 0, 0});
}

namespace {
// One bound of an aspect ratio, width over height; none unless both terms
// are positive.
struct Ratio {
    int64_t num = 1, den = 1;
};
std::optional<Ratio> ratio(int32_t num, int32_t den) {
    if (num > 0 && den > 0) return Ratio{num, den};
    return std::nullopt;
}
int64_t div_ceil(int64_t a, int64_t b) { return (a + b - 1) / b; }

// ICCCM 4.1.2.3: min aspect <= width / height <= max aspect, of the size less
// the base size when one is given (the minimum never stands in for it). A
// size within one step (an increment, else a pixel) of a bound on either side
// holds it, so a size already held is left as it is and whole pixels or
// increments never bring a window back again and again.
void keep_aspect(const SizeHints& h, int64_t& w, int64_t& hgt, SizeLead lead) {
    if (!h.aspect) return;
    const auto lo = ratio(h.aspect->min_num, h.aspect->min_den), hi = ratio(h.aspect->max_num, h.aspect->max_den);
    if (lo && hi && lo->num * hi->den > hi->num * lo->den) return;  // no ratio can meet both
    const int64_t bw = h.base ? h.base->width : 0, bh = h.base ? h.base->height : 0;
    // No window has a base beyond 16 bits; the products below stay far from overflow.
    if (std::abs(bw) > 65535 || std::abs(bh) > 65535) return;
    int64_t W = w - bw, H = hgt - bh;
    if (W < 1 || H < 1) return;
    auto step = [&](auto pick) -> int64_t {
        return h.increment && pick(*h.increment) > 1 ? std::min<int64_t>(pick(*h.increment), 65535) : 1;
    };
    const int64_t sw = step([](const SizeHints::Pair& p) { return int64_t(p.width); });
    const int64_t sh = step([](const SizeHints::Pair& p) { return int64_t(p.height); });
    // The most a growing side may take: the maximum when one is given.
    const int64_t cap_w = (h.max ? std::min<int64_t>(h.max->width, 65535) : 65535) - bw;
    const int64_t cap_h = (h.max ? std::min<int64_t>(h.max->height, 65535) : 65535) - bh;
    const bool too_tall = lo && (W + sw) * lo->den <= lo->num * H && (H - sh) * lo->num >= W * lo->den;
    const bool too_wide = hi && (W - sw) * hi->den >= hi->num * H && (H + sh) * hi->num <= W * hi->den;
    if (too_tall) {
        if (lead == SizeLead::Height && div_ceil(H * lo->num, lo->den) <= cap_w) W = div_ceil(H * lo->num, lo->den);
        else if (lead == SizeLead::Height && cap_w >= 1) W = cap_w, H = W * lo->den / lo->num;
        else H = W * lo->den / lo->num;
    } else if (too_wide) {
        if (lead == SizeLead::Width && div_ceil(W * hi->den, hi->num) <= cap_h) H = div_ceil(W * hi->den, hi->num);
        else if (lead == SizeLead::Width && cap_h >= 1) H = cap_h, W = H * hi->num / hi->den;
        else W = H * hi->num / hi->den;
    }
    w = std::max<int64_t>(W, 1) + bw;
    hgt = std::max<int64_t>(H, 1) + bh;
}
}  // namespace

std::pair<uint16_t, uint16_t> constrain_size(const SizeHints& h, uint16_t width, uint16_t height, SizeLead lead) {
    // 64-bit intermediates: client values are arbitrary and must not overflow.
    using Pick = int64_t (*)(const SizeHints::Pair&);
    const Pick pick_w = [](const SizeHints::Pair& p) { return int64_t(p.width); };
    const Pick pick_h = [](const SizeHints::Pair& p) { return int64_t(p.height); };
    auto bounds = [&](int64_t v, Pick pick) {
        if (h.max) v = std::min<int64_t>(v, pick(*h.max));
        if (h.min) v = std::max<int64_t>(v, pick(*h.min));
        return v;
    };
    auto steps = [&](int64_t v, Pick pick) -> uint16_t {
        if (h.increment && pick(*h.increment) > 0) {
            int64_t inc = pick(*h.increment);
            int64_t base = h.base ? pick(*h.base) : h.min ? pick(*h.min) : 0;
            v -= (v - base) % inc;  // truncating: below the base this moves up toward it
        }
        if (h.min) v = std::max<int64_t>(v, pick(*h.min));
        // A minimum past X's coordinate range would throw the window beyond it.
        return uint16_t(std::clamp<int64_t>(v, 1, Rect::MAX_SIZE));
    };
    int64_t w = bounds(width, pick_w), hgt = bounds(height, pick_h);
    keep_aspect(h, w, hgt, lead);
    return {steps(w, pick_w), steps(hgt, pick_h)};
}

std::optional<std::vector<uint32_t>> image_to_argb(std::span<const uint8_t> bytes, uint16_t width, uint16_t height,
                                                   uint8_t bits_per_pixel, uint8_t scanline_pad,
                                                   bool image_byte_order_msb_first, bool bitmap_bit_order_msb_first) {
    uint64_t pad = scanline_pad > 8 ? scanline_pad : 8;
    uint64_t row = (uint64_t(bits_per_pixel) * width + pad - 1) / pad * pad / 8;
    if (bytes.size() < row * height) return std::nullopt;
    // A pad that is not a whole number of bytes can leave a row narrower than its pixels.
    if (row * 8 < uint64_t(bits_per_pixel) * width) return std::nullopt;
    if (bits_per_pixel != 1 && bits_per_pixel != 32) return std::nullopt;
    std::vector<uint32_t> out;
    out.reserve(size_t(width) * height);
    for (uint64_t y = 0; y < height; ++y) {
        const uint8_t* r = bytes.data() + y * row;
        for (uint64_t x = 0; x < width; ++x) {
            if (bits_per_pixel == 1) {
                uint8_t b = r[x / 8];
                unsigned bit = bitmap_bit_order_msb_first ? 7 - unsigned(x % 8) : unsigned(x % 8);
                out.push_back((b >> bit) & 1u);
            } else {
                const uint8_t* p = r + 4 * x;
                out.push_back(image_byte_order_msb_first
                                  ? uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]
                                  : uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0]);
            }
        }
    }
    return out;
}

namespace {
// The format an icon pixmap of this size and depth is read in; none when
// it cannot be an icon.
const x::PixmapFormat* icon_format(const x::Conn& conn, const x::Geometry& g) {
    if (g.width < 1 || g.width > 1024 || g.height < 1 || g.height > 1024) return nullptr;
    if (g.depth != 1 && g.depth != 24 && g.depth != 32) return nullptr;
    const auto& formats = conn.setup().pixmap_formats;
    auto f = std::find_if(formats.begin(), formats.end(), [&](const x::PixmapFormat& pf) { return pf.depth == g.depth; });
    return f == formats.end() ? nullptr : &*f;
}
}  // namespace

void read_ahead_icon_sizes(x::Conn& conn, HintsIconFields f) {
    for (x::Pixmap p : {f.pixmap, f.mask})
        if (p != 0) conn.read_ahead_geometry(p);
}

void read_ahead_icon_images(x::Conn& conn, HintsIconFields f) {
    for (x::Pixmap p : {f.pixmap, f.mask})
        if (p != 0)
            if (auto g = conn.get_geometry(p); g && icon_format(conn, *g))
                conn.read_ahead_image(p, 0, 0, g->width, g->height);
}

std::optional<PixmapImage> pixmap_image(x::Conn& conn, x::Pixmap pixmap) {
    auto g = conn.get_geometry(pixmap);
    if (!g) return std::nullopt;
    const x::PixmapFormat* f = icon_format(conn, *g);
    if (!f) return std::nullopt;
    auto img = conn.get_image(pixmap, 0, 0, g->width, g->height);
    if (!img) return std::nullopt;
    auto px = image_to_argb(img->data, g->width, g->height, f->bits_per_pixel, f->scanline_pad,
                            conn.setup().image_byte_order_msb_first, conn.setup().bitmap_bit_order_msb_first);
    if (!px) return std::nullopt;
    return PixmapImage{g->width, g->height, g->depth, std::move(*px)};
}

std::optional<std::vector<uint32_t>> hints_icon(x::Conn& conn, Window w) {
    HintsIconFields f = hints_icon_fields(conn, w);
    if (f.pixmap == 0) return std::nullopt;
    auto icon = pixmap_image(conn, f.pixmap);
    if (!icon) return std::nullopt;
    std::optional<PixmapImage> mask;
    if (f.mask != 0) {
        mask = pixmap_image(conn, f.mask);
        if (mask && (mask->width != icon->width || mask->height != icon->height || mask->depth != 1)) mask.reset();
    }
    std::vector<uint32_t> out;
    out.reserve(2 + icon->pixels.size());
    out.push_back(icon->width);
    out.push_back(icon->height);
    for (size_t i = 0; i < icon->pixels.size(); ++i) {
        uint32_t p = icon->pixels[i];
        uint32_t rgb = icon->depth == 1 ? (p ? 0x000000u : 0xFFFFFFu) : (p & 0xFFFFFFu);
        uint32_t alpha;
        if (mask) alpha = mask->pixels[i] ? 0xFFu : 0u;
        else alpha = icon->depth == 1 ? (p ? 0xFFu : 0u) : 0xFFu;
        out.push_back(alpha << 24 | rgb);
    }
    return out;
}

}  // namespace halvane::icccm
