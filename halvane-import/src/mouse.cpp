#include "mouse.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "common/utf8.h"
#include "keys.h"
#include "text.h"

namespace halvane::import::mouse {

namespace {

// What one line asks for, or why it cannot be had.
struct Result {
    std::optional<MouseBinding> binding;
    std::string note;
    std::string skip;
    bool drag = false;  // a MoveN line
};

Result skip(std::string reason) { return {std::nullopt, {}, std::move(reason)}; }

struct Context {
    std::string_view fluxbox;  // lower case
    std::string_view written;
};
constexpr Context CONTEXTS[] = {{"ondesktop", "root"}, {"ontitlebar", "titlebar"}, {"onwindow", "window"}};

enum class Event { Press, Click, Drag };

// The mouse actions a Fluxbox command becomes.
struct Command {
    std::vector<std::string_view> words;  // lower case
    std::string_view action;
    std::string_view note = {};
};
const Command COMMANDS[] = {
    {{"startmoving"}, "move"},
    {{"startresizing"}, "resize"},
    {{"starttabbing"}, "group"},
    {{"raise"}, "raise"},
    {{"lower"}, "lower"},
    {{"shade", "shadewindow"}, "shade"},
    {{"maximize", "maximizewindow"}, "maximize"},
    {{"iconify", "minimize", "minimizewindow"}, "minimize"},
    {{"close"}, "close"},
    {{"kill", "killwindow"}, "close", "Kill (force) mapped to graceful close"},
    {{"windowmenu"}, "window-menu"},
    {{"rootmenu"}, "root-menu"},
    {{"clientmenu"}, "window-list"},
    {{"workspacemenu"}, "window-list", "opens the window list, which has no desktop add/remove/rename rows"},
    {{"nexttab"}, "next-tab"},
    {{"prevtab"}, "prev-tab"},
};

constexpr std::string_view DRAGS[] = {"move", "resize", "group"};
// Actions on the pressed window: a press on the desktop has none.
constexpr std::string_view ON_WINDOW[] = {"move",     "resize",   "group", "raise", "lower",
                                          "shade",    "maximize", "minimize", "close", "window-menu"};

bool among(std::span<const std::string_view> list, std::string_view word) {
    return std::find(list.begin(), list.end(), word) != list.end();
}

// The steps every press on a window already takes before its binding runs.
bool done_by_every_press(std::string_view context, std::string_view lower_word) {
    if (context == "root") return false;
    return lower_word == "raise" || lower_word == "focus" || (context == "titlebar" && lower_word == "activatetab");
}

std::string nothing_left(std::string_view context) {
    return context == "titlebar"
               ? "nothing left to bind: every title-bar press raises and focuses the window and selects its tab"
               : "nothing left to bind: every press raises and focuses the window";
}

// One Fluxbox command as a mouse action for the context.
Result command_action(std::string_view context, std::string_view command, bool in_macro) {
    const std::string_view word = first_word(command);
    const std::string_view argument = after_first_word(command);
    const std::string lower = utf8::ascii_lower(word);
    if (lower == "macrocmd") {
        if (in_macro) return skip("compound MacroCmd not translatable");
        // The steps that are left once what every press does is taken out.
        std::vector<std::string_view> left;
        std::string_view rest = argument;
        while (auto step = delimited_text(rest, '{', '}')) {
            if (!done_by_every_press(context, utf8::ascii_lower(first_word(*step)))) left.push_back(*step);
            rest = rest.substr(rest.find('}', rest.find('{')) + 1);
        }
        if (left.empty()) return skip(nothing_left(context));
        if (left.size() > 1) return skip("compound MacroCmd not translatable");
        return command_action(context, left.front(), true);
    }
    if (done_by_every_press(context, lower) && lower != "raise") return skip(nothing_left(context));
    if (lower == "exec" || lower == "execute" || lower == "execcommand") {
        if (argument.empty()) return skip("empty exec command");
        return {MouseBinding{{}, 0, {}, fmt::format("spawn:{}", argument)}, {}, {}};
    }
    if (lower == "hidemenus") return skip("a click outside an open menu closes it in Halvane");
    for (const Command& c : COMMANDS) {
        if (!among(c.words, lower)) continue;
        if (context == "root" && among(ON_WINDOW, c.action))
            return skip(fmt::format("'{}' acts on a window, and a desktop click has none", word));
        std::string note(c.note);
        const std::string corner = utf8::ascii_lower(argument);
        if (c.action == "resize" && !corner.empty() && corner != "bottomright")
            note = fmt::format("resizes from the bottom-right corner, not by '{}'", argument);
        return {MouseBinding{{}, 0, {}, std::string(c.action)}, std::move(note), {}};
    }
    return skip(fmt::format("Halvane's mouse bindings have no action for '{}'", word));
}

Result convert(std::span<const std::string_view> key_words, std::string_view command) {
    std::optional<std::string_view> context;
    bool mods[keys::MODIFIER_ORDER.size()] = {};
    std::optional<std::pair<Event, int>> event;
    bool twice = false;
    for (std::string_view w : key_words) {
        const std::string lower = utf8::ascii_lower(w);
        auto c = std::find_if(std::begin(CONTEXTS), std::end(CONTEXTS),
                              [&](const Context& c) { return c.fluxbox == lower; });
        if (c != std::end(CONTEXTS) || (w.size() >= 2 && w.starts_with("On"))) {
            if (context) return skip("a binding for several contexts not translatable");
            if (c == std::end(CONTEXTS)) return skip(fmt::format("Halvane's mouse bindings have no {} context", w));
            context = c->written;
            continue;
        }
        if (lower == "double") {
            twice = true;
            continue;
        }
        const int m = keys::modifier_of(w);
        if (m >= 0) {
            mods[m] = true;
            continue;
        }
        if (m == -1) continue;
        if (m == -2) return skip(fmt::format("modifier '{}' not supported", w));
        std::optional<Event> kind;
        std::string_view number;
        for (auto [prefix, k] : {std::pair{"mouse", Event::Press}, {"click", Event::Click}, {"move", Event::Drag}})
            if (lower.starts_with(prefix)) kind = k, number = w.substr(std::string_view(prefix).size());
        auto n = kind ? parse_unsigned(number, 99) : std::nullopt;
        if (!n || number.starts_with('+')) return skip(fmt::format("unknown word '{}' in a mouse binding", w));
        if (event) return skip("multi-button chains aren't supported");
        event = std::pair{*kind, int(*n)};
    }
    if (!event) return skip("no mouse button in binding");
    if (!context) return skip("no OnDesktop, OnTitlebar or OnWindow context");
    if (twice) return skip("Halvane binds no double clicks (a double click on a title bar shades the window)");
    if (event->second < 1 || event->second > 5) return skip("Halvane binds mouse buttons 1 to 5 only");

    std::string mod_text;
    for (size_t i = 0; i < keys::MODIFIER_ORDER.size(); ++i)
        if (mods[i]) mod_text += (mod_text.empty() ? "" : "+") + std::string(keys::MODIFIER_ORDER[i]);
    if (*context == "root" && !mod_text.empty()) return skip("Halvane's desktop clicks take no modifiers");
    if (*context == "titlebar" && !mod_text.empty())
        return skip("Halvane's title-bar bindings take no modifiers (one with a modifier applies over the whole "
                    "window)");
    if (*context == "window" && mod_text.empty())
        return skip("Halvane's window bindings need a modifier (a plain click belongs to the application)");

    Result r = command_action(*context, command, false);
    if (!r.binding) return r;
    const bool drag = among(DRAGS, r.binding->action);
    if (event->first == Event::Drag && !drag) return skip("a drag starts only a move, a resize or tabbing in Halvane");
    if (event->first == Event::Click) {
        const std::string_view on_press = "runs on the press, not on the release";
        r.note = r.note.empty() ? std::string(on_press) : fmt::format("{}; {}", r.note, on_press);
    }
    r.drag = event->first == Event::Drag;
    r.binding->context = *context;
    r.binding->button = uint8_t(event->second);
    r.binding->mods = std::move(mod_text);
    return r;
}

// "window Alt+button 1": the press a binding is for, as the report names it.
std::string press_text(const MouseBinding& b) {
    return fmt::format("{} {}{}button {}", b.context, b.mods, b.mods.empty() ? "" : "+", b.button);
}

}  // namespace

void convert_line(std::string_view line, std::span<const std::string_view> key_words, std::string_view command,
                  ImportedConfig& config, ConversionReport& report) {
    Result r = convert(key_words, command);
    if (!r.binding) {
        report.skipped.push_back(fmt::format("`{}` — {}", line, r.skip));
        return;
    }
    const MouseBinding& b = *r.binding;
    const auto taken = std::find_if(config.mouse_bindings.begin(), config.mouse_bindings.end(), [&](const MouseBinding& o) {
        return o.context == b.context && o.button == b.button && o.mods == b.mods;
    });
    // Every press raises: a press bound to raise leaves its button to the
    // drag that a Move line binds.
    const bool only_raises = taken != config.mouse_bindings.end() && taken->action == "raise" && r.drag;
    if (taken != config.mouse_bindings.end() && !only_raises) {
        report.skipped.push_back(fmt::format("`{}` — duplicate of an earlier binding for {}", line, press_text(b)));
        return;
    }
    if (!r.note.empty()) report.notes.push_back(fmt::format("{} → {}: {}", press_text(b), b.action, r.note));
    if (only_raises) taken->action = b.action;
    else config.mouse_bindings.push_back(std::move(*r.binding));
}

}  // namespace halvane::import::mouse
