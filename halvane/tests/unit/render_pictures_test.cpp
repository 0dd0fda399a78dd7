// Writes PNG pictures of every painter so a person can look at them: a title
// bar with several tabs and icons, a menu with icons and a highlighted row, the
// pager and the banner. Set HALVANE_PICTURES_DIR to keep them; otherwise they go
// to a temporary directory that is removed afterwards.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <unistd.h>
#include <filesystem>
#include <string>
#include <vector>

#include <cairo.h>
#include <gtest/gtest.h>

#include "render/renderer.h"

namespace fs = std::filesystem;
using namespace halvane;
using namespace halvane::render;

namespace {

// BGRX bytes are cairo's RGB24 on a little-endian machine.
void write_png(const std::vector<uint8_t>& bgrx, int w, int h, const fs::path& path) {
    // The size must be exactly four bytes per pixel; a failed ASSERT returns from this helper
    // early, so no PNG is written for a short buffer.
    ASSERT_EQ(bgrx.size(), size_t(w) * h * 4);
    // An RGB24 surface ignores the fourth byte of each pixel, so the X byte of BGRX needs no
    // clearing.
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    unsigned char* data = cairo_image_surface_get_data(s);
    int stride = cairo_image_surface_get_stride(s);
    // Cairo may pad each row past w * 4 bytes, so rows are copied one at a time at the surface's
    // stride (a 900-wide bar copies 3600 bytes per row).
    for (int y = 0; y < h; ++y) std::memcpy(data + y * stride, bgrx.data() + size_t(y) * w * 4, size_t(w) * 4);
    // Cairo must be told that its pixel data was written directly, or the PNG writer may not see
    // the copied rows.
    cairo_surface_mark_dirty(s);
    ASSERT_EQ(cairo_surface_write_to_png(s, path.c_str()), CAIRO_STATUS_SUCCESS);
    cairo_surface_destroy(s);
}

// A round icon in _NET_WM_ICON form: a disc of the colour with a soft edge.
std::vector<uint32_t> disc_icon(uint32_t size, uint32_t rgb) {
    // The first two entries are width and height, as _NET_WM_ICON lays them out, followed by one
    // ARGB word per pixel, row by row.
    std::vector<uint32_t> v{size, size};
    float r = size / 2.0f;
    for (uint32_t y = 0; y < size; ++y)
        for (uint32_t x = 0; x < size; ++x) {
            // Alpha is the distance from the pixel centre inward to the rim, clamped to 0..1, so
            // only the outermost pixel ring is partly transparent: for size 32, pixel (0, 15) is
            // about 15.51 from the centre, giving alpha near 0.49, about 125.
            float d = std::hypot(x + 0.5f - r, y + 0.5f - r);
            float a = std::clamp(r - d, 0.0f, 1.0f);
            // Alpha goes in the top byte and the colour is ORed below it, so rgb must keep its top
            // byte zero.
            v.push_back(uint32_t(a * 255) << 24 | rgb);
        }
    return v;
}

// A 28 by 28 image with a filled circle of radius 12 on a transparent ground, used as a button
// image; the write status is not checked here.
void write_button_png(const fs::path& path, double r, double g, double b) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 28, 28);
    cairo_t* cr = cairo_create(s);
    cairo_arc(cr, 14, 14, 12, 0, 2 * M_PI);
    cairo_set_source_rgb(cr, r, g, b);
    cairo_fill(cr);
    cairo_destroy(cr);
    cairo_surface_write_to_png(s, path.c_str());
    cairo_surface_destroy(s);
}

}  // namespace

