/*
 * Paints into an RGBA byte canvas with solid and gradient fills, PNG images scaled through cairo,
 * and text shaped by Pango, always composited onto opaque pixels, and converts finished buffers to
 * BGRX. A Renderer builds its Impl on first use; the Impl holds the fontconfig family list, a
 * Pango font map, context and measuring layout, and caches of font descriptions, shaped lines in
 * recency order, rasterised text blocks, measured widths and decoded images by path. Text flows
 * through font_desc, then line (shaping, with an ellipsis cut found by binary search), then raster
 * (a reused scratch surface, un-premultiplied), then blend_glyph_pixel for each inked pixel.
 * font_desc must run right before line or measure_text, because both build their keys from the
 * key_buf it leaves behind. release_styles drops every cached line, raster, width and description,
 * but not images.
 */
#include "render/renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <unordered_map>

#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

#include "common/file.h"
#include "common/numeric.h"
#include "common/utf8.h"
#include "log.h"
#include "render/renderer_impl.h"
#include "text.h"

#if defined(__SANITIZE_ADDRESS__)
// fontconfig links the parts of a pattern by offsets, which a leak checker
// cannot follow, so every live pattern looks lost; the text engine's worker
// threads hold such patterns for a while after a renderer is dropped, and
// fontconfig's configuration reader loses a few bytes of its own. The checker
// only sees the fontconfig frame of these allocations, so the whole library is
// suppressed, and with it any fontconfig object that our code loses: ours are
// therefore held only through the owning handles below. Any binary that
// paints links this file, so its sanitizer runs know it.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
#endif

