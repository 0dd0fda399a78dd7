// Clients that race the window manager, embed their windows elsewhere,
// provoke errors or flood it with property changes: what ends up framed and
// listed must be what the client last asked for, panels are followed
// whatever they are, the log stays small and a flood costs only what changed.
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include <xcb/xcb.h>

#include "log.h"
#include "support/record.h"
#include "support/wm_fixture.h"

namespace halvane::e2e {
namespace {

uint16_t border_width(xcb_connection_t* c, xcb_window_t w) {
    auto* r = xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr);
    uint16_t b = r ? r->border_width : 0xffff;
    free(r);
    return b;
}

bool contains(const std::vector<uint32_t>& v, uint32_t w) { return std::find(v.begin(), v.end(), w) != v.end(); }

// A client of its own: one connection, plain xcb requests.
struct Client {
    XcbPtr conn;
    xcb_connection_t* c = nullptr;
    xcb_window_t root = 0;

    explicit Client(const XSession& x) : conn(x.connect()), c(conn.get()), root(c ? root_of(c) : 0) {}

    xcb_window_t create(int16_t x, int16_t y, uint16_t w, uint16_t h, uint16_t border = 0, bool override = false,
                        xcb_window_t parent = 0) {
        xcb_window_t id = xcb_generate_id(c);
        uint32_t values[] = {override ? 1u : 0u};
        xcb_create_window(c, XCB_COPY_FROM_PARENT, id, parent ? parent : root, x, y, w, h, border,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_OVERRIDE_REDIRECT, values);
        return id;
    }
    void set_strut(xcb_window_t w, uint32_t bottom) {
        uint32_t strut[12] = {0, 0, 0, bottom, 0, 0, 0, 0, 0, 0, 0, 1279};
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, intern_atom(c, "_NET_WM_STRUT_PARTIAL"), XCB_ATOM_CARDINAL,
                            32, 12, strut);
    }
    void withdraw(xcb_window_t w) { e2e::withdraw(c, w); }
    void tell_withdrawn(xcb_window_t w) { e2e::tell_withdrawn(c, w); }
    void flush() { xcb_flush(c); }
    // Returns once the server has handled everything sent so far.
    void sync() { free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); }
    void set_u32(xcb_window_t w, xcb_atom_t property, xcb_atom_t type, const std::vector<uint32_t>& v) {
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, property, type, 32, uint32_t(v.size()), v.data());
    }
};

class ClientRaces : public XvfbTest {
protected:
    void SetUp() override {
        XvfbTest::SetUp();
        wm = &x->start_wm();
        c = x->connect();
        ASSERT_TRUE(c);
        root = root_of(c.get());
        ASSERT_TRUE(x->wait_for_start(*wm));
    }
    std::vector<uint32_t> client_list() { return property_u32(c.get(), root, "_NET_CLIENT_LIST"); }
    std::vector<uint32_t> work_area() { return property_u32(c.get(), root, "_NET_WORKAREA"); }
    // Maps a fresh window from the client's connection and waits until it is
    // listed: everything that client sent before has then been handled.
    void settle(Client& cl) {
        xcb_window_t marker = cl.create(0, 0, 50, 50);
        xcb_map_window(cl.c, marker);
        cl.flush();
        ASSERT_TRUE(wait_until([&] { return contains(client_list(), marker); })) << x->log_text().substr(0, 4000);
        xcb_destroy_window(cl.c, marker);
        cl.flush();
        // The server hands a closed connection's ids to the next one: a
        // marker still listed would settle a later client at once.
        ASSERT_TRUE(wait_until([&] { return !contains(client_list(), marker); }));
    }
    // Framed: the parent is not the root.
    bool framed(xcb_window_t w) {
        auto p = parent_of(c.get(), w);
        return p && *p != root;
    }

    Child* wm = nullptr;
    XcbPtr c;
    xcb_window_t root = 0;
};

TEST_F(ClientRaces, OverrideRedirectPanelIsFollowedWhenItsStrutChanges) {
    Client panel(*x);
    xcb_window_t w = panel.create(0, 984, 1280, 40, 0, true);
    panel.set_strut(w, 40);
    xcb_map_window(panel.c, w);
    panel.flush();
    auto bottom_is = [&](uint32_t height) {
        return wait_until([&] {
            auto wa = work_area();
            return wa.size() >= 4 && wa[3] == height;
        });
    };
    EXPECT_TRUE(bottom_is(984));
    panel.set_strut(w, 60);
    panel.flush();
    EXPECT_TRUE(bottom_is(964)) << "a change after mapping was missed";
    xcb_delete_property(panel.c, w, intern_atom(panel.c, "_NET_WM_STRUT_PARTIAL"));
    panel.flush();
    EXPECT_TRUE(bottom_is(1024));
}

