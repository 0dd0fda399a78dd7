#include "startup.h"

#include <algorithm>
#include <cstdlib>
#include <optional>

#include <unistd.h>

#include <fmt/format.h>

#include "common/utf8.h"
#include "text.h"

namespace halvane::import::startup {

namespace {

// Words that run no program of their own.
constexpr std::string_view RESERVED[] = {"if", "then", "else", "elif", "fi", "do", "done", "while", "until",
                                         "esac", "!", "{", "}"};
// Words that start a loop or a case, whose words are no commands.
constexpr std::string_view HEADERS[] = {"for", "case", "select"};
// Programs that run the program named after their options.
constexpr std::string_view WRAPPERS[] = {"exec",       "command",        "nohup",           "setsid",   "env",
                                         "dbus-launch", "dbus-run-session", "ck-launch-session", "ssh-agent"};
// The shell's own commands, and two that only wait or look: naming them
// among the programs would say nothing.
constexpr std::string_view UNNAMED[] = {"sleep", "which", "[[",
    ":",    ".",      "[",     "alias",  "bg",       "break", "cd",   "continue", "echo",  "eval",   "exit",
    "export", "false", "fg",   "getopts", "hash",    "jobs",  "kill", "local",    "printf", "pwd",   "read",
    "readonly", "return", "set", "shift", "source",  "test",  "times", "trap",    "true",  "type",   "ulimit",
    "umask", "unalias", "unset", "wait"};

bool one_of(const auto& list, std::string_view word) {
    return std::find(std::begin(list), std::end(list), word) != std::end(list);
}

bool is_assignment(std::string_view word) {
    const size_t eq = word.find('=');
    if (eq == 0 || eq == std::string_view::npos) return false;
    const std::string_view name = word.substr(0, eq);
    return !(name[0] >= '0' && name[0] <= '9') && std::all_of(name.begin(), name.end(), [](char c) {
        return c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    });
}

std::string_view base_name(std::string_view path) {
    const size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// One command as the shell reads it: a line with the lines it goes on over
// (a backslash at the end, a quoted text or a `$(` not yet closed) and the
// bodies of its here-documents, with its simple commands as words without
// their quotes. A comment ends a line; a here-document's body is no command.
struct Segment {
    size_t first = 0, end = 0;  // its lines
    std::vector<std::vector<std::string>> commands;
    std::string text;  // its command lines as one, for messages
    std::vector<bool> substituted;  // each command's: it runs in a `$( )` or backticks
    bool open = false;              // a quote or here-document the file leaves open
};

struct HereDocument {
    std::string delimiter;
    bool strip_tabs = false;  // <<-
    bool quoted = false;      // no continued lines in the body
};

// The line after a here-document's body, from `line`, its first; `closed`
// tells whether its delimiter came.
size_t after_body(const std::vector<std::string_view>& lines, size_t line, const HereDocument& doc, bool& closed) {
    closed = false;
    while (line < lines.size()) {
        std::string joined(lines[line++]);
        while (!doc.quoted && continues(joined) && line < lines.size()) {
            joined.pop_back();
            joined += lines[line++];
        }
        std::string_view candidate = joined;
        if (doc.strip_tabs) candidate.remove_prefix(std::min(candidate.find_first_not_of('\t'), candidate.size()));
        if (candidate == doc.delimiter) {
            closed = true;
            break;
        }
    }
    return line;
}

// The here-document of an operator that ends just before `pos` ("<<" or
// "<<-"); `pos` moves past its delimiter. Nothing when no delimiter follows.
std::optional<HereDocument> here_document(std::string_view line, size_t& pos) {
    HereDocument doc;
    doc.strip_tabs = pos < line.size() && line[pos] == '-';
    pos += doc.strip_tabs;
    while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t')) ++pos;
    const size_t start = pos;
    while (pos < line.size() && std::string_view(" \t;&|()<>").find(line[pos]) == std::string_view::npos) {
        const char d = line[pos];
        if (d == '\'' || d == '"') {
            doc.quoted = true;
            const size_t close = std::min(line.find(d, pos + 1), line.size());
            doc.delimiter += line.substr(pos + 1, close - pos - 1);
            pos = std::min(close + 1, line.size());
        } else if (d == '\\' && pos + 1 < line.size()) {
            doc.quoted = true;
            doc.delimiter += line[pos + 1];
            pos += 2;
        } else {
            doc.delimiter += d;
            ++pos;
        }
    }
    if (pos == start) return std::nullopt;
    return doc;
}

// Whether a command's words so far are reserved words only: a word after
// them starts the command.
bool only_reserved(const std::vector<std::string>& words) {
    return std::all_of(words.begin(), words.end(), [](const std::string& w) { return one_of(RESERVED, w); });
}

// What the reader is inside of, innermost last. A command context (the
// script itself, `$( )`, backticks) reads quotes, comments, here-documents
// and parentheses afresh; `${ }` nests quotes until its brace.
struct Context {
    enum Kind { Command, Single, Double, AnsiC, Brace } kind = Command;  // AnsiC: bash's $'…'
    char closer = 0;           // a command's: ')' for `$(`, '`' for backticks, 0 for the script
    bool quoted = false;       // a brace's: it lies in double quotes, where ' is no quote
    int parens = 0;            // a command's subshells still open
    // A command's `case` … `esac`, innermost last: a pattern's ')' closes nothing.
    enum Case { Subject, In, FirstPattern, Pattern, Body };
    std::vector<Case> cases;
    // The command and word it interrupts, taken up again at its end.
    std::vector<std::string> outer;
    std::string word;
    bool in_word = false;

    static Context of(Kind kind, char closer = 0, bool quoted = false) {
        Context c;
        c.kind = kind;
        c.closer = closer;
        c.quoted = quoted;
        return c;
    }
};

// Where an arithmetic expansion opening at `open` ("((") closes on its line:
// just past its "))", or nothing when its parentheses close otherwise.
std::optional<size_t> arithmetic_end(std::string_view line, size_t open) {
    int depth = 0;
    for (size_t pos = open; pos < line.size(); ++pos) {
        if (line[pos] == '(') {
            ++depth;
        } else if (line[pos] == ')' && --depth == 1) {
            if (pos + 1 < line.size() && line[pos + 1] == ')') return pos + 2;
            return std::nullopt;
        }
    }
    return std::nullopt;
}

std::vector<Segment> segments(const std::vector<std::string_view>& lines) {
    std::vector<Segment> out;
    // The script's own context, with the cases it has open, lasts from one
    // command to the next.
    std::vector<Context> stack(1);
    for (size_t at = 0; at < lines.size();) {
        Segment seg;
        seg.first = at;
        seg.commands.emplace_back();
        std::string word;
        bool in_word = false;
        auto command = [&]() -> Context& {
            for (size_t i = stack.size(); i-- > 0;)
                if (stack[i].kind == Context::Command) return stack[i];
            return stack.front();
        };
        auto at_command_start = [&] {
            return !in_word && only_reserved(seg.commands.back());
        };
        auto end_word = [&] {
            if (!in_word) return;
            auto& cases = command().cases;
            bool keep = true;
            if (!cases.empty() && cases.back() == Context::FirstPattern && word == "esac") {
                cases.pop_back();
            } else if (!cases.empty() && (cases.back() == Context::FirstPattern || cases.back() == Context::Pattern)) {
                cases.back() = Context::Pattern;
                keep = false;  // a pattern runs nothing
            } else if (!cases.empty() && cases.back() == Context::Subject) {
                cases.back() = Context::In;
            } else if (!cases.empty() && cases.back() == Context::In) {
                cases.back() = Context::FirstPattern;
            } else if (only_reserved(seg.commands.back()) && word == "case") {
                cases.push_back(Context::Subject);
            } else if (!cases.empty() && only_reserved(seg.commands.back()) && word == "esac") {
                cases.pop_back();
            }
            if (keep) seg.commands.back().push_back(std::move(word));
            word.clear();
            in_word = false;
        };
        auto end_command = [&] {
            end_word();
            if (seg.commands.back().empty()) return;
            seg.substituted.push_back(&command() != &stack.front());
            seg.commands.emplace_back();
        };
        auto open = [&](Context c) {
            if (c.kind == Context::Command) {
                end_word();
                c.outer = std::move(seg.commands.back());
                seg.commands.back().clear();
            }
            c.word = std::move(word);
            c.in_word = in_word;
            word.clear();
            in_word = false;
            stack.push_back(std::move(c));
        };
        auto close = [&] {
            Context& c = stack.back();
            if (c.kind == Context::Command) {
                end_command();
                seg.commands.back() = std::move(c.outer);
                word = std::move(c.word);
                in_word = c.in_word;
            } else {
                c.word += word;
                word = std::move(c.word);
                in_word = true;
            }
            stack.pop_back();
        };
        std::vector<HereDocument> pending;
        for (;;) {
            const std::string_view line = lines[at++];
            bool continued = false;
            for (size_t pos = 0; pos < line.size();) {
                const char c = line[pos];
                const std::string_view rest = line.substr(pos);
                const Context::Kind kind = stack.back().kind;
                if (kind == Context::Single) {
                    if (c == '\'') close();
                    else word += c;
                    ++pos;
                    continue;
                }
                if (kind == Context::AnsiC) {  // $'…': backslash escapes
                    if (c == '\\' && pos + 1 < line.size()) {
                        word += line[pos + 1];
                        pos += 2;
                        continue;
                    }
                    if (c == '\'') close();
                    else word += c;
                    ++pos;
                    continue;
                }
                if (c == '\\' && pos + 1 == line.size()) {
                    continued = true;
                    ++pos;
                    continue;
                }
                // Expansions open alike in every other context.
                if (rest.starts_with("$((")) {
                    // Arithmetic: its << is a shift.
                    const size_t n = arithmetic_end(rest, 1).value_or(rest.size());
                    word += rest.substr(0, n);
                    in_word = true;
                    pos += n;
                    continue;
                }
                if (rest.starts_with("$(")) {
                    open(Context::of(Context::Command, ')'));
                    pos += 2;
                    continue;
                }
                if (rest.starts_with("${")) {
                    word += "${";
                    in_word = true;
                    open(Context::of(Context::Brace, 0,
                                     kind == Context::Double || (kind == Context::Brace && stack.back().quoted)));
                    pos += 2;
                    continue;
                }
                if (c == '`' && !(kind == Context::Command && stack.back().closer == '`')) {
                    open(Context::of(Context::Command, '`'));
                    ++pos;
                    continue;
                }
                if (kind == Context::Double || kind == Context::Brace) {
                    const bool quoted = kind == Context::Double || stack.back().quoted;
                    if (c == '\\' && (!quoted || std::string_view("$`\"\\").find(line[pos + 1]) != std::string_view::npos)) {
                        word += line[pos + 1];
                        pos += 2;
                    } else if (kind == Context::Double && c == '"') {
                        close();
                        ++pos;
                    } else if (kind == Context::Brace && c == '}') {
                        word += c;
                        close();
                        ++pos;
                    } else if (kind == Context::Brace && c == '"') {
                        open(Context::of(Context::Double));
                        ++pos;
                    } else if (kind == Context::Brace && !quoted && c == '\'') {
                        open(Context::of(Context::Single));
                        ++pos;
                    } else {
                        word += c;
                        ++pos;
                    }
                    continue;
                }
                // A command context.
                Context& here = stack.back();
                auto& cases = here.cases;
                const bool pattern =
                    !cases.empty() && (cases.back() == Context::FirstPattern || cases.back() == Context::Pattern);
                if (c == '\\') {
                    word += line[pos + 1];
                    in_word = true;
                    pos += 2;
                } else if (c == '\'' || c == '"') {
                    in_word = true;
                    open(Context::of(c == '"' ? Context::Double : Context::Single));
                    ++pos;
                } else if (rest.starts_with("$'")) {
                    in_word = true;
                    open(Context::of(Context::AnsiC));
                    pos += 2;
                } else if (c == '#' && !in_word) {
                    break;
                } else if (rest.starts_with("((") && at_command_start()) {
                    // An arithmetic command, where the parentheses close as one.
                    if (const auto n = arithmetic_end(rest, 0)) {
                        pos += *n;
                        end_command();
                    } else {
                        ++here.parens;
                        end_command();
                        ++pos;
                    }
                } else if (rest.starts_with("<<<")) {  // a here-string, no document
                    word += rest.substr(0, 3);
                    in_word = true;
                    pos += 3;
                } else if (rest.starts_with("<<")) {
                    // The file descriptor before it is part of the redirection.
                    if (in_word && word.find_first_not_of("0123456789") == std::string::npos) {
                        word.clear();
                        in_word = false;
                    }
                    end_word();
                    pos += 2;
                    if (auto doc = here_document(line, pos)) pending.push_back(std::move(*doc));
                } else if (c == '&' && in_word && (word.ends_with('>') || word.ends_with('<'))) {
                    word += c;  // a redirection: 2>&1
                    ++pos;
                } else if (pattern && (c == '|' || c == '(' || c == ')')) {
                    if (c == ')') {
                        end_word();
                        if (!cases.empty()) cases.back() = Context::Body;
                        end_command();
                    } else {
                        end_word();
                    }
                    ++pos;
                } else if (!cases.empty() && cases.back() == Context::Body && rest.starts_with(";;")) {
                    end_command();
                    cases.back() = Context::FirstPattern;
                    pos += rest.starts_with(";;&") ? 3 : 2;
                } else if (!cases.empty() && cases.back() == Context::Body && rest.starts_with(";&")) {
                    end_command();
                    cases.back() = Context::FirstPattern;
                    pos += 2;
                } else if (c == ')' && here.parens == 0 && here.closer == ')') {
                    close();
                    ++pos;
                } else if (c == '`') {  // closes the backticks it is in
                    close();
                    ++pos;
                } else if (c == ';' || c == '&' || c == '|' || c == '(' || c == ')') {
                    if (c == '(') ++here.parens;
                    else if (c == ')') here.parens = std::max(0, here.parens - 1);
                    end_command();
                    ++pos;
                } else if (c == ' ' || c == '\t') {
                    end_word();
                    ++pos;
                } else {
                    word += c;
                    in_word = true;
                    ++pos;
                }
            }
            seg.text += continued ? line.substr(0, line.size() - 1) : line;
            if (!continued && stack.back().kind == Context::Command) {
                end_command();
                // The bodies follow the line that names them, in order.
                for (const HereDocument& doc : pending) {
                    bool closed = false;
                    at = after_body(lines, at, doc, closed);
                    seg.open = seg.open || !closed;
                }
                pending.clear();
                if (stack.size() == 1 && stack.front().parens == 0) break;
            } else if (!continued) {
                word += '\n';
            }
            if (at >= lines.size()) {
                seg.open = seg.open || stack.size() > 1 || !pending.empty();
                break;
            }
            if (!continued) seg.text += ' ';
        }
        end_command();
        seg.commands.pop_back();
        seg.end = at;
        seg.text = std::string(utf8::trim(seg.text));
        out.push_back(std::move(seg));
        // What the end of the file leaves open ends with it.
        stack.resize(1);
        stack.front().parens = 0;
    }
    return out;
}

// The program a simple command runs, past assignments, reserved words and
// the wrappers that run another program; nothing for a loop or case header.
// `exec` tells whether the shell hands itself over to it.
std::optional<std::string> program_of(const std::vector<std::string>& words, bool& exec) {
    exec = false;
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string& w = words[i];
        if (const size_t op = w.find_first_not_of("0123456789"); op != std::string::npos && (w[op] == '<' || w[op] == '>')) {
            // A redirection, and the file after it when the two stand apart.
            if (w.find_last_of("<>&") == w.size() - 1) ++i;
            continue;
        }
        if (is_assignment(w) || one_of(RESERVED, w)) continue;
        if (one_of(HEADERS, w)) return std::nullopt;
        if (!one_of(WRAPPERS, w)) return w;
        exec = exec || w == "exec";
        while (i + 1 < words.size() && (words[i + 1].starts_with('-') || is_assignment(words[i + 1]))) ++i;
    }
    return std::nullopt;
}

// How many compound commands the reserved words at the start of a simple
// command open (more than 0) or close (less than 0).
int depth_change(const std::vector<std::string>& words) {
    constexpr std::string_view OPEN[] = {"if", "while", "until", "case", "for", "select", "{"};
    constexpr std::string_view CLOSE[] = {"fi", "done", "esac", "}"};
    int change = 0;
    for (size_t i = 0; i < words.size(); ++i) {
        if (one_of(OPEN, words[i])) ++change;
        else if (one_of(CLOSE, words[i])) --change;
        else if (words[i] == "function") ++i;  // and its name
        else if (!one_of(RESERVED, words[i])) break;
    }
    return change;
}

// The function a line defines, `name() {` or `function name {`: its name is
// no program.
std::optional<std::string> function_defined(std::string_view line) {
    line = utf8::trim_start(line);
    if (const auto w = words(line); w.size() > 1 && w.front() == "function") {
        const std::string_view name = w[1];
        return std::string(name.substr(0, name.find('(')));
    }
    const size_t end = line.find_first_of(" \t(");
    if (end == 0 || end == std::string_view::npos) return std::nullopt;
    const std::string_view rest = utf8::trim_start(line.substr(end));
    if (!rest.starts_with('(') || !utf8::trim_start(rest.substr(1)).starts_with(')')) return std::nullopt;
    return std::string(line.substr(0, end));
}

bool starts_fluxbox(std::string_view program) {
    const std::string_view name = base_name(program);
    return name == "fluxbox" || name == "startfluxbox";
}

std::string commented(std::string_view line) { return line.empty() ? "#" : fmt::format("# {}", line); }

// The shell reads past NUL bytes: they are dropped, and the report names
// the lines that held them (never the bytes themselves).
std::string without_nul(std::string_view text, ConversionReport& report) {
    std::string out;
    out.reserve(text.size());
    std::string numbers;
    size_t number = 1;
    bool named = false;
    for (const char c : text) {
        if (c == '\0' && !named) {
            numbers += fmt::format("{}{}", numbers.empty() ? "" : ", ", number);
            named = true;
        }
        if (c == '\n') {
            ++number;
            named = false;
        }
        if (c != '\0') out += c;
    }
    if (!numbers.empty())
        report.notes.push_back(fmt::format("startup: NUL bytes dropped from line(s) {} — sh reads past them", numbers));
    return out;
}

// Whether the first line's words can stand in a shell line as they are
// (quoted all the same).
bool plain(std::string_view word) {
    return std::all_of(word.begin(), word.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.' ||
               c == '/' || c == '+' || c == '-';
    });
}

bool executable(const std::string& path) { return ::access(path.c_str(), X_OK) == 0; }

bool on_path(std::string_view program) {
    const char* path = std::getenv("PATH");
    std::string_view dirs = path ? path : "";
    for (size_t at = 0; at <= dirs.size();) {
        const size_t colon = std::min(dirs.find(':', at), dirs.size());
        const std::string_view dir = dirs.substr(at, colon - at);
        if (executable(fmt::format("{}/{}", dir.empty() ? "." : dir, program))) return true;
        at = colon + 1;
    }
    return false;
}

// The lines that take a script written for bash or zsh back to that shell
// when sh runs it, and only when the shell is there to take it. The first
// line is read as the kernel reads it: the interpreter, then at most one
// argument, the rest of the line.
std::string back_to_shell(std::string_view shebang, ConversionReport& report) {
    constexpr std::string_view BLANK = " \t";
    std::string_view rest = shebang.substr(2);
    rest.remove_prefix(std::min(rest.find_first_not_of(BLANK), rest.size()));
    rest = rest.substr(0, rest.find_last_not_of(BLANK) + 1);
    const size_t gap = std::min(rest.find_first_of(BLANK), rest.size());
    const std::string_view interpreter = rest.substr(0, gap);
    std::string_view argument = rest.substr(gap);
    argument.remove_prefix(std::min(argument.find_first_not_of(BLANK), argument.size()));
    if (interpreter.empty()) return {};
    if (!plain(interpreter) || !plain(argument)) {
        report.notes.push_back(fmt::format("startup: its first line `{}` names no plain interpreter — Halvane runs "
                                           "the script with sh",
                                           display(shebang)));
        return {};
    }
    const bool via_env = base_name(interpreter) == "env";
    const std::string_view shell = base_name(via_env ? argument : interpreter);
    if (shell.empty() || shell == "sh" || shell == "dash") return {};
    const std::string_view variable = shell == "bash" ? "BASH_VERSION" : shell == "zsh" ? "ZSH_VERSION" : "";
    if (variable.empty()) {
        report.notes.push_back(fmt::format("startup: written for {} — Halvane runs its startup file with sh; check "
                                           "that it runs there",
                                           display(shell)));
        return {};
    }
    std::string there = fmt::format("[ -x '{}' ]", interpreter);
    std::string exec = fmt::format("exec '{}'", interpreter);
    if (!argument.empty()) exec += fmt::format(" '{}'", argument);
    bool installed = executable(std::string(interpreter));
    if (via_env) {
        there += fmt::format(" && command -v '{}' >/dev/null 2>&1", argument);
        installed = installed && on_path(argument);
    }
    if (!installed)
        report.notes.push_back(fmt::format("startup: written for {}, which is not installed — Halvane runs it with sh "
                                           "until it is",
                                           shell));
    return fmt::format("# Written for {}: back to it when run by sh, once it is installed.\n"
                       "if [ -z \"${}\" ] && {}; then\n    {} \"$0\"\nfi\n",
                       shell, variable, there, exec);
}

}  // namespace

