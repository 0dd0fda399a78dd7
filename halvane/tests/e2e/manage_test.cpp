// Managing real clients: xterm framed, listed and handed back; clients placed
// from an edge of the screen; a place the user gave kept where the window can
// be reached; struts of a panel; a window with an alpha
// channel framed in its own visual; the save-set when the window manager
// dies; adoption after a restart.
#include <signal.h>

#include <cstring>
#include <functional>
#include <optional>
#include <ostream>
#include <set>
#include <thread>

#include <xcb/xcb.h>

#include "support/wm_fixture.h"

namespace halvane::e2e {
namespace {

bool contains(const std::vector<uint32_t>& v, uint32_t w) { return std::find(v.begin(), v.end(), w) != v.end(); }

using ManageTest = WmTest;

TEST_F(ManageTest, XtermIsFramedListedDecoratedAndHandedBackWhenClosed) {
    write_file(x->config_dir() / "config.toml",
               "border-width = 3\n[titlebar]\nheight = 24\n[grips]\nedges = \"both\"\nwidth = 6\n");
    start_wm();
    xcb_connection_t* conn = c.get();
    xcb_window_t root = root_of(conn);
    auto [term, frame] = framed_xterm("managed-term");
    ASSERT_NE(frame, 0u);
    ASSERT_EQ(parent_of(conn, frame), root) << "the frame is a child of the root";
    EXPECT_TRUE(viewable(conn, term));

    EXPECT_TRUE(wait_until([&] { return contains(property_u32(conn, root, "_NET_CLIENT_LIST"), term); }));
    EXPECT_TRUE(contains(property_u32(conn, root, "_NET_CLIENT_LIST_STACKING"), term));
    EXPECT_NE(x->output({"wmctrl", "-l"}).find("managed-term"), std::string::npos);

    // Border 3, title bar 24, a top grip adds a border's width, the bottom
    // grip is the larger of border and grip.
    EXPECT_EQ(property_u32(conn, term, "_NET_FRAME_EXTENTS"), (std::vector<uint32_t>{3, 3, 30, 6}));
    auto group = property_u32(conn, term, "_HALVANE_GROUP");
    ASSERT_EQ(group.size(), 2u);
    EXPECT_GE(group[0], 1u);
    EXPECT_EQ(group[1], 0u);
    EXPECT_EQ(property_u32(conn, term, "WM_STATE").at(0), 1u);
    EXPECT_EQ(property_u32(conn, term, "_NET_WM_ALLOWED_ACTIONS").size(), 11u);
    EXPECT_EQ(property_u32(conn, term, "_NET_WM_DESKTOP"), (std::vector<uint32_t>{0}));

    // The client sits at the frame insets; the title bar above it is painted:
    // more than the border colour shows in it.
    auto* geo = xcb_get_geometry_reply(conn, xcb_get_geometry(conn, term), nullptr);
    ASSERT_TRUE(geo);
    EXPECT_EQ(geo->x, 3);
    EXPECT_EQ(geo->y, 30);
    free(geo);
    auto* fgeo = xcb_get_geometry_reply(conn, xcb_get_geometry(conn, frame), nullptr);
    ASSERT_TRUE(fgeo);
    uint16_t fw = fgeo->width;
    free(fgeo);
    std::set<uint32_t> colours;
    wait_until([&] {
        colours.clear();
        auto* img = xcb_get_image_reply(
            conn, xcb_get_image(conn, XCB_IMAGE_FORMAT_Z_PIXMAP, frame, 3, 3, uint16_t(fw - 6), 24, ~0u), nullptr);
        if (!img) return false;
        auto* px = reinterpret_cast<const uint32_t*>(xcb_get_image_data(img));
        size_t n = size_t(xcb_get_image_data_length(img)) / 4;
        for (size_t i = 0; i < n; ++i) colours.insert(px[i] & 0xFFFFFF);
        free(img);
        return colours.size() > 4;
    });
    EXPECT_GT(colours.size(), 4u) << "title bar not painted";
    fs::path shot = x->root() / "framed-xterm.png";
    ASSERT_TRUE(x->screenshot(shot));
    if (const char* keep = getenv("HALVANE_KEEP_SHOTS")) fs::copy_file(shot, fs::path(keep) / shot.filename(),
                                                                       fs::copy_options::overwrite_existing);

    // Closing the xterm empties the lists and destroys the frame.
    x->run({"xdotool", "windowkill", std::to_string(term)});
    EXPECT_TRUE(wait_until([&] { return !exists(conn, frame); })) << "frame lingers";
    // The lists are written after the frame goes.
    EXPECT_TRUE(wait_until([&] { return property_u32(conn, root, "_NET_CLIENT_LIST").empty(); }));
    EXPECT_EQ(x->output({"wmctrl", "-l"}).find("managed-term"), std::string::npos);
}

TEST_F(ManageTest, WithdrawnWindowGoesBackToTheRoot) {
    start_wm();
    xcb_connection_t* conn = c.get();
    xcb_window_t root = root_of(conn);
    auto [term, frame] = framed_xterm("withdraw-term");
    ASSERT_NE(frame, 0u);
    auto* fgeo = xcb_get_geometry_reply(conn, xcb_get_geometry(conn, frame), nullptr);
    ASSERT_TRUE(fgeo);
    int16_t fx = fgeo->x, fy = fgeo->y;
    free(fgeo);
    x->run({"xdotool", "windowunmap", std::to_string(term)});
    EXPECT_TRUE(wait_until([&] { return parent_of(conn, term) == root; }));
    EXPECT_TRUE(wait_until([&] { return !exists(conn, frame); }));
    EXPECT_EQ(property_u32(conn, term, "WM_STATE").at(0), 0u);
    auto* geo = xcb_get_geometry_reply(conn, xcb_get_geometry(conn, term), nullptr);
    ASSERT_TRUE(geo);
    EXPECT_EQ(geo->x, fx);
    EXPECT_EQ(geo->y, fy);
    free(geo);
    // The list is written after the frame goes, and another client's
    // request may be served between the two.
    EXPECT_TRUE(wait_until([&] { return !contains(property_u32(conn, root, "_NET_CLIENT_LIST"), term); }));
    // Mapped again, it is managed afresh in a new group.
    x->run({"xdotool", "windowmap", std::to_string(term)});
    EXPECT_TRUE(wait_until([&] { return contains(property_u32(conn, root, "_NET_CLIENT_LIST"), term); }));
}

// A geometry counted from the right or bottom edge ("-0-0") gives the client
// a gravity: the corner it names is where the client put its own, with the
// frame around it, when managed, after a restart, and when the window is
// withdrawn and mapped again.
TEST_F(ManageTest, AGeometryFromTheScreensEdgeKeepsTheFrameOnScreen) {
    write_file(x->config_dir() / "keys.toml", "[keys]\n\"Super+Shift+r\" = \"restart\"\n");
    // A border wider than the clients' own, so no frame lines up with its
    // client's outer edge by chance.
    start_wm("border-width = 4\n");
    xcb_connection_t* conn = c.get();
    struct Edges {
        std::optional<int> left, top, right, bottom;
    };
    struct Case {
        const char* name;  // its WM_NAME
        std::vector<std::string> argv;
        Edges want;  // of the frame, on a 1280x1024 screen
    };
    const Case cases[] = {
        {"corner-term", {"xterm", "-T", "corner-term", "-geometry", "60x8-0-0"}, {{}, {}, 1280, 1024}},
        {"xclock", {"xclock", "-geometry", "100x100-25+60"}, {{}, 60, 1255, {}}},
        {"xlogo", {"xlogo", "-geometry", "100x100+40-30"}, {40, {}, {}, 994}},
    };
    struct Box {
        int x = 0, y = 0, w = 0, h = 0;
        bool operator==(const Box&) const = default;
    };
    auto box = [&](xcb_window_t w) {
        auto g = geometry_of(conn, w);
        return g ? Box{g->x, g->y, g->width, g->height} : Box{};
    };
    auto fits = [](const Box& b, const Edges& e) {
        return (!e.left || b.x == *e.left) && (!e.top || b.y == *e.top) && (!e.right || b.x + b.w == *e.right) &&
               (!e.bottom || b.y + b.h == *e.bottom);
    };
    std::vector<std::pair<xcb_window_t, xcb_window_t>> windows;
    std::vector<Box> placed;
    for (const auto& k : cases) {
        x->start(k.argv);
        windows.push_back(framed(k.name));
        xcb_window_t frame = windows.back().second;
        ASSERT_NE(frame, 0u) << k.name;
        EXPECT_TRUE(wait_until([&] { return fits(box(frame), k.want); }))
            << k.name << ": frame " << box(frame).w << "x" << box(frame).h << "+" << box(frame).x << "+" << box(frame).y;
        placed.push_back(box(frame));
    }

    // A restart hands every window back for the new image to frame anew
    // (in frames that may get the old ids).
    ASSERT_EQ(x->run({"xdotool", "key", "super+shift+r"}).status, 0);
    ASSERT_TRUE(x->wait_for_log("halvane", "adopted 3 pre-existing", startup_timeout)) << x->log_text();
    for (size_t i = 0; i < windows.size(); ++i) {
        xcb_window_t w = windows[i].first;
        auto frame_box = [&] {
            auto p = parent_of(conn, w);
            return p && *p != root_of(conn) ? box(*p) : Box{};
        };
        EXPECT_TRUE(wait_until([&] { return frame_box() == placed[i]; }))
            << cases[i].name << ": frame " << frame_box().w << "x" << frame_box().h << "+" << frame_box().x << "+"
            << frame_box().y;
    }

    // Withdrawn, the terminal goes back with its own corner where the frame's was.
    xcb_window_t term = windows[0].first;
    x->run({"xdotool", "windowunmap", std::to_string(term)});
    // Its own border comes back after it is on the root.
    EXPECT_TRUE(wait_until([&] {
        auto g = geometry_of(conn, term);
        return parent_of(conn, term) == root_of(conn) && g && g->x + g->width + 2 * g->border_width == 1280 &&
               g->y + g->height + 2 * g->border_width == 1024;
    })) << box(term).w << "x" << box(term).h << "+" << box(term).x << "+" << box(term).y;
    x->run({"xdotool", "windowmap", std::to_string(term)});
    EXPECT_TRUE(wait_until([&] {
        auto p = parent_of(conn, term);
        return p && *p != root_of(conn) && box(*p) == placed[0];
    })) << x->log_text();
}

// Where a client sits in its frame and how large it is, against the frame's
// extents: {x, y, width, height} of the client and of the frame less its
// extents, equal when the client fits its frame.
struct Fit {
    int x = 0, y = 0, w = 0, h = 0;
    bool operator==(const Fit&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Fit& f) { return os << f.w << "x" << f.h << "+" << f.x << "+" << f.y; }
std::pair<Fit, Fit> fit_in_frame(xcb_connection_t* c, xcb_window_t client) {
    auto frame = parent_of(c, client);
    auto g = geometry_of(c, client);
    auto f = frame ? geometry_of(c, *frame) : std::nullopt;
    auto ext = property_u32(c, client, "_NET_FRAME_EXTENTS");
    if (!g || !f || ext.size() != 4) return {};
    return {Fit{g->x, g->y, g->width, g->height},
            Fit{int(ext[0]), int(ext[2]), f->width - int(ext[0] + ext[1]), f->height - int(ext[2] + ext[3])}};
}

// A window that maps maximized sits at its frame's extents and fills the
// frame, whatever gravity it names in its hints and gives its window, even
// when its hints give a stale place (LibreOffice Writer's first window:
// Static gravity, a program position of 0,0 in the hints, the window at
// 40,40). The server moves such a window by its own gravity when the frame
// moves and grows at once; restored, it still sits at the extents.
TEST_F(ManageTest, AWindowMappedMaximizedSitsAtItsFrameExtentsWhateverItsGravity) {
    start_wm();
    auto own = x->connect();
    xcb_connection_t* oc = own.get();
    const struct {
        const char* name;
        uint32_t gravity;
    } cases[] = {{"static", XCB_GRAVITY_STATIC}, {"north-west", XCB_GRAVITY_NORTH_WEST},
                 {"center", XCB_GRAVITY_CENTER}, {"south-east", XCB_GRAVITY_SOUTH_EAST}};
    const uint32_t maximized[] = {intern_atom(oc, "_NET_WM_STATE_MAXIMIZED_VERT"),
                                  intern_atom(oc, "_NET_WM_STATE_MAXIMIZED_HORZ")};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        const std::string name = std::string("preset-maximized-") + k.name;
        xcb_window_t w = xcb_generate_id(oc);
        const uint32_t attributes[] = {k.gravity, XCB_EVENT_MASK_STRUCTURE_NOTIFY};
        xcb_create_window(oc, XCB_COPY_FROM_PARENT, w, root_of(oc), 40, 40, 600, 400, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          XCB_COPY_FROM_PARENT, XCB_CW_WIN_GRAVITY | XCB_CW_EVENT_MASK, attributes);
        // PPosition 0,0 and PWinGravity.
        uint32_t hints[18] = {4 | 512};
        hints[17] = k.gravity;
        xcb_change_property(oc, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32, 18,
                            hints);
        xcb_change_property(oc, XCB_PROP_MODE_REPLACE, w, intern_atom(oc, "_NET_WM_STATE"), XCB_ATOM_ATOM, 32, 2,
                            maximized);
        set_name(oc, w, name);
        xcb_map_window(oc, w);
        xcb_flush(oc);
        auto [client, frame] = framed(name);
        ASSERT_EQ(client, w);
        EXPECT_TRUE(wait_until([&] {
            auto f = geometry_of(conn(), frame);
            return f && f->x == 0 && f->y == 0 && f->width == 1280 && f->height == 1024;
        })) << x->log_text();
        auto fit = fit_in_frame(conn(), w);
        EXPECT_TRUE(wait_until([&] { return (fit = fit_in_frame(conn(), w)).first == fit.second; }))
            << "maximized: client " << fit.first << ", frame less its extents " << fit.second;
        // The last ConfigureNotify the client reads is the manager's, with
        // its place on the root: a toolkit takes its position from it.
        Fit told;
        bool synthetic = false;
        auto told_where_it_is = [&] {
            while (xcb_generic_event_t* e = xcb_poll_for_event(oc)) {
                if ((e->response_type & 0x7f) == XCB_CONFIGURE_NOTIFY) {
                    auto* cn = reinterpret_cast<xcb_configure_notify_event_t*>(e);
                    if (cn->window == w) {
                        told = Fit{cn->x, cn->y, cn->width, cn->height};
                        synthetic = e->response_type & 0x80;
                    }
                }
                free(e);
            }
            auto f = geometry_of(conn(), frame);
            fit = fit_in_frame(conn(), w);
            return f && synthetic && told == Fit{f->x + fit.second.x, f->y + fit.second.y, fit.first.w, fit.first.h};
        };
        EXPECT_TRUE(wait_until(told_where_it_is)) << "maximized: told " << told << (synthetic ? "" : " by the server");

        const std::string id = std::to_string(w);
        ASSERT_EQ(x->run({"wmctrl", "-i", "-r", id, "-b", "remove,maximized_vert,maximized_horz"}).status, 0);
        EXPECT_TRUE(wait_until([&] {
            auto f = geometry_of(conn(), frame);
            return f && f->width < 1280;
        })) << x->log_text();
        EXPECT_TRUE(wait_until([&] { return (fit = fit_in_frame(conn(), w)).first == fit.second; }))
            << "restored: client " << fit.first << ", frame less its extents " << fit.second;
        EXPECT_TRUE(wait_until(told_where_it_is)) << "restored: told " << told << (synthetic ? "" : " by the server");
        xcb_destroy_window(oc, w);
        xcb_flush(oc);
    }
}

// A window placed where its program chose gets a frame that starts on the
// work area, with the client inside it: Chromium's first window asks for
// 10,10 with Static gravity, which would put half its title bar above the
// screen, and here under a panel along the top. A place the user gave is
// kept as given.
TEST_F(ManageTest, AProgramPlacedWindowsFrameStartsOnTheWorkArea) {
    start_wm();
    auto own = x->connect();
    xcb_connection_t* oc = own.get();
    map_panel(oc, 0, 0, 1280, 30, {0, 0, 30, 0, 0, 0, 0, 0, 0, 1279, 0, 0});
    ASSERT_TRUE(wait_until([&] {
        auto wa = property_u32(conn(), root(), "_NET_WORKAREA");
        return wa.size() >= 4 && wa[1] == 30;
    })) << x->log_text();
    constexpr uint32_t US_POSITION = 1, P_POSITION = 4, P_WIN_GRAVITY = 512;
    struct Where {
        int x, y;
        bool operator==(const Where&) const = default;
    };
    const struct {
        const char* name;
        uint32_t position;  // the flag saying who chose it
        uint32_t gravity;
        // The frame's place from the frame's left and top extents.
        std::function<Where(int left, int top)> frame;
    } cases[] = {
        {"program-static", P_POSITION, XCB_GRAVITY_STATIC, [](int left, int) { return Where{10 - left, 30}; }},
        {"program-north-west", P_POSITION, XCB_GRAVITY_NORTH_WEST, [](int, int) { return Where{10, 30}; }},
        {"user-static", US_POSITION, XCB_GRAVITY_STATIC, [](int left, int top) { return Where{10 - left, 10 - top}; }},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        xcb_window_t w = xcb_generate_id(oc);
        xcb_create_window(oc, XCB_COPY_FROM_PARENT, w, root(), 10, 10, 400, 300, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          XCB_COPY_FROM_PARENT, 0, nullptr);
        uint32_t hints[18] = {k.position | P_WIN_GRAVITY, 10, 10};
        hints[17] = k.gravity;
        xcb_change_property(oc, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32, 18,
                            hints);
        set_name(oc, w, k.name);
        xcb_map_window(oc, w);
        xcb_flush(oc);
        auto [client, frame] = framed(k.name);
        ASSERT_EQ(client, w);
        auto ext = property_u32(conn(), w, "_NET_FRAME_EXTENTS");
        ASSERT_EQ(ext.size(), 4u);
        const Where want = k.frame(int(ext[0]), int(ext[2]));
        auto f = geometry_of(conn(), frame);
        ASSERT_TRUE(f);
        EXPECT_EQ((Where{f->x, f->y}), want) << "frame at " << f->x << "," << f->y;
        auto fit = fit_in_frame(conn(), w);
        EXPECT_EQ(fit.first, fit.second) << "client " << fit.first << ", frame less its extents " << fit.second;
    }
}

// One 1920x1080 screen. A place the user gave is kept where the window can be
// reached: one with none of the window on the screen (a program that saved
// its place on a monitor since unplugged) opens wholly on it, one that shows
// a corner moves just enough that its title bar and 48 pixels show, and one
// whose title bar is on the screen stays exactly there.
class OneWideScreenTest : public WmTest {
protected:
    XServer::Options server_options() const override { return {.width = 1920, .height = 1080}; }
};

TEST_F(OneWideScreenTest, AUserPlaceKeepsTheWindowWithinReach) {
    start_wm();
    auto own = x->connect();
    xcb_connection_t* oc = own.get();
    struct Box {
        int x = 0, y = 0, w = 0, h = 0;
    };
    auto wholly_on = [](const Box& b) { return b.x >= 0 && b.y >= 0 && b.x + b.w <= 1920 && b.y + b.h <= 1080; };
    const struct {
        const char* name;
        std::function<void()> open;
        std::function<bool(const Box&)> placed;
    } cases[] = {
        {"reach-xterm-right", [&] { x->start_xterm("reach-xterm-right", {"-geometry", "80x24+2500+100"}); },
         [&](const Box& b) { return wholly_on(b) && b.y == 100; }},
        {"reach-tk-right", [&] { TkWindow(*x, "reach-tk-right", "300x200+2500+100"); },
         [&](const Box& b) { return wholly_on(b) && b.y == 100; }},
        {"reach-far-away", [&] { framed_user_placed(oc, "reach-far-away", -3000, -3000, 400, 300); },
         [&](const Box& b) { return b.x == 0 && b.y == 0; }},
        {"reach-corner", [&] { x->start_xterm("reach-corner", {"-geometry", "80x24+1900+1070"}); },
         [&](const Box& b) { return b.x == 1920 - 48 && b.y == 1080 - 48; }},
        {"reach-kept", [&] { x->start_xterm("reach-kept", {"-geometry", "80x24+1700+100"}); },
         [&](const Box& b) { return b.x == 1700 && b.y == 100; }},
    };
    for (const auto& k : cases) {
        k.open();
        auto [client, frame] = framed(k.name);
        ASSERT_NE(frame, 0u) << k.name;
        Box b;
        EXPECT_TRUE(wait_until([&] {
            auto g = geometry_of(conn(), frame);
            if (g) b = Box{g->x, g->y, g->width, g->height};
            return g && k.placed(b);
        })) << k.name << ": frame " << b.w << "x" << b.h << "+" << b.x << "+" << b.y;
    }
}

// LibreOffice Writer, started on a new profile, maps its first window
// maximized with Static gravity and a program position of 0,0: the frame
// covers the work area and the window fills it at its extents, sidebar,
// scroll bar and status bar on the screen. The profile is made first without
// the display, and marked as run by this version before: the start with the
// display is then one start, without the drawing checks a new version makes
// once (a minute on a loaded server).
TEST_F(ManageTest, LibreOfficeWritersFirstWindowFillsItsFrame) {
    start_wm();
    const fs::path profile = x->root() / "office";
    const std::string installation = "-env:UserInstallation=file://" + profile.string();
    // The waits together stay within the case's bound in ctest, so a wait
    // that runs out says what it waited for.
    auto made = x->run({"soffice", "--headless", "--terminate_after_init", installation}, 180s);
    ASSERT_EQ(made.status, 0) << made.err;
    // "LibreOffice 7.4.7.2 40(Build:2)": the version it records is "7.4".
    const std::string about = x->output({"soffice", "--version"}, 120s);
    const size_t from = about.find(' ') + 1, minor = about.find('.', from);
    ASSERT_NE(minor, std::string::npos) << about;
    const std::string version = about.substr(from, about.find('.', minor + 1) - from);
    const fs::path settings = profile / "user" / "registrymodifications.xcu";
    std::string xcu = read_file(settings);
    const size_t end = xcu.rfind("</oor:items>");
    ASSERT_NE(end, std::string::npos) << xcu;
    xcu.insert(end, "<item oor:path=\"/org.openoffice.Setup/Product\"><prop oor:name=\"ooSetupLastVersion\" "
                    "oor:op=\"fuse\"><value>" + version + "</value></prop></item>\n");
    write_file(settings, xcu);

    Child& office = x->start({"soffice", "--writer", "--norestore", "--nologo", installation});
    xcb_window_t writer = 0;
    ASSERT_TRUE(wait_until([&] {
        for (uint32_t w : property_u32(conn(), root(), "_NET_CLIENT_LIST")) {
            auto* r = xcb_get_property_reply(
                conn(), xcb_get_property(conn(), 0, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 64), nullptr);
            std::string cls = r ? std::string(static_cast<const char*>(xcb_get_property_value(r)),
                                              size_t(xcb_get_property_value_length(r)))
                                : std::string();
            free(r);
            if (cls.find("libreoffice-writer") != std::string::npos && viewable(conn(), w)) writer = w;
        }
        return writer != 0;
    }, 300s)) << office.err() << x->log_text();
    const auto wa = property_u32(conn(), root(), "_NET_WORKAREA");
    ASSERT_GE(wa.size(), 4u);
    const xcb_atom_t vert = intern_atom(conn(), "_NET_WM_STATE_MAXIMIZED_VERT"),
                     horz = intern_atom(conn(), "_NET_WM_STATE_MAXIMIZED_HORZ");
    auto fit = fit_in_frame(conn(), writer);
    std::optional<xcb_get_geometry_reply_t> f;
    EXPECT_TRUE(wait_until([&] {
        auto frame = parent_of(conn(), writer);
        f = frame ? geometry_of(conn(), *frame) : std::nullopt;
        fit = fit_in_frame(conn(), writer);
        const auto state = property_u32(conn(), writer, "_NET_WM_STATE");
        return f && f->x == int(wa[0]) && f->y == int(wa[1]) && f->width == int(wa[2]) && f->height == int(wa[3]) &&
               fit.first == fit.second && contains(state, vert) && contains(state, horz);
    }, 60s)) << "frame " << (f ? f->width : 0) << "x" << (f ? f->height : 0) << "+" << (f ? f->x : 0) << "+"
             << (f ? f->y : 0) << ", client " << fit.first << ", frame less its extents " << fit.second << "\n"
             << x->log_text();
    office.stop();
}

// The first 32-bit TrueColor visual of the screen, as a transparent
// terminal or a dock looks one up; 0 when there is none.
xcb_visualid_t argb_visual(xcb_connection_t* c) {
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    for (auto d = xcb_screen_allowed_depths_iterator(screen); d.rem; xcb_depth_next(&d)) {
        if (d.data->depth != 32) continue;
        for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v))
            if (v.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR) return v.data->visual_id;
    }
    return 0;
}

