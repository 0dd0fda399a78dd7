// Client messages from real tools: wmctrl moving and sizing a window, and a
// maximized or fullscreen one, a window held to its size hints whoever sizes
// it, hints and an aspect ratio set after mapping, a size without a place
// that keeps the gravity's point, a size alone held to the work area, hints
// far past the screen, and a window asking for its frame extents before it is
// mapped.
#include <array>
#include <functional>
#include <optional>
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

using Hints = std::array<uint32_t, 18>;

void set_hints(xcb_connection_t* oc, xcb_window_t w, const Hints& hints) {
    xcb_change_property(oc, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32, 18,
                        hints.data());
    xcb_flush(oc);
}

// Maps a window of the connection's own, named `name`, with the size hints
// given (none when empty).
xcb_window_t map_own(xcb_connection_t* oc, std::string_view name, Box at, std::optional<Hints> hints = {}) {
    xcb_window_t w = xcb_generate_id(oc);
    xcb_create_window(oc, XCB_COPY_FROM_PARENT, w, root_of(oc), int16_t(at.x), int16_t(at.y), uint16_t(at.w),
                      uint16_t(at.h), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
    if (hints) set_hints(oc, w, *hints);
    set_name(oc, w, name);
    xcb_map_window(oc, w);
    xcb_flush(oc);
    return w;
}

// Maps a window whose size hints allow widths 205 to 405 and heights 155 to
// 305 in steps of 10 from a base of 5 (PPosition, PMinSize, PMaxSize,
// PResizeInc, PBaseSize).
xcb_window_t map_hinted(xcb_connection_t* oc, std::string_view name) {
    return map_own(oc, name, {100, 100, 300, 200},
                   Hints{4 | 16 | 32 | 64 | 256, 100, 100, 300, 200, 205, 155, 405, 305, 10, 10, 0, 0, 0, 0, 5, 5, 0});
}

// wmctrl's place and size for a maximized or fullscreen window: an axis it
// is maximized on stays filled and the other takes them; a fullscreen window
// keeps covering its monitor. The window is one that does not set its hints
// again when it is sized, so nothing but the request moves it.
TEST_F(ClientMessageTest, WmctrlLeavesAMaximizedAxisFilled) {
    start_wm();
    auto own = x->connect();
    struct Case {
        const char* name;
        const char* state;
        bool horz_free;
    };
    const Case cases[] = {
        {"max-both", "add,maximized_vert,maximized_horz", false},
        {"max-vert", "add,maximized_vert", true},
        {"full", "add,fullscreen", false},
    };
    for (const Case& cs : cases) {
        SCOPED_TRACE(cs.name);
        map_own(own.get(), cs.name, {300, 300, 300, 200});
        const xcb_window_t frame = framed(cs.name).second;
        ASSERT_NE(frame, 0u);
        auto box = [&] {
            auto g = geometry_of(conn(), frame);
            return g ? Box{g->x, g->y, g->width, g->height} : Box{};
        };
        const Box home = box();
        ASSERT_EQ(x->run({"wmctrl", "-r", cs.name, "-b", cs.state}).status, 0);
        ASSERT_TRUE(wait_until([&] { return box().h > home.h + 300; })) << box();
        const Box filled = box();
        ASSERT_EQ(x->run({"wmctrl", "-r", cs.name, "-e", "0,100,120,250,150"}).status, 0);
        if (cs.horz_free)
            EXPECT_TRUE(wait_until([&] { return box().x == 100 && box().w < home.w; })) << box();
        handled_by_wm(own.get());
        const Box now = box();
        EXPECT_EQ(std::pair(now.y, now.h), std::pair(filled.y, filled.h)) << now;
        if (!cs.horz_free) EXPECT_EQ(std::pair(now.x, now.w), std::pair(filled.x, filled.w)) << now;
    }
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
    })) << "the rule's 1000x50 held to at most 405 wide and at least 155 tall";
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
        })) << s.name << ": frame " << seen << ", want " << s.frame;
    }
}

// The client size of a window, once what was sent before is handled.
Box client_box(xcb_connection_t* c, xcb_window_t w) {
    auto g = geometry_of(c, w);
    return g ? Box{0, 0, g->width, g->height} : Box{};
}

