// Popup menus with a real server: the root menu on a right click with its
// computed size, keys that start a command from it, a click outside that
// closes it, the theme and log-out rows, the window menu and the window list,
// a key typed while a menu is still being drawn, and a menu opened while
// another client holds the keyboard.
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
    void start(bool sofara = false) {
        const std::string_view name = sofara ? "sofara" : "halvane";
        x->start_wm({}, sofara);
        c = x->connect();
        ASSERT_TRUE(c);
        ASSERT_TRUE(wait_until(
            [&] { return !property_u32(c.get(), root_of(c.get()), "_NET_SUPPORTING_WM_CHECK").empty(); },
            startup_timeout))
            << x->log_text(name);
        // The pager strip is mapped later in set-up: it is no menu. The
        // television edition has none.
        ASSERT_TRUE(x->wait_for_log(name, "setup complete", startup_timeout)) << x->log_text(name);
        if (!sofara) {
            ASSERT_TRUE(wait_until([&] { return !shown_popups(c.get()).empty(); })) << x->log_text(name);
        }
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
        });
        return found;
    }
    bool menu_gone(xcb_window_t menu) {
        return wait_until([&] { return !ids(shown_popups(c.get())).contains(menu); });
    }
    // The frame of a client window once it is viewable; 0 if none comes.
    xcb_window_t shown_frame(xcb_window_t client) {
        xcb_window_t frame = 0;
        const bool shown = wait_until([&] {
            auto p = parent_of(c.get(), client);
            if (p && *p != root_of(c.get())) frame = *p;
            return frame != 0 && viewable(c.get(), frame);
        });
        return shown ? frame : 0;
    }
    // The second row of the Themes menu (of two themes), chosen by keys from
    // a root menu opened in a corner the tests' windows leave free; then off
    // the menu, so nothing is highlighted. Terminal, Themes ▸, ...: Return on
    // Themes enters it on its first row. The keys wait for the submenu's own
    // grab.
    void choose_second_theme() {
        xdotool({"mousemove", "1020", "760", "click", "3"});
        ASSERT_TRUE(wait_for_menu(5 * 18)) << x->log_text();
        xdotool({"mousemove", "1020", "0"});
        xdotool({"key", "Down", "Down", "Return"});
        ASSERT_TRUE(wait_for_menu(2 * 18)) << x->log_text();
        xdotool({"key", "Down", "Return"});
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
std::set<uint32_t> colours_in(xcb_connection_t* c, xcb_window_t w, int16_t y, uint16_t width, uint16_t height,
                              int16_t x = 0) {
    std::set<uint32_t> out;
    auto* img = xcb_get_image_reply(c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, w, x, y, width, height, ~0u),
                                    nullptr);
    if (!img) return out;
    const auto* px = reinterpret_cast<const uint32_t*>(xcb_get_image_data(img));
    for (int i = 0; i < xcb_get_image_data_length(img) / 4; ++i) out.insert(px[i] & 0xFFFFFF);
    free(img);
    return out;
}

// A root menu far taller than its monitor opens as a window of the rows that
// fit, painted, and every row stays within reach: End and Return run the last
// one, Exit.
TEST_F(MenuTest, AFiveThousandRowMenuFitsItsMonitorAndReachesItsLastRow) {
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
            [&] { return colours_in(c.get(), menu->window, int16_t(row * 18), menu->width, 18).size() > 1; }))
            << "row " << row << " is blank";
    }
    // Exit asks first (confirm-quit is on by default): the log-out menu.
    xdotool({"key", "End", "Return"});
    EXPECT_TRUE(wait_for_menu(2 * 18)) << x->log_text();
}

// The right end of a row, where a mark says rows are hidden past that edge.
bool mark_on(xcb_connection_t* c, const Popup& menu, int row, int rh) {
    return colours_in(c, menu.window, int16_t(row * rh), 20, uint16_t(rh), int16_t(menu.width - 20)).size() > 1;
}

