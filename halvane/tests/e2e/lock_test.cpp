// The window lock and synthetic keys with real clients: locking hides the
// other xterm, holds a new one, refuses a desktop switch with the banner, and
// unlocking brings everything back; a key bound to send a combination reaches
// the focused xev and leaves no modifier down.
#include <xcb/xcb.h>

#include <cstdlib>
#include <regex>

#include "support/wm_fixture.h"

namespace halvane::e2e {
namespace {

constexpr std::string_view LOCKED = "showing banner: Locked to this window — Super+Shift+l unlocks";

class LockTest : public WmTest {
protected:
    void start(std::string_view keys) {
        write_file(x->config_dir() / "keys.toml", std::string("[keys]\n") + std::string(keys));
        x->set_env("HALVANE_LOG", "debug");
        ASSERT_TRUE(x->wait_for_start(x->start_wm()));
        c = x->connect();
        ASSERT_TRUE(c);
    }
    void key(std::string_view combo) {
        auto r = x->run({"xdotool", "key", std::string(combo)});
        EXPECT_EQ(r.status, 0) << r.err;
    }
    // An xev window with this name, framed and focused; the file its keyboard
    // events go to (line-buffered, so it holds every event as it comes), or
    // an empty path when it never got the focus.
    fs::path focused_xev(const std::string& name) {
        const fs::path events = x->root() / (name + ".xev");
        x->start({"sh", "-c", "exec stdbuf -oL xev -event keyboard -name " + name + " > " + events.string()});
        auto [target, frame] = framed(name);
        const bool focused = frame && wait_until([&] { return active_window() == target; });
        EXPECT_TRUE(focused) << x->log_text();
        return focused ? events : fs::path();
    }
    // The map state xwininfo reports for a window: IsViewable, IsUnMapped...
    std::string map_state(xcb_window_t w) {
        std::string out = x->output({"xwininfo", "-id", std::to_string(w)});
        std::smatch m;
        static const std::regex state("Map State: (\\w+)");
        return std::regex_search(out, m, state) ? m[1].str() : out;
    }
    bool map_state_becomes(xcb_window_t w, std::string_view want) {
        return wait_until([&] { return map_state(w) == want; });
    }
    size_t count_in_log(std::string_view text) {
        std::string log = x->log_text();
        size_t n = 0;
        for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
        return n;
    }
    bool log_count_reaches(std::string_view text, size_t n) {
        return wait_until([&] { return count_in_log(text) >= n; });
    }
};

TEST_F(LockTest, LockHidesHoldsRefusesAndUnlockRestores) {
    start("\"Super+Shift+l\" = \"lock-window\"\n\"Super+2\" = \"desktop:2\"\n");
    auto [a, fa] = framed_xterm("lock-a");
    auto [b, fb] = framed_xterm("lock-b");
    ASSERT_NE(fa, 0u);
    ASSERT_NE(fb, 0u);
    ASSERT_EQ(x->run({"wmctrl", "-i", "-a", std::to_string(a)}).status, 0);
    ASSERT_TRUE(wait_until([&] { return active_window() == a; })) << x->log_text();

    key("super+shift+l");
    ASSERT_TRUE(x->wait_for_log("halvane", "window lock on")) << x->log_text();
    EXPECT_TRUE(map_state_becomes(fb, "IsUnMapped")) << map_state(fb);
    EXPECT_EQ(map_state(fa), "IsViewable");
    EXPECT_TRUE(x->wait_for_log("halvane", LOCKED)) << x->log_text();

    // A new xterm is managed but held out of sight.
    x->start_xterm("lock-new");
    auto held = x->wait_for_window("lock-new");
    ASSERT_TRUE(held);
    ASSERT_TRUE(x->wait_for_log("halvane", "window lock: holding new window")) << x->log_text();
    auto held_frame = parent_of(c.get(), *held);
    ASSERT_TRUE(held_frame && *held_frame != root());
    EXPECT_TRUE(map_state_becomes(*held_frame, "IsUnMapped")) << map_state(*held_frame);
    EXPECT_EQ(active_window(), a);

    // A desktop switch is refused with the banner, and the desktop stays.
    const size_t banners = count_in_log(LOCKED);
    key("super+2");
    EXPECT_TRUE(x->wait_for_log("halvane", "window lock: refused action")) << x->log_text();
    EXPECT_TRUE(log_count_reaches(LOCKED, banners + 1)) << x->log_text();
    EXPECT_EQ(property_u32(c.get(), root(), "_NET_CURRENT_DESKTOP"), std::vector<uint32_t>{0});
    EXPECT_EQ(map_state(fa), "IsViewable");

    key("super+shift+l");
    ASSERT_TRUE(x->wait_for_log("halvane", "window lock off")) << x->log_text();
    EXPECT_TRUE(map_state_becomes(fb, "IsViewable")) << map_state(fb);
    EXPECT_TRUE(map_state_becomes(*held_frame, "IsViewable")) << map_state(*held_frame);
    EXPECT_EQ(map_state(fa), "IsViewable");
    EXPECT_TRUE(wait_until([&] { return active_window() == a; })) << x->log_text();
}

// A dock application of the test's own: a withdrawn window that counts the
// button presses it receives.
struct Dock {
    XcbPtr conn;
    xcb_window_t window = 0;

