/*
 * Turns the program's arguments into Options and chooses the terminal and editor commands for the
 * quick-launch rows. parse_args stops at the first unknown or incomplete argument. Each chooser
 * tries, in order, the explicit option, then the environment values, then the first name of a
 * fixed list found on PATH, then a fixed default. The PATH test is passed in by the caller.
 * choose_editor takes the chosen terminal to wrap text-mode editors, so choose_terminal has to run
 * first.
 */
#include "cli.h"

#include <algorithm>
#include <charconv>

#include "common/utf8.h"

namespace halvane::menugen {

const std::string_view USAGE =
    "halvane-menugen — generate a Halvane menu.toml from installed applications\n"
    "\n"
    "Scans the XDG application directories (plus Flatpak/Snap exports) for .desktop\n"
    "files and writes a categorized root menu: one [[menu]] submenu per category,\n"
    "with icons. Halvane picks the file up on Reconfigure.\n"
    "\n"
    "USAGE:\n"
    "    halvane-menugen [OPTIONS]\n"
    "\n"
    "OPTIONS:\n"
    "    -o, --output FILE      Write the menu to FILE (default: stdout).\n"
    "                           Typical: -o ~/.config/halvane/menu.toml\n"
    "    -t, --terminal CMD     Terminal emulator, used for the quick-launch row and\n"
    "                           to wrap Terminal=true entries (default: $TERMINAL,\n"
    "                           else the first of x-terminal-emulator,\n"
    "                           xfce4-terminal, alacritty, kitty, xterm on PATH)\n"
    "    -e, --editor CMD       Editor for the quick-launch row (default: $VISUAL /\n"
    "                           $EDITOR, else emacs, vim, vi; TUI editors are\n"
    "                           wrapped in the terminal)\n"
    "        --no-descriptions  Labels are application names only\n"
    "        --no-icons         Omit icon= paths\n"
    "        --no-backup        Don't back up an existing output file\n"
    "        --max-backups N    Timestamped backups to keep (default: 5)\n"
    "    -d, --extra-dir DIR    Additional directory to scan (repeatable)\n"
    "    -n, --dry-run          Print to stdout even if -o is given\n"
    "    -v, --verbose          Scanning/backup details on stderr\n"
    "    -V, --version          Print the version and exit\n"
    "    -h, --help             This help\n";

namespace {

// TUI_EDITORS is checked against the program name only, so "/usr/bin/nvim -p" matches. TUI_WORDS
// is checked against every word, so "emacs -nw" matches.
constexpr std::string_view TUI_EDITORS[] = {"vi", "vim", "nvim", "nano", "micro", "hx", "helix"};
constexpr std::string_view TUI_WORDS[] = {"-nw", "-t", "--tty"};

template <size_t N>
bool listed(const std::string_view (&list)[N], std::string_view word) {
    return std::find(std::begin(list), std::end(list), word) != std::end(list);
}

// Accepts an optional leading "+" and then digits only: "+007" gives 7, while "", "+" and "-3"
// give nothing. A value too large for uint64_t makes from_chars fail, which also gives nothing.
std::optional<uint64_t> parse_count(std::string_view text) {
    if (text.starts_with('+')) text.remove_prefix(1);
    if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    uint64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// An environment value that names a program on PATH, trimmed; the whole
// value (arguments included) is the command.
std::optional<std::string> from_var(const std::optional<std::string>& var, const OnPath& on_path) {
    if (!var) return std::nullopt;
    const std::string_view trimmed = utf8::trim(*var);
    // Only the program name must be on PATH: "  code --wait " checks "code" and returns "code
    // --wait". When the test fails, the caller falls through to its next source.
    if (trimmed.empty() || !on_path(program_name(trimmed))) return std::nullopt;
    return std::string(trimmed);
}

template <size_t N>
std::optional<std::string> first_on_path(const std::string_view (&list)[N], const OnPath& on_path) {
    // The list's order is the order of preference.
    for (std::string_view name : list)
        if (on_path(name)) return std::string(name);
    return std::nullopt;
}

}  // namespace

Result<Options> parse_args(std::span<const std::string> args) {
    Options o;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // An option's value is consumed with ++i and is never parsed as an option itself, so "-o
        // -v" sets the output to "-v".
        const bool has_value = i + 1 < args.size();
        // Commands end up in the menu file, which holds text only.
        auto command = [&]() -> Result<std::string> {
            // A command must be valid UTF-8 because it is written into the menu file. Output paths
            // and extra directories are not checked this way.
            if (!has_value) return fail("{} requires a command argument", a);
            const std::string& v = args[++i];
            if (!utf8::valid(v)) return fail("unknown argument: {} (see --help)", utf8::sanitize(v));
            return v;
        };
        if (a == "-o" || a == "--output") {
            if (!has_value) return fail("{} requires a path argument", a);
            // When an option is repeated, the last -o, -t, -e or --max-backups wins, while each -d
            // is added to the list.
            o.output = args[++i];
        } else if (a == "-d" || a == "--extra-dir") {
            if (!has_value) return fail("{} requires a path argument", a);
            o.extra_dirs.emplace_back(args[++i]);
        } else if (a == "-t" || a == "--terminal") {
            auto v = command();
            if (!v) return fail(v.error());
            o.terminal = std::move(*v);
        } else if (a == "-e" || a == "--editor") {
            auto v = command();
            if (!v) return fail(v.error());
            o.editor = std::move(*v);
        } else if (a == "--max-backups") {
            if (!has_value) return fail("{} requires a number argument", a);
            const std::string& v = args[++i];
            const auto n = parse_count(v);
            if (!n) return fail("--max-backups: not a number: {}", utf8::sanitize(v));
            o.max_backups = *n;
        } else if (a == "--no-descriptions") {
            o.descriptions = false;
        } else if (a == "--no-icons") {
            o.icons = false;
        } else if (a == "--no-backup") {
            o.backup = false;
        } else if (a == "-n" || a == "--dry-run") {
            o.dry_run = true;
        } else if (a == "-v" || a == "--verbose") {
            o.verbose = true;
        } else if (a == "-h" || a == "--help") {
            o.help = true;
        } else if (a == "-V" || a == "--version") {
            o.version = true;
        } else {
            // The argument is sanitized so that invalid bytes never reach the error message.
            return fail("unknown argument: {} (see --help)", utf8::sanitize(a));
        }
    }
    return o;
}

// HALVANE_MENUGEN_VERSION is joined to the literals at compile time, so it has to expand to a
// string literal.
std::string version_line() { return "halvane-menugen " HALVANE_MENUGEN_VERSION "\n"; }

// For example, "/usr/bin/kitty --single" gives "kitty". A command with no words, such as "  ", is
// returned whole.
std::string program_name(std::string_view command) {
    const auto words = utf8::split_white_space(command);
    const std::string_view first = words.empty() ? command : words.front();
    const size_t slash = first.rfind('/');
    return std::string(slash == std::string_view::npos ? first : first.substr(slash + 1));
}

bool is_tui_editor(std::string_view command) {
    if (listed(TUI_EDITORS, program_name(command))) return true;
    const auto words = utf8::split_white_space(command);
    return std::any_of(words.begin(), words.end(), [](std::string_view w) { return listed(TUI_WORDS, w); });
}

std::string choose_terminal(const Options& options, const std::optional<std::string>& terminal_var,
                            const OnPath& on_path) {
    // An explicit option is used as given and is neither trimmed nor checked against PATH.
    if (options.terminal) return *options.terminal;
    if (auto t = from_var(terminal_var, on_path)) return *t;
    // "xterm" is the final fallback even when nothing on PATH matched.
    return first_on_path(TERMINALS, on_path).value_or("xterm");
}

EditorChoice choose_editor(const Options& options, const std::optional<std::string>& visual,
                           const std::optional<std::string>& editor_var, std::string_view terminal,
                           const OnPath& on_path) {
    std::string editor;
    if (options.editor) editor = *options.editor;
    else if (auto v = from_var(visual, on_path)) editor = *v;
    else if (auto e = from_var(editor_var, on_path)) editor = *e;
    else editor = first_on_path(EDITORS, on_path).value_or("emacs");
    // program is taken before wrapping: editor "nvim" with terminal "kitty" gives command "kitty
    // -e nvim" and program "nvim".
    EditorChoice choice{editor, program_name(editor)};
    if (is_tui_editor(editor)) choice.command = std::string(terminal) + " -e " + editor;
    return choice;
}

}  // namespace halvane::menugen
