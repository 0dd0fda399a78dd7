// The desktop-entry parser and the command filter: pure text functions.
#include <algorithm>

#include "common/utf8.h"
#include "desktop.h"

namespace halvane::menugen::desktop {

namespace {

bool is_control(char32_t c) { return c <= 0x1F || (c >= 0x7F && c <= 0x9F); }

std::string without_controls(std::string_view s) {
    std::string out;
    for (char32_t c : utf8::decode(s))
        if (!is_control(c)) utf8::append(out, c);
    return out;
}

bool is_true(std::string_view v) { return utf8::eq_ignore_ascii_case(v, "true"); }

bool contains(std::string_view s, std::string_view part) { return s.find(part) != std::string_view::npos; }

bool is_ascii_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

// A redirection with `op` whose target starts with "/", "~" or "$": it reads
// or writes a path outside the program's own working directory.
bool redirects_to_path(std::string_view c, char op) {
    for (size_t i = 0; i < c.size(); ++i) {
        if (c[i] != op) continue;
        size_t j = i + 1;
        while (j < c.size() && is_ascii_space(c[j])) ++j;
        if (j < c.size() && (c[j] == '/' || c[j] == '~' || c[j] == '$')) return true;
    }
    return false;
}

std::string_view base_name(std::string_view word) {
    const size_t slash = word.rfind('/');
    return slash == std::string_view::npos ? word : word.substr(slash + 1);
}

}  // namespace

bool is_field_code(std::string_view w) {
    return w.size() == 2 && w[0] == '%' && std::string_view("fFuUdDnNickvm").find(w[1]) != std::string_view::npos;
}

bool is_destructive(std::span<const std::string_view> words) {
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string_view w = words[i];
        const std::string_view b = base_name(w);
        const auto later = words.subspan(i + 1);
        auto any_later = [&](auto pred) { return std::any_of(later.begin(), later.end(), pred); };
        if (contains(w, "/dev/sd") || contains(w, "/dev/nvme") || b.starts_with("mkfs")) return true;
        if (b == "chmod" && any_later([](std::string_view l) { return contains(l, "777"); })) return true;
        if (b == "rm" && any_later([](std::string_view l) {
                return l.starts_with('-') && (contains(l, "r") || contains(l, "R"));
            }))
            return true;
        if (b == "dd" && any_later([](std::string_view l) { return l.size() >= 3 && l.starts_with("of="); }))
            return true;
    }
    return false;
}

bool is_safe_exec(std::string_view c) {
    // Control characters other than white space have no place on a command
    // line, and a terminal or the shell may act on them.
    for (char32_t ch : utf8::decode(c))
        if (is_control(ch) && !utf8::is_white_space(ch)) return false;
    if (c.find_first_of("&;`|") != std::string_view::npos) return false;
    if (contains(c, "$(") || contains(c, ">>")) return false;
    if (redirects_to_path(c, '>') || redirects_to_path(c, '<')) return false;
    const auto words = utf8::split_white_space(c);
    if (words.empty()) return false;
    size_t program = 0;
    if (words[0] == "env") {
        program = 1;
        while (program < words.size() && contains(words[program], "=")) ++program;
        if (program == words.size()) return false;
    }
    const std::string_view p = words[program];
    if (p.starts_with('/') ? contains(p, "..") : contains(p, "/")) return false;
    return !is_destructive(std::span(words).subspan(program));
}

std::optional<DesktopEntry> parse_entry_text(std::string_view text) {
    if (!utf8::valid(text)) return std::nullopt;
    DesktopEntry e;
    std::string type, exec;
    bool hidden = false, no_display = false, open = false;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = utf8::trim(text.substr(pos, end - pos));
        pos = end + 1;
        if (line.empty() || line.starts_with('#')) continue;
        if (line.starts_with('[')) {
            open = line == "[Desktop Entry]";
            continue;
        }
        const size_t eq = line.find('=');
        if (!open || eq == std::string_view::npos) continue;
        const std::string_view key = utf8::trim(line.substr(0, eq));
        const std::string_view value = utf8::trim(line.substr(eq + 1));
        if (key == "Type") type = value;
        else if (key == "Name") e.name = without_controls(value);
        else if (key == "GenericName") e.generic_name = without_controls(value);
        else if (key == "Comment") e.comment = without_controls(value);
        else if (key == "Exec") exec = value;
        else if (key == "Icon") e.icon = value;
        else if (key == "Terminal") e.terminal = is_true(value);
        else if (key == "NoDisplay") no_display = is_true(value);
        else if (key == "Hidden") hidden = is_true(value);
        else if (key == "Categories") {
            e.categories.clear();
            size_t start = 0;
            while (start <= value.size()) {
                size_t semi = value.find(';', start);
                if (semi == std::string_view::npos) semi = value.size();
                const std::string_view piece = utf8::trim(value.substr(start, semi - start));
                if (!piece.empty()) e.categories.emplace_back(piece);
                start = semi + 1;
            }
        }
    }
    if (type != "Application" || hidden || no_display || e.name.empty()) return std::nullopt;
    for (std::string_view word : utf8::split_white_space(exec)) {
        if (is_field_code(word)) continue;
        if (!e.exec.empty()) e.exec += ' ';
        e.exec += word;
    }
    if (e.exec.empty() || !is_safe_exec(e.exec)) return std::nullopt;
    return e;
}

bool same_entry(const DesktopEntry& a, const DesktopEntry& b) {
    return utf8::eq_ignore_ascii_case(a.name, b.name) && a.exec == b.exec;
}

}  // namespace halvane::menugen::desktop