namespace halvane::render {

namespace {

// cairo refuses image surfaces wider or taller than this.
constexpr int kMaxSurfaceSide = 32767;

// Extracts one 8-bit channel: shift 16, 8 or 0 gives red, green or blue of 0xRRGGBB, and 24 gives
// the alpha of an ARGB word.
uint8_t chan(uint32_t rgb, int shift) { return uint8_t((rgb >> shift) & 0xFF); }

}  // namespace

// ---------------------------------------------------------------- Canvas

std::optional<Canvas> Canvas::create(uint16_t width, uint16_t height, std::vector<uint8_t>&& storage) {
    // A zero side or a side over cairo's limit yields no canvas rather than an empty one.
    if (width == 0 || height == 0 || width > kMaxSurfaceSide || height > kMaxSurfaceSide) return std::nullopt;
    Canvas c;
    c.width = width;
    c.height = height;
    // Storage passed in is reused: an empty vector is zero-filled, while a non-empty one is
    // resized and keeps its existing bytes, so callers must paint over it.
    c.rgba = std::move(storage);
    try {
        if (c.rgba.empty()) c.rgba.assign(size_t(width) * height * 4, 0);
        else c.rgba.resize(size_t(width) * height * 4);
    } catch (const std::bad_alloc&) {
        // An allocation failure yields no canvas instead of propagating the exception.
        return std::nullopt;
    }
    return c;
}

// The coordinates are not bounds-checked, so x < width and y < height are a precondition; alpha is
// ignored, e.g. bytes 12 34 56 FF give 0x123456.
uint32_t Canvas::rgb_at(uint16_t x, uint16_t y) const {
    const uint8_t* p = &rgba[(size_t(x) + size_t(width) * y) * 4];
    return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
}

// ---------------------------------------------------------------- fonts

namespace {

// Binds a fontconfig destroy function as a unique_ptr deleter, so each pattern, object set and
// font set below is freed on every return path.
template <class T, void (*Destroy)(T*)>
struct FcDeleter {
    void operator()(T* p) const { Destroy(p); }
};
template <class T, void (*Destroy)(T*)>
using FcHandle = std::unique_ptr<T, FcDeleter<T, Destroy>>;

}  // namespace

// Collects the family names of every listed font, ASCII-lowercased; if the pattern, the object set
// or the list cannot be made, the set stays empty, has_family is false for all names and
// font_family falls back to generic families.
FontDb FontDb::load() {
    FontDb db;
    FcHandle<FcPattern, FcPatternDestroy> pat(FcPatternCreate());
    FcHandle<FcObjectSet, FcObjectSetDestroy> os(FcObjectSetBuild(FC_FAMILY, nullptr));
    if (!pat || !os) return db;
    FcHandle<FcFontSet, FcFontSetDestroy> set(FcFontList(nullptr, pat.get(), os.get()));
    if (!set) return db;
    for (int i = 0; i < set->nfont; ++i) {
        FcChar8* name = nullptr;
        // A font can carry several family names; k walks them until fontconfig stops reporting a
        // match, and each one is inserted.
        for (int k = 0; FcPatternGetString(set->fonts[i], FC_FAMILY, k, &name) == FcResultMatch; ++k)
            db.names_.insert(utf8::ascii_lower(reinterpret_cast<const char*>(name)));
    }
    return db;
}

// Builds the set from a given list instead of querying fontconfig, with the same lowercasing as
// load.
FontDb::FontDb(std::span<const std::string> families) {
    for (const auto& f : families) names_.insert(utf8::ascii_lower(f));
}

// The match ignores case only for ASCII letters, because both sides go through ascii_lower.
bool FontDb::has_family(std::string_view name) const { return names_.count(utf8::ascii_lower(name)) != 0; }

// A named family wins over the generic one; otherwise the generic is mapped to the name the font
// engine resolves.
std::string FontFamily::engine_name() const {
    if (named) return *named;
    switch (generic) {
    case Generic::Serif: return "serif";
    case Generic::SansSerif: return "sans-serif";
    case Generic::Monospace: return "monospace";
    case Generic::Cursive: return "cursive";
    case Generic::Fantasy: return "fantasy";
    }
    // Reached only for a Generic value outside the listed enumerators.
    return "sans-serif";
}

// Walks the entries in order; the first one that is a generic alias (compared after name_key and
// lowercasing) or an installed family decides. For example, with "Foo" not installed, the list
// Foo, Mono gives Monospace. If nothing matches, the result is sans-serif.
FontFamily font_family(const FontDb& db, std::span<const std::string> font) {
    for (const auto& entry : font) {
        std::string key = utf8::ascii_lower(text::name_key(entry));
        if (key == "sans" || key == "sansserif") return {Generic::SansSerif, {}};
        if (key == "serif") return {Generic::Serif, {}};
        if (key == "mono" || key == "monospace") return {Generic::Monospace, {}};
        if (key == "cursive") return {Generic::Cursive, {}};
        if (key == "fantasy") return {Generic::Fantasy, {}};
        // An installed family keeps the entry exactly as written; the SansSerif beside it is
        // unused because engine_name prefers the name.
        if (db.has_family(entry)) return {Generic::SansSerif, entry};
    }
    return {Generic::SansSerif, {}};
}

// ---------------------------------------------------------------- text helpers

std::u32string collect_chars(std::string_view text) { return utf8::decode(text); }

// Keeps the first n code points (n clamped to the length), removes what utf8::trim_end strips from
// the end, then appends U+2026; n = 0 gives the ellipsis alone.
std::string truncate_with_ellipsis(std::u32string_view chars, size_t n) {
    n = std::min(n, chars.size());
    std::string s = text::chars_to_string(std::span<const char32_t>(chars.data(), n));
    s.resize(utf8::trim_end(s).size());
    s += "\u2026";
    return s;
}

// Blends in straight alpha, only inside both the clip and the canvas, and leaves the pixel opaque.
// For example, a = 128 with channel 255 over 0 gives 255 × 128 / 255 = 128.
void blend_glyph_pixel(Canvas& canvas, const GlyphClip& clip, int32_t x, int32_t y, uint32_t argb) {
    uint32_t a = argb >> 24;
    if (a == 0) return;
    if (x < clip.x0 || x >= clip.x1 || y < clip.y0 || y >= clip.y1) return;
    if (x < 0 || y < 0 || x >= canvas.width || y >= canvas.height) return;
    uint8_t* p = &canvas.rgba[(size_t(x) + size_t(canvas.width) * size_t(y)) * 4];
    const uint32_t c[3] = {chan(argb, 16), chan(argb, 8), chan(argb, 0)};
    for (int i = 0; i < 3; ++i) p[i] = uint8_t((c[i] * a + p[i] * (255 - a)) / 255);
    p[3] = 255;
}

// ---------------------------------------------------------------- fills

void put_pixel(Canvas& canvas, int32_t x, int32_t y, uint32_t rgb) {
    // Points off the canvas are dropped silently.
    if (x < 0 || y < 0 || x >= canvas.width || y >= canvas.height) return;
    uint8_t* p = &canvas.rgba[(size_t(x) + size_t(canvas.width) * size_t(y)) * 4];
    p[0] = chan(rgb, 16);
    p[1] = chan(rgb, 8);
    p[2] = chan(rgb, 0);
    p[3] = 255;
}

namespace {

// The right end is clamped to the canvas, and a row below the canvas or an empty span fills
// nothing.
void fill_row(Canvas& canvas, uint32_t y, uint32_t x0, uint32_t x1, uint32_t rgb) {
    x1 = std::min<uint32_t>(x1, canvas.width);
    if (y >= canvas.height || x0 >= x1) return;
    uint8_t* p = &canvas.rgba[(size_t(x0) + size_t(canvas.width) * y) * 4];
    const uint8_t px[4] = {chan(rgb, 16), chan(rgb, 8), chan(rgb, 0), 255};
    // The first pixel, then what is filled so far copied onto the rest: a
    // bar's rows cost a few block copies each, not a store per pixel.
    const size_t n = size_t(x1 - x0) * 4;
    std::memcpy(p, px, 4);
    // Each copy doubles the filled prefix. For 10 pixels (40 bytes), copies of 4, 8, 16 and a
    // final 8 bytes follow the first pixel.
    for (size_t done = 4; done < n; done *= 2) std::memcpy(p + done, p, std::min(done, n - done));
}

}  // namespace

// The right and bottom edges use saturating 16-bit addition, so a box cannot wrap past 65535; the
// bottom is also clamped here, and the right edge is clamped in fill_row. A zero width or height
// fills nothing.
void fill_rect(Canvas& canvas, HitRect box, uint32_t rgb) {
    uint32_t y1 = std::min<uint32_t>(sat_add<uint16_t>(box.y, box.h), canvas.height);
    uint32_t x1 = sat_add<uint16_t>(box.x, box.w);
    for (uint32_t y = box.y; y < y1; ++y) fill_row(canvas, y, box.x, x1, rgb);
}

// Interpolates each channel per row, from top at the first row to bottom at the last. For h = 3
// with red going 0x00 to 0xFF, the rows get 0, round(127.5) = 128 and 255; a one-row box is just
// top.
void fill_gradient(Canvas& canvas, HitRect box, uint32_t top, uint32_t bottom) {
    if (box.w == 0 || box.h == 0) return;
    // The 32-bit sum cannot overflow; fill_row clamps it to the canvas width.
    uint32_t x1 = uint32_t(box.x) + box.w;
    for (uint32_t i = 0; i < box.h; ++i) {
        uint32_t y = uint32_t(box.y) + i;
        // Rows are increasing, so the first one past the canvas ends the loop.
        if (y >= canvas.height) break;
        float t = box.h >= 2 ? float(i) / float(box.h - 1) : 0.0f;
        uint32_t rgb = 0;
        for (int shift : {16, 8, 0}) {
            float a = chan(top, shift), b = chan(bottom, shift);
            rgb |= uint32_t(sat_cast<uint8_t>(std::round(a + t * (b - a)))) << shift;
        }
        fill_row(canvas, y, box.x, x1, rgb);
    }
}

// Composites a premultiplied ARGB32 cairo surface, whose pixel (0, 0) lands on
// (dx, dy), over the opaque buffer.
static void composite_over(Canvas& canvas, cairo_surface_t* src, int w, int h, int dx, int dy) {
    // Flushing makes cairo's pending drawing visible in the raw data read below.
    cairo_surface_flush(src);
    const unsigned char* data = cairo_image_surface_get_data(src);
    int stride = cairo_image_surface_get_stride(src);
    for (int j = 0; j < h; ++j) {
        int y = dy + j;
        if (y < 0 || y >= canvas.height) continue;
        // Rows are addressed by cairo's stride, which can exceed w × 4.
        auto* row = reinterpret_cast<const uint32_t*>(data + size_t(j) * stride);
        for (int i = 0; i < w; ++i) {
            int x = dx + i;
            if (x < 0 || x >= canvas.width) continue;
            uint32_t s = row[i];
            uint32_t a = s >> 24;
            if (a == 0) continue;
            uint8_t* p = &canvas.rgba[(size_t(x) + size_t(canvas.width) * size_t(y)) * 4];
            const uint32_t c[3] = {chan(s, 16), chan(s, 8), chan(s, 0)};
            // Because the source is premultiplied, the result is src + dst × (1 − a), rounded and
            // capped at 255. For example, half-alpha 128 over 255 gives 128 + (255 × 127 + 127) /
            // 255 = 255.
            for (int k = 0; k < 3; ++k) p[k] = uint8_t(std::min<uint32_t>(255, c[k] + (p[k] * (255 - a) + 127) / 255));
            p[3] = 255;
        }
    }
}

// Stretches the whole image to fill the box without keeping its aspect ratio. The scratch surface
// covers only the part of the box left of and above the canvas edges, and nothing is drawn if that
// surface cannot be created.
void draw_image(Canvas& canvas, const Image& image, HitRect box) {
    if (box.w == 0 || box.h == 0 || image.width == 0 || image.height == 0 || !image.surface) return;
    // Only the part of the box inside the buffer is rasterised.
    int x0 = box.x, y0 = box.y;
    int x1 = std::min<int>(int(box.x) + box.w, canvas.width), y1 = std::min<int>(int(box.y) + box.h, canvas.height);
    if (x0 >= x1 || y0 >= y1) return;
    int w = x1 - x0, h = y1 - y0;
    cairo_surface_t* tmp = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    if (cairo_surface_status(tmp) == CAIRO_STATUS_SUCCESS) {
        cairo_t* cr = cairo_create(tmp);
        // The scale maps image pixels onto the box, e.g. 0.5 for a 32×32 image in a 16×16 box; the
        // scratch origin is the box origin, so the parts clipped off to the right and below fall
        // outside the surface.
        cairo_scale(cr, float(box.w) / float(image.width), float(box.h) / float(image.height));
        cairo_set_source_surface(cr, image.surface.get(), 0, 0);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
        // The edges keep their colour when scaled up instead of fading out.
        cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
        cairo_paint(cr);
        cairo_destroy(cr);
        composite_over(canvas, tmp, w, h, x0, y0);
    }
    cairo_surface_destroy(tmp);
}

// Draws the image scaled uniformly and placed at (tx, ty) in canvas coordinates, limited to the
// clip within the canvas. The !(scale > 0) test also rejects NaN, and with no padding the area
// outside the image stays transparent.
void draw_image_transformed(Canvas& canvas, const Image& image, float scale, float tx, float ty, HitRect clip) {
    if (image.width == 0 || image.height == 0 || !image.surface || !(scale > 0)) return;
    int x0 = clip.x, y0 = clip.y;
    int x1 = std::min<int>(int(clip.x) + clip.w, canvas.width), y1 = std::min<int>(int(clip.y) + clip.h, canvas.height);
    if (x0 >= x1 || y0 >= y1) return;
    int w = x1 - x0, h = y1 - y0;
    // The scratch surface is the clip: nothing outside it is drawn.
    cairo_surface_t* tmp = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    if (cairo_surface_status(tmp) == CAIRO_STATUS_SUCCESS) {
        cairo_t* cr = cairo_create(tmp);
        // After this translate and scale, image pixel (u, v) lands at canvas (tx + u × scale, ty +
        // v × scale), offset into the scratch surface that starts at (x0, y0).
        cairo_translate(cr, double(tx) - x0, double(ty) - y0);
        cairo_scale(cr, scale, scale);
        cairo_set_source_surface(cr, image.surface.get(), 0, 0);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
        cairo_paint(cr);
        cairo_destroy(cr);
        composite_over(canvas, tmp, w, h, x0, y0);
    }
    cairo_surface_destroy(tmp);
}

// ---------------------------------------------------------------- colours

float contrast_ratio(uint32_t a, uint32_t b) {
    // Uses sRGB linearisation and Rec. 709 channel weights to give relative luminance from 0 for
    // black to 1 for white.
    auto lum = [](uint32_t rgb) {
        auto lin = [](uint8_t v) {
            float c = float(v) / 255.0f;
            return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
        };
        return 0.2126f * lin(chan(rgb, 16)) + 0.7152f * lin(chan(rgb, 8)) + 0.0722f * lin(chan(rgb, 0));
    };
    float la = lum(a), lb = lum(b);
    // The ratio runs from 1 for equal colours to (1 + 0.05) / (0 + 0.05) = 21 for black against
    // white.
    return (std::max(la, lb) + 0.05f) / (std::min(la, lb) + 0.05f);
}

// fg_unfocused, when set, is used only if it contrasts strictly more with the background; a tie
// keeps fg.
uint32_t contrast_text_colour(const Titlebar& style, uint32_t background) {
    uint32_t candidate = style.fg_unfocused.value_or(style.fg);
    return contrast_ratio(candidate, background) > contrast_ratio(style.fg, background) ? candidate : style.fg;
}

uint32_t scale_colour(uint32_t rgb, float k) {
    uint32_t out = 0;
    // Each channel is scaled, rounded and converted with sat_cast. For example, 0x80 × 0.7 = 89.6
    // becomes 90 = 0x5A, so 0x808080 becomes 0x5A5A5A.
    for (int shift : {16, 8, 0}) out |= uint32_t(sat_cast<uint8_t>(std::round(float(chan(rgb, shift)) * k))) << shift;
    return out;
}

// The copying variant swaps red and blue and zeroes the fourth byte; trailing bytes that do not
// make a whole pixel stay 0.
std::vector<uint8_t> to_bgrx(std::span<const uint8_t> rgba) {
    std::vector<uint8_t> out(rgba.size(), 0);
    size_t n = rgba.size() / 4 * 4;
    for (size_t i = 0; i < n; i += 4) {
        out[i] = rgba[i + 2];
        out[i + 1] = rgba[i + 1];
        out[i + 2] = rgba[i];
    }
    return out;
}

// The in-place variant reuses the moved-in buffer instead of allocating a second one.
std::vector<uint8_t> to_bgrx(std::vector<uint8_t>&& rgba) {
    std::vector<uint8_t> out = std::move(rgba);
    const size_t n = out.size() / 4;
    // Whole pixels as words, which the compiler converts several at a time:
    // a long title bar is converted at every step of a resize.
    using Word = uint32_t __attribute__((may_alias));
    Word* px = reinterpret_cast<Word*>(out.data());
    for (size_t i = 0; i < n; ++i) {
        const uint32_t v = px[i];
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
        // Bytes r, g, b, a read as 0xAABBGGRR; b, g, r, 0 is 0x00RRGGBB.
        px[i] = (v & 0xFF) << 16 | (v & 0xFF00) | ((v >> 16) & 0xFF);
#else
        // On big-endian hosts, bytes r, g, b, a read as 0xRRGGBBAA, and b, g, r, 0 is 0xBBGGRR00.
        px[i] = (v & 0xFF00) << 16 | (v & 0xFF0000) | ((v >> 16) & 0xFF00);
#endif
    }
    // Zeroes trailing bytes that are not part of a whole pixel.
    for (size_t i = n * 4; i < out.size(); ++i) out[i] = 0;
    return out;
}

namespace {

// The first of `n` pixels at which two rows differ, n when none does.
size_t first_difference(const uint8_t* a, const uint8_t* b, size_t n) {
    // The library's compare finds most rows alike at once; one that differs
    // is narrowed down a block at a time, then by pixel.
    if (std::memcmp(a, b, n * 4) == 0) return n;
    // A block is 16 pixels. The block scan stops at the first differing block or at the last whole
    // block. For example, with 20 pixels and a difference at pixel 18, it stops at byte 64 and the
    // pixel scan finds 18.
    constexpr size_t kBlock = 64;
    size_t i = 0;
    while (i + kBlock <= n * 4 && std::memcmp(a + i, b + i, kBlock) == 0) i += kBlock;
    for (i /= 4; i < n; ++i)
        if (std::memcmp(a + i * 4, b + i * 4, 4) != 0) return i;
    return n;
}

}  // namespace

// Returns the leftmost column where any row differs, over the narrower width. A buffer whose size
// does not match its width and height gives 0, as if everything changed. Identical rows of widths
// 100 and 120 give 100.
uint16_t first_changed_column(std::span<const uint8_t> before, uint16_t before_width, std::span<const uint8_t> now,
                              uint16_t now_width, uint16_t h) {
    if (before.size() != size_t(before_width) * h * 4 || now.size() != size_t(now_width) * h * 4) return 0;
    size_t first = std::min(before_width, now_width);
    for (size_t y = 0; y < h && first > 0; ++y)
        first = first_difference(before.data() + y * before_width * 4, now.data() + y * now_width * 4, first);
    return uint16_t(first);
}

std::optional<size_t> rect_at(std::span<const HitRect> rects, int16_t x, int16_t y) {
    // Negative coordinates never hit; otherwise the first rectangle in order that contains the
    // point wins.
    if (x < 0 || y < 0) return std::nullopt;
    for (size_t i = 0; i < rects.size(); ++i)
        if (rects[i].contains(x, y)) return i;
    return std::nullopt;
}

std::optional<size_t> nonempty_rect_at(std::span<const HitRect> rects, int16_t x, int16_t y) {
    if (x < 0 || y < 0) return std::nullopt;
    for (size_t i = 0; i < rects.size(); ++i)
        if (rects[i].w != 0 && rects[i].contains(x, y)) return i;
    return std::nullopt;
}

// ---------------------------------------------------------------- Renderer

Renderer::Impl::Impl() : db(FontDb::load()) {
    // The context, the measuring layout and every shaped line come from this font map.
    fontmap = pango_cairo_font_map_new();
    context = pango_font_map_create_context(fontmap);
    cairo_font_options_t* opts = cairo_font_options_create();
    // Glyphs are blended with one coverage value per pixel: no subpixel order.
    cairo_font_options_set_antialias(opts, CAIRO_ANTIALIAS_GRAY);
    // Slight hinting keeps outlines close to their design, and hinted metrics keep glyph advances
    // on whole pixels.
    cairo_font_options_set_hint_style(opts, CAIRO_HINT_STYLE_SLIGHT);
    cairo_font_options_set_hint_metrics(opts, CAIRO_HINT_METRICS_ON);
    pango_cairo_context_set_font_options(context, opts);
    cairo_font_options_destroy(opts);
    layout = pango_layout_new(context);
    // Width −1 turns wrapping off, so each text is one line; auto-direction is off, so the base
    // direction is not taken from the text.
    pango_layout_set_width(layout, -1);
    pango_layout_set_auto_dir(layout, FALSE);
}

// Objects made from the context and map are released first, the scratch context before its
// surface, and the font map last.
Renderer::Impl::~Impl() {
    for (auto& l : line_order) g_object_unref(l.layout);
    for (auto& [key, desc] : descs) pango_font_description_free(desc);
    if (scratch_cr) cairo_destroy(scratch_cr);
    if (scratch) cairo_surface_destroy(scratch);
    g_object_unref(layout);
    g_object_unref(context);
    g_object_unref(fontmap);
}

// Builds the key from each family followed by 0x1F, the raw bits of size and the b/i flag letters;
// e.g. Foo, mono at 12 bold gives Foo, mono, then four size bytes, then "b-". key_buf is
// deliberately left holding this key for line and measure_text. Descriptions live until
// release_styles or destruction.
PangoFontDescription* Renderer::Impl::font_desc(std::span<const std::string> font, float size, TextFlags flags) {
    // The key holds everything the description depends on; the family choice
    // itself is made once per distinct list.
    key_buf.clear();
    for (const auto& f : font) {
        key_buf += f;
        key_buf += '\x1f';
    }
    uint32_t size_bits;
    // The raw bits keep 12.0 and 12.5 apart without formatting. The indent in the low flag bits is
    // left out because it does not change the description.
    std::memcpy(&size_bits, &size, 4);
    key_buf.append(reinterpret_cast<const char*>(&size_bits), 4);
    key_buf += (flags & kBold) ? 'b' : '-';
    key_buf += (flags & kItalic) ? 'i' : '-';
    auto it = descs.find(key_buf);
    if (it == descs.end()) {
        PangoFontDescription* desc = pango_font_description_new();
        pango_font_description_set_family(desc, font_family(db, font).engine_name().c_str());
        pango_font_description_set_weight(desc, (flags & kBold) ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
        pango_font_description_set_style(desc, (flags & kItalic) ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
        pango_font_description_set_stretch(desc, PANGO_STRETCH_NORMAL);
        // A non-finite, zero or negative size becomes 1 px, and sizes are capped at 100000 px.
        double px = std::isfinite(size) && size > 0 ? double(size) : 1.0;
        pango_font_description_set_absolute_size(desc, std::min(px, 100000.0) * PANGO_SCALE);
        it = descs.emplace(key_buf, desc).first;
    }
    return it->second;
}

// Returns the logical width in pixels, from Pango units divided by PANGO_SCALE, never below 0.
float Renderer::Impl::shape(PangoLayout* layout, std::string_view text) {
    // The engine wants valid UTF-8 without NUL; anything else is cleaned the
    // same lossy way as everywhere else.
    if (!utf8::valid(text) || text.find('\0') != std::string_view::npos) {
        std::string clean = utf8::sanitize(text);
        std::replace(clean.begin(), clean.end(), '\0', ' ');
        // Pango takes an int length, so the text is capped at INT32_MAX bytes.
        pango_layout_set_text(layout, clean.data(), int(std::min<size_t>(clean.size(), INT32_MAX)));
    } else {
        pango_layout_set_text(layout, text.data(), int(std::min<size_t>(text.size(), INT32_MAX)));
    }
    PangoRectangle logical;
    pango_layout_get_extents(layout, nullptr, &logical);
    return std::max(0.0f, float(logical.width) / float(PANGO_SCALE));
}

// The uncut key is the description key, 0x1D and the text; the cut key is the description key,
// 0x1E, the budget's bytes and the text. A cached uncut line is reused only if its width fits the
// budget.
const Renderer::Impl::Line& Renderer::Impl::line(std::string_view text, PangoFontDescription* desc, float budget) {
    // A text that fits is the same line at every budget, so it is kept once
    // under its text alone: a title bar resized a pixel at a time shapes its
    // title again only once it no longer fits. A cut line is kept per budget.
    cut_key.assign(key_buf);
    key_buf += '\x1d';
    key_buf.append(text);
    auto use = [&](auto it) -> const Line& {
        // Moves the entry to the front, keeping line_order newest-first. The map's string_view
        // keys point into list nodes, which never move.
        line_order.splice(line_order.begin(), line_order, it->second);
        return *it->second;
    };
    if (auto it = lines.find(std::string_view(key_buf)); it != lines.end() && it->second->width <= budget)
        return use(it);
    cut_key += '\x1e';
    cut_key.append(reinterpret_cast<const char*>(&budget), sizeof budget);
    cut_key.append(text);
    if (auto it = lines.find(std::string_view(cut_key)); it != lines.end()) return use(it);
    // The least recently used line is evicted, its map entry first, while the key it views is
    // still alive.
    if (lines.size() >= kMaxLines) {
        Line& oldest = line_order.back();
        lines.erase(std::string_view(oldest.key));
        g_object_unref(oldest.layout);
        line_order.pop_back();
    }
    PangoLayout* l = pango_layout_new(context);
    pango_layout_set_width(l, -1);
    pango_layout_set_auto_dir(l, FALSE);
    pango_layout_set_font_description(l, desc);
    const float width = shape(l, text);
    const bool cut = width > budget;
    if (cut) {
        std::u32string chars = collect_chars(text);
        // Finds the largest count of code points whose truncation with an ellipsis fits the
        // budget; the upper midpoint makes each step shrink the range. lo can end at 0, which
        // leaves only the ellipsis.
        size_t lo = 0, hi = chars.size();
        while (lo < hi) {
            size_t mid = lo + (hi - lo + 1) / 2;
            if (shape(l, truncate_with_ellipsis(chars, mid)) <= budget) lo = mid;
            else hi = mid - 1;
        }
        // Reshapes so the layout holds the chosen text. width stays the uncut width; only uncut
        // entries are compared against it.
        shape(l, truncate_with_ellipsis(chars, lo));
    }
    // Rasters match lines by this id.
    line_order.push_front(Line{cut ? cut_key : key_buf, l, width, next_line_id++});
    lines.emplace(std::string_view(line_order.front().key), line_order.begin());
    return line_order.front();
}

// Grows the scratch surface to the larger of its old and requested size in each dimension and
// never shrinks it; e.g. 200×20 asked for 50×40 becomes 200×40. On failure both sizes reset to 0.
bool Renderer::Impl::ensure_scratch(int w, int h) {
    if (scratch && w <= scratch_w && h <= scratch_h) return true;
    if (scratch_cr) cairo_destroy(scratch_cr);
    if (scratch) cairo_surface_destroy(scratch);
    scratch_cr = nullptr;
    scratch_w = std::max(w, scratch_w);
    scratch_h = std::max(h, scratch_h);
    scratch = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, scratch_w, scratch_h);
    if (cairo_surface_status(scratch) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(scratch);
        scratch = nullptr;
        scratch_w = scratch_h = 0;
        return false;
    }
    scratch_cr = cairo_create(scratch);
    return true;
}

void Renderer::Impl::draw_text(Canvas& canvas, HitRect box, std::string_view text, std::span<const std::string> font,
                               float size, TextFlags flags, uint32_t colour) {
    // The low 16 flag bits are a left indent. With box.w = 100 and indent 20, usable is 80, the
    // budget is 72 and text starts at box.x + 25.
    uint16_t indent = uint16_t(flags & 0xFFFF);
    uint32_t usable = box.w >= indent ? uint32_t(box.w - indent) : 0;
    if (text.empty() || usable <= 10) return;
    int32_t left = sat_add<uint16_t>(box.x, indent);
    const Line& shaped_line = line(text, font_desc(font, size, flags), float(usable - 8));
    PangoLayout* shaped = shaped_line.layout;

    GlyphClip clip;
    // The clip spans from the indent to the box's right edge and the box's height, within the
    // canvas.
    clip.x0 = std::max<int32_t>(left, 0);
    clip.x1 = std::min<int32_t>(int32_t(box.x) + box.w, canvas.width);
    clip.y0 = box.y;
    clip.y1 = std::min<int32_t>(int32_t(box.y) + box.h, canvas.height);
    if (clip.x0 >= clip.x1 || clip.y0 >= clip.y1) return;

    // The line box of 1.3 x size starts one pixel above the centred size; the
    // layout's own line is centred in it with its baseline on a whole pixel.
    int32_t s = sat_cast<int32_t>(size);
    // With box.y = 0, h = 24 and size 12, v = 6, top = 5 and the line box is 15.6. A 15 px line
    // with baseline 12 gives origin_y = round(17.3) − 12 = 5.
    int64_t v = int64_t(box.y) + (int64_t(box.h) - int64_t(s)) / 2;
    int64_t top = std::max<int64_t>(v - 1, 0);
    float line_box = 1.3f * size;
    PangoRectangle ink, logical;
    pango_layout_get_extents(shaped, &ink, &logical);
    double line_h = double(logical.height) / PANGO_SCALE;
    double baseline = double(pango_layout_get_baseline(shaped)) / PANGO_SCALE;
    double origin_y = std::round(double(top) + (double(line_box) - line_h) / 2.0 + baseline) - baseline;
    double origin_x = double(left) + 5.0;

    // Only the inked part of the clip is rasterised and scanned (with a pixel
    // of margin for antialiasing).
    GlyphClip area;
    area.x0 = std::max<int32_t>(clip.x0, sat_cast<int32_t>(std::floor(origin_x + double(ink.x) / PANGO_SCALE) - 1));
    area.y0 = std::max<int32_t>(clip.y0, sat_cast<int32_t>(std::floor(origin_y + double(ink.y) / PANGO_SCALE) - 1));
    area.x1 = std::min<int32_t>(
        clip.x1, sat_cast<int32_t>(std::ceil(origin_x + double(ink.x + ink.width) / PANGO_SCALE) + 1));
    area.y1 = std::min<int32_t>(
        clip.y1, sat_cast<int32_t>(std::ceil(origin_y + double(ink.y + ink.height) / PANGO_SCALE) + 1));
    if (area.x0 >= area.x1 || area.y0 >= area.y1) return;
    // Offsets are relative to the area's corner. The returned vector can be replaced by the next
    // raster call, so it is used at once.
    const std::vector<uint32_t>& inked = raster(shaped_line, colour, area, origin_x - area.x0, origin_y - area.y0);
    if (inked.empty()) return;
    const int cw = area.x1 - area.x0, ch = area.y1 - area.y0;
    for (int j = 0; j < ch; ++j)
        for (int i = 0; i < cw; ++i)
            if (uint32_t argb = inked[size_t(j) * size_t(cw) + size_t(i)])
                blend_glyph_pixel(canvas, clip, area.x0 + i, area.y0 + j, argb);
}

// Reuses a raster with the same line id, colour, size and sub-pixel offsets, moving it to the
// front; a new one is drawn into the scratch surface and stored newest-first.
const std::vector<uint32_t>& Renderer::Impl::raster(const Line& shaped, uint32_t colour, const GlyphClip& area,
                                                    double dx, double dy) {
    const int cw = area.x1 - area.x0, ch = area.y1 - area.y0;
    auto same = [&](const Raster& r) {
        return r.line == shaped.id && r.colour == colour && r.w == cw && r.h == ch && r.dx == dx && r.dy == dy;
    };
    if (auto it = std::find_if(rasters.begin(), rasters.end(), same); it != rasters.end()) {
        std::rotate(rasters.begin(), it, it + 1);
        return rasters.front().argb;
    }
    Raster made{shaped.id, colour, cw, ch, dx, dy, {}};
    if (!ensure_scratch(cw, ch)) {
        // If no scratch surface can be made, a shared empty vector is returned, and draw_text then
        // draws nothing.
        static const std::vector<uint32_t> none;
        return none;
    }
    unsigned char* data = cairo_image_surface_get_data(scratch);
    const int stride = cairo_image_surface_get_stride(scratch);
    cairo_surface_flush(scratch);
    // Only the cw × ch corner is cleared, since the surface may be larger; the clip below keeps
    // drawing inside it.
    for (int j = 0; j < ch; ++j) std::memset(data + size_t(j) * stride, 0, size_t(cw) * 4);
    // Tells cairo that raw memory was written, so it does not rely on stale state.
    cairo_surface_mark_dirty(scratch);
    cairo_save(scratch_cr);
    cairo_rectangle(scratch_cr, 0, 0, cw, ch);
    cairo_clip(scratch_cr);
    cairo_set_source_rgb(scratch_cr, chan(colour, 16) / 255.0, chan(colour, 8) / 255.0, chan(colour, 0) / 255.0);
    cairo_move_to(scratch_cr, dx, dy);
    // The engine rasterises through its glyph cache into the scratch
    // surface; every covered pixel is kept in straight alpha.
    pango_cairo_show_layout(scratch_cr, shaped.layout);
    cairo_restore(scratch_cr);
    cairo_surface_flush(scratch);
    made.argb.assign(size_t(cw) * size_t(ch), 0);
    for (int j = 0; j < ch; ++j) {
        auto* row = reinterpret_cast<const uint32_t*>(data + size_t(j) * stride);
        for (int i = 0; i < cw; ++i) {
            const uint32_t p = row[i], a = p >> 24;
            if (a == 0) continue;
            uint32_t argb = a << 24;
            for (int shift : {16, 8, 0})
                argb |= std::min<uint32_t>(255, (chan(p, shift) * 255 + a / 2) / a) << shift;
            made.argb[size_t(j) * size_t(cw) + size_t(i)] = argb;
        }
    }
    // One too large to keep among the others stays only until the next.
    if (made.argb.size() > kMaxRasterPixels) {
        // This reference stays valid only until the next oversized raster or release_styles.
        oversized = std::move(made);
        return oversized.argb;
    }
    // The least recently used raster at the back makes room for the new one at the front.
    if (rasters.size() >= kMaxRasters) rasters.pop_back();
    rasters.insert(rasters.begin(), std::move(made));
    return rasters.front().argb;
}

namespace {

// The closure pairs the byte string with a read offset. A request for more bytes than remain fails
// as a read error; the offset never exceeds the size, so the subtraction cannot wrap.
cairo_status_t read_bytes(void* closure, unsigned char* out, unsigned int length) {
    auto* src = static_cast<std::pair<const std::string*, size_t>*>(closure);
    const std::string& bytes = *src->first;
    if (bytes.size() - src->second < length) return CAIRO_STATUS_READ_ERROR;
    std::memcpy(out, bytes.data() + src->second, length);
    src->second += length;
    return CAIRO_STATUS_SUCCESS;
}

// This is a 64 MiB limit on the file read.
constexpr uint64_t MAX_IMAGE_FILE_SIZE = uint64_t{64} << 20;

std::optional<Image> decode_png_file(const std::string& path) {
    // The system would read the name only up to a NUL: that is another file.
    if (path.find('\0') != std::string::npos) return std::nullopt;
    // Only regular files: a FIFO or device named in a configuration must not
    // block the window manager. The bound leaves room for large wallpapers.
    auto bytes = read_regular_file(path, MAX_IMAGE_FILE_SIZE);
    if (!bytes) return std::nullopt;
    auto image = decode_png(*bytes, MAX_ICON_PIXELS);
    if (!image) {
        // Undecodable files fail silently; other errors, such as an oversized image, are logged
        // with the path.
        if (image.error() != UNDECODABLE) log::warn("halvane::render", "image {}: {}", path, image.error());
        return std::nullopt;
    }
    return std::move(*image);
}

// Reads a big-endian word; the caller guarantees four bytes at `at`.
uint32_t be32(std::string_view b, size_t at) {
    return uint32_t(uint8_t(b[at])) << 24 | uint32_t(uint8_t(b[at + 1])) << 16 | uint32_t(uint8_t(b[at + 2])) << 8 |
           uint32_t(uint8_t(b[at + 3]));
}

}  // namespace

std::optional<std::pair<uint32_t, uint32_t>> png_size(std::string_view b) {
    // The signature, then the IHDR chunk, which must come first: its length,
    // its type, then width and height.
    static constexpr std::string_view SIGNATURE = "\x89PNG\r\n\x1a\n";
    // Needs 24 bytes: the 8-byte signature, IHDR's type at offset 12, and width and height at 16
    // and 20.
    if (b.size() < 24 || b.substr(0, 8) != SIGNATURE || b.substr(12, 4) != "IHDR") return std::nullopt;
    return std::pair{be32(b, 16), be32(b, 20)};
}

std::expected<Image, std::string> decode_png(const std::string& bytes, uint64_t max_pixels) {
    const auto size = png_size(bytes);
    if (!size) return std::unexpected(std::string(UNDECODABLE));
    // The pixel count is a 64-bit product and is checked before any pixel is decoded.
    if (uint64_t(size->first) * size->second > max_pixels)
        return std::unexpected(fmt::format("{}x{} pixels is more than can be shown; not loaded", size->first,
                                           size->second));
    std::pair<const std::string*, size_t> closure{&bytes, 0};
    cairo_surface_t* png = cairo_image_surface_create_from_png_stream(read_bytes, &closure);
    if (auto status = cairo_surface_status(png); status != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(png);
        // cairo reports every complaint of the PNG reader, a corrupt file
        // included, as running out of memory.
        return std::unexpected(std::string(UNDECODABLE));
    }
    int w = cairo_image_surface_get_width(png), h = cairo_image_surface_get_height(png);
    // A surface with no pixels counts as undecodable.
    if (w <= 0 || h <= 0) {
        cairo_surface_destroy(png);
        return std::unexpected(std::string(UNDECODABLE));
    }
    if (cairo_image_surface_get_format(png) != CAIRO_FORMAT_ARGB32) {
        // Opaque and grey PNGs come back in other formats; keep one format.
        cairo_surface_t* argb = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
        cairo_t* cr = cairo_create(argb);
        cairo_set_source_surface(cr, png, 0, 0);
        cairo_paint(cr);
        cairo_destroy(cr);
        cairo_surface_destroy(png);
        png = argb;
        // The converted surface is checked after painting, and cairo's own status text is
        // returned.
        if (auto status = cairo_surface_status(png); status != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(png);
            return std::unexpected(std::string(cairo_status_to_string(status)));
        }
    }
    // Copies of the Image share this surface, which cairo_surface_destroy frees when the last copy
    // goes.
    return Image{uint32_t(w), uint32_t(h), std::shared_ptr<cairo_surface_t>(png, cairo_surface_destroy)};
}

Renderer::Renderer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defaulted here, where Impl is a complete type.
Renderer::Renderer(Renderer&&) noexcept = default;
Renderer& Renderer::operator=(Renderer&&) noexcept = default;
Renderer::~Renderer() = default;

// No Impl is built yet; the font list is loaded on the first call that needs it.
Renderer Renderer::create() { return Renderer(nullptr); }

Renderer::Impl& Renderer::impl() const {
    // The first painting, measuring or fonts call pays for fontconfig listing and the Pango setup.
    if (!impl_) impl_ = std::make_unique<Impl>();
    return *impl_;
}

const FontDb& Renderer::fonts() const { return impl().db; }

// Returns the ceiling of the shaped width plus the indent in the low flag bits, saturating at
// 65535; empty text gives just the indent.
uint16_t Renderer::measure_text(std::string_view text, const Titlebar& style, TextFlags flags) {
    uint16_t width = 0;
    if (!text.empty()) {
        Impl& i = impl();
        PangoFontDescription* desc = i.font_desc(style.font, style.font_size, flags);
        // Copied straight after font_desc, while key_buf holds only the description key; NUL
        // separates it from the text.
        std::string key = i.key_buf;
        key += '\0';
        key += text;
        if (auto it = i.widths.find(key); it != i.widths.end()) {
            width = it->second;
        } else {
            // Setting the description only when it changes avoids resetting the layout for each
            // measurement.
            if (desc != i.current_desc) {
                pango_layout_set_font_description(i.layout, desc);
                i.current_desc = desc;
            }
            width = sat_cast<uint16_t>(std::ceil(Impl::shape(i.layout, text)));
            // When full, the width cache is emptied wholesale rather than trimmed.
            if (i.widths.size() >= Impl::kMaxWidths) i.widths.clear();
            i.widths.emplace(std::move(key), width);
        }
    }
    return sat_add<uint16_t>(width, uint16_t(flags & 0xFFFF));
}

void Renderer::draw_text(Canvas& canvas, HitRect box, std::string_view text, const Titlebar& style, TextFlags flags) {
    // Draws in the style's fg; draw_text_in takes the colour from its caller.
    impl().draw_text(canvas, box, text, style.font, style.font_size, flags, style.fg);
}

void Renderer::draw_text_in(Canvas& canvas, HitRect box, std::string_view text, const Titlebar& style,
                            TextFlags flags, uint32_t colour) {
    impl().draw_text(canvas, box, text, style.font, style.font_size, flags, colour);
}

void Renderer::release_styles() {
    if (!impl_) return;  // nothing loaded yet
    Impl& i = *impl_;
    // Layouts are released before the lists that own their pointers are cleared.
    for (auto& l : i.line_order) g_object_unref(l.layout);
    i.lines.clear();
    i.line_order.clear();
    i.rasters.clear();
    i.oversized = {};
    // The measuring layout holds its own copy of the last description and the
    // fonts of its last text.
    pango_layout_set_font_description(i.layout, nullptr);
    pango_layout_set_text(i.layout, "", 0);
    i.current_desc = nullptr;
    i.widths.clear();
    // Freed after the measuring layout dropped its description and after every cached line is
    // gone.
    for (auto& [key, desc] : i.descs) pango_font_description_free(desc);
    i.descs.clear();
    // The font map keeps the fonts of every description it was asked for.
    if (PANGO_IS_FC_FONT_MAP(i.fontmap)) pango_fc_font_map_cache_clear(PANGO_FC_FONT_MAP(i.fontmap));
}

const Image* Renderer::load_image(const std::string& path) {
    auto it = impl().images.find(path);
    // Failures are cached too, so a path that did not load is not read again. Pointers stay valid
    // because the map's nodes do not move, and release_styles leaves images alone.
    if (it == impl().images.end()) it = impl().images.emplace(path, decode_png_file(path)).first;
    return it->second ? &*it->second : nullptr;
}

}  // namespace halvane::render
