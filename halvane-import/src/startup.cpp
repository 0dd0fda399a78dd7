#include "startup.h"

#include <algorithm>
#include <optional>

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

// The simple commands of a line of shell, as words with their quotes taken
// off; a comment ends the line.
std::vector<std::vector<std::string>> simple_commands(std::string_view line) {
    std::vector<std::vector<std::string>> out(1);
    std::string word;
    bool in_word = false;
    auto end_word = [&] {
        if (in_word) out.back().push_back(std::move(word));
        word.clear();
        in_word = false;
    };
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '\\' && i + 1 < line.size()) {
            word += line[++i];
            in_word = true;
        } else if (c == '\'' || c == '"') {
            const size_t close = line.find(c, i + 1);
            word += line.substr(i + 1, close == std::string_view::npos ? std::string_view::npos : close - i - 1);
            in_word = true;
            if (close == std::string_view::npos) break;
            i = close;
        } else if (c == '#' && !in_word) {
            break;
        } else if (c == '&' && in_word && (word.ends_with('>') || word.ends_with('<'))) {
            word += c;  // a redirection: 2>&1
        } else if (c == ';' || c == '&' || c == '|' || c == '(' || c == ')' || c == '`') {
            end_word();
            if (!out.back().empty()) out.emplace_back();
        } else if (c == ' ' || c == '\t') {
            end_word();
        } else {
            word += c;
            in_word = true;
        }
    }
    end_word();
    if (out.back().empty()) out.pop_back();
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

}  // namespace

std::vector<std::string> convert_startup(std::string_view text, std::string_view source, ImportedConfig& config,
                                         ConversionReport& report) {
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
    for (size_t i = 0; i < lines.size();) {
        // One command at the top with every line of a compound command it
        // opens: a part of an `if` or a loop cannot be left out alone, and
        // dropping Fluxbox from a restart loop would leave the loop spinning.
        size_t end = i;
        int depth = 0;
        bool fluxbox = false, handed_over = false;
        size_t command_lines = 0;
        std::string first, last;  // the unit's first and last lines with a command
        std::vector<std::string> runs;
        do {
            // A command may go on over several lines.
            const size_t from = end++;
            std::string whole(lines[from]);
            if (!utf8::trim_start(lines[from]).starts_with('#'))
                while (continues(whole) && end < lines.size()) {
                    whole.pop_back();
                    whole += lines[end++];
                }
            const auto commands = simple_commands(whole);
            const auto function = function_defined(whole);
            if (function) functions.push_back(*function);
            for (size_t c = 0; c < commands.size(); ++c) {
                depth = std::max(0, depth + depth_change(commands[c]));
                bool exec = false;
                auto program = program_of(commands[c], exec);
                // The definition's head runs nothing, and a call runs what it holds.
                if (!program || (function && c == 0) || one_of(functions, *program)) continue;
                if (starts_fluxbox(*program)) {
                    fluxbox = true;
                    handed_over = handed_over || (exec && from == i && c == 0 && commands[c].front() == "exec");
                } else if (!one_of(UNNAMED, *program)) {
                    runs.push_back(std::move(*program));
                }
            }
            if (commands.empty()) continue;
            ++command_lines;
            last = utf8::trim(whole);
            if (first.empty()) first = last;
        } while (depth > 0 && end < lines.size());

        const bool keep = !command_lines || (ended.empty() && !fluxbox);
        for (size_t j = i; j < end; ++j) body += (keep ? std::string(lines[j]) : commented(lines[j])) + "\n";
        const size_t first_line = first_number + i, last_line = first_number + end - 1;
        i = end;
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
    // A line break in the path would end the comment and run the rest.
    std::string from = display(source);
    std::replace_if(from.begin(), from.end(), [](char c) { return c == '\n' || c == '\r'; }, '?');
    head += fmt::format("# Carried over by halvane-import from {}.\n", from);
    if (dropped)
        head += fmt::format("# The {} that started Fluxbox {} commented out: halvane is the window\n"
                            "# manager now.{}\n",
                            dropped == 1 ? "line" : "lines", dropped == 1 ? "is" : "are",
                            !never_ran       ? ""
                            : dropped == 1 ? " So are the lines after it, which never ran."
                                           : " So are the lines after the last, which never ran.");
    // halvane runs this file with sh, whatever its first line names.
    if (shebang) {
        const auto interpreter = words(shebang->substr(2));
        std::string_view shell = interpreter.empty() ? "" : base_name(interpreter.front());
        if (shell == "env" && interpreter.size() > 1) shell = base_name(interpreter[1]);
        for (const auto& [name, variable] : {std::pair{"bash", "BASH_VERSION"}, {"zsh", "ZSH_VERSION"}})
            if (shell == name)
                head += fmt::format("# Written for {}: back to it when run by sh.\n[ -n \"${}\" ] || exec {} \"$0\"\n",
                                    name, variable, utf8::trim(shebang->substr(2)));
        if (!shell.empty() && shell != "sh" && shell != "dash" && shell != "bash" && shell != "zsh")
            report.notes.push_back(fmt::format("startup: written for {} — Halvane runs its startup file with sh; "
                                               "check that it runs there",
                                               display(shell)));
    }
    config.startup = head + body;
    return programs;
}

}  // namespace halvane::import::startup