// A panel that hides itself gives its edge back until it shows again,
// whether the window manager frames it (a DOCK window) or not.
TEST_F(ClientRaces, AnUnmappedPanelReservesNoEdge) {
    for (bool override_redirect : {true, false}) {
        SCOPED_TRACE(override_redirect ? "override-redirect" : "managed dock");
        Client panel(*x);
        xcb_window_t w = panel.create(0, 984, 1280, 40, 0, override_redirect);
        panel.set_u32(w, intern_atom(panel.c, "_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM,
                      {intern_atom(panel.c, "_NET_WM_WINDOW_TYPE_DOCK")});
        panel.set_strut(w, 40);
        auto bottom_is = [&](uint32_t height) {
            return wait_until([&] {
                auto wa = work_area();
                return wa.size() >= 4 && wa[3] == height;
            });
        };
        for (int round = 0; round < 2; ++round) {
            xcb_map_window(panel.c, w);
            panel.flush();
            EXPECT_TRUE(bottom_is(984)) << x->log_text();
            xcb_unmap_window(panel.c, w);
            panel.flush();
            EXPECT_TRUE(bottom_is(1024)) << "round " << round;
        }
        xcb_destroy_window(panel.c, w);
        panel.flush();
        settle(panel);
    }
}

TEST_F(ClientRaces, OwnBorderIsTakenWhileFramedAndGivenBack) {
    Client cl(*x);
    xcb_window_t w = cl.create(100, 100, 200, 100, 5);
    xcb_map_window(cl.c, w);
    cl.flush();
    ASSERT_TRUE(wait_until([&] { return contains(client_list(), w); }));
    EXPECT_EQ(border_width(c.get(), w), 0u);
    cl.withdraw(w);
    cl.flush();
    // The border follows the reparent in the same batch, not at once.
    ASSERT_TRUE(wait_until([&] { return !framed(w); }));
    EXPECT_TRUE(wait_until([&] { return border_width(c.get(), w) == 5u; })) << border_width(c.get(), w);
}

// "Framed and listed only while the client wants the window mapped", after
// thousands of map and withdraw cycles sent faster than they are handled.
TEST_F(ClientRaces, MapWithdrawStormEndsAsTheClientLastAsked) {
    for (bool last_map : {false, true}) {
        Client cl(*x);
        xcb_window_t w = cl.create(10, 10, 200, 100);
        for (int i = 0; i < 3000; ++i) {
            xcb_map_window(cl.c, w);
            cl.withdraw(w);
            if (i % 100 == 0) cl.flush();
        }
        if (last_map) xcb_map_window(cl.c, w);
        cl.flush();
        settle(cl);
        auto wm_state = property_u32(c.get(), w, "WM_STATE");
        if (last_map) {
            EXPECT_TRUE(framed(w));
            EXPECT_TRUE(contains(client_list(), w));
            EXPECT_EQ(map_state(c.get(), w), XCB_MAP_STATE_VIEWABLE);
            EXPECT_EQ(wm_state.empty() ? 99u : wm_state[0], 1u);
        } else {
            EXPECT_FALSE(framed(w));
            EXPECT_FALSE(contains(client_list(), w));
            EXPECT_EQ(map_state(c.get(), w), XCB_MAP_STATE_UNMAPPED);
            EXPECT_NE(wm_state.empty() ? 0u : wm_state[0], 1u);
        }
    }
}

// As many toolkits do: the window is sized and placed, then mapped, in one
// flush. The frame fits what was asked, and so does the ConfigureNotify the
// client is told.
TEST_F(ClientRaces, AWindowSizedAndMappedInOneFlushIsFramedAsAsked) {
    Client cl(*x);
    xcb_window_t w = cl.create(0, 0, 300, 200);
    uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(cl.c, w, XCB_CW_EVENT_MASK, &mask);
    const uint32_t asked[] = {400, 300, 500, 400};
    xcb_configure_window(cl.c, w,
                         XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
                         asked);
    xcb_map_window(cl.c, w);
    cl.flush();
    ASSERT_TRUE(wait_until([&] { return contains(client_list(), w) && framed(w); })) << x->log_text();
    auto client = geometry_of(c.get(), w);
    auto frame = geometry_of(c.get(), *parent_of(c.get(), w));
    ASSERT_TRUE(client && frame);
    EXPECT_EQ(client->width, 500);
    EXPECT_EQ(client->height, 400);
    EXPECT_EQ(frame->x, 400);
    EXPECT_EQ(frame->y, 300);
    EXPECT_GE(frame->width, 500);
    EXPECT_GE(frame->height, 400);

    std::optional<std::pair<uint16_t, uint16_t>> told;
    wait_until([&] {
        while (auto* ev = xcb_poll_for_event(cl.c)) {
            if ((ev->response_type & 0x7f) == XCB_CONFIGURE_NOTIFY && (ev->response_type & 0x80)) {
                auto* cn = reinterpret_cast<xcb_configure_notify_event_t*>(ev);
                told = std::pair{cn->width, cn->height};
            }
            free(ev);
        }
        return told.has_value();
    });
    ASSERT_TRUE(told) << "no synthetic ConfigureNotify";
    EXPECT_EQ(told->first, 500);
    EXPECT_EQ(told->second, 400);
}

// Hundreds of windows, each mapped and withdrawn in one flush, in several
// rounds: none is left framed, listed or shown.
TEST_F(ClientRaces, ManyWindowsMappedAndWithdrawnInOneFlushAreAllLeftAlone) {
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        Client cl(*x);
        std::vector<xcb_window_t> ws;
        for (int i = 0; i < 400; ++i) {
            xcb_window_t w = cl.create(int16_t(10 + i), 10, 200, 100);
            xcb_map_window(cl.c, w);
            cl.withdraw(w);
            ws.push_back(w);
            if (i % 50 == 49) cl.flush();
        }
        cl.flush();
        settle(cl);
        auto listed = client_list();
        size_t left = 0;
        for (xcb_window_t w : ws)
            if (framed(w) || contains(listed, w) || map_state(c.get(), w) != XCB_MAP_STATE_UNMAPPED) ++left;
        EXPECT_EQ(left, 0u) << "of " << ws.size();
    }
}

