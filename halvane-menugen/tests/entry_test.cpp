#include <gtest/gtest.h>

#include "desktop.h"

using namespace halvane::menugen;

namespace {

std::optional<DesktopEntry> parse(std::string body) {
    return desktop::parse_entry_text("[Desktop Entry]\nType=Application\nName=App\n" + body);
}

}  // namespace

TEST(MenugenEntry, FieldCodes) {
    for (const char* w : {"%f", "%F", "%u", "%U", "%d", "%D", "%n", "%N", "%i", "%c", "%k", "%v", "%m"})
        EXPECT_TRUE(desktop::is_field_code(w)) << w;
    for (const char* w : {"%%", "%x", "%", "%ff", "--file=%f", "f"}) EXPECT_FALSE(desktop::is_field_code(w)) << w;
}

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
        "Exec=firefox   --file=%f %u  'a  b'\n"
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
    EXPECT_EQ(e->exec, "firefox --file=%f 'a b'");
    EXPECT_EQ(e->icon, "firefox.png");
    EXPECT_EQ(e->categories, (std::vector<std::string>{"Network", "WebBrowser"}));
    EXPECT_TRUE(e->terminal);
}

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