// 71 rows of one's own, then Themes, Reconfigure, Restart and Exit: 75 rows
// of 18 px, of which the 1024 px screen shows 56. Each way of moving the
// highlight, and the wheel, reaches rows past either edge; a row shows it was
// reached by what it runs: the file named after it, or for Exit the log-out
// menu (confirm-quit).
TEST_F(MenuTest, EveryRowOfASeventyFiveRowRootMenuIsReachedByKeysAndWheel) {
    write_file(x->config_dir() / "config.toml", "confirm-quit = true\n[titlebar]\nfont-size = 10\n");
    const fs::path ran = x->root() / "ran";
    fs::create_directories(ran);
    std::string items;
    for (int i = 1; i <= 71; ++i)
        items += fmt::format("[[menu]]\nlabel = \"Row {}\"\ncommand = \"touch {}/row-{}\"\n", i, ran.string(), i);
    write_file(x->config_dir() / "menu.toml", items);
    start();
    auto config = config::Config::load(x->config_dir(), std::nullopt);
    const uint32_t lit = config::menu_style(config).bg_focused;

    // Opened at (600, 300), the menu ends at the screen's bottom edge: rows
    // 0 to 55 at y 16 to 1024.
    auto open = [&]() -> std::optional<Popup> {
        xdotool({"mousemove", "600", "300", "click", "3"});
        auto menu = wait_for_menu(56 * 18);
        EXPECT_TRUE(menu) << x->log_text();
        if (!menu) return menu;
        EXPECT_EQ(menu->x, 600);
        EXPECT_EQ(menu->y, 16);
        return menu;
    };

    // The window fits the screen and marks the bottom edge, past which rows
    // are hidden; End scrolls to the last row, highlighted at the bottom, and
    // the mark moves to the top edge.
    {
        auto menu = open();
        ASSERT_TRUE(menu);
        EXPECT_LE(menu->y + menu->height, 1024);
        EXPECT_TRUE(wait_until([&] { return mark_on(c.get(), *menu, 55, 18); })) << "no mark at the bottom";
        EXPECT_FALSE(mark_on(c.get(), *menu, 0, 18)) << "a mark at the top before any scroll";
        xdotool({"key", "End"});
        EXPECT_TRUE(wait_until([&] { return pixel_at(c.get(), menu->window, 2, 55 * 18 + 2) == lit; }))
            << "the last row is not highlighted at the bottom";
        EXPECT_TRUE(mark_on(c.get(), *menu, 0, 18)) << "no mark at the top";
        xdotool({"key", "Escape"});
        ASSERT_TRUE(menu_gone(menu->window));
    }

    const std::vector<std::string> off = {"mousemove", "1200", "1000"};  // nothing highlighted
    auto keys = [&](std::vector<std::string> k) {
        std::vector<std::string> args = off;
        args.push_back("key");
        args.insert(args.end(), k.begin(), k.end());
        args.push_back("Return");
        return args;
    };
    auto times = [](int n, const std::string& k) { return std::vector<std::string>(size_t(n), k); };
    auto join = [](std::vector<std::string> a, const std::vector<std::string>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const std::string wheel_down[] = {"click", "--repeat", "10", "--delay", "10", "5"};
    const std::string wheel_up[] = {"click", "--repeat", "10", "--delay", "10", "4"};
    struct Case {
        const char* how;
        std::vector<std::string> input;
        std::string reached;  // "row-N", or "Exit"
    } cases[] = {
        {"End", keys({"End"}), "Exit"},
        {"Up without a highlight", keys({"Up"}), "Exit"},
        {"Page Down", keys(join({"Down"}, times(15, "Next"))), "Exit"},
        {"type-ahead", keys({"e"}), "Exit"},
        {"Down past the bottom edge", keys(times(71, "Down")), "row-71"},
        {"Home after End", keys({"End", "Home"}), "row-1"},
        {"Page Up past the top edge", keys(join({"End"}, times(12, "Prior"))), "row-15"},
        {"the wheel down, then a click on the bottom row",
         join(join({"mousemove", "610", "1015"}, {std::begin(wheel_down), std::end(wheel_down)}), {"click", "1"}),
         "Exit"},
        {"the wheel back up, then a click on the top row",
         join(join(join({"mousemove", "610", "1015"}, {std::begin(wheel_down), std::end(wheel_down)}),
                   join({"mousemove", "610", "25"}, {std::begin(wheel_up), std::end(wheel_up)})),
              {"click", "1"}),
         "row-1"},
    };
    for (const auto& k : cases) {
        auto menu = open();
        ASSERT_TRUE(menu) << k.how;
        xdotool(k.input);
        if (k.reached == "Exit") {
            auto logout = wait_for_menu(2 * 18);
            ASSERT_TRUE(logout) << k.how << "\n" << x->log_text();
            xdotool({"key", "Escape"});
            ASSERT_TRUE(menu_gone(logout->window)) << k.how;
        } else {
            EXPECT_TRUE(wait_until([&] { return fs::exists(ran / k.reached); })) << k.how << "\n" << x->log_text();
            ASSERT_TRUE(menu_gone(menu->window)) << k.how;
        }
        std::vector<std::string> left;
        for (const auto& e : fs::directory_iterator(ran)) left.push_back(e.path().filename().string());
        EXPECT_EQ(left, (k.reached == "Exit" ? std::vector<std::string>{} : std::vector<std::string>{k.reached}))
            << k.how;
        for (const auto& e : fs::directory_iterator(ran)) fs::remove(e.path());
    }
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
    auto term = x->wait_for_window("^xterm$");
    ASSERT_TRUE(term) << x->log_text();
    EXPECT_TRUE(wait_until([&] {
        auto p = parent_of(c.get(), *term);
        return p && *p != root_of(c.get());
    })) << "the xterm is framed";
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
    const xcb_window_t frame = shown_frame(*term);
    ASSERT_NE(frame, 0u);

    // alpha, then beta.
    ASSERT_NO_FATAL_FAILURE(choose_second_theme());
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
    const xcb_window_t frame = shown_frame(*term);
    ASSERT_NE(frame, 0u);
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

    // bora-black, then high-contrast.
    ASSERT_NO_FATAL_FAILURE(choose_second_theme());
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
        [&] { return !property_u32(c.get(), root_of(c.get()), "_NET_SUPPORTING_WM_CHECK").empty(); },
            startup_timeout));
    ASSERT_TRUE(wait_until([&] { return !shown_popups(c.get()).empty(); })) << "no pager strip";
    before = ids(shown_popups(c.get()));

    xdotool({"mousemove", "300", "300", "click", "3"});
    ASSERT_TRUE(wait_for_menu(5 * 18)) << x->log_text();
    xdotool({"key", "End", "Return"});
    // The log-out menu opens at the pointer, on "Cancel".
    ASSERT_TRUE(wait_for_menu(2 * 18)) << x->log_text();
    EXPECT_TRUE(wm.running());
    xdotool({"key", "Down", "Return"});
    EXPECT_EQ(wm.wait(), std::optional<int>(0)) << x->log_text();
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

