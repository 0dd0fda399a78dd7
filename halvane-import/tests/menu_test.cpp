/*
 * Tests that flattening a Fluxbox-style menu produces entries and report notes. Each test feeds
 * menu text through the local flatten helper and compares the entries and the skipped notes. Each
 * entry's label is its submenu labels joined by " › " before its own label. The icon test sets
 * HOME to a temporary directory, so that a leading "~/" resolves there, and puts HOME back after
 * its loop. The encoding test first passes raw bytes through menu::decode_menu and then flattens
 * the decoded text.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include "menu.h"
#include "support.h"

using namespace halvane::import;

namespace {

// What one flattening yields: the entries written into the config and the report's skipped notes,
// in their stored order.
struct Flat {
    std::vector<MenuEntry> entries;
    std::vector<std::string> skipped;
};

// Flattens into a fresh config and report, so no test sees another call's output.
Flat flatten(std::string_view text) {
    ImportedConfig config;
    ConversionReport report;
    const size_t n = menu::flatten_menu(text, config, report);
    // The count that flatten_menu returns must equal the number of entries it appended.
    EXPECT_EQ(n, config.menu_entries.size());
    return {config.menu_entries, report.skipped};
}

}  // namespace

// [begin] adds no breadcrumb, and the braces after a submenu's label are ignored. [separator],
// [nop] and [encoding] leave no note. [exit] and [restart] are each counted and reported.
TEST(ImportMenu, BreadcrumbsAndDroppedTags) {
    auto f = flatten(
        "[begin] (Fluxbox)\n"
        "[exec] (xterm) {xterm}\n"
        "[submenu] (Apps)\n"
        "  [exec] (Firefox) {firefox}\n"
        "  [submenu] (Editors) {ignored}\n"
        "    [exec] (Emacs) {emacs} <icon.xpm>\n"
        "  [end]\n"
        "[end]\n"
        "[separator]\n"
        "[nop] (--)\n"
        "[encoding] {UTF-8}\n"
        "[restart] (Restart)\n"
        "[exit] (Exit)\n"
        "[end]\n");
    EXPECT_EQ(f.entries, (std::vector<MenuEntry>{{"xterm", "xterm"},
                                                 {"Apps › Firefox", "firefox"},
                                                 {"Apps › Editors › Emacs", "emacs"}}));
    // The icon note comes before the dropped-tag counts, and those counts are sorted by tag name.
    EXPECT_EQ(f.skipped, (std::vector<std::string>{"menu: `Apps › Editors › Emacs` — icon 'icon.xpm' is not a full "
                                                   "path; the entry has no icon",
                                                   "menu: 1 [exit] item(s) dropped (no flat-menu equivalent)",
                                                   "menu: 1 [restart] item(s) dropped (no flat-menu equivalent)"}));
}

// An icon the window manager can draw, a PNG file, goes with its entry; any
// other is named.
TEST(ImportMenu, Icons) {
    using namespace halvane::import::testing;
    // The PNG test files live in a temporary directory.
    TempDir home;
    write_file(home / "icons/gimp.png", "\x89PNG\r\n\x1a\n and the rest");
    write_file(home / "icons/old.xpm", "/* XPM */\nstatic char *old[] = {};\n");
    // The name ends in .png but the bytes are not PNG, so the file's content decides, not its
    // extension.
    write_file(home / "icons/named.png", "/* XPM */\n");
    // Only the header counts: 2000x2000 and 1024x1024.
    const std::string header = std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
    write_file(home / "icons/huge.png", header + std::string("\0\0\x07\xd0\0\0\x07\xd0", 8));
    write_file(home / "icons/large.png", header + std::string("\0\0\x04\0\0\0\x04\0", 8));
    const std::string dir = (home / "icons").string();
    // Neither may hold the import up: no one writes to the FIFO.
    ASSERT_EQ(::mkfifo((home / "icons/pipe.png").c_str(), 0600), 0);
    // A symlink to a valid PNG is kept under the link's own path, as the case list expects.
    fs::create_symlink(home / "icons/gimp.png", home / "icons/link.png");
    struct Case {
        std::string icon;                // between < and >
        std::optional<std::string> kept;
        std::string why;                 // when not kept
    };
    // An empty icon between < and > adds no note and no icon. A relative path is rejected before
    // any file lookup. The large.png case shows the pixel limit falls somewhere between the two
    // header sizes.
    const Case cases[] = {
        {dir + "/gimp.png", dir + "/gimp.png", ""},
        {"~/icons/gimp.png", dir + "/gimp.png", ""},
        {"", std::nullopt, ""},
        {dir + "/old.xpm", std::nullopt, "is not a PNG image (Halvane draws PNG icons only)"},
        {dir + "/named.png", std::nullopt, "is not a PNG image (Halvane draws PNG icons only)"},
        {dir + "/gone.png", std::nullopt, "not found"},
        {dir, std::nullopt, "cannot be read (Is a directory)"},
        {dir + "/pipe.png", std::nullopt, "cannot be read (not a regular file)"},
        {"/dev/zero", std::nullopt, "cannot be read (not a regular file)"},
        {dir + "/link.png", dir + "/link.png", ""},
        {dir + "/huge.png", std::nullopt, "is 2000x2000, more pixels than Halvane draws"},
        {dir + "/large.png", dir + "/large.png", ""},
        {"gimp.png", std::nullopt, "is not a full path"},
        {dir + "/gimp.png" + std::string(1, '\0') + "x", std::nullopt, "not found"},
    };
    // The value is copied before it is overwritten, because getenv's pointer may not survive
    // setenv.
    const char* old_home = std::getenv("HOME");
    const std::string saved = old_home ? old_home : "";
    ::setenv("HOME", home.path().c_str(), 1);
    for (const Case& c : cases) {
        // Each icon is tried on an exec inside a submenu, so the breadcrumb shows up in the
        // expected note.
        auto f = flatten("[submenu] (Graphics)\n[exec] (GIMP) {gimp} <" + c.icon + ">\n[end]\n");
        ASSERT_EQ(f.entries.size(), 1u) << c.icon;
        EXPECT_EQ(f.entries[0], (MenuEntry{"Graphics › GIMP", "gimp", c.kept})) << c.icon;
        // A kept icon must produce no note at all. A rejected one must produce exactly one note,
        // quoting the icon text as written.
        if (c.why.empty()) EXPECT_TRUE(f.skipped.empty()) << c.icon;
        else
            EXPECT_EQ(f.skipped, std::vector<std::string>{"menu: `Graphics › GIMP` — icon '" + c.icon + "' " + c.why +
                                                          "; the entry has no icon"});
    }
    // HOME is put back, or removed if it was unset, before the checks below that need no home
    // directory.
    if (old_home) ::setenv("HOME", saved.c_str(), 1);
    else ::unsetenv("HOME");
    // A submenu has no row of its own to show an icon on.
    EXPECT_EQ(flatten("[submenu] (Graphics) {Pictures} <" + dir + "/gimp.png>\n[exec] (GIMP) {gimp}\n[end]\n").skipped,
              std::vector<std::string>{"menu: `Graphics` — icon '" + dir + "/gimp.png' of a submenu left out (the "
                                       "menu is flattened: no row stands for the submenu)"});
    // The icon follows the label and the command, whatever they hold.
    EXPECT_EQ(flatten("[exec] (a <b>) {echo <c>} <" + dir + "/gimp.png>").entries,
              (std::vector<MenuEntry>{{"a <b>", "echo <c>", dir + "/gimp.png"}}));
}

