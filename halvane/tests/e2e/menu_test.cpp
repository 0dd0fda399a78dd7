// Popup menus with a real server: the root menu on a right click with its
// computed size, keys that start a command from it, a click outside that
// closes it, the theme and log-out rows, the window menu and the window list.
#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <set>

#include "config/config.h"
#include "render/renderer.h"
#include "support/wm_fixture.h"
#include "wm/model/menu.h"

namespace halvane::e2e {
namespace {

class MenuTest : public XvfbTest {
protected:
    void start() {
        x->start_wm();
        c = x->connect();
        ASSERT_TRUE(c);
        ASSERT_TRUE(wait_until(
            [&] { return !property_u32(c.get(), root_of(c.get()), "_NET_SUPPORTING_WM_CHECK").empty(); }, 10s))
            << x->log_text();
        // The pager strip is mapped later in set-up: it is no menu.
        ASSERT_TRUE(x->wait_for_log("halvane", "setup complete")) << x->log_text();
        wait_until([&] { return !shown_popups(c.get()).empty(); }, 5s);
        before = ids(shown_popups(c.get()));
    }
    static std::set<xcb_window_t> ids(const std::vector<Popup>& v) {
        std::set<xcb_window_t> s;
        for (const auto& p : v) s.insert(p.window);
        return s;
    }
    // The popup that appeared since start(), once it is on screen (with this
    // height, when given: a submenu reuses the window of its parent).
    std::optional<Popup> wait_for_menu(std::optional<int> height = std::nullopt) {
        std::optional<Popup> found;
        wait_until([&] {
            for (const auto& p : shown_popups(c.get()))
                if (!before.contains(p.window) && (!height || p.height == *height)) found = p;
            return found.has_value();
        }, 10s);
        return found;
    }
    bool menu_gone(xcb_window_t menu) {
        return wait_until([&] { return !ids(shown_popups(c.get())).contains(menu); }, 10s);
    }
    void xdotool(std::vector<std::string> args) {
        args.insert(args.begin(), "xdotool");
        auto r = x->run(args);
        ASSERT_EQ(r.status, 0) << r.err;
    }
    XcbPtr c;
    std::set<xcb_window_t> before;
};

TEST_F(MenuTest, RightClickOnTheRootOpensTheBuiltInRootMenuAtItsComputedSize) {
    write_file(x->config_dir() / "config.toml", "[titlebar]\nfont-size = 10\n");
    start();
    // An empty theme library: no "Themes" row.
    for (const auto& e : fs::directory_iterator(x->config_dir() / "themes")) fs::remove(e.path());

    xdotool({"mousemove", "200", "150", "click", "3"});
    auto menu = wait_for_menu();
    ASSERT_TRUE(menu) << x->log_text();

    // Rows Terminal, Reconfigure, Restart, Exit at 10 pt: 18 px each; the
    // widest label plus 20 px of margin, never below 70.
    auto config = config::Config::load(x->config_dir(), std::nullopt);
    auto style = config::menu_style(config);
    auto renderer = render::Renderer::create();
    uint16_t widest = 0;
    for (const char* label : {"Terminal", "Reconfigure", "Restart", "Exit"})
        widest = std::max(widest, renderer.measure_text(label, style, 0));
    EXPECT_EQ(menu->height, 4 * 18);
    EXPECT_EQ(menu->width, wm::menu::width(widest, 10, false, 18));
    EXPECT_EQ(menu->x, 200);
    EXPECT_EQ(menu->y, 150);

    // xwininfo sees the same window mapped with that size.
    auto info = x->output({"xwininfo", "-id", std::to_string(menu->window)});
    EXPECT_NE(info.find("Map State: IsViewable"), std::string::npos) << info;
    EXPECT_NE(info.find("Height: 72"), std::string::npos) << info;
    EXPECT_NE(info.find(fmt::format("Width: {}", menu->width)), std::string::npos) << info;
}

// The distinct colours of a strip of a window: more than one where a row
// shows its label.
std::set<uint32_t> colours_in(xcb_connection_t* c, xcb_window_t w, int16_t y, uint16_t width, uint16_t height) {
    std::set<uint32_t> out;
    auto* img = xcb_get_image_reply(c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, w, 0, y, width, height, ~0u),
                                    nullptr);
    if (!img) return out;
    const auto* px = reinterpret_cast<const uint32_t*>(xcb_get_image_data(img));
    for (int i = 0; i < xcb_get_image_data_length(img) / 4; ++i) out.insert(px[i] & 0xFFFFFF);
    free(img);
    return out;
}

// A root menu far taller than any window can be shows the rows that fit on
// its monitor, drawn, and says that the rest is left out.
TEST_F(MenuTest, AFiveThousandRowMenuShowsTheRowsThatFitOnItsMonitor) {
    write_file(x->config_dir() / "config.toml", "[titlebar]\nfont-size = 10\n");
    std::string items;
    for (int i = 1; i <= 5000; ++i) items += fmt::format("[[menu]]\nlabel = \"Row {}\"\ncommand = \"true\"\n", i);
    write_file(x->config_dir() / "menu.toml", items);
    start();

    xdotool({"mousemove", "200", "150", "click", "3"});
    auto menu = wait_for_menu();
    ASSERT_TRUE(menu) << x->log_text();
    // 18 px rows on the 1024 px screen: 56 of them, moved up to end at its bottom.
    EXPECT_EQ(menu->height, 56 * 18);
    EXPECT_EQ(menu->y, 1024 - 56 * 18);
    for (int row : {0, 55}) {
        EXPECT_TRUE(wait_until(
            [&] { return colours_in(c.get(), menu->window, int16_t(row * 18), menu->width, 18).size() > 1; }, 5s))
            << "row " << row << " is blank";
    }
    EXPECT_TRUE(x->wait_for_log("halvane", "menu of 5004 rows is taller than its monitor; showing the first 56"))
        << x->log_text();
}

TEST_F(MenuTest, DownAndReturnOnTerminalStartsAManagedXterm) {
    start();
    xdotool({"mousemove", "300", "300", "click", "3"});
    auto menu = wait_for_menu();
    ASSERT_TRUE(menu) << x->log_text();
    // Off the menu nothing is highlighted; Down then takes the first row.
    xdotool({"mousemove", "10", "10"});
    xdotool({"key", "Down", "Return"});
    ASSERT_TRUE(menu_gone(menu->window));
    auto term = x->wait_for_window("^xterm$", 20s);
    ASSERT_TRUE(term) << x->log_text();
    EXPECT_TRUE(wait_until([&] {
        auto p = parent_of(c.get(), *term);
        return p && *p != root_of(c.get());
    }, 10s)) << "the xterm is framed";
}

TEST_F(MenuTest, AClickOutsideClosesTheMenuAndRunsNothing) {
    start();
    xdotool({"mousemove", "300", "300", "click", "3"});
    auto menu = wait_for_menu();
    ASSERT_TRUE(menu) << x->log_text();
    xdotool({"mousemove", "900", "700", "click", "1"});
    EXPECT_TRUE(menu_gone(menu->window));
    // The pointer is free again: a new right click opens the menu again.
    xdotool({"mousemove", "400", "400", "click", "3"});
    auto again = wait_for_menu();
    ASSERT_TRUE(again);
    EXPECT_EQ(again->x, 400);
}

TEST_F(MenuTest, MiddleClickOnTheRootOpensTheWindowListOneHeadingPerDesktop) {
    write_file(x->config_dir() / "config.toml", "[titlebar]\nfont-size = 10\n");
    start();
    xdotool({"mousemove", "300", "300", "click", "2"});
    auto empty = wait_for_menu();
    ASSERT_TRUE(empty) << x->log_text();
    EXPECT_EQ(empty->height, 4 * 18) << "Desktop: 1 to Desktop: 4";
    xdotool({"key", "Escape"});
    ASSERT_TRUE(menu_gone(empty->window));

    x->start_xterm("listed-term");
    ASSERT_TRUE(x->wait_for_window("listed-term"));
    ASSERT_TRUE(wait_until([&] { return property_u32(c.get(), root_of(c.get()), "_NET_CLIENT_LIST").size() == 1; }));
    xdotool({"mousemove", "300", "300", "click", "2"});
    auto listed = wait_for_menu();
    ASSERT_TRUE(listed);
    EXPECT_EQ(listed->height, 5 * 18) << "the xterm's row under Desktop: 1";
}

// The window list's rows: "Desktop: 1", the xterm on it, "Desktop: 2", the
// xterm sent there, "Desktop: 3", "Desktop: 4".
TEST_F(MenuTest, ReturnOnAWindowListRowSwitchesToItsDesktopAndActivatesIt) {
    start();
    auto count_is = [&](size_t n) {
        return wait_until([&] { return property_u32(c.get(), root_of(c.get()), "_NET_CLIENT_LIST").size() == n; });
    };
    x->start_xterm("far-term");
    auto far = x->wait_for_window("far-term");
    ASSERT_TRUE(far && count_is(1)) << x->log_text();
    ASSERT_EQ(x->run({"wmctrl", "-r", "far-term", "-t", "1"}).status, 0);
    ASSERT_TRUE(wait_until([&] { return property_u32(c.get(), *far, "_NET_WM_DESKTOP") == std::vector<uint32_t>{1}; }));
    x->start_xterm("near-term");
    ASSERT_TRUE(x->wait_for_window("near-term") && count_is(2));

    xdotool({"mousemove", "300", "300", "click", "2"});
    auto menu = wait_for_menu();
    ASSERT_TRUE(menu) << x->log_text();
    // Opened at the pointer on the first heading; three rows down is far-term.
    xdotool({"key", "Down", "Down", "Down", "Return"});
    ASSERT_TRUE(menu_gone(menu->window));
    EXPECT_TRUE(wait_until([&] {
        return property_u32(c.get(), root_of(c.get()), "_NET_CURRENT_DESKTOP") == std::vector<uint32_t>{1} &&
               property_u32(c.get(), root_of(c.get()), "_NET_ACTIVE_WINDOW") == std::vector<uint32_t>{*far};
    })) << x->log_text();
}

// A theme chosen from the "Themes" submenu repoints theme.toml and repaints
// the frames in its colours; a theme.toml of the user's own is kept as a
// numbered backup, beside an older one.
TEST_F(MenuTest, ChoosingAThemeRowRepointsThemeTomlAndRepaintsTheFrames) {
    write_file(x->config_dir() / "config.toml", "[titlebar]\nfont-size = 10\n");
    start();
    fs::remove(x->config_dir() / "theme.toml");
    write_file(x->config_dir() / "theme.toml", "# my own colours\n");
    write_file(x->config_dir() / "theme.toml.bak", "# older colours\n");
    const fs::path themes = x->config_dir() / "themes";
    for (const auto& e : fs::directory_iterator(themes)) fs::remove(e.path());
    write_file(themes / "alpha.toml", "[titlebar]\nbg = \"#101010\"\n");
    // Every title-bar colour alike, so any pixel of the bar shows the theme.
    std::string beta = "border-width = 2\n[titlebar]\nheight = 20\n";
    for (const char* key : {"bg", "bg-to", "bg-focused", "bg-focused-to", "fg", "fg-unfocused"})
        beta += fmt::format("{} = \"#c83214\"\n", key);
    write_file(themes / "beta.toml", beta);

    x->start_xterm("themed-term");
    auto term = x->wait_for_window("themed-term");
    ASSERT_TRUE(term);
    xcb_window_t frame = 0;
    ASSERT_TRUE(wait_until([&] {
        auto p = parent_of(c.get(), *term);
        if (p && *p != root_of(c.get())) frame = *p;
        return frame != 0 && viewable(c.get(), frame);
    }));

    // A corner the xterm leaves free; then off the menu, so nothing is
    // highlighted.
    xdotool({"mousemove", "1020", "760", "click", "3"});
    ASSERT_TRUE(wait_for_menu(5 * 18)) << x->log_text();
    xdotool({"mousemove", "1020", "0"});
    // Terminal, Themes ▸, ...: Return on Themes enters it on its first row,
    // alpha; beta is the next. The keys wait for the submenu's own grab.
    xdotool({"key", "Down", "Down", "Return"});
    ASSERT_TRUE(wait_for_menu(2 * 18)) << x->log_text();
    xdotool({"key", "Down", "Return"});
    EXPECT_TRUE(wait_until([&] {
        std::error_code ec;
        return fs::read_symlink(x->config_dir() / "theme.toml", ec) == fs::path("themes/beta.toml");
    })) << x->log_text();
    EXPECT_TRUE(wait_until([&] {
        auto g = geometry_of(c.get(), frame);
        return g && pixel_at(c.get(), frame, int16_t(g->width / 2), 10) == 0xc83214u;
    })) << x->log_text();
    std::vector<std::string> kept;
    for (const auto& e : fs::directory_iterator(x->config_dir())) {
        const std::string name = e.path().filename().string();
        if (name.starts_with("theme.toml.") && name.ends_with(".bak") && name != "theme.toml.bak")
            kept.push_back(read_file(e.path()));
    }
    EXPECT_EQ(kept, std::vector<std::string>{"# my own colours\n"});
    EXPECT_EQ(read_file(x->config_dir() / "theme.toml.bak"), "# older colours\n");
}

// A theme with a taller title bar and a wider border, chosen from the menu:
// every open frame is laid out anew around its client, which keeps its size
// and its place on screen, and publishes its new frame extents.
TEST_F(MenuTest, ATallerThemeLaysOutTheOpenFramesAnew) {
    write_file(x->config_dir() / "config.toml", "[titlebar]\nfont-size = 10\n");
    start();
    const fs::path themes = x->config_dir() / "themes";
    for (const auto& e : fs::directory_iterator(themes))
        if (e.path().filename() != "bora-black.toml" && e.path().filename() != "high-contrast.toml")
            fs::remove(e.path());
    x->start_xterm("retheme-term", {"-geometry", "60x10+200+150"});
    auto term = x->wait_for_window("retheme-term");
    ASSERT_TRUE(term);
    xcb_window_t frame = 0;
    ASSERT_TRUE(wait_until([&] {
        auto p = parent_of(c.get(), *term);
        if (p && *p != root_of(c.get())) frame = *p;
        return frame != 0 && viewable(c.get(), frame);
    }));
    // The client's place on the screen and its size.
    auto client_on_screen = [&] {
        auto g = geometry_of(c.get(), *term);
        auto* t = xcb_translate_coordinates_reply(
            c.get(), xcb_translate_coordinates(c.get(), *term, root_of(c.get()), 0, 0), nullptr);
        std::array<int, 4> out{t ? t->dst_x : -1, t ? t->dst_y : -1, g ? g->width : 0, g ? g->height : 0};
        free(t);
        return out;
    };
    auto extents = [&] { return property_u32(c.get(), *term, "_NET_FRAME_EXTENTS"); };
    // bora-black: a border of 1, a title bar of 20, the bottom grip.
    ASSERT_TRUE(wait_until([&] { return extents() == std::vector<uint32_t>{1, 1, 21, 8}; })) << x->log_text();
    const auto before = client_on_screen();

    xdotool({"mousemove", "1020", "760", "click", "3"});
    ASSERT_TRUE(wait_for_menu(5 * 18)) << x->log_text();
    xdotool({"mousemove", "1020", "0"});
    // Terminal, Themes ▸: bora-black, then high-contrast.
    xdotool({"key", "Down", "Down", "Return"});
    ASSERT_TRUE(wait_for_menu(2 * 18)) << x->log_text();
    xdotool({"key", "Down", "Return"});
    // high-contrast: a border of 3 and a title bar of 26.
    EXPECT_TRUE(wait_until([&] { return extents() == std::vector<uint32_t>{3, 3, 29, 8}; })) << x->log_text();
    EXPECT_EQ(client_on_screen(), before);
    auto g = geometry_of(c.get(), frame);
    ASSERT_TRUE(g);
    EXPECT_EQ((std::array<int, 4>{g->x + 3, g->y + 29, g->width - 6, g->height - 37}), before)
        << "the frame sits around the client";
}

// Exit asks first when confirm-quit is set; the log-out menu's second row ends
// the window manager with status 0.
TEST_F(MenuTest, ExitWithConfirmQuitOpensTheLogoutMenuWhoseSecondRowEndsTheWm) {
    write_file(x->config_dir() / "config.toml", "confirm-quit = true\n[titlebar]\nfont-size = 10\n");
    Child& wm = x->start_wm();
    c = x->connect();
    ASSERT_TRUE(c);
    ASSERT_TRUE(wait_until(
        [&] { return !property_u32(c.get(), root_of(c.get()), "_NET_SUPPORTING_WM_CHECK").empty(); }, 10s));
    wait_until([&] { return !shown_popups(c.get()).empty(); }, 5s);
    before = ids(shown_popups(c.get()));

    xdotool({"mousemove", "300", "300", "click", "3"});
    ASSERT_TRUE(wait_for_menu(5 * 18)) << x->log_text();
    xdotool({"key", "End", "Return"});
    // The log-out menu opens at the pointer, on "Cancel".
    ASSERT_TRUE(wait_for_menu(2 * 18)) << x->log_text();
    EXPECT_TRUE(wm.running());
    xdotool({"key", "Down", "Return"});
    EXPECT_EQ(wm.wait(20s), std::optional<int>(0)) << x->log_text();
}

// The window menu from a key starts on "Minimize"; the next row maximizes.
TEST_F(MenuTest, TheWindowMenusMaximizeRowMaximizesTheWindow) {
    write_file(x->config_dir() / "keys.toml", "[keys]\n\"Super+m\" = \"window-menu\"\n");
    start();
    x->start_xterm("menu-term");
    auto term = x->wait_for_window("menu-term");
    ASSERT_TRUE(term);
    ASSERT_TRUE(wait_until(
        [&] { return property_u32(c.get(), root_of(c.get()), "_NET_ACTIVE_WINDOW") == std::vector<uint32_t>{*term}; }))
        << x->log_text();

    xdotool({"key", "super+m"});
    auto menu = wait_for_menu();
    ASSERT_TRUE(menu) << x->log_text();
    xdotool({"key", "Down", "Return"});
    ASSERT_TRUE(menu_gone(menu->window));
    auto has = [&](std::string_view state) {
        auto v = property_u32(c.get(), *term, "_NET_WM_STATE");
        return std::find(v.begin(), v.end(), intern_atom(c.get(), state)) != v.end();
    };
    EXPECT_TRUE(wait_until([&] { return has("_NET_WM_STATE_MAXIMIZED_VERT") && has("_NET_WM_STATE_MAXIMIZED_HORZ"); }))
        << x->log_text();
}

}  // namespace
}  // namespace halvane::e2e
