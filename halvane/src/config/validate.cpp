// Checks over the finished configuration; findings are logged, nothing changes.
#include <algorithm>
#include <filesystem>
#include <system_error>

#include "action.h"
#include "config/config.h"
#include "log.h"

namespace halvane::config {

namespace {

constexpr std::string_view TARGET = "halvane::config";

// Warns for each desktop-moving binding whose 0-based desktop index is out of range and prints it
// 1-based: with 4 desktops, an action on index 4 is reported as desktop 5. Texts that do not parse
// as an action are passed over here.
void validate_bindings(const BindingPairs& pairs, uint64_t desktops) {
    for (const auto& [key, text] : pairs) {
        auto action = Action::parse(text);
        if (!action) continue;
        if (action->kind != Action::Kind::GoToDesktop && action->kind != Action::Kind::MoveToDesktop) continue;
        if (action->desktop < desktops) continue;
        log::warn(TARGET, "binding '{}' = '{}' targets desktop {} but only {} exist; no-op", key, text,
                  action->desktop + 1, desktops);
    }
}

}  // namespace

// Walks the menu tree depth first, checking each item and then its submenu; for a leaf, the
// recursive call gets an empty vector and returns at once.
void validate_menu(const std::vector<MenuItem>& items) {
    for (const auto& item : items) {
        if (!item.submenu.empty() && !item.command.empty())
            log::warn(TARGET, "[[menu]] '{}' has both command and submenu; the submenu wins", item.label);
        if (item.submenu.empty() && item.command.empty())
            log::warn(TARGET, "[[menu]] '{}' has neither command nor submenu; it does nothing", item.label);
        if (item.icon) {
            // A NUL would cut the name short and find some other file.
            std::error_code ec;
            // The error_code overload makes a failed status lookup give false instead of throwing,
            // so it is reported as not found.
            if (item.icon->find('\0') != std::string::npos || !std::filesystem::is_regular_file(*item.icon, ec))
                log::warn(TARGET, "[[menu]] '{}' icon not found: {}", item.label, *item.icon);
        }
        validate_menu(item.submenu);
    }
}

// Each check compares a 0-based index with a count and only logs. Hidden desktops and rule
// desktops are printed 1-based, and slit indices as stored.
void Config::validate() const {
    const uint64_t d = desktops.count;
    const uint64_t s = slits.size();
    for (uint64_t h : desktops.hidden)
        if (h >= d) log::warn(TARGET, "[workspaces] hidden lists desktop {} but only {} exist; ignored", h + 1, d);
    if (desktops.backgrounds.size() > d)
        log::warn(TARGET, "[workspaces] {} backgrounds for {} desktops; extras ignored", desktops.backgrounds.size(),
                  d);
    for (const auto& rule : window_rules)
        if (rule.desktop && *rule.desktop >= d)
            log::warn(TARGET, "[[window-rule]] targets desktop {} but only {} exist; ignored", *rule.desktop + 1, d);
    for (const auto& rule : slit_rules)
        for (uint64_t slit : rule.slits)
            if (slit >= s)
                log::warn(TARGET, "[[slit-rule]] class '{}' targets slit {} but only {} exist; clamped", rule.class_,
                          slit, s);
    validate_menu(menu);
    // The key table and the chord table are checked against the same desktop count.
    validate_bindings(keys, d);
    validate_bindings(chords, d);
}

}  // namespace halvane::config