// Every case must flatten with no notes. A line with no command, an unterminated tag or text
// before the tag gives no entry. A stray [end] at the top level is ignored. A nested [begin] opens
// no level, so its [end] closes the enclosing submenu.
TEST(ImportMenu, Lines) {
    const std::pair<const char*, std::vector<MenuEntry>> cases[] = {
        {"[ Exec ] (A) {a}", {{"A", "a"}}},
        {"[exec] {xterm} (Terminal)", {{"Terminal", "xterm"}}},
        {"[exec] (Terminal)", {}},
        {"[exec] (Terminal) {  }", {}},
        {"[exec] () {xterm}", {{"", "xterm"}}},
        {"[submenu] {Title}\n[exec] (A) {a}", {{" › A", "a"}}},
        {"[exec (A) {a}", {}},
        {"  x [exec] (A) {a}", {}},
        {"[submenu] (S)\n[begin] (B)\n[end]\n[exec] (A) {a}", {{"A", "a"}}},
        {"[end]\n[end]\n[exec] (A) { a  b }", {{"A", "a  b"}}},
        // In a label a backslash escapes the next character; in a command it
        // escapes only the closing brace and is otherwise the shell's.
        {R"([exec] (Xclock (analog\)) {xclock -analog})", {{"Xclock (analog)", "xclock -analog"}}},
        {R"([exec] (a\\b) {echo \{x\} done})", {{R"(a\b)", R"(echo \{x} done)"}}},
        {R"([exec] {run \(x\)} (Label))", {{"Label", R"(run \(x\))"}}},
        {R"([exec] (Two) {printf "line1\nline2\n"})", {{"Two", R"(printf "line1\nline2\n")"}}},
        {R"([exec] (Text) {grep '\.txt$' list})", {{"Text", R"(grep '\.txt$' list)"}}},
        {R"([exec] (Brace) {echo a\}b})", {{"Brace", "echo a}b"}}},
        {R"([exec] (Ends) {echo \\})", {}},
        {R"([exec] (\ padded\ ) {a})", {{" padded ", "a"}}},
        {R"([exec] (open\) {a})", {}},
        // Braces inside the label are the label's; the command is the group after it.
        {"[exec] (Emacs {daemon}) {emacsclient -c}", {{"Emacs {daemon}", "emacsclient -c"}}},
        {"[exec] (Emacs {daemon})", {}},
        {"[exec] {sh -c 'xmessage (hi)'} (Hello)", {{"Hello", "sh -c 'xmessage (hi)'"}}},
        {R"([submenu] (Games \(old\)))"
         "\n[exec] (A) {a}",
         {{"Games (old) › A", "a"}}},
    };
    for (const auto& [text, want] : cases) {
        auto f = flatten(text);
        EXPECT_EQ(f.entries, want) << text;
        EXPECT_TRUE(f.skipped.empty()) << text;
    }
}