TEST_F(ManageTest, WindowWithAnAlphaChannelIsFramedInItsOwnVisual) {
    start_wm("border-width = 4\nborder-color-focused = \"#203040\"\n");
    auto own = x->connect();
    xcb_connection_t* oc = own.get();
    const xcb_visualid_t visual = argb_visual(oc);
    ASSERT_NE(visual, 0u) << "the server offers no 32-bit visual";
    xcb_colormap_t colormap = xcb_generate_id(oc);
    xcb_create_colormap(oc, XCB_COLORMAP_ALLOC_NONE, colormap, root_of(oc), visual);
    xcb_window_t w = xcb_generate_id(oc);
    const uint32_t values[] = {0, 0, colormap};  // transparent background and border
    xcb_create_window(oc, 32, w, root_of(oc), 100, 100, 300, 200, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_BORDER_PIXEL | XCB_CW_COLORMAP, values);
    set_name(oc, w, "see-through");
    xcb_map_window(oc, w);
    xcb_flush(oc);
    auto [client, frame] = framed("see-through");
    ASSERT_EQ(client, w);
    auto g = geometry_of(conn(), frame);
    ASSERT_TRUE(g);
    EXPECT_EQ(g->depth, 32) << x->log_text();
    auto* attrs = xcb_get_window_attributes_reply(conn(), xcb_get_window_attributes(conn(), frame), nullptr);
    ASSERT_TRUE(attrs);
    EXPECT_EQ(attrs->visual, visual);
    free(attrs);
    // Border and title bar are drawn, and drawing them went without an error.
    EXPECT_TRUE(wait_until([&] { return pixel_at(conn(), frame, 1, 100) == 0x203040; }))
        << std::hex << pixel_at(conn(), frame, 1, 100).value_or(0);
    EXPECT_TRUE(wait_until([&] { return pixel_at(conn(), frame, 30, 12).value_or(0x203040) != 0x203040; }));
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(x->log_text().find("X protocol error"), std::string::npos) << x->log_text();
}

