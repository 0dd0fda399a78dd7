/*
 * Checks how desktop entries are sorted into labelled buckets and how those buckets become the
 * TOML menu. category_of picks a label from an entry's Categories list, and new_buckets returns
 * one empty bucket per label. file_entry adds an entry to its bucket, and clean_buckets must run
 * before anything is compared, since it sorts, removes duplicates and drops empty buckets.
 * emit::item_label builds one item's text, and emit::menu_toml writes the whole document: the
 * header, the terminal and editor items, then one [[menu]] table per bucket.
 */
#include <gtest/gtest.h>

#include "categories.h"
#include "emit.h"

using namespace halvane::menugen;

namespace {

// Sets only name, exec and categories. Every other field keeps its default, and exec defaults to
// "app", so entries given only a name differ by name alone.
DesktopEntry entry(std::string name, std::string exec = "app", std::vector<std::string> categories = {}) {
    DesktopEntry e;
    e.name = std::move(name);
    e.exec = std::move(exec);
    e.categories = std::move(categories);
    return e;
}

// Joins name and exec with "|", so two entries with the same name but different commands stay
// apart in the expected lists.
std::vector<std::string> names(const Bucket& b) {
    std::vector<std::string> out;
    for (const auto& e : b.entries) out.push_back(e.name + "|" + e.exec);
    return out;
}

}  // namespace

TEST(MenugenCategories, TheEntryOrderComesFirst) {
    using C = std::vector<std::string>;
    // The first two rows hold the same two categories in opposite order and get different labels,
    // so the entry's own order decides and the first category that has a label wins. "GTK" has no
    // label and is passed over. The lower-case "utility" falls to "Other", so matching is
    // case-sensitive, and an empty list gives "Other" too.
    const std::pair<C, std::string_view> cases[] = {
        {{"System", "TerminalEmulator"}, "System"},
        {{"TerminalEmulator", "System"}, "Terminals"},
        {{"AudioVideo", "Player"}, "Video"},
        {{"Player"}, "Audio"},
        {{"GTK", "Utility"}, "Utilities"},
        {{"TextEditor"}, "Development"},
        {{"FileManager"}, "File Managers"},
        {{"utility"}, "Other"},
        {{}, "Other"},
    };
    for (const auto& [categories, label] : cases) EXPECT_EQ(category_of(categories), label);
    // CATEGORIES has 16 rows while new_buckets returns 17: one bucket per row in table order, then
    // a final "Other" bucket.
    ASSERT_EQ(CATEGORIES.size(), 16u);
    const auto buckets = new_buckets();
    ASSERT_EQ(buckets.size(), 17u);
    EXPECT_EQ(buckets.front().label, "Terminals");
    EXPECT_EQ(buckets[15].label, "Utilities");
    EXPECT_EQ(buckets.back().label, "Other");
}

TEST(MenugenCategories, OrderAndDuplicates) {
    auto buckets = new_buckets();
    // After a stable sort on lower-cased names, the gimp group is GIMP|gimp, gimp|gimp,
    // Gimp|gimp-2, GIMP|gimp. Only gimp|gimp matches its neighbour and is dropped. The second
    // GIMP|gimp follows Gimp|gimp-2 and stays, and likewise b|1, B|2, b|1 all stay. "Ärger" sorts
    // after every ASCII name.
    for (auto e : {entry("cherry"), entry("Ärger"), entry("Banana"), entry("apple"), entry("GIMP", "gimp"),
                   entry("gimp", "gimp"), entry("Gimp", "gimp-2"), entry("GIMP", "gimp"), entry("b", "1"),
                   entry("B", "2"), entry("b", "1")})
        file_entry(buckets, e);
    file_entry(buckets, entry("Term", "xterm", {"TerminalEmulator"}));
    // clean_buckets removes the 15 empty buckets, so only Terminals and Other remain, still in
    // table order.
    clean_buckets(buckets);
    ASSERT_EQ(buckets.size(), 2u);
    EXPECT_EQ(buckets[0].label, "Terminals");
    EXPECT_EQ(buckets[1].label, "Other");
    // Stable within equal lower-cased names; only neighbours are compared.
    EXPECT_EQ(names(buckets[1]), (std::vector<std::string>{"apple|app", "b|1", "B|2", "b|1", "Banana|app",
                                                          "cherry|app", "GIMP|gimp", "Gimp|gimp-2",
                                                          "GIMP|gimp", "Ärger|app"}));
}

