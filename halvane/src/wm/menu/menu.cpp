// The popup menu: opening it with its grabs, drawing it, its keys and pointer,
// closing it. Its size, place and key table are the rules of model/menu.h.
#include <algorithm>

#include "log.h"
#include "wm/wm.h"

namespace halvane::wm {

namespace {

constexpr std::string_view TARGET = "halvane::wm::menu";
constexpr uint16_t MENU_POINTER_EVENTS = x::mask::BUTTON_PRESS | x::mask::BUTTON_RELEASE | x::mask::POINTER_MOTION;

std::string_view grab_status_name(uint8_t status) {
    switch (status) {
    case x::grab_status::ALREADY_GRABBED: return "ALREADY_GRABBED";
    case x::grab_status::INVALID_TIME: return "INVALID_TIME";
    case x::grab_status::NOT_VIEWABLE: return "NOT_VIEWABLE";
    case x::grab_status::FROZEN: return "FROZEN";
    default: return "UNKNOWN";
    }
}

// Whether the keyboard is the menu's now; another client's grab refuses it.
Result<bool> grab_menu_keyboard(Wm& wm) {
    auto keyboard = wm.conn->grab_keyboard(false, wm.root, x::CURRENT_TIME, x::GrabMode::Async, x::GrabMode::Async);
    if (!keyboard && keyboard.error().kind == x::Failure::Kind::NotSent) return fail(keyboard.error());
    return keyboard && *keyboard == x::grab_status::SUCCESS;
}

// Keeps the first error of several requests that are all sent.
void keep_first(Result<void>& first, Result<void> r) {
    if (first && !r) first = std::move(r);
}

}  // namespace

Result<void> Wm::open_menu(std::vector<MenuRow> rows, std::vector<RowStyle> styles, int16_t x, int16_t y) {
    if (rows.empty() || menu_window == 0 || menu) return {};
    auto refused = lock_refuses("menu");
    if (!refused) return fail(refused.error());
    if (*refused) return {};
    // A chord or argument pending now ends here, or the key after the menu
    // would be taken for its continuation.
    if (auto r = reset_key_machine(); !r) return r;
    // So does a drag: the menu takes the pointer, and the release it swallows
    // must not act later through a drag left behind.
    if (auto r = end_drag(); !r) return r;

    // The grabs come before the rows are measured and drawn: until the
    // keyboard is ours, a key typed after the click that opened the menu (an
    // Escape for it) goes to the focused window instead.
    auto pointer = conn->grab_pointer(false, root, MENU_POINTER_EVENTS, x::GrabMode::Async, x::GrabMode::Async,
                                      x::NONE, x::NONE, x::CURRENT_TIME);
    if (!pointer || *pointer != x::grab_status::SUCCESS) {
        if (!pointer && !pointer.error().is_x_error()) return fail(pointer.error());
        if (!pointer)
            log::warn(TARGET, "menu pointer grab failed ({}); closing menu", pointer.error().message);
        else
            log::warn(TARGET, "menu pointer grab refused ({}); closing menu", grab_status_name(*pointer));
        return {};
    }
    // The focus changed first goes out before the keyboard is taken.
    if (auto r = settle_focus(); !r) return r;
    auto keyboard_grabbed = grab_menu_keyboard(*this);
    if (!keyboard_grabbed) return fail(keyboard_grabbed.error());
    if (!*keyboard_grabbed) log::warn(TARGET, "menu keyboard grab refused; menu is mouse-only");

    const config::Titlebar style = config::menu_style(config);
    const uint16_t rh = menu::row_height(style.font_size);
    const Rect monitor = menu::monitor_for(monitor_areas(*this), x, y);
    // A menu taller than its monitor shows the rows that fit and scrolls.
    const size_t shown = menu::rows_that_fit(rows.size(), rh, monitor.h);
    styles.resize(rows.size());
    uint16_t widest = 0;
    bool any_icon = false;
    for (size_t i = 0; i < rows.size(); ++i) {
        widest = std::max(widest, renderer.measure_text(rows[i].label, style, styles[i].text_flags()));
        any_icon = any_icon || rows[i].icon.has_value();
    }
    const uint16_t width =
        std::min(menu::width(widest, style.font_size, any_icon, rh), std::max<uint16_t>(monitor.w, 1));
    const uint16_t height = menu::height(shown, rh);
    const auto [mx, my] = menu::place(monitor, x, y, width, height);

    Menu m;
    m.rows = std::move(rows);
    m.styles = std::move(styles);
    m.width = width;
    m.row_height = rh;
    m.x = mx;
    m.y = my;
    m.shown = shown;
    m.keyboard_grabbed = *keyboard_grabbed;
    // Opened at the pointer, the menu starts on the row under it.
    m.highlighted = menu::row_at(m, x, y);
    menu = std::move(m);

    x::WindowChanges place;
    place.x = mx;
    place.y = my;
    place.width = width;
    place.height = height;
    if (auto r = conn->configure_window(menu_window, place); !r) return r;
    if (auto r = redraw_menu(); !r) return r;
    // On top of the manager's own windows since it was made, and under any
    // other client's that is kept above them.
    return conn->map_window(menu_window);
}

Result<std::optional<Menu>> Wm::close_menu() {
    std::optional<Menu> closed = std::exchange(menu, std::nullopt);
    if (!closed) return closed;
    // Every request goes out even when one fails: a grab must never outlive
    // the menu.
    Result<void> first = conn->unmap_window(menu_window);
    keep_first(first, conn->ungrab_pointer(x::CURRENT_TIME));
    if (closed->keyboard_grabbed) keep_first(first, conn->ungrab_keyboard(x::CURRENT_TIME));
    if (!first) return fail(first.error());
    return closed;
}

// Until then the keys reach neither the menu nor the bindings: Escape would
// go to the focused window, and a bound key would only move the highlight.
Result<void> Wm::take_menu_keyboard() {
    if (!menu || menu->keyboard_grabbed) return {};
    auto grabbed = grab_menu_keyboard(*this);
    if (!grabbed) return fail(grabbed.error());
    if (!*grabbed) return {};
    menu->keyboard_grabbed = true;
    log::debug(TARGET, "menu keyboard grab taken once it was free");
    return {};
}

// The highlighted row is always scrolled into view.
Result<void> Wm::set_menu_highlight(size_t index) {
    if (!menu) return {};
    const size_t first = menu::scroll_to(menu->first, menu->shown, menu->rows.size(), index);
    if (menu->highlighted == index && menu->first == first) return {};
    menu->highlighted = index;
    menu->first = first;
    return redraw_menu();
}

Result<void> Wm::redraw_menu() {
    if (!menu) return {};
    // Only the rows shown are painted: a long menu costs no more than a short one.
    const size_t first = std::min(menu->first, menu->rows.size());
    const size_t end = first + std::min(menu->shown, menu->rows.size() - first);
    std::vector<render::MenuRowImage> images;
    images.reserve(end - first);
    for (size_t i = first; i < end; ++i) {
        const MenuRow& r = menu->rows[i];
        uint32_t flags = i < menu->styles.size() ? menu->styles[i].text_flags() : 0;
        images.push_back({r.label, r.icon, flags});
    }
    std::optional<size_t> lit;
    if (menu->highlighted && *menu->highlighted >= first && *menu->highlighted < end) lit = *menu->highlighted - first;
    const bool icons =
        std::any_of(menu->rows.begin(), menu->rows.end(), [](const MenuRow& r) { return r.icon.has_value(); });
    const render::MenuScroll scroll{menu::hidden_above(*menu), menu::hidden_below(*menu), icons};
    auto pixels = renderer.paint_menu(images, lit, menu->width, menu->row_height, config::menu_style(config), scroll);
    if (pixels.empty()) return {};
    const uint16_t height = sat_cast<uint16_t>(sat_mul<uint64_t>(images.size(), menu->row_height));
    return conn->put_image(menu_window, gc, menu->width, height, 0, 0, depth, pixels);
}

Result<void> Wm::handle_menu_key(uint8_t keycode, uint16_t state) {
    if (!menu) return {};
    // Without a keyboard grab the key came through a passive grab of ours; the
    // chord leader and the argument key are grabbed synchronously and would
    // leave the keyboard frozen.
    const bool thaw = !menu->keyboard_grabbed;
    Result<void> r = [&]() -> Result<void> {
        // A letter is the one the key types in the active group.
        const auto outcome = menu::key(menu->rows, menu->highlighted, keymap.typed_keysym_of(keycode, state), state);
        switch (outcome.kind) {
        case menu::KeyOutcome::Kind::Nothing: return {};
        case menu::KeyOutcome::Kind::Close: {
            auto closed = close_menu();
            if (!closed) return fail(closed.error());
            return {};
        }
        case menu::KeyOutcome::Kind::Highlight: return set_menu_highlight(outcome.row);
        case menu::KeyOutcome::Kind::Activate: {
            const auto [ax, ay] = menu::key_activation_point(*menu, outcome.row);
            return activate_menu_row(outcome.row, ax, ay, true);
        }
        }
        return {};
    }();
    if (thaw) {
        auto allowed = conn->allow_events(x::Allow::AsyncKeyboard, x::CURRENT_TIME);
        if (r && !allowed) return allowed;
    }
    return r;
}

Result<void> Wm::handle_menu_motion(int16_t x, int16_t y) {
    if (!menu) return {};
    if (auto row = menu::row_at(*menu, x, y)) return set_menu_highlight(*row);
    if (!menu->highlighted) return {};
    menu->highlighted.reset();
    return redraw_menu();
}

Result<void> Wm::handle_menu_press(uint8_t button, int16_t x, int16_t y) {
    if (!menu) return {};
    // The wheel scrolls the rows under the pointer; it never picks or closes.
    if (auto steps = menu::wheel_steps(button)) {
        const size_t first = menu::scroll_wheel(menu->first, menu->shown, menu->rows.size(), *steps);
        if (first == menu->first) return {};
        menu->first = first;
        if (auto row = menu::row_at(*menu, x, y)) menu->highlighted = row;
        return redraw_menu();
    }
    // Outside the rows there is no row: the activation only closes the menu.
    return activate_menu_row(menu::row_at(*menu, x, y), x, y, false);
}

}  // namespace halvane::wm
