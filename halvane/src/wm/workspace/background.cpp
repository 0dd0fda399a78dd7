// The root background: the images of the desktops shown on the monitors
// composed into one root pixmap, kept per layout so a layout seen before is
// installed again without composing; command entries are started instead.
// Rules in model/background.h.
#include "common/file.h"
#include "log.h"
#include "wm/spawn.h"
#include "wm/wm.h"

namespace halvane::wm {

namespace {

constexpr std::string_view TARGET = "halvane::wm::workspace";
// Large wallpapers fit; a file named by mistake cannot take the memory.
constexpr uint64_t MAX_BACKGROUND_FILE_SIZE = uint64_t{256} << 20;

// A set index past the end of set_desktops reads as desktop 0.
uint64_t current_of(const Wm& wm, size_t set) { return set < wm.set_desktops.size() ? wm.set_desktops[set] : 0; }

// Draws one region's image; problems with the file leave the region in the
// desktop colour.
void draw_region(render::Canvas& canvas, const BackgroundRegion& region) {
    // Only regions that hold an image reach this function, because compose_root_background checks
    // that before calling it.
    const std::string& path = *region.image;
    auto bytes = read_regular_file(path, MAX_BACKGROUND_FILE_SIZE);
    if (!bytes) {
        log::warn(TARGET, "background image {}: {}", path, bytes.error().message);
        return;
    }
    // The decode is capped at a pixel count derived from the region's own area, so the image's
    // size is bounded by the monitor it fills.
    auto image = render::decode_png(*bytes, max_background_pixels(region.area));
    if (!image) {
        log::warn(TARGET, "background image {}: {}", path, image.error());
        return;
    }
    const Rect& m = region.area;
    const CoverFit fit = cover_fit(m, image->width, image->height);
    // The monitor is the clip; the part of it off the canvas is not drawn.
    const int32_t x0 = std::max<int32_t>(m.x, 0), y0 = std::max<int32_t>(m.y, 0);
    // The clip runs from the clamped origin to the monitor's far edges. For a monitor at x = -100,
    // x0 is 0, so drawing starts at the canvas edge and the clip loses the 100 columns that lie
    // off the canvas.
    const HitRect clip{sat_cast<uint16_t>(x0), sat_cast<uint16_t>(y0), sat_cast<uint16_t>(m.right() - x0),
                       sat_cast<uint16_t>(m.bottom() - y0)};
    render::draw_image_transformed(canvas, *image, fit.scale, fit.tx, fit.ty, clip);
    log::info(TARGET, "background {}: {}x{} scaled into {}x{}+{}+{}", path, image->width, image->height, fit.mw,
              fit.mh, m.x, m.y);
}

}  // namespace

// Every region first gets the desktop colour and then its image. The result is converted to BGRX,
// uploaded into a new pixmap and cached under the layout's key, so apply_root_background can
// install it again later.
Result<x::Pixmap> Wm::compose_root_background(std::span<const BackgroundRegion> regions) {
    std::vector<Rect> areas;
    for (const BackgroundRegion& r : regions) areas.push_back(r.area);
    // The canvas is sized from all monitor areas together, since one root pixmap backs every
    // monitor.
    const auto [width, height] = background_canvas_size(areas);
    auto canvas = render::Canvas::create(width, height);
    if (!canvas) return fail("background canvas alloc failed");
    render::fill_rect(*canvas, {0, 0, width, height}, config.desktop_color);
    for (const BackgroundRegion& r : regions)
        if (r.image) draw_region(*canvas, r);
    const std::vector<uint8_t> pixels = render::to_bgrx(std::move(canvas->rgba));

    auto id = conn->generate_id();
    if (!id) return fail(id.error());
    if (auto r = conn->create_pixmap(depth, *id, root, width, height); !r) return fail(r.error());
    const uint32_t rows = background_band_rows(width);
    // Four bytes per pixel after to_bgrx.
    const size_t row_bytes = size_t(width) * 4;
    for (uint32_t y0 = 0; y0 < height; y0 += rows) {
        // The last band takes only the rows left. With a height of 1080 and 100 rows per band, the
        // final band is 80 rows.
        const uint32_t h = std::min<uint32_t>(rows, height - y0);
        auto band = std::span(pixels).subspan(size_t(y0) * row_bytes, size_t(h) * row_bytes);
        if (auto r = conn->put_image(*id, gc, width, uint16_t(h), 0, int16_t(y0), depth, band); !r)
            return fail(r.error());
    }
    // This is reached only on a cache miss for this key, so emplace adds an entry and replaces
    // nothing.
    background_pixmaps.emplace(wm::background_key(regions), *id);
    return *id;
}

void Wm::apply_root_background(std::optional<uint32_t> desktop) {
    std::vector<uint64_t> shown;
    if (desktop) {
        shown.push_back(*desktop);
    } else {
        // Set 0 is the primary and sets 1 to n are the monitor blocks, hence the inclusive bound.
        for (size_t set = 0; set <= config.desktops.monitor_sets.size(); ++set)
            if (set < set_present.size() && set_present[set]) shown.push_back(current_of(*this, set));
    }
    auto commands = background_commands(shown, config.desktops.backgrounds);
    for (const std::string& command : commands) spawn(command);
    // A single-desktop switch whose desktop has command backgrounds leaves the root to those
    // commands and composes nothing.
    if (desktop && !commands.empty()) return;

    std::vector<BackgroundRegion> regions;
    bool any_image = false;
    for (const monitor::Monitor& m : monitors) {
        BackgroundRegion region{Rect{m.x, m.y, m.width, m.height}, std::nullopt};
        // Each monitor shows the desktop currently selected on its monitor set.
        const uint64_t d = current_of(*this, monitor_set_at(m.x, m.y));
        const auto& backgrounds = config.desktops.backgrounds;
        if (d < backgrounds.size() && workspace::is_png_background(backgrounds[d])) {
            region.image = backgrounds[d];
            any_image = true;
        }
        regions.push_back(std::move(region));
    }
    if (!any_image) {
        // A reset is needed only when a composed background is installed. Otherwise the root
        // already shows the plain colour.
        if (background_key)
            if (auto r = reset_root_background(); !r) log::warn(TARGET, "reset root background: {}", r.error().message);
        return;
    }
    std::string key = wm::background_key(regions);
    // The same layout is already on the root.
    if (key == background_key) return;

    auto installed = [&]() -> Result<void> {
        x::Pixmap pixmap;
        if (auto cached = background_pixmaps.find(key); cached != background_pixmaps.end()) {
            pixmap = cached->second;
        } else {
            auto made = compose_root_background(regions);
            if (!made) return fail(made.error());
            pixmap = *made;
        }
        x::WindowAttributes a;
        a.background_pixmap = pixmap;
        if (auto r = conn->change_window_attributes(root, a); !r) return r;
        // A width and height of zero clear to the window's edges, so the whole root repaints with
        // the new pixmap.
        if (auto r = conn->clear_area(false, root, 0, 0, 0, 0); !r) return r;
        // Both root-pixmap properties are set, because clients that draw pseudo-transparency read
        // them.
        for (x::Atom property : {atoms.XROOTPMAP_ID, atoms.ESETROOT_PMAP_ID})
            if (auto r = conn->change_property32(x::PropMode::Replace, root, property, x::atom::PIXMAP,
                                                 std::span(&pixmap, 1));
                !r)
                return r;
        return {};
    }();
    if (!installed) {
        log::warn(TARGET, "background: {}", installed.error().message);
        return;
    }
    // The key is recorded only after every step succeeds, so a failed install is tried again on
    // the next call.
    background_key = std::move(key);
    log::debug(TARGET, "root background composited ({} region(s))", regions.size());
}

Result<void> Wm::reset_root_background() {
    x::WindowAttributes a;
    a.background_pixel = config.desktop_color;
    if (auto r = conn->change_window_attributes(root, a); !r) return r;
    if (auto r = conn->clear_area(false, root, 0, 0, 0, 0); !r) return r;
    // Forgetting the key lets the next image layout be installed even if it matches the one
    // before. The cached pixmaps are kept.
    background_key.reset();
    return {};
}

}  // namespace halvane::wm
