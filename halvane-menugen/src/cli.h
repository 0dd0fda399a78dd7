#pragma once
// The command line, the help text, and the choice of the terminal and the
// editor for the two quick-launch rows. Pure: the environment and the PATH
// test come in from the caller.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace halvane::menugen {

struct Options {
    std::optional<std::filesystem::path> output;
    std::optional<std::string> terminal;
    std::optional<std::string> editor;
    bool descriptions = true;
    bool icons = true;
    bool backup = true;
    uint64_t max_backups = 5;
    std::vector<std::filesystem::path> extra_dirs;
    bool dry_run = false;
    bool verbose = false;
    bool help = false;
    bool version = false;
};

extern const std::string_view USAGE;

// "halvane-menugen VERSION" and a newline.
std::string version_line();

inline constexpr std::string_view TERMINALS[] = {"x-terminal-emulator", "xfce4-terminal", "alacritty", "kitty",
                                                 "xterm"};
inline constexpr std::string_view EDITORS[] = {"emacs", "vim", "vi"};

// The arguments after the program's own name; the error is the message
// without the program prefix.
Result<Options> parse_args(std::span<const std::string> args);

// The text after the last "/" of the command's first word (or of the whole
// command when it has no word).
std::string program_name(std::string_view command);

// Whether the editor runs in a terminal: a text-mode program, or a word
// that asks for the terminal interface.
bool is_tui_editor(std::string_view command);

// Whether a program of that name lies on PATH.
using OnPath = std::function<bool(std::string_view name)>;

// `terminal_var` is TERMINAL when set and valid text.
std::string choose_terminal(const Options& options, const std::optional<std::string>& terminal_var,
                            const OnPath& on_path);

struct EditorChoice {
    std::string command;  // wrapped in the terminal when it is a text-mode editor
    std::string program;  // program name of the editor before wrapping
};

// `visual` and `editor_var` are VISUAL and EDITOR when set and valid text.
EditorChoice choose_editor(const Options& options, const std::optional<std::string>& visual,
                           const std::optional<std::string>& editor_var, std::string_view terminal,
                           const OnPath& on_path);

}  // namespace halvane::menugen
