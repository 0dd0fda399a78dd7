// A new user's first start after importing a Fluxbox setup: Debian's keys and
// menu, each with a line of the user's own, imported into an empty
// configuration directory. The imported binding and the imported root-menu
// row run their commands.
#include <cairo.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include <fmt/format.h>

#include "support/wm_fixture.h"

namespace halvane::e2e {
namespace {

const fs::path ETC = "/etc/X11/fluxbox";

class ImportSessionTest : public WmTest {
protected:
    void xdotool(std::vector<std::string> args) {
        args.insert(args.begin(), "xdotool");
        auto r = x->run(args);
        EXPECT_EQ(r.status, 0) << r.err;
    }
    // A right click on the desktop, and the root menu that pops up.
    bool open_root_menu(int x0 = 300, int y0 = 300, xcb_window_t* menu = nullptr) {
        std::set<xcb_window_t> before;
        for (const Popup& p : shown_popups(c.get())) before.insert(p.window);
        xdotool({"mousemove", std::to_string(x0), std::to_string(y0), "click", "3"});
        return wait_until([&] {
            for (const Popup& p : shown_popups(c.get()))
                if (!before.contains(p.window)) {
                    if (menu) *menu = p.window;
                    return true;
                }
            return false;
        });
    }
    // The user's Fluxbox files, imported as a user runs it: no arguments.
    std::string import(const std::map<std::string, std::string>& files) {
        for (const auto& [name, text] : files) write_file(x->home() / ".fluxbox" / name, text);
        const RunResult imported = x->run({HALVANE_IMPORT_BIN});
        EXPECT_EQ(imported.status, 0) << imported.err;
        return imported.out;
    }
};

// Debian's own setup in ~/.fluxbox, as a user copies it, with lines of
// the user's own after the installed init; then imported as a user would run
// it, with no arguments, and the window manager started on it.
class DebianImportTest : public ImportSessionTest {
protected:
    void import_and_start(const std::string& own_init = {}, const std::string& own_keys = {}) {
        for (const char* f : {"init", "keys", "apps", "fluxbox-menu"})
            if (!fs::is_regular_file(ETC / f)) GTEST_SKIP() << "fluxbox is not installed";
        const fs::path in = x->home() / ".fluxbox";
        write_file(in / "apps", read_file(ETC / "apps"));
        write_file(in / "keys", read_file(ETC / "keys") + "\n" + own_keys);
        write_file(in / "init", read_file(ETC / "init") + "\n" + own_init);
        write_file(in / "menu", read_file(ETC / "fluxbox-menu"));
        const RunResult imported = x->run({HALVANE_IMPORT_BIN});
        ASSERT_EQ(imported.status, 0) << imported.err;
        start_wm();
        ASSERT_TRUE(x->wait_for_log("halvane", "entering event loop")) << x->log_text();
    }
    // The modifier held, the button dragged from (x0, y0) by (dx, dy) in four steps.
    void drag(const std::string& mod, const std::string& button, int x0, int y0, int dx, int dy) {
        xdotool({"mousemove", std::to_string(x0), std::to_string(y0), "keydown", mod, "mousedown", button});
        for (int step = 1; step <= 4; ++step)
            xdotool({"mousemove", std::to_string(x0 + dx * step / 4), std::to_string(y0 + dy * step / 4)});
        xdotool({"mouseup", button, "keyup", mod});
    }
    // The colour of a row of the title bar, in the middle, once it is `want`:
    // by default the second row; a negative row counts from the bar's bottom.
    bool title_shows(xcb_window_t client, xcb_window_t frame, uint32_t want, int row = 1) {
        uint32_t seen = 0;
        const bool shown = wait_until([&] {
            const auto extents = property_u32(c.get(), client, "_NET_FRAME_EXTENTS");
            auto g = geometry_of(c.get(), frame);
            if (extents.size() != 4 || !g) return false;
            const int y = row >= 0 ? int(extents[0]) + row : int(extents[2]) + row;
            seen = pixel_at(c.get(), frame, int16_t(g->width / 2), int16_t(y)).value_or(0);
            return seen == want;
        });
        if (!shown) ADD_FAILURE() << fmt::format("the title bar shows #{:06x} in row {}", seen, row);
        if (!shown) (void)x->screenshot(x->root() / "title-bar.png");
        return shown;
    }
};

// Debian's keys move a window with Alt and the first button, resize it with
// Alt and the third.
TEST_F(DebianImportTest, AltDragMovesAndResizesAnXterm) {
    ASSERT_NO_FATAL_FAILURE(import_and_start());
    const auto [client, frame] = framed_xterm("alt-drag", {"-geometry", "60x15+100+100"});
    ASSERT_NE(frame, 0u);
    const auto before = geometry_of(c.get(), frame);
    ASSERT_TRUE(before);
    auto alt_drag = [&](const std::string& button, int x0, int y0, int dx, int dy) {
        drag("alt", button, x0, y0, dx, dy);
    };
    alt_drag("1", before->x + before->width / 2, before->y + before->height / 2, 160, 120);
    EXPECT_TRUE(wait_until([&] {
        auto g = geometry_of(c.get(), frame);
        return g && g->x == before->x + 160 && g->y == before->y + 120;
    })) << x->log_text();

    const auto moved = geometry_of(c.get(), frame);
    ASSERT_TRUE(moved);
    alt_drag("3", moved->x + moved->width - 20, moved->y + moved->height - 20, 120, 80);
    EXPECT_TRUE(wait_until([&] {
        auto g = geometry_of(c.get(), frame);
        return g && g->x == moved->x && g->width > moved->width + 60 && g->height > moved->height + 40;
    })) << x->log_text();
}

// A press bound to raise and a drag of the same button, on lines of their
// own: the drag moves the window, as in Fluxbox.
TEST_F(DebianImportTest, ADragBoundApartFromItsRaisingPressMoves) {
    ASSERT_NO_FATAL_FAILURE(import_and_start({}, "OnWindow Control Mouse1 :Raise\nOnWindow Control Move1 :StartMoving\n"));
    const auto [client, frame] = framed_xterm("control-drag", {"-geometry", "60x15+100+100"});
    ASSERT_NE(frame, 0u);
    const auto before = geometry_of(c.get(), frame);
    ASSERT_TRUE(before);
    drag("ctrl", "1", before->x + before->width / 2, before->y + before->height / 2, 160, 120);
    EXPECT_TRUE(wait_until([&] {
        auto g = geometry_of(c.get(), frame);
        return g && g->x == before->x + 160 && g->y == before->y + 120;
    })) << x->log_text();
}

// A style that writes its colours as rgb: paints the title bar in them: Flux's
// focused label, which Fluxbox paints over nearly all of the bar, is a
// gradient from rgb:8/8/7 to rgb:f/f/d.
TEST_F(DebianImportTest, AnRgbStylePaintsItsOwnTitleColour) {
    ASSERT_NO_FATAL_FAILURE(import_and_start("session.styleFile: /usr/share/fluxbox/styles/Flux\n"));
    const auto [client, frame] = framed_xterm("rgb-style");
    ASSERT_NE(frame, 0u);
    ASSERT_TRUE(wait_until([&] { return active_window() == client; }));
    EXPECT_TRUE(title_shows(client, frame, 0x888877, 0)) << x->log_text();
    EXPECT_TRUE(title_shows(client, frame, 0xffffdd, -1)) << x->log_text();
}

// A style whose labels have colours of their own shows them as Fluxbox does,
// not the title's colour under them: ostrich's bars are brown over a
// near-black title (#171717), green_tea's focused one green over #212121;
// bora_black's labels are ParentRelative and show its title's gradient.
struct LabelStyle {
    const char* style;
    uint32_t focused, unfocused;
};
void PrintTo(const LabelStyle& s, std::ostream* os) { *os << s.style; }
class LabelStyleTest : public DebianImportTest, public ::testing::WithParamInterface<LabelStyle> {};

TEST_P(LabelStyleTest, TitleBarsShowTheColoursFluxboxPaints) {
    const fs::path file = fs::path("/usr/share/fluxbox/styles") / GetParam().style / "theme.cfg";
    if (!fs::is_regular_file(file)) GTEST_SKIP() << "no style " << GetParam().style;
    ASSERT_NO_FATAL_FAILURE(import_and_start("session.styleFile: " + file.string() + "\n"));
    const auto [first, first_frame] = framed_xterm("unfocused", {"-geometry", "80x10+50+50"});
    const auto [second, second_frame] = framed_xterm("focused", {"-geometry", "80x10+50+400"});
    ASSERT_NE(first_frame, 0u);
    ASSERT_NE(second_frame, 0u);
    ASSERT_TRUE(wait_until([&] { return active_window() == second; })) << x->log_text();
    EXPECT_TRUE(title_shows(second, second_frame, GetParam().focused, 0)) << x->log_text();
    EXPECT_TRUE(title_shows(first, first_frame, GetParam().unfocused, 0)) << x->log_text();
}

INSTANTIATE_TEST_SUITE_P(DebianStyles, LabelStyleTest,
                         ::testing::Values(LabelStyle{"ostrich", 0x895d52, 0x583b35},
                                           LabelStyle{"green_tea", 0x3f5f42, 0x212121},
                                           LabelStyle{"bora_black", 0x1f1f1f, 0x2b2b2b}),
                         [](const auto& info) { return std::string(info.param.style); });

// After the import a theme chosen from the Themes menu is the one on screen.
TEST_F(DebianImportTest, AThemeChosenFromTheMenuShows) {
    ASSERT_NO_FATAL_FAILURE(import_and_start());
    const auto [client, frame] = framed_xterm("themed", {"-geometry", "60x15+100+100"});
    ASSERT_NE(frame, 0u);
    ASSERT_TRUE(wait_until([&] { return active_window() == client; }));

    // The Themes rows are the library's themes in name order.
    std::vector<std::string> themes;
    for (const auto& e : fs::directory_iterator(x->config_dir() / "themes"))
        if (e.path().extension() == ".toml") themes.push_back(e.path().stem());
    std::sort(themes.begin(), themes.end());
    const auto at = std::find(themes.begin(), themes.end(), "high-contrast-dark");
    ASSERT_NE(at, themes.end());

    // Themes is the fourth row from the end of the root menu; Return enters
    // it on its first row, in the same menu window, which takes the
    // submenu's height.
    ASSERT_TRUE(open_root_menu(1200, 1000)) << x->log_text();
    xdotool({"mousemove", "1270", "0"});
    std::set<std::pair<xcb_window_t, int>> root_menu;
    for (const Popup& p : shown_popups(c.get())) root_menu.insert({p.window, p.height});
    xdotool({"key", "End", "Up", "Up", "Up", "Return"});
    ASSERT_TRUE(wait_until([&] {
        for (const Popup& p : shown_popups(c.get()))
            if (!root_menu.contains({p.window, p.height})) return true;
        return false;
    })) << x->log_text();
    std::vector<std::string> keys;
    for (auto i = themes.begin(); i != at; ++i) keys.push_back("Down");
    keys.push_back("Return");
    keys.insert(keys.begin(), "key");
    xdotool(keys);

    EXPECT_TRUE(wait_until([&] {
        std::error_code ec;
        return fs::read_symlink(x->config_dir() / "theme.toml", ec) == "themes/high-contrast-dark.toml";
    })) << x->log_text();
    // high-contrast-dark: a yellow focused title bar.
    EXPECT_TRUE(title_shows(client, frame, 0xffff00)) << x->log_text();
}

// A user's power menu on Super+x and shade on Super+u, halvane's built-in
// chord leader and argument key: both run, and the chords follow the leader
// to the key the report names.
TEST_F(ImportSessionTest, BindingsOfSuperXAndSuperURunAndTheChordLeaderMoves) {
    write_file(x->home() / ".fluxbox/keys", "# power menu\n"
                                            "Mod4 x :Exec xterm -T \"power menu\"\n"
                                            "Mod4 u :Shade\n"
                                            "Mod4 Return :Exec xterm\n");
    const RunResult imported = x->run({HALVANE_IMPORT_BIN});
    ASSERT_EQ(imported.status, 0) << imported.err;
    EXPECT_NE(imported.out.find("the chord leader moves to Super+Shift+x"), std::string::npos) << imported.out;
    EXPECT_NE(imported.out.find("the argument key moves to Super+Shift+u"), std::string::npos) << imported.out;
    ASSERT_TRUE(x->wait_for_start(start_wm()));
    EXPECT_EQ(x->log_text().find("WARN"), std::string::npos) << x->log_text();

    const auto [work, work_frame] = framed_xterm("work");
    ASSERT_NE(work_frame, 0u);
    ASSERT_TRUE(wait_until([&, work = work] { return active_window() == work; }, startup_timeout)) << x->log_text();
    const xcb_atom_t shaded = intern_atom(c.get(), "_NET_WM_STATE_SHADED");
    auto has_shaded = [&](xcb_window_t w) {
        const auto s = property_u32(c.get(), w, "_NET_WM_STATE");
        return std::find(s.begin(), s.end(), shaded) != s.end();
    };
    xdotool({"key", "super+u"});
    EXPECT_TRUE(wait_until([&, work = work] { return has_shaded(work); }, startup_timeout)) << x->log_text();

    xdotool({"key", "super+x"});
    const auto [menu, menu_frame] = framed("power menu");
    ASSERT_NE(menu_frame, 0u) << x->log_text();
    ASSERT_TRUE(wait_until([&, menu = menu] { return active_window() == menu; }, startup_timeout)) << x->log_text();
    // The moved leader, then the built-in chord c, closes the focused window.
    xdotool({"key", "super+shift+x", "c"});
    EXPECT_TRUE(wait_until([&, menu = menu] { return !exists(c.get(), menu); }, startup_timeout)) << x->log_text();
}

// Bindings on symbols typed with Shift, as a real setup has them: each is
// written as the key the symbol sits on on this display, and acts there; the
// report counts what halvane binds.
TEST_F(ImportSessionTest, BindingsOnShiftedSymbolsAct) {
    const fs::path marks = x->root() / "marks";
    fs::create_directories(marks);
    // The symbol and the key xdotool presses for it with Shift.
    const std::pair<std::string, std::string> shifted[] = {
        {"exclam", "1"}, {"question", "slash"}, {"asterisk", "8"}, {"numbersign", "3"}};
    std::string keys = "Mod4 shift plus :Maximize\n";
    for (const auto& [symbol, key] : shifted)
        keys += fmt::format("Mod4 shift {} :Exec touch {}\n", symbol, (marks / symbol).string());
    keys += fmt::format("Mod4 t :Exec touch {}\n", (marks / "t").string());
    const std::string report = import({{"keys", keys}});
    EXPECT_NE(report.find("# emitted: 6 keybinding(s)"), std::string::npos) << report;
    EXPECT_NE(report.find("#   keys      6 keyboard binding(s), 0 mouse binding(s)\n"), std::string::npos) << report;
    EXPECT_NE(report.find("Super+Shift+equal → maximize: plus sits on the equal key of the keyboard of display "),
              std::string::npos)
        << report;
    const std::string written = read_file(x->config_dir() / "keys.toml");
    size_t bindings = 0;
    std::istringstream lines(written.substr(written.find("[keys]")));
    for (std::string line; std::getline(lines, line);)
        if (line.find(" = \"") != std::string::npos) ++bindings;
    EXPECT_EQ(bindings, 6u) << written;

    ASSERT_TRUE(x->wait_for_start(start_wm()));
    EXPECT_EQ(x->log_text().find("no keycode"), std::string::npos) << x->log_text();
    const auto [client, frame] = framed_xterm("shifted");
    ASSERT_NE(frame, 0u);
    ASSERT_TRUE(wait_until([&, client = client] { return active_window() == client; })) << x->log_text();
    xdotool({"key", "super+shift+equal"});
    EXPECT_TRUE(wait_until([&, client = client] {
        return x->output({"xprop", "-id", std::to_string(client), "_NET_WM_STATE"})
                   .find("_NET_WM_STATE_MAXIMIZED_VERT") != std::string::npos;
    })) << x->log_text();
    for (const auto& [symbol, key] : shifted) {
        xdotool({"key", "super+shift+" + key});
        EXPECT_TRUE(wait_until([&, symbol = symbol] { return fs::exists(marks / symbol); })) << symbol;
    }
    xdotool({"key", "super+t"});
    EXPECT_TRUE(wait_until([&] { return fs::exists(marks / "t"); })) << x->log_text();
}

// Desktop names as Fluxbox saves them, every byte beyond ASCII escaped, one
// line continued: published as Fluxbox shows them.
TEST_F(ImportSessionTest, EscapedDesktopNamesArePublishedAsFluxboxShowsThem) {
    write_file(x->home() / ".fluxbox/init",
               "session.screen0.workspaces:\t3\n"
               "session.screen0.workspaceNames:\tEspa\\303\\247o de trabalho 1,\\342\\236\\212,\\\n"
               "\\342\\236\\201,\n");
    const RunResult imported = x->run({HALVANE_IMPORT_BIN});
    ASSERT_EQ(imported.status, 0) << imported.err;
    start_wm();
    EXPECT_TRUE(wait_until([&] {
        return x->output({"xprop", "-root", "_NET_DESKTOP_NAMES"}) ==
               "_NET_DESKTOP_NAMES(UTF8_STRING) = \"Espaço de trabalho 1\", \"➊\", \"➁\"\n";
    }, startup_timeout)) << x->output({"xprop", "-root", "_NET_DESKTOP_NAMES"});
}

// A startup file of the usual shape: its programs start under halvane, with
// its variables, and the line that started Fluxbox does not run.
TEST_F(ImportSessionTest, TheStartupFileStartsItsProgramsUnderHalvane) {
    const fs::path in = x->home() / ".fluxbox";
    // The user's own programs come first on the PATH, so this one stands in
    // for Fluxbox and tells whether it ran.
    const fs::path ran = x->home() / "fluxbox ran";
    write_file(x->home() / "bin/fluxbox", "#!/bin/sh\ntouch \"$HOME/fluxbox ran\"\n");
    fs::permissions(x->home() / "bin/fluxbox", fs::perms(0755));
    write_file(in / "startup", "#!/bin/sh\n"
                               "#\n"
                               "# fluxbox startup-script:\n"
                               "#\n"
                               "# Lines starting with a '#' are ignored.\n"
                               "\n"
                               "# Change your keymap:\n"
                               "xmodmap \"$HOME/.Xmodmap\"\n"
                               "export PATH=\"$HOME/bin:$PATH\"\n"
                               "\n"
                               "# Applications you want to run with fluxbox.\n"
                               "# MAKE SURE THAT APPS THAT KEEP RUNNING HAVE AN ''&'' AT THE END.\n"
                               "BACKGROUND='#336699'\n"
                               "xsetroot -solid \"$BACKGROUND\" &\n"
                               "PANEL=\"panel of $(basename \"$HOME\")\"\n"
                               "xterm -T \"$PANEL\" -geometry 40x5+0+0 &\n"
                               "# unclutter -idle 2 &\n"
                               "\n"
                               "# And last but not least we start fluxbox.\n"
                               "# Because it is the last app you have to run it with ''exec'' before it.\n"
                               "\n"
                               "exec fluxbox\n"
                               "# or if you want to keep a log:\n"
                               "# exec fluxbox -log \"$fluxdir/log\"\n");
    const RunResult imported = x->run({HALVANE_IMPORT_BIN});
    ASSERT_EQ(imported.status, 0) << imported.err;
    EXPECT_NE(imported.out.find("wrote " + (x->config_dir() / "startup").string() + "\n"), std::string::npos)
        << imported.out;
    EXPECT_NE(imported.out.find("#   startup   programs carried to Halvane's startup, which runs once at its start: "
                                "xmodmap, xsetroot, xterm\n"),
              std::string::npos)
        << imported.out;
    EXPECT_NE(imported.out.find("startup: `exec fluxbox` not carried"), std::string::npos) << imported.out;

    Child& wm = start_wm();
    ASSERT_TRUE(x->wait_for_start(wm));
    EXPECT_NE(framed("panel of home").second, 0u) << x->log_text();
    const xcb_window_t root_window = root();
    const auto screen = geometry_of(c.get(), root_window);
    ASSERT_TRUE(screen);
    EXPECT_TRUE(wait_until([&] {
        return pixel_at(c.get(), root_window, int16_t(screen->width - 40), int16_t(screen->height / 2)) == 0x336699u;
    }, startup_timeout)) << x->log_text();
    // Still the window manager: no other took over or was started.
    const auto check = property_u32(c.get(), root_window, "_NET_SUPPORTING_WM_CHECK");
    std::this_thread::sleep_for(2s);
    EXPECT_TRUE(wm.running());
    EXPECT_EQ(property_u32(c.get(), root_window, "_NET_SUPPORTING_WM_CHECK"), check);
    EXPECT_FALSE(fs::exists(ran));
}

TEST_F(ImportSessionTest, ImportedBindingAndMenuRowRunTheirCommands) {
    for (const char* f : {"init", "keys", "apps", "fluxbox-menu"})
        if (!fs::is_regular_file(ETC / f)) GTEST_SKIP() << "fluxbox is not installed";
    const fs::path in = x->home() / ".fluxbox";
    for (const char* f : {"init", "apps"}) write_file(in / f, read_file(ETC / f));
    // The user's own line first, after the byte-order mark an editor left.
    write_file(in / "keys", "\xEF\xBB\xBFMod4 Return :Exec xterm -T \"imported key\"\n" + read_file(ETC / "keys"));
    std::string menu = read_file(ETC / "fluxbox-menu");
    const size_t begin = menu.find("[begin]");
    ASSERT_NE(begin, std::string::npos);
    menu.insert(menu.find('\n', begin) + 1, "   [exec] (Terminal \\(mine\\)) {xterm -T \"imported row\"} <>\n"
                                             "   [exec] (Emacs {daemon}) {xterm -T \"braced row\"}\n");
    write_file(in / "menu", menu);
    ASSERT_FALSE(fs::exists(x->config_dir()));

    // Run as a user would: no arguments, the default directories.
    const RunResult imported = x->run({HALVANE_IMPORT_BIN});
    ASSERT_EQ(imported.status, 0) << imported.err;
    ASSERT_NE(imported.out.find("wrote " + (x->config_dir() / "keys.toml").string() + "\n"), std::string::npos)
        << imported.out;
    ASSERT_NE(imported.out.find("wrote " + (x->config_dir() / "menu.toml").string() + "\n"), std::string::npos);

    ASSERT_TRUE(x->wait_for_start(start_wm()));
    // The configuration is read and checked before the loop: nothing of the
    // imported setup drew a warning, the bindings to desktops 5 to 12 (which
    // the setup does not have) included.
    EXPECT_EQ(x->log_text().find("WARN"), std::string::npos) << x->log_text();
    EXPECT_NE(read_file(x->config_dir() / "keys.toml").find("\n# \"Control+F12\" = \"desktop:12\"\n"),
              std::string::npos);
    xdotool({"key", "super+Return"});
    EXPECT_NE(framed("imported key").second, 0u) << x->log_text();

    ASSERT_TRUE(open_root_menu()) << x->log_text();
    ASSERT_TRUE(x->screenshot(x->root() / "imported-root-menu.png"));
    if (const char* keep = std::getenv("HALVANE_KEEP_SHOTS"))
        fs::copy_file(x->root() / "imported-root-menu.png", fs::path(keep) / "imported-root-menu.png",
                      fs::copy_options::overwrite_existing);
    // The first row is the user's own line of the imported menu.
    xdotool({"mousemove", "10", "10"});
    xdotool({"key", "Down", "Return"});
    EXPECT_NE(framed("imported row").second, 0u) << x->log_text();
    // The second row's command is the brace group after its label, not the one inside it.
    ASSERT_TRUE(open_root_menu()) << x->log_text();
    xdotool({"mousemove", "10", "10"});
    xdotool({"key", "Down", "Down", "Return"});
    EXPECT_NE(framed("braced row").second, 0u) << x->log_text();
}

// A power user's setup, written as Fluxbox reads it: a style package, Debian's
// window switch, menus and reload from the keyboard, keys halvane cannot
// bind, a Latin-1 comment, menu commands with backslashes, a slitlist of
// instance names and an apps group.
TEST_F(ImportSessionTest, APowerUsersSetupWorksAsTheReportSays) {
    const fs::path in = x->home() / ".fluxbox";
    const fs::path out_file = x->root() / "printed";
    write_file(in / "init", "session.screen0.workspaces: 2\n"
                            "session.screen0.slit.placement: BottomCenter\n"
                            "session.styleFile: ~/.fluxbox/styles/Ember\n");
    write_file(in / "styles/Ember/theme.cfg", "window.title.focus.color: #aa3311\n"
                                              "window.close.pixmap: close.png\n"
                                              "toolbar.pixmap: bar.xpm\n");
    write_file(in / "styles/Ember/pixmaps/close.png",
               read_file(fs::path(__FILE__).parent_path().parent_path().parent_path().parent_path() /
                         "halvane-menugen/tests/fixtures/debian/icons/hicolor/48x48/apps/xterm.png"));
    write_file(in / "keys", "# Lautst\xe4rke: the volume keys\n"
                            "Mod1 Tab :NextWindow {groups} (workspace=[current])\n"
                            "Mod1 Shift Tab :PrevWindow {groups} (workspace=[current])\n"
                            "Mod4 m :RootMenu\n"
                            "Mod4 r :Reconfigure\n"
                            "Mod4 f :Fullscreen\n"
                            "Mod4 KP_Add :Exec xterm\n"
                            "176 :Exec amixer sset Master,0 1+\n"
                            "OnDesktop Mouse1 :HideMenus\n");
    write_file(in / "menu", "[begin] (Fluxbox)\n"
                            "  [exec] (Two lines) {printf 'line1\\nline2\\n' > " + out_file.string() + "}\n"
                            "  [exec] (Xclock (analog\\)) {xclock}\n"
                            "  [include] (~/.fluxbox/my-menu)\n"
                            "[end]\n");
    write_file(in / "my-menu", "[exec] (Included) {xterm -T \"included row\"}\n");
    write_file(in / "slitlist", "wmclock\nwmcpuload\n");
    write_file(in / "startup", "#!/bin/sh\nexec startfluxbox\n");
    write_file(in / "apps", "[group]\n"
                            "  [app] (name=xterm)\n"
                            "  [app] (class=UXTerm)\n"
                            "  [Workspace] {0}\n"
                            "[end]\n"
                            "[app] (title=.*Mail.*)\n"
                            "  [Sticky] {yes}\n"
                            "[end]\n"
                            "[app] (notes)\n"
                            "  [Sticky] {yes}\n"
                            "[end]\n"
                            "[app] (class=XClock)\n"
                            "  [Workspace] {3}\n"
                            "  [Sticky] {yes}\n"
                            "[end]\n");

    const RunResult imported = x->run({HALVANE_IMPORT_BIN});
    ASSERT_EQ(imported.status, 0) << imported.err;
    const std::string& report = imported.out;
    EXPECT_EQ(report.find("absent"), std::string::npos) << report;
    EXPECT_NE(report.find("#   • " + (in / "keys").string() + ": not valid UTF-8 — read as Latin-1\n"),
              std::string::npos)
        << report;
    EXPECT_NE(report.find("#   style     theme from " + (in / "styles/Ember/theme.cfg").string() + "\n"),
              std::string::npos)
        << report;
    EXPECT_NE(report.find("style: image 'bar.xpm' of toolbar.pixmap not carried over"), std::string::npos) << report;
    // Every X key name binds, the keypad's among them.
    EXPECT_EQ(report.find("KP_Add"), std::string::npos) << report;
    EXPECT_NE(report.find("`176 :Exec amixer sset Master,0 1+` — raw keycode 176"), std::string::npos) << report;
    EXPECT_NE(report.find("apps: `[Workspace] {3}` — desktop 4 is beyond the 2 desktop(s) of this setup; left out "
                          "of its rule"),
              std::string::npos)
        << report;
    EXPECT_NE(report.find("#   apps      5 window rule(s)\n"), std::string::npos) << report;

    // The theme is the folder's, its button image in pixmaps/.
    EXPECT_EQ(fs::read_symlink(x->config_dir() / "theme.toml"), "themes/ember.toml");
    EXPECT_NE(read_file(x->config_dir() / "themes/ember.toml").find((in / "styles/Ember/pixmaps/close.png").string()),
              std::string::npos);

    // The report's count is the number of bindings written, all of which the
    // window manager takes (checked against its log below).
    const std::string keys = read_file(x->config_dir() / "keys.toml");
    size_t written = 0;
    std::istringstream lines(keys.substr(keys.find("[keys]")));
    for (std::string line; std::getline(lines, line);)
        if (line.find(" = \"") != std::string::npos) ++written;
    EXPECT_NE(report.find(fmt::format("#   keys      {} keyboard binding(s), 0 mouse binding(s)\n", written)),
              std::string::npos)
        << report;
    EXPECT_EQ(written, 6u) << keys;
    EXPECT_NE(keys.find("\"Super+KP_Add\" = \"spawn:xterm\""), std::string::npos) << keys;

    ASSERT_TRUE(x->wait_for_start(start_wm()));
    EXPECT_EQ(x->log_text().find("unparseable"), std::string::npos) << x->log_text();
    EXPECT_EQ(x->log_text().find("no keycode"), std::string::npos) << x->log_text();
    EXPECT_EQ(x->log_text().find("targets desktop"), std::string::npos) << x->log_text();

    // Alt+Tab switches between the two xterms.
    const xcb_window_t first = framed_xterm("first").first;
    const xcb_window_t second = framed_xterm("second").first;
    ASSERT_TRUE(wait_until([&] { return active_window() == second; })) << x->log_text();
    xdotool({"key", "alt+Tab"});
    EXPECT_TRUE(wait_until([&] { return active_window() == first; })) << x->log_text();

    // The rule that matches a title holds: the mail window is on every desktop.
    const xcb_window_t mail = framed_xterm("Mail").first;
    EXPECT_TRUE(wait_until([&] { return property_u32(c.get(), mail, "_NET_WM_DESKTOP") == std::vector<uint32_t>{0xFFFFFFFF}; }))
        << x->log_text();
    // So does the rule whose pattern names no property: Fluxbox takes it as the instance name.
    const xcb_window_t notes = framed_xterm("notes", {"-name", "notes"}).first;
    EXPECT_TRUE(wait_until([&] { return property_u32(c.get(), notes, "_NET_WM_DESKTOP") == std::vector<uint32_t>{0xFFFFFFFF}; }))
        << x->log_text();

    // The slit follows the imported order, though wmcpuload came first.
    // The icon window a dock application names, once the slit holds it.
    auto docked = [&](const std::string& instance) -> xcb_window_t {
        auto ids = x->run({"xdotool", "search", "--classname", instance});
        std::istringstream in(ids.out);
        const uint32_t own = ~xcb_get_setup(c.get())->resource_id_mask;
        for (uint32_t id; in >> id;) {
            auto hints = property_u32(c.get(), id, "WM_HINTS");
            if (hints.size() < 5 || !(hints[0] & 8) || hints[4] == 0) continue;
            auto parent = parent_of(c.get(), hints[4]);
            if (parent && *parent != root() && ((*parent ^ hints[4]) & own) != 0) return hints[4];
        }
        return 0;
    };
    x->start({"wmcpuload"});
    xcb_window_t load = 0, clock = 0;
    ASSERT_TRUE(wait_until([&] { return (load = docked("wmcpuload")) != 0; })) << x->log_text();
    x->start({"wmclock"});
    ASSERT_TRUE(wait_until([&] { return (clock = docked("wmclock")) != 0; })) << x->log_text();
    // The slit is laid out again after the swallow: wait for wmclock to come first.
    EXPECT_TRUE(wait_until([&] {
        auto a = geometry_of(c.get(), clock);
        auto b = geometry_of(c.get(), load);
        return a && b && a->x < b->x;
    })) << "wmclock is listed first\n" << x->log_text();

    // The first menu row runs printf with its backslashes.
    ASSERT_TRUE(open_root_menu()) << x->log_text();
    xdotool({"mousemove", "10", "10"});
    xdotool({"key", "Down", "Return"});
    EXPECT_TRUE(wait_until([&] { return read_file(out_file) == "line1\nline2\n"; })) << read_file(out_file);
    // The third row comes from the file the menu includes.
    ASSERT_TRUE(open_root_menu()) << x->log_text();
    xdotool({"mousemove", "10", "10"});
    xdotool({"key", "Down", "Down", "Down", "Return"});
    EXPECT_NE(framed("included row").second, 0u) << x->log_text();
}

// Rules from a setup's apps file act on no window that Fluxbox leaves alone:
// a rule for one gnome-terminal window (by its role), one for Eclipse's
// dialogs, one whose class is a pattern and one for every window after the
// others (Fluxbox gives a window its first rule only) are left out and
// named; a pattern halvane can match the same way is carried.
TEST_F(ImportSessionTest, AppsRulesActOnNoMoreWindowsThanInFluxbox) {
    const std::string report = import({{"apps", "[app] (class=Gnome-terminal) (role=gnome-terminal-window-1)\n"
                                                "  [Maximized] {yes}\n"
                                                "[end]\n"
                                                "[transient] (name=Eclipse)\n"
                                                "  [Position] (UPPERLEFT) {238 41}\n"
                                                "  [Dimensions] {964 758}\n"
                                                "[end]\n"
                                                "[app] (class=.*hromium)\n"
                                                "  [Workspace] {1}\n"
                                                "[end]\n"
                                                "[app] (name=.*) (class=Notes)\n"
                                                "  [Sticky] {yes}\n"
                                                "[end]\n"
                                                "[app] (title=.*Inbox.*)\n"
                                                "  [Sticky] {yes}\n"
                                                "[end]\n"
                                                "[app] (class=.*)\n"
                                                "  [Sticky] {no}\n"
                                                "[end]\n"}});
    for (const char* header : {"[app] (class=Gnome-terminal) (role=gnome-terminal-window-1)",
                               "[transient] (name=Eclipse)", "[app] (class=.*hromium)", "[app] (class=.*)"})
        EXPECT_NE(report.find(fmt::format("#   - apps: `{}` — ", header)), std::string::npos) << report;
    EXPECT_NE(report.find("#   apps      2 window rule(s)\n"), std::string::npos) << report;
    // What no rule can say, said once.
    EXPECT_NE(report.find("#   • apps: unlike Fluxbox, Halvane applies a carried rule to the application's dialogs "
                          "too"),
              std::string::npos)
        << report;
    ASSERT_TRUE(x->wait_for_start(start_wm()));

    auto sticky = [&](xcb_window_t w) {
        return property_u32(c.get(), w, "_NET_WM_DESKTOP") == std::vector<uint32_t>{0xFFFFFFFF};
    };
    const xcb_window_t notes = framed_xterm("notes", {"-class", "Notes"}).first;
    EXPECT_TRUE(wait_until([&] { return sticky(notes); })) << x->log_text();
    const xcb_window_t inbox = framed_xterm("Inbox - Mail").first;
    EXPECT_TRUE(wait_until([&] { return sticky(inbox); })) << x->log_text();

    const auto [terminal, terminal_frame] =
        framed_xterm("terminal", {"-class", "Gnome-terminal", "-geometry", "60x15+100+100"});
    const auto [eclipse, eclipse_frame] = framed_xterm("eclipse", {"-name", "Eclipse", "-geometry", "60x15+100+100"});
    ASSERT_NE(eclipse_frame, 0u);
    handled_by_wm(c.get());
    const auto states = property_u32(c.get(), terminal, "_NET_WM_STATE");
    EXPECT_EQ(std::count(states.begin(), states.end(), intern_atom(c.get(), "_NET_WM_STATE_MAXIMIZED_VERT")), 0)
        << "the terminal opened maximized";
    const auto g = geometry_of(c.get(), eclipse_frame);
    ASSERT_TRUE(g);
    EXPECT_NE(std::pair(g->x, g->y), std::pair(int16_t(238), int16_t(41)));
    EXPECT_LT(g->width, 900);
}

// A PNG icon of a menu row shows on the row; an XPM one, a missing one and a
// submenu's, which has no row, are named in the report.
TEST_F(ImportSessionTest, AMenuRowShowsItsPngIcon) {
    const fs::path icons = x->home() / ".icons";
    fs::create_directories(icons);
    cairo_surface_t* red = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 16, 16);
    cairo_t* cr = cairo_create(red);
    cairo_set_source_rgb(cr, 1, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    ASSERT_EQ(cairo_surface_write_to_png(red, (icons / "gimp.png").c_str()), CAIRO_STATUS_SUCCESS);
    cairo_surface_destroy(red);
    write_file(icons / "old.xpm", "/* XPM */\nstatic char *old[] = {\"1 1 1 1\", \"a c #ff0000\", \"a\"};\n");

    const std::string report = import({{"menu", "[begin] (Fluxbox)\n"
                                                "  [exec] (GIMP) {gimp} <~/.icons/gimp.png>\n"
                                                "  [exec] (Old) {xterm} <~/.icons/old.xpm>\n"
                                                "  [exec] (Gone) {xterm} <~/.icons/gone.png>\n"
                                                "  [submenu] (More) {More} <~/.icons/gimp.png>\n"
                                                "    [exec] (Later) {xterm}\n"
                                                "  [end]\n"
                                                "[end]\n"}});
    EXPECT_NE(report.find("#   - menu: `Old` — icon '~/.icons/old.xpm' is not a PNG image"), std::string::npos)
        << report;
    EXPECT_NE(report.find("#   - menu: `Gone` — icon '~/.icons/gone.png' not found"), std::string::npos) << report;
    EXPECT_NE(report.find("#   - menu: `More` — icon '~/.icons/gimp.png' of a submenu left out"), std::string::npos)
        << report;
    ASSERT_TRUE(x->wait_for_start(start_wm()));
    EXPECT_EQ(x->log_text().find("WARN"), std::string::npos) << x->log_text();

    // The first row's icon, drawn from its left edge just inside the row.
    xcb_window_t menu = 0;
    ASSERT_TRUE(open_root_menu(300, 300, &menu)) << x->log_text();
    EXPECT_TRUE(wait_until([&] { return pixel_at(c.get(), menu, 6, 6) == 0xff0000u; }))
        << fmt::format("#{:06x}", pixel_at(c.get(), menu, 6, 6).value_or(0)) << x->log_text();
}

// A style's unfocused title text colour is the one an unfocused title shows.
TEST_F(ImportSessionTest, AnUnfocusedTitleShowsTheStylesUnfocusedTextColour) {
    import({{"init", "session.styleFile: ~/.fluxbox/styles/Duo\n"},
            {"styles/Duo", "window.title.focus.color: #000000\n"
                           "window.title.unfocus.color: #000000\n"
                           "window.label.focus.textColor: #ffffff\n"
                           "window.label.unfocus.textColor: #ff0000\n"}});
    ASSERT_TRUE(x->wait_for_start(start_wm()));
    const auto [first, first_frame] = framed_xterm("an unfocused window", {"-geometry", "80x10+50+50"});
    const auto [second, second_frame] = framed_xterm("the focused window", {"-geometry", "80x10+50+400"});
    ASSERT_TRUE(wait_until([&] { return active_window() == second; })) << x->log_text();

    // Text pixels over the black bar, between the window's icon and the
    // buttons: red ones are drawn in the unfocused colour.
    auto red_pixels = [&](xcb_window_t client, xcb_window_t frame) {
        const auto extents = property_u32(c.get(), client, "_NET_FRAME_EXTENTS");
        const auto g = geometry_of(c.get(), frame);
        if (extents.size() != 4 || !g) return 0;
        const auto bar = uint16_t(extents[2]);
        auto* img = xcb_get_image_reply(
            c.get(),
            xcb_get_image(c.get(), XCB_IMAGE_FORMAT_Z_PIXMAP, frame, int16_t(2 * bar), 0, g->width / 2, bar, ~0u),
            nullptr);
        if (!img) return 0;
        int n = 0;
        const auto* px = reinterpret_cast<const uint32_t*>(xcb_get_image_data(img));
        for (int i = 0; i < xcb_get_image_data_length(img) / 4; ++i)
            if ((px[i] >> 16 & 0xff) >= 0x60 && (px[i] >> 8 & 0xff) < 0x20 && (px[i] & 0xff) < 0x20) ++n;
        free(img);
        return n;
    };
    EXPECT_TRUE(wait_until([&] { return red_pixels(first, first_frame) >= 10; })) << x->log_text();
    EXPECT_EQ(red_pixels(second, second_frame), 0);
}

}  // namespace
}  // namespace halvane::e2e
