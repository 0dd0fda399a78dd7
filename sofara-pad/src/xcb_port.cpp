// Injector::connect: the XTEST port on libxcb.
#include <fcntl.h>

#include <cstdlib>
#include <thread>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include "common/xcb_error.h"
#include "sofara-pad/src/injector.h"

namespace halvane::pad {

namespace {

class XcbPort final : public InputPort {
public:
    XcbPort(xcb_connection_t* c, xcb_window_t root) : c_(c), root_(root) {}
    ~XcbPort() override { xcb_disconnect(c_); }
    XcbPort(const XcbPort&) = delete;
    XcbPort& operator=(const XcbPort&) = delete;

    Result<void> fake_input(uint8_t type, uint8_t detail, int16_t x, int16_t y) override {
        xcb_test_fake_input(c_, type, detail, XCB_CURRENT_TIME, root_, x, y, 0);
        return broken();
    }

    Result<void> sync() override {
        if (xcb_flush(c_) <= 0) return broken_or("flush failed");
        xcb_generic_error_t* e = nullptr;
        auto* reply = xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), &e);
        std::free(reply);
        discard_errors();
        if (e) {
            uint8_t code = e->error_code;
            std::free(e);
            return fail("X error {} on GetInputFocus", code);
        }
        if (!reply) return broken_or("no reply from the X server");
        return {};
    }

    Result<void> flush() override {
        if (xcb_flush(c_) <= 0) return broken_or("flush failed");
        discard_errors();
        return {};
    }

    void pause(std::chrono::milliseconds d) override { std::this_thread::sleep_for(d); }

    // An idle connection learns of the server's end only when it reads: the
    // read finds the end of the stream and marks the connection broken.
    Result<void> check_connection() override {
        discard_errors();
        return broken();
    }

private:
    Result<void> broken() const {
        if (int e = xcb_connection_has_error(c_)) return fail("{}", connection_error_text(e));
        return {};
    }
    Result<void> broken_or(std::string_view what) const {
        if (int e = xcb_connection_has_error(c_)) return fail("{}", connection_error_text(e));
        return fail("{}", what);
    }
    // The errors the server returns for fake input are of no use to the bridge;
    // drop them so they do not pile up in the connection's queue.
    void discard_errors() {
        while (xcb_generic_event_t* ev = xcb_poll_for_event(c_)) std::free(ev);
    }

    xcb_connection_t* c_;
    xcb_window_t root_;
};

}  // namespace

Result<Injector> Injector::connect(const Config& config, bool verbose, std::ostream& err) {
    int screen = 0;
    xcb_connection_t* c = xcb_connect(nullptr, &screen);
    if (int e = xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return fail("{}", display_error_text(std::getenv("DISPLAY"), e));
    }
    int fd = xcb_get_file_descriptor(c);
    if (fd >= 0) fcntl(fd, F_SETFD, fcntl(fd, F_GETFD) | FD_CLOEXEC);
    const xcb_setup_t* setup = xcb_get_setup(c);
    xcb_window_t root = 0;
    int i = 0;
    for (auto it = xcb_setup_roots_iterator(setup); it.rem; xcb_screen_next(&it), ++i)
        if (i == screen) root = it.data->root;
    auto port = std::make_unique<XcbPort>(c, root);  // owns the connection from here on

    uint8_t min = setup->min_keycode, max = setup->max_keycode;
    xcb_generic_error_t* e = nullptr;
    auto* reply = xcb_get_keyboard_mapping_reply(
        c, xcb_get_keyboard_mapping(c, min, static_cast<uint8_t>(max - min + 1)), &e);
    if (!reply) {
        if (int ce = xcb_connection_has_error(c)) return fail("{}", connection_error_text(ce));
        uint8_t code = e ? e->error_code : 0;
        std::free(e);
        return fail("X error {} on GetKeyboardMapping", code);
    }
    std::span<const uint32_t> syms(xcb_get_keyboard_mapping_keysyms(reply),
                                   static_cast<size_t>(xcb_get_keyboard_mapping_keysyms_length(reply)));
    auto keymap = keys::Keymap::from_mapping(min, syms, reply->keysyms_per_keycode);
    std::free(reply);
    return Injector(std::move(port), resolve_bindings(config, keymap, verbose, err));
}

}  // namespace halvane::pad
