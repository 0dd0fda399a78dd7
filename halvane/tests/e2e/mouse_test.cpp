// The mouse with real clients, driven by xdotool: click to focus with the
// click passed on, title-bar drags with snapping, grip resizes with the size
// readout, resizes held to hints set after mapping, a shaded window's resize,
// the double click that shades, the close button acting on release,
// tab drags that tear off, modifier drags inside a window (never merging a
// window with the desktop of icons), clicks and drags with a lock on a
// modifier of its own, and a client's own _NET_WM_MOVERESIZE.
// Built-in style: border 2, title bar 20, grips 8.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include <xcb/xcb.h>

#include "support/record.h"
#include "support/wm_fixture.h"

namespace halvane::e2e {
namespace {

using Args = std::vector<std::string>;

std::string n(int v) { return std::to_string(v); }

class MouseTest : public WmTest {
protected:
    struct Box {
        int x = 0, y = 0, w = 0, h = 0;
        int right() const { return x + w; }
    };
    Box box(xcb_window_t w) {
        auto g = geometry_of(conn(), w);
        return g ? Box{g->x, g->y, g->width, g->height} : Box{};
    }
    // Waits until the frame's geometry settles on what `pred` wants.
    bool frame_becomes(xcb_window_t frame, const std::function<bool(const Box&)>& pred) {
        return wait_until([&] { return pred(box(frame)); });
    }
    // One xdotool run: press at `from`, move through `via`, release.
    void drag(std::pair<int, int> from, const std::vector<std::pair<int, int>>& via, const Args& before = {},
              const Args& after = {}, const std::string& button = "1") {
        Args a{"xdotool"};
        a.insert(a.end(), before.begin(), before.end());
        for (const std::string& s : {std::string("mousemove"), n(from.first), n(from.second), std::string("mousedown"),
                                     button})
            a.push_back(s);
        for (auto [px, py] : via) {
            a.insert(a.end(), {"sleep", "0.05", "mousemove", n(px), n(py)});
        }
        a.insert(a.end(), {"sleep", "0.05", "mouseup", button});
        a.insert(a.end(), after.begin(), after.end());
        auto r = x->run(a);
        ASSERT_EQ(r.status, 0) << r.err;
    }
    // A viewable override-redirect window of the manager's centred on the
    // frame: the size readout.
    std::optional<xcb_window_t> readout_over(xcb_window_t frame) {
        const Box f = box(frame);
        for (const Popup& p : shown_popups(conn()))
            if (std::abs(p.x + p.width / 2 - (f.x + f.w / 2)) <= 1 && std::abs(p.y + p.height / 2 - (f.y + f.h / 2)) <= 1)
                return p.window;
        return std::nullopt;
    }
    // The centre of the close button: the right-most, a square of the bar's
    // height less 6, centred in the bar's height, 3 px from the bar's right end.
    std::pair<int, int> close_button(xcb_window_t client, xcb_window_t frame) {
        const Box f = box(frame);
        auto extents = property_u32(conn(), client, "_NET_FRAME_EXTENTS");
        EXPECT_EQ(extents.size(), 4u);
        if (extents.size() != 4) return {0, 0};
        const int border = int(extents[0]), bar = int(extents[2]) - border;
        const int side = std::max(bar - 6, 8);
        return {f.right() - border - 3 - side / 2, f.y + border + (bar - side) / 2 + side / 2};
    }
    // A window of a client of the test's own that takes its own presses, as
    // toolkits with drawn title bars do; framed.
    std::pair<xcb_window_t, xcb_window_t> own_window(xcb_connection_t* cc, const std::string& name, int px, int py,
                                                     uint16_t width = 300, uint16_t height = 200) {
        xcb_window_t w = xcb_generate_id(cc);
        const uint32_t mask = XCB_EVENT_MASK_BUTTON_PRESS;
        xcb_create_window(cc, XCB_COPY_FROM_PARENT, w, root(), int16_t(px), int16_t(py), width, height, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
        xcb_change_property(cc, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, uint32_t(name.size()),
                            name.data());
        xcb_map_window(cc, w);
        xcb_flush(cc);
        auto framed_w = framed(name);
        EXPECT_EQ(framed_w.first, w);
        return framed_w;
    }
    // The next press the client sees, waited for.
    std::optional<xcb_button_press_event_t> next_press(xcb_connection_t* cc) {
        std::optional<xcb_button_press_event_t> press;
        wait_until([&] {
            while (xcb_generic_event_t* ev = xcb_poll_for_event(cc)) {
                if (!press && (ev->response_type & 0x7f) == XCB_BUTTON_PRESS)
                    press = *reinterpret_cast<xcb_button_press_event_t*>(ev);
                free(ev);
            }
            return press.has_value();
        });
        return press;
    }
    void send_to_root(xcb_connection_t* cc, xcb_window_t w, std::string_view type, std::array<uint32_t, 5> data) {
        xcb_client_message_event_t msg{};
        msg.response_type = XCB_CLIENT_MESSAGE;
        msg.format = 32;
        msg.window = w;
        msg.type = intern_atom(cc, type);
        std::copy(data.begin(), data.end(), msg.data.data32);
        xcb_send_event(cc, 0, root(), XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&msg));
    }
    // The client asks for a pointer move or resize by the first button, as
    // a normal application.
    void send_moveresize(xcb_connection_t* cc, xcb_window_t w, uint32_t px, uint32_t py, uint32_t direction) {
        send_to_root(cc, w, "_NET_WM_MOVERESIZE", {px, py, direction, 1, 1});
    }
    // Whether a menu is on screen over the point (menus open at the pointer).
    bool menu_at(int px, int py) {
        for (const Popup& p : shown_popups(conn()))
            if (px >= p.x && px < p.x + p.width && py >= p.y && py < p.y + p.height) return true;
        return false;
    }
};

TEST_F(MouseTest, AClickFocusesAnUnfocusedXtermAndStillReachesIt) {
    start_wm();
    const std::string report = (x->root() / "mouse-report").string();
    // xterm reports a press to the program as ESC [ M and three bytes once
    // mouse reporting is on; the shell writes what it reads to a file.
    auto [a, frame_a] = framed_xterm(
        "click-a", {"-geometry", "60x10+50+50", "-e", "sh", "-c",
                    "stty raw -echo; printf '\\033[?1000h'; dd bs=1 count=3 of=" + report + " 2>/dev/null; sleep 60"});
    auto [b, frame_b] = framed_xterm("click-b", {"-geometry", "60x10+600+50"});
    ASSERT_NE(frame_b, 0u);
    ASSERT_TRUE(wait_until([&] { return active_window() == b; })) << x->log_text();

    ASSERT_EQ(x->run({"xdotool", "mousemove", "--window", n(a), "100", "60", "click", "1"}).status, 0);
    EXPECT_TRUE(wait_until([&] { return active_window() == a; })) << x->log_text();
    EXPECT_TRUE(wait_until([&] { return read_file(report).size() == 3; }))
        << "the press was not passed on to the xterm: \"" << read_file(report) << "\"";
    EXPECT_EQ(read_file(report).substr(0, 3), "\033[M");
}

TEST_F(MouseTest, ATitleBarDragMovesTheFrameAndSnapsWithin12Pixels) {
    start_wm();
    auto [a, frame_a] = framed_xterm("still", {"-geometry", "40x10+100+100"});
    auto [b, frame_b] = framed_xterm("moved", {"-geometry", "40x10+700+500"});
    ASSERT_NE(frame_b, 0u);
    const Box fa = box(frame_a);
    struct Case {
        int gap;
        int want_x;
    };
    // The frame's left edge released 12 px right of the other's right edge
    // lands against it; 13 px stays where it was let go.
    for (Case c : {Case{13, fa.right() + 13}, Case{12, fa.right()}}) {
        std::this_thread::sleep_for(300ms);  // not a double click
        const Box fb = box(frame_b);
        const int target_x = fa.right() + c.gap, target_y = 600;
        // Held 60 px into the bar, on its only tab.
        drag({fb.x + 60, fb.y + 10}, {{fb.x + 80, fb.y + 30}, {target_x + 60, target_y + 10}});
        EXPECT_TRUE(frame_becomes(frame_b, [&](const Box& g) { return g.x == c.want_x && g.y == target_y; }))
            << "gap " << c.gap << ": frame at " << box(frame_b).x << "," << box(frame_b).y << " want " << c.want_x
            << "," << target_y << "\n"
            << x->log_text();
    }
    EXPECT_EQ(box(frame_a).x, fa.x) << "the other frame stays";
}

TEST_F(MouseTest, AMoveReleasedAtTheScreensOuterEdgeGoesToTheNextDesktop) {
    start_wm();
    auto [a, frame] = framed_xterm("edge-walker", {"-geometry", "40x10+600+300"});
    ASSERT_NE(frame, 0u);
    const Box f = box(frame);
    drag({f.x + 60, f.y + 10}, {{f.x + 200, f.y + 10}, {1279, f.y + 10}});
    EXPECT_TRUE(wait_until([&] { return property_u32(conn(), a, "_NET_WM_DESKTOP") == std::vector<uint32_t>{1}; }))
        << x->log_text();
    EXPECT_TRUE(
        wait_until([&] { return property_u32(conn(), root(), "_NET_CURRENT_DESKTOP") == std::vector<uint32_t>{1}; }));
    // The new desktop is published before its frames are shown.
    EXPECT_TRUE(wait_until([&] { return viewable(conn(), a); })) << "the window came along to the desktop shown";
}

TEST_F(MouseTest, DroppingOntoAnotherGroupMergesIt) {
    start_wm();
    auto [a, frame_a] = framed_xterm("host", {"-geometry", "40x10+100+100"});
    auto [b, frame_b] = framed_xterm("guest", {"-geometry", "40x10+600+500"});
    auto [c, frame_c] = framed_xterm("visitor", {"-geometry", "40x10+600+200"});
    ASSERT_NE(frame_c, 0u);
    const Box fa = box(frame_a), fb = box(frame_b), fc = box(frame_c);
    // A plain move released over another title bar only moves; then back.
    drag({fc.x + 60, fc.y + 10}, {{fc.x + 40, fc.y + 20}, {fa.x + 60, fa.y + 10}});
    EXPECT_TRUE(frame_becomes(frame_c, [&](const Box& g) { return g.x == fa.x && g.y == fa.y; })) << x->log_text();
    EXPECT_NE(parent_of(conn(), c), frame_a);
    std::this_thread::sleep_for(300ms);  // not a double click
    drag({fa.x + 60, fa.y + 10}, {{fa.x + 60, fa.y + 60}, {fc.x + 60, fc.y + 10}});
    ASSERT_TRUE(frame_becomes(frame_c, [&](const Box& g) { return g.x == fc.x && g.y == fc.y; })) << x->log_text();
    // With Super held at the release, the window becomes a tab there.
    drag({fb.x + 60, fb.y + 10}, {{fb.x + 40, fb.y}, {fa.x + 60, fa.y + 10}}, {"keydown", "super"},
         {"keyup", "super"});
    EXPECT_TRUE(wait_until([&] { return parent_of(conn(), b) == frame_a; })) << x->log_text();
    EXPECT_TRUE(wait_until([&] { return !exists(conn(), frame_b); }));
    // Super and button 2 drag a window onto any part of another frame.
    const Box fc2 = box(frame_c);
    const Box fa2 = box(frame_a);
    drag({fc2.x + 100, fc2.y + 60}, {{fc2.x + 80, fc2.y + 40}, {fa2.x + 100, fa2.y + 80}}, {"keydown", "super"},
         {"keyup", "super"}, "2");
    EXPECT_TRUE(wait_until([&] { return parent_of(conn(), c) == frame_a; })) << x->log_text();
}

// The desktop of icons merges with no window: a terminal dragged with Super
// and button 2 onto the bare desktop, and the bare desktop dragged so onto
// the terminal, each leave the terminal in its own frame and the icons in
// theirs, on every desktop and shown through a switch.
TEST_F(MouseTest, NoDragMergesATerminalWithTheDesktopOfIconsEitherWay) {
    start_wm();
    const std::vector<xcb_window_t> desks = desktop_of_icons();
    ASSERT_EQ(desks.size(), 1u);
    const xcb_window_t desk = desks[0];
    const xcb_window_t desk_frame = parent_of(conn(), desk).value_or(0);
    auto [t, frame_t] = framed_xterm("beside-the-icons", {"-geometry", "40x10+100+100"});
    ASSERT_NE(frame_t, 0u);
    const Box ft = box(frame_t);
    const std::pair<int, int> bare{900, 700}, on_term{ft.x + 100, ft.y + 60};
    auto switch_to = [&](uint32_t d) {
        ASSERT_EQ(x->run({"wmctrl", "-s", n(int(d))}).status, 0);
        ASSERT_TRUE(wait_until([&] { return property_u32(conn(), root(), "_NET_CURRENT_DESKTOP") == std::vector{d}; }));
        // What the switch hides is hidden by then.
        handled_by_wm(conn());
    };
    const struct {
        const char* what;
        std::pair<int, int> from, to;
    } drags[] = {
        {"the terminal dropped on the bare desktop", on_term, bare},
        {"the bare desktop dropped on the terminal", bare, on_term},
    };
    for (const auto& d : drags) {
        SCOPED_TRACE(d.what);
        drag(d.from, {{d.from.first + 20, d.from.second + 20}, d.to}, {"keydown", "super"}, {"keyup", "super"}, "2");
        handled_by_wm(conn());
        EXPECT_EQ(parent_of(conn(), t), frame_t) << x->log_text();
        EXPECT_EQ(parent_of(conn(), desk), desk_frame);
        EXPECT_EQ(property_u32(conn(), t, "_NET_WM_DESKTOP"), std::vector<uint32_t>{0});
        EXPECT_EQ(property_u32(conn(), desk, "_NET_WM_DESKTOP"), std::vector<uint32_t>{0xFFFFFFFF});
        EXPECT_TRUE(has_state(desk, "_NET_WM_STATE_STICKY"));
        ASSERT_NO_FATAL_FAILURE(switch_to(1));
        EXPECT_TRUE(viewable(conn(), desk) && viewable(conn(), desk_frame)) << "the icons went with the switch";
        EXPECT_FALSE(viewable(conn(), t)) << "the terminal came along to desktop 2";
        ASSERT_NO_FATAL_FAILURE(switch_to(0));
        EXPECT_TRUE(viewable(conn(), desk) && viewable(conn(), t));
    }
}

TEST_F(MouseTest, TheBottomRightGripResizesInWholeCellsWithTheReadout) {
    start_wm();
    auto [a, frame] = framed_xterm("grip", {"-geometry", "80x24+100+100"});
    ASSERT_NE(frame, 0u);
    const Box f0 = box(frame);
    const Box c0 = box(a);
    // Pressed in the grip and held there, the readout shows over the frame.
    ASSERT_EQ(x->run({"xdotool", "mousemove", n(f0.right() - 4), n(f0.y + f0.h - 3), "mousedown", "1", "sleep", "0.05",
                      "mousemove", n(f0.right() + 33), n(f0.y + f0.h + 41)})
                  .status,
              0);
    EXPECT_TRUE(frame_becomes(frame, [&](const Box& g) { return g.w > f0.w && g.h > f0.h; })) << x->log_text();
    EXPECT_TRUE(wait_until([&] { return readout_over(frame).has_value(); }))
        << "no readout centred on the frame\n" << x->log_text();
    ASSERT_EQ(x->run({"xdotool", "mouseup", "1"}).status, 0);
    EXPECT_TRUE(wait_until([&] { return !readout_over(frame); })) << "the release hides the readout";

    // The xterm grew by whole character cells: its size less the base is a
    // multiple of the increment its size hints give.
    auto hints = property_u32(conn(), a, "WM_NORMAL_HINTS");
    ASSERT_GE(hints.size(), 17u);
    const int inc_w = int(hints[9]), inc_h = int(hints[10]), base_w = int(hints[15]), base_h = int(hints[16]);
    ASSERT_GT(inc_w, 1);
    const Box c1 = box(a);
    EXPECT_GT(c1.w, c0.w);
    EXPECT_EQ((c1.w - base_w) % inc_w, 0) << c1.w << " base " << base_w << " inc " << inc_w;
    EXPECT_EQ((c1.h - base_h) % inc_h, 0) << c1.h << " base " << base_h << " inc " << inc_h;
    const Box f1 = box(frame);
    EXPECT_EQ(f1.x, f0.x) << "the top-left corner stays";
    EXPECT_EQ(f1.y, f0.y);
    EXPECT_EQ(f1.w - c1.w, f0.w - c0.w) << "the frame wraps the client";
}

// A Super+right-button resize as the server sees it: each new width sends
// the changed right end of the title bar, and the frame keeps the rest of
// its picture, rounded corners and all, instead of being sent whole again;
// what it shows mid-drag, grown and then narrowed, is what a whole paint
// shows, and its right border matches its left one.
TEST_F(MouseTest, AResizeDragSendsOnlyTheChangedEndOfTheTitleBar) {
    start_wm();
    auto [a, frame] = framed_xterm("resize-me", {"-geometry", "60x12+100+100"});
    ASSERT_NE(frame, 0u);
    const Box f0 = box(frame);
    auto extents = property_u32(conn(), a, "_NET_FRAME_EXTENTS");
    ASSERT_EQ(extents.size(), 4u);
    const int border = int(extents[0]), top = int(extents[2]);
    // Focused first: a focus change mid-drag would rightly send the bar whole.
    ASSERT_TRUE(wait_until([&] { return active_window() == a; }));
    // The frame's top, bar and corners, as the screen shows it.
    auto top_of = [&](const Box& f) {
        std::vector<uint8_t> out;
        auto* img = xcb_get_image_reply(conn(),
                                        xcb_get_image(conn(), XCB_IMAGE_FORMAT_Z_PIXMAP, root(), int16_t(f.x),
                                                      int16_t(f.y), uint16_t(f.w), uint16_t(top), ~0u),
                                        nullptr);
        if (img) out.assign(xcb_get_image_data(img), xcb_get_image_data(img) + xcb_get_image_data_length(img));
        free(img);
        return out;
    };
    constexpr uint8_t PUT_IMAGE = 72;
    RequestRecorder rec(x->display(), PUT_IMAGE);
    auto started = rec.start();
    ASSERT_TRUE(started) << started.error().message;
    const int px = f0.x + f0.w * 3 / 4, py = f0.y + f0.h * 3 / 4;
    Args drive{"xdotool", "mousemove", n(px), n(py), "keydown", "super", "mousedown", "3"};
    for (int i = 1; i <= 60; ++i) drive.insert(drive.end(), {"sleep", "0.02", "mousemove", n(px + 2 * i), n(py + i)});
    for (int i = 59; i >= 30; --i) drive.insert(drive.end(), {"sleep", "0.02", "mousemove", n(px + 2 * i), n(py + i)});
    auto r = x->run(drive);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(frame_becomes(frame, [&](const Box& g) { return g.w >= f0.w + 50 && g.w <= f0.w + 66; }))
        << x->log_text();
    handled_by_wm(conn());
    const Box held = box(frame);
    const auto during = top_of(held);
    // Border columns, left against right, row by row (the corners are round
    // at both ends alike).
    auto borders_match = [&](const std::vector<uint8_t>& px) {
        if (px.size() != size_t(held.w) * top * 4) return false;
        for (int y = 0; y < top; ++y)
            for (int k = 0; k < border; ++k)
                if (std::memcmp(&px[(size_t(y) * held.w + k) * 4], &px[(size_t(y) * held.w + held.w - 1 - k) * 4], 3))
                    return false;
        return true;
    };
    EXPECT_TRUE(borders_match(during)) << "the narrowed frame's right border shows no old title bar";
    ASSERT_EQ(x->run({"xdotool", "mouseup", "3", "keyup", "super"}).status, 0);
    handled_by_wm(conn());
    int whole = 0, ends = 0;
    for (const RawRequest& req : rec.stop())
        if (auto p = as_put_image(req); p && p->drawable == frame) ++(p->x <= border ? whole : ends);
    EXPECT_GE(ends, 3) << "the bar's right end is sent as the width changes";
    EXPECT_LE(whole, 2) << "whole only at the drag's first paint and after the release; ends sent: " << ends;
    ASSERT_EQ(box(frame).w, held.w);
    EXPECT_FALSE(during.empty());
    EXPECT_TRUE(during == top_of(held)) << "mid-drag the frame's top showed what its whole paint shows";
    EXPECT_TRUE(borders_match(top_of(held)));
}

// Size hints that a client sets after mapping hold the drag: a Super resize
// that shrinks the window by far stops at the minimum it asked for, the
// readout on the frame it stops at.
TEST_F(MouseTest, ASuperResizeStopsAtAMinimumSetAfterMapping) {
    start_wm();
    XcbPtr client = x->connect();
    xcb_connection_t* cc = client.get();
    auto [w, frame] = own_window(cc, "late-hints", 300, 200, 420, 540);
    ASSERT_NE(frame, 0u);
    const uint32_t hints[18] = {16, 0, 0, 0, 0, 365, 496};  // PMinSize
    xcb_change_property(cc, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32, 18, hints);
    xcb_flush(cc);
    handled_by_wm(cc);
    const Box f0 = box(frame);
    const int px = f0.x + f0.w - 40, py = f0.y + f0.h - 40;
    ASSERT_EQ(x->run({"xdotool", "mousemove", n(px), n(py), "keydown", "super", "mousedown", "3", "sleep", "0.05",
                      "mousemove", n(px - 150), n(py - 150), "sleep", "0.05", "mousemove", n(px - 300), n(py - 300)})
                  .status,
              0);
    EXPECT_TRUE(frame_becomes(frame, [&](const Box& g) { return g.w < f0.w && g.h < f0.h; })) << x->log_text();
    handled_by_wm(conn());
    EXPECT_TRUE(wait_until([&] { return readout_over(frame).has_value(); })) << "no readout centred on the frame";
    ASSERT_EQ(x->run({"xdotool", "mouseup", "3", "keyup", "super"}).status, 0);
    handled_by_wm(conn());
    const Box c = box(w);
    EXPECT_EQ(c.w, 365);
    EXPECT_EQ(c.h, 496);
}

// A resize of a shaded window unshades it first, as it starts: it ends as
// tall as it was plus what the drag added, never a blank block that still
// calls itself shaded.
TEST_F(MouseTest, AResizeOfAShadedWindowUnshadesItFirst) {
    start_wm();
    auto [a, frame] = framed_xterm("shaded-resize", {"-geometry", "60x20+200+150"});
    ASSERT_NE(frame, 0u);
    const Box f0 = box(frame), c0 = box(a);
    const auto extents = property_u32(conn(), a, "_NET_FRAME_EXTENTS");
    ASSERT_EQ(extents.size(), 4u);
    const int bar = int(extents[2]);
    ASSERT_EQ(x->run({"wmctrl", "-r", "shaded-resize", "-b", "add,shaded"}).status, 0);
    ASSERT_TRUE(frame_becomes(frame, [&](const Box& g) { return g.h == bar; })) << x->log_text();
    const int px = f0.x + f0.w / 2, py = f0.y + bar / 2;
    drag({px, py}, {{px + 60, py + 40}, {px + 120, py + 80}}, {"keydown", "super"}, {"keyup", "super"}, "3");
    EXPECT_TRUE(wait_until([&] { return !has_state(a, "_NET_WM_STATE_SHADED"); })) << x->log_text();
    EXPECT_TRUE(wait_until([&] { return viewable(conn(), a); }));
    handled_by_wm(conn());
    const auto hints = property_u32(conn(), a, "WM_NORMAL_HINTS");
    ASSERT_GE(hints.size(), 11u);
    const int inc_w = int(hints[9]), inc_h = int(hints[10]);
    const Box f1 = box(frame), c1 = box(a);
    EXPECT_GT(c1.w, c0.w + 120 - inc_w) << "as wide as it was plus the drag, in whole cells";
    EXPECT_GT(c1.h, c0.h + 80 - inc_h) << "as tall as it was plus the drag, in whole cells";
    EXPECT_EQ(f1.h - c1.h, f0.h - c0.h) << "the frame wraps the client";

    // Shaded while a resize runs, it stays one title bar tall as the pointer
    // goes on, and unshades to the height it had when it was shaded.
    const int qx = f1.x + f1.w - 40, qy = f1.y + f1.h - 40;
    ASSERT_EQ(x->run({"xdotool", "mousemove", n(qx), n(qy), "keydown", "super", "mousedown", "3", "sleep", "0.05",
                      "mousemove", n(qx + 30), n(qy + 30)})
                  .status,
              0);
    ASSERT_TRUE(frame_becomes(frame, [&](const Box& g) { return g.h > f1.h; })) << x->log_text();
    handled_by_wm(conn());
    const Box before_shade = box(frame);
    ASSERT_EQ(x->run({"wmctrl", "-r", "shaded-resize", "-b", "add,shaded"}).status, 0);
    ASSERT_TRUE(frame_becomes(frame, [&](const Box& g) { return g.h == bar; })) << x->log_text();
    ASSERT_EQ(x->run({"xdotool", "mousemove", n(qx + 90), n(qy + 90), "sleep", "0.05", "mousemove", n(qx + 120),
                      n(qy + 120), "mouseup", "3", "keyup", "super"})
                  .status,
              0);
    handled_by_wm(conn());
    EXPECT_EQ(box(frame).h, bar) << "a shaded frame is one title bar tall";
    ASSERT_EQ(x->run({"wmctrl", "-r", "shaded-resize", "-b", "remove,shaded"}).status, 0);
    EXPECT_TRUE(frame_becomes(frame, [&](const Box& g) { return g.h == before_shade.h; }))
        << "unshaded to " << box(frame).h << ", shaded at " << before_shade.h;
}

TEST_F(MouseTest, ADoubleClickOnTheTitleBarShades) {
    start_wm();
    auto [a, frame] = framed_xterm("shade-me", {"-geometry", "40x10+200+200"});
    ASSERT_NE(frame, 0u);
    const Box f = box(frame);
    ASSERT_EQ(x->run({"xdotool", "mousemove", n(f.x + 60), n(f.y + 10), "click", "--repeat", "2", "--delay", "60", "1"})
                  .status,
              0);
    EXPECT_TRUE(wait_until([&] { return has_state(a, "_NET_WM_STATE_SHADED"); })) << x->log_text();
    auto extents = property_u32(conn(), a, "_NET_FRAME_EXTENTS");
    ASSERT_EQ(extents.size(), 4u);
    EXPECT_TRUE(frame_becomes(frame, [&](const Box& g) { return g.h == int(extents[2]); }))
        << "one title bar tall: " << box(frame).h;
}

TEST_F(MouseTest, TheCloseButtonActsOnlyWhenReleasedOverIt) {
    start_wm();
    auto [a, frame] = framed_xterm("close-me", {"-geometry", "40x10+200+200"});
    ASSERT_NE(frame, 0u);
    const auto [cx, cy] = close_button(a, frame);
    drag({cx, cy}, {{cx - 80, cy + 40}});
    std::this_thread::sleep_for(300ms);
    EXPECT_TRUE(exists(conn(), a)) << "released off the button: nothing happens";
    EXPECT_TRUE(viewable(conn(), a));
    drag({cx, cy}, {{cx - 80, cy + 40}, {cx + 1, cy}});
    EXPECT_TRUE(wait_until([&] { return !exists(conn(), a); })) << "released back over it: closed\n"
                                                                     << x->log_text();
}

// A key that opens a menu in the middle of a drag ends the drag: the release
// the menu swallows acts nowhere later, and a middle-button drag on another
// window's title bar afterwards (which lowers it) moves nothing.
TEST_F(MouseTest, AMenuOpenedByAKeyMidDragEndsTheDrag) {
    write_file(x->config_dir() / "keys.toml", "[keys]\n\"Super+m\" = \"root-menu\"\n\"Super+w\" = \"window-list\"\n");
    start_wm();
    auto [a, frame_a] = framed_xterm("stays-put", {"-geometry", "40x10+100+100"});
    auto [b, frame_b] = framed_xterm("cut-short", {"-geometry", "40x10+700+400"});
    ASSERT_NE(frame_b, 0u);
    for (const char* key : {"super+m", "super+w"}) {
        std::this_thread::sleep_for(300ms);  // not a double click
        const Box fb = box(frame_b);
        const int px = fb.x + 100, py = fb.y + 60;
        ASSERT_EQ(x->run({"xdotool", "mousemove", n(fb.x + 60), n(fb.y + 10), "mousedown", "1", "sleep", "0.05",
                          "mousemove", n(fb.x + 80), n(fb.y + 30), "sleep", "0.05", "mousemove", n(px), n(py),
                          "sleep", "0.1", "key", key})
                      .status,
                  0);
        ASSERT_TRUE(wait_until([&] { return menu_at(px, py); })) << key << "\n" << x->log_text();
        ASSERT_EQ(x->run({"xdotool", "mouseup", "1", "sleep", "0.1", "key", "Escape"}).status, 0);
        EXPECT_TRUE(wait_until([&] { return !menu_at(px, py) && pointer_free(conn()) && keyboard_free(conn()); }))
            << key;
        const Box moved = box(frame_b), fa = box(frame_a);
        EXPECT_EQ(moved.x, fb.x + 40) << key;
        drag({fa.x + 60, fa.y + 10}, {{fa.x + 160, fa.y + 200}, {fa.x + 300, fa.y + 350}}, {}, {}, "2");
        std::this_thread::sleep_for(300ms);
        EXPECT_EQ(box(frame_b).x, moved.x) << key << "\n" << x->log_text();
        EXPECT_EQ(box(frame_b).y, moved.y) << key;
        EXPECT_EQ(box(frame_a).x, fa.x) << key;
        EXPECT_EQ(box(frame_a).y, fa.y) << key;
        EXPECT_TRUE(wait_until([&] { return pointer_free(conn()); })) << key;
    }
}

// Whatever hides the dragged frame while the button is held (a desktop
// switch by key or by wmctrl, a move to another desktop, a minimize) ends the
// drag: the server drops the frame's grab with it and the release comes to
// nobody. A middle-button drag on another window's title bar afterwards
// (which lowers it) moves nothing, and no grab is left.
TEST_F(MouseTest, HidingTheDraggedFrameEndsTheDrag) {
    write_file(x->config_dir() / "keys.toml",
               "[keys]\n\"Super+F2\" = \"desktop:2\"\n\"Super+2\" = \"move-to-desktop:2\"\n"
               "\"Super+n\" = \"minimize\"\n");
    start_wm();
    // Sticky, so its title bar is there to press on every desktop.
    auto [a, frame_a] = framed_xterm("pressed-later", {"-geometry", "40x10+60+60"});
    ASSERT_NE(frame_a, 0u);
    ASSERT_EQ(x->run({"wmctrl", "-i", "-r", n(a), "-b", "add,sticky"}).status, 0);
    ASSERT_TRUE(wait_until([&] { return property_u32(conn(), a, "_NET_WM_DESKTOP") == std::vector<uint32_t>{0xFFFFFFFF}; }))
        << x->log_text();
    auto current = [&] { return property_u32(conn(), root(), "_NET_CURRENT_DESKTOP"); };
    struct Case {
        const char* name;
        Args hide;  // run while the button is held
        std::function<bool(xcb_window_t)> hidden;
    };
    const Case cases[] = {
        {"a desktop switch by key", {"xdotool", "key", "super+F2"},
         [&](xcb_window_t) { return current() == std::vector<uint32_t>{1}; }},
        {"a desktop switch by wmctrl", {"wmctrl", "-s", "1"},
         [&](xcb_window_t) { return current() == std::vector<uint32_t>{1}; }},
        {"a move to another desktop", {"xdotool", "key", "super+2"},
         [&](xcb_window_t b) { return property_u32(conn(), b, "_NET_WM_DESKTOP") == std::vector<uint32_t>{1}; }},
        {"a minimize", {"xdotool", "key", "super+n"},
         [&](xcb_window_t b) { return has_state(b, "_NET_WM_STATE_HIDDEN"); }},
    };
    int i = 0;
    for (const Case& c : cases) {
        auto [b, frame_b] = framed_xterm("sent-away-" + n(i++), {"-geometry", "40x10+700+400"});
        ASSERT_NE(frame_b, 0u) << c.name;
        std::this_thread::sleep_for(300ms);  // not a double click
        const Box fb = box(frame_b);
        ASSERT_EQ(x->run({"xdotool", "mousemove", n(fb.x + 60), n(fb.y + 10), "mousedown", "1", "sleep", "0.05",
                          "mousemove", n(fb.x + 80), n(fb.y + 30), "sleep", "0.05", "mousemove", n(fb.x + 100),
                          n(fb.y + 60)})
                      .status,
                  0);
        ASSERT_TRUE(frame_becomes(frame_b, [&](const Box& g) { return g.x == fb.x + 40 && g.y == fb.y + 50; }))
            << c.name << "\n" << x->log_text();
        ASSERT_EQ(x->run(c.hide).status, 0) << c.name;
        ASSERT_TRUE(wait_until([&] { return c.hidden(b); })) << c.name << "\n" << x->log_text();
        ASSERT_TRUE(wait_until([&] { return !viewable(conn(), b); })) << c.name;
        ASSERT_EQ(x->run({"xdotool", "mouseup", "1"}).status, 0);
        const Box moved = box(frame_b), fa = box(frame_a);
        drag({fa.x + 60, fa.y + 10}, {{fa.x + 160, fa.y + 200}, {fa.x + 300, fa.y + 350}}, {}, {}, "2");
        handled_by_wm(conn());
        EXPECT_EQ(box(frame_b).x, moved.x) << c.name << "\n" << x->log_text();
        EXPECT_EQ(box(frame_b).y, moved.y) << c.name;
        EXPECT_EQ(box(frame_a).x, fa.x) << c.name;
        EXPECT_EQ(box(frame_a).y, fa.y) << c.name;
        EXPECT_TRUE(pointer_free(conn())) << c.name;
        if (current() != std::vector<uint32_t>{0}) {
            ASSERT_EQ(x->run({"wmctrl", "-s", "0"}).status, 0);
            ASSERT_TRUE(wait_until([&] { return current() == std::vector<uint32_t>{0}; })) << c.name;
        }
        ASSERT_EQ(x->run({"wmctrl", "-i", "-c", n(b)}).status, 0);
        ASSERT_TRUE(wait_until([&] { return !exists(conn(), b); })) << c.name;
    }
}

// A state asked for while the window is dragged (fullscreen or maximized by
// wmctrl, the movie key) sets the frame and ends the drag: the pointer
// moving on and letting go moves and sizes nothing.
TEST_F(MouseTest, AStateAskedForMidDragWinsOverThePointer) {
    write_file(x->config_dir() / "keys.toml", "[keys]\n\"Super+Shift+f\" = \"movie\"\n");
    start_wm();
    struct Case {
        const char* name;
        bool resize;  // from the bottom-right grip, else by the title bar
        Args ask;     // run while the button is held; ID is the window's
        const char* state;
        bool covers;  // the frame is the screen, else it is maximized
    };
    const Args fullscreen = {"wmctrl", "-i", "-r", "ID", "-b", "add,fullscreen"};
    const Case cases[] = {
        {"fullscreen during a move", false, fullscreen, "_NET_WM_STATE_FULLSCREEN", true},
        {"maximized during a move", false, {"wmctrl", "-i", "-r", "ID", "-b", "add,maximized_vert,maximized_horz"},
         "_NET_WM_STATE_MAXIMIZED_HORZ", false},
        {"the movie key during a move", false, {"xdotool", "key", "super+shift+f"}, "_NET_WM_STATE_FULLSCREEN", true},
        {"fullscreen during a resize", true, fullscreen, "_NET_WM_STATE_FULLSCREEN", true},
    };
    int i = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto [w, frame] = framed_xterm("held-" + n(i++), {"-geometry", "40x10+300+300"});
        ASSERT_NE(frame, 0u);
        std::this_thread::sleep_for(300ms);  // not a double click
        const Box f = box(frame);
        const int px = c.resize ? f.right() - 4 : f.x + 60, py = c.resize ? f.y + f.h - 3 : f.y + 10;
        ASSERT_EQ(x->run({"xdotool", "mousemove", n(px), n(py), "mousedown", "1", "sleep", "0.05", "mousemove",
                          n(px + 20), n(py + 20), "sleep", "0.05", "mousemove", n(px + 80), n(py + 50)})
                      .status,
                  0);
        ASSERT_TRUE(frame_becomes(frame, [&](const Box& g) { return c.resize ? g.w > f.w : g.x == f.x + 80; }))
            << x->log_text();
        Args ask = c.ask;
        std::replace(ask.begin(), ask.end(), std::string("ID"), n(int(w)));
        ASSERT_EQ(x->run(ask).status, 0);
        auto in_state = [&] {
            const Box g = box(frame);
            return has_state(w, c.state) && (c.covers ? g.x == 0 && g.y == 0 && g.w == 1280 && g.h == 1024
                                                      : fills_in_steps(conn(), w, frame, 0, 0, 1280, 1024));
        };
        EXPECT_TRUE(wait_until(in_state)) << x->log_text();
        ASSERT_EQ(x->run({"xdotool", "mousemove", n(px + 200), n(py + 150), "sleep", "0.05", "mousemove", n(px + 260),
                          n(py + 200), "sleep", "0.1", "mouseup", "1"})
                      .status,
                  0);
        handled_by_wm(conn());
        EXPECT_TRUE(in_state()) << box(frame).x << "," << box(frame).y << " " << box(frame).w << "x" << box(frame).h;
        EXPECT_TRUE(wait_until([&] { return pointer_free(conn()); }));
        ASSERT_EQ(x->run({"wmctrl", "-i", "-c", n(int(w))}).status, 0);
        ASSERT_TRUE(wait_until([&] { return !exists(conn(), w); }));
    }
}

// A held close button cut short by a menu: the release the menu swallowed
// never closes the window later, when a middle click lands on the same spot
// of another frame.
TEST_F(MouseTest, AHeldCloseButtonCutShortByAMenuNeverActsLater) {
    write_file(x->config_dir() / "keys.toml", "[keys]\n\"Super+m\" = \"root-menu\"\n");
    start_wm();
    auto [a, frame_a] = framed_xterm("clicked-later", {"-geometry", "40x10+100+100"});
    auto [b, frame_b] = framed_xterm("held-close", {"-geometry", "40x10+700+400"});
    ASSERT_NE(frame_b, 0u);
    const auto [bx, by] = close_button(b, frame_b);
    ASSERT_EQ(x->run({"xdotool", "mousemove", n(bx), n(by), "mousedown", "1", "sleep", "0.1", "key", "super+m"}).status,
              0);
    ASSERT_TRUE(wait_until([&] { return menu_at(bx, by); })) << x->log_text();
    ASSERT_EQ(x->run({"xdotool", "mouseup", "1", "sleep", "0.1", "key", "Escape"}).status, 0);
    EXPECT_TRUE(wait_until([&] { return !menu_at(bx, by) && pointer_free(conn()); }));
    const auto [ax, ay] = close_button(a, frame_a);
    ASSERT_EQ(x->run({"xdotool", "mousemove", n(ax), n(ay), "click", "2"}).status, 0);
    std::this_thread::sleep_for(500ms);
    EXPECT_TRUE(exists(conn(), b)) << x->log_text();
    EXPECT_TRUE(exists(conn(), a));
}

TEST_F(MouseTest, DraggingATabOutOfTheBarMakesANewFrame) {
    start_wm("auto-group = \"same-class\"\n");
    auto [a, frame] = framed_xterm("tab-one", {"-geometry", "60x10+200+200"});
    ASSERT_NE(frame, 0u);
    x->start_xterm("tab-two");
    auto b = x->wait_for_window("tab-two");
    ASSERT_TRUE(b);
    ASSERT_TRUE(wait_until([&] { return parent_of(conn(), *b) == frame && viewable(conn(), *b); }))
        << x->log_text();
    const Box f = box(frame);
    // Super and button 1 on the first tab (the left half of the bar), then
    // well below the bar: the tab leaves and its new frame follows.
    drag({f.x + 40, f.y + 10}, {{f.x + 40, f.y + 25}, {f.x + 40, f.y + 150}, {f.x + 40, f.y + 300}},
         {"keydown", "super"}, {"keyup", "super"});
    xcb_window_t torn = 0;
    EXPECT_TRUE(wait_until([&] {
        auto p = parent_of(conn(), a);
        if (!p || *p == frame || *p == root()) return false;
        torn = *p;
        return viewable(conn(), a);
    })) << x->log_text();
    EXPECT_EQ(parent_of(conn(), *b), frame) << "the other tab stays";
    auto extents = property_u32(conn(), a, "_NET_FRAME_EXTENTS");
    if (torn && extents.size() == 4) {
        // Under the pointer: held 40 px into its frame, halfway down the bar.
        const int border = int(extents[0]), bar = int(extents[2]) - border;
        EXPECT_TRUE(frame_becomes(torn, [&](const Box& g) { return g.x == f.x && g.y == f.y + 300 - border - bar / 2; }))
            << box(torn).x << "," << box(torn).y;
    }
}

TEST_F(MouseTest, SuperDragMovesFromAnywhereInTheWindow) {
    start_wm();
    auto [a, frame] = framed_xterm("super-move", {"-geometry", "40x10+200+200"});
    ASSERT_NE(frame, 0u);
    const Box f = box(frame);
    drag({f.x + 100, f.y + 80}, {{f.x + 150, f.y + 100}, {f.x + 230, f.y + 150}}, {"keydown", "super"},
         {"keyup", "super"});
    EXPECT_TRUE(frame_becomes(frame, [&](const Box& g) { return g.x == f.x + 130 && g.y == f.y + 70; }))
        << box(frame).x << "," << box(frame).y << "\n"
        << x->log_text();
}

// Scroll Lock put on a modifier of its own and on: a plain click still
// focuses an inactive window and a Super drag still moves one, as with no
// lock on. The lock is put there before the manager starts, or after it,
// when the windows' grabs are made again.
class ScrollLockMouseTest : public MouseTest, public ::testing::WithParamInterface<bool> {};

TEST_P(ScrollLockMouseTest, AScrollLockOnAModifierOfItsOwnStopsNoClickOrDrag) {
    const bool after_start = GetParam();
    auto add_scroll_lock = [&] { ASSERT_EQ(x->run({"xmodmap", "-e", "add mod3 = Scroll_Lock"}).status, 0); };
    if (!after_start) add_scroll_lock();
    start_wm();
    auto [a, frame_a] = framed_xterm("locked-a", {"-geometry", "40x10+100+100"});
    auto [b, frame_b] = framed_xterm("locked-b", {"-geometry", "40x10+600+400"});
    ASSERT_NE(frame_b, 0u);
    ASSERT_TRUE(wait_until([&] { return active_window() == b; })) << x->log_text();
    if (after_start) {
        add_scroll_lock();
        ASSERT_TRUE(x->wait_for_log("halvane", "keyboard mapping changed")) << x->log_text();
        // The line comes before the new grabs: once this returns they are made.
        handled_by_wm(conn());
    }
    ASSERT_EQ(x->run({"xdotool", "key", "Scroll_Lock"}).status, 0);
    std::unique_ptr<xcb_query_pointer_reply_t, decltype(&free)> pointer(
        xcb_query_pointer_reply(conn(), xcb_query_pointer(conn(), root()), nullptr), &free);
    ASSERT_TRUE(pointer && (pointer->mask & XCB_MOD_MASK_3)) << "Scroll Lock is not on Mod3";

    ASSERT_EQ(x->run({"xdotool", "mousemove", "--window", n(a), "100", "60", "click", "1"}).status, 0);
    EXPECT_TRUE(wait_until([&] { return active_window() == a; })) << x->log_text();

    const Box f = box(frame_b);
    drag({f.x + 100, f.y + 80}, {{f.x + 150, f.y + 100}, {f.x + 230, f.y + 150}}, {"keydown", "super"},
         {"keyup", "super"});
    EXPECT_TRUE(frame_becomes(frame_b, [&](const Box& g) { return g.x == f.x + 130 && g.y == f.y + 70; }))
        << box(frame_b).x << "," << box(frame_b).y << "\n"
        << x->log_text();
}

INSTANTIATE_TEST_SUITE_P(LockSet, ScrollLockMouseTest, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "AfterTheStart" : "BeforeTheStart"); });

