// Client messages from real tools: wmctrl moving and sizing a window, and a
// window asking for its frame extents before it is mapped.
#include "support/wm_fixture.h"

namespace halvane::e2e {
namespace {

class ClientMessageTest : public WmTest {};

TEST_F(ClientMessageTest, WmctrlMovesAndSizesAWindow) {
    start_wm();
    auto [w, frame] = framed_xterm("resize-me");
    ASSERT_NE(frame, 0u);
    ASSERT_EQ(x->run({"wmctrl", "-r", "resize-me", "-e", "0,100,100,400,300"}).status, 0);
    // The requested position is the frame's; the size is the client's.
    EXPECT_TRUE(wait_until([&] {
        auto f = geometry_of(conn(), frame);
        return f && f->x == 100 && f->y == 100;
    })) << x->log_text();
    EXPECT_TRUE(wait_until([&] {
        auto g = geometry_of(conn(), w);
        return g && g->width == 400 && g->height == 300;
    }));
    auto f = geometry_of(conn(), frame);
    ASSERT_TRUE(f);
    auto ext = property_u32(conn(), w, "_NET_FRAME_EXTENTS");
    ASSERT_EQ(ext.size(), 4u);
    EXPECT_EQ(f->width, 400 + ext[0] + ext[1]);
    EXPECT_EQ(f->height, 300 + ext[2] + ext[3]);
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