TEST(MenugenCategories, Labels) {
    auto e = entry("Firefox");
    e.generic_name = "Web Browser";
    // With descriptions on, the generic name is lower-cased and added after an em dash. With them
    // off, only the name is shown.
    EXPECT_EQ(emit::item_label(e, true), "Firefox — web browser");
    EXPECT_EQ(emit::item_label(e, false), "Firefox");
    // Once a comment is set, it is used instead of the generic name. Because it equals the name,
    // it is left out, and the generic name does not come back as a fallback.
    e.comment = "Calculator";
    e.name = "Calculator";
    EXPECT_EQ(emit::item_label(e, true), "Calculator");
    e.name = "Calc";  // the description holds the name
    EXPECT_EQ(emit::item_label(e, true), "Calc");
    e.name = "XTerm";
    e.comment = "standard terminal emulator for the X window system";  // 50 characters: whole
    EXPECT_EQ(emit::item_label(e, true), "XTerm — standard terminal emulator for the x window system");
    // Descriptions are limited to 50 characters. At 51 they are cut to 47 characters plus "...",
    // so 47 + 3 fills the same 50.
    e.comment = "Standard Terminal Emulator For The X Window System!";  // 51: cut
    EXPECT_EQ(emit::item_label(e, true), "XTerm — standard terminal emulator for the x window sys...");
    // 48 ASCII letters plus three umlauts make 51 characters and are cut. One letter fewer makes
    // exactly 50 and stays whole, with the umlauts lower-cased as well.
    e.comment = std::string(48, 'A') + "ÄÖÜ";  // characters, not bytes
    EXPECT_EQ(emit::item_label(e, true), "XTerm — " + std::string(47, 'a') + "...");
    e.comment = std::string(47, 'A') + "ÄÖÜ";
    EXPECT_EQ(emit::item_label(e, true), "XTerm — " + std::string(47, 'a') + "äöü");
    e.name = "ΟΔΟΣ";
    e.comment = "Οδος Κεντρικη";
    EXPECT_EQ(emit::item_label(e, true), "ΟΔΟΣ");  // "οδος" with a final sigma
}

TEST(MenugenEmit, NoApplications) {
    // With no buckets, the document is only the header plus the terminal and editor items. Their
    // labels use the program names passed in ("xterm", "vim"), while the editor item runs the
    // wrapped command.
    const std::string doc = emit::menu_toml({}, "xterm", "xterm -e vim", "vim", true, nullptr);
    EXPECT_EQ(doc, std::string(emit::HEADER) +
                       "\n"
                       "[[menu]]\n"
                       "label = \"Terminal - xterm\"\n"
                       "command = \"xterm\"\n"
                       "\n"
                       "[[menu]]\n"
                       "label = \"Editor - vim\"\n"
                       "command = \"xterm -e vim\"\n");
}

TEST(MenugenEmit, CategoriesItemsAndIcons) {
    auto buckets = new_buckets();
    // The quotes in the name must come out backslash-escaped in TOML. Because terminal is set, the
    // command becomes the terminal command, " -e " and exec.
    auto shell = entry("Shell \"1\"", "sh", {"System"});
    shell.terminal = true;
    shell.icon = "shell";
    auto top = entry("Top", "top", {"System"});
    top.comment = "Processes";
    top.icon = "missing";
    file_entry(buckets, shell);
    file_entry(buckets, top);
    file_entry(buckets, entry("Calc", "calc", {"Utility"}));
    clean_buckets(buckets);
    // The icon resolver maps an icon name to a path, or to nullopt when none is found. Calc has no
    // icon, so it gets no icon line either.
    auto icons = [](std::string_view name) -> std::optional<std::filesystem::path> {
        if (name == "shell") return "/icons/shell.png";
        if (name == "missing") return std::filesystem::path("/icons/\xff.png");  // not text: left out
        return std::nullopt;
    };
    const std::string tail =
        "[[menu]]\n"
        "label = \"System\"\n"
        "\n"
        "[[menu.submenu]]\n"
        "label = \"Shell \\\"1\\\"\"\n"
        "command = \"/usr/bin/kitty --x -e sh\"\n"
        "icon = \"/icons/shell.png\"\n"
        "\n"
        "[[menu.submenu]]\n"
        "label = \"Top — processes\"\n"
        "command = \"top\"\n"
        "\n"
        "[[menu]]\n"
        "label = \"Utilities\"\n"
        "\n"
        "[[menu.submenu]]\n"
        "label = \"Calc\"\n"
        "command = \"calc\"\n";
    // The terminal item's label uses the program name of "/usr/bin/kitty --x", while its command
    // keeps the full text with arguments.
    const std::string head = std::string(emit::HEADER) +
                             "\n"
                             "[[menu]]\n"
                             "label = \"Terminal - kitty\"\n"
                             "command = \"/usr/bin/kitty --x\"\n"
                             "\n"
                             "[[menu]]\n"
                             "label = \"Editor - gedit\"\n"
                             "command = \"gedit\"\n"
                             "\n";
    EXPECT_EQ(emit::menu_toml(buckets, "/usr/bin/kitty --x", "gedit", "gedit", true, icons), head + tail);
    // With icons off and no resolver, no icon line is written. With descriptions off, Top's
    // comment is dropped from its label.
    const std::string plain = emit::menu_toml(buckets, "/usr/bin/kitty --x", "gedit", "gedit", false, nullptr);
    EXPECT_EQ(plain.find("icon"), std::string::npos);
    EXPECT_NE(plain.find("label = \"Top\"\n"), std::string::npos);
}
