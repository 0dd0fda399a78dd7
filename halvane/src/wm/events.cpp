// Dispatch of X events: one handler method per event kind. Kinds without a
// handler are dropped.
#include <variant>

#include "log.h"
#include "wm/wm.h"

namespace halvane::wm {

namespace {
constexpr std::string_view TARGET = "halvane::wm";
template <class... F>
struct Overload : F... {
    using F::operator()...;
};
}  // namespace

Result<void> Wm::handle_event(const x::Event& ev) {
    return std::visit(
        Overload{
            [&](const x::ErrorEvent& e) { return on_error(e); },
            [&](const x::InputEvent& e) -> Result<void> {
                switch (e.kind) {
                case x::InputEvent::Kind::ButtonPress: return on_button_press(e);
                case x::InputEvent::Kind::ButtonRelease: return menu ? Result<void>{} : on_button_release(e);
                case x::InputEvent::Kind::KeyPress: return on_key_press(e);
                case x::InputEvent::Kind::Motion: return on_motion(e);
                case x::InputEvent::Kind::KeyRelease: return {};
                }
                return {};
            },
            [&](const x::CrossingEvent& e) -> Result<void> { return e.enter ? on_enter_notify(e) : Result<void>{}; },
            [&](const x::ExposeEvent& e) -> Result<void> { return e.count == 0 ? on_expose(e) : Result<void>{}; },
            [&](const x::ConfigureNotifyEvent& e) { return on_configure_notify(e); },
            [&](const x::ConfigureRequestEvent& e) { return on_configure_request(e); },
            [&](const x::MapRequestEvent& e) { return on_map_request(e); },
            [&](const x::MapNotifyEvent& e) { return on_map_notify(e); },
            [&](const x::UnmapNotifyEvent& e) { return on_unmap_notify(e); },
            [&](const x::DestroyNotifyEvent& e) { return on_destroy_notify(e); },
            [&](const x::PropertyNotifyEvent& e) { return on_property_notify(e); },
            [&](const x::ClientMessageEvent& e) { return on_client_message(e); },
            [&](const x::SelectionClearEvent& e) { return on_selection_clear(e); },
            [&](const x::RandrEvent& e) { return on_randr(e); },
            [&](const x::OtherEvent&) { return Result<void>{}; },
        },
        ev);
}

Result<void> Wm::on_error(const x::ErrorEvent& ev) {
    log::warn(TARGET, "recovered from X protocol error: {}", ev.describe());
    return {};
}

Result<void> Wm::on_selection_clear(const x::SelectionClearEvent& ev) {
    if (selection_window == 0 || ev.owner != selection_window || ev.selection != selection_atom) return {};
    log::info(TARGET, "manager selection lost to another WM; exiting");
    running = false;
    return {};
}

Result<void> Wm::on_randr(const x::RandrEvent&) { return refresh_monitors(); }

// Handlers still to be filled by the window-management and interaction code.
Result<void> Wm::on_button_press(const x::InputEvent&) { return {}; }
Result<void> Wm::on_button_release(const x::InputEvent&) { return {}; }
Result<void> Wm::on_motion(const x::InputEvent&) { return {}; }
Result<void> Wm::on_client_message(const x::ClientMessageEvent&) { return {}; }
Result<void> Wm::on_configure_notify(const x::ConfigureNotifyEvent&) { return {}; }
// A window nobody manages gets exactly what it asked for.
Result<void> Wm::on_configure_request(const x::ConfigureRequestEvent& ev) {
    x::WindowChanges ch;
    if (ev.value_mask & 0x1) ch.x = ev.x;
    if (ev.value_mask & 0x2) ch.y = ev.y;
    if (ev.value_mask & 0x4) ch.width = ev.width;
    if (ev.value_mask & 0x8) ch.height = ev.height;
    if (ev.value_mask & 0x10) ch.border_width = ev.border_width;
    if (ev.value_mask & 0x40) {
        ch.stack_mode = ev.stack_mode;
        if (ev.value_mask & 0x20) ch.sibling = ev.sibling;
    }
    return conn->configure_window(ev.window, ch);
}
Result<void> Wm::on_destroy_notify(const x::DestroyNotifyEvent&) { return {}; }
Result<void> Wm::on_enter_notify(const x::CrossingEvent&) { return {}; }
Result<void> Wm::on_expose(const x::ExposeEvent&) { return {}; }
Result<void> Wm::on_map_notify(const x::MapNotifyEvent&) { return {}; }
// Until windows are framed, a window that asks to be shown is shown as it is.
Result<void> Wm::on_map_request(const x::MapRequestEvent& ev) {
    log::debug(TARGET, "map request for window 0x{:x}", ev.window);
    return conn->map_window(ev.window);
}
Result<void> Wm::on_property_notify(const x::PropertyNotifyEvent&) { return {}; }
Result<void> Wm::on_unmap_notify(const x::UnmapNotifyEvent&) { return {}; }

}  // namespace halvane::wm