// The modifier bindings are grabbed on the root: a Super click over a window
// that is not a frame still reaches that window, and the pointer is not held.
TEST_F(MouseTest, ASuperClickOutsideAnyFrameReachesTheWindowUnderIt) {
    start_wm();
    auto [a, frame] = framed_xterm("super-elsewhere", {"-geometry", "40x10+600+400"});
    ASSERT_NE(frame, 0u);
    xcb_connection_t* c = conn();
    xcb_window_t w = xcb_generate_id(c);
    const uint32_t values[] = {1, XCB_EVENT_MASK_BUTTON_PRESS};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, w, root(), 100, 100, 200, 150, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT,
                      XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
    xcb_map_window(c, w);
    xcb_flush(c);
    ASSERT_TRUE(wait_until([&] { return viewable(c, w); }));
    std::vector<uint16_t> presses;  // the state of each press the window got
    auto pressed = [&](size_t count) {
        return wait_until([&] {
            while (xcb_generic_event_t* e = xcb_poll_for_event(c)) {
                if ((e->response_type & 0x7f) == XCB_BUTTON_PRESS)
                    presses.push_back(reinterpret_cast<xcb_button_press_event_t*>(e)->state);
                free(e);
            }
            return presses.size() >= count;
        });
    };
    ASSERT_EQ(x->run({"xdotool", "mousemove", "150", "150", "keydown", "super", "click", "1", "keyup", "super"}).status, 0);
    ASSERT_TRUE(pressed(1)) << x->log_text();
    EXPECT_TRUE(presses[0] & XCB_MOD_MASK_4);
    ASSERT_EQ(x->run({"xdotool", "click", "1"}).status, 0);
    ASSERT_TRUE(pressed(2)) << "the pointer was left frozen";
    EXPECT_FALSE(presses[1] & XCB_MOD_MASK_4);
    EXPECT_EQ(active_window(), a) << "the focus stayed where it was";
}

