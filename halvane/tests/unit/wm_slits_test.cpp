/*
 * Checks the slit model on plain vectors: how dock applications are laid out along a monitor edge,
 * the struts a slit reserves, slitlist ordering, which slit a new application joins, hit-testing
 * and moves, focus steps and menu rows. The helpers build dock applications and slits with only
 * the fields a test needs, and read window ids back in slot order. Each test calls the slits
 * functions directly on its own vectors, so nothing is shared between tests.
 */
#include "wm/model/slits.h"

#include <gtest/gtest.h>

using namespace halvane;
using namespace halvane::wm;
using E = config::SlitEdge;

namespace {
// The class defaults to empty, which the menu rows show as no name.
Dockapp app(uint32_t w, uint16_t width, uint16_t height, std::string cls = "") {
    return Dockapp{std::move(cls), w, width, height};
}
Slit slit(E edge, std::vector<Dockapp> apps = {}) {
    Slit s;
    s.edge = edge;
    s.dockapps = std::move(apps);
    return s;
}
std::vector<uint32_t> windows(const std::vector<Dockapp>& apps) {
    std::vector<uint32_t> out;
    for (const auto& d : apps) out.push_back(d.window);
    return out;
}
}  // namespace

TEST(Slits, Layout) {
    const Rect full_hd{0, 0, 1920, 1080};
    struct Case {
        const char* name;
        E edge;
        std::optional<uint16_t> size;
        std::vector<Dockapp> apps;
        Rect monitor;
        Rect rect;
        std::vector<slits::Placement> placements;
    };
    // The Bottom slit is centred along, x=(1920-64)/2=928, at y=1080-40=1040, and the 64-tall
    // application in a 40-thick slit gets offset (40-64)/2=-12. On the Right the thickness is 58
    // and the length 57+58=115, so y=(1080-115)/2=482, and the 54-wide application sits
    // (58-54)/2=2 in.
    const Case cases[] = {
        {"a fixed size thinner than the application centres it at a negative offset", E::Bottom, 40,
         {app(1, 64, 64)}, full_hd, {928, 1040, 64, 40}, {{1, 0, -12}}},
        {"automatic thickness follows the widest; narrower ones are centred across", E::Right, std::nullopt,
         {app(1, 54, 57), app(2, 58, 58)}, full_hd, {1862, 482, 58, 115}, {{1, 2, 0}, {2, 0, 57}}},
        {"an empty slit is 1x1", E::Top, std::nullopt, {}, full_hd, {959, 0, 1, 1}, {}},
        {"a fixed size counts with no application", E::Left, 8, {}, full_hd, {0, 539, 8, 1}, {}},
        {"placed on the given monitor", E::Left, std::nullopt, {app(1, 64, 64)}, {1920, 0, 1280, 1024},
         {1920, 480, 64, 64}, {{1, 0, 0}}},
        {"halves truncate toward zero", E::Top, std::nullopt, {app(1, 15, 4)}, {100, 0, 10, 10},
         {98, 0, 15, 4}, {{1, 0, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto l = slits::layout(c.edge, c.size, c.apps, c.monitor);
        EXPECT_EQ(l.rect, c.rect);
        EXPECT_EQ(l.placements, c.placements);
    }

    // The length is held to 16 bits; offsets along stay within 16 bits.
    std::vector<Dockapp> many(3, app(7, 30000, 10));
    // Three 30000-wide applications total 90000 along, which is clamped to 65535. The third one's
    // offset of 60000 is clamped to the signed 16-bit maximum 32767.
    auto l = slits::layout(E::Bottom, std::nullopt, many, full_hd);
    EXPECT_EQ(l.rect.w, 65535);
    EXPECT_EQ(l.placements.back().x, 32767);
}

TEST(Slits, Struts) {
    const Extent screen{1920, 1080};
    auto bottom = slits::layout(E::Bottom, 64, std::vector{app(1, 64, 64), app(2, 58, 58)}, {0, 0, 1920, 1080});
    // The twelve values follow the _NET_WM_STRUT_PARTIAL layout: left, right, top and bottom
    // thicknesses, then start and end pairs for those sides in the same order. This slit reserves
    // 64 at the bottom over its own span, x to x+w.
    auto v = slits::strut_values(E::Bottom, bottom.rect, screen);
    int32_t x = bottom.rect.x, w = bottom.rect.w;
    EXPECT_EQ(v, (std::array<uint32_t, 12>{0, 0, 0, 64, 0, 0, 0, 0, 0, 0, uint32_t(x), uint32_t(x + w)}));

    struct Case {
        const char* name;
        E edge;
        Rect rect;
        Extent screen;
        std::array<uint32_t, 12> want;
    };
    // The right thickness is measured from the screen's right edge, 3840-3776=64. A rectangle
    // lying above and left of the screen gives all zeros, because each value is clamped at 0.
    const Case cases[] = {
        {"top", E::Top, {900, 0, 120, 50}, screen, {0, 0, 50, 0, 0, 0, 0, 0, 900, 1020, 0, 0}},
        {"left", E::Left, {0, 500, 40, 80}, screen, {40, 0, 0, 0, 500, 580, 0, 0, 0, 0, 0, 0}},
        {"right of the second monitor", E::Right, {3776, 400, 64, 128}, {3840, 1200},
         {0, 64, 0, 0, 0, 0, 400, 528, 0, 0, 0, 0}},
        {"values below 0 are 0", E::Top, {-100, -60, 50, 40}, screen, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(slits::strut_values(c.edge, c.rect, c.screen), c.want);
    }
}

TEST(Slits, SlitlistOrder) {
    std::vector<Dockapp> apps{app(1, 1, 1, "A"), app(2, 1, 1, "C"), app(3, 1, 1, "B"), app(4, 1, 1, "D")};
    const std::vector<std::string> list{"B", "A", "B"};
    // Listed classes come first in the list's order, and a repeated entry counts only at its first
    // place. Unlisted ones follow in arrival order, so A, C, B, D with B, A, B gives windows 3, 1,
    // 2, 4.
    slits::order(apps, list);
    EXPECT_EQ(windows(apps), (std::vector<uint32_t>{3, 1, 2, 4})) << "listed first, unlisted keep arrival order";

    std::vector<Dockapp> same{app(1, 1, 1, "x"), app(2, 1, 1, "y")};
    slits::order(same, {});
    EXPECT_EQ(windows(same), (std::vector<uint32_t>{1, 2})) << "an empty slitlist changes nothing";
    slits::order(same, std::vector<std::string>{"Y", "X"});
    EXPECT_EQ(windows(same), (std::vector<uint32_t>{1, 2})) << "classes compare byte for byte";

    EXPECT_TRUE(slits::list_contains("A", list));
    EXPECT_FALSE(slits::list_contains("a", list));
}

// A line names a dock application's class or its instance; the class wins.
TEST(Slits, SlitlistOrderByInstance) {
    auto docked = [](uint32_t w, std::string cls, std::string instance) {
        Dockapp d = app(w, 1, 1, std::move(cls));
        d.instance = std::move(instance);
        return d;
    };
    std::vector<Dockapp> apps{docked(1, "DockApp", "wmcpuload"), docked(2, "WMClock", "wmclock"),
                              docked(3, "Other", "other")};
    slits::order(apps, std::vector<std::string>{"wmclock", "wmcpuload"});
    EXPECT_EQ(windows(apps), (std::vector<uint32_t>{2, 1, 3})) << "instance names, as imported";
    // Window 2 is named by the instance line wmclock at 0 and by the class line WMClock at 2. The
    // class line sets its place, so DockApp at 1 puts window 1 first.
    slits::order(apps, std::vector<std::string>{"wmclock", "DockApp", "WMClock"});
    EXPECT_EQ(windows(apps), (std::vector<uint32_t>{1, 2, 3})) << "the class line before the instance line";
}

TEST(Slits, SlitChoice) {
    std::vector<Slit> four{slit(E::Top), slit(E::Right), slit(E::Bottom), slit(E::Left)};
    using Rules = std::vector<config::SlitRule>;
    EXPECT_EQ(slits::choose_slit(four, 9, "X", {}), 3u) << "a request beyond the list is clamped";
    EXPECT_EQ(slits::choose_slit(four, 0, "X", Rules{{"X", {2}}}), 0u) << "the request wins over a rule";
    EXPECT_EQ(slits::choose_slit(four, std::nullopt, "X", {}), 1u) << "the first Right slit";
    std::vector<Slit> no_right{slit(E::Top), slit(E::Left)};
    EXPECT_EQ(slits::choose_slit(no_right, std::nullopt, "X", {}), 0u);

    // A rule [1, 3] and three instances: the first free listed slit, then the last listed.
    Rules rules{{"x", {0}}, {"X", {1, 3}}, {"X", {2}}};
    // The rule for x misses X because classes compare by case, and slit 2 is never picked, so only
    // the first X rule counts. Each pass puts the application into its chosen slit, which fills
    // slit 1 before the second pass and leaves the third pass only the last listed slit, 3.
    std::vector<size_t> got;
    for (uint32_t w = 1; w <= 3; ++w) {
        size_t i = slits::choose_slit(four, std::nullopt, "X", rules);
        four[i].dockapps.push_back(app(w, 1, 1, "X"));
        got.push_back(i);
    }
    EXPECT_EQ(got, (std::vector<size_t>{1, 3, 3}));

    std::vector<Slit> two{slit(E::Top), slit(E::Bottom)};
    // Of 7 and 1, only slit 1 exists among two. Once slit 1 holds an application, the list 1, 7
    // has no free slit left, and its last number 7 is clamped to 1.
    EXPECT_EQ(slits::choose_slit(two, std::nullopt, "X", Rules{{"X", {7, 1}}}), 1u) << "numbers beyond are skipped";
    two[1].dockapps.push_back(app(1, 1, 1, "X"));
    EXPECT_EQ(slits::choose_slit(two, std::nullopt, "X", Rules{{"X", {1, 7}}}), 1u) << "the last is clamped";
}

TEST(Slits, HitTestAndMoves) {
    std::vector<Dockapp> apps{app(1, 64, 64, "A"), app(2, 32, 20, "B"), app(3, 10, 10, "C")};
    // The automatic thickness is 64, and points are relative to the slit. Window 2 sits at x 64, y
    // (64-20)/2=22, so it covers y 22 to 41; x 200 lies past the length 64+32+10=106.
    auto l = slits::layout(E::Bottom, std::nullopt, apps, {0, 0, 1920, 1080});
    EXPECT_EQ(slits::dockapp_at(l, apps, 0, 0), 1u);
    EXPECT_EQ(slits::dockapp_at(l, apps, 63, 63), 1u);
    EXPECT_EQ(slits::dockapp_at(l, apps, 64, 22), 2u);
    EXPECT_EQ(slits::dockapp_at(l, apps, 64, 10), std::nullopt) << "the space above a thinner application";
    EXPECT_EQ(slits::dockapp_at(l, apps, 200, 30), std::nullopt);

    // The flag true moves toward the front. A move past either end, or for an unknown window,
    // returns false and leaves the order alone.
    EXPECT_FALSE(slits::move_dockapp(apps, 1, true)) << "the first cannot move up";
    EXPECT_FALSE(slits::move_dockapp(apps, 3, false)) << "the last cannot move down";
    EXPECT_FALSE(slits::move_dockapp(apps, 9, false));
    EXPECT_TRUE(slits::move_dockapp(apps, 1, false));
    EXPECT_EQ(windows(apps), (std::vector<uint32_t>{2, 1, 3}));
    EXPECT_TRUE(slits::move_dockapp(apps, 3, true));
    EXPECT_EQ(windows(apps), (std::vector<uint32_t>{2, 3, 1}));

    apps.push_back(app(4, 1, 1, "B"));
    // The current classes come first in slot order, each once: B, C, A, with the second B dropped.
    // The old entries not among them follow, each once: Z, Y.
    EXPECT_EQ(slits::saved_order(apps, std::vector<std::string>{"Z", "A", "Y", "Z"}),
              (std::vector<std::string>{"B", "C", "A", "Z", "Y"}));
}

TEST(Slits, FocusSteps) {
    using slits::FocusAt;
    // FocusAt holds a slit index and a position in that slit; a focused dockapp is named by slit
    // index and window id.
    std::vector<Slit> s{slit(E::Left), slit(E::Top, {app(1, 1, 1), app(2, 1, 1), app(3, 1, 1)}),
                        slit(E::Left, {app(4, 1, 1)}), slit(E::Bottom)};
    auto at = [](const slits::FocusStep& step) { return std::get_if<FocusAt>(&step); };
    auto on = [](size_t slit, uint32_t w) { return std::optional(slits::FocusedDockapp{slit, w}); };

    // Entering.
    ASSERT_TRUE(at(slits::focus_step(s, std::nullopt, SlitTarget::next())));
    EXPECT_EQ(*at(slits::focus_step(s, std::nullopt, SlitTarget::next())), (FocusAt{1, 0}));
    // Entering backward lands on the last application of the first slit holding any, not of the
    // last such slit.
    EXPECT_EQ(*at(slits::focus_step(s, std::nullopt, SlitTarget::prev())), (FocusAt{1, 2}));
    EXPECT_EQ(*at(slits::focus_step(s, std::nullopt, SlitTarget::on(E::Left))), (FocusAt{2, 0}))
        << "the first Left slit holding an application";
    // No slit is on the Right, so entering by that edge finds nothing rather than trying another
    // edge.
    EXPECT_TRUE(std::holds_alternative<slits::FocusNowhere>(slits::focus_step(s, std::nullopt, SlitTarget::on(E::Right))));
    std::vector<Slit> empty{slit(E::Top)};
    EXPECT_TRUE(std::holds_alternative<slits::FocusNowhere>(slits::focus_step(empty, std::nullopt, SlitTarget::next())));

    // An empty or absent Index slit changes nothing, also while focus is on.
    for (uint64_t i : {0u, 3u, 9u}) {
        EXPECT_TRUE(std::holds_alternative<slits::FocusNowhere>(slits::focus_step(s, std::nullopt, SlitTarget::at(i))));
        EXPECT_TRUE(std::holds_alternative<slits::FocusNowhere>(slits::focus_step(s, on(1, 2), SlitTarget::at(i))));
    }
    EXPECT_EQ(*at(slits::focus_step(s, on(1, 2), SlitTarget::at(2))), (FocusAt{2, 0}));

    // Stepping wraps both ways; a window no longer there counts as the first.
    EXPECT_EQ(*at(slits::focus_step(s, on(1, 3), SlitTarget::next())), (FocusAt{1, 0}));
    EXPECT_EQ(*at(slits::focus_step(s, on(1, 1), SlitTarget::prev())), (FocusAt{1, 2}));
    // Window 99 is not in slit 1, so it counts as position 0 and next goes to position 1.
    EXPECT_EQ(*at(slits::focus_step(s, on(1, 99), SlitTarget::next())), (FocusAt{1, 1}));
    // The slit emptied or vanished: focus ends.
    EXPECT_TRUE(std::holds_alternative<slits::FocusEnd>(slits::focus_step(s, on(0, 1), SlitTarget::next())));
    EXPECT_TRUE(std::holds_alternative<slits::FocusEnd>(slits::focus_step(s, on(7, 1), SlitTarget::prev())));
}

TEST(Slits, MenuRows) {
    auto labels = [](const std::vector<MenuRow>& rows) {
        std::vector<std::string> out;
        for (const auto& r : rows) out.push_back(r.label);
        return out;
    };
    std::vector<Slit> s{slit(E::Bottom, {app(1, 1, 1, "WMClock"), app(2, 1, 1, ""), app(3, 1, 1, "DockApp")}),
                        slit(E::Right)};

    // Move rows appear only for a direction the window can go, and the send row numbers the other
    // slit from 1. The four edge rows put a bullet on the slit's own edge.
    auto first = slits::menu_rows(s, 0, 1);
    EXPECT_EQ(labels(first), (std::vector<std::string>{"Move WMClock Down", "Send WMClock to slit 2", "  Top",
                                                       "• Bottom", "  Left", "  Right"}));
    EXPECT_EQ(first[0].action, MenuAction::move_dockapp(0, 1, false));
    EXPECT_EQ(first[1].action, MenuAction::send_dockapp(1, 1));
    EXPECT_EQ(first[3].action, MenuAction::slit_edge(0, E::Bottom));
    EXPECT_FALSE(first[0].icon);

    EXPECT_EQ(labels(slits::menu_rows(s, 0, 3)),
              (std::vector<std::string>{"Move DockApp Up", "Send DockApp to slit 2", "  Top", "• Bottom", "  Left",
                                        "  Right"}));
    EXPECT_EQ(labels(slits::menu_rows(s, 0, 2)),
              (std::vector<std::string>{"Move Up", "Move Down", "Send to slit 2", "  Top", "• Bottom", "  Left",
                                        "  Right"}))
        << "an empty class leaves no name part";
    EXPECT_EQ(labels(slits::menu_rows(s, 1, std::nullopt)),
              (std::vector<std::string>{"  Top", "  Bottom", "  Left", "• Right"}));
    // A window that is not the slit's: no move rows, and no name.
    EXPECT_EQ(labels(slits::menu_rows(s, 1, 1)),
              (std::vector<std::string>{"Send to slit 1", "  Top", "  Bottom", "  Left", "• Right"}));
}
