/*
 * Implements the root background rules: it sorts desktop entries into PNG images and commands,
 * names a composed layout with a text key, sizes one canvas from the origin over all monitors, and
 * places each image so it covers its monitor. It also caps the pixels an image may declare and
 * sets how many canvas rows go in each upload request. No function keeps state between calls; each
 * works only from its arguments.
 */
#include "wm/model/background.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include <fmt/format.h>

namespace halvane::wm {

namespace workspace {
bool is_png_background(std::string_view entry) {
    // A name shorter than four bytes cannot end in ".png".
    if (entry.size() < 4) return false;
    std::string tail(entry.substr(entry.size() - 4));
    // Lower-casing lets ".PNG" match; passing the byte as unsigned char keeps tolower defined for
    // bytes above 127.
    std::transform(tail.begin(), tail.end(), tail.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    if (tail != ".png") return false;
    // The error_code overload makes a missing or unreadable path give false instead of throwing,
    // so such an entry counts as a command.
    std::error_code ec;
    return std::filesystem::is_regular_file(std::filesystem::path(entry), ec);
}
}  // namespace workspace

std::string background_key(std::span<const BackgroundRegion> regions) {
    std::string key;
    for (const BackgroundRegion& r : regions) {
        if (!key.empty()) key += ';';
        // A region without an image writes nothing after '=', as in "0,0,1920,1080=".
        key += fmt::format("{},{},{},{}={}", r.area.x, r.area.y, r.area.w, r.area.h, r.image.value_or(""));
    }
    return key;
}

std::pair<uint16_t, uint16_t> background_canvas_size(std::span<const Rect> monitors) {
    // Starting from 0 anchors the canvas at the origin, so a monitor at negative coordinates
    // widens nothing.
    int32_t w = 0, h = 0;
    for (const Rect& m : monitors) {
        w = std::max(w, m.right());
        h = std::max(h, m.bottom());
    }
    // With no monitors both sides stay 0 and clamp to 1.
    return {uint16_t(std::clamp<int32_t>(w, 1, 65535)), uint16_t(std::clamp<int32_t>(h, 1, 65535))};
}

CoverFit cover_fit(const Rect& monitor, uint32_t image_width, uint32_t image_height) {
    CoverFit f;
    f.mw = std::max(float(monitor.w), 1.0f);
    f.mh = std::max(float(monitor.h), 1.0f);
    const float iw = float(std::max<uint32_t>(image_width, 1)), ih = float(std::max<uint32_t>(image_height, 1));
    // The larger ratio makes both sides cover the monitor: a 1000x1000 image on 1920x1080 takes
    // 1.92, becomes 1920x1920 and sits 420 px above the monitor's top.
    f.scale = std::max(f.mw / iw, f.mh / ih);
    f.tx = float(monitor.x) + (f.mw - iw * f.scale) * 0.5f;
    f.ty = float(monitor.y) + (f.mh - ih * f.scale) * 0.5f;
    return f;
}

uint64_t max_background_pixels(const Rect& monitor) {
    // The product is taken in 64 bits; a 1920x1080 monitor gives exactly 33177600, the same as the
    // 8K floor.
    return std::max<uint64_t>(uint64_t{16} * monitor.w * monitor.h, uint64_t{7680} * 4320);
}

uint32_t background_band_rows(uint32_t width) {
    // Four bytes per pixel: at width 1920, 204800 / 7680 gives 26 rows; widths above 51200 give 0
    // and become 1.
    return std::max<uint32_t>(1, BACKGROUND_BAND_BYTES / (4 * std::max<uint32_t>(width, 1)));
}

std::vector<std::string> background_commands(std::span<const uint64_t> desktops,
                                             std::span<const std::string> backgrounds) {
    std::vector<std::string> out;
    for (uint64_t d : desktops) {
        // Desktops past the end of the list have no entry and are skipped.
        if (d >= backgrounds.size()) continue;
        const std::string& entry = backgrounds[d];
        if (entry.empty() || workspace::is_png_background(entry)) continue;
        // The linear search keeps each command's first place and drops later repeats.
        if (std::find(out.begin(), out.end(), entry) == out.end()) out.push_back(entry);
    }
    return out;
}

}  // namespace halvane::wm