// The same race taken apart: the client's unmap reaches the server before
// the window manager maps the window, and the synthetic UnmapNotify comes in
// a later batch than the map request. Only that event tells the window
// manager; the windows end unmapped, unframed and unlisted all the same.
TEST_F(ClientRaces, WindowsWithdrawnBeforeTheyWereShownEndUnmapped) {
    Client cl(*x);
    std::vector<xcb_window_t> ws;
    for (int i = 0; i < 20; ++i) {
        xcb_window_t w = cl.create(int16_t(10 + 20 * i), 10, 200, 100);
        xcb_map_window(cl.c, w);
        xcb_unmap_window(cl.c, w);
        ws.push_back(w);
    }
    cl.flush();
    ASSERT_TRUE(wait_until([&] {
        return std::ranges::all_of(ws, [&](xcb_window_t w) { return framed(w) && contains(client_list(), w); });
    })) << x->log_text();
    for (xcb_window_t w : ws) cl.tell_withdrawn(w);
    cl.flush();
    settle(cl);
    auto listed = client_list();
    for (xcb_window_t w : ws) {
        EXPECT_FALSE(framed(w));
        EXPECT_FALSE(contains(listed, w));
        EXPECT_EQ(map_state(c.get(), w), XCB_MAP_STATE_UNMAPPED);
    }
}

TEST_F(ClientRaces, OverrideRedirectSetJustAfterMappingIsNotFramed) {
    Client cl(*x);
    xcb_window_t w = cl.create(10, 10, 200, 100);
    xcb_map_window(cl.c, w);
    uint32_t on = 1;
    xcb_change_window_attributes(cl.c, w, XCB_CW_OVERRIDE_REDIRECT, &on);
    cl.flush();
    settle(cl);
    EXPECT_FALSE(framed(w));
    EXPECT_FALSE(contains(client_list(), w));
    EXPECT_EQ(map_state(c.get(), w), XCB_MAP_STATE_VIEWABLE) << "the client's map is passed on";
}

