/*
 * Tests the conversion of a Fluxbox apps file into Halvane window rules. Each test feeds file text
 * through convert, which runs apps::convert_apps on a fresh config and report and returns the
 * carried rules with the report's notes and skipped lines. Every expectation therefore compares
 * whole lists, order included. The expected texts are built from the shared constants and
 * LEFT_OUT, so a change of wording in the converter shows up in one place. The cases cover item
 * values, counted and unconvertible items, which patterns can be carried, first-match order,
 * groups and the small parsing helpers.
 */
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

// Checks on every call that the count convert_apps returns is the number of rules it appended,
// then copies out only the parts the tests compare.
Converted convert(std::string_view text) {
    ImportedConfig config;
    ConversionReport report;
    const size_t n = apps::convert_apps(text, config, report);
    EXPECT_EQ(n, config.window_rules.size());
    return {config.window_rules, report.notes, report.skipped};
}

// A rule that matches by class alone, the base most expectations start from.
WindowRule rule(std::string_view cls) {
    WindowRule r;
    r.class_ = std::string(cls);
    return r;
}

// The note for exactly one entry that matched windows but set nothing convertible; the count is
// part of the text, so two such entries give a different line.
const char* MATCHED_ONLY_1 =
    "apps: 1 entr(ies) only matched windows without setting anything convertible — dropped (nothing for a Halvane "
    "rule to do).";
// Said once when any rule is carried.
const char* RULES_NOTE =
    "apps: unlike Fluxbox, Halvane applies a carried rule to the application's dialogs too, matches names and titles "
    "in any case, and applies every matching rule (a later one winning), not only the first.";
// The skip line for one entry not carried: the entry's header exactly as written in the file, then
// the reason.
std::string LEFT_OUT(std::string_view header, std::string_view why) {
    return fmt::format("apps: `{}` — {}; rule not carried over", header, why);
}

}  // namespace

TEST(ImportApps, Blocks) {
    // Workspace {1} becomes desktop 2: the converter adds one to the Fluxbox number, as {0} giving
    // desktop 1 in Values also shows.
    auto c = convert("[app] (name=xterm) (class=XTerm)\n  [Workspace] {1}\n  [Sticky] {yes}\n[end]\n");
    WindowRule want = rule("XTerm");
    want.name = "xterm";
    want.desktop = 2;
    want.sticky = true;
    EXPECT_EQ(c.rules, std::vector<WindowRule>{want});
    // Nothing is skipped when every item of the block converts.
    EXPECT_EQ(c.notes, std::vector<std::string>{RULES_NOTE});
    EXPECT_TRUE(c.skipped.empty());

    // A pattern without a property name is the instance name.
    c = convert("[app] (xterm) ()\n  [Sticky] {yes}\n[end]\n");
    // The empty pattern () adds no matcher and (xterm) sets only name, so class_ stays unset.
    want = WindowRule{};
    want.name = "xterm";
    want.sticky = true;
    EXPECT_EQ(c.rules, std::vector<WindowRule>{want});
    EXPECT_EQ(c.notes, std::vector<std::string>{RULES_NOTE});
    EXPECT_TRUE(c.skipped.empty());

    // Items need not be indented, and the (UPPERLEFT) anchor before the offsets still leaves x and
    // y as written, -10 and 20.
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
    // Builds the expected rule from rule("C") and one setter, so each case names only what it
    // changes.
    auto with = [](auto set) {
        WindowRule r = rule("C");
        set(r);
        return r;
    };
    // Traced values: {horz} gives maximized false, an empty {} gives sticky false, and { TRUE } is
    // trimmed and read in any case. In {+3 x} the plus is allowed and the second word ignored, so
    // desktop 4, and the later {none} changes nothing. 4294967294 plus one is 4294967295, past the
    // four desktops, so it is reported; 4294967295 itself is dropped without a line. Deco names
    // are lower-cased. Positions fit -32768 to 32767; a width above 65535 is clamped, while 0,
    // percents, negatives and 3000000000 are counted.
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
    // Every case ends in a [Sticky] or a convertible item, so exactly one rule is expected even
    // when the other lines are refused.
    for (const auto& c : cases) {
        auto r = convert(std::string("[app] (class=C)\n") + c.lines + "\n[end]");
        EXPECT_EQ(r.rules, std::vector<WindowRule>{c.want}) << c.lines;
        EXPECT_EQ(r.skipped, c.skipped) << c.lines;
    }
}