// Toolkits set WM_NORMAL_HINTS once the window is mapped: yad's fixed size
// holds from then on against a pager and maximize (which leaves it where it
// is), its allowed actions no longer offer a resize, and a minimum that the
// window no longer meets sizes it at once.
TEST_F(ClientMessageTest, HintsSetAfterMappingHoldFromThenOn) {
    start_wm();
    auto [yad, frame] = framed_fixed_yad("fixed-yad");
    ASSERT_NE(frame, 0u);
    const Box fixed = client_box(conn(), yad);
    ASSERT_EQ(fixed, (Box{0, 0, 300, 150}));
    ASSERT_EQ(x->run({"wmctrl", "-r", "fixed-yad", "-e", "0,-1,-1,900,900"}).status, 0);
    handled_by_wm(conn());
    EXPECT_EQ(client_box(conn(), yad), fixed) << "a pager's 900x900";
    auto frame_box = [&] {
        auto f = geometry_of(conn(), frame);
        return f ? Box{f->x, f->y, f->width, f->height} : Box{};
    };
    // Away from the middle, where maximized it would go.
    ASSERT_EQ(x->run({"wmctrl", "-r", "fixed-yad", "-e", "0,100,100,-1,-1"}).status, 0);
    ASSERT_TRUE(wait_until([&] { return frame_box().x == 100 && frame_box().y == 100; }, 10s));
    const Box placed = frame_box();
    ASSERT_EQ(x->run({"wmctrl", "-r", "fixed-yad", "-b", "add,maximized_vert,maximized_horz"}).status, 0);
    handled_by_wm(conn());
    EXPECT_EQ(frame_box(), placed) << "maximized, it would only move";
    EXPECT_EQ(client_box(conn(), yad), fixed);

    // A window of 200x150 that then asks for at least 365x496 grows to it,
    // its top-left corner where it was, and keeps to it.
    auto own = x->connect();
    xcb_window_t w = map_own(own.get(), "late-minimum", {100, 100, 200, 150});
    auto [client, own_frame] = framed("late-minimum");
    ASSERT_EQ(client, w);
    auto f0 = geometry_of(conn(), own_frame);
    ASSERT_TRUE(f0);
    set_hints(own.get(), w, Hints{16, 0, 0, 0, 0, 365, 496});
    EXPECT_TRUE(wait_until([&] { return client_box(conn(), w) == Box{0, 0, 365, 496}; }))
        << client_box(conn(), w) << "\n" << x->log_text();
    auto f1 = geometry_of(conn(), own_frame);
    ASSERT_TRUE(f1);
    EXPECT_EQ(std::pair(f1->x, f1->y), std::pair(f0->x, f0->y));
    ASSERT_EQ(x->run({"wmctrl", "-r", "late-minimum", "-e", "0,-1,-1,60,60"}).status, 0);
    handled_by_wm(conn());
    EXPECT_EQ(client_box(conn(), w), (Box{0, 0, 365, 496})) << "a pager's 60x60";
}

// A movie player's aspect ratio, 4:3 above a 40 px strip of controls (its
// base size), holds whoever sizes the window; the cover of fullscreen alone
// shows it as large as the monitor.
TEST_F(ClientMessageTest, TheAspectRatioHoldsOnEveryPathButTheCover) {
    start_wm();
    auto own = x->connect();
    xcb_connection_t* oc = own.get();
    // PAspect 4/3 to 4/3 and PBaseSize 0x40.
    xcb_window_t w = map_own(oc, "movie", {100, 100, 400, 340},
                             Hints{128 | 256, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 3, 4, 3, 0, 40, 0});
    auto [client, frame] = framed("movie");
    ASSERT_EQ(client, w);
    const auto ext = property_u32(conn(), w, "_NET_FRAME_EXTENTS");
    const auto wa = property_u32(conn(), root(), "_NET_WORKAREA");
    ASSERT_EQ(ext.size(), 4u);
    ASSERT_GE(wa.size(), 4u);
    const int area_w = int(wa[2]) - int(ext[0] + ext[1]), area_h = int(wa[3]) - int(ext[2] + ext[3]);
    // 4:3 above the strip, to the pixel that whole pixels allow.
    auto in_ratio = [](const Box& b) { return std::abs(b.w * 3 - (b.h - 40) * 4) < 4; };
    auto wmctrl = [&](std::vector<std::string> args) {
        return [this, args] {
            std::vector<std::string> argv{"wmctrl", "-r", "movie"};
            argv.insert(argv.end(), args.begin(), args.end());
            EXPECT_EQ(x->run(argv).status, 0);
        };
    };
    struct Step {
        const char* name;
        std::function<void()> act;
        std::function<bool(const Box&)> want;  // of the client
    };
    const Step steps[] = {
        {"a pager's 800x400 keeps its width", wmctrl({"-e", "0,-1,-1,800,400"}),
         [](const Box& b) { return b == Box{0, 0, 800, 640}; }},
        {"its own height alone keeps that height",
         [&] {
             const uint32_t h = 340;
             xcb_configure_window(oc, w, XCB_CONFIG_WINDOW_HEIGHT, &h);
             xcb_flush(oc);
         },
         [](const Box& b) { return b == Box{0, 0, 400, 340}; }},
        {"maximized, the largest that fits the work area",
         wmctrl({"-b", "add,maximized_vert,maximized_horz"}),
         [&](const Box& b) {
             return in_ratio(b) && b.w <= area_w && b.h <= area_h && (b.w == area_w || b.h == area_h);
         }},
        {"restored", wmctrl({"-b", "remove,maximized_vert,maximized_horz"}),
         [](const Box& b) { return b == Box{0, 0, 400, 340}; }},
        {"the cover is the monitor", wmctrl({"-b", "add,fullscreen"}),
         [](const Box& b) { return b == Box{0, 0, 1280, 1024}; }},
        {"left", wmctrl({"-b", "remove,fullscreen"}), [](const Box& b) { return b == Box{0, 0, 400, 340}; }},
    };
    ASSERT_TRUE(in_ratio(client_box(conn(), w))) << client_box(conn(), w);
    for (const auto& s : steps) {
        s.act();
        EXPECT_TRUE(wait_until([&] { return s.want(client_box(conn(), w)); }))
            << s.name << ": client " << client_box(conn(), w) << "\n" << x->log_text();
    }
}

