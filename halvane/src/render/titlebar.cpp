// The title-bar painter: tabs with icons and titles, and the buttons at both ends.
#include <atomic>
#include <utility>

#include "common/numeric.h"
#include "log.h"
#include "render/renderer.h"
#include "render/renderer_impl.h"

namespace halvane::render {

namespace {

using u16 = uint16_t;

// Saturating forms of the arithmetic used for button and tab geometry, so that a bar narrower than
// its buttons produces zero or clipped boxes instead of wrapping around 65535.
u16 add(u16 a, u16 b) { return sat_add<u16>(a, b); }
u16 sub(u16 a, u16 b) { return sat_sub<u16>(a, b); }
u16 mul(size_t a, u16 b) { return sat_cast<u16>(sat_mul<uint64_t>(a, b)); }

// Gradient for the active tab while its window asks for attention; it replaces the bar's own
// colours on that tab only.
constexpr uint32_t kAttentionTop = 0xCC4422;
constexpr uint32_t kAttentionBottom = 0x9F351B;

// Set by the first bar whose tabs cannot keep the floor, even when WARN is
// filtered out, so the message appears at most once per process.
std::atomic<bool> g_floor_warned{false};

// Stick is a 13-pixel diamond (|dx|+|dy| ≤ 2) centred on the button and is drawn at any size. The
// other glyphs fit a box inset 4 pixels with side d = s - 8. For example, s = 14 gives d = 6, so
// lines run 7 pixels from bx+4 to bx+10.
void draw_glyph(Canvas& c, ButtonKind kind, int32_t bx, int32_t by, int32_t s, uint32_t fg) {
    if (kind.value == ButtonKind::Stick) {
        int32_t cx = bx + s / 2, cy = by + s / 2;
        for (int32_t dy = -2; dy <= 2; ++dy)
            for (int32_t dx = -2; dx <= 2; ++dx)
                if (std::abs(dx) + std::abs(dy) <= 2) put_pixel(c, cx + dx, cy + dy, fg);
        return;
    }
    // With s below 9 the inset box would have no width, so these glyphs are skipped.
    if (s < 9) return;
    const int32_t d = s - 8, l = bx + 4, t = by + 4;
    auto hline = [&](int32_t y) {
        for (int32_t i = 0; i <= d; ++i) put_pixel(c, l + i, y, fg);
    };
    switch (kind.value) {
    case ButtonKind::Close:
        // Two diagonals of d+1 pixels each, crossing at the centre.
        for (int32_t i = 0; i <= d; ++i) {
            put_pixel(c, l + i, t + i, fg);
            put_pixel(c, l + i, t + d - i, fg);
        }
        break;
    case ButtonKind::Maximize:
        // An outline square whose top edge is doubled.
        hline(t);
        hline(t + 1);
        hline(t + d);
        for (int32_t i = 0; i <= d; ++i) {
            put_pixel(c, l, t + i, fg);
            put_pixel(c, l + d, t + i, fg);
        }
        break;
    case ButtonKind::Minimize:
        // Two rows near the button's bottom: for s = 14 they are rows 8 and 9 of the button.
        hline(by + s - 6);
        hline(by + s - 5);
        break;
    case ButtonKind::Shade:
        hline(t);
        hline(t + 1);
        break;
    // Three lines q = d/2 apart, and at least 1 apart. For s = 14 (d = 6) they lie at t, t+3 and
    // t+6, the last on the box's bottom edge.
    case ButtonKind::Menu: {
        int32_t q = std::max(d / 2, 1);
        hline(t);
        hline(t + q);
        hline(t + 2 * q);
        break;
    }
    case ButtonKind::Stick: break;
    }
}

// Straight-alpha icon pixels over the opaque buffer, unscaled.
void draw_icon(Canvas& c, const Icon& icon, int32_t x0, int32_t y0) {
    // An icon whose pixel buffer is shorter than width x height x 4 is skipped whole.
    if (icon.rgba.size() < size_t(icon.width) * icon.height * 4) return;
    for (uint32_t j = 0; j < icon.height; ++j) {
        int64_t y = int64_t(y0) + j;
        if (y >= c.height) break;
        for (uint32_t i = 0; i < icon.width; ++i) {
            int64_t x = int64_t(x0) + i;
            if (x >= c.width) break;
            const uint8_t* s = &icon.rgba[(size_t(j) * icon.width + i) * 4];
            uint32_t a = s[3];
            if (a == 0) continue;
            uint8_t* d = &c.rgba[(size_t(x) + size_t(c.width) * size_t(y)) * 4];
            // Straight-alpha blending with truncating division. For example, src 255 over dst 0 at
            // a = 128 gives 128. Alpha is then set to 255 so the buffer stays opaque.
            for (int k = 0; k < 3; ++k) d[k] = uint8_t((s[k] * a + d[k] * (255 - a)) / 255);
            d[3] = 255;
        }
    }
}

}  // namespace

TitlebarImage Renderer::paint_titlebar(uint16_t w, uint16_t h, std::span<const std::string> titles,
                                       std::span<const Icon* const> icons, size_t active, bool focused,
                                       bool attention, std::optional<ButtonKind> pressed, const Titlebar& style) {
    // The RGBA pixels are converted by the rvalue overload in their own memory.
    TitlebarImage out = paint_titlebar_rgba(w, h, titles, icons, active, focused, attention, pressed, style);
    out.pixels = to_bgrx(std::move(out.pixels));
    return out;
}

TitlebarImage Renderer::paint_titlebar_rgba(uint16_t w, uint16_t h, std::span<const std::string> titles,
                                            std::span<const Icon* const> icons, size_t active, bool focused,
                                            bool attention, std::optional<ButtonKind> pressed,
                                            const Titlebar& style) {
    TitlebarImage out;
    // The bar's first fill covers every pixel of a bar of any size.
    std::vector<uint8_t> storage = w > 0 && h > 0 ? std::exchange(impl().spare, {}) : std::vector<uint8_t>{};
    // A zero side becomes 1, so a buffer still exists. Its fill box below is then empty, which is
    // why recycled memory is taken only for nonzero sizes.
    auto canvas = Canvas::create(std::max<u16>(w, 1), std::max<u16>(h, 1), std::move(storage));
    if (!canvas) return out;
    Canvas& c = *canvas;

    // Glyph colour, and the title colour of every tab but the focused bar's active one.
    const uint32_t fg_other = style.fg_unfocused.value_or(style.fg);
    const uint32_t glyph_fg = focused ? style.fg : fg_other;

    const uint32_t bar_top = focused ? style.bg_focused : style.bg;
    // An unset lower colour makes the gradient flat in the upper one.
    const uint32_t bar_bottom = focused ? style.bg_focused_to.value_or(style.bg_focused) : style.bg_to.value_or(style.bg);
    fill_gradient(c, {0, 0, w, h}, bar_top, bar_bottom);

    // Buttons: squares of side max(h - 6, 8), 3 pixels apart.
    const u16 s = sub(h, 6) >= 9 ? sub(h, 6) : 8;
    const u16 by = sub(h, s) / 2;
    const u16 step = add(s, 3);
    const size_t nl = style.left.size(), nr = style.right.size();
    for (size_t i = 0; i < nl; ++i) out.buttons.push_back({style.left[i], {add(3, mul(i, step)), by, s, s}});
    // Right buttons count back from the right edge. With w = 200, s = 14 (step 17) and two
    // buttons, they start at 166 and 183, leaving 3 pixels after the last.
    for (size_t j = 0; j < nr; ++j) out.buttons.push_back({style.right[j], {sub(w, mul(nr - j, step)), by, s, s}});

    // The tab band between the two button groups.
    const u16 x0 = nl > 0 ? add(mul(nl, step), 3) : 0;
    const u16 e = nr > 0 ? sub(sub(w, mul(nr, step)), 2) : w;
    const u16 band = sub(e, x0) == 0 ? 1 : sub(e, x0);

    const size_t n = titles.size();
    // A bar with no titles still gets one empty tab spanning the band.
    const size_t tabs = std::max<size_t>(n, 1);
    u16 a = band, o = band;
    if (n >= 2) {
        const bool equal = !focused && style.tab_unfocused == config::TabUnfocused::Equal;
        if (equal) {
            a = o = u16(band / n);
        } else {
            // The active tab takes half and the others share the rest. For band 300 and 4 tabs: a
            // = 150, o = 50. A floor of 60 fits (240 ≤ 300), giving o = 60 and a = 120. A floor of
            // 80 does not (320), so all four get 75.
            a = band / 2;
            o = u16((band - a) / (n - 1));
            const u16 floor = style.tab_min_width;
            if (o < floor) {
                if (mul(n, floor) <= band) {
                    o = floor;
                    a = u16(band - mul(n - 1, floor));
                } else {
                    o = u16(band / n);
                    a = u16(band - mul(n - 1, o));
                    if (!g_floor_warned.exchange(true))
                        log::warn("halvane::render",
                                  "tab-min-width {}px cannot fit {} tabs in {}px; showing them evenly at {}px (below "
                                  "the floor)",
                                  floor, n, band, o);
                }
            }
        }
    }
    u16 x = x0;
    for (size_t l = 0; l < tabs; ++l) {
        // An active index past the last tab gives every tab width o.
        u16 tw = (n >= 2 && l != active) ? o : a;
        if (n < 2) tw = band;
        out.tabs.push_back({x, 0, tw, h});
        x = add(x, tw);
    }
    // The last tab is resized to end exactly at x0 + band, taking up the remainder of the
    // divisions. For example, an equal band of 100 over 3 tabs gives 33, 33 and 34.
    out.tabs.back().w = sub(add(x0, band), out.tabs.back().x);

    const uint32_t k_bg_to = style.bg_to.value_or(style.bg);
    const float k = focused ? style.tab_dim_focused : style.tab_dim;
    // Inactive tabs dim the unfocused bar colours even when the bar is focused. Only the factor
    // follows focus.
    const uint32_t dim_top = scale_colour(style.bg, k), dim_bottom = scale_colour(k_bg_to, k);
    for (size_t m = 0; m < tabs; ++m) {
        const HitRect tab = out.tabs[m];
        const bool is_active = m == active;
        uint32_t top = dim_top, bottom = dim_bottom;
        if (is_active && attention) {
            top = kAttentionTop;
            bottom = kAttentionBottom;
        } else if (is_active) {
            top = bar_top;
            bottom = bar_bottom;
        }
        fill_gradient(c, tab, top, bottom);

        HitRect title_box = tab;
        HitRect icon_rect{};
        const Icon* icon = m < icons.size() ? icons[m] : nullptr;
        // An icon is drawn only when the tab is more than 12 pixels wider than it, e.g. 29 pixels
        // for a 16-pixel icon. The title then starts 1 pixel past the icon's right edge.
        if (icon && uint64_t(std::min<uint32_t>(tab.w, icon->width)) + 12 < tab.w) {
            const u16 ix = add(tab.x, 3), iy = sub(h, sat_cast<u16>(icon->height)) / 2;
            draw_icon(c, *icon, ix, iy);
            icon_rect = {ix, iy, sat_cast<u16>(icon->width), sat_cast<u16>(icon->height)};
            const u16 shift = sat_cast<u16>(uint64_t(icon->width) + 4);
            title_box = {add(tab.x, shift), 0, sub(tab.w, shift), h};
        }
        // One entry per tab, so icons stays index-aligned with tabs.
        out.icons.push_back(icon_rect);

        // Only the tabs that have titles get text.
        if (m < n) {
            const uint32_t colour = (focused && is_active) ? style.fg : fg_other;
            impl().draw_text(c, title_box, titles[m], style.font, style.font_size, 0, colour);
        }
    }

    for (const auto& b : out.buttons) {
        auto entry = style.buttons.find(b.kind);
        if (entry != style.buttons.end()) {
            const auto& img = entry->second;
            const std::string* path = &img.image;
            // Pressed image first, then the focus image, then the plain one. An image that cannot
            // be loaded falls back to the drawn glyph.
            if (pressed == b.kind && img.pressed) path = &*img.pressed;
            else if (focused && img.focus) path = &*img.focus;
            if (const Image* image = load_image(*path)) {
                draw_image(c, *image, b.rect);
                continue;
            }
        }
        draw_glyph(c, b.kind, b.rect.x, b.rect.y, s, glyph_fg);
    }

    // The pixels leave in RGBA. The caller decides whether to convert them and whether to recycle
    // the memory.
    out.pixels = std::move(c.rgba);
    return out;
}

void Renderer::recycle(std::vector<uint8_t>&& pixels) {
    // Only a larger buffer replaces the spare, and none over 4 MiB is kept. A 1000 x 30 bar is
    // 120000 bytes.
    if (pixels.capacity() > impl().spare.capacity() && pixels.capacity() <= Impl::kMaxSpare)
        impl().spare = std::move(pixels);
}

}  // namespace halvane::render