TEST(ImportApps, NotesAndCounts) {
    // [Layer] is not convertible, so the block sets nothing: no rule, the matched-only note, and
    // the counted layer item.
    auto c = convert("[app] (class=Foo)\n[Layer] {2}\n[end]\n");
    EXPECT_TRUE(c.rules.empty());
    EXPECT_EQ(c.notes, std::vector<std::string>{MATCHED_ONLY_1});
    EXPECT_EQ(c.skipped, std::vector<std::string>{"apps: 1 [layer] item(s) not converted"});

    // A pattern Halvane cannot match leaves the entry out with a named reason and no note, since
    // nothing is carried.
    c = convert("[app] (role=browser)\n[Sticky] {yes}\n[end]\n");
    EXPECT_TRUE(c.rules.empty());
    EXPECT_TRUE(c.notes.empty());
    EXPECT_EQ(c.skipped, std::vector<std::string>{LEFT_OUT("[app] (role=browser)", "Halvane's rules cannot match (role=browser)")});

    // Every note once, in their fixed order, after the counted items; the
    // rules left out last.
    c = convert(
        "[Sticky] {yes}\n[Layer] {1}\n"
        "[app] (role=x) (class=a|b)\n[Sticky]\n"
        "[app] (class=Only)\n[group]\n[app] (name=two)\n[Alpha] {1}\n[end]\n[app] (class=x)\n[Sticky]\n[end]");
    // Only (class=x) is carried. The (role=x) entry is left out with both reasons joined by "; ",
    // the single [Layer] is the one before any [app], and (class=Only) and the group member
    // (name=two), which sets only [Alpha], make the two matched-only entries.
    EXPECT_EQ(c.rules.size(), 1u);
    EXPECT_EQ(c.notes, (std::vector<std::string>{
                           RULES_NOTE,
                           "apps: 2 entr(ies) only matched windows without setting anything convertible — dropped "
                           "(nothing for a Halvane rule to do)."}));
    EXPECT_EQ(c.skipped, (std::vector<std::string>{
                             "apps: 1 [alpha] item(s) not converted", "apps: 1 [layer] item(s) not converted",
                             "apps: 1 [group] block(s) — their windows are not tabbed together",
                             LEFT_OUT("[app] (role=x) (class=a|b)",
                                      "Halvane's rules cannot match (role=x); Halvane's rules cannot match the pattern "
                                      "(class=a|b)")}));
}

// A rule is carried only where Halvane's matchers pick the same windows as
// Fluxbox's patterns, which match a whole value (a title as much as a class),
// or fewer; any other rule is left out and named.
TEST(ImportApps, RulesMatchNoMoreWindowsThanInFluxbox) {
    // kept holds only the expected matchers; the loop adds the sticky flag that the [Sticky] given
    // to every header sets.
    struct Case {
        const char* header;
        std::optional<WindowRule> kept;  // the rule's matchers; none: left out
        const char* why = "";
    };
    auto match = [](std::optional<std::string> cls, std::optional<std::string> name,
                    std::optional<std::string> title = std::nullopt) {
        WindowRule r;
        r.class_ = std::move(cls);
        r.name = std::move(name);
        r.title = std::move(title);
        return std::optional<WindowRule>(r);
    };
    // Only a .*text.* title pattern is carried, as the bare text; an exact title, a pattern with
    // only a leading .* or a second title pattern is not. A class or name is carried with its
    // escapes resolved (Foo\+Bar to Foo+Bar), but not with a .* at either end or brackets. A count
    // of {0} is accepted and {2} refused. A repeated equal pattern, a property name in capitals
    // with spaces round "=", and an empty class are accepted, while two different classes match
    // nothing.
    const Case cases[] = {
        {"[app] (class=Gnome-terminal) (role=gnome-terminal-window-1)", std::nullopt,
         "Halvane's rules cannot match (role=gnome-terminal-window-1)"},
        {"[transient] (name=Eclipse)", std::nullopt,
         "a [transient] rule matches dialogs only, which Halvane's rules cannot tell from other windows"},
        {"[app] (class=.*hromium)", std::nullopt, "Halvane's rules cannot match the pattern (class=.*hromium)"},
        {"[app] (class=Fire.*)", std::nullopt, "Halvane's rules cannot match the pattern (class=Fire.*)"},
        {"[app] (name=[current])", std::nullopt, "Halvane's rules cannot match the pattern (name=[current])"},
        {"[app] (title=Mail)", std::nullopt, "Halvane's rules cannot match the pattern (title=Mail)"},
        {"[app] (title=.*Mail)", std::nullopt, "Halvane's rules cannot match the pattern (title=.*Mail)"},
        {"[app] (title=.*Mail\\.*)", std::nullopt, "Halvane's rules cannot match the pattern (title=.*Mail\\.*)"},
        {"[app] (class=Gimp) {2}", std::nullopt, "Halvane cannot limit a rule to {2} window(s)"},
        {"[app] (workspace)", std::nullopt, "Halvane's rules cannot match (workspace)"},
        {"[app] (class!=Foo)", std::nullopt, "Halvane's rules cannot match (class!=Foo)"},
        {"[app] (@FOO=bar)", std::nullopt, "Halvane's rules cannot match (@FOO=bar)"},
        {"[app] (class=A) (class=B)", std::nullopt, "(class=B) and an earlier pattern match no window together"},
        {"[app] (title=.*Inbox.*) (title=.*Work.*)", std::nullopt,
         "Halvane's rules cannot match a second part of the title (title=.*Work.*)"},
        {"[app] ()", std::nullopt, "it names no window"},
        {"[transient] (class=.*)", std::nullopt,
         "a [transient] rule matches dialogs only, which Halvane's rules cannot tell from other windows"},
        // ".*" matches any value: no matcher says the same.
        {"[app] (name=.*)", match(std::nullopt, std::nullopt)},
        {"[app] (name=.*) (class=Notes)", match("Notes", std::nullopt)},
        {"[app] (title=.*)", match(std::nullopt, std::nullopt)},
        {"[app] (title=.*Inbox.*) (class=Thunderbird)", match("Thunderbird", std::nullopt, "Inbox")},
        {"[app] (title=.*a\\+b.*)", match(std::nullopt, std::nullopt, "a+b")},
        // A full stop is kept as a dot: fewer windows, never more.
        {"[app] (class=org.gnome.Terminal)", match("org.gnome.Terminal", std::nullopt)},
        {"[app] (class=Foo\\+Bar)", match("Foo+Bar", std::nullopt)},
        {"[app] (class=Gimp) {0}", match("Gimp", std::nullopt)},
        {"[app] (class=A) (CLASS = A) (notes)", match("A", "notes")},
        {"[app] (class=)", match("", std::nullopt)},
    };
    // A carried rule must come with no skip and exactly the rule note; a left-out one with no
    // rule, no note and a single skip line.
    for (const auto& c : cases) {
        auto r = convert(std::string(c.header) + "\n[Sticky]\n[end]\n");
        if (c.kept) {
            WindowRule want = *c.kept;
            want.sticky = true;
            EXPECT_EQ(r.rules, std::vector<WindowRule>{want}) << c.header;
            EXPECT_TRUE(r.skipped.empty()) << c.header;
            EXPECT_EQ(r.notes, std::vector<std::string>{RULES_NOTE}) << c.header;
        } else {
            EXPECT_TRUE(r.rules.empty()) << c.header;
            EXPECT_TRUE(r.notes.empty()) << c.header;
            EXPECT_EQ(r.skipped, std::vector<std::string>{LEFT_OUT(c.header, c.why)}) << c.header;
        }
    }
}