// A tabbing or embedding program takes one of its managed windows into a
// container of its own: the window stays where the client put it.
TEST_F(ClientRaces, WindowReparentedAwayByItsClientStaysThere) {
    Client cl(*x);
    xcb_window_t container = cl.create(300, 300, 400, 300);
    xcb_window_t w = cl.create(10, 10, 200, 100);
    xcb_map_window(cl.c, container);
    xcb_map_window(cl.c, w);
    cl.flush();
    ASSERT_TRUE(wait_until([&] { return contains(client_list(), w) && framed(w); }));
    xcb_window_t frame = *parent_of(c.get(), w);
    xcb_reparent_window(cl.c, w, container, 0, 0);
    cl.flush();
    settle(cl);
    EXPECT_EQ(parent_of(c.get(), w), container);
    EXPECT_FALSE(contains(client_list(), w));
    EXPECT_FALSE(parent_of(c.get(), frame).has_value()) << "the empty frame is left";
    EXPECT_TRUE(contains(client_list(), container));
}

// An embedding client maps a window, then at once takes it into a window of
// its own and destroys it there, where the window manager hears of neither.
// The delays spread the client's requests over the manager's steps. No frame
// may be left behind, empty, on screen or in the client list.
TEST_F(ClientRaces, WindowsTakenAwayAndDestroyedJustAfterMappingLeaveNoFrame) {
    Client cl(*x);
    xcb_window_t own = cl.create(0, 0, 400, 300);  // the client's, never mapped
    std::vector<xcb_window_t> ws;
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 40; ++i) {
            xcb_window_t w = cl.create(int16_t(10 + 20 * i), 10, 200, 100);
            xcb_map_window(cl.c, w);
            cl.flush();
            usleep(useconds_t(250 * (i % 9)));
            xcb_reparent_window(cl.c, w, own, 0, 0);
            xcb_destroy_window(cl.c, w);
            ws.push_back(w);
        }
        cl.flush();
    }
    settle(cl);
    auto listed = client_list();
    for (xcb_window_t w : ws) EXPECT_FALSE(contains(listed, w)) << "0x" << std::hex << w;
    // A frame shown with no window in it.
    size_t empty = 0;
    auto* tree = xcb_query_tree_reply(c.get(), xcb_query_tree(c.get(), root), nullptr);
    ASSERT_TRUE(tree);
    auto* kids = xcb_query_tree_children(tree);
    for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
        auto* a = xcb_get_window_attributes_reply(c.get(), xcb_get_window_attributes(c.get(), kids[i]), nullptr);
        auto* inside = xcb_query_tree_reply(c.get(), xcb_query_tree(c.get(), kids[i]), nullptr);
        if (a && !a->override_redirect && a->map_state == XCB_MAP_STATE_VIEWABLE && inside &&
            xcb_query_tree_children_length(inside) == 0)
            ++empty;
        free(a);
        free(inside);
    }
    free(tree);
    EXPECT_EQ(empty, 0u) << "of " << ws.size();
}

// A client that maps windows and destroys them at once makes the window
// manager's requests fail; those failures are expected and not worth a
// warning each.
TEST_F(ClientRaces, ErrorsAboutDestroyedWindowsDoNotGrowTheLog) {
    Client cl(*x);
    settle(cl);
    struct stat st {};
    ASSERT_EQ(stat(x->log_path().c_str(), &st), 0);
    off_t before = st.st_size;
    for (int i = 0; i < 300; ++i) {
        xcb_window_t w = cl.create(10, 10, 200, 100);
        xcb_map_window(cl.c, w);
        cl.flush();
        usleep(1000);
        xcb_destroy_window(cl.c, w);
    }
    settle(cl);
    ASSERT_EQ(stat(x->log_path().c_str(), &st), 0);
    EXPECT_LT(st.st_size - before, 8 << 10) << x->log_text().substr(size_t(before), 3000);
}

