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
    // Lines as drawn (font, width budget, text), already shaped and cut, so a
    // repaint for a focus change reshapes only the tabs whose width changed.
    // Least recently used first out, in constant time: the list keeps use
    // order, the map (keyed by views of the list's own keys) finds an entry.
    struct Line {
        std::string key;
        PangoLayout* layout;
    };
    std::list<Line> line_order;  // most recently used first
    std::unordered_map<std::string_view, std::list<Line>::iterator> lines;
    static constexpr size_t kMaxLines = 512;
    // Glyphs are rasterised here before blending; grown, never shrunk.
    cairo_surface_t* scratch = nullptr;
    cairo_t* scratch_cr = nullptr;
    int scratch_w = 0, scratch_h = 0;

    std::unordered_map<std::string, std::optional<Image>> images;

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
    PangoLayout* line(std::string_view text, PangoFontDescription* desc, float budget);
    bool ensure_scratch(int w, int h);
    void draw_text(Canvas& canvas, HitRect box, std::string_view text, std::span<const std::string> font, float size,
                   TextFlags flags, uint32_t colour);
    void draw_glyphs(PangoLayout* line, Canvas& canvas, const GlyphClip& clip, const GlyphClip& area);
};

}  // namespace halvane::render
