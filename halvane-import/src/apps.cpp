#include "apps.h"

#include <algorithm>
#include <cctype>
#include <iterator>

#include <fmt/format.h>

#include "common/utf8.h"
#include "menu.h"
#include "text.h"

namespace halvane::import::apps {

namespace {

constexpr std::string_view RULES_NOTE =
    "apps: unlike Fluxbox, Halvane applies a carried rule to the application's dialogs too, matches names and "
    "titles in any case, and applies every matching rule (a later one winning), not only the first.";

bool sets_something(const WindowRule& r) {
    return r.desktop || r.sticky || r.maximized || r.shaded || r.decor || r.x || r.y || r.width || r.height;
}

bool boolean(std::string_view line) {
    auto text = brace_text(line);
    if (!text) return true;
    const std::string w = utf8::ascii_lower(*text);
    return w == "1" || w == "true" || w == "yes";
}

// What a pattern without "=" stands for when it names one of these: that
// property of the focused window ("[current]"), not an instance name.
constexpr std::string_view PROPERTIES[] = {
    "name",     "class",      "title",      "role",      "transient",     "maximized", "maximizedhorizontal",
    "maximizedvertical",      "minimized",  "fullscreen", "shaded",       "stuck",     "focushidden",
    "iconhidden", "urgent",   "workspace",  "workspacename", "head",      "layer",     "screen"};

// The text a Fluxbox pattern matches, when it is one: a backslash makes the
// punctuation after it plain, any other operator has no such text. A full
// stop is taken as a dot, which matches fewer names than Fluxbox's any
// character, never more.
std::optional<std::string> literal(std::string_view pattern) {
    std::string out;
    for (size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        if (c == '\\') {
            if (i + 1 == pattern.size() || !std::ispunct(static_cast<unsigned char>(pattern[i + 1]))) return std::nullopt;
            out += pattern[++i];
        } else if (std::string_view("^$*+?()[]{}|").find(c) != std::string_view::npos) {
            return std::nullopt;
        } else {
            out += c;
        }
    }
    return out;
}

// A Fluxbox pattern, which must match the whole value, as a halvane matcher:
// none when it matches any value (".*"). A title matcher is a part of the
// title, so only a text between ".*" and ".*" keeps its meaning there.
std::optional<std::optional<std::string>> matcher(std::string_view pattern, bool part) {
    if (pattern == ".*") return std::optional<std::string>();
    if (part) {
        if (pattern.size() < 4 || !pattern.starts_with(".*") || !pattern.ends_with(".*")) return std::nullopt;
        pattern = pattern.substr(2, pattern.size() - 4);
    }
    auto text = literal(pattern);
    if (!text) return std::nullopt;
    if (part && text->empty()) return std::optional<std::string>();
    return std::optional<std::string>(std::move(*text));
}

struct State {
    std::optional<WindowRule> pending;
    uint64_t matched_only = 0;
    std::map<std::string, uint64_t> not_converted;
    // Inside a [group] block: its members' matchers; `pending` holds the
    // settings, which apply to every member at its [end].
    std::optional<std::vector<WindowRule>> group;
    uint64_t groups = 0;
    std::vector<std::string> dropped;  // headers whose windows Halvane cannot match
    // Fluxbox gives a window the first rule that matches it: once a rule
    // matches every window, no later one is reached, and one that matches
    // every window after others would, carried, act on their windows too.
    bool rules_before = false;
    bool caught_all = false;
};

// The matcher of a block header; none, and the header named in the report,
// when Halvane's rule would match windows Fluxbox's does not.
std::optional<WindowRule> header_rule(std::string_view line, bool transient, State& s) {
    WindowRule rule;
    bool named = false;
    std::vector<std::string> why;
    if (transient)
        why.emplace_back("a [transient] rule matches dialogs only, which Halvane's rules cannot tell from other windows");
    std::string_view rest = line;
    while (auto group = next_paren_group(rest)) {
        rest = group->second;
        const std::string_view g = group->first;
        if (g.empty()) continue;
        const size_t eq = g.find('=');
        std::string key;
        std::string_view value;
        if (eq != std::string_view::npos) {
            key = utf8::ascii_lower(utf8::trim(g.substr(0, eq)));
            value = utf8::trim(g.substr(eq + 1));
        } else if (const std::string word = utf8::ascii_lower(g);
                   !word.starts_with('@') &&
                   std::find(std::begin(PROPERTIES), std::end(PROPERTIES), word) == std::end(PROPERTIES)) {
            // Fluxbox takes a pattern without a property name as the instance name.
            key = "name";
            value = g;
        }
        std::optional<std::string>* field = key == "class"  ? &rule.class_
                                            : key == "name"  ? &rule.name
                                            : key == "title" ? &rule.title
                                                             : nullptr;
        if (!field) {
            why.push_back(fmt::format("Halvane's rules cannot match ({})", g));
            continue;
        }
        auto m = matcher(value, field == &rule.title);
        if (!m) {
            why.push_back(fmt::format("Halvane's rules cannot match the pattern ({})", g));
            continue;
        }
        named = true;
        if (!*m) continue;
        // Both patterns must match: two names match no window at all, while
        // a title may hold two texts, which one matcher cannot ask for.
        if (*field && **field != **m)
            why.push_back(field == &rule.title
                              ? fmt::format("Halvane's rules cannot match a second part of the title ({})", g)
                              : fmt::format("({}) and an earlier pattern match no window together", g));
        *field = std::move(*m);
    }
    // "{2}": only so many of the matching windows at a time; "{0}" is no limit.
    if (auto count = brace_text(rest); count && !count->empty() && parse_unsigned(*count, UINT64_MAX) != 0u)
        why.push_back(fmt::format("Halvane cannot limit a rule to {{{}}} window(s)", *count));
    if (!named && why.empty()) why.emplace_back("it names no window");
    if (why.empty()) return rule;
    std::string reasons;
    for (const auto& w : why) reasons += (reasons.empty() ? "" : "; ") + w;
    s.dropped.push_back(fmt::format("apps: `{}` — {}; rule not carried over", line, reasons));
    return std::nullopt;
}

// header_rule, with the order Fluxbox reads the rules in. A [transient]
// rule is only ever tried on dialogs, which no [app] rule matches there.
std::optional<WindowRule> reached_rule(std::string_view line, bool transient, State& s) {
    if (transient) return header_rule(line, transient, s);
    if (s.caught_all) {
        s.dropped.push_back(fmt::format("apps: `{}` — an earlier rule matches every window, so Fluxbox never "
                                        "reaches this one; rule not carried over",
                                        line));
        return std::nullopt;
    }
    auto rule = header_rule(line, transient, s);
    const bool every = rule && !rule->class_ && !rule->name && !rule->title;
    if (every && s.rules_before) {
        s.dropped.push_back(fmt::format("apps: `{}` — it matches every window, and Halvane would apply it to the "
                                        "windows of the rules before it too; rule not carried over",
                                        line));
        rule.reset();
    }
    s.caught_all = every;
    s.rules_before = true;
    return rule;
}

void open_rule(std::string_view line, bool transient, State& s, std::vector<WindowRule>& rules) {
    if (s.group) {
        if (auto member = reached_rule(line, transient, s)) s.group->push_back(std::move(*member));
        return;
    }
    flush_rule(s.pending, rules, s.matched_only);
    s.pending = reached_rule(line, transient, s);
}

// Closes the pending rule, or the group: each member with the group's settings.
void close_block(State& s, std::vector<WindowRule>& rules) {
    if (!s.group) {
        flush_rule(s.pending, rules, s.matched_only);
        return;
    }
    const WindowRule settings = s.pending.value_or(WindowRule{});
    for (WindowRule& member : *s.group) {
        WindowRule rule = settings;
        rule.class_ = std::move(member.class_);
        rule.name = std::move(member.name);
        rule.title = std::move(member.title);
        std::optional<WindowRule> one(std::move(rule));
        flush_rule(one, rules, s.matched_only);
    }
    s.group.reset();
    s.pending.reset();
}

// The first two words of the brace text, when both convert.
template <class T>
std::optional<std::pair<T, T>> two_values(std::string_view line, std::optional<T> (*parse)(std::string_view)) {
    auto text = brace_text(line);
    if (!text) return std::nullopt;
    const auto w = words(*text);
    if (w.size() < 2) return std::nullopt;
    auto a = parse(w[0]);
    auto b = parse(w[1]);
    if (!a || !b) return std::nullopt;
    return std::pair{*a, *b};
}

void position(std::string_view line, WindowRule& rule, State& s) {
    auto group = next_paren_group(line);
    const std::string anchor = group ? utf8::ascii_upper(group->first) : std::string();
    auto xy = anchor.empty() || anchor == "UPPERLEFT" ? two_values(line, parse_position_value) : std::nullopt;
    if (!xy) {
        ++s.not_converted["Position (percent/anchor)"];
        return;
    }
    rule.x = xy->first;
    rule.y = xy->second;
}

void dimensions(std::string_view line, WindowRule& rule, State& s) {
    auto size = two_values(line, parse_size_value);
    if (!size) {
        ++s.not_converted["Dimensions (percent)"];
        return;
    }
    rule.width = size->first;
    rule.height = size->second;
}

void deco(std::string_view line, WindowRule& rule, State& s) {
    auto text = brace_text(line);
    const std::string w = text ? utf8::ascii_upper(*text) : std::string();
    if (text && w == "NORMAL") rule.decor = "normal";
    else if (text && w == "NONE") rule.decor = "none";
    else if (text && w == "BORDER") rule.decor = "border";
    else ++s.not_converted["Deco (mask/unsupported)"];
}

}  // namespace

std::optional<std::string_view> brace_text(std::string_view line) { return delimited_text(line, '{', '}'); }

std::optional<std::pair<std::string_view, std::string_view>> next_paren_group(std::string_view rest) {
    const size_t open = rest.find('(');
    if (open == std::string_view::npos) return std::nullopt;
    const size_t close = rest.find(')', open + 1);
    if (close == std::string_view::npos) return std::nullopt;
    return std::pair{utf8::trim(rest.substr(open + 1, close - open - 1)), rest.substr(close + 1)};
}

std::optional<uint32_t> parse_first_number(std::string_view line) {
    auto text = brace_text(line);
    if (!text) return std::nullopt;
    auto n = parse_unsigned(first_word(*text), UINT32_MAX);
    if (!n) return std::nullopt;
    return uint32_t(*n);
}

std::optional<int16_t> parse_position_value(std::string_view word) {
    if (word.ends_with('%')) return std::nullopt;
    auto v = parse_signed(word, INT16_MIN, INT16_MAX);
    if (!v) return std::nullopt;
    return int16_t(*v);
}

std::optional<uint16_t> parse_size_value(std::string_view word) {
    if (word.ends_with('%')) return std::nullopt;
    auto v = parse_signed(word, INT32_MIN, INT32_MAX);
    if (!v || *v <= 0) return std::nullopt;
    return uint16_t(std::min<int64_t>(*v, UINT16_MAX));
}

void flush_rule(std::optional<WindowRule>& pending, std::vector<WindowRule>& rules, uint64_t& matched_only) {
    if (!pending) return;
    WindowRule rule = std::move(*pending);
    pending.reset();
    if (sets_something(rule)) rules.push_back(std::move(rule));
    else ++matched_only;
}

size_t convert_apps(std::string_view text, ImportedConfig& config, ConversionReport& report) {
    State s;
    std::vector<WindowRule>& rules = config.window_rules;
    const size_t first = rules.size();
    for (std::string_view line : trimmed_lines(text)) {
        const auto tag = menu::line_tag(line);
        if (!tag) continue;
        if (*tag == "app" || *tag == "transient") {
            open_rule(line, *tag == "transient", s, rules);
        } else if (*tag == "end") {
            close_block(s, rules);
        } else if (*tag == "group") {
            close_block(s, rules);
            s.group.emplace();
            s.pending = WindowRule{};
            ++s.groups;
        } else if (*tag == "workspace" || *tag == "sticky" || *tag == "shaded" || *tag == "maximized" ||
                   *tag == "deco" || *tag == "position" || *tag == "dimensions") {
            if (!s.pending) continue;
            WindowRule& rule = *s.pending;
            if (*tag == "workspace") {
                // The top of the range has no next desktop: it is no number.
                auto n = parse_first_number(line);
                if (n && *n < UINT32_MAX) {
                    // The window manager would warn at every start of a rule
                    // that can never place its window.
                    const uint32_t desktops = config.workspace_count.value_or(DEFAULT_DESKTOPS);
                    if (*n + 1 > desktops)
                        report.skipped.push_back(fmt::format("apps: `{}` — desktop {} is beyond the {} desktop(s) "
                                                             "of this setup; left out of its rule",
                                                             line, *n + 1, desktops));
                    else rule.desktop = *n + 1;
                }
            } else if (*tag == "sticky") {
                rule.sticky = boolean(line);
            } else if (*tag == "shaded") {
                rule.shaded = boolean(line);
            } else if (*tag == "maximized") {
                rule.maximized = boolean(line);
            } else if (*tag == "deco") {
                deco(line, rule, s);
            } else if (*tag == "position") {
                position(line, rule, s);
            } else {
                dimensions(line, rule, s);
            }
        } else {
            ++s.not_converted[*tag];
        }
    }
    close_block(s, rules);

    // Whatever a header says, a carried rule still reaches dialogs, ignores
    // case and merges with the others: told once.
    if (rules.size() > first) report.notes.emplace_back(RULES_NOTE);
    if (s.matched_only > 0)
        report.notes.push_back(fmt::format("apps: {} entr(ies) only matched windows without setting anything "
                                           "convertible — dropped (nothing for a Halvane rule to do).",
                                           s.matched_only));
    for (const auto& [item, count] : s.not_converted)
        report.skipped.push_back(fmt::format("apps: {} [{}] item(s) not converted", count, item));
    if (s.groups > 0)
        report.skipped.push_back(fmt::format("apps: {} [group] block(s) — their windows are not tabbed together", s.groups));
    for (auto& d : s.dropped) report.skipped.push_back(std::move(d));
    return rules.size() - first;
}

}  // namespace halvane::import::apps