// Floods of property changes a client can send in a few milliseconds. What
// each change costs the window manager is what it reads for it, which no load
// changes: a change reads its own window's property, never the 1 MB icon
// again nor every window's struts. How soon a window mapped at a flood's end
// is framed is a figure of bench/map_windows --property-floods.
class Floods : public ClientRaces {
protected:
    static constexpr uint8_t GET_PROPERTY = 20;
    // Maps a fresh window right after the flood: it is framed and listed.
    void frames_a_window_after_it() {
        Client cl(*x);
        xcb_window_t w = cl.create(600, 400, 100, 80);
        xcb_map_window(cl.c, w);
        cl.flush();
        EXPECT_TRUE(wait_until([&] { return framed(w) && contains(client_list(), w); }, 120s));
    }
    static void flood_sent(Client& cl, std::chrono::steady_clock::time_point start) {
        cl.flush();
        cl.sync();
        auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
        std::printf("flood sent in %lld ms\n", static_cast<long long>(took.count()));
    }
    // The GetProperty requests of a recording that read one of these
    // properties of the given windows (of any window with none given).
    static size_t reads_of(const std::vector<RawRequest>& recorded, const std::vector<xcb_atom_t>& properties,
                           const std::vector<xcb_window_t>& windows = {}) {
        auto u32_at = [](const RawRequest& r, size_t at) {
            return uint32_t(r[at]) | uint32_t(r[at + 1]) << 8 | uint32_t(r[at + 2]) << 16 | uint32_t(r[at + 3]) << 24;
        };
        return size_t(std::count_if(recorded.begin(), recorded.end(), [&](const RawRequest& r) {
            return r.size() >= 24 && r[0] == GET_PROPERTY && contains(properties, u32_at(r, 8)) &&
                   (windows.empty() || contains(windows, u32_at(r, 4)));
        }));
    }
};

// WM_HINTS changes that leave its icon fields alone, on a window with a
// 1 MB _NET_WM_ICON: the icon is not read again for each.
TEST_F(Floods, HintsFloodOnAWindowWithALargeIcon) {
    Client cl(*x);
    xcb_window_t w = cl.create(100, 100, 300, 200);
    std::vector<uint32_t> icon{511, 511};
    icon.resize(2 + 511 * 511, 0xff3366ccu);
    cl.set_u32(w, intern_atom(cl.c, "_NET_WM_ICON"), XCB_ATOM_CARDINAL, icon);
    xcb_map_window(cl.c, w);
    cl.flush();
    ASSERT_TRUE(wait_until([&] { return contains(client_list(), w); }));
    settle(cl);

    RequestRecorder rec(x->display(), GET_PROPERTY);
    auto recording = rec.start();
    ASSERT_TRUE(recording) << recording.error().message;
    auto start = std::chrono::steady_clock::now();
    constexpr uint32_t INPUT = 1, URGENCY = 256;
    for (uint32_t i = 0; i < 1000; ++i)  // urgency on and off, ending off
        cl.set_u32(w, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, {INPUT | (i % 2 ? 0 : URGENCY), 1, 0, 0, 0, 0, 0, 0, 0});
    flood_sent(cl, start);
    frames_a_window_after_it();
    settle(cl);
    const auto recorded = rec.stop();
    EXPECT_GT(reads_of(recorded, {XCB_ATOM_WM_HINTS}, {w}), 0u) << "the recording saw the hints read";
    EXPECT_EQ(reads_of(recorded, {intern_atom(c.get(), "_NET_WM_ICON")}, {w}), 0u) << "the icon was read again";
    auto state = property_u32(c.get(), w, "_NET_WM_STATE");
    EXPECT_FALSE(contains(state, intern_atom(c.get(), "_NET_WM_STATE_DEMANDS_ATTENTION"))) << "the last hints hold";
}

// 2,000 strut changes spread over 200 managed windows.
TEST_F(Floods, StrutFloodOverManyWindows) {
    Client cl(*x);
    std::vector<xcb_window_t> ws;
    for (int i = 0; i < 200; ++i) {
        ws.push_back(cl.create(int16_t(10 + i), int16_t(10 + i), 120, 80));
        xcb_map_window(cl.c, ws.back());
    }
    cl.flush();
    ASSERT_TRUE(wait_until([&] { return client_list().size() >= 200; }, 120s));
    settle(cl);

    xcb_atom_t strut = intern_atom(cl.c, "_NET_WM_STRUT");
    const std::vector<xcb_atom_t> struts{strut, intern_atom(cl.c, "_NET_WM_STRUT_PARTIAL")};
    RequestRecorder rec(x->display(), GET_PROPERTY);
    auto recording = rec.start();
    ASSERT_TRUE(recording) << recording.error().message;
    auto start = std::chrono::steady_clock::now();
    for (uint32_t i = 0; i < 2000; ++i) cl.set_u32(ws[i % 200], strut, XCB_ATOM_CARDINAL, {0, 0, 0, (i % 7) * 5});
    flood_sent(cl, start);
    frames_a_window_after_it();
    // The last change of each window holds: the tallest is 30 pixels.
    EXPECT_TRUE(wait_until([&] {
        auto wa = work_area();
        return wa.size() >= 4 && wa[3] == 1024 - 30;
    }));
    settle(cl);
    // Both strut properties of the changed window at most, and those of the
    // few windows that came and went meanwhile: a look at every window's
    // struts for each change would be 400 reads a change.
    const size_t reads = reads_of(rec.stop(), struts);
    std::printf("%zu strut reads for 2000 changes\n", reads);
    EXPECT_GT(reads, 0u) << "the recording saw the struts read";
    EXPECT_LE(reads, 2u * (2000 + 10));
}