std::vector<std::string> convert_startup(std::string_view bytes, std::string_view source, ImportedConfig& config,
                                         ConversionReport& report) {
    const std::string text = without_nul(bytes, report);
    std::vector<std::string_view> lines = untrimmed_lines(text);
    std::optional<std::string_view> shebang;
    if (!lines.empty() && lines.front().starts_with("#!")) {
        shebang = lines.front();
        lines.erase(lines.begin());
    }

    std::vector<std::string> programs;
    std::string body;
    size_t dropped = 0;  // lines that started Fluxbox
    std::string ended;   // the line whose shell became Fluxbox: nothing after it ran
    size_t never_ran = 0;
    std::vector<std::string> functions;
    // A line from the source file as the report names it.
    const size_t first_number = shebang ? 2 : 1;
    const std::vector<Segment> read = segments(lines);
    // A quote or here-document the file leaves open would hide the rest from
    // sh; but the script ran to start Fluxbox, so sh read it otherwise. A line
    // there that starts Fluxbox is left out all the same.
    std::vector<bool> hidden_fluxbox(lines.size());
    for (const Segment& seg : read) {
        if (!seg.open) continue;
        for (size_t j = seg.first + 1; j < seg.end; ++j)
            for (const Segment& alone : segments({lines[j]}))
                for (const auto& words : alone.commands) {
                    bool exec = false;
                    const auto program = program_of(words, exec);
                    if (program && starts_fluxbox(*program)) hidden_fluxbox[j] = true;
                }
    }
    bool commenting = false;  // the last unit with a command was left out
    for (size_t s = 0; s < read.size();) {
        // One command at the top with every line of a compound command it
        // opens: a part of an `if` or a loop cannot be left out alone, and
        // dropping Fluxbox from a restart loop would leave the loop spinning.
        const size_t top = s;
        int depth = 0;
        bool fluxbox = false, handed_over = false;
        size_t command_lines = 0;
        std::string first, last;  // the unit's first and last lines with a command
        std::vector<std::string> runs;
        do {
            const Segment& seg = read[s++];
            const auto& commands = seg.commands;
            const auto function = function_defined(seg.text);
            if (function) functions.push_back(*function);
            for (size_t c = 0; c < commands.size(); ++c) {
                depth = std::max(0, depth + depth_change(commands[c]));
                bool exec = false;
                auto program = program_of(commands[c], exec);
                // The definition's head runs nothing, and a call runs what it holds.
                if (!program || (function && c == 0) || one_of(functions, *program)) continue;
                if (starts_fluxbox(*program)) {
                    fluxbox = true;
                    handed_over = handed_over || (exec && s - 1 == top && c == 0 && commands[c].front() == "exec");
                } else if (!seg.substituted[c] && !one_of(UNNAMED, *program)) {
                    // (What a substitution runs makes a word, not a program of the session.)
                    runs.push_back(std::move(*program));
                }
            }
            if (commands.empty()) continue;
            ++command_lines;
            last = seg.text;
            if (first.empty()) first = last;
        } while (depth > 0 && s < read.size());
        const size_t i = read[top].first, end = read[s - 1].end;

        // A stretch left out takes the lines between its commands with it,
        // but for blank lines and comments: a lone `)` would not parse.
        const bool idle = std::all_of(lines.begin() + i, lines.begin() + end, [](std::string_view l) {
            l = utf8::trim(l);
            return l.empty() || l.starts_with('#');
        });
        const bool keep = command_lines ? ended.empty() && !fluxbox : idle || (ended.empty() && !commenting);
        if (command_lines) commenting = !keep;
        for (size_t j = i; j < end; ++j) {
            if (keep && hidden_fluxbox[j]) {
                report.notes.push_back(fmt::format("startup: line {} `{}` not carried — it started Fluxbox, though a "
                                                   "quote or here-document left open before it hides it from sh",
                                                   first_number + j, display(utf8::trim(lines[j]))));
                body += commented(lines[j]) + "\n";
                continue;
            }
            body += (keep ? std::string(lines[j]) : commented(lines[j])) + "\n";
        }
        const size_t first_line = first_number + i, last_line = first_number + end - 1;
        if (!command_lines) continue;
        if (!ended.empty()) {
            never_ran += command_lines;
        } else if (fluxbox) {
            report.notes.push_back(
                command_lines == 1
                    ? fmt::format("startup: `{}` not carried — it started Fluxbox, and Halvane is the window manager "
                                  "now",
                                  display(first))
                    : fmt::format("startup: lines {} to {} (`{}` … `{}`) not carried — they started Fluxbox, and "
                                  "Halvane is the window manager now",
                                  first_line, last_line, display(first), display(last)));
            dropped += command_lines;
            if (handed_over && command_lines == 1) ended = first;
        } else {
            for (std::string& p : runs)
                if (std::find(programs.begin(), programs.end(), p) == programs.end()) programs.push_back(std::move(p));
        }
    }
    if (never_ran)
        report.notes.push_back(fmt::format("startup: {} line(s) after `{}` commented out — they never ran, since "
                                           "Fluxbox took the script's place",
                                           never_ran, display(ended)));
    if (programs.empty()) return programs;

    std::string head = shebang ? std::string(*shebang) : "#!/bin/sh";
    head += "\n# halvane — run once when halvane starts (not after a restart in place).\n#\n";
    // Shown escaped: a line break in the path would end the comment and run the rest.
    head += fmt::format("# Carried over by halvane-import from {}.\n", display(source));
    if (dropped)
        head += fmt::format("# The {} that started Fluxbox {} commented out: halvane is the window\n"
                            "# manager now.{}\n",
                            dropped == 1 ? "line" : "lines", dropped == 1 ? "is" : "are",
                            !never_ran       ? ""
                            : dropped == 1 ? " So are the lines after it, which never ran."
                                           : " So are the lines after the last, which never ran.");
    // halvane runs this file with sh, whatever its first line names.
    if (shebang) head += back_to_shell(*shebang, report);
    config.startup = head + body;
    return programs;
}

}  // namespace halvane::import::startup
