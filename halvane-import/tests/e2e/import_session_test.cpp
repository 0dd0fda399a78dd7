// A new user's first start after importing a Fluxbox setup: Debian's keys and
// menu, each with a line of the user's own, imported into an empty
// configuration directory. The imported binding and the imported root-menu
// row run their commands.
#include <xcb/xcb.h>

#include <set>
#include <sstream>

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
    bool open_root_menu() {
        std::set<xcb_window_t> before;
        for (const Popup& p : shown_popups(c.get())) before.insert(p.window);
        xdotool({"mousemove", "300", "300", "click", "3"});
        return wait_until([&] {
            for (const Popup& p : shown_popups(c.get()))
                if (!before.contains(p.window)) return true;
            return false;
        }, 10s);
    }
};

TEST_F(ImportSessionTest, ImportedBindingAndMenuRowRunTheirCommands) {
    for (const char* f : {"init", "keys", "apps", "fluxbox-menu"})
        if (!fs::is_regular_file(ETC / f)) GTEST_SKIP() << "fluxbox is not installed";
    const fs::path in = x->home() / ".fluxbox";
    for (const char* f : {"init", "apps"}) write_file(in / f, read_file(ETC / f));
    write_file(in / "keys", read_file(ETC / "keys") + "Mod4 Return :Exec xterm -T \"imported key\"\n");
    std::string menu = read_file(ETC / "fluxbox-menu");
    const size_t begin = menu.find("[begin]");
    ASSERT_NE(begin, std::string::npos);
    menu.insert(menu.find('\n', begin) + 1, "   [exec] (Terminal \\(mine\\)) {xterm -T \"imported row\"} <>\n");
    write_file(in / "menu", menu);
    ASSERT_FALSE(fs::exists(x->config_dir()));

    // Run as a user would: no arguments, the default directories.
    const RunResult imported = x->run({HALVANE_IMPORT_BIN});
    ASSERT_EQ(imported.status, 0) << imported.err;
    ASSERT_NE(imported.out.find("wrote " + (x->config_dir() / "keys.toml").string() + "\n"), std::string::npos)
        << imported.out;
    ASSERT_NE(imported.out.find("wrote " + (x->config_dir() / "menu.toml").string() + "\n"), std::string::npos);

    ASSERT_TRUE(x->wait_for_start(start_wm()));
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
                            "[end]\n");
    write_file(in / "slitlist", "wmclock\nwmcpuload\n");
    write_file(in / "apps", "[group]\n"
                            "  [app] (name=xterm)\n"
                            "  [app] (class=UXTerm)\n"
                            "  [Workspace] {0}\n"
                            "[end]\n"
                            "[app] (title=Mail)\n"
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
    EXPECT_NE(report.find("`Mod4 KP_Add :Exec xterm` — Halvane has no key named 'KP_Add'"), std::string::npos) << report;
    EXPECT_NE(report.find("`176 :Exec amixer sset Master,0 1+` — raw keycode 176"), std::string::npos) << report;
    EXPECT_NE(report.find("`[app] (title=Mail)` — Halvane's window rules match class or instance only"),
              std::string::npos)
        << report;
    EXPECT_NE(report.find("#   apps      2 window rule(s)\n"), std::string::npos) << report;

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
    EXPECT_NE(report.find(fmt::format("#   keys      {} keyboard binding(s)\n", written)), std::string::npos) << report;
    EXPECT_EQ(written, 5u) << keys;

    ASSERT_TRUE(x->wait_for_start(start_wm()));
    EXPECT_EQ(x->log_text().find("unparseable"), std::string::npos) << x->log_text();
    EXPECT_EQ(x->log_text().find("no keycode"), std::string::npos) << x->log_text();

    // Alt+Tab switches between the two xterms.
    const xcb_window_t first = framed_xterm("first").first;
    const xcb_window_t second = framed_xterm("second").first;
    ASSERT_TRUE(wait_until([&] { return active_window() == second; }, 10s)) << x->log_text();
    xdotool({"key", "alt+Tab"});
    EXPECT_TRUE(wait_until([&] { return active_window() == first; }, 10s)) << x->log_text();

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
    ASSERT_TRUE(wait_until([&] { return (load = docked("wmcpuload")) != 0; }, 10s)) << x->log_text();
    x->start({"wmclock"});
    ASSERT_TRUE(wait_until([&] { return (clock = docked("wmclock")) != 0; }, 10s)) << x->log_text();
    // The slit is laid out again after the swallow: wait for wmclock to come first.
    EXPECT_TRUE(wait_until([&] {
        auto a = geometry_of(c.get(), clock);
        auto b = geometry_of(c.get(), load);
        return a && b && a->x < b->x;
    }, 10s)) << "wmclock is listed first\n" << x->log_text();

    // The first menu row runs printf with its backslashes.
    ASSERT_TRUE(open_root_menu()) << x->log_text();
    xdotool({"mousemove", "10", "10"});
    xdotool({"key", "Down", "Return"});
    EXPECT_TRUE(wait_until([&] { return read_file(out_file) == "line1\nline2\n"; }, 10s)) << read_file(out_file);
}

}  // namespace
}  // namespace halvane::e2e
