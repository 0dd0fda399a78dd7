#include "keys.h"

#include <algorithm>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "common/utf8.h"
#include "keys/keys.h"
#include "mouse.h"
#include "text.h"

namespace halvane::import::keys {

namespace {

// What a command word becomes: an action (with "{}" for the argument when
// `arg` says so), a note when accepted, or a skip reason.
enum class Arg { None, Command, Number, Pixels, Cycle };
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
    {{"kill", "killwindow"}, "kill"},
    {{"exit", "quit"}, "quit"},
    {{"stick", "stickwindow"}, "toggle-sticky"},
    {{"shade", "shadewindow"}, "shade"},
    {{"iconify", "minimize", "minimizewindow"}, "minimize"},
    {{"maximize", "maximizewindow"}, "maximize"},
    {{"fullscreen"}, "fullscreen"},
    {{"nexttab"}, "next-tab"},
    {{"prevtab"}, "prev-tab"},
    {{"movetableft"}, "move-tab-left"},
    {{"movetabright"}, "move-tab-right"},
    {{"detachclient"}, "detach"},
    {{"nextwindow", "nextgroup"}, "next-window", Arg::Cycle},
    {{"prevwindow", "prevgroup"}, "prev-window", Arg::Cycle},
    {{"nextworkspace"}, "desktop-next", Arg::None, {}, "NextWorkspace with a step other than 1 not translatable"},
    {{"prevworkspace"}, "desktop-prev", Arg::None, {}, "PrevWorkspace with a step other than 1 not translatable"},
    {{"rightworkspace"}, "desktop-next", Arg::None, "wraps around from the last desktop to the first",
     "RightWorkspace with a step other than 1 not translatable"},
    {{"leftworkspace"}, "desktop-prev", Arg::None, "wraps around from the first desktop to the last",
     "LeftWorkspace with a step other than 1 not translatable"},
    {{"workspace", "jumptoworkspace"}, "desktop:{}", Arg::Number, {}, "Workspace needs a numeric argument"},
    {{"sendtoworkspace"}, "move-to-desktop:{}", Arg::Number, {}, "SendTo/TakeToWorkspace needs a number"},
    {{"taketoworkspace"},
     "move-to-desktop:{}",
     Arg::Number,
     "moves the window but doesn't follow it to the desktop",
     "SendTo/TakeToWorkspace needs a number"},
    {{"sendtonexthead"}, "move-to-monitor:next"},
    {{"sendtoprevhead"}, "move-to-monitor:prev"},
    {{"moveleft"}, "move-left:{}", Arg::Pixels, {}, "MoveLeft needs a number of pixels"},
    {{"moveright"}, "move-right:{}", Arg::Pixels, {}, "MoveRight needs a number of pixels"},
    {{"moveup"}, "move-up:{}", Arg::Pixels, {}, "MoveUp needs a number of pixels"},
    {{"movedown"}, "move-down:{}", Arg::Pixels, {}, "MoveDown needs a number of pixels"},
    {{"showdesktop"}, "show-desktop"},
    {{"reconfigure", "reconfig"}, "reconfigure"},
    {{"reloadstyle"}, "reconfigure", Arg::None, "reloads the whole configuration, the theme with it"},
    {{"restart"}, "restart", Arg::None, {}, "Restart with another program not translatable (Halvane restarts itself)"},
    {{"rootmenu"}, "root-menu"},
    {{"windowmenu"}, "window-menu"},
    {{"clientmenu"}, "window-list"},
    {{"workspacemenu"}, "window-list", Arg::None, "opens the window list, which has no desktop add/remove/rename rows"},
    {{"setstyle"}, {}, Arg::None, {}, "no action switches the theme (set `theme` in config.toml)"},
    {{"macrocmd"}, {}, Arg::None, {}, "compound MacroCmd not translatable"},
    {{"keymode"}, {}, Arg::None, {}, "Halvane has no key modes"},
};

constexpr std::string_view NO_EQUIVALENT[] = {"tab",         "raise",          "lower",        "raiselayer",
                                              "lowerlayer",  "setlayer",       "focus",        "activate",
                                              "toggledecor", "setdecor",       "hidemenus",    "sendtonextworkspace",
                                              "sendtoprevworkspace", "taketonextworkspace", "taketoprevworkspace"};

// A number of pixels: digits only, at least 1, within the action's 32-bit range.
std::optional<uint32_t> pixels(std::string_view argument) {
    auto n = parse_unsigned(first_word(argument), INT32_MAX);
    if (!n || *n == 0 || !after_first_word(argument).empty()) return std::nullopt;
    return uint32_t(*n);
}

// What a NextWindow/PrevWindow argument asks for beyond cycling the tabbed
// groups of the current desktop, as a note; empty when nothing.
std::string cycle_note(std::string_view command, std::string_view argument) {
    bool grouped = utf8::ascii_lower(command).ends_with("group");
    std::vector<std::string> changed;
    std::string_view rest = argument;
    while (!rest.empty()) {
        const char open = rest.front();
        const char close = open == '{' ? '}' : open == '(' ? ')' : '\0';
        const size_t end = close ? rest.find(close) : std::string_view::npos;
        if (end == std::string_view::npos) {
            changed.push_back(fmt::format("`{}` dropped", rest));
            break;
        }
        const std::string_view inner = utf8::trim(rest.substr(1, end - 1));
        if (open == '{') {
            for (std::string_view option : words(inner)) {
                const std::string o = utf8::ascii_lower(option);
                if (o == "groups") grouped = true;
                else if (o == "static") changed.emplace_back("walks the stacking order, not the {static} order");
                else changed.push_back(fmt::format("option {{{}}} dropped", option));
            }
        } else if (utf8::ascii_lower(inner) != "workspace=[current]") {
            changed.push_back(fmt::format("pattern ({}) dropped", inner));
        }
        rest = utf8::trim_start(rest.substr(end + 1));
    }
    if (!grouped) changed.insert(changed.begin(), "cycles tabbed groups, not each tab (next-tab/prev-tab walk a group)");
    std::string out;
    for (const auto& c : changed) out += (out.empty() ? "" : "; ") + c;
    return out;
}

struct LineResult {
    std::optional<KeyBinding> binding;
    std::string note;
    std::string skip;
    halvane::keys::Combo parsed = {};
    uint32_t desktop = 0;  // the desktop the action names, counted from 1; 0 for none
};

LineResult convert_command(std::string combo, halvane::keys::Combo parsed, std::string_view command_part) {
    const std::string_view word = first_word(command_part);
    const std::string_view argument = after_first_word(command_part);
    const std::string lower = utf8::ascii_lower(word);
    for (const Command& c : COMMANDS) {
        if (std::find(c.words.begin(), c.words.end(), lower) == c.words.end()) continue;
        if (c.action.empty()) return {std::nullopt, {}, std::string(c.skip)};
        std::string action(c.action);
        std::string note(c.note);
        if (c.arg == Arg::Command) {
            if (argument.empty()) return {std::nullopt, {}, std::string(c.skip)};
            action = fmt::format(fmt::runtime(c.action), argument);
        } else if (c.arg == Arg::Number) {
            auto n = parse_number(argument);
            if (!n) return {std::nullopt, {}, std::string(c.skip)};
            action = fmt::format(fmt::runtime(c.action), *n);
            return {KeyBinding{std::move(combo), std::move(action)}, std::move(note), {}, parsed, *n};
        } else if (c.arg == Arg::Pixels) {
            auto n = pixels(argument);
            if (!n) return {std::nullopt, {}, std::string(c.skip)};
            action = fmt::format(fmt::runtime(c.action), *n);
        } else if (c.arg == Arg::Cycle) {
            note = cycle_note(word, argument);
        } else if (!c.skip.empty() && !argument.empty() && argument != "1") {
            // An argument these commands take changes what they do.
            return {std::nullopt, {}, std::string(c.skip)};
        }
        return {KeyBinding{std::move(combo), std::move(action)}, std::move(note), {}, parsed};
    }
    if (std::find(std::begin(NO_EQUIVALENT), std::end(NO_EQUIVALENT), lower) != std::end(NO_EQUIVALENT))
        return {std::nullopt, {}, fmt::format("no Halvane equivalent for '{}'", word)};
    return {std::nullopt, {}, fmt::format("unrecognized command '{}'", word)};
}

LineResult convert_line(std::string_view key_part, std::string_view command_part, const keyboard::Layout& layout) {
    const auto key_words = words(key_part);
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
    std::string modifiers;
    for (size_t i = 0; i < MODIFIER_ORDER.size(); ++i)
        if (mods[i]) modifiers += std::string(MODIFIER_ORDER[i]) + "+";
    std::string combo = modifiers + std::string(*key);

    // Checked with the window manager's own parser: what it cannot bind
    // would be dropped at start with a warning.
    auto parsed = halvane::keys::parse_combo(combo, 0);
    if (!parsed) {
        const bool code = std::all_of(key->begin(), key->end(), [](char c) { return c >= '0' && c <= '9'; });
        if (code && key->size() > 1)
            return {std::nullopt, {}, fmt::format("raw keycode {} — Halvane binds key names only", *key)};
        return {std::nullopt, {}, fmt::format("Halvane has no key named '{}'", *key)};
    }
    // The window manager's key dispatch passes modifier keys over.
    if (halvane::keys::is_modifier_keysym(parsed->keysym))
        return {std::nullopt, {}, fmt::format("'{}' is a modifier key, which Halvane does not bind", *key)};

    // The window manager adds the modifiers of a symbol's level; one typed
    // on another level of a key (plus is Shift+equal on a US keyboard) is
    // written as that key with the line's modifiers, which is the key Fluxbox
    // binds.
    std::string key_note;
    const keyboard::Key k = keyboard::find_key(layout, parsed->keysym);
    if (k.kind == keyboard::Key::NoKey)
        return {std::nullopt, {}, fmt::format("no key of {} types '{}'", layout.source, *key)};
    if (k.kind == keyboard::Key::Unbindable)
        return {std::nullopt, {}, fmt::format("'{}' is on a key of {} that Halvane cannot bind", *key, layout.source)};
    if (k.kind == keyboard::Key::OnKey) {
        key_note = fmt::format("{} sits on the {} key of {}: bound as that key, as Fluxbox binds it", *key, k.name,
                               layout.source);
        combo = modifiers + k.name;
        parsed->keysym = k.keysym;
    }
    LineResult r = convert_command(std::move(combo), *parsed, command_part);
    if (r.binding && !key_note.empty()) r.note = r.note.empty() ? key_note : key_note + "; " + r.note;
    return r;
}

// The window manager's built-in chord leader and argument key. Its key
// dispatcher looks at both before the [keys] table, so a binding of either
// would never run.
struct TakenKey {
    std::string_view combo;
    std::string_view setting;
    std::string_view what;
    std::optional<std::string> ImportedConfig::*field;
};
constexpr TakenKey BUILT_IN_KEYS[] = {
    {"Super+x", "chord-leader", "chord leader", &ImportedConfig::chord_leader},
    {"Super+u", "argument-key", "argument key", &ImportedConfig::argument_key},
};

halvane::keys::Combo combo_of(std::string_view text) { return *halvane::keys::parse_combo(text, 0); }

// The first combination the bindings leave free: the same key with more
// modifiers, then another letter with them.
std::optional<std::string> free_combo(std::string_view built_in, const std::vector<halvane::keys::Combo>& taken) {
    constexpr std::string_view EXTRA[] = {"Shift+",       "Control+",     "Alt+",
                                          "Control+Shift+", "Alt+Shift+", "Alt+Control+", "Alt+Control+Shift+"};
    const char own = built_in.back();
    std::string letters(1, own);
    for (char c = 'a'; c <= 'z'; ++c)
        if (c != own) letters += c;
    for (char key : letters)
        for (std::string_view extra : EXTRA) {
            std::string text = fmt::format("Super+{}{}", extra, key);
            if (std::find(taken.begin(), taken.end(), combo_of(text)) == taken.end()) return text;
        }
    return std::nullopt;
}

// Fluxbox runs the user's binding of a key that is a built-in here; so does
// halvane once the built-in moves to a free combination. `kept_aside` are the
// bindings written as comments: free for now, but not for a user who adds
// the desktops they name.
void free_built_in_keys(const std::vector<halvane::keys::Combo>& bound,
                        const std::vector<halvane::keys::Combo>& kept_aside, ImportedConfig& config,
                        ConversionReport& report) {
    std::vector<halvane::keys::Combo> taken = bound;
    taken.insert(taken.end(), kept_aside.begin(), kept_aside.end());
    // Each must also stay clear of the other.
    for (const TakenKey& k : BUILT_IN_KEYS) taken.push_back(combo_of(k.combo));
    for (const TakenKey& k : BUILT_IN_KEYS) {
        if (std::find(bound.begin(), bound.end(), combo_of(k.combo)) == bound.end()) continue;
        auto moved = free_combo(k.combo, taken);
        if (!moved) {
            report.notes.push_back(fmt::format("{} is Halvane's {} and no free combination is left to move it to — "
                                               "your binding of {} never runs",
                                               k.combo, k.what, k.combo));
            continue;
        }
        report.notes.push_back(fmt::format("{} is bound in your keys file and is Halvane's built-in {}: the {} moves "
                                           "to {} (`{}` in keys.toml), so your binding runs",
                                           k.combo, k.what, k.what, *moved, k.setting));
        taken.push_back(combo_of(*moved));
        config.*k.field = std::move(*moved);
    }
}

}  // namespace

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