TEST_F(MouseTest, AClientsMoveResizeRequestMovesTheFrameUntilRelease) {
    start_wm();
    XcbPtr client = x->connect();
    ASSERT_TRUE(client);
    xcb_connection_t* cc = client.get();
    auto [w, frame] = own_window(cc, "moveresize-client", 300, 300);
    ASSERT_NE(frame, 0u);
    const Box f0 = box(frame);

    ASSERT_EQ(x->run({"xdotool", "mousemove", "--window", n(w), "150", "100", "mousedown", "1"}).status, 0);
    auto press = next_press(cc);
    ASSERT_TRUE(press) << "the client never saw its press";
    xcb_ungrab_pointer(cc, XCB_CURRENT_TIME);
    send_moveresize(cc, w, uint32_t(press->root_x), uint32_t(press->root_y), 8);  // move
    xcb_flush(cc);

    // The frame follows the pointer while the button is held...
    const int px = press->root_x, py = press->root_y;
    ASSERT_EQ(x->run({"xdotool", "sleep", "0.2", "mousemove", n(px + 60), n(py + 40), "sleep", "0.05", "mousemove",
                      n(px + 120), n(py + 70)})
                  .status,
              0);
    EXPECT_TRUE(frame_becomes(frame, [&](const Box& g) { return g.x == f0.x + 120 && g.y == f0.y + 70; }))
        << box(frame).x << "," << box(frame).y << "\n"
        << x->log_text();
    // ...and stays where it was let go.
    ASSERT_EQ(x->run({"xdotool", "mouseup", "1", "sleep", "0.1", "mousemove", n(px + 300), n(py + 200)}).status, 0);
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(box(frame).x, f0.x + 120);
    EXPECT_EQ(box(frame).y, f0.y + 70);
}