// A pager asking for one desktop after the other as fast as it can: every
// switch is made, but the log gains a few lines a second, not one a switch.
TEST_F(Floods, DesktopSwitchFloodLeavesTheLogSmall) {
    Client cl(*x);
    const xcb_atom_t current = intern_atom(cl.c, "_NET_CURRENT_DESKTOP");
    auto send = [&](uint32_t desktop) {
        xcb_client_message_event_t ev{};
        ev.response_type = XCB_CLIENT_MESSAGE;
        ev.format = 32;
        ev.window = root;
        ev.type = current;
        ev.data.data32[0] = desktop;
        xcb_send_event(cl.c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&ev));
    };
    const size_t before = count_of(x->log_text(), "switched to desktop");
    auto start = std::chrono::steady_clock::now();
    for (uint32_t i = 0; i < 4000; ++i) send(1 + i % 2);  // ends on desktop 2
    flood_sent(cl, start);
    settle(cl);
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(property_u32(c.get(), root, "_NET_CURRENT_DESKTOP"), std::vector<uint32_t>{2});
    // However long a loaded machine takes over the flood, a few dozen lines
    // a second: not one a switch.
    const size_t lines = count_of(x->log_text(), "switched to desktop") - before;
    std::printf("%zu lines for 4000 switches in %lld s\n", lines, static_cast<long long>(seconds));
    EXPECT_LE(lines, log::FloodLimiter::BURST * size_t(seconds + 2)) << x->log_text().substr(0, 2000);
    // The lines left out are counted once the flood's second is over.
    std::this_thread::sleep_for(1100ms);
    send(0);
    cl.flush();
    EXPECT_TRUE(x->wait_for_log("halvane", "more lines like the last left out")) << x->log_text().substr(0, 4000);
}

TEST_F(ClientRaces, ClientListsArePublishedEmptyBeforeAnyWindow) {
    for (const char* name : {"_NET_CLIENT_LIST", "_NET_CLIENT_LIST_STACKING"}) {
        auto* r = xcb_get_property_reply(
            c.get(), xcb_get_property(c.get(), 0, root, intern_atom(c.get(), name), XCB_ATOM_ANY, 0, 16), nullptr);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->type, XCB_ATOM_WINDOW) << name << " is absent";
        EXPECT_EQ(r->format, 32);
        EXPECT_EQ(xcb_get_property_value_length(r), 0);
        free(r);
    }
}

// A program that asks for a state of its window and withdraws it in one
// flush, as Tk does in one turn of its loop: the window is left withdrawn,
// unmapped on the root and unlisted, whatever the state asked for, and the
// program's next map frames it again. In both editions.
class StateThenWithdraw : public WmTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        WmTest::SetUp();
        start_wm({}, GetParam());
    }
    std::string log() const { return x->log_text(GetParam() ? "sofara" : "halvane"); }
    // Withdrawn as its program left it: on the root, unmapped, WM_STATE
    // Withdrawn, not listed. Empty when so, else what is not.
    std::string withdrawn_as_left(xcb_window_t w) {
        const auto parent = parent_of(conn(), w);
        const auto wm_state = property_u32(conn(), w, "WM_STATE");
        if (parent != root()) return "it is still in a frame";
        if (!unmapped(conn(), w)) return "it shows on the root without a frame";
        if (wm_state.empty() || wm_state[0] != 0) return "its WM_STATE is not Withdrawn";
        if (contains(property_u32(conn(), root(), "_NET_CLIENT_LIST"), w)) return "it is still listed";
        return {};
    }
    void ends_withdrawn(xcb_window_t w) {
        std::string why;
        EXPECT_TRUE(wait_until([&] { return (why = withdrawn_as_left(w)).empty(); })) << why << "\n" << log();
        // And stays so: nothing the manager does after, in that batch or
        // the next, shows it.
        handled_by_wm(conn());
        EXPECT_EQ(withdrawn_as_left(w), "") << log();
    }
};

