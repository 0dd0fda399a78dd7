/*
 * Turns a _NET_WM_ICON list into an Icon of a given height. The list is walked record by record
 * (width, height, then width×height ARGB words), and one record is chosen by its height. Its
 * straight-alpha pixels are premultiplied into a cairo source, which cairo scales with bilinear
 * filtering into a surface of the target height. The result is read back and un-premultiplied into
 * RGBA bytes. Once the cairo surfaces are created, both are destroyed on every path.
 */
#include "render/icon.h"

#include <algorithm>

#include <cairo.h>

#include "common/numeric.h"

namespace halvane::render {

namespace {
// A record fits when its two header words are present, each side is 1..1024, and its pixels fit in
// the words left; for example, n=18, i=0 and w=h=4 need 16 ≤ 16. The first test also keeps n - i -
// 2 from wrapping.
bool record_fits(std::span<const uint32_t> list, size_t i) {
    const size_t n = list.size();
    if (i + 2 > n) return false;
    uint32_t w = list[i], h = list[i + 1];
    return w >= 1 && w <= 1024 && h >= 1 && h <= 1024 && size_t(w) * h <= n - i - 2;
}
}  // namespace

bool net_wm_icon_has_record(std::span<const uint32_t> list) { return record_fits(list, 0); }

std::optional<Icon> icon_from_net_wm_icon(uint16_t target, std::span<const uint32_t> list) {
    const size_t n = list.size();
    if (n < 2) return std::nullopt;

    struct Record {
        size_t at;  // index of the first pixel
        uint32_t w, h;
    };
    std::vector<Record> records;
    // The walk stops at the first record that does not fit, and any records after it are ignored.
    for (size_t i = 0; record_fits(list, i);) {
        uint32_t w = list[i], h = list[i + 1];
        records.push_back({i + 2, w, h});
        i += 2 + size_t(w) * h;
    }
    if (records.empty()) return std::nullopt;

    const uint32_t t = target == 0 ? 1 : target;
    // The smallest record at least t high (first on ties), else the tallest (last on ties).
    const Record* pick = nullptr;
    // For example, heights 16, 32 and 48 with t=24 pick 32; with t=64 none is tall enough, so 48
    // is picked and scaled up.
    for (const auto& r : records)
        if (r.h >= t && (!pick || r.h < pick->h)) pick = &r;
    if (!pick)
        for (const auto& r : records)
            if (!pick || r.h >= pick->h) pick = &r;

    const float scale = float(t) / float(pick->h);
    const uint32_t out_w = std::max<uint32_t>(sat_cast<uint32_t>(float(pick->w) * scale), 1);
    if (out_w > 32767 || t > 32767) return std::nullopt;  // beyond any image surface

    cairo_surface_t* src = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(pick->w), int(pick->h));
    cairo_surface_t* dst = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(out_w), int(t));
    std::optional<Icon> result;
    if (cairo_surface_status(src) == CAIRO_STATUS_SUCCESS && cairo_surface_status(dst) == CAIRO_STATUS_SUCCESS) {
        // cairo's ARGB32 is premultiplied, one native 32-bit word per pixel.
        cairo_surface_flush(src);
        unsigned char* sdata = cairo_image_surface_get_data(src);
        int sstride = cairo_image_surface_get_stride(src);
        for (uint32_t y = 0; y < pick->h; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(sdata + size_t(y) * sstride);
            for (uint32_t x = 0; x < pick->w; ++x) {
                uint32_t p = list[pick->at + size_t(y) * pick->w + x];
                uint32_t a = p >> 24;
                uint32_t out = a << 24;
                // Each channel is premultiplied: red 200 at alpha 128 becomes 200*128/255 = 100.
                for (int shift : {16, 8, 0}) out |= (((p >> shift) & 0xFF) * a / 255) << shift;
                row[x] = out;
            }
        }
        // Marks the directly written pixels so that cairo reads them as the source.
        cairo_surface_mark_dirty(src);

        cairo_t* cr = cairo_create(dst);
        cairo_scale(cr, scale, scale);
        cairo_set_source_surface(cr, src, 0, 0);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
        // The edges keep their colour when scaled up instead of fading out.
        cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
        cairo_paint_with_alpha(cr, 1.0);
        cairo_destroy(cr);
        cairo_surface_flush(dst);

        // The status is checked again because drawing can put the surface into an error state.
        if (cairo_surface_status(dst) == CAIRO_STATUS_SUCCESS) {
            Icon icon;
            icon.width = out_w;
            icon.height = t;
            icon.rgba.resize(size_t(out_w) * t * 4);
            const unsigned char* ddata = cairo_image_surface_get_data(dst);
            int dstride = cairo_image_surface_get_stride(dst);
            uint8_t* o = icon.rgba.data();
            for (uint32_t y = 0; y < t; ++y) {
                auto* row = reinterpret_cast<const uint32_t*>(ddata + size_t(y) * dstride);
                for (uint32_t x = 0; x < out_w; ++x, o += 4) {
                    uint32_t p = row[x];
                    uint32_t a = p >> 24;
                    uint32_t c[3] = {(p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF};
                    // Alpha 0 and 255 are kept as they are; otherwise each channel is divided
                    // back, so 100 at alpha 128 gives 199, and a round trip can lose a step.
                    if (a >= 1 && a <= 254)
                        for (auto& v : c) v = std::min<uint32_t>(v * 255 / a, 255);
                    o[0] = uint8_t(c[0]);
                    o[1] = uint8_t(c[1]);
                    o[2] = uint8_t(c[2]);
                    o[3] = uint8_t(a);
                }
            }
            result = std::move(icon);
        }
    }
    cairo_surface_destroy(src);
    cairo_surface_destroy(dst);
    return result;
}

}  // namespace halvane::render
