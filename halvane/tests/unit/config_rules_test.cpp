/*
 * Table tests pin down how mouse action words, decoration words and window rules are read and
 * resolved. Each test lists inputs with their expected results, checks every row and prints the
 * input when a row fails. The mouse tests resolve a binding list by its last exact match and
 * derive the grab list from it, first from a plain vector and then through a Config whose built-in
 * bindings come before the pushed ones. The rule tests check field-by-field matching and how
 * partially read rule entries become rules, including desktop numbering and dropped unknown words.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "config/config.h"
#include "config/rules.h"

using namespace halvane::config;
using MK = MouseAction::Kind;

namespace {

// Quotes the input so that leading or trailing whitespace shows up in a failure message.
std::string show(std::string_view s) { return "'" + std::string(s) + "'"; }

// Takes its arguments in reading order (context, button, mods, action) and places them in
// MouseBinding's own aggregate order, which starts with the action.
MouseBinding bind(MouseContext ctx, uint8_t button, uint16_t mods, MouseAction action) {
    return MouseBinding{std::move(action), mods, ctx, button};
}

}  // namespace

TEST(MouseActionParse, Table) {
    struct Case {
        std::string_view text;
        std::optional<MouseAction> want;
    };
    // Action words ignore case and surrounding whitespace, and several aliases map to one kind,
    // for example "tab" to Group and "iconify" to Minimize. Text with extra words, such as "move
    // window", is rejected rather than cut short.
    const Case cases[] = {
        {"move", MouseAction::of(MK::Move)},
        {"  MOVE  ", MouseAction::of(MK::Move)},
        {"resize", MouseAction::of(MK::Resize)},
        {"group", MouseAction::of(MK::Group)},
        {"tab", MouseAction::of(MK::Group)},
        {"raise", MouseAction::of(MK::Raise)},
        {"lower", MouseAction::of(MK::Lower)},
        {"shade", MouseAction::of(MK::Shade)},
        {"toggle-shade", MouseAction::of(MK::Shade)},
        {"maximize", MouseAction::of(MK::Maximize)},
        {"Toggle-Maximize", MouseAction::of(MK::Maximize)},
        {"minimize", MouseAction::of(MK::Minimize)},
        {"iconify", MouseAction::of(MK::Minimize)},
        {"close", MouseAction::of(MK::Close)},
        {"window-menu", MouseAction::of(MK::WindowMenu)},
        {"menu", MouseAction::of(MK::WindowMenu)},
        {"window-list", MouseAction::of(MK::WindowList)},
        {"window-list-menu", MouseAction::of(MK::WindowList)},
        {"clientmenu", MouseAction::of(MK::WindowList)},
        {"root-menu", MouseAction::of(MK::RootMenu)},
        {"next-tab", MouseAction::of(MK::NextTab)},
        {"prev-tab", MouseAction::of(MK::PrevTab)},
        {"none", MouseAction::of(MK::None)},
        {"NOP", MouseAction::of(MK::None)},
        {"\tnop\n", MouseAction::of(MK::None)},
        // spawn: is matched as written, before trimming.
        {"spawn:", MouseAction::spawn("")},
        {"spawn:   ", MouseAction::spawn("")},
        {"spawn:  xterm -e top  ", MouseAction::spawn("xterm -e top")},
        {"spawn:xterm", MouseAction::spawn("xterm")},
        {" spawn:xterm", std::nullopt},
        {"Spawn:xterm", std::nullopt},
        {"SPAWN:xterm", std::nullopt},
        {"spawn", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"move window", std::nullopt},
        {"drag", std::nullopt},
    };
    // Comparing optionals checks both that a word is accepted and which action it gives.
    for (const auto& c : cases) EXPECT_EQ(MouseAction::parse(c.text), c.want) << show(c.text);
}

TEST(MouseBindings, LastEqualBindingWinsAndNoneRemovesIt) {
    // These are plain test mask bits; the only thing checked about them is how they compare and
    // combine.
    const uint16_t SUPER = 0x40, SHIFT = 0x01;
    // Each (context, button, mods) triple can appear more than once. Later entries override
    // earlier ones, and a `none` action clears the key instead of binding it.
    const std::vector<MouseBinding> bindings = {
        bind(MouseContext::Titlebar, 1, 0, MouseAction::of(MK::Move)),
        bind(MouseContext::Window, 1, SUPER, MouseAction::of(MK::Move)),
        bind(MouseContext::Window, 3, SUPER, MouseAction::of(MK::Resize)),
        bind(MouseContext::Root, 3, 0, MouseAction::of(MK::RootMenu)),
        bind(MouseContext::Titlebar, 2, SHIFT, MouseAction::of(MK::Lower)),
        bind(MouseContext::Window, 2, 0, MouseAction::of(MK::Group)),          // no mask: never grabbed
        bind(MouseContext::Window, 1, SUPER, MouseAction::of(MK::None)),       // removes the Super+1 binding
        bind(MouseContext::Window, 3, SUPER, MouseAction::spawn("xterm")),     // overrides resize
        bind(MouseContext::Window, 3, SUPER | SHIFT, MouseAction::of(MK::Close)),
        bind(MouseContext::Window, 4, SUPER | SHIFT, MouseAction::of(MK::None)),
        bind(MouseContext::Root, 3, 0, MouseAction::of(MK::WindowList)),
    };
    struct Case {
        MouseContext ctx;
        uint8_t button;
        uint16_t mods;
        std::optional<MouseAction> want;
    };
    // Titlebar button 2 with no modifiers finds nothing because only the Shift variant is bound.
    // Root button 3 answers WindowList because that entry comes after RootMenu.
    const Case cases[] = {
        {MouseContext::Titlebar, 1, 0, MouseAction::of(MK::Move)},
        {MouseContext::Window, 1, SUPER, std::nullopt},
        {MouseContext::Window, 3, SUPER, MouseAction::spawn("xterm")},
        {MouseContext::Window, 3, SUPER | SHIFT, MouseAction::of(MK::Close)},
        {MouseContext::Window, 3, SHIFT, std::nullopt},  // masks must be equal, not overlap
        {MouseContext::Root, 3, 0, MouseAction::of(MK::WindowList)},
        {MouseContext::Titlebar, 2, SHIFT, MouseAction::of(MK::Lower)},
        {MouseContext::Titlebar, 2, 0, std::nullopt},
        {MouseContext::Root, 1, 0, std::nullopt},
        {MouseContext::Titlebar, 3, 0, std::nullopt},
    };
    // A failure message prints the context as its integer value, since the enum has no stream
    // output here.
    for (const auto& c : cases)
        EXPECT_EQ(mouse_action(bindings, c.ctx, c.button, c.mods), c.want)
            << int(c.ctx) << " button " << int(c.button) << " mods " << c.mods;

    // (1, Super) stays grabbed although a later `none` answers it; pairs are distinct
    // and in first-seen order.
    const std::vector<ButtonGrab> want = {{1, SUPER}, {3, SUPER}, {3, SUPER | SHIFT}};
    // Button 4 with Super|Shift is missing from the expected grabs: its only binding is `none`.
    // The Window button 2 entry with no mask and every Titlebar and Root entry add no grab either.
    EXPECT_EQ(mouse_grabs(bindings), want);
    // An empty binding list yields an empty grab list, not an error.
    EXPECT_TRUE(mouse_grabs({}).empty());
}

// The core asks the resolved record; a file's bindings come after the built-in ones.
TEST(MouseBindings, AskedOfTheResolvedConfig) {
    Config config;
    // Mask 0x40 with button 2 in the Window context is cleared by this `none`, while the built-in
    // Move on the titlebar, Resize and the root menu still answer.
    config.mouse.push_back(bind(MouseContext::Window, 2, 0x40, MouseAction::of(MK::None)));
    config.mouse.push_back(bind(MouseContext::Window, 1, 0x41, MouseAction::of(MK::Close)));
    EXPECT_EQ(config.mouse_action(MouseContext::Titlebar, 1, 0), MouseAction::of(MK::Move));
    EXPECT_EQ(config.mouse_action(MouseContext::Window, 3, 0x40), MouseAction::of(MK::Resize));
    EXPECT_EQ(config.mouse_action(MouseContext::Window, 2, 0x40), std::nullopt);
    EXPECT_EQ(config.mouse_action(MouseContext::Root, 3, 0), MouseAction::of(MK::RootMenu));
    // Grabs for buttons 1, 2 and 3 under 0x40 come from the built-in bindings. The cleared button
    // 2 is still grabbed, and the file's 0x41 entry comes last.
    const std::vector<ButtonGrab> want = {{1, 0x40}, {2, 0x40}, {3, 0x40}, {1, 0x41}};
    EXPECT_EQ(config.mouse_grabs(), want);
}

TEST(DecorParse, Table) {
    struct Case {
        std::string_view text;
        std::optional<Decor> want;
    };
    // Decoration words ignore case but must match exactly: whitespace is not trimmed and longer
    // words like "borderless" fail. The two flags are both set for "normal", only the second for
    // "border" and neither for "none".
    const Case cases[] = {
        {"normal", Decor{true, true}}, {"NORMAL", Decor{true, true}},
        {"border", Decor{false, true}}, {"Border", Decor{false, true}},
        {"none", Decor{false, false}},  {"None", Decor{false, false}},
        {"", std::nullopt},             {" none", std::nullopt},
        {"border ", std::nullopt},      {"borderless", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(Decor::parse(c.text), c.want) << show(c.text);
}

TEST(WindowRuleMatches, Table) {
    // A field left unset places no condition on the window; a set field must match.
    auto rule = [](std::optional<std::string> cls, std::optional<std::string> name, std::optional<std::string> title) {
        WindowRule r;
        r.class_ = std::move(cls);
        r.name = std::move(name);
        r.title = std::move(title);
        return r;
    };
    const auto none = std::nullopt;
    struct Case {
        WindowRule rule;
        std::string_view cls, instance, title;
        bool want;
    };
    // Class and name are compared whole, ignoring ASCII case, and name is checked only against the
    // instance. Title is a substring test that ignores case, so an empty title matches any title.
    // Case folding covers only ASCII: "é" does not match "É" but is found in "café". When several
    // fields are set, all must match.
    const Case cases[] = {
        {rule("Firefox", none, none), "firefox", "x", "t", true},
        {rule("Firefox", none, none), "FIREFOX", "x", "t", true},
        {rule("Firefox", none, none), "Firefox2", "x", "t", false},
        {rule("Firefox", none, none), "Fire", "x", "t", false},
        {rule(none, "navigator", none), "Firefox", "Navigator", "t", true},
        {rule(none, "navigator", none), "navigator", "Toolkit", "t", false},  // name is the instance only
        {rule(none, none, "picture-in"), "mpv", "mpv", "Picture-in-Picture", true},
        {rule(none, none, "PICTURE"), "mpv", "mpv", "a picture", true},
        {rule(none, none, "picture-in-picture!"), "mpv", "mpv", "Picture-in-Picture", false},
        {rule(none, none, ""), "mpv", "mpv", "", true},
        {rule(none, none, ""), "mpv", "mpv", "anything", true},
        {rule(none, none, "é"), "a", "a", "É", false},
        {rule(none, none, "é"), "a", "a", "café", true},
        {rule("mpv", none, "video"), "mpv", "gl", "My Video", true},
        {rule("mpv", none, "video"), "mpv", "gl", "music", false},
        {rule("mpv", none, "video"), "vlc", "gl", "My Video", false},
        {rule(none, none, none), "", "", "", true},
        {rule(none, none, none), "xterm", "xterm", "bash", true},
    };
    // Each row passes class, instance and title in that order.
    for (const auto& c : cases)
        EXPECT_EQ(c.rule.matches(c.cls, c.instance, c.title), c.want) << c.cls << "/" << c.instance << "/" << c.title;
}

TEST(CollectWindowRules, ConvertsEveryEntryInOrder) {
    // The six entries cover a full entry, entries with unusable words, desktop edge values, an
    // empty entry and empty strings.
    std::vector<PartialWindowRule> entries(6);
    entries[0].class_ = "mpv";
    entries[0].title = "video";
    entries[0].desktop = 3;
    entries[0].decor = "Border";
    // "MOVIE" is read as the Cover mode, as the expected rule below shows.
    entries[0].fullscreen = "MOVIE";
    entries[0].sticky = true;
    entries[0].maximized = false;
    entries[0].shaded = true;
    entries[0].above = true;
    entries[0].skip_grouping = true;
    entries[0].x = -5;
    entries[0].y = 7;
    entries[0].width = 640;
    entries[0].height = 480;
    entries[1].name = "navigator";
    entries[1].desktop = 0;
    // "borderless" and "fill " are not known words, so these fields come out unset while the rest
    // of the entry is kept.
    entries[1].decor = "borderless";
    entries[1].fullscreen = "fill ";
    entries[2].desktop = 1;
    entries[2].fullscreen = "fill";
    entries[2].decor = "none";
    // The largest value checks that lowering it by one does not wrap around.
    entries[3].desktop = UINT64_MAX;
    entries[3].fullscreen = "cover";
    // entries[4] is empty: kept, matching every window and setting nothing.
    entries[5].fullscreen = "";
    entries[5].decor = "";

    // No entry is dropped, even when its words are unknown or it is empty, so the indexes line up
    // with the input.
    const auto rules = collect_window_rules(entries);
    ASSERT_EQ(rules.size(), 6u);

    WindowRule first;
    first.class_ = "mpv";
    first.title = "video";
    // Desktops are numbered from 1 in an entry and from 0 in a rule, so desktop 3 becomes 2.
    first.desktop = 2;
    first.decor = Decor{false, true};
    first.fullscreen = FullscreenMode::Cover;
    first.sticky = true;
    first.maximized = false;
    first.shaded = true;
    first.above = true;
    first.skip_grouping = true;
    first.x = -5;
    first.y = 7;
    first.width = 640;
    first.height = 480;
    EXPECT_EQ(rules[0], first);

    EXPECT_EQ(rules[1].name, "navigator");
    // A desktop of 0 stays 0 instead of wrapping to the largest value, and desktop 1 (checked
    // next) also becomes 0.
    EXPECT_EQ(rules[1].desktop, 0u);
    EXPECT_EQ(rules[1].decor, std::nullopt);
    EXPECT_EQ(rules[1].fullscreen, std::nullopt);

    EXPECT_EQ(rules[2].desktop, 0u);
    EXPECT_EQ(rules[2].fullscreen, std::optional<FullscreenMode>(FullscreenMode::Fill));
    EXPECT_EQ(rules[2].decor, (Decor{false, false}));

    // UINT64_MAX minus one shows the conversion is a plain decrement at the top of the range.
    EXPECT_EQ(rules[3].desktop, UINT64_MAX - 1);
    EXPECT_EQ(rules[3].fullscreen, std::optional<FullscreenMode>(FullscreenMode::Cover));

    EXPECT_EQ(rules[4], WindowRule{});
    EXPECT_TRUE(rules[4].matches("any", "thing", "at all"));
    // Empty strings for fullscreen and decor are rejected as words, so this entry ends up equal to
    // an empty rule.
    EXPECT_EQ(rules[5], WindowRule{});
}
