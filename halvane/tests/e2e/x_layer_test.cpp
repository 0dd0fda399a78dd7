// The X display layer against real servers: properties set by another client
// read back through the readers, the publishers read back with xprop, monitors
// through RandR on Xorg with the dummy driver, the cursor theme and the
// resource-manager text.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "ewmh.h"
#include "icccm.h"
#include "log.h"
#include "monitor.h"
#include "profile.h"
#include "render/icon.h"
#include "support/xserver.h"
#include "wm/cursors.h"
#include "x/atoms.h"
#include "x/extensions.h"
#include "x/resources.h"
#include "x/xcb_conn.h"

using namespace halvane;
using namespace halvane::e2e;
namespace A = x::atom;

namespace {

// Connects its own client to the test server; a failed connection records a non-fatal failure with
// the connection error and returns null, so each caller follows with ASSERT_TRUE.
std::unique_ptr<x::XcbConn> open(const std::string& display) {
    auto c = x::XcbConn::connect(display.c_str());
    EXPECT_TRUE(c) << (c ? "" : c.error().message);
    return c ? std::move(*c) : nullptr;
}

// Sends the intern requests for the whole atom table, then waits for the one reply; on failure it
// records the failure and returns a default-built table, so the test goes on and fails at its own
// checks.
x::Atoms intern(x::Conn& c) {
    auto cookie = x::Atoms::create(c);
    EXPECT_TRUE(cookie);
    auto atoms = cookie->reply();
    EXPECT_TRUE(atoms);
    return atoms ? *atoms : x::Atoms{};
}

// Each call makes a fresh 50x50 child of the root that is never mapped, so each case starts from a
// window with no properties; the id is returned even when creation failed.
x::Window make_window(x::Conn& c) {
    x::CreateWindowArgs a;
    a.id = *c.generate_id();
    a.parent = c.screen().root;
    a.width = 50;
    a.height = 50;
    EXPECT_TRUE(c.create_window(a));
    return a.id;
}

// Collects every log line written while it lives, as "target message"; the filter is opened to
// trace, so a test that expects no lines also rules out debug and trace output.
struct LogCapture {
    std::vector<std::string> lines;
    LogCapture() {
        log::set_filter("trace");
        log::set_sink([this](log::Level, std::string_view t, std::string_view m) {
            lines.push_back(fmt::format("{} {}", t, m));
        });
    }
    // Only the sink is reset here; the trace filter stays in force for the rest of the process.
    ~LogCapture() { log::set_sink({}); }
};

}  // namespace

// Each atom in the table must be interned to a nonzero id whose name on the server matches its
// entry in NAMES.
TEST_F(XvfbTest, AtomsAndExtensionsOnARealServer) {
    auto c = open(x->display());
    ASSERT_TRUE(c);
    auto atoms = intern(*c);
    for (size_t i = 0; i < x::Atoms::COUNT; ++i) {
        ASSERT_NE(atoms.at(i), 0u);
        EXPECT_EQ(c->get_atom_name(atoms.at(i)).value_or("?"), x::Atoms::NAMES[i]);
    }
    // Made after the atoms are interned, so only the lines of the extension probe are counted.
    LogCapture cap;
    auto ext = x::probe_extensions(*c);
    EXPECT_TRUE(ext.randr);
    EXPECT_TRUE(ext.xkb);
    EXPECT_TRUE(ext.shape);
    // Exactly three lines, RANDR's first; a probe that logs one more or one fewer line fails here.
    ASSERT_EQ(cap.lines.size(), 3u);
    EXPECT_TRUE(cap.lines[0].starts_with("halvane::x RANDR 1.")) << cap.lines[0];
}