// Fluxbox gives a window only the first rule that matches it, Halvane every
// one: a rule for every window is carried only when no rule comes before it,
// and the rules after it, which Fluxbox never reaches, are left out.
TEST(ImportApps, ARuleForEveryWindowKeepsFluxboxsFirstMatch) {
    // Deco {NORMAL} is lower-cased to "normal", the value all is given.
    const std::string every = "[app] (name=.*)\n[Deco] {NORMAL}\n[end]\n";
    const std::string EVERY_LAST = "it matches every window, and Halvane would apply it to the windows of the rules "
                                   "before it too";
    const std::string NEVER_REACHED = "an earlier rule matches every window, so Fluxbox never reaches this one";
    WindowRule mpv;
    mpv.name = "mpv";
    mpv.decor = "none";
    WindowRule all;
    all.decor = "normal";
    // In the third case every rule after the catch-all is left out, even one after a [group],
    // while the group is still counted. In the last, the [transient] rule before the catch-all
    // does not count as an earlier match, so the catch-all is carried.
    const struct {
        std::string apps;
        std::vector<WindowRule> rules;
        std::vector<std::string> skipped;
    } cases[] = {
        {"[app] (name=mpv)\n[Deco] {NONE}\n[end]\n" + every, {mpv}, {LEFT_OUT("[app] (name=.*)", EVERY_LAST)}},
        // A rule that sets nothing still takes its windows first.
        {"[app] (name=mpv)\n[end]\n" + every, {}, {MATCHED_ONLY_1, LEFT_OUT("[app] (name=.*)", EVERY_LAST)}},
        {every + "[app] (name=mpv)\n[Deco] {NONE}\n[end]\n[group]\n[app] (class=A)\n[Sticky]\n[end]\n",
         {all},
         {"apps: 1 [group] block(s) — their windows are not tabbed together",
          LEFT_OUT("[app] (name=mpv)", NEVER_REACHED), LEFT_OUT("[app] (class=A)", NEVER_REACHED)}},
        // Dialogs are matched by [transient] rules alone.
        {"[transient] (name=mpv)\n[Deco] {NONE}\n[end]\n" + every,
         {all},
         {LEFT_OUT("[transient] (name=mpv)",
                   "a [transient] rule matches dialogs only, which Halvane's rules cannot tell from other windows")}},
    };
    for (const auto& c : cases) {
        auto r = convert(c.apps);
        EXPECT_EQ(r.rules, c.rules) << c.apps;
        // Puts the matched-only note, when present, at the front of the skips, so each case states
        // both in one list; the rule note is not compared here.
        std::vector<std::string> told = r.skipped;
        if (std::find(r.notes.begin(), r.notes.end(), MATCHED_ONLY_1) != r.notes.end())
            told.insert(told.begin(), MATCHED_ONLY_1);
        EXPECT_EQ(told, c.skipped) << c.apps;
    }
}

