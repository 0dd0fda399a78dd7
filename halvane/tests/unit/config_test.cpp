// The built-in configuration, the services other modules ask of it, and the
// checks over a finished record.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "config/config.h"
#include "log.h"

namespace halvane::config {
namespace {

// Collects the WARN lines of halvane::config while alive.
struct WarnLines {
    // WARN messages are kept in arrival order, because the order validate reports in is part of
    // what the tests check.
    std::vector<std::string> lines;
    WarnLines() {
        // The filter is lowered to info so that WARN lines reach the sink; the lambda keeps only
        // WARN lines from halvane::config.
        log::set_filter("info");
        log::set_sink([this](log::Level level, std::string_view target, std::string_view msg) {
            if (level == log::Level::Warn && target == "halvane::config") lines.emplace_back(msg);
        });
    }
    // Resetting to an empty sink ends collection; the lambda captures this, so it must not run
    // after the object is gone.
    ~WarnLines() { log::set_sink({}); }
};

TEST(ConfigDefaults, BuiltInTables) {
    // The spot checks pin the sizes of the built-in tables and a few fixed positions, so
    // reordering or adding an entry fails here.
    Config c = Config::make_default();
    EXPECT_EQ(c.desktops.count, 4u);
    EXPECT_EQ(c.desktops.names, (std::vector<std::string>{"1", "2", "3", "4"}));
    ASSERT_EQ(c.keys.size(), 30u);
    EXPECT_EQ(c.keys.front(), (std::pair<std::string, std::string>{"Super+Return", "spawn:xterm"}));
    // Index 15 of the 30-entry key table holds the first desktop binding.
    EXPECT_EQ(c.keys[15], (std::pair<std::string, std::string>{"Super+F1", "desktop:1"}));
    EXPECT_EQ(c.keys.back(), (std::pair<std::string, std::string>{"Super+Shift+l", "lock-window"}));
    ASSERT_EQ(c.chords.size(), 13u);
    EXPECT_EQ(c.chords.front(), (std::pair<std::string, std::string>{"c", "close"}));
    EXPECT_EQ(c.chords.back(), (std::pair<std::string, std::string>{"Down", "move-down:5"}));
    ASSERT_EQ(c.mouse.size(), 8u);
    // The mask 0x40 in this binding is the same value as mod_mask, checked below.
    EXPECT_EQ(c.mouse[3], (MouseBinding{MouseAction::of(MouseAction::Kind::Move), 0x40, MouseContext::Window, 1}));
    EXPECT_EQ(c.mouse[7], (MouseBinding{MouseAction::of(MouseAction::Kind::RootMenu), 0, MouseContext::Root, 3}));
    EXPECT_EQ(c.menu, (std::vector<MenuItem>{{"Terminal", "xterm", {}, std::nullopt}}));
    EXPECT_EQ(c.slits, (std::vector<SlitSpec>{{SlitEdge::Top, {}},
                                              {SlitEdge::Right, {}},
                                              {SlitEdge::Bottom, {}},
                                              {SlitEdge::Left, {}}}));
    EXPECT_EQ(c.titlebar, Titlebar{});
    EXPECT_EQ(c.border_width, 2);
    EXPECT_EQ(c.border_color, 0x555555u);
    EXPECT_EQ(c.mod_mask, 0x40);
    EXPECT_EQ(c.grips, (Grips{8, 28, false, true}));
    // gaps and warnings are both empty in the built-in record.
    EXPECT_FALSE(c.gaps);
    EXPECT_FALSE(c.warnings);
}

TEST(ConfigDefaults, BuiltInRecordValidatesSilently) {
    WarnLines w;
    // validate reports only through WARN lines, so an empty list means the built-in record passes
    // every check.
    Config::make_default().validate();
    EXPECT_EQ(w.lines, std::vector<std::string>{});
}

TEST(ConfigWarn, JoinsWithSemicolonAndBlank) {
    std::optional<std::string> w;
    // The first message is stored as it is, and each later one is appended after '; '.
    Config::warn(w, "first");
    EXPECT_EQ(w, "first");
    Config::warn(w, "second");
    EXPECT_EQ(w, "first; second");
}

TEST(ConfigFrameInset, Table) {
    struct Case {
        uint16_t frame;
        bool titlebar, border, grip_top;
        FrameInset want;
    };
    // How the expected pairs add up: with titlebar and border, the top is 22 = 20 + 2 and the
    // first value is 70 = 100 − 22 − 8 for an 8-pixel bottom band. A top grip gives 24 and 68, and
    // frame 10 would come to 10 − 22 − 8, so the result is held at 1.
    const Case cases[] = {
        {100, true, true, false, {70, 22}},
        {100, true, false, false, {80, 20}},
        {100, false, false, false, {100, 0}},
        {100, false, true, false, {92, 0}},
        {100, true, true, true, {68, 24}},  // a top grip adds another border width
        {10, true, true, false, {1, 22}},   // never below 1
    };
    for (const auto& c : cases) {
        Config cfg;
        cfg.grips.top = c.grip_top;
        // The streamed fields identify the case, with the bools printed as 0 or 1.
        EXPECT_EQ(cfg.frame_inset(c.frame, c.titlebar, c.border), c.want)
            << c.frame << " " << c.titlebar << c.border << c.grip_top;
    }
    Config cfg;
    // With no bottom grip the band is the 2-pixel border, so 100 − 22 − 2 = 76.
    cfg.grips.bottom = false;
    EXPECT_EQ(cfg.frame_inset(100, true, true), (FrameInset{76, 22}));  // bottom band is the border alone
}

TEST(ConfigDesktops, UsableDesktops) {
    struct Case {
        const char* name;
        std::vector<uint64_t> hidden;
        std::vector<MonitorSet> sets;
        uint64_t count;
        DesktopFacts facts;
        uint32_t want;
    };
    // Each monitor set gives a name, its first desktop and how many desktops it holds. The facts
    // give, per set, whether its monitor is present and, per desktop, whether a group lives there.
    const std::vector<Case> cases = {
        {"none hidden", {}, {}, 4, {}, 4},
        {"last two hidden", {2, 3}, {}, 4, {}, 2},
        {"hidden in the middle only", {1}, {}, 4, {}, 4},
        {"all hidden", {0, 1, 2, 3}, {}, 4, {}, 1},
        {"absent set without groups", {}, {{"DP-2", 4, 4}}, 8, {{false}, {}}, 4},
        {"absent set, group on its second desktop", {}, {{"DP-2", 4, 4}}, 8,
         {{false}, {false, false, false, false, false, true}}, 6},
        {"present set", {}, {{"DP-2", 4, 4}}, 8, {{true}, {}}, 8},
        {"present second set, absent first", {}, {{"DP-2", 4, 2}, {"DP-3", 6, 2}}, 8, {{false, true}, {}}, 8},
        {"absent second set, hidden tail of primary", {3}, {{"DP-2", 4, 2}}, 6, {{false}, {}}, 3},
    };
    // Only a trailing run is dropped. In the last case, desktops 4 and 5 go with the absent set,
    // and hidden desktop 3 then extends the run, leaving 3. A group on desktop 5 stops the run at
    // 6, a hidden desktop 1 before visible ones is kept, and all hidden still leaves 1.
    for (const auto& c : cases) {
        Config cfg;
        cfg.desktops.hidden = c.hidden;
        cfg.desktops.monitor_sets = c.sets;
        cfg.desktops.count = c.count;
        EXPECT_EQ(cfg.usable_desktops(c.facts), c.want) << c.name;
    }
}

TEST(ConfigDesktops, TrailingScanStaysInsideItsRange) {
    Config cfg;
    cfg.desktops.hidden = {0, 1, 2, 3};
    // All four desktops are hidden, but with bounds 2 and 4 the count is 2, so hidden desktops
    // below the range are not counted. Equal bounds of 3 and 3 count none.
    EXPECT_EQ(trailing_unpublished_desktops(2, 4, cfg, {}), 2u);
    EXPECT_EQ(trailing_unpublished_desktops(3, 3, cfg, {}), 0u);
}

TEST(ConfigMenuStyle, OverlaysFontAndSizeOnly) {
    Config cfg;
    cfg.titlebar.bg = 0x123456;
    // With no menu overrides, the result equals the titlebar style in every field.
    EXPECT_EQ(menu_style(cfg), cfg.titlebar);
    cfg.menu_style.font_size = 14.0f;
    cfg.menu_style.font = std::vector<std::string>{"Serif"};
    Titlebar m = menu_style(cfg);
    EXPECT_EQ(m.font_size, 14.0f);
    EXPECT_EQ(m.font, std::vector<std::string>{"Serif"});
    EXPECT_EQ(m.bg, 0x123456u);
    // The overlay leaves cfg.titlebar untouched, so it keeps its 11-point default.
    EXPECT_EQ(cfg.titlebar.font_size, 11.0f);
}

TEST(ConfigValidate, ReportsEveryReferencePastTheRecord) {
    namespace fs = std::filesystem;
    // The pid in the name keeps concurrent test processes from sharing the directory.
    fs::path dir = fs::path(::testing::TempDir()) / ("config_validate_icons." + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::ofstream(dir / "icon.png") << "x";
    // create_symlink fails on a name that already exists, so a link left by an earlier run is
    // removed first.
    fs::remove(dir / "link.png");
    fs::create_symlink(dir / "icon.png", dir / "link.png");

    Config cfg;
    // Stored desktop indexes count from 0 and messages count from 1. So hidden 4 and window-rule
    // desktop 8 are reported as desktops 5 and 9, while hidden 1 and desktop 3 are in range and
    // stay silent.
    cfg.desktops.hidden = {1, 4};
    cfg.desktops.backgrounds = {"a", "b", "c", "d", "e", "f"};
    WindowRule far, near, none;
    far.desktop = 8;
    near.desktop = 3;
    cfg.window_rules = {far, near, none};
    // Slit numbers are reported as given: 1 passes, while 7 and 4 each warn and are clamped, so 4
    // is already past the last of four slits.
    cfg.slit_rules = {{"wmdock", {1, 7, 4}}};
    // Only Link, a symlink to an existing file, passes the icon check; a missing file, a directory
    // and the name cut at the NUL all warn. A nested item is reported right after its parent.
    cfg.menu = {
        {"Both", "xterm", {{"Inner", "", {}, std::nullopt}}, std::nullopt},
        {"Icons", "true", {}, (dir / "missing.png").string()},
        {"Dir", "true", {}, dir.string()},
        {"Link", "true", {}, (dir / "link.png").string()},
        // A NUL ends the name the system would see, so this names no file.
        {"Nul", "true", {}, (dir / "icon.png").string() + std::string("\0.x", 3)},
    };
    // Action targets count from 1, so desktop:4 passes, and desktop:5 warns for keys and chords
    // alike. The unknown action draws no warning from validate.
    cfg.keys = {{"Super+F5", "desktop:5"}, {"Super+F4", "desktop:4"}, {"Super+5", "move-to-desktop:5"},
                {"Super+x", "no such action"}};
    cfg.chords = {{"5", "desktop:5"}};
    WarnLines w;
    cfg.validate();
    // The expected order is workspaces, then window rules, slit rules, menu, and finally key
    // bindings before chords.
    EXPECT_EQ(w.lines, (std::vector<std::string>{
                           "[workspaces] hidden lists desktop 5 but only 4 exist; ignored",
                           "[workspaces] 6 backgrounds for 4 desktops; extras ignored",
                           "[[window-rule]] targets desktop 9 but only 4 exist; ignored",
                           "[[slit-rule]] class 'wmdock' targets slit 7 but only 4 exist; clamped",
                           "[[slit-rule]] class 'wmdock' targets slit 4 but only 4 exist; clamped",
                           "[[menu]] 'Both' has both command and submenu; the submenu wins",
                           "[[menu]] 'Inner' has neither command nor submenu; it does nothing",
                           "[[menu]] 'Icons' icon not found: " + (dir / "missing.png").string(),
                           "[[menu]] 'Dir' icon not found: " + dir.string(),
                           "[[menu]] 'Nul' icon not found: " + (dir / "icon.png").string() + std::string("\0.x", 3),
                           "binding 'Super+F5' = 'desktop:5' targets desktop 5 but only 4 exist; no-op",
                           "binding 'Super+5' = 'move-to-desktop:5' targets desktop 5 but only 4 exist; no-op",
                           "binding '5' = 'desktop:5' targets desktop 5 but only 4 exist; no-op",
                       }));
    fs::remove_all(dir);
}

TEST(ConfigValidate, MonitorSetsRaiseTheDesktopCount) {
    Config cfg;
    cfg.desktops.count = 8;
    cfg.desktops.monitor_sets = {{"DP-2", 4, 4}};
    // With 8 desktops, desktop:8 is the last valid target, so only desktop:9 warns.
    cfg.keys = {{"a", "desktop:8"}, {"b", "desktop:9"}};
    WarnLines w;
    cfg.validate();
    EXPECT_EQ(w.lines,
              std::vector<std::string>{"binding 'b' = 'desktop:9' targets desktop 9 but only 8 exist; no-op"});
}

}  // namespace
}  // namespace halvane::config
