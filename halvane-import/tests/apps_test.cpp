#include <gtest/gtest.h>

#include <fmt/format.h>

#include "apps.h"

using namespace halvane::import;

namespace {

struct Converted {
    std::vector<WindowRule> rules;
    std::vector<std::string> notes;
    std::vector<std::string> skipped;
};

Converted convert(std::string_view text) {
    ImportedConfig config;
    ConversionReport report;
    const size_t n = apps::convert_apps(text, config, report);
    EXPECT_EQ(n, config.window_rules.size());
    return {config.window_rules, report.notes, report.skipped};
}

WindowRule rule(std::string_view cls) {
    WindowRule r;
    r.class_ = std::string(cls);
    return r;
}

const char* MATCHED_ONLY_1 =
    "apps: 1 entr(ies) only matched windows without setting anything convertible — dropped (nothing for a Halvane "
    "rule to do).";
const char* ROLE_NOTE =
    "apps: some rules matched on `role=` — Halvane matches class, instance and title only, so the role qualifier was "
    "dropped (the rule may match more broadly).";
std::string TITLE_NOTE(std::string_view header, std::string_view pattern) {
    return fmt::format("apps: `{}` — Halvane matches the title text literally, as a part of the window title in any "
                       "case (the rule may match more broadly{})",
                       header, pattern);
}
const char* REGEX_NOTE =
    "apps: a class or instance matcher looks like a regular expression — Halvane matches literally (case-insensitively), so it "
    "won't match as Fluxbox did.";

}  // namespace

TEST(ImportApps, Blocks) {
    auto c = convert("[app] (name=xterm) (class=XTerm)\n  [Workspace] {1}\n  [Sticky] {yes}\n[end]\n");
    WindowRule want = rule("XTerm");
    want.name = "xterm";
    want.desktop = 2;
    want.sticky = true;
    EXPECT_EQ(c.rules, std::vector<WindowRule>{want});
    EXPECT_TRUE(c.notes.empty());
    EXPECT_TRUE(c.skipped.empty());

    // A pattern without a property name is the instance name.
    c = convert("[app] (xterm) ()\n  [Sticky] {yes}\n[end]\n");
    want = WindowRule{};
    want.name = "xterm";
    want.sticky = true;
    EXPECT_EQ(c.rules, std::vector<WindowRule>{want});
    EXPECT_TRUE(c.notes.empty());
    EXPECT_TRUE(c.skipped.empty());

    c = convert(
        "[app] (class=Gimp)\n[Dimensions] {800 600}\n[Position] (UPPERLEFT) {-10 20}\n[Deco] {none}\n[end]\n");
    want = rule("Gimp");
    want.width = 800;
    want.height = 600;
    want.x = -10;
    want.y = 20;
    want.decor = "none";
    EXPECT_EQ(c.rules, std::vector<WindowRule>{want});
}

