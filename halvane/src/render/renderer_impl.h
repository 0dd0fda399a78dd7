#pragma once
// The renderer's private state, shared by its painter files.
#include <list>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include <cairo.h>
#include <pango/pangocairo.h>

#include "render/renderer.h"

namespace halvane::render {

struct Renderer::Impl {
    FontDb db;
    // One font map, one context and one layout for the life of the renderer;
    // descriptions are made once per distinct (font list, size, weight, slant).
    PangoFontMap* fontmap = nullptr;
    PangoContext* context = nullptr;
    PangoLayout* layout = nullptr;
    std::unordered_map<std::string, PangoFontDescription*> descs;
    const PangoFontDescription* current_desc = nullptr;
    std::string key_buf;
    std::string cut_key;  // key_buf's twin for a line cut to a budget
    // Lines as drawn (font, width budget, text), already shaped and cut, so a
    // repaint for a focus change reshapes only the tabs whose width changed.
    // Least recently used first out, in constant time: the list keeps use
    // order, the map (keyed by views of the list's own keys) finds an entry.
    struct Line {
        std::string key;
        PangoLayout* layout;
        float width;  // of the whole text
        uint64_t id;  // never reused, unlike the layout's address
    };
    std::list<Line> line_order;  // most recently used first
    std::unordered_map<std::string_view, std::list<Line>::iterator> lines;
    static constexpr size_t kMaxLines = 512;
    uint64_t next_line_id = 1;
    // Lines as rasterised, in straight alpha, kept for the next paint of the
    // same line at the same offset in the same colour: a title bar repainted
    // at every step of a resize draws its title again unchanged. Most
    // recently used first.
    struct Raster {
        uint64_t line = 0;
        uint32_t colour = 0;
        int w = 0, h = 0;
        double dx = 0, dy = 0;        // the line's origin in the raster
        std::vector<uint32_t> argb;  // w x h, 0 where nothing is inked
    };
    std::vector<Raster> rasters;
    Raster oversized;
    static constexpr size_t kMaxRasters = 8;
    static constexpr size_t kMaxRasterPixels = size_t{64} * 1024;
    // Glyphs are rasterised here before blending; grown, never shrunk.
    cairo_surface_t* scratch = nullptr;
    cairo_t* scratch_cr = nullptr;
    int scratch_w = 0, scratch_h = 0;

    std::unordered_map<std::string, std::optional<Image>> images;
    // The memory of a title bar handed back, for the next one.
    std::vector<uint8_t> spare;
    static constexpr size_t kMaxSpare = size_t{4} << 20;

    // Widths as measured, per description and text: a menu of thousands of
    // rows opened again shapes none of them. Starts over when it fills up.
    std::unordered_map<std::string, uint16_t> widths;
    static constexpr size_t kMaxWidths = 20000;

    Impl();
    ~Impl();
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    // The description for these settings; leaves its key in key_buf.
    PangoFontDescription* font_desc(std::span<const std::string> font, float size, TextFlags flags);
    // Sets a layout's text; returns its width in pixels.
    static float shape(PangoLayout* layout, std::string_view text);
    // The shaped line to draw for a text within a width budget: the text
    // itself, or its longest prefix that fits with "…".
    const Line& line(std::string_view text, PangoFontDescription* desc, float budget);
    bool ensure_scratch(int w, int h);
    void draw_text(Canvas& canvas, HitRect box, std::string_view text, std::span<const std::string> font, float size,
                   TextFlags flags, uint32_t colour);
    // The line's inked pixels over `area` with its origin at (dx, dy) in it,
    // in straight alpha: rasterised, or as kept from the last time.
    const std::vector<uint32_t>& raster(const Line& line, uint32_t colour, const GlyphClip& area, double dx,
                                        double dy);
};

}  // namespace halvane::render