void send_state(xcb_connection_t* cc, xcb_window_t w, uint32_t action, std::string_view first,
                std::string_view second = {}) {
    xcb_client_message_event_t msg{};
    msg.response_type = XCB_CLIENT_MESSAGE;
    msg.format = 32;
    msg.window = w;
    msg.type = intern_atom(cc, "_NET_WM_STATE");
    msg.data.data32[0] = action;
    msg.data.data32[1] = intern_atom(cc, first);
    msg.data.data32[2] = second.empty() ? 0 : intern_atom(cc, second);
    msg.data.data32[3] = 1;  // from the application itself
    xcb_send_event(cc, 0, root_of(cc), XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&msg));
}

TEST_P(StateThenWithdraw, AWindowWithdrawnInTheFlushOfAStateRequestStaysWithdrawn) {
    auto own = x->connect();
    ASSERT_TRUE(own);
    xcb_connection_t* oc = own.get();
    constexpr uint32_t ADD = 1, TOGGLE = 2;
    const struct {
        const char* name;
        std::function<void(xcb_window_t)> ask;
        bool icccm;  // the ICCCM withdrawal, else a plain unmap
    } cases[] = {
        {"fullscreen-add", [&](xcb_window_t w) { send_state(oc, w, ADD, "_NET_WM_STATE_FULLSCREEN"); }, true},
        {"fullscreen-toggle", [&](xcb_window_t w) { send_state(oc, w, TOGGLE, "_NET_WM_STATE_FULLSCREEN"); }, true},
        {"fullscreen-then-maximize",
         [&](xcb_window_t w) {
             send_state(oc, w, ADD, "_NET_WM_STATE_FULLSCREEN");
             send_state(oc, w, ADD, "_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ");
         },
         true},
        {"fullscreen-add-plain-unmap", [&](xcb_window_t w) { send_state(oc, w, ADD, "_NET_WM_STATE_FULLSCREEN"); },
         false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        const xcb_window_t w = stated_window(oc, k.name, 100, 100, 500, 300, {});
        xcb_map_window(oc, w);
        xcb_flush(oc);
        ASSERT_EQ(framed(k.name).first, w) << log();
        k.ask(w);
        if (k.icccm)
            withdraw(oc, w);
        else
            xcb_unmap_window(oc, w);
        xcb_flush(oc);
        handled_by_wm(oc);
        ends_withdrawn(w);
        xcb_map_window(oc, w);
        xcb_flush(oc);
        EXPECT_EQ(framed(k.name).first, w) << "mapped again, it is not framed\n" << log();
        xcb_destroy_window(oc, w);
        xcb_flush(oc);
        EXPECT_TRUE(wait_until([&] { return !contains(property_u32(conn(), root(), "_NET_CLIENT_LIST"), w); }));
    }
}

// A program unmaps its shown window with a plain UnmapWindow in the flush of
// a request to shade or minimize it: the server reports that unmap for no
// request of the manager's, so it is the window's withdrawal, whatever the
// manager unmaps after. Left withdrawn and unlisted, its next map frames it
// and shows it, unshaded. Round after round, as the race goes either way;
// and under the program's own server grab, where the manager has answered
// the request by the time the unmap reaches it.
TEST_P(StateThenWithdraw, AWindowUnmappedInTheFlushOfAShadeOrMinimizeIsWithdrawn) {
    auto own = x->connect();
    ASSERT_TRUE(own);
    xcb_connection_t* oc = own.get();
    // Interned first, as a program has them.
    const xcb_atom_t net_wm_state = intern_atom(conn(), "_NET_WM_STATE");
    const xcb_atom_t shaded = intern_atom(conn(), "_NET_WM_STATE_SHADED");
    const xcb_atom_t hidden = intern_atom(conn(), "_NET_WM_STATE_HIDDEN");
    const xcb_atom_t change_state = intern_atom(conn(), "WM_CHANGE_STATE");
    auto message = [](xcb_connection_t* cc, xcb_window_t w, xcb_atom_t type, uint32_t d0, uint32_t d1) {
        xcb_client_message_event_t msg{};
        msg.response_type = XCB_CLIENT_MESSAGE;
        msg.format = 32;
        msg.window = w;
        msg.type = type;
        msg.data.data32[0] = d0;
        msg.data.data32[1] = d1;
        msg.data.data32[3] = 1;
        xcb_send_event(cc, 0, root_of(cc), XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&msg));
    };
    auto shade = [&](xcb_connection_t* cc, xcb_window_t w) { message(cc, w, net_wm_state, 1, shaded); };
    auto minimize = [&](xcb_connection_t* cc, xcb_window_t w) { message(cc, w, change_state, 3, 0); };  // IconicState
    const struct {
        const char* name;
        std::function<void(xcb_connection_t*, xcb_window_t)> ask;
        bool grabbing;  // under its own server grab, which holds the manager's answer back
    } cases[] = {
        {"shaded", shade, false},
        {"shaded-grabbing", shade, true},
        {"minimized", minimize, false},
        {"minimized-grabbing", minimize, true},
    };
    for (const auto& k : cases)
        for (int round = 0; round < 3; ++round) {
            SCOPED_TRACE(std::string(k.name) + " round " + std::to_string(round));
            const std::string name = std::string(k.name) + "-" + std::to_string(round);
            const xcb_window_t w = stated_window(oc, name, 100, 100, 500, 300, {});
            xcb_map_window(oc, w);
            xcb_flush(oc);
            ASSERT_EQ(framed(name).first, w) << log();
            if (k.grabbing) {
                // The manager reads the request and answers it while the
                // grab holds its answer back: the program's unmap, handled
                // first, reaches it after it has answered.
                xcb_grab_server(oc);
                k.ask(oc, w);
                free(xcb_get_input_focus_reply(oc, xcb_get_input_focus(oc), nullptr));
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
                xcb_unmap_window(oc, w);
                xcb_ungrab_server(oc);
                xcb_flush(oc);
            } else {
                k.ask(oc, w);
                xcb_unmap_window(oc, w);
                xcb_flush(oc);
            }
            ends_withdrawn(w);

            xcb_map_window(oc, w);
            xcb_flush(oc);
            const auto [again, frame] = framed(name);
            EXPECT_EQ(again, w) << "mapped again, it is not framed\n" << log();
            handled_by_wm(conn());
            const auto g = frame ? geometry_of(conn(), frame) : std::nullopt;
            EXPECT_TRUE(g && g->height >= 300) << "its frame is rolled up\n" << log();
            EXPECT_TRUE(viewable(conn(), w)) << log();
            const auto states = property_u32(conn(), w, "_NET_WM_STATE");
            EXPECT_FALSE(contains(states, shaded) || contains(states, hidden)) << log();
            xcb_destroy_window(oc, w);
            xcb_flush(oc);
            EXPECT_TRUE(wait_until([&] { return !contains(property_u32(conn(), root(), "_NET_CLIENT_LIST"), w); }));
        }
}

