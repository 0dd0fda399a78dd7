#pragma once
// The drawing layer: every surface the window manager paints itself is drawn
// into an RGBA buffer in memory and handed back as BGRX bytes for PutImage,
// together with the hit rectangles of what was drawn. Nothing here reports an
// error: missing fonts fall back to sans-serif, unreadable images to the
// caller's fallback, and a buffer that cannot be made to an empty result.
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "common/rect.h"
#include "config/types.h"
#include "render/icon.h"

typedef struct _cairo_surface cairo_surface_t;

namespace halvane::render {

using config::ButtonKind;
using config::Titlebar;

// Text options: bits 0-15 the indent (draw_text) or padding (measure_text),
// bit 16 bold, bit 24 italic. The byte layout of a menu row's style.
using TextFlags = uint32_t;
inline constexpr TextFlags kBold = 1u << 16;
inline constexpr TextFlags kItalic = 1u << 24;

// Pixel buffer: width x height pixels of red, green, blue, alpha, rows top to
// bottom without padding. Painters keep it opaque throughout.
struct Canvas {
    uint16_t width = 0;
    uint16_t height = 0;
    std::vector<uint8_t> rgba;

    // All zero, or nothing when the size is outside what the rasteriser can
    // make (1..32767 on each side) or the memory cannot be had. Made in the
    // memory of `storage` when that holds any, whose pixels it then keeps
    // until the painter, which must cover every one, paints them.
    static std::optional<Canvas> create(uint16_t width, uint16_t height, std::vector<uint8_t>&& storage = {});
    // Red, green, blue, alpha of pixel (x, y); the caller keeps it inside.
    uint32_t rgb_at(uint16_t x, uint16_t y) const;  // 0xRRGGBB
};

// A decoded PNG: the rasteriser's premultiplied image.
struct Image {
    uint32_t width = 0;
    uint32_t height = 0;
    std::shared_ptr<cairo_surface_t> surface;
};

// Every family name of every installed face, loaded once.
class FontDb {
public:
    // Scans the installed fonts (fontconfig's own discovery and locale).
    static FontDb load();
    // For tests: a database of the given family names.
    explicit FontDb(std::span<const std::string> families);
    FontDb() = default;
    // Whole name against whole name, ignoring ASCII case only.
    bool has_family(std::string_view name) const;
    size_t size() const { return names_.size(); }

private:
    std::unordered_set<std::string> names_;  // ASCII-lowercased
};

enum class Generic : uint8_t { Serif, SansSerif, Monospace, Cursive, Fantasy };

// The family to shape with: a generic family, or an installed family under the
// spelling the user wrote.
struct FontFamily {
    Generic generic = Generic::SansSerif;
    std::optional<std::string> named;
    // The family name as the text engine takes it.
    std::string engine_name() const;
    friend bool operator==(const FontFamily&, const FontFamily&) = default;
};

FontFamily font_family(const FontDb& db, std::span<const std::string> font);

// Where glyph pixels may land: columns [x0, x1), rows [y0, y1), already held to
// the buffer.
struct GlyphClip {
    int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};
// Blends one straight-alpha glyph pixel (0xAARRGGBB) into the buffer.
void blend_glyph_pixel(Canvas& canvas, const GlyphClip& clip, int32_t x, int32_t y, uint32_t argb);

std::u32string collect_chars(std::string_view text);
// The first n characters, trailing white space removed, then "…".
std::string truncate_with_ellipsis(std::u32string_view chars, size_t n);

// Opaque single-pixel write; pixels outside the buffer are skipped.
void put_pixel(Canvas& canvas, int32_t x, int32_t y, uint32_t rgb);
void fill_rect(Canvas& canvas, HitRect box, uint32_t rgb);
// Vertical two-colour fill, exactly `top` on the first row and `bottom` on the last.
void fill_gradient(Canvas& canvas, HitRect box, uint32_t top, uint32_t bottom);
// The whole image scaled to fill the box (aspect not kept), bilinear, OVER.
void draw_image(Canvas& canvas, const Image& image, HitRect box);

// The image scaled by `scale`, then moved by (tx, ty), drawn only inside
// `clip`: bilinear, OVER.
void draw_image_transformed(Canvas& canvas, const Image& image, float scale, float tx, float ty, HitRect clip);
// PNG bytes decoded; UNDECODABLE when they are no PNG the decoder reads.
// An image whose header declares more than `max_pixels` is refused before
// decoding: a few kilobytes of PNG can stand for gigabytes of pixels.
inline constexpr std::string_view UNDECODABLE = "could not be decoded as a PNG image";
std::expected<Image, std::string> decode_png(const std::string& bytes, uint64_t max_pixels);
// The width and height a PNG's header declares; nothing when it has none.
std::optional<std::pair<uint32_t, uint32_t>> png_size(std::string_view bytes);
// Button and menu images are drawn at title-bar and menu-row size: far
// larger ones are no button.
inline constexpr uint64_t MAX_ICON_PIXELS = uint64_t{1024} * 1024;

// WCAG 2 contrast ratio, 1 to 21.
float contrast_ratio(uint32_t a, uint32_t b);
// The text colour for a background: fg-unfocused when set and strictly more
// readable against it than fg, else fg.
uint32_t contrast_text_colour(const Titlebar& style, uint32_t background);
// Each channel times k, rounded half away from zero and held to 0..255.
uint32_t scale_colour(uint32_t rgb, float k);

// RGBA to the upload format: blue, green, red, 0 per pixel.
std::vector<uint8_t> to_bgrx(std::span<const uint8_t> rgba);
// The same conversion done in place, for painters that hand their buffer over.
std::vector<uint8_t> to_bgrx(std::vector<uint8_t>&& rgba);

// Of two images of h rows, 4 bytes a pixel, the first column where any row
// differs; at most the narrower width (what lies beyond it is new). 0 when a
// buffer does not hold its image.
uint16_t first_changed_column(std::span<const uint8_t> before, uint16_t before_width, std::span<const uint8_t> now,
                              uint16_t now_width, uint16_t h);

// The first rectangle containing the point; negative points are never inside.
std::optional<size_t> rect_at(std::span<const HitRect> rects, int16_t x, int16_t y);
std::optional<size_t> nonempty_rect_at(std::span<const HitRect> rects, int16_t x, int16_t y);

struct ButtonHit {
    ButtonKind kind;
    HitRect rect;
    friend bool operator==(const ButtonHit&, const ButtonHit&) = default;
};

// A painted title bar. Empty everywhere when no buffer could be made.
struct TitlebarImage {
    std::vector<uint8_t> pixels;  // BGRX (RGBA from paint_titlebar_rgba)
    std::vector<ButtonHit> buttons;
    std::vector<HitRect> tabs;
    std::vector<HitRect> icons;  // all zero where the tab shows no icon
};

struct MenuRowImage {
    std::string label;
    std::optional<std::string> icon;
    TextFlags flags = 0;
};

// A menu taller than its monitor is painted as the window of rows it shows;
// what the painter needs to know of the rows it is not given.
struct MenuScroll {
    bool above = false;  // rows hidden above: a mark at the top edge
    bool below = false;  // rows hidden below: a mark at the bottom edge
    bool icons = false;  // a hidden row has an icon: the icon column stays
};

struct PagerImage {
    std::vector<uint8_t> pixels;  // BGRX
    std::vector<HitRect> cells;
    uint16_t width = 0;
};

class Renderer {
public:
    // Loads the installed fonts once, at the first measure or paint (the
    // font configuration takes longer to read than the rest of a start-up);
    // never fails.
    static Renderer create();
    Renderer(Renderer&&) noexcept;
    Renderer& operator=(Renderer&&) noexcept;
    ~Renderer();

