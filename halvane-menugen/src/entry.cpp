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

// One argument of an Exec value. Unquoted text is taken as written. Inside
// double quotes the value's own escapes are undone first ("\\" is one
// backslash, "\s" a space), then a backslash escapes '"', '`', '$' and '\\':
// "\\\\" in the file is one backslash of the argument.
struct ExecArgument {
    std::string value;
    bool quoted = false;  // holds a quoted part
};

// Characters an Exec argument may hold only inside quotes.
bool is_reserved(char32_t c) { return std::u32string_view(U"'\\><~|&;$*?#()`").find(c) != std::u32string_view::npos; }

std::optional<std::vector<ExecArgument>> exec_arguments(std::string_view exec) {
    const std::u32string s = utf8::decode(exec);
    auto at = [&](size_t i) { return i < s.size() ? s[i] : U'\0'; };
    auto quotable = [](char32_t c) { return c == '"' || c == '`' || c == '$' || c == '\\'; };
    std::vector<ExecArgument> args;
    bool open_arg = false;
    for (size_t i = 0; i < s.size(); ++i) {
        if (utf8::is_white_space(s[i])) {
            open_arg = false;
            continue;
        }
        if (!open_arg) args.emplace_back(), open_arg = true;
        ExecArgument& a = args.back();
        if (s[i] != '"') {
            // The shell would act on these where they stand unquoted (expand,
            // join, redirect, glob): the words judged would not be the words run.
            if (is_reserved(s[i])) return std::nullopt;
            utf8::append(a.value, s[i]);
            continue;
        }
        a.quoted = true;
        for (++i;; ++i) {
            if (i >= s.size()) return std::nullopt;  // never closed
            const char32_t c = s[i], d = at(i + 1);
            if (c == '"') break;
            if (c != '\\' || i + 1 >= s.size()) {
                utf8::append(a.value, c);
            } else if (d == 's' || d == 'n' || d == 't' || d == 'r') {
                a.value += d == 's' ? ' ' : d == 'n' ? '\n' : d == 't' ? '\t' : '\r';
                ++i;
            } else if (d == '\\' && quotable(at(i + 2)) && at(i + 2) != '\\') {
                // "\\" is one backslash of the value, which escapes the next character.
                utf8::append(a.value, at(i + 2));
                i += 2;
            } else if (d == '\\' && at(i + 2) == '\\' && at(i + 3) == '\\') {
                a.value += '\\';
                i += 3;
            } else if (quotable(d)) {
                utf8::append(a.value, d);
                ++i;
            } else {
                a.value += '\\';
            }
        }
    }
    return args;
}

// A word the shell reads back as `value`: as it is when it holds only
// characters the shell leaves alone, else in double quotes.
std::string shell_word(std::string_view value) {
    const bool plain = !value.empty() && std::all_of(value.begin(), value.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               std::string_view("_@%+=:,./-").find(c) != std::string_view::npos;
    });
    if (plain) return std::string(value);
    std::string out = "\"";
    for (char c : value) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') out += '\\';
        out += c;
    }
    return out + '"';
}

// "%%" stands for one "%" in an Exec argument.
std::string without_percent_escapes(std::string_view value) {
    std::string out;
    for (size_t i = 0; i < value.size(); ++i) {
        out += value[i];
        if (value[i] == '%' && i + 1 < value.size() && value[i + 1] == '%') ++i;
    }
    return out;
}

std::vector<std::string> list_value(std::string_view value) {
    std::vector<std::string> out;
    size_t start = 0;
    while (start <= value.size()) {
        size_t semi = value.find(';', start);
        if (semi == std::string_view::npos) semi = value.size();
        const std::string_view piece = utf8::trim(value.substr(start, semi - start));
        if (!piece.empty()) out.emplace_back(piece);
        start = semi + 1;
    }
    return out;
}

bool names_this_desktop(const std::vector<std::string>& desktops) {
    return std::any_of(desktops.begin(), desktops.end(),
                       [](const std::string& d) { return utf8::eq_ignore_ascii_case(d, DESKTOP_NAME); });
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

std::optional<size_t> program_word(std::span<const std::string_view> words) {
    if (words.empty()) return std::nullopt;
    if (words[0] != "env") return 0;
    size_t i = 1;
    while (i < words.size() && contains(words[i], "=")) ++i;
    if (i == words.size()) return std::nullopt;
    return i;
}

bool is_clean_program(std::string_view p) { return p.starts_with('/') ? !contains(p, "..") : !contains(p, "/"); }

bool is_safe_exec(std::string_view c) {
    // Control characters other than white space have no place on a command
    // line, and a terminal or the shell may act on them.
    for (char32_t ch : utf8::decode(c))
        if (is_control(ch) && !utf8::is_white_space(ch)) return false;
    if (c.find_first_of("&;`|") != std::string_view::npos) return false;
    if (contains(c, "$(") || contains(c, ">>")) return false;
    if (redirects_to_path(c, '>') || redirects_to_path(c, '<')) return false;
    const auto words = utf8::split_white_space(c);
    const auto program = program_word(words);
    if (!program || !is_clean_program(words[*program])) return false;
    return !is_destructive(std::span(words).subspan(*program));
}

std::optional<std::string> clean_command(std::string_view exec) {
    auto args = exec_arguments(exec);
    if (!args) return std::nullopt;
    std::erase_if(*args, [](const ExecArgument& a) { return !a.quoted && is_field_code(a.value); });
    std::string plain, command;
    std::vector<std::string_view> values;
    for (ExecArgument& a : *args) {
        a.value = without_percent_escapes(a.value);
        values.push_back(a.value);
        if (!plain.empty()) plain += ' ', command += ' ';
        plain += a.value;
        command += shell_word(a.value);
    }
    if (plain.empty() || !is_safe_exec(plain)) return std::nullopt;
    // The words of the plain text cut a quoted path with spaces in pieces:
    // the program is judged whole as well.
    const auto program = program_word(values);
    if (!program || !is_clean_program(values[*program])) return std::nullopt;
    return command;
}

std::optional<DesktopEntry> parse_entry_text(std::string_view text) {
    if (!utf8::valid(text)) return std::nullopt;
    DesktopEntry e;
    std::string type, exec;
    std::optional<std::vector<std::string>> only_show_in;
    std::vector<std::string> not_show_in;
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
        else if (key == "Categories") e.categories = list_value(value);
        else if (key == "OnlyShowIn") only_show_in = list_value(value);
        else if (key == "NotShowIn") not_show_in = list_value(value);
        else if (key == "TryExec") e.try_exec = value;
    }
    if (type != "Application" || hidden || no_display || e.name.empty()) return std::nullopt;
    if ((only_show_in && !names_this_desktop(*only_show_in)) || names_this_desktop(not_show_in)) return std::nullopt;
    auto command = clean_command(exec);
    if (!command) return std::nullopt;
    e.exec = std::move(*command);
    return e;
}

bool same_entry(const DesktopEntry& a, const DesktopEntry& b) {
    return utf8::eq_ignore_ascii_case(a.name, b.name) && a.exec == b.exec;
}

}  // namespace halvane::menugen::desktop
