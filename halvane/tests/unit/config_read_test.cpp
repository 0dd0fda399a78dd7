// Reading configuration documents: every value kind, the record forms, and the
// exact error display.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "config/read.h"

using namespace halvane::config;

namespace {

// Expected list of root keys that follows "expected " in an unknown-field message; the cases
// compare it byte for byte, so the order and spelling here must match what the reader prints.
const std::string ROOT_KEYS =
    "one of `border-width`, `border-color`, `border-color-focused`, `desktop-color`, `mod-key`, `focus`, "
    "`placement`, `workspaces`, `pager`, `menu`, `tab-click`, `auto-group-same-class`, `auto-group`, "
    "`confirm-quit`, `fullscreen`, `cycle-minimized`, `slit`, `slit-rule`, `snap`, `gaps`, `grips`, `corners`, "
    "`window-rule`, `mouse`, `titlebar`, `menu-style`, `keys`, `chords`, `chord-leader`, `argument-key`, "
    "`chord-leader-u`, `chords-u`, `theme`";
// Key list of the titlebar table, shared by the wrong-case key case and the case where a time
// value stands where the titlebar record belongs; both end their message with this exact text.
const std::string TITLEBAR_KEYS =
    "one of `height`, `bg`, `bg-focused`, `bg-to`, `bg-focused-to`, `fg`, `fg-unfocused`, `font`, `font-size`, "
    "`left`, `right`, `tab-min-width`, `tab-unfocused`, `tab-dim`, `tab-dim-focused`, `buttons`";
// Key list of the snap table, used by both a plain unknown key under [snap] and a date given where
// the snap record belongs.
const std::string SNAP_KEYS = "one of `edges`, `windows`, `gap`, `distance`";

// The display of an error on a line numbered 1 to 9.
std::string shown(int line, int column, std::string_view source, int carets, std::string_view message) {
    // Builds the full display for an error on a one-digit line: a header, a gutter of two spaces,
    // the source line after "N | ", then "  |" plus one space per column and the carets. The caret
    // therefore lands under the given 1-based character column. For example, shown(2, 9, "\t\"éé\"
    // = 1", 1, …) puts nine spaces before a single caret, and the tab and each é count as one
    // column. Lines of two or more digits need a wider gutter, so those cases are written out by
    // hand.
    return "TOML parse error at line " + std::to_string(line) + ", column " + std::to_string(column) + "\n  |\n" +
           std::to_string(line) + " | " + std::string(source) + "\n  |" + std::string(column, ' ') +
           std::string(carets, '^') + "\n" + std::string(message) + "\n";
}

// One error case: a name, the document text, and the whole expected display including its final
// newline.
struct ErrorCase {
    // Becomes the gtest parameter name through the generator at the end of the suite, so it must
    // be a unique identifier.
    const char* name;
    std::string doc;
    std::string expected;
};

// Parameterized fixture; each value in the suite below runs DisplayIsExact once.
class ReadErrors : public testing::TestWithParam<ErrorCase> {};

// Reads the document and requires a failure whose message is the complete rendered display, not
// only the raw error text.
TEST_P(ReadErrors, DisplayIsExact) {
    auto r = read_document(GetParam().doc);
    // ASSERT stops the test here on success, so error() below is only reached when the read
    // failed.
    ASSERT_FALSE(r.has_value()) << "read without error";
    EXPECT_EQ(r.error().message, GetParam().expected);
}

// Cases are grouped by what they probe: layout, key names, integer ranges, value descriptions,
// maps, records, positional arrays, enums, colours, first-error order and syntax clashes. Every
// expected string is compared whole, so a change in wording, column or caret count anywhere fails
// the test.
INSTANTIATE_TEST_SUITE_P(
    Config, ReadErrors,
    testing::Values(
        // Layout: the gutter follows the digits of the line number.
        ErrorCase{"unknown_root_key_line3", "pager = true\n# x\npagr = 1\n",
                  "TOML parse error at line 3, column 1\n"
                  "  |\n"
                  "3 | pagr = 1\n"
                  "  | ^^^^\n"
                  "unknown field `pagr`, expected " +
                      ROOT_KEYS + "\n"},
        ErrorCase{"gutter_line10", "\n\n\n\n\n\n\n\n\npager = 1\n",
                  "TOML parse error at line 10, column 9\n"
                  "   |\n"
                  "10 | pager = 1\n"
                  "   |         ^\n"
                  "invalid type: integer `1`, expected a boolean\n"},
        // Columns count characters: a tab is one, a two-byte character is one.
        ErrorCase{"column_counts_characters", "[keys]\n\t\"éé\" = 1\n",
                  shown(2, 9, "\t\"éé\" = 1", 1, "invalid type: integer `1`, expected a string")},
        // A position at a character of several bytes counts the characters before it.
        ErrorCase{"column_at_multibyte_character", "\"é\" = é",
                  shown(1, 7, "\"é\" = é", 1, "invalid value\ncould not determine value type")},
        ErrorCase{"column_past_end_after_multibyte", "theme = \"é",
                  shown(1, 11, "theme = \"é", 1, "invalid string\nencountered end-of-file")},
        // A position at the end of the text: one caret past the line.
        ErrorCase{"syntax_error_at_end", "x = [1,2",
                  shown(1, 9, "x = [1,2", 1, "invalid array\nencountered end-of-file")},
        // Keys are exact and case-sensitive.
        ErrorCase{"key_case", "Pager = true", shown(1, 1, "Pager = true", 5, "unknown field `Pager`, expected " + ROOT_KEYS)},
        ErrorCase{"key_underscore", "border_width = 2",
                  shown(1, 1, "border_width = 2", 12, "unknown field `border_width`, expected " + ROOT_KEYS)},
        ErrorCase{"two_name_list", "[gaps]\ntop = 1", shown(2, 1, "top = 1", 3, "unknown field `top`, expected `screen` or `window`")},
        ErrorCase{"menu_style_two_names", "[menu-style]\nsize = 1",
                  shown(2, 1, "size = 1", 4, "unknown field `size`, expected `font-size` or `font`")},
        ErrorCase{"grips_list", "grips.wide = 1",
                  shown(1, 7, "grips.wide = 1", 4, "unknown field `wide`, expected one of `edges`, `width`, `corner`")},
        ErrorCase{"titlebar_key_case", "[titlebar]\nHeight = 2", shown(2, 1, "Height = 2", 6, "unknown field `Height`, expected " + TITLEBAR_KEYS)},
        ErrorCase{"button_entry_key", "[titlebar.buttons.close]\ncolour = \"x\"",
                  shown(2, 1, "colour = \"x\"", 6, "unknown field `colour`, expected one of `image`, `focus`, `pressed`")},
        ErrorCase{"monitor_block_key", "[[workspaces.monitor]]\noutputs = \"x\"",
                  shown(2, 1, "outputs = \"x\"", 7,
                        "unknown field `outputs`, expected one of `output`, `count`, `names`, `hidden`, `backgrounds`")},
        // Integers: range and kind.
        ErrorCase{"u16_float", "border-width = 2.0",
                  shown(1, 16, "border-width = 2.0", 3, "invalid type: floating point `2.0`, expected u16")},
        ErrorCase{"u16_negative", "border-width = -1", shown(1, 16, "border-width = -1", 2, "invalid value: integer `-1`, expected u16")},
        ErrorCase{"u16_above", "border-width = 65536",
                  shown(1, 16, "border-width = 65536", 5, "invalid value: integer `65536`, expected u16")},
        ErrorCase{"u16_string", "border-width = \"2\"",
                  shown(1, 16, "border-width = \"2\"", 3, "invalid type: string \"2\", expected u16")},
        ErrorCase{"i16_above", "[[window-rule]]\nx = 32768", shown(2, 5, "x = 32768", 5, "invalid value: integer `32768`, expected i16")},
        ErrorCase{"usize_negative", "[[window-rule]]\ndesktop = -1",
                  shown(2, 11, "desktop = -1", 2, "invalid value: integer `-1`, expected usize")},
        ErrorCase{"u8_above", "[[mouse]]\nbutton = 256", shown(2, 10, "button = 256", 3, "invalid value: integer `256`, expected u8")},
        ErrorCase{"usize_float", "[workspaces]\ncount = 2.0",
                  shown(2, 9, "count = 2.0", 3, "invalid type: floating point `2.0`, expected usize")},
        ErrorCase{"usize_list_element", "[workspaces]\nhidden = [1, -1]",
                  shown(2, 14, "hidden = [1, -1]", 2, "invalid value: integer `-1`, expected usize")},
        // Descriptions of the value found.
        ErrorCase{"float_no_exponent", "gaps.screen = 1e20",
                  shown(1, 15, "gaps.screen = 1e20", 4, "invalid type: floating point `100000000000000000000.0`, expected u16")},
        ErrorCase{"float_inf", "gaps.screen = -inf", shown(1, 15, "gaps.screen = -inf", 4, "invalid type: floating point `-inf`, expected u16")},
        ErrorCase{"float_nan", "gaps.screen = nan", shown(1, 15, "gaps.screen = nan", 3, "invalid type: floating point `NaN`, expected u16")},
        ErrorCase{"float_fraction", "[snap]\ngap = 4.5", shown(2, 7, "gap = 4.5", 3, "invalid type: floating point `4.5`, expected u16")},
        ErrorCase{"string_escaped", R"(pager = "a\"b\\")",
                  shown(1, 9, R"(pager = "a\"b\\")", 8, R"(invalid type: string "a\"b\\", expected a boolean)")},
        ErrorCase{"bool_to_f32", "titlebar.tab-dim = true",
                  shown(1, 20, "titlebar.tab-dim = true", 4, "invalid type: boolean `true`, expected f32")},
        ErrorCase{"inline_table_to_list", "mouse = {}", shown(1, 9, "mouse = {}", 2, "invalid type: map, expected a sequence")},
        ErrorCase{"single_table_to_list", "[slit]\nedge = \"top\"", shown(1, 1, "[slit]", 6, "invalid type: map, expected a sequence")},
        ErrorCase{"single_monitor_table", "[workspaces.monitor]\noutput = \"x\"",
                  shown(1, 1, "[workspaces.monitor]", 20, "invalid type: map, expected a sequence")},
        ErrorCase{"datetime_to_string", "theme = 2024-01-01", shown(1, 9, "theme = 2024-01-01", 10, "invalid type: map, expected a string")},
        ErrorCase{"integer_to_string", "theme = 3", shown(1, 9, "theme = 3", 1, "invalid type: integer `3`, expected a string")},
        ErrorCase{"string_to_list", "[workspaces]\nnames = \"a\"", shown(2, 9, "names = \"a\"", 3, "invalid type: string \"a\", expected a sequence")},
        ErrorCase{"list_element", "titlebar.left = [\"close\", 1]",
                  shown(1, 27, "titlebar.left = [\"close\", 1]", 1, "invalid type: integer `1`, expected a string")},
        ErrorCase{"string_to_bool_snap_edges", "[snap]\nedges = \"both\"",
                  shown(2, 9, "edges = \"both\"", 6, "invalid type: string \"both\", expected a boolean")},
        // Maps.
        ErrorCase{"map_value_not_string", "[keys]\n\"Super+a\" = 1", shown(2, 13, "\"Super+a\" = 1", 1, "invalid type: integer `1`, expected a string")},
        ErrorCase{"map_not_table", "keys = 5", shown(1, 8, "keys = 5", 1, "invalid type: integer `5`, expected a map")},
        ErrorCase{"button_map_not_table", "titlebar.buttons = []", shown(1, 20, "titlebar.buttons = []", 2, "invalid type: sequence, expected a map")},
        ErrorCase{"button_image_not_string", "[titlebar.buttons.close]\nimage = 5", shown(2, 9, "image = 5", 1, "invalid type: integer `5`, expected a string")},
        // Records from other values.
        ErrorCase{"record_from_integer", "gaps = 5", shown(1, 8, "gaps = 5", 1, "invalid type: integer `5`, expected struct PartialGaps")},
        ErrorCase{"titlebar_from_integer", "titlebar = 5", shown(1, 12, "titlebar = 5", 1, "invalid type: integer `5`, expected struct PartialTitlebar")},
        ErrorCase{"menu_style_from_integer", "menu-style = 12",
                  shown(1, 14, "menu-style = 12", 2, "invalid type: integer `12`, expected struct PartialMenuStyle")},
        ErrorCase{"record_from_date", "snap = 2024-01-01",
                  shown(1, 8, "snap = 2024-01-01", 10, "unknown field `$__toml_private_datetime`, expected " + SNAP_KEYS)},
        ErrorCase{"gaps_from_datetime", "gaps = 1979-05-27T07:32:00Z",
                  shown(1, 8, "gaps = 1979-05-27T07:32:00Z", 20, "unknown field `$__toml_private_datetime`, expected `screen` or `window`")},
        ErrorCase{"titlebar_from_time", "titlebar = 07:32:00",
                  shown(1, 12, "titlebar = 07:32:00", 8, "unknown field `$__toml_private_datetime`, expected " + TITLEBAR_KEYS)},
        // An array of tables where one table belongs is read positionally.
        ErrorCase{"snap_array_of_tables", "[[snap]]\ngap = 1", shown(1, 1, "[[snap]]", 8, "invalid type: map, expected a boolean")},
        ErrorCase{"titlebar_array_of_tables", "[[titlebar]]\nheight = 1", shown(1, 1, "[[titlebar]]", 12, "invalid type: map, expected u16")},
        ErrorCase{"menu_style_array_of_tables", "[[menu-style]]\nfont = \"a\"", shown(1, 1, "[[menu-style]]", 14, "invalid type: map, expected f32")},
        ErrorCase{"workspaces_array_of_tables", "[[workspaces]]\ncount = 1", shown(1, 1, "[[workspaces]]", 14, "invalid type: map, expected usize")},
        ErrorCase{"positional_element_error", "titlebar = [24, 5]", shown(1, 17, "titlebar = [24, 5]", 1, "invalid type: integer `5`, expected a string")},
        // Enums.
        ErrorCase{"enum_case", "focus = \"Click\"",
                  shown(1, 9, "focus = \"Click\"", 7, "unknown variant `Click`, expected one of `click`, `sloppy`, `follows-mouse`")},
        ErrorCase{"enum_alias_listed", "fullscreen = \"full\"",
                  shown(1, 14, "fullscreen = \"full\"", 6, "unknown variant `full`, expected one of `cover`, `movie`, `fill`")},
        ErrorCase{"enum_two_words", "tab-click = \"keep\"",
                  shown(1, 13, "tab-click = \"keep\"", 6, "unknown variant `keep`, expected `focus-and-tab` or `keep-tab`")},
        ErrorCase{"titlebar_enum", "[titlebar]\ntab-unfocused = \"Equal\"",
                  shown(2, 17, "tab-unfocused = \"Equal\"", 7, "unknown variant `Equal`, expected `equal` or `active-half`")},
        ErrorCase{"enum_empty_table", "focus = {}", shown(1, 9, "focus = {}", 2, "wanted exactly 1 element, found 0 elements")},
        ErrorCase{"enum_two_entries", "placement = {center = {}, none = {}}",
                  shown(1, 13, "placement = {center = {}, none = {}}", 24, "wanted exactly 1 element, more than 1 element")},
        ErrorCase{"enum_entry_integer", "focus = {click = 1}", shown(1, 18, "focus = {click = 1}", 1, "expected table, found integer")},
        ErrorCase{"enum_entry_string", "focus = {click = \"x\"}", shown(1, 18, "focus = {click = \"x\"}", 3, "expected table, found string")},
        ErrorCase{"enum_entry_full_table", "focus = {click = {a = 1}}", shown(1, 18, "focus = {click = {a = 1}}", 7, "expected empty table")},
        ErrorCase{"enum_entry_full_array", "focus = {click = [1]}", shown(1, 18, "focus = {click = [1]}", 3, "expected empty array")},
        ErrorCase{"enum_entry_unknown_key", "auto-group = {some = {}}",
                  shown(1, 15, "auto-group = {some = {}}", 4, "unknown variant `some`, expected one of `off`, `same-class`, `all`")},
        ErrorCase{"enum_integer", "focus = 1", shown(1, 9, "focus = 1", 1, "wanted string or table")},
        ErrorCase{"enum_array", "focus = [\"click\"]", shown(1, 9, "focus = [\"click\"]", 9, "wanted string or table")},
        // Colours, the modifier key and font lists.
        ErrorCase{"colour_integer", "border-color = 0x4488cc",
                  shown(1, 16, "border-color = 0x4488cc", 8, "invalid type: integer `4491468`, expected a string")},
        ErrorCase{"colour_bad_digit", "border-color = \"#zzz\"",
                  shown(1, 16, "border-color = \"#zzz\"", 6, "bad color '#zzz': invalid digit found in string")},
        ErrorCase{"colour_in_titlebar", "[titlebar]\nbg = \"0X4488cc\"",
                  shown(2, 6, "bg = \"0X4488cc\"", 10, "bad color '0X4488cc': invalid digit found in string")},
        ErrorCase{"mod_key_unknown", "mod-key = \"Hyper\"", shown(1, 11, "mod-key = \"Hyper\"", 7, "unknown mod-key 'hyper'")},
        ErrorCase{"mod_key_blank", "mod-key = \" super\"", shown(1, 11, "mod-key = \" super\"", 8, "unknown mod-key ' super'")},
        ErrorCase{"font_number_in_list", "titlebar.font = [12]",
                  shown(1, 17, "titlebar.font = [12]", 4, "data did not match any variant of untagged enum OneOrMany")},
        ErrorCase{"font_integer", "menu-style.font = 12",
                  shown(1, 19, "menu-style.font = 12", 2, "data did not match any variant of untagged enum OneOrMany")},
        // The first entry in the order of first mention decides, not the key order.
        ErrorCase{"first_in_table_value", "[snap]\ngap = \"x\"\nbogus = 1", shown(2, 7, "gap = \"x\"", 3, "invalid type: string \"x\", expected u16")},
        ErrorCase{"first_in_table_key", "[snap]\nbogus = 1\ngap = \"x\"", shown(2, 1, "bogus = 1", 5, "unknown field `bogus`, expected " + SNAP_KEYS)},
        ErrorCase{"first_table_mentioned", "[titlebar]\nheight = \"x\"\n[gaps]\nbogus = 1",
                  shown(2, 10, "height = \"x\"", 3, "invalid type: string \"x\", expected u16")},
        ErrorCase{"first_dotted_mentioned", "titlebar.height = \"x\"\ngaps.bogus = 1",
                  shown(1, 19, "titlebar.height = \"x\"", 3, "invalid type: string \"x\", expected u16")},
        // Syntax errors and definition clashes as this system words them.
        ErrorCase{"header_twice", "[snap]\n[snap]", shown(2, 2, "[snap]", 4, "duplicate key `snap` in document root")},
        ErrorCase{"nested_header_twice", "[titlebar.buttons]\n[titlebar.buttons]",
                  shown(2, 11, "[titlebar.buttons]", 7, "duplicate key `buttons` in table `titlebar`")},
        ErrorCase{"root_key_twice", "pager = true\npager = false", shown(2, 1, "pager = false", 5, "duplicate key `pager` in document root")},
        ErrorCase{"table_key_twice", "[snap]\ngap = 1\ngap = 2", shown(3, 1, "gap = 2", 3, "duplicate key `gap` in table `snap`")},
        ErrorCase{"inline_key_twice", "gaps = {screen = 1, screen = 2}",
                  shown(1, 21, "gaps = {screen = 1, screen = 2}", 6, "duplicate key `screen`")},
        ErrorCase{"dotted_through_value", "pager = true\npager.x = 1",
                  shown(2, 1, "pager.x = 1", 5, "dotted key `pager` attempted to extend non-table type (boolean)")},
        ErrorCase{"header_through_value", "theme = \"a\"\n[theme.x]",
                  shown(2, 2, "[theme.x]", 5, "dotted key `theme` attempted to extend non-table type (string)")},
        ErrorCase{"integer_out_of_range", "border-width = 99999999999999999999",
                  shown(1, 36, "border-width = 99999999999999999999", 1, "value is out of range")},
        ErrorCase{"nesting_too_deep", "menu = " + std::string(300, '['),
                  shown(1, 135, "menu = " + std::string(300, '['), 1, "recursion limit exceeded")},
        ErrorCase{"bad_key_syntax", "é = 1", shown(1, 1, "é = 1", 1, "invalid root table\nexpected keys, tables, whitespace or comments, saw 'é'")}),
    [](const testing::TestParamInfo<ErrorCase>& info) { return std::string(info.param.name); });

// Documents that read, with the record they must give.
struct ReadCase {
    // Used as the gtest parameter name, so it must be unique and a valid identifier.
    const char* name;
    // Text handed to read_document; it must read without error.
    std::string doc;
    // The callable receives a default PartialConfig and sets only the fields the document
    // mentions, so every field it leaves alone must come out absent from the reader.
    std::function<void(PartialConfig&)> expect;  // fills the expected record
};

// Parameterized fixture for documents that read successfully.
class ReadValues : public testing::TestWithParam<ReadCase> {};

// Compares the reader's record with one built by the case's expect callable.
TEST_P(ReadValues, RecordIsExact) {
    auto r = read_document(GetParam().doc);
    // On failure the reader's message is streamed, so a wrongly rejected document shows its own
    // error display.
    ASSERT_TRUE(r.has_value()) << r.error().message;
    // Starts from an all-absent record, matching a document that sets nothing, as the empty and
    // comment-only cases require.
    PartialConfig expected;
    GetParam().expect(expected);
    // Whole-record equality, so a field the reader sets that the case did not expect also fails.
    EXPECT_TRUE(*r == expected);
}

// Cases cover scalars, positional arrays, the table, inline and dotted forms, enum forms, maps,
// nested arrays of tables and the edges of each integer range.
INSTANTIATE_TEST_SUITE_P(
    Config, ReadValues,
    testing::Values(
        ReadCase{"empty", "", [](PartialConfig&) {}},
        ReadCase{"comments_only", "# nothing\n\n  # here\n", [](PartialConfig&) {}},
        ReadCase{"scalars",
                 "border-width = 65535\npager = false\ntheme = 'dark'\nchord-leader = \"Super+x\"\n"
                 "mod-key = \"SUPER\"\ndesktop-color = \"  #2e3440 \"\n",
                 [](PartialConfig& c) {
                     // 65535 is the top of the u16 range, and the error cases reject 65536.
                     c.border_width = 65535;
                     c.pager = false;
                     c.theme = "dark";
                     c.chord_leader = "Super+x";
                     // "SUPER" yields the same mask the ParseModKey test expects for "Super", so
                     // the word is matched without regard to case.
                     c.mod_key = 0x40;
                     // The colour string carries blanks on both sides; they are trimmed before the
                     // hex digits are read.
                     c.desktop_color = 0x2e3440;
                 }},
        ReadCase{"snap_positional", "snap = [true, false]",
                 [](PartialConfig& c) { c.snap = PartialSnap{true, false, std::nullopt, std::nullopt}; }},
        ReadCase{"gaps_surplus_ignored_corners_empty", "gaps = [8, 6, 99]\ncorners = []",
                 [](PartialConfig& c) {
                     // A positional array fills the fields in order: 8 and 6 go to the two fields,
                     // and the surplus 99 is dropped without an error.
                     c.gaps = PartialGaps{8, 6};
                     // An empty array still yields a present record with every field absent, which
                     // differs from leaving corners unset.
                     c.corners = PartialCorners{};
                 }},
        ReadCase{"empty_tables_present", "snap = {}\n[gaps]\n", [](PartialConfig& c) {
                     // An empty inline table and an empty header both make their record present.
                     c.snap = PartialSnap{};
                     c.gaps = PartialGaps{};
                 }},
        ReadCase{"table_inline_dotted_alike", "gaps.screen = 8\ngrips = { width = 3 }\n[corners]\nradius = 4",
                 [](PartialConfig& c) {
                     // The dotted key, the inline table and the header form all give the same kind
                     // of record; fields they do not name stay absent.
                     c.gaps = PartialGaps{8, std::nullopt};
                     // Grips fields in order: edges, width, corner. Only width is given here.
                     c.grips = PartialGrips{std::nullopt, 3, std::nullopt};
                     c.corners = PartialCorners{4, std::nullopt, std::nullopt};
                 }},
        ReadCase{"grips_positional_string_edges", "grips = [\"both\", 8, 28]",
                 [](PartialConfig& c) { c.grips = PartialGrips{"both", 8, 28}; }},
        ReadCase{"enum_forms",
                 "focus = { sloppy = {} }\nplacement = { none = [] }\nfullscreen = \"movie\"\n[auto-group]\nall = {}",
                 [](PartialConfig& c) {
                     // The enum is chosen by a one-entry table whose value is an empty table;
                     // placement shows that an empty array is accepted the same way.
                     c.focus = FocusModel::Sloppy;
                     c.placement = Placement::None;
                     // "movie" reads as Cover, so the listed variant names include an alias of
                     // another variant.
                     c.fullscreen = FullscreenMode::Cover;
                     // The header form [auto-group] with all = {} is the same one-entry table
                     // written as a section.
                     c.auto_group = AutoGroup::All;
                 }},
        ReadCase{"keys_in_byte_order", "[keys]\n\"Super+c\" = \"a\"\n\"Super+Return\" = \"b\"\n\"Super+F1\" = \"c\"",
                 [](PartialConfig& c) {
                     // Map entries come out in byte order rather than document order: 'F' (0x46) <
                     // 'R' (0x52) < 'c' (0x63), so F1, Return, c.
                     c.keys = StringMap{{"Super+F1", "c"}, {"Super+Return", "b"}, {"Super+c", "a"}};
                 }},
        ReadCase{"titlebar_positional_and_floats",
                 "titlebar = [24, \"#4488cc\"]\n[menu-style]\nfont-size = 14\nfont = \"Sans\"",
                 [](PartialConfig& c) {
                     // The positional array fills height and then bg; the colour string "#4488cc"
                     // is parsed into 0x4488cc.
                     c.titlebar = PartialTitlebar{};
                     c.titlebar->height = 24;
                     c.titlebar->bg = 0x4488cc;
                     // The integer 14 is accepted for an f32 field, and a single font string
                     // becomes a one-element OneOrMany.
                     c.menu_style = PartialMenuStyle{14.0f, OneOrMany{"Sans"}};
                 }},
        ReadCase{"titlebar_keys",
                 "[titlebar]\nfont = []\ntab-dim = 5\nright = [\"Close\", \"quit\"]\n"
                 "[titlebar.buttons]\nCLOSE = { image = \"c.png\" }\nquit = [\"a\", \"b\", \"c\"]\n",
                 [](PartialConfig& c) {
                     c.titlebar = PartialTitlebar{};
                     // An empty font array is a present, empty OneOrMany rather than absent.
                     c.titlebar->font = OneOrMany{};
                     // The integer 5 is taken as the float 5.0 for tab-dim.
                     c.titlebar->tab_dim = 5.0f;
                     // Button names in lists keep their case as written, so "Close" and "quit" are
                     // stored unchanged.
                     c.titlebar->right = std::vector<std::string>{"Close", "quit"};
                     // Map keys under buttons keep their case ("CLOSE"). An entry may be a table
                     // or a positional array of image, focus and pressed, so ["a","b","c"] fills
                     // all three.
                     c.titlebar->buttons = std::vector<std::pair<std::string, PartialButtonImages>>{
                         {"CLOSE", {"c.png", std::nullopt, std::nullopt}}, {"quit", {"a", "b", "c"}}};
                 }},
        ReadCase{"menu_style_positional", "menu-style = [12.5, [\"A\", \"B\"]]",
                 [](PartialConfig& c) { c.menu_style = PartialMenuStyle{12.5f, OneOrMany{"A", "B"}}; }},
        ReadCase{"workspaces",
                 "workspaces = [8]\n", [](PartialConfig& c) { c.workspaces = PartialWorkspaces{8, {}, {}, {}, {}}; }},
        ReadCase{"monitor_blocks",
                 "[workspaces]\nhidden = [0]\n[[workspaces.monitor]]\noutput = \"DP-2\"\ncount = 2\n"
                 "[[workspaces.monitor]]\nnames = []\n",
                 [](PartialConfig& c) {
                     // Each [[workspaces.monitor]] header appends one PartialMonitorSet in
                     // document order; other workspaces keys go on the enclosing record.
                     c.workspaces = PartialWorkspaces{};
                     // hidden is a list of u64, and 0 is allowed.
                     c.workspaces->hidden = std::vector<uint64_t>{0};
                     // The second block sets only names = [], which gives a present empty list,
                     // unlike the absent names of the first block. Its fields are output, count,
                     // names, hidden and backgrounds.
                     c.workspaces->monitor = std::vector<PartialMonitorSet>{
                         {"DP-2", 2, {}, {}, {}}, {{}, {}, std::vector<std::string>{}, {}, {}}};
                 }},
        ReadCase{"slits_and_rules",
                 "slit = [[\"left\", 100]]\n[[slit-rule]]\nclass = \"wmclock\"\nslits = [1, 3]\nslit = 2",
                 [](PartialConfig& c) {
                     // slit is an array of arrays; each inner array is read positionally as an
                     // edge string and then a number.
                     c.slit = std::vector<PartialSlit>{{"left", 100}};
                     // The slit-rule fields are class, slit and slits; the scalar slit = 2 and the
                     // list slits = [1, 3] sit side by side.
                     c.slit_rule = std::vector<PartialSlitRule>{{"wmclock", 2, std::vector<uint64_t>{1, 3}}};
                 }},
        ReadCase{"rules_and_mouse_edges",
                 "[[window-rule]]\nx = -32768\ny = 32767\ndesktop = 0\n[[window-rule]]\nclass = \"b\"\n"
                 "[[mouse]]\nbutton = 255\naction = \"move\"",
                 [](PartialConfig& c) {
                     // x and y take the i16 extremes -32768 and 32767, both accepted, while 32768
                     // is rejected in the error cases.
                     PartialWindowRule a, b;
                     a.x = -32768;
                     a.y = 32767;
                     // desktop is usize, so 0 is the lowest allowed value and -1 is rejected.
                     a.desktop = 0;
                     b.class_ = "b";
                     c.window_rule = std::vector<PartialWindowRule>{a, b};
                     PartialMouse m;
                     // 255 is the top of the u8 range for button; 256 fails.
                     m.button = 255;
                     m.action = "move";
                     c.mouse = std::vector<PartialMouse>{m};
                 }},
        ReadCase{"nested_submenus",
                 "[[menu]]\nlabel = \"a\"\n[[menu.submenu]]\nlabel = \"b\"\n[[menu.submenu.submenu]]\ncommand = \"c\"",
                 [](PartialConfig& c) {
                     // The expected tree is built from the innermost item outward. Each
                     // [[menu.submenu…]] header appends to the submenu of the last item at the
                     // level above.
                     PartialMenuItem inner, mid, top;
                     inner.command = "c";
                     mid.label = "b";
                     mid.submenu = std::vector<PartialMenuItem>{inner};
                     top.label = "a";
                     top.submenu = std::vector<PartialMenuItem>{mid};
                     c.menu = std::vector<PartialMenuItem>{top};
                 }}),
    [](const testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

// Float fields take whatever value the document gives, including infinities and NaN, without
// rejecting any.
TEST(ReadFloats, TakenWithoutRangeCheck) {
    // 1e300 does not fit in an f32, so storing it as a float yields infinity rather than an error.
    auto r = read_document("[titlebar]\nfont-size = 1e300\ntab-dim = nan\ntab-dim-focused = -inf");
    ASSERT_TRUE(r.has_value()) << r.error().message;
    // The field is an optional float; dereferencing assumes titlebar and font_size are present,
    // which the ASSERT above makes safe for a successful read.
    EXPECT_TRUE(std::isinf(*r->titlebar->font_size));
    // NaN never compares equal to itself, so it needs isnan instead of EXPECT_EQ.
    EXPECT_TRUE(std::isnan(*r->titlebar->tab_dim));
    // Infinities of the same sign compare equal, so EXPECT_EQ works for -inf.
    EXPECT_EQ(*r->titlebar->tab_dim_focused, -INFINITY);
}

// A hostile file must not exhaust the stack: submenus and key paths are bounded.
TEST(ReadLimits, DeepNestingIsAnErrorNotACrash) {
    // Each pass adds one header level: pass i writes a header with i+1 nested menu arrays, so 70
    // passes reach depth 70.
    std::string menus;
    std::string path = "menu";
    for (int i = 0; i < 70; ++i) {
        menus += "[[" + path + "]]\nlabel = \"x\"\n";
        path += ".submenu";
    }
    // The detailed reader returns the raw ReadError, and its message carries no rendered position
    // block.
    auto r = read_document_detailed(menus);
    ASSERT_FALSE(r.has_value());
    // The limit is 64 levels, and 70 exceeds it.
    EXPECT_EQ(r.error().message, "menu nesting is deeper than 64 levels");

    // Exactly 64 levels must still read, which pins the limit at 64 rather than lower.
    std::string fine;
    path = "menu";
    for (int i = 0; i < 64; ++i) {
        fine += "[[" + path + "]]\nlabel = \"x\"\n";
        path += ".submenu";
    }
    EXPECT_TRUE(read_document(fine).has_value());

    // A header key of 100001 dotted parts; the reader must stop with its recursion limit instead
    // of descending once per part.
    std::string dotted = "[x";
    for (int i = 0; i < 100000; ++i) dotted += ".x";
    dotted += "]";
    auto d = read_document_detailed(dotted);
    ASSERT_FALSE(d.has_value());
    // The same message as the 300-bracket array case in the error suite.
    EXPECT_EQ(d.error().message, "recursion limit exceeded");

    // 100000 unclosed inline tables; the limit is hit before the reader ever reaches end-of-file.
    std::string inline_deep = "gaps = ";
    for (int i = 0; i < 100000; ++i) inline_deep += "{a=";
    auto in = read_document_detailed(inline_deep);
    ASSERT_FALSE(in.has_value());
    EXPECT_EQ(in.error().message, "recursion limit exceeded");
}

// ReadError::path names the keys leading to the failing value.
TEST(ReadErrorPath, NestedErrorsCarryTheKeyPath) {
    // Header parts and the value's key together: titlebar, buttons, close, image.
    auto r = read_document_detailed("[titlebar.buttons.close]\nimage = 5");
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().path, (std::vector<std::string>{"titlebar", "buttons", "close", "image"}));
    // The error sits in the third array element, yet the path holds no index, only the array name
    // and the key.
    auto w = read_document_detailed("[[window-rule]]\n[[window-rule]]\n[[window-rule]]\nsticky = 1");
    ASSERT_FALSE(w.has_value());
    EXPECT_EQ(w.error().path, (std::vector<std::string>{"window-rule", "sticky"}));
}

// Without a span or without the source text, display falls back to the message, then "in `…`" with
// the path joined by dots.
TEST(ErrorDisplay, ShortFormWithoutPosition) {
    // No span: the source is ignored.
    EXPECT_EQ(display(ReadError{"boom", std::nullopt, {"titlebar", "height"}}, "x"), "boom\nin `titlebar.height`\n");
    // A span is given but there is no source text to quote.
    EXPECT_EQ(display(ReadError{"boom", Span{0, 1}, {"a"}}, std::nullopt), "boom\nin `a`\n");
    // An empty path drops the "in" line, leaving only the message.
    EXPECT_EQ(display(ReadError{"boom", std::nullopt, {}}, "x"), "boom\n");
    // An empty text: line 1, the column one past the position.
    EXPECT_EQ(display(ReadError{"m", Span{0, 0}, {}}, ""), "TOML parse error at line 1, column 1\n  |\n1 | \n  | ^\nm\n");
}

// A megabyte-long line (or value) must not be echoed whole into the log and
// the banner: a window around the error stands for the line, and the column
// stays the true one.
TEST(ErrorDisplay, LongLinesShowAWindowAroundTheError) {
    // A 6003-byte line. Around the error the window keeps 80 characters before it and, counting
    // from the error start, 160 bytes in all (3 + 157). An ellipsis marks each cut. The caret line
    // has 82 spaces, one for the leading space, one for the ellipsis and 80 for the a's, while the
    // header still reports the true column 3001.
    const std::string a(3000, 'a'), b(3000, 'b');
    EXPECT_EQ(display(ReadError{"m", Span{3000, 3003}, {}}, a + "BAD" + b),
              "TOML parse error at line 1, column 3001\n  |\n1 | …" + std::string(80, 'a') + "BAD" +
                  std::string(157, 'b') + "…\n  |" + std::string(82, ' ') + "^^^\nm\n");
    // Near the start nothing is cut before; characters of several bytes are
    // never split and the carets stay under the error.
    std::string e;
    // Each é is two bytes, so the 600 of them make 1200 bytes and the line exceeds the window.
    for (int i = 0; i < 600; ++i) e += "é";
    // Span 5..6 is the first byte of the é after `x = "`, column 6. Nothing is cut before it. The
    // shown text runs 160 bytes from byte 5 (the é plus 158 bytes of e, 79 characters), then an
    // ellipsis. The caret line's six spaces keep the caret under that é.
    EXPECT_EQ(display(ReadError{"m", Span{5, 6}, {}}, "x = \"é" + e + "\""),
              "TOML parse error at line 1, column 6\n  |\n1 | x = \"é" + e.substr(0, 158) + "…\n  |      ^\nm\n");
    // A line of ordinary length is shown whole, however far the error sits.
    const std::string plain(900, 'p');
    // A 900-character line is not windowed, and the caret sits at column 900 through the plain
    // shown() layout.
    EXPECT_EQ(display(ReadError{"m", Span{899, 900}, {}}, plain), shown(1, 900, plain, 1, "m"));

    // The quoted value in the message is cut as well.
    auto r = read_document("pager = \"" + std::string(1u << 20, 'y') + "\"\n");
    // Reading fails, since a string is not a boolean.
    ASSERT_FALSE(r.has_value());
    // The whole display, header included, stays under 3000 bytes despite the megabyte value.
    EXPECT_LT(r.error().message.size(), 3000u);
    // Column 9 is the opening quote, so the span still points at the value's start.
    EXPECT_NE(r.error().message.find("TOML parse error at line 1, column 9\n"), std::string::npos);
    // The quoted value ends in an ellipsis where it was cut.
    EXPECT_NE(r.error().message.find("yyy…\n"), std::string::npos);
}

// One colour input: value is set when parsing must succeed, and error holds the exact message
// otherwise.
struct ColorCase {
    const char* text;
    std::optional<uint32_t> value;
    const char* error;
};

TEST(ParseColor, Forms) {
    // Blanks around the text are trimmed, and "#", "0x" and "+" are optional prefixes that may
    // repeat ("##", "0x0x"). "#fff" is read as the number 0xfff with no expansion. Up to 32 bits
    // are allowed, and leading zeros do not count toward that, so "#00000000ff00ff00" works while
    // "#1ffffffff" overflows. "0X", a lone "-", inner blanks and empty digits fail. Each message
    // quotes the input as given.
    const ColorCase cases[] = {
        {"#4488cc", 0x4488cc, nullptr},
        {"4488cc", 0x4488cc, nullptr},
        {"0x4488cc", 0x4488cc, nullptr},
        {"  #4488cc  ", 0x4488cc, nullptr},
        {"\t#4488cc\n", 0x4488cc, nullptr},
        {"##4488cc", 0x4488cc, nullptr},
        {"+4488cc", 0x4488cc, nullptr},
        {"0x0x1f", 0x1f, nullptr},
        {"#fff", 0x000fff, nullptr},
        {"#ff00ff00", 0xff00ff00, nullptr},
        {"#00000000ff00ff00", 0xff00ff00, nullptr},
        {"#1ffffffff", std::nullopt, "bad color '#1ffffffff': number too large to fit in target type"},
        {"#", std::nullopt, "bad color '#': cannot parse integer from empty string"},
        {"", std::nullopt, "bad color '': cannot parse integer from empty string"},
        {"0x", std::nullopt, "bad color '0x': cannot parse integer from empty string"},
        {"0X4488cc", std::nullopt, "bad color '0X4488cc': invalid digit found in string"},
        {"-1", std::nullopt, "bad color '-1': invalid digit found in string"},
        {"+", std::nullopt, "bad color '+': invalid digit found in string"},
        {"#44 88cc", std::nullopt, "bad color '#44 88cc': invalid digit found in string"},
    };
    // Checks every case even after a failure; ASSERT inside the loop ends the test at the first
    // wrong success or failure.
    for (const auto& c : cases) {
        auto r = parse_color(c.text);
        if (c.value) {
            // On an unexpected failure, the input and the parser's message are printed.
            ASSERT_TRUE(r.has_value()) << c.text << ": " << r.error().message;
            EXPECT_EQ(*r, *c.value) << c.text;
        } else {
            ASSERT_FALSE(r.has_value()) << c.text;
            // The message must match exactly, so it is compared only when an error was expected.
            EXPECT_EQ(r.error().message, c.error);
        }
    }
}

TEST(ParseModKey, Words) {
    // Words are matched without regard to case ("WINDOWS", "win"), and several synonyms map to
    // each mask. In error messages the word appears lowercased ('hyper'), but blanks are not
    // trimmed (' super' fails).
    const std::pair<const char*, uint16_t> ok[] = {{"Super", 0x40}, {"win", 0x40}, {"WINDOWS", 0x40}, {"mod4", 0x40},
                                                   {"Alt", 0x08},   {"mod1", 0x08}, {"Ctrl", 0x04},     {"control", 0x04},
                                                   {"shift", 0x01}};
    // value_or(0) turns a failed parse into a visible mismatch against the expected mask instead
    // of reading an absent value.
    for (auto [w, m] : ok) EXPECT_EQ(parse_mod_key(w).value_or(0), m) << w;
    // An empty word is an error, and the message shows empty quotes.
    EXPECT_EQ(parse_mod_key("").error().message, "unknown mod-key ''");
}

}  // namespace
