/*
 * Tests the tomlw writer against exact expected text. The tests cover how single values and keys
 * are formatted, whether a rendered document reads back unchanged through the toml++ parser, and
 * how render orders and spaces root keys, headers, arrays of tables, implicit tables and comments.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include <toml++/toml.h>

#include "tomlwriter/tomlwriter.h"

using namespace halvane;
using tomlw::Table;
using tomlw::Value;

TEST(TomlWriterValues, Table) {
    struct Case {
        Value value;
        std::string_view want;
    };
    const Case cases[] = {
        {Value("plain"), R"("plain")"},
        {Value("a \"q\" \\ b"), R"("a \"q\" \\ b")"},
        {Value("tab\tnl\ncr\rbs\bff\f"), R"("tab\tnl\ncr\rbs\bff\f")"},
        {Value(std::string("nul\0x\x1f\x7f", 7)), R"("nul\u0000x\u001F\u007F")"},
        {Value("ünïcode › ok"), R"("ünïcode › ok")"},
        {Value("bad \xff byte"), "\"bad \xEF\xBF\xBD byte\""},
        {Value(0), "0"},
        {Value(int16_t{-10}), "-10"},
        {Value(uint16_t{65535}), "65535"},
        {Value(std::numeric_limits<uint64_t>::max()), "9223372036854775807"},
        {Value(9.3f), "9.300000190734863"},
        {Value(10.0f), "10.0"},
        {Value(0.1), "0.1"},
        {Value(-0.0), "-0.0"},
        {Value(1e16), "1e+16"},
        {Value(1e-5), "1e-05"},
        {Value(std::nan("")), "nan"},
        {Value(-INFINITY), "-inf"},
        {Value(true), "true"},
        {Value(false), "false"},
        {Value::strings({}), "[]"},
        {Value::strings({"a", "b\"c"}), R"(["a", "b\"c"])"},
        {Value(Value::Array{Value(1), Value(2.5)}), "[1, 2.5]"},
    };
    for (const auto& c : cases) EXPECT_EQ(tomlw::value_text(c.value), c.want);
}

// Only ASCII letters, digits, '_' and '-' stay bare; '+', '.', an empty key and non-ASCII bytes
// force quoting.
TEST(TomlWriterValues, KeysAreBareOnlyWhenTheyMayBe) {
    EXPECT_EQ(tomlw::key_text("border-width"), "border-width");
    EXPECT_EQ(tomlw::key_text("F1"), "F1");
    EXPECT_EQ(tomlw::key_text("under_score"), "under_score");
    EXPECT_EQ(tomlw::key_text("Super+Return"), R"("Super+Return")");
    EXPECT_EQ(tomlw::key_text("a.b"), R"("a.b")");
    EXPECT_EQ(tomlw::key_text(""), R"("")");
    EXPECT_EQ(tomlw::key_text("ключ"), R"("ключ")");
}

// Whatever goes in reads back the same through a real TOML reader.
TEST(TomlWriterValues, RoundTrip) {
    const std::string texts[] = {"", "\"'\\", std::string("\0\x01\x1b\x7f", 4), "line\nline", "€ › ✓", "a\u2028b"};
    // Exact equality checks that the shortest to_chars form reads back bit for bit. This includes
    // the smallest denormal and whole numbers that gain ".0".
    const double floats[] = {9.300000190734863, 0.1, 1e300, 5e-324, -2.5, 1e16, 123456789.0};
    Table doc;
    for (size_t i = 0; i < std::size(texts); ++i) doc.set("s" + std::to_string(i), Value(texts[i]));
    for (size_t i = 0; i < std::size(floats); ++i) doc.set("f" + std::to_string(i), Value(floats[i]));
    // The space in "odd keys" makes the header quoted, and the empty key and "a.b" must be quoted
    // inside it.
    doc.table("odd keys").set("Super+Shift+Return", Value("x")).set("", Value(1)).set("a.b", Value(2));
    const std::string text = tomlw::render(doc);
    toml::table parsed;
    // Stops the test if parsing throws, and prints the rendered text.
    ASSERT_NO_THROW(parsed = toml::parse(text)) << text;
    for (size_t i = 0; i < std::size(texts); ++i)
        EXPECT_EQ(parsed["s" + std::to_string(i)].value<std::string>(), texts[i]);
    for (size_t i = 0; i < std::size(floats); ++i)
        EXPECT_EQ(parsed["f" + std::to_string(i)].value<double>(), floats[i]);
    EXPECT_EQ(parsed["odd keys"]["Super+Shift+Return"].value<std::string>(), "x");
    EXPECT_EQ(parsed["odd keys"][""].value<int64_t>(), 1);
    EXPECT_EQ(parsed["odd keys"]["a.b"].value<int64_t>(), 2);
}

TEST(TomlWriterLayout, RootKeysFirstThenTablesDepthFirstWithComments) {
    Table doc;
    Table tb;
    tb.set("height", Value(20)).set("font-size", Value(9.3f)).set("left", Value::strings({"menu"}));
    // buttons has only sub-tables, so no [titlebar.buttons] header appears.
    Table& buttons = tb.table("buttons").implicit();
    buttons.table("close").set("image", Value("/s/close.png"));
    buttons.table("menu").set("image", Value("/s/menu.png")).set("pressed", Value("/s/p.png"));
    // insert returns the stored copy, so comment() decorates the table inside doc, not the
    // moved-from tb.
    doc.insert("titlebar", std::move(tb)).comment("# Title bar.\n# Second line.");
    doc.table("snap").set("distance", Value(10));
    doc.set("focus", Value("sloppy"));  // added late, still written first
    doc.push("slit").set("edge", Value("bottom")).set("size", Value(64)).comment("# Slit.");
    doc.table("keys").set("Super+Return", Value("spawn:xterm")).set("F1", Value("a"));
    // set on an existing key keeps its position, so "Super+Return" stays ahead of F1.
    doc.table("keys").set("Super+Return", Value("close"));  // replaced in place
    doc.push("window-rule").set("class", Value("A")).comment("# Rules.");
    doc.push("window-rule").set("class", Value("B"));
    // comment_key must follow set, because it ignores absent keys. "no hash" gains "# " while "#
    // one line" is kept.
    doc.set("border-width", Value(1)).comment_key("border-width", "# one line\nno hash");

    // Root values come first and each table's keys come before its nested tables. Commented
    // headers get an empty line and then the comment.
    EXPECT_EQ(tomlw::render(doc), R"(focus = "sloppy"
# one line
# no hash
border-width = 1

# Title bar.
# Second line.
[titlebar]
height = 20
font-size = 9.300000190734863
left = ["menu"]

[titlebar.buttons.close]
image = "/s/close.png"

[titlebar.buttons.menu]
image = "/s/menu.png"
pressed = "/s/p.png"

[snap]
distance = 10

# Slit.
[[slit]]
edge = "bottom"
size = 64

[keys]
"Super+Return" = "close"
F1 = "a"

# Rules.
[[window-rule]]
class = "A"

[[window-rule]]
class = "B"
)");
}

// Without root keys the first header has no empty line before it; a comment
// still brings its own.
TEST(TomlWriterLayout, FirstHeaderSpacing) {
    Table plain;
    // No root values, so the first [[menu]] has no empty line before it.
    plain.push("menu").set("label", Value("Terminal - xterm")).set("command", Value("xterm"));
    Table& cat = plain.push("menu");
    cat.set("label", Value("Graphics"));
    // Pushing into cat nests [[menu.submenu]] under the second menu element.
    cat.push("submenu").set("label", Value("GIMP")).set("command", Value("gimp")).set("icon", Value("/i.png"));
    cat.push("submenu").set("label", Value("Inkscape")).set("command", Value("inkscape"));
    EXPECT_EQ(tomlw::render(plain), R"([[menu]]
label = "Terminal - xterm"
command = "xterm"

[[menu]]
label = "Graphics"

[[menu.submenu]]
label = "GIMP"
command = "gimp"
icon = "/i.png"

[[menu.submenu]]
label = "Inkscape"
command = "inkscape"
)");

    Table commented;
    commented.table("snap").set("distance", Value(3));
    Table with;
    with.insert("snap", Table().set("distance", Value(3))).comment("# Snap.");
    EXPECT_EQ(tomlw::render(commented), "[snap]\ndistance = 3\n");
    // The comment's decor starts with "\n", so even the first header gets an empty line.
    EXPECT_EQ(tomlw::render(with), "\n# Snap.\n[snap]\ndistance = 3\n");
    // An empty document renders to an empty string.
    EXPECT_EQ(tomlw::render(Table()), "");
}

TEST(TomlWriterLayout, ImplicitAndEmptyTables) {
    Table doc;
    // titlebar is not implicit, so it writes an empty [titlebar] header.
    doc.table("titlebar").table("buttons").implicit().table("close").set("image", Value("c.png"));
    doc.table("empty");
    // An implicit table with neither keys nor sub-tables writes nothing at all.
    doc.table("hidden").implicit();
    doc.table("shown").implicit().set("k", Value(1));
    EXPECT_EQ(tomlw::render(doc), R"([titlebar]

[titlebar.buttons.close]
image = "c.png"

[empty]

[shown]
k = 1
)");
    // The output must still be valid TOML.
    EXPECT_NO_THROW(toml::parse(tomlw::render(doc)));
}

TEST(TomlWriterLayout, AKeyChangingKindKeepsItsPlace) {
    Table doc;
    doc.table("a").set("x", Value(1));
    doc.table("b").set("y", Value(2));
    doc.set("a", Value(3));  // the table under a becomes a value
    doc.push("b");           // and b an array of tables
    // a keeps its first position. The empty line before [[b]] is there because the root wrote a
    // value, and an empty array element still gets its header.
    EXPECT_EQ(tomlw::render(doc), "a = 3\n\n[[b]]\n");
}
