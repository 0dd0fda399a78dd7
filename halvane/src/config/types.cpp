/*
 * Turns window-rule and button words into FullscreenMode and ButtonKind values by lowercasing
 * ASCII and matching fixed spellings, so "MAXIMISE" gives Maximize and "Movie" gives Cover.
 */
#include "config/types.h"

#include "common/utf8.h"

namespace halvane::config {

std::optional<FullscreenMode> FullscreenMode::parse_word(std::string_view word) {
    // Spaces are not removed, so " fill" matches nothing and gives nullopt.
    std::string w = utf8::ascii_lower(word);
    if (w == "cover" || w == "movie") return FullscreenMode::Cover;
    if (w == "fill") return FullscreenMode::Fill;
    return std::nullopt;
}

std::optional<ButtonKind> ButtonKind::parse(std::string_view word) {
    std::string w = utf8::ascii_lower(word);
    if (w == "close") return ButtonKind::Close;
    if (w == "maximize" || w == "maximise") return ButtonKind::Maximize;
    if (w == "minimize" || w == "minimise" || w == "iconify") return ButtonKind::Minimize;
    if (w == "shade") return ButtonKind::Shade;
    if (w == "stick" || w == "sticky") return ButtonKind::Stick;
    if (w == "menu") return ButtonKind::Menu;
    return std::nullopt;
}

}  // namespace halvane::config