// A window that changes its size and not its place keeps the point its
// gravity names where it was, and one that grows itself stays on screen: a
// terminal at the bottom-right corner that grows itself, a pager's size with
// South-East gravity, a window at the bottom growing itself with NorthWest
// gravity, a South-gravity window's own request.
TEST_F(ClientMessageTest, ASizeWithoutAPlaceKeepsTheGravitysPoint) {
    start_wm();
    auto own = x->connect();
    xcb_connection_t* oc = own.get();
    const fs::path go = x->root() / "grow";
    struct Case {
        const char* name;
        std::function<xcb_window_t()> open;
        std::function<void(xcb_window_t)> resize;
        int halves_x, halves_y;  // the point: 0 left or top, 1 middle, 2 right or bottom
    };
    const Case cases[] = {
        {"a terminal at -0-0 growing itself",
         [&] {
             x->start({"xterm", "-T", "grow-term", "-xrm", "XTerm*allowWindowOps: true", "-geometry", "60x8-0-0", "-e",
                       "sh", "-c", "while [ ! -e '" + go.string() + "' ]; do sleep 0.05; done; printf '\\033[8;30;90t'; exec sleep 600"});
             return framed("grow-term").first;
         },
         [&](xcb_window_t) { write_file(go, ""); }, 2, 2},
        {"a pager's size with South-East gravity",
         [&] {
             map_own(oc, "pager-sized", {200, 150, 300, 200});
             return framed("pager-sized").first;
         },
         [&](xcb_window_t) { ASSERT_EQ(x->run({"wmctrl", "-r", "pager-sized", "-e", "9,-1,-1,420,330"}).status, 0); },
         2, 2},
        // gvim -geometry -0-0 names NorthWest by the time it grows itself.
        {"a window at the work area's bottom growing itself",
         [&]() -> xcb_window_t {
             map_own(oc, "bottom-grow", {100, 300, 300, 100});
             auto [w, frame] = framed("bottom-grow");
             auto f = geometry_of(conn(), frame);
             const auto wa = property_u32(conn(), root(), "_NET_WORKAREA");
             if (!f || wa.size() < 4) return 0;
             const int bottom = int(wa[1] + wa[3]);
             x->run({"wmctrl", "-r", "bottom-grow", "-e", "0,100," + std::to_string(bottom - f->height) + ",-1,-1"});
             EXPECT_TRUE(wait_until([&] {
                 auto g = geometry_of(conn(), frame);
                 return g && g->y + g->height == bottom;
             }));
             return w;
         },
         [&](xcb_window_t w) {
             const uint32_t size[] = {340, 300};
             xcb_configure_window(oc, w, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size);
             xcb_flush(oc);
         },
         0, 2},
        {"a South-gravity window's own size",
         [&] {
             // PPosition and PWinGravity South.
             map_own(oc, "south", {500, 600, 300, 200}, Hints{4 | 512, 500, 600, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 8});
             return framed("south").first;
         },
         [&](xcb_window_t w) {
             const uint32_t size[] = {160, 90};
             xcb_configure_window(oc, w, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size);
             xcb_flush(oc);
         },
         1, 2},
    };
    for (const auto& k : cases) {
        xcb_window_t w = k.open();
        ASSERT_NE(w, 0u) << k.name;
        auto frame = parent_of(conn(), w);
        ASSERT_TRUE(frame) << k.name;
        auto box = [&] {
            auto g = geometry_of(conn(), *frame);
            return g ? Box{g->x, g->y, g->width, g->height} : Box{};
        };
        auto point = [&](const Box& b) { return std::pair(b.x + b.w * k.halves_x / 2, b.y + b.h * k.halves_y / 2); };
        const Box before = box();
        k.resize(w);
        EXPECT_TRUE(wait_until([&] { return box().w != before.w && box().h != before.h; })) << k.name;
        EXPECT_EQ(point(box()), point(before)) << k.name << ": frame " << box() << ", was " << before;
    }
}