// A _NET_WM_MOVERESIZE holds the pointer only while a button is held and its
// window lives. A client that sends it after a quick click has seen its
// button go up already; a direction that names no drag, or a window that is
// destroyed, must not leave the pointer grabbed either, and the click after
// it reaches the client.
TEST_F(MouseTest, AMoveResizeRequestNeverLeavesThePointerGrabbed) {
    start_wm();
    XcbPtr client = x->connect();
    ASSERT_TRUE(client);
    xcb_connection_t* cc = client.get();
    enum class Destroy { No, RightAfter, DuringTheDrag };
    struct Case {
        const char* name;
        uint32_t direction;
        bool held;    // the button still down when the message comes
        bool absurd;  // coordinates far off any screen
        Destroy destroy;
    };
    const Case cases[] = {
        {"a move after a quick click", 8, false, false, Destroy::No},
        {"a keyboard move after a quick click", 10, false, false, Destroy::No},
        {"a resize from far off screen after a quick click", 4, false, true, Destroy::No},
        {"direction 99", 99, true, false, Destroy::No},
        {"direction 0xFFFFFFFF", 0xFFFFFFFF, true, false, Destroy::No},
        {"the window destroyed right after the message", 8, true, false, Destroy::RightAfter},
        {"the window destroyed during the drag", 8, true, false, Destroy::DuringTheDrag},
    };
    int i = 0;
    for (const Case& c : cases) {
        auto [w, frame] = own_window(cc, "moveresize-" + n(i), 100 + 60 * i, 100 + 40 * i);
        ++i;
        ASSERT_NE(frame, 0u) << c.name;
        const Box f0 = box(frame);
        ASSERT_EQ(x->run({"xdotool", "mousemove", "--window", n(w), "150", "100", "mousedown", "1"}).status, 0);
        auto press = next_press(cc);
        ASSERT_TRUE(press) << c.name;
        xcb_ungrab_pointer(cc, XCB_CURRENT_TIME);
        xcb_flush(cc);
        if (!c.held) ASSERT_EQ(x->run({"xdotool", "mouseup", "1"}).status, 0);
        send_moveresize(cc, w, c.absurd ? 0x7ffffff0u : uint32_t(press->root_x),
                        c.absurd ? 0xffff8000u : uint32_t(press->root_y), c.direction);
        if (c.destroy == Destroy::RightAfter) xcb_destroy_window(cc, w);
        handled_by_wm(cc);
        if (c.destroy == Destroy::DuringTheDrag) {
            EXPECT_FALSE(pointer_free(conn())) << c.name << ": the drag holds the pointer while the button is down";
            xcb_destroy_window(cc, w);
            handled_by_wm(cc);
        }
        EXPECT_TRUE(pointer_free(conn())) << c.name << "\n" << x->log_text();
        if (c.held) ASSERT_EQ(x->run({"xdotool", "mouseup", "1"}).status, 0);
        if (c.destroy != Destroy::No) continue;
        // Nothing follows the pointer, and the next click is the client's.
        ASSERT_EQ(x->run({"xdotool", "mousemove", n(f0.x + 300), n(f0.y + 250), "sleep", "0.1", "mousemove", "--window",
                          n(w), "100", "60", "click", "1"})
                      .status,
                  0);
        EXPECT_TRUE(next_press(cc).has_value()) << c.name << ": the click after it was swallowed";
        EXPECT_EQ(box(frame).x, f0.x) << c.name;
        EXPECT_EQ(box(frame).y, f0.y) << c.name;
        xcb_destroy_window(cc, w);
        xcb_flush(cc);
    }
}

}  // namespace
}  // namespace halvane::e2e
