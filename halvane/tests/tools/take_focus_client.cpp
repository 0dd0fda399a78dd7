// A window that takes the keys only by answering WM_TAKE_FOCUS, as Java and
// other toolkits do: WM_HINTS input False, WM_PROTOCOLS listing
// WM_TAKE_FOCUS, and as the answer a SetInputFocus at the message's own time.
// Every key press it receives is written to a file as it comes, one line each
// ("key CODE"), and so is every answer once the server has handled it
// ("answered TIME", the message's time). On SIGUSR1 it sets the focus on its
// own window at CurrentTime, as Java does after a click, and notes
// "refocused" once the server has handled it: the server sends no FocusIn
// when the focus is there already, but its last focus change moves on.
//
//   take-focus-client NAME KEYS-FILE [X Y] [--busy-until FILE]
//                     [--late-take-focus | --late-delete]
//
// With --busy-until it reads no event from its map until FILE exists, as a
// program busy starting up: what the window manager sent meanwhile waits.
// A test can stop it (SIGSTOP) and continue it (SIGCONT) the same way.
// With --late-take-focus it maps listing WM_DELETE_WINDOW alone and adds
// WM_TAKE_FOCUS at its MapNotify, as Java shows a window that is not to take
// the focus; --late-delete maps listing WM_TAKE_FOCUS alone and adds
// WM_DELETE_WINDOW the same way. Either notes "protocols" once the server
// has the full list. A WM_DELETE_WINDOW is noted ("deleted") before it ends.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>

#include <poll.h>
#include <unistd.h>
#include <xcb/xcb.h>

namespace {

xcb_atom_t atom(xcb_connection_t* c, std::string_view name) {
    auto cookie = xcb_intern_atom(c, 0, uint16_t(name.size()), name.data());
    xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(c, cookie, nullptr);
    xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(r);
    return a;
}

int wake[2] = {-1, -1};

void on_usr1(int) {
    const char b = 1;
    [[maybe_unused]] auto n = write(wake[1], &b, 1);
}

void note(const std::string& file, const std::string& line) {
    if (std::FILE* f = std::fopen(file.c_str(), "a")) {
        std::fputs(line.c_str(), f);
        std::fclose(f);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: take-focus-client NAME KEYS-FILE [X Y] [--busy-until FILE]\n");
        return 2;
    }
    const std::string name = argv[1], keys = argv[2];
    int16_t x = 0, y = 0;
    std::string busy_until;
    bool late_take_focus = false, late_delete = false;
    for (int i = 3; i < argc; ++i) {
        if (std::string_view(argv[i]) == "--late-take-focus") {
            late_take_focus = true;
        } else if (std::string_view(argv[i]) == "--late-delete") {
            late_delete = true;
        } else if (std::string_view(argv[i]) == "--busy-until" && i + 1 < argc) {
            busy_until = argv[++i];
        } else if (i + 1 < argc) {
            x = int16_t(std::atoi(argv[i]));
            y = int16_t(std::atoi(argv[++i]));
        }
    }
    int screen_number = 0;
    xcb_connection_t* c = xcb_connect(nullptr, &screen_number);
    if (xcb_connection_has_error(c)) return 1;
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screen_number; ++i) xcb_screen_next(&it);
    const xcb_screen_t* screen = it.data;

    const xcb_window_t w = xcb_generate_id(c);
    const uint32_t values[] = {screen->white_pixel, XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_FOCUS_CHANGE |
                                                        XCB_EVENT_MASK_STRUCTURE_NOTIFY};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, w, screen->root, x, y, 300, 200, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, uint32_t(name.size()),
                        name.data());
    // InputHint set, input False: the keys come only through WM_TAKE_FOCUS.
    const uint32_t hints[9] = {1, 0, 0, 0, 0, 0, 0, 0, 0};
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 32, 9, hints);
    // At the place given (USPosition).
    uint32_t size_hints[18] = {};
    size_hints[0] = 1;
    size_hints[1] = uint32_t(int32_t(x));
    size_hints[2] = uint32_t(int32_t(y));
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32, 18,
                        size_hints);
    const xcb_atom_t protocols = atom(c, "WM_PROTOCOLS"), take_focus = atom(c, "WM_TAKE_FOCUS"),
                     delete_window = atom(c, "WM_DELETE_WINDOW");
    const xcb_atom_t listed[] = {take_focus, delete_window};
    bool late = late_take_focus || late_delete;
    if (late)
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, protocols, XCB_ATOM_ATOM, 32, 1,
                            late_take_focus ? &delete_window : &take_focus);
    else
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, protocols, XCB_ATOM_ATOM, 32, 2, listed);
    xcb_map_window(c, w);
    xcb_flush(c);

    if (!busy_until.empty())
        while (!std::filesystem::exists(busy_until)) std::this_thread::sleep_for(std::chrono::milliseconds(20));

    if (pipe(wake) != 0) return 1;
    std::signal(SIGUSR1, on_usr1);
    for (;;) {
        xcb_generic_event_t* ev = xcb_poll_for_event(c);
        if (!ev) {
            if (xcb_connection_has_error(c)) break;
            pollfd fds[2] = {{xcb_get_file_descriptor(c), POLLIN, 0}, {wake[0], POLLIN, 0}};
            if (poll(fds, 2, -1) < 0) continue;
            if (fds[1].revents & POLLIN) {
                char b;
                [[maybe_unused]] auto n = read(wake[0], &b, 1);
                // Later than any event already sent, so the server's last
                // focus change is newer than any time the manager has seen.
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                xcb_set_input_focus(c, XCB_INPUT_FOCUS_PARENT, w, XCB_CURRENT_TIME);
                std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
                note(keys, "refocused\n");
            }
            continue;
        }
        const uint8_t type = ev->response_type & 0x7f;
        if (type == XCB_MAP_NOTIFY && late) {
            late = false;
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, protocols, XCB_ATOM_ATOM, 32, 2, listed);
            std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
            note(keys, "protocols\n");
        } else if (type == XCB_KEY_PRESS) {
            note(keys, "key " + std::to_string(reinterpret_cast<xcb_key_press_event_t*>(ev)->detail) + "\n");
        } else if (type == XCB_CLIENT_MESSAGE) {
            auto* m = reinterpret_cast<xcb_client_message_event_t*>(ev);
            if (m->type == protocols && m->data.data32[0] == take_focus) {
                // At the message's time: the server refuses it when the
                // focus has moved on since.
                xcb_set_input_focus(c, XCB_INPUT_FOCUS_PARENT, w, m->data.data32[1]);
                // Noted once the server has handled it.
                std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
                note(keys, "answered " + std::to_string(m->data.data32[1]) + "\n");
            } else if (m->type == protocols && m->data.data32[0] == delete_window) {
                note(keys, "deleted\n");
                std::free(ev);
                break;
            }
        }
        std::free(ev);
    }
    xcb_disconnect(c);
    return 0;
}