// Tk makes its window fullscreen and withdraws it in one command, and shows
// it again after: round after round, withdrawn it stays withdrawn, and shown
// again it is framed, listed and fullscreen as Tk still asks.
TEST_P(StateThenWithdraw, TkFullscreenThenWithdrawnInOneTurnStaysWithdrawnUntilShownAgain) {
    TkWindow tk(*x, "tk-fullscreen-withdrawn", "500x300+100+100");
    const xcb_window_t w = framed("tk-fullscreen-withdrawn").first;
    ASSERT_TRUE(w) << log();
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        tk.tcl("wm attributes . -fullscreen 1; wm withdraw .");
        ends_withdrawn(w);
        tk.tcl("wm deiconify .");
        EXPECT_EQ(framed("tk-fullscreen-withdrawn").first, w) << "shown again, it is not framed\n" << log();
        // Tk asks for the fullscreen state again as it maps the window: what
        // it asked for before is kept.
        const xcb_atom_t fullscreen = intern_atom(conn(), "_NET_WM_STATE_FULLSCREEN");
        EXPECT_TRUE(wait_until([&] {
            const auto frame = parent_of(conn(), w);
            const auto g = frame ? geometry_of(conn(), *frame) : std::nullopt;
            return contains(property_u32(conn(), w, "_NET_WM_STATE"), fullscreen) && g && g->width == 1280 &&
                   g->height == 1024;
        })) << log();
        // Out of fullscreen for the next round's request.
        tk.tcl("wm attributes . -fullscreen 0");
        EXPECT_TRUE(wait_until([&] { return property_u32(conn(), w, "_NET_WM_STATE").empty(); })) << log();
    }
}

INSTANTIATE_TEST_SUITE_P(Editions, StateThenWithdraw, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "sofara" : "halvane"); });

}  // namespace
}  // namespace halvane::e2e
