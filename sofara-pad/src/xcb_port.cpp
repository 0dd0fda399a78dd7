// Injector::connect: the XTEST port on libxcb.
#include <fcntl.h>

#include <cstdlib>
#include <thread>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include "common/xcb_error.h"
#include "keys/x_keyboard.h"
#include "sofara-pad/src/injector.h"

namespace halvane::pad {

namespace {

class XcbPort final : public InputPort {
public:
    XcbPort(xcb_connection_t* c, xcb_window_t root) : c_(c), root_(root) {}
    // Through XKB from here on: every group of the keyboard, and its changes.
    void use_xkb() {
        xkb_ = keys::use_xkb(c_);
        if (xkb_) keys::select_keyboard_changes(c_);
    }
    Result<keys::Keymap> read_keymap() { return keys::read_keymap(c_, xkb_); }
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

    Result<keys::GroupState> group_state() override {
        if (!xkb_) return keys::GroupState{};
        return keys::read_group_state(c_);
    }

    Result<void> lock_group(uint8_t group) override {
        if (!xkb_) return {};
        keys::lock_group(c_, group);
        return broken();
    }

    Result<std::optional<keys::Keymap>> changed_keymap() override {
        discard_errors();
        if (!changed_) return std::optional<keys::Keymap>{};
        changed_ = false;
        auto map = read_keymap();
        if (!map) return std::unexpected(map.error());
        return std::optional<keys::Keymap>(std::move(*map));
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
    // drop them so they do not pile up in the connection's queue. A changed
    // keyboard is noted.
    void discard_errors() {
        while (xcb_generic_event_t* ev = xcb_poll_for_event(c_)) {
            if (keys::is_keyboard_change(c_, ev)) changed_ = true;
            std::free(ev);
        }
    }

    xcb_connection_t* c_;
    xcb_window_t root_;
    bool xkb_ = false;
    bool changed_ = false;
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
    port->use_xkb();
    auto keymap = port->read_keymap();
    if (!keymap) return std::unexpected(keymap.error());
    Bindings bindings = resolve_bindings(config, *keymap, verbose, err);
    return Injector(std::move(port), std::move(bindings), std::move(*keymap));
}

}  // namespace halvane::pad
