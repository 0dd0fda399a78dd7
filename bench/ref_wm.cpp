// A minimal window manager that sets the floor map_windows measures against:
// for every MapRequest of one batch of events it sends GetGeometry and the
// fifteen property reads a framing manager needs, then takes the replies, then
// builds frames shaped before the frame is first mapped, with the same four
// rounded corners halvane gives a frame by default, as the same rows of
// rectangles. Lists grow by appending and are written once a batch;
// one flush a batch. It draws nothing and has no policy: it is a yardstick,
// not a window manager to use.
//
//   ref_wm            (on $DISPLAY; exits when the display closes)
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <vector>

#include <unistd.h>
#include <xcb/shape.h>
#include <xcb/xcb.h>

#include "wm/model/geometry.h"

namespace {

// TITLE is the strip above the client and BORDER the margin on its other sides, so a 300x200
// client gets a 302x223 frame (300+2*1 wide, 200+22+1 high).
constexpr uint16_t TITLE = 22, BORDER = 1, RADIUS = 8;

// The first NPROPS slots of the atom table follow this order, so index i is both the name here and
// the atom read for it in each batch.
const char* const PROPS[] = {"WM_NAME", "_NET_WM_NAME", "WM_CLASS", "WM_HINTS", "WM_NORMAL_HINTS",
                             "WM_PROTOCOLS", "WM_TRANSIENT_FOR", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE",
                             "_NET_WM_DESKTOP", "_NET_WM_PID", "WM_CLIENT_MACHINE", "_MOTIF_WM_HINTS",
                             "_NET_WM_STRUT_PARTIAL", "_NET_WM_ICON_NAME"};
// Fifteen at present; it sizes Pending's cookie array and the front of the atom table.
constexpr size_t NPROPS = sizeof PROPS / sizeof *PROPS;

// One MapRequest whose replies are not yet read: keeping the cookies lets every request of a batch
// go out before any reply is awaited.
struct Pending {
    xcb_window_t win;
    xcb_get_geometry_cookie_t geom;
    xcb_get_property_cookie_t props[NPROPS];
};

// Halvane's default corners: radius 8, top and bottom rounded.
std::vector<xcb_rectangle_t> rounded(uint16_t w, uint16_t h) {
    // Each row from corner_rows becomes an xcb rectangle, since the shape request takes that type;
    // the radius first passes through corner_radius with w and h.
    std::vector<xcb_rectangle_t> out;
    for (const auto& q : halvane::wm::corner_rows(w, h, halvane::wm::corner_radius(RADIUS, w, h), true, true))
        out.push_back({q.x, q.y, q.w, q.h});
    return out;
}

}  // namespace

