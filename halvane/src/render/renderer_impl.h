#pragma once
// The renderer's private state, shared by its painter files.
#include <optional>
#include <string>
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
    // Glyphs are rasterised here before blending; grown, never shrunk.
    cairo_surface_t* scratch = nullptr;
    cairo_t* scratch_cr = nullptr;
    int scratch_w = 0, scratch_h = 0;

    std::unordered_map<std::string, std::optional<Image>> images;

    Impl();
    ~Impl();
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    void use_font(std::span<const std::string> font, float size, TextFlags flags);
    // Sets the layout's text; returns its width in pixels.
    float shape(std::string_view text);
    bool ensure_scratch(int w, int h);
    void draw_text(Canvas& canvas, HitRect box, std::string_view text, std::span<const std::string> font, float size,
                   TextFlags flags, uint32_t colour);
    void draw_glyphs(Canvas& canvas, const GlyphClip& clip, int cw, int ch);
};

}  // namespace halvane::render
