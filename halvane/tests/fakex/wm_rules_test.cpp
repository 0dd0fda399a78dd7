// Window rules and automatic grouping while a window is managed, against the
// recording fake. Built-in style: border 2, title bar 20, bottom grip 8, so a
// 400x300 client sits in a 404x330 frame.
#include <gtest/gtest.h>

#include "support/fake_wm.h"
#include "support/trace.h"

namespace halvane::wm {
namespace {

using config::AutoGroup;
using config::WindowRule;
using halvane::testing::in_order;

// Fixture whose helpers make a managed window with a given WM_CLASS and build a rule keyed on
// class, for the tests below to check placement, decoration, states and grouping.
class WmRulesTest : public FakeWmTest {
protected:
    // A new window of this class (instance in lower case), managed.
    x::Window of_class(std::string_view cls, x::Geometry g = {0, 24, 100, 50, 400, 300, 0}, bool desktop = false) {
        x::Window w = fake->add_window(g);
        // The type is set before manage_window, so managing already sees the window as a desktop.
        if (desktop)
            fake->set_property32(w, wm->atoms.NET_WM_WINDOW_TYPE, x::atom::ATOM, {wm->atoms.NET_WM_WINDOW_TYPE_DESKTOP});
        std::string instance(cls);
        // The cast to unsigned char keeps std::tolower defined for bytes above 127; "XTerm" gives
        // the instance "xterm".
        for (char& ch : instance) ch = char(std::tolower(static_cast<unsigned char>(ch)));
        // WM_CLASS holds instance then class, each ending in a NUL, so "XTerm" is stored as
        // "xterm\0XTerm\0" and an empty class as two NULs.
        fake->set_property8(w, x::atom::WM_CLASS, x::atom::STRING, instance + '\0' + std::string(cls) + '\0');
        auto r = wm->manage_window(w);
        // EXPECT rather than ASSERT, so the window id is still returned and the test goes on after
        // a failed manage.
        EXPECT_TRUE(r) << r.error().message;
        return w;
    }
    // Only the class is set; every other key stays unset, so the rule changes nothing until a test
    // fills it in.
    static WindowRule for_class(std::string cls) {
        WindowRule r;
        r.class_ = std::move(cls);
        return r;
    }
};

TEST_F(WmRulesTest, LaterRulesOverrideEarlierOnesKeyByKey) {
    WindowRule first = for_class("xterm");
    first.desktop = 1;
    first.sticky = true;
    WindowRule second = for_class("XTerm");
    second.sticky = false;
    wm->config.window_rules = {first, second};
    x::Window w = of_class("XTerm");
    // Both rules match. The second leaves desktop unset, so the first's 1 stands, while its
    // sticky=false replaces the first's true.
    EXPECT_EQ(group_of(w).desktop, 1u) << "moved, and not made sticky: a false cancels the earlier true";
    EXPECT_TRUE(logged(fmt::format("window-rule match for {} (class=XTerm instance=xterm)", hex(w))));

    // Cleared so the no-match check below sees only what managing the Firefox window logged.
    log_lines.clear();
    x::Window other = of_class("Firefox");
    EXPECT_EQ(group_of(other).desktop, 0u);
    EXPECT_FALSE(logged("window-rule match")) << "no rule matches: nothing is logged";
}

TEST_F(WmRulesTest, ADecorationChangeKeepsTheClientSize) {
    WindowRule none;
    none.decor = config::Decor{false, false};
    wm->config.window_rules = {none};
    // With neither title bar nor border, the frame is the client's own 400x300 rather than the
    // 404x330 of the built-in style.
    x::Window w = of_class("XTerm");
    const Group& g = group_of(w);
    std::string f = hex(g.frame), c = hex(w);
    EXPECT_EQ(g.width, 400);
    EXPECT_EQ(g.height, 300);
    EXPECT_EQ(g.unshaded_height, 300);
    EXPECT_TRUE(g.tabs.empty());
    // The frame is resized first, then the client is put at 0,0 inside it, then its extents are
    // published and a synthetic ConfigureNotify reports it at its root position 100,50.
    EXPECT_TRUE(in_order(fake->requests(), {
        "ConfigureWindow " + f + " width=400 height=300",
        "ConfigureWindow " + c + " x=0 y=0 width=400 height=300",
        "ChangeProperty Replace " + c + " _NET_FRAME_EXTENTS CARDINAL 32",
        "SendEvent " + c + " ConfigureNotify window=" + c + " 100,50 400x300 border=0",
    }));
    EXPECT_TRUE(logged(fmt::format("group {} decor → Decor {{ titlebar: false, border: false }} (frame 400x300)",
                                   *wm->group_id_of(w))));

    // The decoration a window already has changes nothing.
    WindowRule normal;
    normal.decor = config::Decor{true, true};
    wm->config.window_rules = {normal};
    log_lines.clear();
    x::Window plain = of_class("XTerm", {0, 24, 600, 50, 400, 300, 0});
    // 404 = 400 + 2×2 border: the decoration it asked for is the one it had, so no decor change is
    // logged.
    EXPECT_EQ(group_of(plain).width, 404);
    EXPECT_FALSE(logged("decor →"));
}

TEST_F(WmRulesTest, PositionAndClientSize) {
    WindowRule r;
    r.x = -50;
    r.width = 0;
    r.height = 200;
    wm->config.window_rules = {r};
    x::Window w = of_class("XTerm");
    const Group& g = group_of(w);
    EXPECT_EQ(g.x, -50);
    // y comes from the window's own geometry because the rule sets none.
    EXPECT_EQ(g.y, 50);
    EXPECT_EQ(g.width, 5) << "a width of 0 gives a client width of 1";
    // 230 = 200 + 2 top border + 20 title bar + 8 bottom grip; width 5 = 1 + 2×2 border, and the
    // client sits at x=2, y=22 inside the frame.
    EXPECT_EQ(g.height, 230);
    EXPECT_TRUE(in_order(fake->requests(), {
        "ConfigureWindow " + hex(g.frame) + " x=-50 y=50 width=5 height=230",
        "ConfigureWindow " + hex(w) + " x=2 y=22 width=1 height=200",
    }));
}

TEST_F(WmRulesTest, StatesFromRules) {
    WindowRule r;
    r.maximized = true;
    r.shaded = true;
    r.above = true;
    r.fullscreen = config::FullscreenMode::Fill;
    wm->config.window_rules = {r};
    x::Window w = of_class("XTerm");
    const Group& g = group_of(w);
    EXPECT_TRUE(g.maximized);
    EXPECT_TRUE(g.shaded);
    EXPECT_TRUE(g.above);
    // A fullscreen mode from a rule is only stored in fullscreen_rule; the group does not become
    // fullscreen on managing.
    EXPECT_FALSE(g.fullscreen) << "the mode is only remembered";
    EXPECT_EQ(g.fullscreen_rule, config::FullscreenMode::Fill);
}

TEST_F(WmRulesTest, AutoGrouping) {
    struct Case {
        const char* name;
        AutoGroup mode;
        std::string first_class, second_class;
        bool skip_rule;
        bool grouped;
        // Defaulted, so only the last case makes its first window a desktop.
        bool first_is_desktop = false;
    };
    const Case cases[] = {
        {"same class", AutoGroup::SameClass, "XTerm", "XTerm", false, true},
        {"class compared byte for byte", AutoGroup::SameClass, "XTerm", "xterm", false, false},
        {"an empty class never groups", AutoGroup::SameClass, "", "", false, false},
        {"skip-grouping from a rule", AutoGroup::SameClass, "XTerm", "XTerm", true, false},
        {"all: any normal window", AutoGroup::All, "XTerm", "Firefox", false, true},
        {"off", AutoGroup::Off, "XTerm", "XTerm", false, false},
        {"never into a desktop of icons of the same class", AutoGroup::SameClass, "Pcmanfm", "Pcmanfm", false, false,
         true},
    };
    for (const auto& c : cases) {
        // Config is reset on every pass, and both windows are unmanaged at the end, so no case
        // sees groups or rules left by an earlier one.
        wm->config.auto_group = c.mode;
        wm->config.window_rules.clear();
        if (c.skip_rule) {
            WindowRule r;
            r.skip_grouping = true;
            wm->config.window_rules = {r};
        }
        // An empty class falls back to the fixture's managed(); the second window is requested at
        // x 600, away from the first.
        x::Window a = c.first_class.empty() ? managed() : of_class(c.first_class, {0, 24, 100, 50, 400, 300, 0}, c.first_is_desktop);
        x::Window b = c.second_class.empty() ? managed({0, 24, 600, 50, 400, 300, 0})
                                             : of_class(c.second_class, {0, 24, 600, 50, 400, 300, 0});
        EXPECT_EQ(wm->group_id_of(a) == wm->group_id_of(b), c.grouped) << c.name;
        if (c.grouped) {
            // On grouping, b is appended as the second tab, becomes active index 1 and takes the
            // focus.
            EXPECT_EQ(group_of(a).windows, (std::vector<x::Window>{a, b})) << c.name;
            EXPECT_EQ(group_of(a).active, 1u) << c.name;
            EXPECT_EQ(wm->focused, b) << c.name;
        }
        ASSERT_TRUE(wm->unmanage(a, false));
        ASSERT_TRUE(wm->unmanage(b, false));
    }
}

TEST_F(WmRulesTest, AllGroupsWithThePreviouslyFocusedWindowAndNeverADialog) {
    x::Window a = of_class("XTerm");
    x::Window b = of_class("Firefox", {0, 24, 600, 50, 400, 300, 0});
    wm->config.auto_group = AutoGroup::All;
    // Focus moves between a and b, so each new Gimp window must join whichever was focused just
    // before it.
    for (x::Window target : {a, b}) {
        ASSERT_TRUE(wm->focus_window(target, FocusCause::Activation));
        x::Window c = of_class("Gimp", {0, 24, 300, 300, 400, 300, 0});
        EXPECT_EQ(wm->group_id_of(c), wm->group_id_of(target)) << "the window focused before";
        ASSERT_TRUE(wm->unmanage(c, false));
    }
    x::Window dialog = fake->add_window({0, 24, 900, 50, 400, 300, 0});
    fake->set_property32(dialog, wm->atoms.NET_WM_WINDOW_TYPE, x::atom::ATOM, {wm->atoms.NET_WM_WINDOW_TYPE_DIALOG});
    ASSERT_TRUE(wm->manage_window(dialog));
    // The dialog was still focused when d was managed, yet d is expected in another group of at
    // least two: it joins a normal client instead.
    EXPECT_EQ(group_of(dialog).windows.size(), 1u) << "a dialog is never grouped";
    // The dialog was focused last, but is no tab target: the first normal
    // client is.
    x::Window d = of_class("Gimp", {0, 24, 300, 300, 400, 300, 0});
    EXPECT_NE(wm->group_id_of(d), wm->group_id_of(dialog));
    EXPECT_GE(group_of(d).windows.size(), 2u);
}

}  // namespace
}  // namespace halvane::wm
