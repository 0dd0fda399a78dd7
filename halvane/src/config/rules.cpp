/*
 * Turns mouse-action words into MouseAction values, finds the action a press triggers, lists the
 * button grabs that client windows need, parses decoration words, tests window rules against a
 * window's WM_CLASS and title, and converts read rule entries into WindowRule values. mouse_action
 * and mouse_grabs both walk the same binding list in file order, so that order decides which
 * binding wins.
 */
#include "config/rules.h"

#include <algorithm>

#include "common/utf8.h"
#include "keys/keys.h"

namespace halvane::config {

std::optional<MouseAction> MouseAction::parse(std::string_view text) {
    using K = Kind;
    // Checked before trimming, so a command keeps everything after the colon.
    if (text.starts_with("spawn:")) return spawn(std::string(utf8::trim(text.substr(6))));

    // Trimmed, then lowered, so "  Raise " matches "raise"; but "Spawn:xterm" missed the
    // case-sensitive prefix check above and becomes "spawn:xterm" here, which no word matches.
    const std::string w = utf8::ascii_lower(utf8::trim(text));
    if (w.empty()) return std::nullopt;
    struct Word {
        std::string_view text;
        Kind kind;
    };
    // Several words alias one kind, such as "tab" and "group"; "none" and "nop" give Kind::None,
    // which mouse_action treats as a binding that suppresses the press.
    static constexpr Word WORDS[] = {
        {"move", K::Move},
        {"resize", K::Resize},
        {"group", K::Group},
        {"tab", K::Group},
        {"raise", K::Raise},
        {"lower", K::Lower},
        {"shade", K::Shade},
        {"toggle-shade", K::Shade},
        {"maximize", K::Maximize},
        {"toggle-maximize", K::Maximize},
        {"minimize", K::Minimize},
        {"iconify", K::Minimize},
        {"close", K::Close},
        {"window-menu", K::WindowMenu},
        {"menu", K::WindowMenu},
        {"window-list", K::WindowList},
        {"window-list-menu", K::WindowList},
        {"clientmenu", K::WindowList},
        {"root-menu", K::RootMenu},
        {"next-tab", K::NextTab},
        {"prev-tab", K::PrevTab},
        {"none", K::None},
        {"nop", K::None},
    };
    for (const auto& word : WORDS)
        if (w == word.text) return of(word.kind);
    return std::nullopt;
}

std::optional<MouseAction> mouse_action(std::span<const MouseBinding> bindings, MouseContext context, uint8_t button,
                                        uint16_t mods) {
    // Scanning from the back makes later bindings override earlier ones; mods must be equal, so a
    // Mod4+Shift press does not match a Mod4 binding.
    for (auto it = bindings.rbegin(); it != bindings.rend(); ++it) {
        if (it->context != context || it->button != button || it->mods != mods) continue;
        // A matching none binding ends the search here, hiding any earlier binding for the same
        // context, button and mask instead of falling through to it.
        if (it->action.kind == MouseAction::Kind::None) return std::nullopt;
        return it->action;
    }
    return std::nullopt;
}

std::vector<ButtonGrab> mouse_grabs(std::span<const MouseBinding> bindings) {
    std::vector<ButtonGrab> grabs;
    for (const auto& b : bindings) {
        if (b.context != MouseContext::Window || b.mods == 0 || b.action.kind == MouseAction::Kind::None) continue;
        ButtonGrab g{b.button, b.mods};
        // The linear search keeps each pair's first position, so several actions bound to one
        // (button, mask) pair give a single grab.
        if (std::find(grabs.begin(), grabs.end(), g) == grabs.end()) grabs.push_back(g);
    }
    return grabs;
}

std::string debug_form(const Decor& d) {
    return fmt::format("Decor {{ titlebar: {}, border: {} }}", d.titlebar, d.border);
}

std::optional<Decor> Decor::parse(std::string_view word) {
    const std::string w = utf8::ascii_lower(word);
    if (w == "normal") return Decor{true, true};
    if (w == "border") return Decor{false, true};
    if (w == "none") return Decor{false, false};
    return std::nullopt;
}

bool WindowRule::matches(std::string_view window_class, std::string_view instance,
                         std::string_view window_title) const {
    if (class_ && !utf8::eq_ignore_ascii_case(window_class, *class_)) return false;
    if (name && !utf8::eq_ignore_ascii_case(instance, *name)) return false;
    // Both sides are lowered before the substring search, so title matcher "fox" matches
    // "Firefox"; an empty title matcher matches every title.
    if (title && utf8::ascii_lower(window_title).find(utf8::ascii_lower(*title)) == std::string::npos) return false;
    return true;
}

std::vector<WindowRule> collect_window_rules(std::span<const PartialWindowRule> entries) {
    std::vector<WindowRule> rules;
    rules.reserve(entries.size());
    for (const auto& e : entries) {
        WindowRule r;
        r.class_ = e.class_;
        r.name = e.name;
        r.title = e.title;
        // 1-based in the file; 0 is taken as the first desktop too.
        if (e.desktop) r.desktop = *e.desktop == 0 ? 0 : *e.desktop - 1;
        r.sticky = e.sticky;
        r.maximized = e.maximized;
        r.shaded = e.shaded;
        r.above = e.above;
        r.skip_grouping = e.skip_grouping;
        // Decor::parse does not trim, so " none" leaves the decor unset.
        if (e.decor) r.decor = Decor::parse(*e.decor);
        if (e.fullscreen) r.fullscreen = FullscreenMode::parse_word(*e.fullscreen);
        r.x = e.x;
        r.y = e.y;
        r.width = e.width;
        r.height = e.height;
        rules.push_back(std::move(r));
    }
    return rules;
}

}  // namespace halvane::config
