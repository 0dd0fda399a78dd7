#include "keys.h"

#include <algorithm>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "common/utf8.h"
#include "text.h"

namespace halvane::import::keys {

namespace {

// What a command word becomes: an action (with "{}" for the argument when
// `arg` says so), a note when accepted, or a skip reason.
enum class Arg { None, Command, Number };
struct Command {
    std::vector<std::string_view> words;
    std::string_view action;  // empty: never converted
    Arg arg = Arg::None;
    std::string_view note = {};
    std::string_view skip = {};  // the reason when there is no action or no argument
};

const Command COMMANDS[] = {
    {{"exec", "execute", "execcommand"}, "spawn:{}", Arg::Command, {}, "empty exec command"},
    {{"close"}, "close"},
    {{"kill"}, "close", Arg::None, "Kill (force) mapped to graceful close"},
    {{"exit"}, "quit"},
    {{"stick", "stickwindow"}, "toggle-sticky"},
    {{"shade", "shadewindow"}, "shade"},
    {{"iconify", "minimize", "minimizewindow"}, "minimize"},
    {{"maximize", "maximizewindow"}, "maximize"},
    {{"fullscreen"}, "maximize", Arg::None, "Fluxbox Fullscreen mapped to maximize (no true fullscreen action)"},
    {{"nexttab"}, "next-tab"},
    {{"nextwindow"}, "next-tab", Arg::None, "cycles tabs within the group, not all windows"},
    {{"prevtab"}, "prev-tab"},
    {{"prevwindow"}, "prev-tab", Arg::None, "cycles tabs within the group, not all windows"},
    {{"nextworkspace"}, "desktop-next"},
    {{"prevworkspace"}, "desktop-prev"},
    {{"workspace", "jumptoworkspace"}, "desktop:{}", Arg::Number, {}, "Workspace needs a numeric argument"},
    {{"sendtoworkspace"}, "move-to-desktop:{}", Arg::Number, {}, "SendTo/TakeToWorkspace needs a number"},
    {{"taketoworkspace"},
     "move-to-desktop:{}",
     Arg::Number,
     "moves the window but doesn't follow it to the desktop",
     "SendTo/TakeToWorkspace needs a number"},
    {{"restart", "reconfigure", "reloadstyle", "setstyle"}, {}, Arg::None, {}, "no runtime config/style reload action"},
    {{"rootmenu", "workspacemenu", "windowmenu", "clientmenu", "hidemenus"},
     {},
     Arg::None,
     {},
     "menus are mouse-driven in Halvane"},
    {{"macrocmd"}, {}, Arg::None, {}, "compound MacroCmd not translatable"},
};

constexpr std::string_view NO_EQUIVALENT[] = {"tab",        "raise",       "lower",
                                              "focus",      "toggledecor", "sendtonextworkspace",
                                              "sendtoprevworkspace"};

// The modifier a word names (an index into MODIFIER_ORDER), -1 for "none",
// -2 for the unsupported ones, -3 for any other word.
int modifier_of(std::string_view word) {
    const std::string w = utf8::ascii_lower(word);
    if (w == "mod4" || w == "super" || w == "win") return 0;
    if (w == "mod1" || w == "alt") return 1;
    if (w == "control" || w == "ctrl") return 2;
    if (w == "shift") return 3;
    if (w == "none") return -1;
    if (w == "mod2" || w == "mod3" || w == "mod5") return -2;
    return -3;
}

struct LineResult {
    std::optional<KeyBinding> binding;
    std::string_view note;
    std::string skip;
};

LineResult convert_line(std::string_view key_part, std::string_view command_part) {
    const auto key_words = words(key_part);
    if (std::any_of(key_words.begin(), key_words.end(), is_mouse_word))
        return {std::nullopt, {}, "mouse/context binding (not configurable in Halvane)"};

    bool mods[MODIFIER_ORDER.size()] = {};
    std::optional<std::string_view> key;
    for (std::string_view w : key_words) {
        const int m = modifier_of(w);
        if (m >= 0) mods[m] = true;
        else if (m == -2) return {std::nullopt, {}, fmt::format("modifier '{}' not supported", w)};
        else if (m == -3) {
            if (key) return {std::nullopt, {}, "multi-key chains aren't supported (use Halvane chords)"};
            key = w;
        }
    }
    if (!key) return {std::nullopt, {}, "no key in binding"};
    std::string combo;
    for (size_t i = 0; i < MODIFIER_ORDER.size(); ++i)
        if (mods[i]) combo += std::string(MODIFIER_ORDER[i]) + "+";
    combo += *key;

    const std::string_view word = first_word(command_part);
    const std::string_view argument = after_first_word(command_part);
    const std::string lower = utf8::ascii_lower(word);
    for (const Command& c : COMMANDS) {
        if (std::find(c.words.begin(), c.words.end(), lower) == c.words.end()) continue;
        if (c.action.empty()) return {std::nullopt, {}, std::string(c.skip)};
        std::string action(c.action);
        if (c.arg == Arg::Command) {
            if (argument.empty()) return {std::nullopt, {}, std::string(c.skip)};
            action = fmt::format(fmt::runtime(c.action), argument);
        } else if (c.arg == Arg::Number) {
            auto n = parse_number(argument);
            if (!n) return {std::nullopt, {}, std::string(c.skip)};
            action = fmt::format(fmt::runtime(c.action), *n);
        }
        return {KeyBinding{std::move(combo), std::move(action)}, c.note, {}};
    }
    if (std::find(std::begin(NO_EQUIVALENT), std::end(NO_EQUIVALENT), lower) != std::end(NO_EQUIVALENT))
        return {std::nullopt, {}, fmt::format("no Halvane equivalent for '{}'", word)};
    return {std::nullopt, {}, fmt::format("unrecognized command '{}'", word)};
}

}  // namespace

bool is_mouse_word(std::string_view word) {
    if (word.size() >= 2 && word.starts_with("On")) return true;
    const std::string w = utf8::ascii_lower(word);
    return w.starts_with("mouse") || w.starts_with("click") || w.starts_with("move") || w == "double" ||
           w == "nearestcorner";
}

std::optional<uint32_t> parse_number(std::string_view argument) {
    auto n = parse_unsigned(first_word(argument), UINT32_MAX);
    if (!n || *n == 0) return std::nullopt;
    return uint32_t(*n);
}

size_t convert_keys(std::string_view text, ImportedConfig& config, ConversionReport& report) {
    std::vector<std::string> accepted;
    for (std::string_view line : trimmed_lines(text)) {
        if (line.empty() || line.starts_with('#')) continue;
        const size_t colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        const std::string_view key_part = utf8::trim(line.substr(0, colon));
        const std::string_view command_part = utf8::trim(line.substr(colon + 1));
        if (key_part.empty() || command_part.empty()) continue;

        LineResult r = convert_line(key_part, command_part);
        if (!r.binding) {
            report.skipped.push_back(fmt::format("`{}` — {}", line, r.skip));
            continue;
        }
        if (std::find(accepted.begin(), accepted.end(), r.binding->combo) != accepted.end()) {
            report.skipped.push_back(fmt::format("`{}` — duplicate of an earlier binding for {}", line, r.binding->combo));
            continue;
        }
        if (!r.note.empty())
            report.notes.push_back(fmt::format("{} → {}: {}", r.binding->combo, r.binding->action, r.note));
        accepted.push_back(r.binding->combo);
        config.key_bindings.push_back(std::move(*r.binding));
    }
    return config.key_bindings.size();
}

}  // namespace halvane::import::keys