    explicit Dock(const std::string& display) : conn(xcb_connect_to(display)) {
        if (!conn) return;
        xcb_connection_t* c = conn.get();
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        window = xcb_generate_id(c);
        const uint32_t values[] = {screen->white_pixel, XCB_EVENT_MASK_BUTTON_PRESS};
        xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 48, 48, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK,
                          values);
        // WM_HINTS with the state hint: initially withdrawn.
        const uint32_t hints[9] = {2, 0, 0, 0, 0, 0, 0, 0, 0};
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 32, 9, hints);
        const char cls[] = "lockdock\0LockDock";
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, sizeof cls, cls);
        xcb_map_window(c, window);
        xcb_flush(c);
    }
    // Whether a button press reaches the window within the time.
    bool pressed_within(std::chrono::milliseconds t) {
        return wait_until([&] {
            while (xcb_generic_event_t* ev = xcb_poll_for_event(conn.get())) {
                bool press = (ev->response_type & 0x7f) == XCB_BUTTON_PRESS;
                free(ev);
                if (press) return true;
            }
            return false;
        }, t, 20ms);
    }
    // The window's centre on the root.
    std::pair<int, int> centre() {
        xcb_connection_t* c = conn.get();
        xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        auto* r = xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, window, root, 24, 24), nullptr);
        std::pair<int, int> at{r ? r->dst_x : 0, r ? r->dst_y : 0};
        free(r);
        return at;
    }
};

TEST_F(LockTest, AClickOnASlitShowsTheBannerAndReachesNoDockApp) {
    write_file(x->config_dir() / "config.toml", "[[slit]]\nedge = \"bottom\"\n");
    start("\"Super+Shift+l\" = \"lock-window\"\n");
    Dock dock(x->display());
    ASSERT_TRUE(dock.conn);
    ASSERT_TRUE(wait_until([&] { return parent_of(c.get(), dock.window) != root(); }))
        << "not swallowed\n" << x->log_text();
    auto [a, fa] = framed_xterm("lock-slit");
    ASSERT_NE(fa, 0u);
    ASSERT_TRUE(wait_until([&] { return active_window() == a; })) << x->log_text();
    key("super+shift+l");
    ASSERT_TRUE(x->wait_for_log("halvane", "window lock on")) << x->log_text();
    ASSERT_TRUE(x->wait_for_log("halvane", LOCKED)) << x->log_text();

    auto [px, py] = dock.centre();
    auto click = [&] {
        auto r = x->run({"xdotool", "mousemove", std::to_string(px), std::to_string(py), "click", "1"});
        EXPECT_EQ(r.status, 0) << r.err;
    };
    const size_t banners = count_in_log(LOCKED);
    click();
    EXPECT_TRUE(log_count_reaches(LOCKED, banners + 1)) << x->log_text();
    EXPECT_FALSE(dock.pressed_within(1500ms));

    // Unlocked, the same click reaches the dock application.
    key("super+shift+l");
    ASSERT_TRUE(x->wait_for_log("halvane", "window lock off")) << x->log_text();
    click();
    EXPECT_TRUE(dock.pressed_within(wait_timeout)) << x->log_text();
}