// Each case writes one raw property from a second client and reads it through the manager's
// connection, so the readers see only what the server holds.
TEST_F(XvfbTest, ReadersTakeWhatAnotherClientSetAndSurviveMalformedValues) {
    auto wm = open(x->display());
    auto client = open(x->display());
    ASSERT_TRUE(wm && client);
    auto atoms = intern(*wm);
    // Interned on the client too, so its own property requests run after the server already has
    // these atoms.
    intern(*client);  // same server, same ids
    using V = std::vector<uint32_t>;
    struct Case {
        const char* name;
        x::Atom property, type;
        uint8_t format;
        V values;  // items of `format` bits
        bool input, urgent, withdrawn;
        std::optional<icccm::SizeHints> hints;
    };
    icccm::SizeHints min_max;
    min_max.min = icccm::SizeHints::Pair{100, 50};
    min_max.max = icccm::SizeHints::Pair{800, 600};
    // ICCCM size-hint flags for minimum and maximum size (16 | 32), minimum 100x50 in words 5-6,
    // maximum 800x600 in words 7-8, 18 words in all; the truncated case drops the last two words
    // and must read as no hints.
    const V hints18 = {16 | 32, 0, 0, 0, 0, 100, 50, 800, 600, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    const Case cases[] = {
        {"good WM_HINTS", A::WM_HINTS, A::WM_HINTS, 32, {1 | 256, 0, 1, 0, 0, 0, 0, 0, 0}, false, true, false, {}},
        {"truncated WM_HINTS", A::WM_HINTS, A::WM_HINTS, 32, {2 | 1, 0, 0}, true, false, true, {}},
        {"WM_HINTS of format 16", A::WM_HINTS, A::WM_HINTS, 16, V(18, 1), true, false, false, {}},
        {"WM_HINTS of type CARDINAL", A::WM_HINTS, A::CARDINAL, 32, {1 | 256, 0, 1, 0, 0, 0, 0, 0}, true, false,
         false, {}},
        {"good WM_NORMAL_HINTS", A::WM_NORMAL_HINTS, A::WM_SIZE_HINTS, 32, hints18, true, false, false, min_max},
        {"truncated WM_NORMAL_HINTS", A::WM_NORMAL_HINTS, A::WM_SIZE_HINTS, 32, V(hints18.begin(), hints18.end() - 2),
         true, false, false, {}},
        {"WM_NORMAL_HINTS of format 8", A::WM_NORMAL_HINTS, A::WM_SIZE_HINTS, 8, V(72, 0xff), true, false, false, {}},
    };
    // Expected input and urgency follow the ICCCM flags; the truncated WM_HINTS ({3, 0, 0})
    // expects input at its fallback, true, while starts_withdrawn still reads true.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        x::Window w = make_window(*client);
        std::vector<uint8_t> bytes;
        // Serialises each value little-endian in format/8 bytes; with format 8 only the low byte
        // of each value is kept, so V(72, 0xff) becomes 72 bytes of 0xff.
        for (uint32_t v : c.values)
            for (int i = 0; i < c.format / 8; ++i) bytes.push_back(uint8_t(v >> (8 * i)));
        ASSERT_TRUE(client->change_property(x::PropMode::Replace, w, c.property, c.type, c.format, bytes));
        ASSERT_TRUE(client->flush());
        // change_property has no reply; a reply on the same connection proves the server has
        // applied the change before the manager's connection reads it.
        client->get_geometry(w);  // round trip: the change has reached the server
        EXPECT_EQ(icccm::accepts_input(*wm, w), c.input);
        EXPECT_EQ(icccm::is_urgent(*wm, w), c.urgent);
        EXPECT_EQ(icccm::dock_app_hints(*wm, w).starts_withdrawn, c.withdrawn);
        EXPECT_EQ(icccm::normal_hints(*wm, w), c.hints);
    }

    // Protocols and transient-for.
    x::Window w = make_window(*client);
    const uint32_t protos[] = {atoms.WM_TAKE_FOCUS, atoms.NET_WM_PING};
    client->change_property32(x::PropMode::Replace, w, atoms.WM_PROTOCOLS, A::ATOM, protos);
    const uint32_t parent[] = {w};
    x::Window t = make_window(*client);
    client->change_property32(x::PropMode::Replace, t, A::WM_TRANSIENT_FOR, A::WINDOW, parent);
    client->get_geometry(w);
    EXPECT_EQ(icccm::protocols(*wm, atoms, w), (icccm::Protocols{false, true, true}));
    EXPECT_EQ(icccm::transient_for(*wm, t), w);
    EXPECT_EQ(icccm::transient_for(*wm, w), std::nullopt);
    // A window that is gone reads as the fallbacks.
    EXPECT_TRUE(icccm::accepts_input(*wm, 0x7fffff));
    EXPECT_EQ(icccm::normal_hints(*wm, 0x7fffff), std::nullopt);
}

