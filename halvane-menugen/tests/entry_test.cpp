/*
 * Checks how desktop::parse_entry_text reads a desktop file into a DesktopEntry and when it
 * refuses one. It also covers is_field_code, which recognises Exec placeholders, and
 * clean_command, which unquotes an Exec value and rewrites it for the shell or refuses it. The
 * parse helper puts a minimal entry in front of each body, so cases only add or override keys.
 */
#include <gtest/gtest.h>

#include "desktop.h"

using namespace halvane::menugen;

namespace {

// A repeated key replaces the earlier value, so a body's Name= or Type= overrides this prefix.
std::optional<DesktopEntry> parse(std::string body) {
    return desktop::parse_entry_text("[Desktop Entry]\nType=Application\nName=App\n" + body);
}

}  // namespace

// A field code is a whole word made of "%" and one listed letter. "%%", unknown letters, longer
// words and codes inside a word do not count.
TEST(MenugenEntry, FieldCodes) {
    for (const char* w : {"%f", "%F", "%u", "%U", "%d", "%D", "%n", "%N", "%i", "%c", "%k", "%v", "%m"})
        EXPECT_TRUE(desktop::is_field_code(w)) << w;
    for (const char* w : {"%%", "%x", "%", "%ff", "--file=%f", "f"}) EXPECT_FALSE(desktop::is_field_code(w)) << w;
}

// The header ends in CRLF and is still accepted. Lines before the group, other groups and lines
// without "=" are skipped, and spaces around keys and values are trimmed. The localised Name[de]
// is ignored. The control characters in Name and the trailing one in Comment are removed. In Exec,
// lone field codes are dropped and runs of spaces are collapsed, but the spacing inside quotes is
// kept. Categories are split on ";", trimmed, and empty parts are dropped. "True" counts as true.
TEST(MenugenEntry, ReadsTheEntryGroupOnly) {
    const auto e = desktop::parse_entry_text(
        "Name=Before\n"
        "# comment\n"
        "[Other]\n"
        "[Desktop Entry]\r\n"
        "  Type = Application  \n"
        "Name=Fire\x01" "fox\n"
        "Name[de]=Feuerfuchs\n"
        "GenericName=Web Browser\n"
        "Comment=Browse\\sthe web\u0085\n"
        "Exec=firefox   --file=%f %u  \"a  b\"\n"
        "Icon=firefox.png\n"
        "Categories= Network ;WebBrowser;;\n"
        "Terminal=True\n"
        "no equals sign\n"
        "[Desktop Action new]\n"
        "Name=New Window\n"
        "Exec=rm -rf /\n");
    ASSERT_TRUE(e);
    EXPECT_EQ(e->name, "Firefox");
    EXPECT_EQ(e->generic_name, "Web Browser");
    EXPECT_EQ(e->comment, "Browse\\sthe web");  // escapes stay as written
    EXPECT_EQ(e->exec, "firefox --file=%f \"a  b\"");
    EXPECT_EQ(e->icon, "firefox.png");
    EXPECT_EQ(e->categories, (std::vector<std::string>{"Network", "WebBrowser"}));
    EXPECT_TRUE(e->terminal);
}

// An entry is refused when its name is empty, when its Type is not exactly "Application" (case
// matters), when NoDisplay or Hidden is true in any case, when Exec is missing, is only a field
// code or fails the command filter, and when the file is not UTF-8. "1" does not count as true for
// Hidden, and the same holds for Terminal below.
TEST(MenugenEntry, Refusals) {
    const std::pair<std::string, bool> cases[] = {
        {"Exec=app\n", true},
        {"Exec=app\nName=\n", false},
        {"Exec=app\nType=Link\n", false},
        {"Exec=app\nType=application\n", false},
        {"Exec=app\nNoDisplay=TRUE\n", false},
        {"Exec=app\nHidden=true\n", false},
        {"Exec=app\nHidden=1\n", true},
        {"Exec=%U\n", false},
        {"", false},
        {"Exec=app | tee x\n", false},
        {"Exec=app\n\xff\n", false},  // not UTF-8
    };
    for (const auto& [body, accepted] : cases) EXPECT_EQ(parse(body).has_value(), accepted) << body;
    EXPECT_FALSE(parse("Exec=app\nTerminal=1\n")->terminal);
    EXPECT_FALSE(desktop::parse_entry_text("Type=Application\nName=App\nExec=app\n"));  // no group
    const auto last = desktop::parse_entry_text("[Desktop Entry]\nType=Application\nName=A\nName=B\nExec=b");
    ASSERT_TRUE(last);
    EXPECT_EQ(last->name, "B");  // a repeated key replaces, and a last line without "\n" counts
}

