// The banner and the size readout: two override-redirect windows made once at
// set-up, placed by the rules of model/banner.h and painted by the renderer.
#include "icccm.h"
#include "log.h"
#include "profile.h"
#include "wm/model/banner.h"
#include "wm/wm.h"

namespace halvane::wm {

namespace {
constexpr std::string_view TARGET = "halvane::wm::banner";

// Paints `text` over the window's whole size: the size given, else the one
// the server reports (an Expose does not say it).
Result<void> paint_label(Wm& wm, Window w, std::string_view text, uint32_t background, const config::Titlebar& style,
                         std::optional<Size> size = std::nullopt) {
    if (!size) {
        auto geo = wm.conn->get_geometry(w);
        if (!geo) return fail(Error(geo.error()));
        size = Size{geo->width, geo->height};
    }
    auto pixels = wm.renderer.paint_banner(text, size->w, size->h, background, style);
    if (pixels.empty()) return {};
    return wm.conn->put_image(w, wm.gc, size->w, size->h, 0, 0, wm.depth, pixels);
}

std::optional<banner::LabelHints> label_hints(const std::optional<icccm::SizeHints>& h) {
    if (!h) return std::nullopt;
    auto pair = [](const std::optional<icccm::SizeHints::Pair>& p) -> std::optional<SizePair> {
        if (!p) return std::nullopt;
        return SizePair{p->width, p->height};
    };
    return banner::LabelHints{pair(h->increment), pair(h->base), pair(h->min)};
}

}  // namespace

Result<void> Wm::create_banner_window() {
    auto w = create_own_window(*this, banner::BACKGROUND, x::mask::EXPOSURE);
    if (!w) return fail(w.error());
    banner_window = *w;
    return place_surface(banner_window, false);
}

Result<void> Wm::create_size_readout() {
    auto w = create_own_window(*this, config.titlebar.bg, x::mask::EXPOSURE);
    if (!w) return fail(w.error());
    readout_window = *w;
    return place_surface(readout_window, false);
}

Result<void> Wm::show_banner(std::string_view text) {
    if (banner_window == 0) return {};
    Rect r = banner::banner_rect(monitor_fallback(monitor_areas(*this)), text, config.titlebar.font_size);
    log::info(TARGET, "showing banner: {}", text);
    banner_text = std::string(text);
    x::WindowChanges place;
    place.x = r.x;
    place.y = r.y;
    place.width = r.w;
    place.height = r.h;
    if (auto res = conn->configure_window(banner_window, place); !res) return res;
    if (auto res = draw_banner(); !res) return res;
    // Above the frames since it was made; never raised over other clients.
    return conn->map_window(banner_window);
}

Result<void> Wm::show_config_warnings() {
    std::optional<std::string> warnings = config.warnings;
    for (const std::string& problem : key_problems) config::Config::warn(warnings, problem);
    std::optional<std::string> text;
    if (warnings) text = fmt::format("⚠ {}: {}", cli::profile().title, *warnings);
    // The notice comes once, and a problem must not hide it for good: it
    // goes under the warnings.
    if (notice) {
        text = text ? fmt::format("{}\n{}", *text, *notice) : *notice;
        notice.reset();
    }
    if (text) return show_banner(*text);
    if (auto r = hide_banner(); !r) return fail(r.error());
    return {};
}

Result<bool> Wm::hide_banner() {
    if (!banner_text) return false;
    banner_text.reset();
    if (auto r = conn->unmap_window(banner_window); !r) return fail(r.error());
    return true;
}

Result<void> Wm::draw_banner() {
    if (!banner_text) return {};
    // As many lines as the window has rows, from the first.
    auto geo = conn->get_geometry(banner_window);
    if (!geo) return fail(Error(geo.error()));
    return paint_label(*this, banner_window, banner::shown_lines(*banner_text, geo->height / banner::HEIGHT),
                       banner::BACKGROUND, config.titlebar, Size{geo->width, geo->height});
}

Result<void> Wm::show_size_readout(Window w, const Rect& frame) {
    if (readout_window == 0) return {};
    auto c = clients.find(w);
    if (c == clients.end()) return {};
    // A window without a group counts as framed with a border and a title bar.
    config::Decor decor{true, true};
    if (const Group* g = group_of_window(w)) decor = g->decor;
    Size client = client_area(frame.w, frame.h, frame_insets(config, decor));
    std::string label = banner::geometry_label(client.w, client.h, label_hints(c->second.size_hints));
    const config::Titlebar style = menu_style(config);
    Rect r = banner::readout_rect(frame, label, style.font_size);
    x::WindowChanges place;
    place.x = r.x;
    place.y = r.y;
    place.width = r.w;
    place.height = r.h;
    if (auto res = conn->configure_window(readout_window, place); !res) return res;
    const bool shown = readout_text.has_value();
    if (!shown)
        if (auto res = conn->map_window(readout_window); !res) return res;
    // Motion that keeps the label only moves the window; a new label is
    // painted at the size just given, without asking the server for it.
    if (shown && *readout_text == label) return {};
    readout_text = std::move(label);
    return paint_label(*this, readout_window, *readout_text, style.bg, style, Size{r.w, r.h});
}

Result<void> Wm::hide_size_readout() {
    if (!readout_text) return {};
    readout_text.reset();
    return conn->unmap_window(readout_window);
}

Result<void> Wm::draw_size_readout() {
    if (!readout_text) return {};
    const config::Titlebar style = menu_style(config);
    return paint_label(*this, readout_window, *readout_text, style.bg, style);
}

}  // namespace halvane::wm
