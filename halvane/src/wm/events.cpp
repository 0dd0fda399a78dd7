// The dispatch of X events: each kind goes to its handler, which lives in the
// file of its concern (see wm.h). Kinds without a handler are dropped.
#include <variant>

#include "wm/wm.h"

namespace halvane::wm {

namespace {
template <class... F>
struct Overload : F... {
    using F::operator()...;
};
}  // namespace

Result<void> Wm::handle_event(const x::Event& ev) {
    note_event_time(ev);
    return std::visit(
        Overload{
            [&](const x::ErrorEvent& e) { return handle_error(e); },
            [&](const x::InputEvent& e) -> Result<void> {
                // Once the user is at work, what a monitor change placed is
                // the user's: a panel that comes later no longer moves it.
                // And the screen taken over is the user's.
                if (e.kind == x::InputEvent::Kind::ButtonPress || e.kind == x::InputEvent::Kind::KeyPress) {
                    carried_places.clear();
                    taken_over = {};
                }
                switch (e.kind) {
                case x::InputEvent::Kind::ButtonPress: return handle_button_press(e);
                case x::InputEvent::Kind::ButtonRelease: return menu ? Result<void>{} : handle_button_release(e);
                case x::InputEvent::Kind::KeyPress: return handle_key_press(e);
                case x::InputEvent::Kind::Motion: return menu ? handle_menu_motion(e.root_x, e.root_y) : handle_motion(e);
                case x::InputEvent::Kind::KeyRelease: handle_key_release(e); return {};
                }
                return {};
            },
            [&](const x::CrossingEvent& e) -> Result<void> { return e.enter ? handle_enter_notify(e) : Result<void>{}; },
            [&](const x::FocusInEvent& e) { return handle_focus_in(e); },
            [&](const x::ExposeEvent& e) { return handle_expose(e); },
            [&](const x::ConfigureNotifyEvent& e) { return handle_configure_notify(e); },
            [&](const x::ConfigureRequestEvent& e) { return handle_configure_request(e); },
            [&](const x::MapRequestEvent& e) { return handle_map_request(e); },
            [&](const x::MapNotifyEvent& e) { return handle_map_notify(e); },
            [&](const x::UnmapNotifyEvent& e) { return handle_unmap_notify(e); },
            [&](const x::DestroyNotifyEvent& e) { return handle_destroy_notify(e); },
            [&](const x::ReparentNotifyEvent& e) { return handle_reparent_notify(e); },
            [&](const x::PropertyNotifyEvent& e) { return handle_property_notify(e); },
            [&](const x::ClientMessageEvent& e) { return handle_client_message(e); },
            [&](const x::SelectionClearEvent& e) { return handle_selection_clear(e); },
            [&](const x::MappingNotifyEvent& e) { return handle_mapping_notify(e); },
            [&](const x::RandrEvent& e) { return handle_randr(e); },
            [&](const x::OtherEvent&) { return Result<void>{}; },
        },
        ev);
}

}  // namespace halvane::wm