size_t convert_keys(std::string_view text, ImportedConfig& config, ConversionReport& report,
                    const keyboard::Layout& layout) {
    const uint32_t desktops = config.workspace_count.value_or(DEFAULT_DESKTOPS);
    std::vector<halvane::keys::Combo> accepted, kept_aside;
    for (std::string_view line : trimmed_lines(text)) {
        // Fluxbox's keys file has two comment markers.
        if (line.empty() || line.starts_with('#') || line.starts_with('!')) continue;
        // A line of a key mode starts with the mode's name and a colon:
        // "Resize: Left :ResizeHorizontal -10". The default mode's are plain bindings.
        std::string_view binding = line;
        const std::string_view first = first_word(line);
        if (first.size() > 1 && first.ends_with(':') && after_first_word(line).find(':') != std::string_view::npos) {
            const std::string_view mode = first.substr(0, first.size() - 1);
            if (!utf8::eq_ignore_ascii_case(mode, "default")) {
                report.skipped.push_back(
                    fmt::format("`{}` — binding of key mode '{}' (Halvane has no key modes)", line, mode));
                continue;
            }
            binding = after_first_word(line);
        }
        const size_t colon = binding.find(':');
        if (colon == std::string_view::npos) continue;
        const std::string_view key_part = utf8::trim(binding.substr(0, colon));
        const std::string_view command_part = utf8::trim(binding.substr(colon + 1));
        if (key_part.empty() || command_part.empty()) continue;

        if (const auto key_words = words(key_part); std::any_of(key_words.begin(), key_words.end(), is_mouse_word)) {
            mouse::convert_line(line, key_words, command_part, config, report);
            continue;
        }
        LineResult r = convert_line(key_part, command_part, layout);
        if (!r.binding) {
            report.skipped.push_back(fmt::format("`{}` — {}", line, r.skip));
            continue;
        }
        // The window manager would warn at every start of a binding it can
        // never carry out; the user who adds desktops finds it in keys.toml.
        if (r.desktop > desktops) {
            report.skipped.push_back(fmt::format("`{}` — desktop {} is beyond the {} desktop(s) of this setup; "
                                                 "written as a comment in keys.toml",
                                                 line, r.desktop, desktops));
            config.commented_bindings.push_back(std::move(*r.binding));
            kept_aside.push_back(r.parsed);
            continue;
        }
        // The same key spelled in another case is the same binding to the window manager.
        if (std::find(accepted.begin(), accepted.end(), r.parsed) != accepted.end()) {
            report.skipped.push_back(fmt::format("`{}` — duplicate of an earlier binding for {}", line, r.binding->combo));
            continue;
        }
        if (!r.note.empty())
            report.notes.push_back(fmt::format("{} → {}: {}", r.binding->combo, r.binding->action, r.note));
        accepted.push_back(r.parsed);
        config.key_bindings.push_back(std::move(*r.binding));
    }
    free_built_in_keys(accepted, kept_aside, config, report);
    return config.key_bindings.size();
}

}  // namespace halvane::import::keys
