// Window rules at manage time: merging the matching rules, and the frame
// sizes a decoration or size setting leads to.
#include "wm/model/rules.h"

#include <gtest/gtest.h>

using namespace halvane;
using namespace halvane::wm;
using config::Decor;
using config::WindowRule;

namespace {
// Builds a rule whose only matcher is the class, so it matches by class alone and sets no other
// key.
WindowRule for_class(std::string c) {
    WindowRule r;
    r.class_ = std::move(c);
    return r;
}
}  // namespace

// Matching rules merge in list order. second comes later, so it overrides first's sticky=true with
// false. Keys that second leaves unset, such as desktop, maximized and decor, keep first's values.
TEST(RuleMerge, LastSetterWinsPerKeyAndFalseCancelsTrue) {
    WindowRule first = for_class("XTerm");
    first.desktop = 1;
    first.sticky = true;
    first.maximized = true;
    first.decor = Decor{false, true};
    WindowRule second;
    second.title = "TERM";
    second.sticky = false;
    second.x = -50;
    WindowRule other = for_class("Firefox");
    other.shaded = true;
    other.desktop = 3;
    const WindowRule rules[] = {first, other, second};

    // first matches although its class is written XTerm, so classes compare without case. second
    // matches because TERM occurs inside the title a terminal, also ignoring case.
    auto m = merge_window_rules(rules, "xterm", "xterm", "a terminal");
    ASSERT_TRUE(m);
    EXPECT_EQ(m->desktop, 1u);
    EXPECT_EQ(m->sticky, false);
    EXPECT_EQ(m->maximized, true);
    EXPECT_EQ(m->shaded, std::nullopt) << "from a rule that does not match";
    EXPECT_EQ(m->decor, (Decor{false, true}));
    EXPECT_EQ(m->x, -50);
    EXPECT_EQ(m->skip_grouping, std::nullopt);
    // The merged result carries only settings: no matcher of a matching rule is copied into it.
    EXPECT_FALSE(m->class_ || m->name || m->title);
}

TEST(RuleMerge, Matching) {
    WindowRule by_title;
    by_title.title = "picture-in";
    by_title.above = true;
    WindowRule both = for_class("mpv");
    both.title = "video";
    both.skip_grouping = true;
    WindowRule by_name;
    by_name.name = "navigator";
    by_name.shaded = true;
    struct Case {
        const char* name;
        std::string cls, instance, title;
        bool matched;
    };
    const Case cases[] = {
        {"title part in any case", "Firefox", "x", "Firefox — Picture-in-Picture", true},
        {"class is whole, not a part", "mpv2", "x", "a video", false},
        {"class and title both needed", "MPV", "x", "my video", true},
        {"class without the title", "mpv", "x", "music", false},
        {"instance name without case", "Firefox", "Navigator", "home", true},
        {"nothing matches", "XTerm", "xterm", "bash", false},
    };
    const WindowRule rules[] = {by_title, both, by_name};
    for (const auto& c : cases)
        EXPECT_EQ(merge_window_rules(rules, c.cls, c.instance, c.title).has_value(), c.matched) << c.name;

    WindowRule every;
    every.maximized = true;
    const WindowRule all[] = {every};
    auto m = merge_window_rules(all, "", "", "");
    ASSERT_TRUE(m) << "a rule without matchers matches every window";
    EXPECT_EQ(m->maximized, true);
    // An empty rule list yields no merged rule at all.
    EXPECT_FALSE(merge_window_rules({}, "XTerm", "xterm", "t"));
}

TEST(RuleFrames, DecorationChangeKeepsTheClientSize) {
    const FrameStyle style{1, 20, 8, false, false};
    const Insets normal = frame_insets(style, {true, true});
    const Insets none = frame_insets(style, {false, false});
    const Insets border = frame_insets(style, {false, true});
    // These normal insets add 2 across and 22 down, so a 1920x1080 frame holds a 1918x1058 client.
    // Dropping the decoration shrinks the frame to exactly that client.
    EXPECT_EQ(decor_change(1920, 1080, normal, none), (DecorChange{{1918, 1058}, {1918, 1058}}));
    EXPECT_EQ(decor_change(1918, 1058, none, normal), (DecorChange{{1918, 1058}, {1920, 1080}}));
    // Border-only insets here add 2 across and 1 down, so the kept 402x308 client needs a 404x309
    // frame.
    EXPECT_EQ(decor_change(404, 330, normal, border), (DecorChange{{402, 308}, {404, 309}}));
    // The client is held to at least 1x1 even when the frame is smaller than the insets.
    EXPECT_EQ(decor_change(1, 1, normal, none), (DecorChange{{1, 1}, {1, 1}}));
    EXPECT_EQ(decor_change(65535, 100, none, normal), (DecorChange{{32765, 100}, {32767, 122}}))
        << "held within X's coordinate range, the client inside the frame";
}

TEST(RuleFrames, SizeSettingsSetTheClientArea) {
    // A set dimension becomes the client size plus the insets, 600+2+2=604 and 100+22+8=130; an
    // unset one keeps the given frame size.
    const Insets in = frame_insets(FrameStyle{2, 20, 8, false, true}, {true, true});  // 2, 2, 22, 8
    EXPECT_EQ(rule_frame_size(404, 330, in, 600, std::nullopt), (Size{604, 330}));
    EXPECT_EQ(rule_frame_size(404, 330, in, std::nullopt, 100), (Size{404, 130}));
    EXPECT_EQ(rule_frame_size(404, 330, in, 0, 0), (Size{5, 31})) << "each side at least 1";
    EXPECT_EQ(rule_frame_size(404, 330, in, std::nullopt, std::nullopt), (Size{404, 330}));
}