    const FontDb& fonts() const;

    // Width of the shaped text, rounded up, plus the padding in bits 0-15.
    uint16_t measure_text(std::string_view text, const Titlebar& style, TextFlags flags);
    // One line in the style's fg inside the box, indented, cut with "…" when
    // too wide, clipped to the box and the buffer.
    void draw_text(Canvas& canvas, HitRect box, std::string_view text, const Titlebar& style, TextFlags flags);
    // Same, with the colour given apart from the style.
    void draw_text_in(Canvas& canvas, HitRect box, std::string_view text, const Titlebar& style, TextFlags flags,
                      uint32_t colour);
    // Lets go of what was built for the styles in use (font descriptions,
    // shaped lines, and the fonts and glyphs behind them) when a reconfigure
    // replaces them; kept, every font setting a configuration ever named
    // would stay in memory. Images stay.
    void release_styles();
    // The decoded PNG at this exact path text, or nothing; failures are
    // remembered for good, so a path is read at most once.
    const Image* load_image(const std::string& path);

    // A title bar's pixels that the caller is done with: the next title bar
    // is painted in their memory. A resize paints one bar at every step, and
    // memory taken afresh each time is memory the system must zero and map.
    void recycle(std::vector<uint8_t>&& pixels);

    TitlebarImage paint_titlebar(uint16_t width, uint16_t height, std::span<const std::string> titles,
                                 std::span<const Icon* const> icons, size_t active, bool focused, bool attention,
                                 std::optional<ButtonKind> pressed, const Titlebar& style);
    // The same with the pixels as painted, RGBA: for a caller that uploads
    // only some of them and converts those alone.
    TitlebarImage paint_titlebar_rgba(uint16_t width, uint16_t height, std::span<const std::string> titles,
                                      std::span<const Icon* const> icons, size_t active, bool focused, bool attention,
                                      std::optional<ButtonKind> pressed, const Titlebar& style);
    // BGRX bytes of width x (rows x row height), empty when no buffer could be made.
    std::vector<uint8_t> paint_menu(std::span<const MenuRowImage> rows, std::optional<size_t> highlighted,
                                    uint16_t width, uint16_t row_height, const Titlebar& style,
                                    MenuScroll scroll = {});
    PagerImage paint_pager(std::span<const std::string> labels, size_t current, uint16_t cell_width, uint16_t height,
                           const Titlebar& style);
    // Each line of the text in a row of its own, the rows sharing the height.
    std::vector<uint8_t> paint_banner(std::string_view text, uint16_t width, uint16_t height, uint32_t background,
                                      const Titlebar& style);

    struct Impl;

private:
    explicit Renderer(std::unique_ptr<Impl> impl);
    Impl& impl() const;
    mutable std::unique_ptr<Impl> impl_;
};

}  // namespace halvane::render