TEST(ImportApps, Values) {
    struct Case {
        const char* lines;  // inside one (class=C) block
        WindowRule want;
        std::vector<std::string> skipped;
    };
    auto with = [](auto set) {
        WindowRule r = rule("C");
        set(r);
        return r;
    };
    const Case cases[] = {
        {"[Maximized] {horz}", with([](WindowRule& r) { r.maximized = false; }), {}},
        {"[Shaded]", with([](WindowRule& r) { r.shaded = true; }), {}},
        {"[Sticky] {}", with([](WindowRule& r) { r.sticky = false; }), {}},
        {"[Sticky] { TRUE }", with([](WindowRule& r) { r.sticky = true; }), {}},
        {"[Workspace] {0}", with([](WindowRule& r) { r.desktop = 1; }), {}},
        {"[Workspace] {+3 x}\n[Workspace] {none}", with([](WindowRule& r) { r.desktop = 4; }), {}},
        {"[Workspace] {3}", with([](WindowRule& r) { r.desktop = 4; }), {}},
        // Beyond the desktops there are (four when the init file sets none).
        {"[Workspace] {4294967294}\n[Workspace] {4}\n[Sticky]",
         with([](WindowRule& r) { r.sticky = true; }),
         {"apps: `[Workspace] {4294967294}` — desktop 4294967295 is beyond the 4 desktop(s) of this setup; left out "
          "of its rule",
          "apps: `[Workspace] {4}` — desktop 5 is beyond the 4 desktop(s) of this setup; left out of its rule"}},
        // The top of the range has no next desktop: treated as no number.
        {"[Workspace] {4294967295}\n[Sticky]", with([](WindowRule& r) { r.sticky = true; }), {}},
        {"[Deco] {Border}", with([](WindowRule& r) { r.decor = "border"; }), {}},
        {"[Deco] {normal}\n[Deco] {TAB}\n[Deco]\n[Deco] {0x0}",
         with([](WindowRule& r) { r.decor = "normal"; }),
         {"apps: 3 [Deco (mask/unsupported)] item(s) not converted"}},
        {"[Position] {5 6}", with([](WindowRule& r) { r.x = 5, r.y = 6; }), {}},
        {"[Position] () {-32768 32767}", with([](WindowRule& r) { r.x = -32768, r.y = 32767; }), {}},
        {"[Position] (CENTER) {0 0}\n[Position] {50% 5}\n[Position] {1}\n[Position] {32768 0}\n[Sticky]",
         with([](WindowRule& r) { r.sticky = true; }),
         {"apps: 4 [Position (percent/anchor)] item(s) not converted"}},
        {"[Dimensions] {100000 10}", with([](WindowRule& r) { r.width = 65535, r.height = 10; }), {}},
        {"[Dimensions] {100000 0}\n[Dimensions] {50% 50%}\n[Dimensions] {-5 5}\n[Dimensions] {3000000000 5}\n[Sticky]",
         with([](WindowRule& r) { r.sticky = true; }),
         {"apps: 4 [Dimensions (percent)] item(s) not converted"}},
    };
    for (const auto& c : cases) {
        auto r = convert(std::string("[app] (class=C)\n") + c.lines + "\n[end]");
        EXPECT_EQ(r.rules, std::vector<WindowRule>{c.want}) << c.lines;
        EXPECT_EQ(r.skipped, c.skipped) << c.lines;
    }
}

TEST(ImportApps, NotesAndCounts) {
    auto c = convert("[app] (class=Foo)\n[Layer] {2}\n[end]\n");
    EXPECT_TRUE(c.rules.empty());
    EXPECT_EQ(c.notes, std::vector<std::string>{MATCHED_ONLY_1});
    EXPECT_EQ(c.skipped, std::vector<std::string>{"apps: 1 [layer] item(s) not converted"});

    c = convert("[app] (role=browser)\n[Sticky] {yes}\n[end]\n");
    EXPECT_TRUE(c.rules.empty());
    EXPECT_EQ(c.notes, std::vector<std::string>{ROLE_NOTE});

    c = convert("[app] (class=Fire.*)\n[Workspace] {0}\n[end]\n[app] (class=org.gnome.Terminal) {2}\n[Sticky]\n");
    ASSERT_EQ(c.rules.size(), 2u);
    EXPECT_EQ(c.rules[0].desktop, 1u);
    EXPECT_EQ(c.notes, (std::vector<std::string>{"apps: `[app] (class=org.gnome.Terminal) {2}` — the {2} count was "
                                                 "dropped (the rule applies to every matching window)",
                                                 REGEX_NOTE}));
    EXPECT_TRUE(convert("[app] (class=org.gnome.Terminal)\n[Sticky]").notes.empty());
    EXPECT_EQ(convert("[app] (name=.*[tT]erm)\n[Sticky]").notes, std::vector<std::string>{REGEX_NOTE});

    // An empty class still matches; a group without "=" is ignored; the last value wins.
    c = convert("[app] (class=) (junk) (CLASS = A) (class=B)\n[Sticky]\n[transient] (class=)\n[Shaded]");
    ASSERT_EQ(c.rules.size(), 2u);
    EXPECT_EQ(c.rules[0].class_, "B");
    EXPECT_EQ(c.rules[1].class_, "");

    // Every note once, in their fixed order, after the counted items.
    c = convert(
        "[Sticky] {yes}\n[Layer] {1}\n"
        "[app] (role=x) (class=a|b)\n[Sticky]\n"
        "[app] (class=Only)\n[group]\n[app] (name=two)\n[Alpha] {1}\n[end]\n[app] (class=(x))\n[Sticky]\n[end]");
    EXPECT_EQ(c.rules.size(), 2u);
    EXPECT_EQ(c.notes, (std::vector<std::string>{
                           ROLE_NOTE,
                           "apps: 2 entr(ies) only matched windows without setting anything convertible — dropped "
                           "(nothing for a Halvane rule to do).",
                           REGEX_NOTE}));
    EXPECT_EQ(c.skipped, (std::vector<std::string>{"apps: 1 [alpha] item(s) not converted",
                                                   "apps: 1 [layer] item(s) not converted",
                                                   "apps: 1 [group] block(s) — their windows are not tabbed together"}));
}

