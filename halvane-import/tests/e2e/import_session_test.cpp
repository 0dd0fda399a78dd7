// A new user's first start after importing a Fluxbox setup: Debian's keys and
// menu, each with a line of the user's own, imported into an empty
// configuration directory. The imported binding and the imported root-menu
// row run their commands.
#include <xcb/xcb.h>

#include <set>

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

    start_wm();
    ASSERT_TRUE(x->wait_for_log("halvane", "entering event loop")) << x->log_text();
    xdotool({"key", "super+Return"});
    EXPECT_NE(framed("imported key").second, 0u) << x->log_text();

    std::set<xcb_window_t> before;
    for (const Popup& p : shown_popups(c.get())) before.insert(p.window);
    xdotool({"mousemove", "300", "300", "click", "3"});
    ASSERT_TRUE(wait_until([&] {
        for (const Popup& p : shown_popups(c.get()))
            if (!before.contains(p.window)) return true;
        return false;
    }, 10s)) << x->log_text();
    ASSERT_TRUE(x->screenshot(x->root() / "imported-root-menu.png"));
    if (const char* keep = std::getenv("HALVANE_KEEP_SHOTS"))
        fs::copy_file(x->root() / "imported-root-menu.png", fs::path(keep) / "imported-root-menu.png",
                      fs::copy_options::overwrite_existing);
    // The first row is the user's own line of the imported menu.
    xdotool({"mousemove", "10", "10"});
    xdotool({"key", "Down", "Return"});
    EXPECT_NE(framed("imported row").second, 0u) << x->log_text();
}

}  // namespace
}  // namespace halvane::e2e
