// Client messages from real tools: wmctrl moving and sizing a window, a
// window held to its size hints whoever sizes it, and a window asking for its
// frame extents before it is mapped.
#include <functional>
#include <ostream>

#include "support/wm_fixture.h"

namespace halvane::e2e {
namespace {

class ClientMessageTest : public WmTest {};

TEST_F(ClientMessageTest, WmctrlMovesAndSizesAWindow) {
    start_wm();
    auto [w, frame] = framed_xterm("resize-me");
    ASSERT_NE(frame, 0u);
    ASSERT_EQ(x->run({"wmctrl", "-r", "resize-me", "-e", "0,100,100,400,300"}).status, 0);
    // The requested position is the frame's; the size is the client's, in
    // the terminal's whole cells: the most of them that fit in 400x300.
    EXPECT_TRUE(wait_until([&] {
        auto f = geometry_of(conn(), frame);
        return f && f->x == 100 && f->y == 100;
    })) << x->log_text();
    const auto hints = property_u32(conn(), w, "WM_NORMAL_HINTS");
    ASSERT_EQ(hints.size(), 18u);
    const int inc_w = int(hints[9]), inc_h = int(hints[10]), base_w = int(hints[15]), base_h = int(hints[16]);
    ASSERT_GT(inc_w, 1);
    ASSERT_GT(inc_h, 1);
    auto whole_cells = [](int v, int limit, int base, int inc) { return v <= limit && v > limit - inc && (v - base) % inc == 0; };
    EXPECT_TRUE(wait_until([&] {
        auto g = geometry_of(conn(), w);
        return g && whole_cells(g->width, 400, base_w, inc_w) && whole_cells(g->height, 300, base_h, inc_h);
    }));
    auto f = geometry_of(conn(), frame);
    auto g = geometry_of(conn(), w);
    ASSERT_TRUE(f && g);
    auto ext = property_u32(conn(), w, "_NET_FRAME_EXTENTS");
    ASSERT_EQ(ext.size(), 4u);
    EXPECT_EQ(f->width, g->width + ext[0] + ext[1]);
    EXPECT_EQ(f->height, g->height + ext[2] + ext[3]);
}

struct Box {
    int x = 0, y = 0, w = 0, h = 0;
    bool operator==(const Box&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Box& b) { return os << b.w << "x" << b.h << "+" << b.x << "+" << b.y; }

// Maps a window of the connection's own, named `name`, whose size hints
// allow widths 205 to 405 and heights 155 to 305 in steps of 10 from a base of
// 5 (PPosition, PMinSize, PMaxSize, PResizeInc, PBaseSize).
xcb_window_t map_hinted(xcb_connection_t* oc, std::string_view name) {
    xcb_window_t w = xcb_generate_id(oc);
    xcb_create_window(oc, XCB_COPY_FROM_PARENT, w, root_of(oc), 100, 100, 300, 200, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    const uint32_t hints[18] = {4 | 16 | 32 | 64 | 256, 100, 100, 300, 200, 205, 155, 405, 305, 10, 10, 0, 0, 0, 0,
                                5, 5, 0};
    xcb_change_property(oc, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32, 18, hints);
    set_name(oc, w, name);
    xcb_map_window(oc, w);
    xcb_flush(oc);
    return w;
}

// A window rule's size is held to the window's hints like any other request.
TEST_F(ClientMessageTest, AWindowRulesSizeIsHeldToTheHints) {
    start_wm("[[window-rule]]\ntitle = \"ruled\"\nwidth = 1000\nheight = 50\n");
    auto own = x->connect();
    xcb_window_t w = map_hinted(own.get(), "ruled");
    auto [client, frame] = framed("ruled");
    ASSERT_EQ(client, w);
    EXPECT_TRUE(wait_until([&] {
        auto g = geometry_of(conn(), w);
        return g && g->width == 405 && g->height == 155;
    }, 10s)) << "the rule's 1000x50 held to at most 405 wide and at least 155 tall";
}

// Widths 205 to 405 and heights 155 to 305, each in steps of 10, whether a
// pager, the client itself, maximize or fullscreen fill sizes it; only the
// cover of a movie is exactly as large as the monitor.
TEST_F(ClientMessageTest, SizeHintsHoldWhoeverSizesTheWindow) {
    write_file(x->config_dir() / "keys.toml", "[keys]\n\"Super+m\" = \"maximize\"\n\"Super+f\" = \"fill\"\n");
    start_wm();
    auto own = x->connect();
    xcb_connection_t* oc = own.get();
    xcb_window_t w = map_hinted(oc, "hinted");
    auto [client, frame] = framed("hinted");
    ASSERT_EQ(client, w);
    const auto ext = property_u32(conn(), w, "_NET_FRAME_EXTENTS");
    ASSERT_EQ(ext.size(), 4u);
    const auto wa = property_u32(conn(), root(), "_NET_WORKAREA");
    ASSERT_GE(wa.size(), 4u);
    const int l = int(ext[0]), r = int(ext[1]), t = int(ext[2]), b = int(ext[3]);
    auto framed_at = [&](int x, int y, int cw, int ch) { return Box{x, y, cw + l + r, ch + t + b}; };
    // A frame of this client size centred in the work area, undecorated or not.
    auto centred = [&](int fw, int fh) {
        return Box{int(wa[0]) + (int(wa[2]) - fw) / 2, int(wa[1]) + (int(wa[3]) - fh) / 2, fw, fh};
    };
    auto wmctrl = [&](std::vector<std::string> args) {
        return [this, args] {
            std::vector<std::string> argv{"wmctrl", "-r", "hinted"};
            argv.insert(argv.end(), args.begin(), args.end());
            auto res = x->run(argv);
            EXPECT_EQ(res.status, 0) << res.err;
        };
    };
    auto key = [&](std::string k) {
        return [this, k] { x->run({"xdotool", "key", k}); };
    };
    auto own_request = [&](uint16_t cw, uint16_t ch) {
        return [oc, w, cw, ch] {
            const uint32_t size[] = {cw, ch};
            xcb_configure_window(oc, w, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size);
            xcb_flush(oc);
        };
    };
    const Box home = framed_at(100, 100, 205, 155);
    struct Step {
        const char* name;
        std::function<void()> act;
        Box frame;
        int cw, ch;
    };
    const Step steps[] = {
        {"a pager's 900x900 meets the maximum", wmctrl({"-e", "0,100,100,900,900"}), framed_at(100, 100, 405, 305), 405, 305},
        {"a pager's 50x50 meets the minimum", wmctrl({"-e", "0,100,100,50,50"}), home, 205, 155},
        {"a pager's 333x222 is whole steps", wmctrl({"-e", "0,100,100,333,222"}), framed_at(100, 100, 325, 215), 325, 215},
        {"its own 1000x1000 meets the maximum", own_request(1000, 1000), framed_at(100, 100, 405, 305), 405, 305},
        {"its own 50x50 meets the minimum", own_request(50, 50), home, 205, 155},
        // One axis maximized, the other kept as it is.
        {"maximized vertically", wmctrl({"-b", "add,maximized_vert"}),
         Box{100, centred(0, 305 + t + b).y, 205 + l + r, 305 + t + b}, 205, 305},
        {"restored", wmctrl({"-b", "remove,maximized_vert"}), home, 205, 155},
        {"maximized horizontally", wmctrl({"-b", "add,maximized_horz"}),
         Box{centred(405 + l + r, 0).x, 100, 405 + l + r, 155 + t + b}, 405, 155},
        {"restored", wmctrl({"-b", "remove,maximized_horz"}), home, 205, 155},
        {"maximized by key", key("super+m"), centred(405 + l + r, 305 + t + b), 405, 305},
        {"the key restores what it maximized", key("super+m"), home, 205, 155},
        {"fullscreen fill", key("super+f"), centred(405, 305), 405, 305},
        {"fill left", key("super+f"), home, 205, 155},
        {"fullscreen covers the monitor exactly", wmctrl({"-b", "add,fullscreen"}), Box{0, 0, 1280, 1024}, 1280, 1024},
        {"fullscreen left", wmctrl({"-b", "remove,fullscreen"}), home, 205, 155},
    };
    // The window opens within its hints: 300x200 is 295x195.
    ASSERT_TRUE(wait_until([&] {
        auto g = geometry_of(conn(), w);
        return g && g->width == 295 && g->height == 195;
    })) << x->log_text();
    for (const auto& s : steps) {
        s.act();
        // Each step changes the frame from the one before.
        Box seen;
        EXPECT_TRUE(wait_until([&] {
            auto f = geometry_of(conn(), frame);
            auto g = geometry_of(conn(), w);
            if (!f || !g) return false;
            seen = Box{f->x, f->y, f->width, f->height};
            return seen == s.frame && g->width == s.cw && g->height == s.ch;
        }, 10s)) << s.name << ": frame " << seen << ", want " << s.frame;
    }
}

TEST_F(ClientMessageTest, FrameExtentsAreAnsweredBeforeTheWindowIsManaged) {
    start_wm("border-width = 3\n[titlebar]\nheight = 24\n");
    xcb_connection_t* c = conn();
    xcb_window_t w = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, w, root(), 0, 0, 100, 100, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_client_message_event_t ev{};
    ev.response_type = XCB_CLIENT_MESSAGE;
    ev.format = 32;
    ev.window = w;
    ev.type = intern_atom(c, "_NET_REQUEST_FRAME_EXTENTS");
    xcb_send_event(c, 0, root(), XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&ev));
    xcb_flush(c);
    // Border 3 on each side, the title bar plus the border on top, the
    // border below (the bottom grip of 8 is wider).
    EXPECT_TRUE(wait_until([&] { return property_u32(c, w, "_NET_FRAME_EXTENTS") == std::vector<uint32_t>{3, 3, 27, 8}; }))
        << x->log_text();
    EXPECT_FALSE(viewable(c, w));
}

}  // namespace
}  // namespace halvane::e2e