// The modifier keys the server holds down, by key code.
std::vector<uint8_t> modifiers_down(xcb_connection_t* c) {
    std::vector<uint8_t> out;
    auto* keys = xcb_query_keymap_reply(c, xcb_query_keymap(c), nullptr);
    auto* mods = xcb_get_modifier_mapping_reply(c, xcb_get_modifier_mapping(c), nullptr);
    if (keys && mods) {
        const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(mods);
        int n = xcb_get_modifier_mapping_keycodes_length(mods);
        for (int i = 0; i < n; ++i)
            if (codes[i] != 0 && (keys->keys[codes[i] / 8] >> (codes[i] % 8) & 1)) out.push_back(codes[i]);
    }
    free(keys);
    free(mods);
    return out;
}

TEST_F(LockTest, SendDeliversControlCToTheFocusedWindow) {
    start("\"Super+c\" = \"send:Control+c\"\n");
    const fs::path events = focused_xev("send-target");
    ASSERT_FALSE(events.empty());

    // Held as a hand holds it until the combination went out: Super (the
    // binding's modifier) is lifted around it and given back.
    ASSERT_EQ(x->run({"xdotool", "keydown", "super+c"}).status, 0);
    ASSERT_TRUE(x->wait_for_log("halvane", "action: SendKeys(\"Control+c\")")) << x->log_text();
    // c pressed with Control (state 0x4) and nothing else, then Super given back.
    static const std::regex control_c(
        "KeyPress event[^\\n]*\\n[^\\n]*\\n\\s*state 0x4, keycode \\d+ \\(keysym 0x63, c\\)[\\s\\S]*"
        "KeyPress event[^\\n]*\\n[^\\n]*\\n\\s*state 0x0, keycode \\d+ \\(keysym 0xffeb, Super_L\\)");
    EXPECT_TRUE(wait_until([&] { return std::regex_search(read_file(events), control_c); }))
        << read_file(events);
    ASSERT_EQ(x->run({"xdotool", "keyup", "super+c"}).status, 0);

    EXPECT_TRUE(wait_until([&] { return modifiers_down(c.get()).empty(); }));
    // A plain key afterwards arrives unmodified.
    key("x");
    static const std::regex plain_x("KeyPress event[^\\n]*\\n[^\\n]*\\n\\s*state 0x0, keycode \\d+ \\(keysym 0x78, x\\)");
    EXPECT_TRUE(wait_until([&] { return std::regex_search(read_file(events), plain_x); }))
        << read_file(events);
}

// Typed at full speed, the binding's own modifiers go up while the sequence
// runs: whatever the order, the keyboard ends as the user left it, with no
// modifier down, and each Tab reaches xev with Shift alone.
TEST_F(LockTest, SendAtFullSpeedLeavesNoModifierDown) {
    start("\"Control+Alt+t\" = \"send:Shift+Tab\"\n");
    const fs::path events = focused_xev("send-fast");
    ASSERT_FALSE(events.empty());
    static const std::regex tab_press("KeyPress event[^\\n]*\\n[^\\n]*\\n\\s*state (0x[0-9a-f]+), keycode \\d+ "
                                      "\\(keysym 0x(ff09|fe20), ");
    for (int round = 0; round < 5; ++round) {
        ASSERT_EQ(x->run({"xdotool", "key", "--delay", "0", "--repeat", "20", "ctrl+alt+t"}).status, 0);
        EXPECT_TRUE(wait_until([&] { return modifiers_down(c.get()).empty(); }))
            << "round " << round << ": modifiers still down: " << modifiers_down(c.get()).size() << "\n"
            << x->log_text();
    }
    const std::string seen = read_file(events);
    size_t tabs = 0;
    for (std::sregex_iterator it(seen.begin(), seen.end(), tab_press), end; it != end; ++it) {
        ++tabs;
        EXPECT_EQ((*it)[1].str(), "0x1") << "a Tab with more than Shift";
    }
    EXPECT_GT(tabs, 0u) << seen;
    EXPECT_TRUE(keyboard_free(c.get()));
}

}  // namespace
}  // namespace halvane::e2e