int main() {
    int screen_no = 0;
    // screen_no receives the default screen number, and the loop below steps through the setup
    // roots that many times to reach it.
    xcb_connection_t* c = xcb_connect(nullptr, &screen_no);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "ref_wm: cannot connect to the display\n");
        return 1;
    }
    auto it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screen_no; ++i) xcb_screen_next(&it);
    const xcb_screen_t* s = it.data;
    xcb_window_t root = s->root;

    xcb_intern_atom_cookie_t ic[NPROPS + 4];
    const char* extra[] = {"_NET_CLIENT_LIST", "_NET_CLIENT_LIST_STACKING", "_NET_SUPPORTING_WM_CHECK", "_NET_WM_PID"};
    // All intern requests are sent before any reply is read, so their round trips overlap instead
    // of running one after another.
    for (size_t i = 0; i < NPROPS; ++i) ic[i] = xcb_intern_atom(c, 0, uint16_t(strlen(PROPS[i])), PROPS[i]);
    for (size_t i = 0; i < 4; ++i) ic[NPROPS + i] = xcb_intern_atom(c, 0, uint16_t(strlen(extra[i])), extra[i]);
    xcb_atom_t atoms[NPROPS + 4];
    for (size_t i = 0; i < NPROPS + 4; ++i) {
        auto* r = xcb_intern_atom_reply(c, ic[i], nullptr);
        // A failed intern leaves atom 0 in its slot rather than stopping startup.
        atoms[i] = r ? r->atom : 0;
        free(r);
    }
    // The four extra atoms follow the property atoms, at NPROPS through NPROPS+3.
    xcb_atom_t CLIENT_LIST = atoms[NPROPS], STACKING = atoms[NPROPS + 1], CHECK = atoms[NPROPS + 2],
               PID = atoms[NPROPS + 3];

    uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    // The server lets only one client select substructure redirect on the root, so an error from
    // this checked request means another manager holds it.
    if (auto* e = xcb_request_check(c, xcb_change_window_attributes_checked(c, root, XCB_CW_EVENT_MASK, &mask))) {
        std::fprintf(stderr, "ref_wm: another window manager owns the display\n");
        free(e);
        return 1;
    }
    xcb_window_t check = xcb_generate_id(c);
    // A 1x1 input-only window placed off screen: its id goes into the root's check property and
    // its PID property holds this process id.
    xcb_create_window(c, 0, check, root, -1, -1, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY, 0, 0, nullptr);
    uint32_t pid = uint32_t(getpid());
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, check, PID, XCB_ATOM_CARDINAL, 32, 1, &pid);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, root, CHECK, XCB_ATOM_WINDOW, 32, 1, &check);
    // An empty list is written first so that later batches can append to an existing property.
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, root, CLIENT_LIST, XCB_ATOM_WINDOW, 32, 0, nullptr);
    xcb_flush(c);

    std::unordered_map<xcb_window_t, xcb_window_t> frame_of;  // client -> frame
    std::vector<xcb_window_t> order;                          // mapping order
    std::vector<xcb_window_t> appended;
    std::vector<Pending> pending;
    // Set when a framed client goes away; it makes the batch rewrite both lists from order instead
    // of appending.
    bool rewrite = false;

    for (;;) {
        // Blocks for the first event of a batch; a null return means the connection is gone, which
        // ends the loop.
        xcb_generic_event_t* ev = xcb_wait_for_event(c);
        if (!ev) break;
        // One batch: everything already queued.
        for (; ev; ev = xcb_poll_for_event(c)) {
            // The top bit marks events sent with SendEvent; masking it handles them like real
            // ones.
            switch (ev->response_type & 0x7f) {
            case XCB_MAP_REQUEST: {
                auto* m = reinterpret_cast<xcb_map_request_event_t*>(ev);
                // A client that already has a frame is simply mapped again, with no new reads or
                // frame.
                if (frame_of.count(m->window)) {
                    xcb_map_window(c, m->window);
                    break;
                }
                Pending p{m->window, xcb_get_geometry(c, m->window), {}};
                for (size_t i = 0; i < NPROPS; ++i)
                    p.props[i] = xcb_get_property(c, 0, m->window, atoms[i], XCB_ATOM_ANY, 0, 64);
                pending.push_back(p);
                break;
            }
            case XCB_CONFIGURE_REQUEST: {
                auto* r = reinterpret_cast<xcb_configure_request_event_t*>(ev);
                // Unframed windows get their request applied as asked, minus sibling and stack
                // mode; requests for framed clients are dropped.
                if (!frame_of.count(r->window)) {
                    uint32_t v[7];
                    int n = 0;
                    uint16_t m = r->value_mask & ~(XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE);
                    // Values must appear in mask-bit order, and X, Y, width, height, border width
                    // is that order, so v lines up with m.
                    if (m & XCB_CONFIG_WINDOW_X) v[n++] = uint32_t(r->x);
                    if (m & XCB_CONFIG_WINDOW_Y) v[n++] = uint32_t(r->y);
                    if (m & XCB_CONFIG_WINDOW_WIDTH) v[n++] = r->width;
                    if (m & XCB_CONFIG_WINDOW_HEIGHT) v[n++] = r->height;
                    if (m & XCB_CONFIG_WINDOW_BORDER_WIDTH) v[n++] = r->border_width;
                    xcb_configure_window(c, r->window, m, v);
                }
                break;
            }
            case XCB_UNMAP_NOTIFY:
            case XCB_DESTROY_NOTIFY: {
                xcb_window_t w = (ev->response_type & 0x7f) == XCB_DESTROY_NOTIFY
                                     ? reinterpret_cast<xcb_destroy_notify_event_t*>(ev)->window
                                     : reinterpret_cast<xcb_unmap_notify_event_t*>(ev)->window;
                auto f = frame_of.find(w);
                if (f == frame_of.end()) break;
                // Moving the client back to the root before destroying the frame keeps a
                // still-living client from going down with its frame.
                xcb_reparent_window(c, w, root, 0, 0);
                xcb_destroy_window(c, f->second);
                frame_of.erase(f);
                rewrite = true;
                break;
            }
            default:
                break;
            }
            free(ev);
        }
        // Replies come after every request of the batch is out.
        for (auto& p : pending) {
            auto* g = xcb_get_geometry_reply(c, p.geom, nullptr);
            // Property replies are collected only to complete the round trips and are freed at
            // once; their contents are never used.
            for (auto& pc : p.props) free(xcb_get_property_reply(c, pc, nullptr));
            // A window whose geometry reply is missing, such as one already destroyed, is skipped
            // and gets no frame.
            if (!g) continue;
            uint16_t fw = uint16_t(g->width + 2 * BORDER), fh = uint16_t(g->height + TITLE + BORDER);
            xcb_window_t f = xcb_generate_id(c);
            // Values follow the mask-bit order: back pixel, override redirect, event mask.
            // Override redirect keeps the frame's own map from coming back here as a MapRequest.
            uint32_t vals[] = {s->black_pixel, 1,
                               XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY |
                                   XCB_EVENT_MASK_EXPOSURE};
            xcb_create_window(c, XCB_COPY_FROM_PARENT, f, root, g->x, g->y, fw, fh, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                              s->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, vals);
            // The shape is set before the frame is first mapped, so it never appears unrounded.
            auto rects = rounded(fw, fh);
            xcb_shape_rectangles(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, XCB_CLIP_ORDERING_YX_BANDED, f, 0, 0,
                                 uint32_t(rects.size()), rects.data());
            // If this connection closes, the server reparents save-set clients back to the root
            // and maps them.
            xcb_change_save_set(c, XCB_SET_MODE_INSERT, p.win);
            xcb_reparent_window(c, p.win, f, BORDER, TITLE);
            // The client is mapped inside the still-unmapped frame, so both become visible
            // together when the frame maps.
            xcb_map_window(c, p.win);
            xcb_map_window(c, f);
            frame_of[p.win] = f;
            appended.push_back(p.win);
            free(g);
        }
        pending.clear();
        if (rewrite) {
            // Drops windows no longer in frame_of, adds this batch's new clients, then replaces
            // both root properties with the whole list.
            order.erase(std::remove_if(order.begin(), order.end(), [&](xcb_window_t w) { return !frame_of.count(w); }),
                        order.end());
            order.insert(order.end(), appended.begin(), appended.end());
            for (auto a : {CLIENT_LIST, STACKING})
                xcb_change_property(c, XCB_PROP_MODE_REPLACE, root, a, XCB_ATOM_WINDOW, 32, uint32_t(order.size()),
                                    order.data());
        } else if (!appended.empty()) {
            order.insert(order.end(), appended.begin(), appended.end());
            for (auto a : {CLIENT_LIST, STACKING})
                xcb_change_property(c, XCB_PROP_MODE_APPEND, root, a, XCB_ATOM_WINDOW, 32, uint32_t(appended.size()),
                                    appended.data());
        }
        appended.clear();
        rewrite = false;
        // A single flush sends every framing and property request of the batch together.
        xcb_flush(c);
    }
    xcb_disconnect(c);
    return 0;
}
