#include "apps.h"

#include <fmt/format.h>

#include "common/utf8.h"
#include "menu.h"
#include "text.h"

namespace halvane::import::apps {

namespace {

constexpr std::string_view ROLE_NOTE =
    "apps: some rules matched on `role=` — Halvane matches class, instance and title only, so the role qualifier was "
    "dropped (the rule may match more broadly).";
constexpr std::string_view REGEX_NOTE =
    "apps: a class or instance matcher looks like a regular expression — Halvane matches literally "
    "(case-insensitively), so it won't match as Fluxbox did.";

bool has_matcher(const WindowRule& r) { return r.class_ || r.name || r.title; }

// Characters of a regular expression; a full stop alone is as likely a dot.
bool looks_like_pattern(std::string_view text) { return text.find_first_of("()*+?[\\]^|$") != std::string_view::npos; }

bool sets_something(const WindowRule& r) {
    return r.desktop || r.sticky || r.maximized || r.shaded || r.decor || r.x || r.y || r.width || r.height;
}

bool boolean(std::string_view line) {
    auto text = brace_text(line);
    if (!text) return true;
    const std::string w = utf8::ascii_lower(*text);
    return w == "1" || w == "true" || w == "yes";
}

struct State {
    std::optional<WindowRule> pending;
    uint64_t matched_only = 0;
    bool role = false;
    std::map<std::string, uint64_t> not_converted;
    // Inside a [group] block: its members' matchers; `pending` holds the
    // settings, which apply to every member at its [end].
    std::optional<std::vector<WindowRule>> group;
    uint64_t groups = 0;
    std::vector<std::string> dropped;  // headers that match nothing Halvane can
    std::vector<std::string> narrowed;  // notes on qualifiers left out of kept rules
    // The notes of the pending rule's header, and of each group member's.
    std::vector<std::string> pending_notes;
    std::vector<std::vector<std::string>> member_notes;
};

// The matcher of a block header.
WindowRule header_rule(std::string_view line, State& s, std::vector<std::string>& notes) {
    WindowRule rule;
    std::vector<std::string> others;
    std::string_view rest = line;
    while (auto group = next_paren_group(rest)) {
        rest = group->second;
        const std::string_view g = group->first;
        const size_t eq = g.find('=');
        // Fluxbox takes a pattern without a property name as the instance name.
        if (eq == std::string_view::npos) {
            if (!g.empty()) rule.name = std::string(g);
            continue;
        }
        const std::string key = utf8::ascii_lower(utf8::trim(g.substr(0, eq)));
        const std::string value(utf8::trim(g.substr(eq + 1)));
        if (key == "class") rule.class_ = value;
        else if (key == "name") rule.name = value;
        else if (key == "title") rule.title = value;
        else if (key == "role") s.role = true;
        else others.emplace_back(utf8::trim(g));
    }
    if (!has_matcher(rule)) {
        s.dropped.push_back(fmt::format("apps: `{}` — Halvane's window rules match class, instance or title only; rule "
                                        "not carried over",
                                        line));
        return rule;
    }
    for (const auto& o : others)
        notes.push_back(fmt::format("apps: `{}` — the ({}) qualifier was dropped (the rule may match more broadly)",
                                    line, o));
    // Fluxbox matches a title pattern against the whole title.
    if (rule.title)
        notes.push_back(fmt::format("apps: `{}` — Halvane matches the title text literally, as a part of the window "
                                    "title in any case (the rule may match more broadly{})",
                                    line, looks_like_pattern(*rule.title) ? ", or not as the pattern did" : ""));
    // "{2}": only so many of the matching windows.
    if (auto count = brace_text(rest); count && !count->empty())
        notes.push_back(fmt::format("apps: `{}` — the {{{}}} count was dropped (the rule applies to every matching "
                                    "window)",
                                    line, *count));
    return rule;
}

// Closes a rule; how its match differs is told only of a rule that is kept.
void keep(std::optional<WindowRule>& rule, std::vector<std::string>& notes, State& s, std::vector<WindowRule>& rules) {
    const size_t before = rules.size();
    flush_rule(rule, rules, s.matched_only);
    if (rules.size() > before) s.narrowed.insert(s.narrowed.end(), notes.begin(), notes.end());
    notes.clear();
}

void open_rule(std::string_view line, State& s, std::vector<WindowRule>& rules) {
    if (s.group) {
        s.member_notes.emplace_back();
        s.group->push_back(header_rule(line, s, s.member_notes.back()));
        return;
    }
    keep(s.pending, s.pending_notes, s, rules);
    s.pending = header_rule(line, s, s.pending_notes);
}

// Closes the pending rule, or the group: each member with the group's settings.
void close_block(State& s, std::vector<WindowRule>& rules) {
    if (!s.group) {
        keep(s.pending, s.pending_notes, s, rules);
        return;
    }
    const WindowRule settings = s.pending.value_or(WindowRule{});
    for (size_t i = 0; i < s.group->size(); ++i) {
        WindowRule& member = (*s.group)[i];
        WindowRule rule = settings;
        rule.class_ = std::move(member.class_);
        rule.name = std::move(member.name);
        rule.title = std::move(member.title);
        std::optional<WindowRule> one(std::move(rule));
        keep(one, s.member_notes[i], s, rules);
    }
    s.group.reset();
    s.member_notes.clear();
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
    if (!has_matcher(rule)) return;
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
            open_rule(line, s, rules);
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

    if (s.role) report.notes.emplace_back(ROLE_NOTE);
    for (auto& n : s.narrowed) report.notes.push_back(std::move(n));
    if (s.matched_only > 0)
        report.notes.push_back(fmt::format("apps: {} entr(ies) only matched windows without setting anything "
                                           "convertible — dropped (nothing for a Halvane rule to do).",
                                           s.matched_only));
    for (const auto& [item, count] : s.not_converted)
        report.skipped.push_back(fmt::format("apps: {} [{}] item(s) not converted", count, item));
    if (s.groups > 0)
        report.skipped.push_back(fmt::format("apps: {} [group] block(s) — their windows are not tabbed together", s.groups));
    for (auto& d : s.dropped) report.skipped.push_back(std::move(d));
    for (size_t i = first; i < rules.size(); ++i)
        if ((rules[i].class_ && looks_like_pattern(*rules[i].class_)) ||
            (rules[i].name && looks_like_pattern(*rules[i].name))) {
            report.notes.emplace_back(REGEX_NOTE);
            break;
        }
    return rules.size() - first;
}

}  // namespace halvane::import::apps