TEST_F(ManageTest, PanelStrutShrinksTheWorkArea) {
    start_wm();
    xcb_connection_t* conn = c.get();
    xcb_window_t root = root_of(conn);
    EXPECT_TRUE(wait_until([&] { return property_u32(conn, root, "_NET_WORKAREA").size() >= 4; }));
    auto full = property_u32(conn, root, "_NET_WORKAREA");
    ASSERT_GE(full.size(), 4u);
    EXPECT_EQ(std::vector<uint32_t>(full.begin(), full.begin() + 4), (std::vector<uint32_t>{0, 0, 1280, 1024}));

    // A panel along the bottom edge: a dock window with a partial strut.
    auto panel_conn = x->connect();
    xcb_connection_t* pc = panel_conn.get();
    xcb_window_t panel = xcb_generate_id(pc);
    xcb_create_window(pc, XCB_COPY_FROM_PARENT, panel, root, 0, 984, 1280, 40, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    uint32_t strut[12] = {0, 0, 0, 40, 0, 0, 0, 0, 0, 0, 0, 1279};
    xcb_change_property(pc, XCB_PROP_MODE_REPLACE, panel, intern_atom(pc, "_NET_WM_STRUT_PARTIAL"), XCB_ATOM_CARDINAL, 32,
                        12, strut);
    uint32_t dock = intern_atom(pc, "_NET_WM_WINDOW_TYPE_DOCK");
    xcb_change_property(pc, XCB_PROP_MODE_REPLACE, panel, intern_atom(pc, "_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32, 1,
                        &dock);
    xcb_map_window(pc, panel);
    xcb_flush(pc);
    EXPECT_TRUE(wait_until([&] {
        auto wa = property_u32(conn, root, "_NET_WORKAREA");
        return wa.size() >= 4 && wa[3] == 984;
    })) << x->output({"xprop", "-root", "_NET_WORKAREA"});
    // A dock window that is managed is undecorated.
    EXPECT_TRUE(wait_until([&] { return property_u32(conn, panel, "_NET_FRAME_EXTENTS").size() == 4; }));
    EXPECT_EQ(property_u32(conn, panel, "_NET_FRAME_EXTENTS"), (std::vector<uint32_t>{0, 0, 0, 0}));

    // The panel going away gives the edge back.
    xcb_destroy_window(pc, panel);
    xcb_flush(pc);
    EXPECT_TRUE(wait_until([&] {
        auto wa = property_u32(conn, root, "_NET_WORKAREA");
        return wa.size() >= 4 && wa[3] == 1024;
    }));
}

TEST_F(ManageTest, KilledManagerLeavesClientsMappedAndTheNextOneAdoptsTheirGroups) {
    Child& wm = start_wm();
    xcb_connection_t* conn = c.get();
    xcb_window_t root = root_of(conn);
    auto [a, frame_a] = framed_xterm("adopt-a");
    auto [b, frame_b] = framed_xterm("adopt-b");
    ASSERT_NE(frame_a, 0u);
    ASSERT_NE(frame_b, 0u);

    wm.signal(SIGKILL);
    wm.wait();
    EXPECT_TRUE(wait_until([&] { return parent_of(conn, a) == root && parent_of(conn, b) == root; }))
        << "the save-set did not hand the clients back";
    EXPECT_TRUE(viewable(conn, a));
    EXPECT_TRUE(viewable(conn, b));

    // As if the previous image had b and a tabbed together, b first.
    uint32_t tab_a[2] = {77, 1}, tab_b[2] = {77, 0};
    xcb_atom_t group_atom = intern_atom(conn, "_HALVANE_GROUP");
    xcb_change_property(conn, XCB_PROP_MODE_REPLACE, a, group_atom, XCB_ATOM_CARDINAL, 32, 2, tab_a);
    xcb_change_property(conn, XCB_PROP_MODE_REPLACE, b, group_atom, XCB_ATOM_CARDINAL, 32, 2, tab_b);
    xcb_flush(conn);

    x->set_env("HALVANE_RESTART", "1");
    x->start_wm({"--replace"});
    EXPECT_TRUE(wait_until([&] {
        auto pa = parent_of(conn, a), pb = parent_of(conn, b);
        return pa && pb && *pa != root && *pa == *pb;
    })) << x->log_text();
    // Adoption ends with the lowest saved tab shown.
    EXPECT_TRUE(x->wait_for_log("halvane", "adopted 2 pre-existing window(s) on startup", 10s)) << x->log_text();
    EXPECT_TRUE(wait_until([&] { return viewable(conn, b) && !viewable(conn, a); }));
    auto ga = property_u32(conn, a, "_HALVANE_GROUP");
    auto gb = property_u32(conn, b, "_HALVANE_GROUP");
    ASSERT_EQ(ga.size(), 2u);
    ASSERT_EQ(gb.size(), 2u);
    EXPECT_EQ(ga[0], gb[0]);
    EXPECT_NE(ga[0], 77u) << "group ids are handed out afresh";
    EXPECT_EQ(gb[1], 0u);
    EXPECT_EQ(ga[1], 1u);
    // The list goes out at the end of the start-up batch, which may reach
    // the server after the tabs were shown.
    EXPECT_TRUE(wait_until([&] {
        auto list = property_u32(conn, root, "_NET_CLIENT_LIST");
        return contains(list, a) && contains(list, b);
    })) << x->output({"xprop", "-root", "_NET_CLIENT_LIST"});
}

}  // namespace
}  // namespace halvane::e2e