// OnlyShowIn and NotShowIn are compared with "Halvane" without regard to case. NotShowIn wins when
// both name it.
TEST(MenugenEntry, ShownOnThisDesktopOnly) {
    const std::pair<std::string, bool> cases[] = {
        {"OnlyShowIn=MATE;\n", false},
        {"OnlyShowIn=GNOME;Unity;\n", false},
        {"OnlyShowIn=\n", false},  // present: shown nowhere it does not name
        {"OnlyShowIn=GNOME;Halvane;\n", true},
        {"OnlyShowIn=halvane\n", true},
        {"NotShowIn=Halvane;\n", false},
        {"NotShowIn=KDE;XFCE;\n", true},
        {"OnlyShowIn=Halvane;\nNotShowIn=HALVANE;\n", false},
        {"[Desktop Action x]\nOnlyShowIn=MATE;\n", true},  // another group's key
    };
    for (const auto& [body, shown] : cases) EXPECT_EQ(parse("Exec=app\n" + body).has_value(), shown) << body;
    // TryExec is kept as written.
    EXPECT_EQ(parse("Exec=app\nTryExec=/opt/app/bin/app\n")->try_exec, "/opt/app/bin/app");
}

// Exec values as the desktop-entry rules quote them, written back for the
// shell; the filter judges the unquoted words.
TEST(MenugenEntry, QuotedExecArguments) {
    // Each row gives an Exec value and the shell command expected from it, or nullopt when it is
    // refused. Words are unquoted by the desktop-entry rules, field codes are dropped, and "%%"
    // becomes "%". Words holding spaces or characters the shell acts on are written back inside
    // double quotes.
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {R"("/usr/bin/xterm" -e top)", "/usr/bin/xterm -e top"},
        {R"("/opt/My Apps/run  me" --x %U)", R"("/opt/My Apps/run  me" --x)"},
        {R"(env WINEPREFIX="/home/u/.wine" wine x.exe)", "env WINEPREFIX=/home/u/.wine wine x.exe"},
        {R"(sh -c "echo \"hi\"")", R"(sh -c "echo \"hi\"")"},
        {R"(app "a\\\\b" "cost \\$5")", R"(app "a\\b" "cost \$5")"},
        {R"(app "" "%f" x"y z")", R"(app "" %f "xy z")"},
        {"app   --file=%f a+b", "app --file=%f a+b"},  // unquoted words as written
        {"app 100%% %%f %%%%", "app 100% %f %%"},  // "%%" is one "%"
        {R"(app "50%% off")", R"(app "50% off")"},
        {"app [ab] {x} !", R"(app "[ab]" "{x}" "!")"},  // quoted for the shell: no glob, no history
        // Characters the shell acts on outside quotes: the words run would not be the words judged.
        {"app 'a  b'", std::nullopt},
        {"r${NOPE}m -rf dir", std::nullopt},
        {"r''m -rf dir", std::nullopt},
        {R"(r\m -rf dir)", std::nullopt},
        {"r? -rf dir", std::nullopt},
        {"app > out.txt", std::nullopt},
        {"app ~/x", std::nullopt},
        {"app #x", std::nullopt},
        {R"(app "never closed)", std::nullopt},
        {R"("/opt/My Apps/../x")", std::nullopt},  // the whole program word
        {R"("./run")", std::nullopt},
        {R"(xterm -e "rm -rf ~")", std::nullopt},  // the words inside the quotes
        {R"(app "a|b")", std::nullopt},
        {R"(app "\\`id\\`")", std::nullopt},  // escaped for the quotes, still a backquote
        {"app \"$(id)\"", std::nullopt},
        {R"(env "A=1")", std::nullopt},
        {R"("" %U)", std::nullopt},
    };
    for (const auto& [exec, command] : cases) EXPECT_EQ(desktop::clean_command(exec), command) << exec;
    // parse_entry_text runs Exec through the same rewriting, so the field code is gone and the
    // needless quotes too.
    EXPECT_EQ(parse(R"(Exec="/usr/bin/xterm" -e top %u)" "\n")->exec, "/usr/bin/xterm -e top");
}
