// Slits with real dock applications (wmclock, wmcpuload): swallowed into the
// slit in slitlist order, the edge reserved against maximized windows, the
// slit relaid when one exits.
#include <csignal>
#include <cstdio>
#include <map>
#include <iterator>
#include <sstream>
#include <tuple>

#include <xcb/xcb.h>

#include "support/wm_fixture.h"

namespace halvane::e2e {
namespace {

// A window of `xwininfo -root -tree` and its geometry relative to its parent.
struct TreeEntry {
    uint32_t id = 0;
    int x = 0, y = 0, w = 0, h = 0;
    bool operator==(const TreeEntry&) const = default;
};

// The children of `parent` as `xwininfo -root -tree` lists them.
std::vector<TreeEntry> children_in_tree(const XSession& x, uint32_t parent) {
    std::istringstream in(x.output({"xwininfo", "-root", "-tree"}));
    std::vector<TreeEntry> out;
    std::optional<size_t> parent_indent;
    for (std::string line; std::getline(in, line);) {
        size_t indent = line.find_first_not_of(' ');
        if (indent == std::string::npos || line.compare(indent, 2, "0x") != 0) continue;
        uint32_t id = uint32_t(std::stoul(line.substr(indent), nullptr, 16));
        if (parent_indent && indent <= *parent_indent) break;
        if (id == parent) {
            parent_indent = indent;
            continue;
        }
        if (!parent_indent) continue;
        // "... WxH+X+Y  +AX+AY": the relative geometry is the second field from the end.
        std::istringstream fields(line);
        std::vector<std::string> words{std::istream_iterator<std::string>(fields), {}};
        if (words.size() < 2) continue;
        TreeEntry e{id};
        char sx = 0, sy = 0;
        if (std::sscanf(words[words.size() - 2].c_str(), "%dx%d%c%d%c%d", &e.w, &e.h, &sx, &e.x, &sy, &e.y) != 6)
            continue;
        if (sx == '-') e.x = -e.x;
        if (sy == '-') e.y = -e.y;
        out.push_back(e);
    }
    return out;
}

struct Geometry {
    int x = 0, y = 0, w = 0, h = 0;
};
Geometry geometry(xcb_connection_t* c, xcb_window_t w) {
    auto g = geometry_of(c, w);
    if (!g) return {};
    return {g->x, g->y, g->width, g->height};
}

// The top-most viewable child of the root: an open popup menu is raised there.
xcb_window_t topmost(const XSession& x, xcb_connection_t* c) {
    for (xcb_window_t w : stacking_from_top(x))
        if (viewable(c, w)) return w;
    return 0;
}

class SlitsTest : public WmTest {
protected:
    Child& start_with(std::string_view config, std::string_view slitlist) {
        write_file(x->config_dir() / "slitlist", slitlist);
        return start_wm(config);
    }
    // wmclock and wmcpuload started in this order in one bottom slit; the
    // slitlist puts wmcpuload (class DockApp) first.
    struct Docked {
        Child* clock_proc = nullptr;
        Child* cpu_proc = nullptr;
        xcb_window_t clock = 0, cpu = 0, slit = 0;
        Child* wm = nullptr;
    };
    Docked start_docked(std::string_view slitlist, bool clock_first) {
        Child& wm = start_with("[[slit]]\nedge = \"bottom\"\n", slitlist);
        Docked d;
        d.wm = &wm;
        if (clock_first) std::tie(d.clock_proc, d.clock) = dockapp("wmclock");
        std::tie(d.cpu_proc, d.cpu) = dockapp("wmcpuload");
        if (!clock_first) std::tie(d.clock_proc, d.clock) = dockapp("wmclock");
        if (!d.clock || !d.cpu) return d;
        d.slit = parent_of(conn(), d.clock).value_or(0);
        EXPECT_EQ(parent_of(conn(), d.cpu), d.slit) << "both in the one slit";
        EXPECT_EQ(parent_of(conn(), d.slit), root());
        return d;
    }
    // Right-clicks the dock application and clicks the first row of the slit
    // menu that opens above whatever was on top (a banner, the slit).
    void click_first_row(xcb_window_t slit, xcb_window_t app) {
        xcb_connection_t* conn = c.get();
        Geometry s = geometry(conn, slit);
        Geometry a = geometry(conn, app);
        int px = s.x + a.x + a.w / 2, py = s.y + a.y + a.h / 2;
        const xcb_window_t before = topmost(*x, conn);
        ASSERT_EQ(x->run({"xdotool", "mousemove", std::to_string(px), std::to_string(py), "click", "3"}).status, 0);
        xcb_window_t menu = 0;
        EXPECT_TRUE(wait_until([&] {
            menu = topmost(*x, conn);
            return menu != 0 && menu != slit && menu != before;
        })) << x->log_text();
        ASSERT_NE(menu, 0u);
        Geometry m = geometry(conn, menu);
        ASSERT_EQ(
            x->run({"xdotool", "mousemove", std::to_string(m.x + 10), std::to_string(m.y + 4), "click", "1"}).status,
            0);
    }
};

TEST_F(SlitsTest, DockApplicationsJoinTheSlitInSlitlistOrderAndReserveItsEdge) {
    auto [clock_proc, cpu_proc, clock, cpu, slit, wm_proc] = start_docked("# the dock order\nDockApp\nWMClock\n", true);
    ASSERT_TRUE(slit);
    xcb_connection_t* conn = c.get();

    // wmcpuload's class (DockApp) comes first in the slitlist, though it came second.
    std::vector<TreeEntry> kids;
    EXPECT_TRUE(wait_until([&] {
        kids = children_in_tree(*x, slit);
        return kids.size() == 2 && kids[0].x != kids[1].x;
    }));
    ASSERT_EQ(kids.size(), 2u) << x->output({"xwininfo", "-root", "-tree"});
    auto by_id = [&](uint32_t id) { return *std::find_if(kids.begin(), kids.end(), [&](auto& k) { return k.id == id; }); };
    EXPECT_EQ(by_id(cpu).x, 0);
    EXPECT_EQ(by_id(clock).x, by_id(cpu).w);

    // A dock window on the bottom edge that reserves it.
    uint32_t dock = intern_atom(conn, "_NET_WM_WINDOW_TYPE_DOCK");
    EXPECT_EQ(property_u32(conn, slit, "_NET_WM_WINDOW_TYPE"), (std::vector<uint32_t>{dock}));
    auto [sx, sy, sw, sh] = geometry(conn, slit);
    EXPECT_EQ(sy + sh, 1024) << "on the bottom edge";
    EXPECT_EQ(sw, by_id(cpu).w + by_id(clock).w);
    auto strut = property_u32(conn, slit, "_NET_WM_STRUT_PARTIAL");
    EXPECT_EQ(strut, (std::vector<uint32_t>{0, 0, 0, uint32_t(sh), 0, 0, 0, 0, 0, 0, uint32_t(sx), uint32_t(sx + sw)}));
    EXPECT_EQ(property_u32(conn, slit, "_NET_WM_STRUT"), (std::vector<uint32_t>{0, 0, 0, uint32_t(sh)}));

    // A maximized xterm stops at the slit's top edge (in whole cells).
    auto [term, frame] = framed_xterm("beside-the-slit");
    ASSERT_TRUE(frame);
    ASSERT_EQ(x->run({"wmctrl", "-i", "-r", std::to_string(term), "-b", "add,maximized_vert,maximized_horz"}).status, 0);
    EXPECT_TRUE(wait_until([&] { return fills_in_steps(conn, term, frame, 0, 0, 1280, sy); })) << "frame " << geometry(conn, frame).y << "+" << geometry(conn, frame).h << ", slit at " << sy;

    // wmclock exits: the slit closes up around wmcpuload, which stays.
    clock_proc->stop();
    EXPECT_TRUE(wait_until([&] {
        kids = children_in_tree(*x, slit);
        return kids.size() == 1;
    })) << x->output({"xwininfo", "-root", "-tree"});
    ASSERT_EQ(kids.size(), 1u);
    EXPECT_EQ(kids[0].id, cpu);
    EXPECT_EQ(kids[0].x, 0);
    EXPECT_TRUE(wait_until([&] { return geometry(conn, slit).w == kids[0].w; }));
    auto narrowed = property_u32(conn, slit, "_NET_WM_STRUT_PARTIAL");
    ASSERT_EQ(narrowed.size(), 12u);
    EXPECT_EQ(narrowed[11] - narrowed[10], uint32_t(kids[0].w));
    EXPECT_TRUE(cpu_proc->running());
}

// A manager that ends hands each dock application back where it stood in its
// slit, on the root, side by side as the user saw them.
TEST_F(SlitsTest, DockApplicationsHandedBackStayWhereTheyStood) {
    Docked d = start_docked("", true);
    ASSERT_TRUE(d.slit);
    const xcb_window_t slit = d.slit;
    xcb_connection_t* conn = c.get();
    std::vector<TreeEntry> kids;
    ASSERT_TRUE(wait_until([&] {
        kids = children_in_tree(*x, slit);
        return kids.size() == 2 && kids[0].x != kids[1].x;
    })) << x->output({"xwininfo", "-root", "-tree"});
    const Geometry at = geometry(conn, slit);
    std::map<xcb_window_t, std::pair<int, int>> was;
    for (const TreeEntry& k : kids) was[k.id] = {at.x + k.x, at.y + k.y};

    d.wm->signal(SIGTERM);
    ASSERT_TRUE(d.wm->wait().has_value()) << x->log_text();
    for (const auto& [app, place] : was) {
        EXPECT_TRUE(wait_until([&] { return parent_of(conn, app) == root(); })) << app;
        Geometry g = geometry(conn, app);
        EXPECT_EQ(std::pair(g.x, g.y), place) << "0x" << std::hex << app;
    }
}

// A maximized window makes room for a slit that a dock application opens
// after it, and takes the room back when the slit closes again.
TEST_F(SlitsTest, AMaximizedWindowMakesRoomForASlitThatComesAndGoes) {
    start_with("[[slit]]\nedge = \"bottom\"\n", "");
    xcb_connection_t* conn = c.get();
    auto [term, frame] = framed_xterm("room-for-the-slit");
    ASSERT_TRUE(frame);
    ASSERT_EQ(x->run({"wmctrl", "-i", "-r", std::to_string(term), "-b", "add,maximized_vert,maximized_horz"}).status, 0);
    ASSERT_TRUE(wait_until([&] { return fills_in_steps(conn, term, frame, 0, 0, 1280, 1024); }));

    auto [clock_proc, clock] = dockapp("wmclock");
    ASSERT_TRUE(clock);
    const xcb_window_t slit = parent_of(conn, clock).value_or(0);
    ASSERT_TRUE(slit);
    Geometry s{};
    EXPECT_TRUE(wait_until([&] {
        s = geometry(conn, slit);
        return s.y + s.h == 1024 && s.y < 1024;
    }));
    EXPECT_TRUE(wait_until([&] { return fills_in_steps(conn, term, frame, 0, 0, 1280, s.y); }))
        << "frame " << geometry(conn, frame).y << "+" << geometry(conn, frame).h << ", slit at " << s.y;

    clock_proc->stop();
    EXPECT_TRUE(wait_until([&] { return fills_in_steps(conn, term, frame, 0, 0, 1280, 1024); }))
        << "frame " << geometry(conn, frame).y << "+" << geometry(conn, frame).h;
}

TEST_F(SlitsTest, RightClickOnADockApplicationMovesItDownAndSavesTheOrder) {
    auto [clock_proc, cpu_proc, clock, cpu, slit, wm_proc] =
        start_docked("# the dock order\n\n# one class a line\nDockApp\nWMClock\n", false);
    ASSERT_TRUE(slit);
    xcb_connection_t* conn = c.get();
    ASSERT_TRUE(wait_until([&] { return children_in_tree(*x, slit).size() == 2; }));

    // wmcpuload takes its own button presses: a click on it reaches the
    // window manager only through the slit's grab.
    auto* attrs = xcb_get_window_attributes_reply(conn, xcb_get_window_attributes(conn, cpu), nullptr);
    ASSERT_TRUE(attrs);
    EXPECT_TRUE(attrs->all_event_masks & XCB_EVENT_MASK_BUTTON_PRESS);
    free(attrs);

    // "Move DockApp Down" is the first row.
    click_first_row(slit, cpu);
    if (HasFatalFailure()) return;
    std::vector<TreeEntry> kids;
    EXPECT_TRUE(wait_until([&] {
        kids = children_in_tree(*x, slit);
        auto x_of = [&](uint32_t id) {
            auto k = std::find_if(kids.begin(), kids.end(), [&](const TreeEntry& e) { return e.id == id; });
            return k == kids.end() ? -1 : k->x;
        };
        return x_of(clock) == 0 && x_of(cpu) > 0;
    })) << x->output({"xwininfo", "-root", "-tree"});
    EXPECT_TRUE(wait_until([&] {
        return read_file(x->config_dir() / "slitlist") == "# the dock order\n\n# one class a line\nWMClock\nDockApp\n";
    })) << read_file(x->config_dir() / "slitlist");
}

// A slitlist in another encoding than UTF-8 (a Latin-1 comment) is the
// user's all the same: its classes order the slit, and a move keeps the
// comment byte for byte and every class.
TEST_F(SlitsTest, MovingADockApplicationKeepsALatin1Slitlist) {
    const std::string comment = "# Reihenfolge f\xfcr die untere Leiste\n";
    auto [clock_proc, cpu_proc, clock, cpu, slit, wm_proc] =
        start_docked(comment + "WMClock\nwmtime\nDockApp\nwmnet\n", false);
    ASSERT_TRUE(slit);
    std::vector<TreeEntry> kids;
    auto x_of = [&](uint32_t id) {
        auto k = std::find_if(kids.begin(), kids.end(), [&](const TreeEntry& e) { return e.id == id; });
        return k == kids.end() ? -1 : k->x;
    };
    // Listed first, wmclock stands first though it came second.
    ASSERT_TRUE(wait_until([&] {
        kids = children_in_tree(*x, slit);
        return kids.size() == 2 && x_of(clock) == 0 && x_of(cpu) > 0;
    })) << x->output({"xwininfo", "-root", "-tree"});

    // "Move DockApp Up" is the first row.
    click_first_row(slit, cpu);
    if (HasFatalFailure()) return;
    EXPECT_TRUE(wait_until([&] {
        return read_file(x->config_dir() / "slitlist") == comment + "DockApp\nWMClock\nwmtime\nwmnet\n";
    })) << read_file(x->config_dir() / "slitlist");
}

// A slitlist that cannot be read is reported and never written over as if
// it were empty: the move happens, the file stays as it is.
TEST_F(SlitsTest, AnUnreadableSlitlistIsReportedAndKept) {
    // Past the reader's bound: unreadable even for root.
    const std::string big = "# my order\nWMClock\nDockApp\n" + std::string(size_t{4} << 20, '#') + "\n";
    Child& wm = start_with("[[slit]]\nedge = \"bottom\"\n", big);
    ASSERT_TRUE(x->wait_for_log("halvane", "showing banner: ⚠ Halvane: slitlist could not be read (kept as it is): "
                                           "file is larger than 4 MiB"))
        << x->log_text();
    ASSERT_TRUE(x->wait_for_start(wm));
    // The banner takes the first press: hidden by a click on the desktop.
    std::vector<xcb_window_t> shown;
    for (xcb_window_t w : stacking_from_top(*x))
        if (viewable(conn(), w)) shown.push_back(w);
    ASSERT_EQ(x->run({"xdotool", "mousemove", "640", "300", "click", "1"}).status, 0);
    ASSERT_TRUE(wait_until([&] {
        return std::any_of(shown.begin(), shown.end(), [&](xcb_window_t w) { return !viewable(conn(), w); });
    }));

    auto [cpu_proc, cpu] = dockapp("wmcpuload");
    auto [clock_proc, clock] = dockapp("wmclock");
    ASSERT_TRUE(cpu && clock);
    const xcb_window_t slit = parent_of(conn(), clock).value_or(0);
    ASSERT_TRUE(wait_until([&] { return children_in_tree(*x, slit).size() == 2; }));

    // Unordered, wmcpuload came first: "Move DockApp Down" is its first row.
    click_first_row(slit, cpu);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(x->wait_for_log("halvane", "could not save slitlist order: ")) << x->log_text();
    EXPECT_TRUE(read_file(x->config_dir() / "slitlist") == big);
}

TEST_F(SlitsTest, FocusSlitLendsTheKeyboardToEachDockApplicationAndEscapeGivesItBack) {
    write_file(x->config_dir() / "keys.toml", "[keys]\n\"Super+s\" = \"focus-slit:next\"\n");
    auto [clock_proc, cpu_proc, clock, cpu, slit, wm_proc] = start_docked("# the dock order\nDockApp\nWMClock\n", true);
    ASSERT_TRUE(slit);
    xcb_connection_t* conn = c.get();
    auto [term, frame] = framed_xterm("keeps-the-keyboard");
    ASSERT_TRUE(wait_until([&] { return input_focus(conn) == term; }));

    auto key = [&](const char* k) { ASSERT_EQ(x->run({"xdotool", "key", k}).status, 0); };
    // wmcpuload is first in the slit, so first to get the keyboard.
    key("super+s");
    EXPECT_TRUE(wait_until([&] { return input_focus(conn) == cpu; })) << x->log_text();
    EXPECT_EQ(active_window(), 0u);
    key("Tab");
    EXPECT_TRUE(wait_until([&] { return input_focus(conn) == clock; }));
    key("Tab");
    EXPECT_TRUE(wait_until([&] { return input_focus(conn) == cpu; })) << "wraps";
    key("shift+Tab");
    EXPECT_TRUE(wait_until([&] { return input_focus(conn) == clock; }));
    key("Escape");
    EXPECT_TRUE(wait_until([&] { return input_focus(conn) == term && active_window() == term; }));
    // The keys are let go: Tab reaches the xterm again, not the slit.
    key("Tab");
    EXPECT_FALSE(wait_until([&] { return input_focus(conn) != term; }, 500ms));
}

// A reconfigure (or a new keyboard mapping) binds every key afresh: while a
// dock application has the keyboard, Tab, Shift+Tab and Escape stay with the
// slit, and Escape still gives the keyboard back.
TEST_F(SlitsTest, ReconfigureDuringSlitFocusKeepsTheSlitKeys) {
    write_file(x->config_dir() / "keys.toml",
               "[keys]\n\"Super+s\" = \"focus-slit:next\"\n\"Super+r\" = \"reconfigure\"\n");
    auto [clock_proc, cpu_proc, clock, cpu, slit, wm_proc] = start_docked("DockApp\nWMClock\n", true);
    ASSERT_TRUE(slit);
    xcb_connection_t* conn = c.get();
    auto [term, frame] = framed_xterm("gets-the-keyboard-back");
    ASSERT_TRUE(wait_until([&] { return input_focus(conn) == term; }));

    auto key = [&](const char* k) { ASSERT_EQ(x->run({"xdotool", "key", k}).status, 0); };
    key("super+s");
    ASSERT_TRUE(wait_until([&] { return input_focus(conn) == cpu; })) << x->log_text();
    key("super+r");
    ASSERT_TRUE(x->wait_for_log("halvane", "config reloaded")) << x->log_text();
    key("Tab");
    EXPECT_TRUE(wait_until([&] { return input_focus(conn) == clock; })) << "Tab after the reload";
    key("shift+Tab");
    EXPECT_TRUE(wait_until([&] { return input_focus(conn) == cpu; })) << "Shift+Tab after the reload";
    key("Escape");
    EXPECT_TRUE(wait_until([&] { return input_focus(conn) == term && active_window() == term; }))
        << x->log_text();
    EXPECT_TRUE(keyboard_free(conn));
}

// The general starter slitlist's examples name classes that match: a new user
// who uncomments them gets wmclock (class WMClock) before wmcpuload (class
// DockApp), whichever starts first.
TEST_F(SlitsTest, TheStarterSlitlistExamplesOrderTheDockApplications) {
    write_file(x->config_dir() / "keys.toml", "[keys]\n\"Super+r\" = \"reconfigure\"\n");
    ASSERT_TRUE(x->wait_for_start(start_wm("[[slit]]\nedge = \"bottom\"\n")));
    // Every comment line that holds one word alone is an example.
    const fs::path file = x->config_dir() / "slitlist";
    std::istringstream seeded(read_file(file));
    std::string edited;
    int examples = 0;
    for (std::string line; std::getline(seeded, line);) {
        if (line.starts_with("# ") && line.find(' ', 2) == std::string::npos && line.size() > 2) {
            line = line.substr(2);
            ++examples;
        }
        edited += line + "\n";
    }
    ASSERT_EQ(examples, 2) << read_file(file);
    write_file(file, edited);
    ASSERT_EQ(x->run({"xdotool", "key", "super+r"}).status, 0);
    ASSERT_TRUE(x->wait_for_log("halvane", "config reloaded")) << x->log_text();

    auto [cpu_proc, cpu] = dockapp("wmcpuload");
    auto [clock_proc, clock] = dockapp("wmclock");
    ASSERT_TRUE(cpu && clock);
    const xcb_window_t slit = parent_of(conn(), clock).value_or(0);
    std::vector<TreeEntry> kids;
    EXPECT_TRUE(wait_until([&] {
        kids = children_in_tree(*x, slit);
        return kids.size() == 2 && kids[0].x != kids[1].x;
    }));
    auto x_of = [&](uint32_t id) {
        auto k = std::find_if(kids.begin(), kids.end(), [&](const TreeEntry& e) { return e.id == id; });
        return k == kids.end() ? -1 : k->x;
    };
    EXPECT_EQ(x_of(clock), 0) << edited << x->output({"xwininfo", "-root", "-tree"});
    EXPECT_GT(x_of(cpu), 0);
}

}  // namespace
}  // namespace halvane::e2e