// A window of fixed size is never maximized: its window menu has no row for
// it, and the row after "Minimize" is "Fullscreen".
TEST_F(MenuTest, TheWindowMenuOfAFixedSizeWindowHasNoMaximizeRow) {
    write_file(x->config_dir() / "keys.toml", "[keys]\n\"Super+m\" = \"window-menu\"\n");
    start();
    x->start({"yad", "--fixed", "--width=300", "--height=150", "--title=fixed-menu", "--text=fixed", "--no-buttons"});
    auto yad = x->wait_for_window("fixed-menu");
    ASSERT_TRUE(yad);
    auto lists = [&](std::string_view property, std::string_view atom) {
        auto v = property_u32(c.get(), *yad, property);
        return std::find(v.begin(), v.end(), intern_atom(c.get(), atom)) != v.end();
    };
    auto has = [&](std::string_view state) { return lists("_NET_WM_STATE", state); };
    ASSERT_TRUE(wait_until([&] {
        return !property_u32(c.get(), *yad, "_NET_WM_ALLOWED_ACTIONS").empty() &&
               !lists("_NET_WM_ALLOWED_ACTIONS", "_NET_WM_ACTION_RESIZE");
    })) << "yad fixes its size once mapped";
    xdotool({"windowactivate", "--sync", std::to_string(*yad)});

    xdotool({"key", "super+m"});
    auto menu = wait_for_menu();
    ASSERT_TRUE(menu) << x->log_text();
    xdotool({"key", "Down", "Return"});
    ASSERT_TRUE(menu_gone(menu->window));
    EXPECT_TRUE(wait_until([&] { return has("_NET_WM_STATE_FULLSCREEN"); })) << x->log_text();
    EXPECT_FALSE(has("_NET_WM_STATE_MAXIMIZED_VERT"));
}