TEST(RenderPictures, WritesEveryPainter) {
    const char* keep = std::getenv("HALVANE_PICTURES_DIR");
    // Without the variable, the directory name carries the process id so that parallel runs do not
    // share files.
    fs::path dir = keep ? fs::path(keep) : fs::temp_directory_path() / ("halvane-pictures-" + std::to_string(getpid()));
    fs::create_directories(dir);
    Renderer r = Renderer::create();

    Titlebar style;
    style.bg_focused_to = 0x2a5f94;
    style.left = {ButtonKind::Menu};
    style.right = {ButtonKind::Shade, ButtonKind::Stick, ButtonKind::Minimize, ButtonKind::Maximize, ButtonKind::Close};
    style.font_size = 12;
    style.tab_min_width = 80;
    write_button_png(dir / "close.png", 0.85, 0.25, 0.2);
    // Only the first of the three image paths is set, so the close button shows this image in
    // every state.
    style.buttons[ButtonKind::Close] = {(dir / "close.png").string(), {}, {}};

    // The sources are 32, 48 and 16 pixels square, so the pictures show icons made from sources of
    // several sizes.
    auto red = icon_from_net_wm_icon(14, disc_icon(32, 0xdd3322));
    auto green = icon_from_net_wm_icon(14, disc_icon(48, 0x33bb44));
    auto blue = icon_from_net_wm_icon(14, disc_icon(16, 0x3366ee));
    ASSERT_TRUE(red && green && blue);
    std::vector<std::string> titles{"xterm: ~/src/halvane", "Mail — Inbox (3 unread messages, one flagged)",
                                    "Music", "Notes"};
    // The pointers refer to the optionals above, which must outlive the paint calls; the fourth
    // tab has no icon.
    std::vector<const Icon*> icons{&*red, &*green, &*blue, nullptr};
    // Tab 1 is active on a focused bar, with no attention and no pressed button.
    auto focused = r.paint_titlebar(900, 22, titles, icons, 1, true, false, std::nullopt, style);
    write_png(focused.pixels, 900, 22, dir / "titlebar-focused.png");
    auto unfocused = r.paint_titlebar(900, 22, titles, icons, 1, false, false, std::nullopt, style);
    write_png(unfocused.pixels, 900, 22, dir / "titlebar-unfocused.png");
    // Tab 2 is active and the attention flag is set on an unfocused bar.
    auto attention = r.paint_titlebar(900, 22, titles, icons, 2, false, true, std::nullopt, style);
    write_png(attention.pixels, 900, 22, dir / "titlebar-attention.png");

    Titlebar menu_style;
    menu_style.font_size = 13;
    // The rows cover an existing icon, a missing icon file, bold and italic flags, a flag value of
    // 16 and a label too long for 220 pixels.
    std::vector<MenuRowImage> rows{
        {"Terminal", (dir / "close.png").string(), 0},
        {"Applications", std::nullopt, kBold},
        {"Web browser with a rather long label that will not fit", std::nullopt, 16},
        {"Editor", "/nonexistent/editor.png", kItalic},
        {"Reconfigure", std::nullopt, 0},
    };
    // The image is 220 wide and one 24-pixel row per entry high, so 24 * 5 for these five rows;
    // write_png checks that size.
    auto menu = r.paint_menu(rows, 2, 220, 24, menu_style);
    write_png(menu, 220, 24 * 5, dir / "menu.png");

    std::vector<std::string> desktops{"1", "2", "web", "mail and chat"};
    auto pager = r.paint_pager(desktops, 1, 34, 22, style);
    // The pager reports its own width, so the PNG is written at pager.width rather than at a fixed
    // size.
    write_png(pager.pixels, pager.width, 22, dir / "pager.png");

    auto banner = r.paint_banner("Configuration error in ~/.config/halvane/config.toml line 3", 420, 28, 0x802020,
                                 style);
    write_png(banner, 420, 28, dir / "banner.png");

    // Only four of the six files are checked for content here.
    for (const char* f : {"titlebar-focused.png", "menu.png", "pager.png", "banner.png"})
        EXPECT_GT(fs::file_size(dir / f), 0u) << f;
    // A directory named by the variable is left in place so that the pictures can be looked at.
    if (!keep) fs::remove_all(dir);
}