// A group's settings, after its members, go to each member.
TEST(ImportApps, Groups) {
    // The (workspace) pattern on the [group] header is not reported. Each of the three members
    // gets desktop 3 from {2} and sticky, and their title patterns become the text between the .*
    // marks. The [app] after [end] stands outside the group and gets none of its settings.
    auto c = convert(
        "[group] (workspace)\n"
        "  [app] (name=xterm)\n"
        "  [app] (class=UXTerm) (title=.*mail.*)\n"
        "  [app] (title=.*only.*)\n"
        "  [Workspace] {2}\n"
        "  [Sticky] {yes}\n"
        "[end]\n"
        "[app] (class=After)\n[Shaded]\n[end]\n");
    WindowRule first;
    first.name = "xterm";
    first.desktop = 3;
    first.sticky = true;
    // second and third copy first and swap the matcher, since the members share everything the
    // group sets.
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
    EXPECT_EQ(c.notes, std::vector<std::string>{RULES_NOTE});
    EXPECT_EQ(c.skipped,
              std::vector<std::string>{"apps: 1 [group] block(s) — their windows are not tabbed together"});

    // A rule Halvane cannot match is reported, whatever it sets.
    c = convert("[app] (role=browser)\n[Sticky]\n[end]\n");
    EXPECT_TRUE(c.rules.empty());
    EXPECT_EQ(c.skipped,
              std::vector<std::string>{LEFT_OUT("[app] (role=browser)", "Halvane's rules cannot match (role=browser)")});
}

// Of a rule that is left out, only that is told: it is not also a rule
// that sets nothing; a group's other members still count.
TEST(ImportApps, RulesLeftOutAreNamedOnce) {
    // Each header is left out for a different reason, and [Layer] {8} sets nothing convertible.
    for (const char* header : {"[transient] (title=foo)", "[app] (class=Foo) (title=.*bar.*) {2}",
                               "[app] (class=Foo) (type=dialog)"}) {
        auto c = convert(std::string(header) + "\n[Layer] {8}\n[end]\n");
        EXPECT_TRUE(c.rules.empty()) << header;
        EXPECT_TRUE(c.notes.empty()) << header;
        // Two skips: the layer count, then the left-out line last; the entry is not also counted
        // as matched-only, so there is no note.
        ASSERT_EQ(c.skipped.size(), 2u) << header;
        EXPECT_TRUE(c.skipped[1].starts_with(fmt::format("apps: `{}` — ", header))) << c.skipped[1];
    }
    // In a group, the left-out (title=foo) member is named once, while (class=Bar), which gets
    // only the unconvertible [Layer], still makes the matched-only note.
    auto c = convert("[group]\n[app] (title=foo)\n[app] (class=Bar)\n[Layer] {2}\n[end]\n");
    EXPECT_EQ(c.notes, std::vector<std::string>{MATCHED_ONLY_1});
    EXPECT_EQ(c.skipped.back(),
              LEFT_OUT("[app] (title=foo)", "Halvane's rules cannot match the pattern (title=foo)"));
}

TEST(ImportApps, Helpers) {
    // brace_text trims the text inside the braces; with the closing brace before the opening one
    // there is no text.
    EXPECT_EQ(apps::brace_text("[x] { a b }"), "a b");
    EXPECT_EQ(apps::brace_text("[x] }{"), std::nullopt);
    // next_paren_group returns the trimmed text of the first group and everything after its
    // closing parenthesis, the leading space kept.
    auto g = apps::next_paren_group("a ( b ) rest (c)");
    ASSERT_TRUE(g);
    EXPECT_EQ(g->first, "b");
    EXPECT_EQ(g->second, " rest (c)");
    // The braced number is read as unsigned, so -1 is refused while 0 is a value.
    EXPECT_EQ(apps::parse_first_number("[w] {0}"), 0u);
    EXPECT_EQ(apps::parse_first_number("[w] {-1}"), std::nullopt);
    // A position value takes one sign, so "-0" is 0 and "+-1" is refused; a size value takes a
    // leading plus.
    EXPECT_EQ(apps::parse_position_value("-0"), 0);
    EXPECT_EQ(apps::parse_position_value("+-1"), std::nullopt);
    EXPECT_EQ(apps::parse_size_value("+7"), 7);
}