// Three hundred small windows of the test's own, win-001 to win-300, on one
// desktop: the window list has 301 rows, of which the screen shows 56. Its
// last row, win-300, is reached by End and by the wheel, and activates it.
TEST_F(MenuTest, AWindowListOfThreeHundredWindowsReachesItsLastWindowByKeysAndWheel) {
    write_file(x->config_dir() / "config.toml", "[titlebar]\nfont-size = 10\n[workspaces]\ncount = 1\n");
    write_file(x->config_dir() / "keys.toml", "[keys]\n\"Super+w\" = \"window-list\"\n");
    start();
    auto own = x->connect();
    ASSERT_TRUE(own);
    std::vector<xcb_window_t> wins(301);
    // Mapped last to first, so the last one mapped, and focused, is win-001.
    for (int i = 300; i >= 1; --i) {
        wins[size_t(i)] = xcb_generate_id(own.get());
        xcb_create_window(own.get(), XCB_COPY_FROM_PARENT, wins[size_t(i)], root_of(own.get()), 0, 0, 60, 40, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
        set_name(own.get(), wins[size_t(i)], fmt::format("win-{:03}", i));
        xcb_map_window(own.get(), wins[size_t(i)]);
    }
    xcb_flush(own.get());
    auto active_is = [&](xcb_window_t w) {
        return wait_until(
            [&] { return property_u32(c.get(), root_of(c.get()), "_NET_ACTIVE_WINDOW") == std::vector<uint32_t>{w}; },
            60s);
    };
    ASSERT_TRUE(wait_until(
        [&] { return property_u32(c.get(), root_of(c.get()), "_NET_CLIENT_LIST").size() == 300; }, 60s))
        << x->log_text();
    ASSERT_TRUE(active_is(wins[1])) << x->log_text();

    auto open = [&]() -> std::optional<Popup> {
        xdotool({"mousemove", "600", "300", "key", "super+w"});
        auto menu = wait_for_menu(56 * 18);
        EXPECT_TRUE(menu) << x->log_text();
        if (menu) EXPECT_TRUE(menu->y >= 0 && menu->y + menu->height <= 1024) << menu->y;
        return menu;
    };
    // End, then Return.
    auto menu = open();
    ASSERT_TRUE(menu);
    xdotool({"key", "End", "Return"});
    EXPECT_TRUE(active_is(wins[300])) << x->log_text();
    ASSERT_TRUE(menu_gone(menu->window));

    // Back to win-001; then the wheel down to the end under the pointer, and
    // a click on the bottom row.
    ASSERT_EQ(x->run({"wmctrl", "-i", "-a", std::to_string(wins[1])}).status, 0);
    ASSERT_TRUE(active_is(wins[1])) << x->log_text();
    menu = open();
    ASSERT_TRUE(menu);
    const int bottom = menu->y + 55 * 18 + 9;
    xdotool({"mousemove", std::to_string(menu->x + 10), std::to_string(bottom), "click", "--repeat", "90", "--delay",
             "5", "5", "click", "1"});
    EXPECT_TRUE(active_is(wins[300])) << x->log_text();
}

// The television edition at 1280x720: 48 px menu fonts make 77 px rows, of
// which the screen shows nine.
class TvMenuTest : public MenuTest {
protected:
    XServer::Options server_options() const override { return {.width = 1280, .height = 720}; }
    void start_tv() {
        write_file(x->config_dir("sofara") / "keys.toml",
                   "[keys]\n\"Super+F3\" = \"window-menu\"\n\"Super+F4\" = \"quit\"\n");
        start(true);
    }
};

// The window menu of a lone window has twelve rows; its last two, Close and
// Kill, lie past the bottom edge and are reached by keys or the wheel. Each
// ends the xterm.
TEST_F(TvMenuTest, TheWindowMenuReachesCloseAndKillAt720p) {
    start_tv();
    struct Case {
        const char* how;
        std::vector<std::string> input;
    } cases[] = {
        {"End, Up: Close", {"key", "End", "Up", "Return"}},
        {"Up from Minimize wraps to Kill", {"key", "Up", "Return"}},
        {"Down to Close", {"key", "Down", "Down", "Down", "Down", "Down", "Down", "Down", "Down", "Down", "Down",
                           "Return"}},
    };
    for (const auto& k : cases) {
        auto& term = x->start_xterm("tv-term");
        auto w = x->wait_for_window("tv-term");
        ASSERT_TRUE(w) << k.how << "\n" << x->log_text("sofara");
        ASSERT_TRUE(wait_until([&] {
            return property_u32(c.get(), root_of(c.get()), "_NET_ACTIVE_WINDOW") == std::vector<uint32_t>{*w};
        })) << k.how;
        xdotool({"key", "super+F3"});
        auto menu = wait_for_menu(9 * 77);
        ASSERT_TRUE(menu) << k.how << "\n" << x->log_text("sofara");
        EXPECT_TRUE(menu->x >= 0 && menu->x + menu->width <= 1280 && menu->y >= 0 && menu->y + menu->height <= 720)
            << k.how << ": " << menu->x << "," << menu->y << " " << menu->width << "x" << menu->height;
        xdotool(k.input);
        EXPECT_TRUE(term.wait()) << k.how << ": the xterm is still there\n" << x->log_text("sofara");
        ASSERT_TRUE(menu_gone(menu->window)) << k.how;
    }
}

// "Log out of Halvane Media Center" in 48 px is wider than 600 px: the menu
// grows to show it whole, and still fits the screen.
TEST_F(TvMenuTest, TheLogOutLabelFitsAt720p) {
    start_tv();
    xdotool({"key", "super+F4"});
    auto menu = wait_for_menu(2 * 77);
    ASSERT_TRUE(menu) << x->log_text("sofara");
    auto config = config::Config::load(x->config_dir("sofara"), std::nullopt);
    auto renderer = render::Renderer::create();
    const uint16_t label = renderer.measure_text("Log out of Halvane Media Center", config::menu_style(config), 0);
    EXPECT_GT(label, 600);
    EXPECT_GE(menu->width, label + 20) << "the label is cut";
    EXPECT_TRUE(menu->x >= 0 && menu->x + menu->width <= 1280) << menu->x << " " << menu->width;
    xdotool({"key", "Escape"});
    EXPECT_TRUE(menu_gone(menu->window));
}

// Two xterms at 1920x1080 with the keys the importer writes from Debian's
// Fluxbox files (Alt+Tab, Alt+F4), and a root menu long enough that drawing
// it takes a second or two, as a short one can on a busy machine.
class MenuKeyboardTest : public WmTest {
protected:
    XServer::Options server_options() const override { return {.width = 1920, .height = 1080}; }
    void xdotool(std::vector<std::string> args) {
        args.insert(args.begin(), "xdotool");
        auto r = x->run(args);
        ASSERT_EQ(r.status, 0) << r.err;
    }
};

// Alt+Tab, a right click on the desktop and Escape at once, an Alt+button-1
// drag over the other xterm, then Alt+F4: the focused xterm closes. The
// manager takes the keyboard before it measures the rows (the menu window is
// placed only after that), and the Escape goes in as soon as it has, while
// the menu is still being drawn. Had it reached the xterm's shell instead,
// the shell would wait for the key after it and outlive the hang-up that
// closing the xterm sends: the log would say "action: Close" and nothing
// would close.
TEST_F(MenuKeyboardTest, AnEscapeTypedBeforeTheMenuShowsClosesItAndAltF4ThenClosesTheXterm) {
    write_file(x->config_dir() / "keys.toml", "[keys]\n\"Alt+Tab\" = \"next-window\"\n\"Alt+F4\" = \"close\"\n");
    std::string items;
    for (int i = 1; i <= 50000; ++i) items += fmt::format("[[menu]]\nlabel = \"Row {}\"\ncommand = \"true\"\n", i);
    write_file(x->config_dir() / "menu.toml", items);
    x->set_env("HALVANE_LOG", "debug");
    ASSERT_TRUE(x->wait_for_start(start_wm())) << x->log_text();
    Child& first = x->start_xterm("first-term", {"-geometry", "+100+100"});
    const xcb_window_t one = framed("first-term").first;
    x->start_xterm("second-term", {"-geometry", "+1000+150"});
    const auto [two, two_frame] = framed("second-term");
    ASSERT_TRUE(one && two);
    ASSERT_TRUE(wait_until([&] { return active_window() == two; }));
    xdotool({"key", "alt+Tab"});
    ASSERT_TRUE(wait_until([&] { return active_window() == one; })) << x->log_text();

    // What the server tells of the click: the focused xterm losing the
    // keyboard to the manager's grab, and the menu window placed or mapped.
    XcbPtr watch = x->connect();
    ASSERT_TRUE(watch);
    const uint32_t focus_change = XCB_EVENT_MASK_FOCUS_CHANGE, substructure = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(watch.get(), one, XCB_CW_EVENT_MASK, &focus_change);
    xcb_change_window_attributes(watch.get(), root(), XCB_CW_EVENT_MASK, &substructure);
    free(xcb_get_input_focus_reply(watch.get(), xcb_get_input_focus(watch.get()), nullptr));

    const size_t popups = shown_popups(c.get()).size();
    xdotool({"mousemove", "1700", "900", "click", "3"});
    enum class First { Nothing, KeyboardTaken, MenuPlaced } first_seen = First::Nothing;
    wait_until([&] {
        while (xcb_generic_event_t* ev = xcb_poll_for_event(watch.get())) {
            const uint8_t type = ev->response_type & 0x7f;
            if (first_seen == First::Nothing && type == XCB_FOCUS_OUT &&
                reinterpret_cast<xcb_focus_out_event_t*>(ev)->mode == XCB_NOTIFY_MODE_GRAB)
                first_seen = First::KeyboardTaken;
            if (first_seen == First::Nothing &&
                ((type == XCB_MAP_NOTIFY && reinterpret_cast<xcb_map_notify_event_t*>(ev)->override_redirect) ||
                 (type == XCB_CONFIGURE_NOTIFY &&
                  reinterpret_cast<xcb_configure_notify_event_t*>(ev)->override_redirect)))
                first_seen = First::MenuPlaced;
            free(ev);
        }
        return first_seen != First::Nothing;
    });
    EXPECT_EQ(first_seen, First::KeyboardTaken) << "the menu was placed or shown before it took the keyboard";
    xdotool({"key", "Escape"});
    handled_by_wm(c.get());
    EXPECT_EQ(shown_popups(c.get()).size(), popups) << "the menu is still open";

    auto g = geometry_of(c.get(), two_frame);
    ASSERT_TRUE(g);
    const int gx = g->x + 100, gy = g->y + 100;
    xdotool({"mousemove", std::to_string(gx), std::to_string(gy), "keydown", "alt", "mousedown", "1", "mousemove",
             std::to_string(gx + 120), std::to_string(gy + 60), "mouseup", "1", "keyup", "alt"});
    xdotool({"key", "alt+F4"});
    EXPECT_TRUE(first.wait()) << "the focused xterm is still there\n" << x->log_text();
    EXPECT_NE(x->log_text().find(fmt::format("close: asked 0x{:x} to close (WM_DELETE_WINDOW)", one)),
              std::string::npos);
    EXPECT_TRUE(exists(c.get(), two));
}

// A password prompt (x11-ssh-askpass) holds the keyboard when a right click
// on the desktop opens the root menu, or a middle click the window list: the
// menu opens for the pointer while the password goes to the prompt. Once the
// prompt has it and is gone, the menu has the keyboard: Escape closes it.
TEST_F(MenuKeyboardTest, AMenuOpenedUnderAPasswordPromptTakesTheKeyboardWhenThePromptGoes) {
    ASSERT_TRUE(x->wait_for_start(start_wm())) << x->log_text();
    ASSERT_TRUE(x->wait_for_log("halvane", "setup complete")) << x->log_text();
    ASSERT_TRUE(wait_until([&] { return !shown_popups(c.get()).empty(); })) << "no pager strip";
    std::set<xcb_window_t> before;
    for (const Popup& p : shown_popups(c.get())) before.insert(p.window);
    for (const char* button : {"3", "2"}) {
        SCOPED_TRACE(std::string("button ") + button);
        Child& prompt = x->start({"/usr/libexec/ssh-askpass/x11-ssh-askpass", "halvane wants a word"});
        const xcb_window_t asking = framed("OpenSSH Authentication Passphrase Request").first;
        ASSERT_NE(asking, 0u);
        ASSERT_TRUE(wait_until([&] { return !keyboard_free(c.get()); })) << "the prompt never took the keyboard";

        xdotool({"mousemove", "1700", "900", "click", button});
        std::optional<Popup> menu;
        ASSERT_TRUE(wait_until([&] {
            for (const Popup& p : shown_popups(c.get()))
                if (!before.contains(p.window)) menu = p;
            return menu.has_value();
        })) << "no menu for the pointer\n" << x->log_text();
        xdotool({"type", "secret"});
        xdotool({"key", "Return"});
        EXPECT_EQ(prompt.wait(), std::optional<int>(0));
        EXPECT_EQ(prompt.out(), "secret\n") << "the typing went elsewhere";
        ASSERT_TRUE(wait_until([&] { return !exists(c.get(), asking); }));
        handled_by_wm(c.get());

        xdotool({"key", "Escape"});
        ASSERT_TRUE(wait_until([&] {
            for (const Popup& p : shown_popups(c.get()))
                if (p.window == menu->window) return false;
            return true;
        })) << "the menu is still open\n" << x->log_text();
        EXPECT_TRUE(wait_until([&] { return keyboard_free(c.get()); })) << "the closed menu kept the keyboard";
    }
}

}  // namespace
}  // namespace halvane::e2e