// A group's settings, after its members, go to each member.
TEST(ImportApps, Groups) {
    auto c = convert(
        "[group] (workspace)\n"
        "  [app] (name=xterm)\n"
        "  [app] (class=UXTerm) (title=mail)\n"
        "  [app] (title=only)\n"
        "  [Workspace] {2}\n"
        "  [Sticky] {yes}\n"
        "[end]\n"
        "[app] (class=After)\n[Shaded]\n[end]\n");
    WindowRule first;
    first.name = "xterm";
    first.desktop = 3;
    first.sticky = true;
    WindowRule second = first;
    second.name.reset();
    second.class_ = "UXTerm";
    second.title = "mail";
    WindowRule third = first;
    third.name.reset();
    third.title = "only";
    WindowRule after = rule("After");
    after.shaded = true;
    EXPECT_EQ(c.rules, (std::vector<WindowRule>{first, second, third, after}));
    EXPECT_EQ(c.notes, (std::vector<std::string>{TITLE_NOTE("[app] (class=UXTerm) (title=mail)", ""),
                                                 TITLE_NOTE("[app] (title=only)", "")}));
    EXPECT_EQ(c.skipped,
              std::vector<std::string>{"apps: 1 [group] block(s) — their windows are not tabbed together"});

    // A rule Halvane cannot match is reported, whatever it sets.
    c = convert("[app] (role=browser)\n[Sticky]\n[end]\n");
    EXPECT_TRUE(c.rules.empty());
    EXPECT_EQ(c.skipped, (std::vector<std::string>{"apps: `[app] (role=browser)` — Halvane's window rules match "
                                                   "class, instance or title only; rule not carried over"}));
}

// Titles are matched as a part of the window title: a whole title and a
// pattern are carried, and the report says how the match differs.
TEST(ImportApps, Titles) {
    auto c = convert("[app] (title=Mail)\n[Sticky] {yes}\n[end]\n"
                     "[app] (title=.*Inbox.*) (class=Thunderbird)\n[Workspace] {1}\n[end]\n");
    WindowRule mail;
    mail.title = "Mail";
    mail.sticky = true;
    WindowRule inbox = rule("Thunderbird");
    inbox.title = ".*Inbox.*";
    inbox.desktop = 2;
    EXPECT_EQ(c.rules, (std::vector<WindowRule>{mail, inbox}));
    EXPECT_EQ(c.notes, (std::vector<std::string>{
                           TITLE_NOTE("[app] (title=Mail)", ""),
                           TITLE_NOTE("[app] (title=.*Inbox.*) (class=Thunderbird)", ", or not as the pattern did")}));
    EXPECT_TRUE(c.skipped.empty());

    // Of a rule that is not kept, only that it was dropped is told.
    for (const char* header : {"[transient] (title=foo)", "[app] (class=Foo) (title=bar) {2}",
                               "[app] (class=Foo) (type=dialog)"}) {
        c = convert(std::string(header) + "\n[Layer] {8}\n[end]\n");
        EXPECT_TRUE(c.rules.empty()) << header;
        EXPECT_EQ(c.notes, std::vector<std::string>{MATCHED_ONLY_1}) << header;
    }
    c = convert("[group]\n[app] (title=foo)\n[app] (class=Bar)\n[Layer] {2}\n[end]\n");
    EXPECT_EQ(c.notes, std::vector<std::string>{
                           "apps: 2 entr(ies) only matched windows without setting anything convertible — dropped "
                           "(nothing for a Halvane rule to do)."});
}

TEST(ImportApps, Helpers) {
    EXPECT_EQ(apps::brace_text("[x] { a b }"), "a b");
    EXPECT_EQ(apps::brace_text("[x] }{"), std::nullopt);
    auto g = apps::next_paren_group("a ( b ) rest (c)");
    ASSERT_TRUE(g);
    EXPECT_EQ(g->first, "b");
    EXPECT_EQ(g->second, " rest (c)");
    EXPECT_EQ(apps::parse_first_number("[w] {0}"), 0u);
    EXPECT_EQ(apps::parse_first_number("[w] {-1}"), std::nullopt);
    EXPECT_EQ(apps::parse_position_value("-0"), 0);
    EXPECT_EQ(apps::parse_position_value("+-1"), std::nullopt);
    EXPECT_EQ(apps::parse_size_value("+7"), 7);
}
