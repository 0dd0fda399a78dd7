#pragma once
// Pure rules, no X: the root background. Which entries are images, the key
// that names a composed layout, the canvas over every monitor, how an image
// covers its monitor, the upload bands, and which commands a refresh starts.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/rect.h"

namespace halvane::wm {

// One monitor and the image of the desktop shown there, if that is an image.
struct BackgroundRegion {
    Rect area;
    std::optional<std::string> image;
};

// Where an image lands so that it covers its monitor, centred; the excess is
// cut off by the monitor.
struct CoverFit {
    float mw = 1, mh = 1;  // the monitor's size, at least 1
    float scale = 1;
    float tx = 0, ty = 0;
};

// At most this many bytes of pixels per upload request.
inline constexpr uint32_t BACKGROUND_BAND_BYTES = 204800;

namespace workspace {
// An entry ending in ".png" (any case) that names an existing regular file;
// any other non-empty entry is a command.
bool is_png_background(std::string_view entry);
}  // namespace workspace

// "x,y,w,h=path" per region, joined with ";".
std::string background_key(std::span<const BackgroundRegion> regions);
// The smallest canvas from 0,0 holding every monitor, each side 1..65535.
std::pair<uint16_t, uint16_t> background_canvas_size(std::span<const Rect> monitors);
CoverFit cover_fit(const Rect& monitor, uint32_t image_width, uint32_t image_height);
// The most pixels a monitor's image may declare: sixteen times what the
// monitor shows, and never less than an 8K picture, so large wallpapers fit
// and a few kilobytes of PNG cannot stand for gigabytes of pixels.
uint64_t max_background_pixels(const Rect& monitor);
// Rows per upload band at this canvas width, at least 1.
uint32_t background_band_rows(uint32_t width);
// The command entries of the given desktops, each text once, in order.
std::vector<std::string> background_commands(std::span<const uint64_t> desktops,
                                             std::span<const std::string> backgrounds);

}  // namespace halvane::wm