// A panel on the right leaves 0..1180: a size alone that would take a window
// past its edge or below the screen's, asked by a pager or by the window
// itself, keeps the window inside the work area.
TEST_F(ClientMessageTest, ASizeAloneKeepsTheWindowInsideTheWorkArea) {
    start_wm();
    auto own = x->connect();
    xcb_connection_t* oc = own.get();
    map_panel(oc, 1180, 0, 100, 1024, {0, 100, 0, 0, 0, 0, 0, 1023, 0, 0, 0, 0});
    ASSERT_TRUE(wait_until([&] {
        auto wa = property_u32(conn(), root(), "_NET_WORKAREA");
        return wa.size() >= 4 && std::vector<uint32_t>(wa.begin(), wa.begin() + 4) == std::vector<uint32_t>{0, 0, 1180, 1024};
    })) << x->output({"xprop", "-root", "_NET_WORKAREA"});
    struct Case {
        const char* name;
        std::function<void(xcb_window_t)> size;
    };
    const Case cases[] = {
        {"sized-by-a-pager", [&](xcb_window_t) {
             ASSERT_EQ(x->run({"wmctrl", "-r", "sized-by-a-pager", "-e", "0,-1,-1,600,400"}).status, 0);
         }},
        {"sized-by-itself", [&](xcb_window_t w) {
             const uint32_t size[] = {600, 400};
             xcb_configure_window(oc, w, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size);
             xcb_flush(oc);
         }},
    };
    for (const auto& k : cases) {
        xcb_window_t w = map_own(oc, k.name, {850, 750, 200, 150});
        auto [client, frame] = framed(k.name);
        ASSERT_EQ(client, w) << k.name;
        k.size(w);
        EXPECT_TRUE(wait_until([&] { return client_box(conn(), w) == Box{0, 0, 600, 400}; }))
            << k.name << ": client " << client_box(conn(), w);
        auto f = geometry_of(conn(), frame);
        ASSERT_TRUE(f) << k.name;
        const Box b{f->x, f->y, f->width, f->height};
        EXPECT_TRUE(b.x >= 0 && b.y >= 0 && b.x + b.w <= 1180 && b.y + b.h <= 1024) << k.name << ": frame " << b;
    }
}

// A window that asks for a minimum of 65535x65535 and then for a maximum of
// 100x100 is held within X's coordinate range and ends on the screen,
// whatever the gravity that names its fixed corner or edge; wmctrl -a shows
// it there.
TEST_F(ClientMessageTest, HintsFarPastTheScreenLeaveTheFrameOnIt) {
    start_wm();
    auto own = x->connect();
    xcb_connection_t* oc = own.get();
    struct Case {
        const char* name;
        uint32_t gravity;
    };
    const Case cases[] = {
        {"far-south-east", 9}, {"far-north-east", 3}, {"far-east", 6}, {"far-south-west", 7}, {"far-south", 8},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        // PPosition and PWinGravity, then PMinSize, then PMaxSize.
        xcb_window_t w = map_own(oc, k.name, {300, 200, 300, 200},
                                 Hints{4 | 512, 300, 200, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, k.gravity});
        auto [client, frame] = framed(k.name);
        ASSERT_EQ(client, w);
        auto box = [&, frame = frame] {
            auto g = geometry_of(conn(), frame);
            return g ? Box{g->x, g->y, g->width, g->height} : Box{};
        };
        set_hints(oc, w, Hints{16 | 512, 0, 0, 0, 0, 65535, 65535, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, k.gravity});
        ASSERT_TRUE(wait_until([&] { return box().w > 1280 && box().h > 1024; })) << box();
        EXPECT_LE(box().w, 32767) << box();
        EXPECT_LE(box().h, 32767) << box();
        set_hints(oc, w, Hints{32 | 512, 0, 0, 0, 0, 0, 0, 100, 100, 0, 0, 0, 0, 0, 0, 0, 0, k.gravity});
        ASSERT_TRUE(wait_until([&] { return client_box(conn(), w) == Box{0, 0, 100, 100}; }))
            << client_box(conn(), w);
        const Box b = box();
        EXPECT_TRUE(b.x >= 0 && b.y >= 0 && b.x + b.w <= 1280 && b.y + b.h <= 1024) << "frame " << b;
        ASSERT_EQ(x->run({"wmctrl", "-F", "-a", k.name}).status, 0);
        EXPECT_TRUE(wait_until([&] { return active_window() == w; }));
        EXPECT_TRUE(viewable(conn(), frame));
        EXPECT_EQ(box(), b);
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
