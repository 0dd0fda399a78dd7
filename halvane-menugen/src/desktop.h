#pragma once
// Desktop entries: the parser of the [Desktop Entry] group, the cleaning and
// safety test of its command, the scan of the application directories and
// the icon lookup.
#include <filesystem>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace halvane::menugen {

struct DesktopEntry {
    std::string name;          // never empty
    std::string comment;
    std::string generic_name;
    std::string exec;          // cleaned and passed by the safety filter
    std::vector<std::string> categories;
    std::string icon;          // as written
    bool terminal = false;
    std::string try_exec;      // TryExec as written: the program must be installed

    friend bool operator==(const DesktopEntry&, const DesktopEntry&) = default;
};

struct Bucket;

namespace desktop {

namespace fs = std::filesystem;

// The name OnlyShowIn and NotShowIn use for the desktop the menu is made
// for, matched without regard to ASCII case.
inline constexpr std::string_view DESKTOP_NAME = "Halvane";

// ---- pure -----------------------------------------------------------------

// %f, %F, %u, %U, %d, %D, %n, %N, %i, %c, %k, %v and %m as whole words.
bool is_field_code(std::string_view word);

// The entry of a desktop file's text, or nothing when it is not an
// application with a name and a safe command shown on this desktop. Its
// TryExec is left to the caller.
std::optional<DesktopEntry> parse_entry_text(std::string_view text);

// An Exec value made into the command the menu runs through the shell:
// field codes dropped; arguments quoted by the desktop-entry rules unquoted,
// judged by is_safe_exec as the plain words, and each written back with the
// shell's double quotes where it needs them, so the shell runs the words
// judged. Nothing when it is unsafe, empty, has an unterminated quote or
// a character the shell acts on outside quotes.
std::optional<std::string> clean_command(std::string_view exec);

// Whether a cleaned command may go into the menu. A text check on the
// command line, not a sandbox: it refuses chaining, substitution, redirection
// to absolute, home or variable paths, odd program words, control
// characters and commands that look destructive.
bool is_safe_exec(std::string_view command);
// The words from the program word on.
bool is_destructive(std::span<const std::string_view> words);
// The index of the program word: the first word, or after "env" the first
// word without "="; nothing when there is none.
std::optional<size_t> program_word(std::span<const std::string_view> words);
// An absolute path without "..", or a name without "/".
bool is_clean_program(std::string_view word);

// Same name (ASCII case aside) and byte-equal command.
bool same_entry(const DesktopEntry& a, const DesktopEntry& b);

// The id that lets an entry shadow later ones: the path below the scanned
// directory with "/" turned into "-".
std::string desktop_id(const fs::path& dir, const fs::path& file);

// ---- file system and environment ----------------------------------------

// HOME when set and not empty, else ".".
fs::path home_dir();
// XDG_DATA_HOME when set and not empty, else ~/.local/share.
fs::path data_home();
// XDG_DATA_DIRS split at ":" (empty pieces too) when set, text and not
// empty, else /usr/local/share and /usr/share.
std::vector<fs::path> data_dirs();
// Every directory to scan, in order.
std::vector<fs::path> application_dirs(std::span<const fs::path> extra_dirs);

// Appends every *.desktop file below `dir`, following links to directories
// but never into a directory that is its own ancestor, nor deeper than a
// real installation goes.
void collect_files(const fs::path& dir, std::vector<fs::path>& out);

// The entry of a file, also refused when its TryExec program is not installed.
std::optional<DesktopEntry> parse_entry(const fs::path& file);

// The whole scan: the non-empty buckets in menu order. Progress lines go to
// `verbose` when it is given.
std::vector<Bucket> scan(std::span<const fs::path> extra_dirs, std::ostream* verbose);

// The path of a PNG for an Icon value, or nothing.
std::optional<fs::path> resolve_icon(std::string_view icon);

// The icon look-ups of one run: entries share icon names, so each name is
// looked up once, and the hicolor directories are found once.
class IconCache {
public:
    std::optional<fs::path> resolve(std::string_view icon);

private:
    std::optional<std::vector<fs::path>> hicolor_;  // the bases' hicolor directories that exist
    std::unordered_map<std::string, std::optional<fs::path>> found_;
};

}  // namespace desktop
}  // namespace halvane::menugen