// _NET_WM_ICON is a run of records, each a width, a height and width*height ARGB pixels; the cases
// give records whose sizes claim more pixels than the list holds.
TEST_F(XvfbTest, NetWmIconWhoseSizesExceedItsLength) {
    auto wm = open(x->display());
    auto client = open(x->display());
    ASSERT_TRUE(wm && client);
    auto atoms = intern(*wm);
    intern(*client);
    auto read = [&](x::Window w) -> std::vector<uint32_t> {
        // The length is in 32-bit units, so up to 0x40000 values are read; the type must be
        // CARDINAL.
        auto r = wm->get_property(w, atoms.NET_WM_ICON, A::CARDINAL, 0, 0x40000);
        return r ? r->values32() : std::vector<uint32_t>{};
    };
    struct Case {
        const char* name;
        std::vector<uint32_t> list;
        // Worked example: the cut-short case keeps only its whole first record, 2x1, and scaled to
        // 14 high that is 28 wide; the cut 64x64 record is skipped.
        std::optional<uint32_t> width;  // of the 14-pixel-high icon, none when no icon
    };
    const Case cases[] = {
        {"good 2x2", {2, 2, 0xffff0000, 0xffff0000, 0xffff0000, 0xffff0000}, 14},
        {"last record cut short", {2, 1, 0xff00ff00, 0xff00ff00, 64, 64, 1, 2, 3}, 28},
        {"sizes past the end", {100, 100, 1, 2, 3}, std::nullopt},
        {"first record too large", {2048, 2048, 1}, std::nullopt},
        {"a single value", {7}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        x::Window w = make_window(*client);
        client->change_property32(x::PropMode::Replace, w, atoms.NET_WM_ICON, A::CARDINAL, c.list);
        client->get_geometry(w);
        auto list = read(w);
        // The server hands back the list unchanged, so a malformed list reaches the parser as
        // written and each outcome is the parser's.
        EXPECT_EQ(list, c.list);
        auto icon = render::icon_from_net_wm_icon(14, list);
        ASSERT_EQ(icon.has_value(), c.width.has_value());
        if (icon) {
            EXPECT_EQ(icon->height, 14u);
            EXPECT_EQ(icon->width, *c.width);
        }
    }
    // Format 8 reads as no list at all.
    x::Window w = make_window(*client);
    // A format-8 value gives values32 nothing to return.
    client->change_property8(x::PropMode::Replace, w, atoms.NET_WM_ICON, A::CARDINAL, "abcdefgh");
    client->get_geometry(w);
    EXPECT_TRUE(read(w).empty());
}

TEST_F(XvfbTest, WmHintsIconPixmapOfEachDepth) {
    auto wm = open(x->display());
    auto client = open(x->display());
    ASSERT_TRUE(wm && client);
    const auto& setup = client->setup();
    // The depth-1 rows and the 32-bit pixels below are built least significant byte and bit first,
    // so a server with the other order would read other images.
    ASSERT_FALSE(setup.image_byte_order_msb_first);  // the images below are laid out LSB first
    ASSERT_FALSE(setup.bitmap_bit_order_msb_first);
    x::Window root = client->screen().root;

    // A 3x2 image: pixel (x, y) set where x + y is even.
    auto pixmap = [&](uint8_t depth, uint32_t on, uint32_t off) {
        x::Pixmap p = *client->generate_id();
        EXPECT_TRUE(client->create_pixmap(depth, p, root, 3, 2));
        x::Gc gc = *client->generate_id();
        client->create_gc(gc, p, {});
        std::vector<uint8_t> data;
        if (depth == 1) {
            // Four bytes per row: row 0 sets bits 0 and 2 (x = 0, 2), row 1 sets bit 1 (x = 1),
            // the pixels where x + y is even.
            data = {0b101, 0, 0, 0, 0b010, 0, 0, 0};  // rows padded to 32 bits
        } else {
            for (int y = 0; y < 2; ++y)
                for (int x = 0; x < 3; ++x) {
                    // Each pixel takes 4 bytes, low byte first, for depths 24 and 32.
                    uint32_t v = (x + y) % 2 == 0 ? on : off;
                    for (int i = 0; i < 4; ++i) data.push_back(uint8_t(v >> (8 * i)));
                }
        }
        EXPECT_TRUE(client->put_image(p, gc, 3, 2, 0, 0, depth, data));
        client->free_gc(gc);
        return p;
    };
    struct Case {
        const char* name;
        uint8_t depth;
        bool mask;
        std::vector<uint32_t> want;  // pixels after [3, 2]
    };
    const uint32_t R = 0xFFff0000, G = 0xFF00ff00;
    // Depth 1 expects opaque black where a bit is set and transparent white elsewhere; depth 32
    // expects 0x12ff0000 as 0xFFff0000, so the pixmap's top byte is not used as alpha.
    const Case cases[] = {
        {"depth 1", 1, false, {0xFF000000, 0x00FFFFFF, 0xFF000000, 0x00FFFFFF, 0xFF000000, 0x00FFFFFF}},
        {"depth 1 with mask", 1, true, {0xFF000000, 0x00FFFFFF, 0xFF000000, 0x00FFFFFF, 0xFF000000, 0x00FFFFFF}},
        {"depth 24", 24, false, {R, G, R, G, R, G}},
        {"depth 24 with mask", 24, true, {R, G & 0xFFFFFF, R, G & 0xFFFFFF, R, G & 0xFFFFFF}},
        {"depth 32", 32, false, {R, G, R, G, R, G}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        x::Pixmap icon = pixmap(c.depth, 0x12ff0000, 0x0000ff00);
        // A depth-1 pixmap ignores on and off and takes the fixed pattern, so the mask shares the
        // icon's layout: with a mask, the pixels where x + y is odd come out with alpha 0.
        x::Pixmap mask = pixmap(1, 0, 0);
        x::Window w = make_window(*client);
        // Nine WM_HINTS words: the flags set icon pixmap (4) and, in the mask cases, icon mask
        // (32); the pixmap is in word 3 and the mask in word 7.
        const uint32_t hints[] = {4u | (c.mask ? 32u : 0u), 0, 0, icon, 0, 0, 0, mask, 0};
        client->change_property32(x::PropMode::Replace, w, A::WM_HINTS, A::WM_HINTS, hints);
        client->get_geometry(w);
        // hints_icon returns width and height, then the pixels row by row.
        std::vector<uint32_t> want = {3, 2};
        want.insert(want.end(), c.want.begin(), c.want.end());
        EXPECT_EQ(icccm::hints_icon(*wm, w), want);
    }
}

TEST_F(XvfbTest, PublishersReadBackWithXprop) {
    auto c = open(x->display());
    ASSERT_TRUE(c);
    auto atoms = intern(*c);
    x::Window root = c->screen().root;
    auto check = ewmh::setup_check_window(*c, atoms, root, c->screen().root_visual);
    ASSERT_TRUE(check);
    ASSERT_TRUE(ewmh::set_desktops(*c, atoms, root, 4, 2));
    std::vector<std::string> names = {"web", "mail", ""};
    ASSERT_TRUE(ewmh::set_desktop_names(*c, atoms, root, names));
    // The count argument repeats one area per desktop: xprop below shows two copies, with the x of
    // -10 read back as 0 and the other values as given.
    ASSERT_TRUE(ewmh::set_workarea(*c, atoms, root, Rect{-10, 24, 1280, 1000}, 2));
    ASSERT_TRUE(c->flush());

    std::string supported = x->output({"xprop", "-root", "_NET_SUPPORTED"});
    ASSERT_TRUE(supported.starts_with("_NET_SUPPORTED(ATOM) = _NET_SUPPORTED, _NET_SUPPORTING_WM_CHECK, "))
        << supported;
    // Counting the commas plus one gives the number of atoms, which must be 43.
    EXPECT_EQ(std::count(supported.begin(), supported.end(), ',') + 1, 43) << supported;
    EXPECT_NE(supported.find("_NET_MOVERESIZE_WINDOW, _NET_DESKTOP_VIEWPORT\n"), std::string::npos);

    std::string id = fmt::format("0x{:x}", *check);
    EXPECT_EQ(x->output({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}),
              "_NET_SUPPORTING_WM_CHECK(WINDOW): window id # " + id + "\n");
    EXPECT_EQ(x->output({"xprop", "-id", id, "_NET_SUPPORTING_WM_CHECK", "_NET_WM_NAME"}),
              "_NET_SUPPORTING_WM_CHECK(WINDOW): window id # " + id + "\n_NET_WM_NAME(UTF8_STRING) = \"halvane\"\n");
    // The check window must be a 1-pixel, unmapped, override-redirect window placed at -1.
    std::string info = x->output({"xwininfo", "-id", id});
    EXPECT_NE(info.find("Absolute upper-left X:  -1"), std::string::npos) << info;
    EXPECT_NE(info.find("Width: 1\n"), std::string::npos) << info;
    EXPECT_NE(info.find("Map State: IsUnMapped"), std::string::npos) << info;
    EXPECT_NE(info.find("Override Redirect State: yes"), std::string::npos) << info;

    // The viewport holds two zeros for each of the 4 desktops, eight values.
    EXPECT_EQ(x->output({"xprop", "-root", "_NET_NUMBER_OF_DESKTOPS", "_NET_CURRENT_DESKTOP", "_NET_DESKTOP_VIEWPORT",
                         "_NET_SHOWING_DESKTOP", "_NET_WORKAREA"}),
              "_NET_NUMBER_OF_DESKTOPS(CARDINAL) = 4\n_NET_CURRENT_DESKTOP(CARDINAL) = 2\n"
              "_NET_DESKTOP_VIEWPORT(CARDINAL) = 0, 0, 0, 0, 0, 0, 0, 0\n_NET_SHOWING_DESKTOP(CARDINAL) = 0\n"
              "_NET_WORKAREA(CARDINAL) = 0, 24, 1280, 1000, 0, 24, 1280, 1000\n");
    // An empty name is kept as an empty string, not dropped.
    EXPECT_EQ(x->output({"xprop", "-root", "_NET_DESKTOP_NAMES"}),
              "_NET_DESKTOP_NAMES(UTF8_STRING) = \"web\", \"mail\", \"\"\n");
}

TEST_F(XvfbTest, CheckWindowOfTheTelevisionEditionIsNamedSofara) {
    // The edition record is set once per process, so the television edition
    // publishes from a child process.
    int ready[2], done[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(done), 0);
    // The child sends the window id through `ready`, 0 if any step failed, then blocks on `done`
    // until the parent has read the name.
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        close(ready[0]);
        close(done[1]);
        cli::set_profile(TELEVISION_PROFILE);
        uint32_t id = 0;
        if (auto c = x::XcbConn::connect(x->display().c_str())) {
            auto atoms = x::Atoms::create(**c);
            auto a = atoms ? atoms->reply() : Result<x::Atoms>(fail("no atoms"));
            if (a)
                if (auto w = ewmh::setup_check_window(**c, *a, (*c)->screen().root, (*c)->screen().root_visual))
                    id = *w;
            (*c)->flush();
            (void)!write(ready[1], &id, sizeof id);
            char b;
            (void)!read(done[0], &b, 1);  // keep the connection (and the window) until the parent has looked
        }
        // _exit skips the exit handlers and static destructors the child shares with the parent's
        // test process.
        _exit(0);
    }
    close(ready[1]);
    close(done[0]);
    uint32_t id = 0;
    ASSERT_EQ(read(ready[0], &id, sizeof id), ssize_t(sizeof id));
    ASSERT_NE(id, 0u);
    EXPECT_EQ(x->output({"xprop", "-id", fmt::format("0x{:x}", id), "_NET_WM_NAME"}),
              "_NET_WM_NAME(UTF8_STRING) = \"sofara\"\n");
    // Closing the write end lets the child's blocked read return at end of file, so it exits and
    // the waitpid below does not hang.
    close(done[1]);
    int status = 0;
    waitpid(pid, &status, 0);
    close(ready[0]);
}

TEST_F(XvfbTest, ResourceManagerText) {
    auto wm = open(x->display());
    auto client = open(x->display());
    ASSERT_TRUE(wm && client);
    x::Window root = wm->screen().root;
    // Deleted first, so the first read sees no property at all and must return an empty string.
    client->delete_property(root, A::RESOURCE_MANAGER);
    client->get_geometry(root);
    EXPECT_EQ(x::resource_manager_text(*wm, root), std::string());
    const std::string text = "Xft.dpi:\t96\nhalvane.borderWidth:\t5\nhalvane.borderColor: #ff0000\n";
    client->change_property8(x::PropMode::Replace, root, A::RESOURCE_MANAGER, A::STRING, text);
    client->get_geometry(root);
    // A STRING value comes back byte for byte, tabs and newlines included.
    EXPECT_EQ(x::resource_manager_text(*wm, root), text);
    // Another type comes back without bytes.
    client->change_property8(x::PropMode::Replace, root, A::RESOURCE_MANAGER, A::CARDINAL, text);
    client->get_geometry(root);
    EXPECT_EQ(x::resource_manager_text(*wm, root), std::string());
}

TEST_F(XvfbTest, CursorsFromTheCoreThemeAndWithoutATheme) {
    auto c = open(x->display());
    ASSERT_TRUE(c);
    setenv("XCURSOR_THEME", "core", 1);
    // With the core theme every loaded cursor must have a nonzero id.
    auto core = wm::Cursors::load(*c, 0);
    for (x::Cursor id : core.ids()) EXPECT_NE(id, 0u);

    // No theme anywhere on the search path is no failure of the loader: no WARN
    // line. (The loader then falls back to the core cursor font on its own.)
    TempDir empty;
    setenv("XCURSOR_THEME", "nosuchtheme", 1);
    // An empty directory as the only search path, so no theme can be found.
    setenv("XCURSOR_PATH", empty.path().c_str(), 1);
    LogCapture cap;
    wm::Cursors::load(*c, 0);
    // Unset before the check so later tests in this process do not inherit the theme or path.
    unsetenv("XCURSOR_THEME");
    unsetenv("XCURSOR_PATH");
    EXPECT_TRUE(cap.lines.empty());
}

TEST_F(XvfbTest, NoRandrGivesOneMonitorCoveringTheScreen) {
    auto c = open(x->display());
    ASSERT_TRUE(c);
    LogCapture cap;
    // With RandR off the server is not asked; the one monitor takes the size passed in, 1280x1024
    // on this server, and no line is logged.
    auto mons = monitor::enumerate(*c, c->screen().root, false, c->screen().width, c->screen().height);
    EXPECT_EQ(mons, (std::vector<monitor::Monitor>{{"screen", 0, 0, 1280, 1024, true}}));
    EXPECT_TRUE(cap.lines.empty());
}

TEST_F(XorgDummyTest, MonitorsAppearAndGo) {
    auto c = open(x->display());
    ASSERT_TRUE(c);
    ASSERT_TRUE(x::probe_extensions(*c).randr);
    x::Window root = c->screen().root;
    // Enumerates afresh on each call, so every check sees the outputs as they are just after the
    // change before it.
    auto now = [&] { return monitor::enumerate(*c, root, true, c->screen().width, c->screen().height); };
    auto names = [](const std::vector<monitor::Monitor>& m) {
        std::string s;
        for (auto& x : m) s += fmt::format("{} {},{} {}x{}{};", x.name, x.x, x.y, x.width, x.height, x.primary ? " primary" : "");
        return s;
    };
    EXPECT_EQ(names(now()), "DUMMY0 0,0 1920x1080 primary;");

    add_second_output(*x);
    // The second output sits to the right of the first, at x 1920, and is not primary.
    EXPECT_EQ(names(now()), "DUMMY0 0,0 1920x1080 primary;DUMMY1 1920,0 1920x1080;");
    second_output(*x, false);
    EXPECT_EQ(names(now()), "DUMMY0 0,0 1920x1080 primary;");

    // With every output off RandR reports no monitor: one monitor covers the screen.
    xrandr(*x, {"--output", "DUMMY0", "--off"});
    LogCapture cap;
    auto mons = now();
    ASSERT_EQ(mons.size(), 1u);
    EXPECT_EQ(mons[0].name, "screen");
    EXPECT_TRUE(mons[0].primary);
    // The single-screen fallback is logged once, as this exact line.
    EXPECT_EQ(cap.lines, (std::vector<std::string>{
                             "halvane::monitor RANDR returned no monitors; using single-screen fallback"}));
}