// Tag names are lowercased before counting, so [Workspaces] is reported as [workspaces]. Repeated
// tags are merged into one count, and the empty tag [] sorts first.
TEST(ImportMenu, DroppedTagsInByteOrder) {
    auto f = flatten("[include] (a)\n[config] (b)\n[include] (c)\n[]\n[Workspaces] (w)");
    EXPECT_EQ(f.skipped, (std::vector<std::string>{"menu: 1 [] item(s) dropped (no flat-menu equivalent)",
                                                   "menu: 1 [config] item(s) dropped (no flat-menu equivalent)",
                                                   "menu: 2 [include] item(s) dropped (no flat-menu equivalent)",
                                                   "menu: 1 [workspaces] item(s) dropped (no flat-menu equivalent)"}));
    EXPECT_TRUE(f.entries.empty());
}

// A menu whose blocks name their own encoding, as Fluxbox reads it.
TEST(ImportMenu, EncodingBlocks) {
    // latin1 is the flag decode_menu sets on the InputText it returns. notes are the report notes
    // from decoding, kept apart from the flattening notes.
    struct Case {
        std::string bytes;
        std::vector<MenuEntry> entries;
        bool latin1;
        std::vector<std::string> notes;
    };
    // An [encoding] block may switch the decoding to Latin-1 or UTF-8 and lasts until
    // [endencoding] or the end of the text. The encoding name is matched regardless of case. Bytes
    // that are not valid UTF-8 outside any block set the latin1 flag. An unsupported encoding gets
    // one note per block, even an empty block, and its name is quoted as written. A leading
    // byte-order mark is dropped.
    const Case cases[] = {
        {"[begin] (Men\u00fc)\n[exec] (Caf\u00e9) {cafe}\n"
         "[encoding] {ISO-8859-1}\n[exec] (Caf\xe9 old) {old}\n[endencoding]\n"
         "[exec] (Th\u00e9) {tea}\n[end]\n",
         {{"Caf\u00e9", "cafe"}, {"Caf\u00e9 old", "old"}, {"Th\u00e9", "tea"}}, false, {}},
        {"[exec] (Caf\xe9) {a}\n[encoding] {utf-8}\n[exec] (Caf\u00e9) {b}\n[endencoding]\n[exec] (\xe9) {c}\n",
         {{"Caf\u00e9", "a"}, {"Caf\u00e9", "b"}, {"\u00e9", "c"}}, true, {}},
        {"[encoding] {Latin1}\r\n[exec] (\xe9) {a}\r\n", {{"\u00e9", "a"}}, false, {}},
        {"[encoding] {KOI8-R}\n[exec] (\xe9) {a}\n[endencoding]\n[encoding] {koi8-r}\n[endencoding]\n",
         {{"\u00e9", "a"}},
         false,
         {"menu: encoding 'KOI8-R' not supported (only UTF-8 and ISO-8859-1) — its block was read as Latin-1",
          "menu: encoding 'koi8-r' not supported (only UTF-8 and ISO-8859-1) — its block was read as Latin-1"}},
        {"\xEF\xBB\xBF[exec] (A) {a}\n", {{"A", "a"}}, false, {}},
    };
    for (const Case& c : cases) {
        ConversionReport report;
        const InputText text = menu::decode_menu(c.bytes, report);
        EXPECT_EQ(text.latin1, c.latin1) << c.bytes;
        EXPECT_EQ(report.notes, c.notes) << c.bytes;
        // The decoded text must flatten with no notes, so all encoding problems appear only in
        // report.notes.
        auto f = flatten(text.text);
        EXPECT_EQ(f.entries, c.entries) << c.bytes;
        EXPECT_TRUE(f.skipped.empty()) << c.bytes;
    }
}
