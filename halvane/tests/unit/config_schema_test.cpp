// Word readers and the pure conversions of read records.
#include <gtest/gtest.h>

#include "config/read.h"
#include "config/schema.h"
#include "config/starter_files.h"

using namespace halvane::config;

namespace {

TEST(ButtonKindParse, Words) {
    // Button words ignore case and accept both British and American spellings plus aliases
    // ("iconify", "sticky"). Leading whitespace is not trimmed.
    const std::pair<const char*, std::optional<ButtonKind>> cases[] = {
        {"close", ButtonKind::Close},       {"CLOSE", ButtonKind::Close},       {"maximise", ButtonKind::Maximize},
        {"Maximize", ButtonKind::Maximize}, {"iconify", ButtonKind::Minimize},  {"minimise", ButtonKind::Minimize},
        {"shade", ButtonKind::Shade},       {"sticky", ButtonKind::Stick},      {"Stick", ButtonKind::Stick},
        {"menu", ButtonKind::Menu},         {" close", std::nullopt},           {"", std::nullopt},
        {"quit", std::nullopt},
    };
    for (auto [word, kind] : cases) EXPECT_EQ(ButtonKind::parse(word), kind) << word;
}

// collect_buttons maps each word in turn, drops words it cannot read, and does not merge repeated
// kinds.
TEST(CollectButtons, DropsUnknownKeepsOrderAndDuplicates) {
    EXPECT_EQ(collect_buttons({"Close", "MAXIMISE", "iconify"}),
              (std::vector<ButtonKind>{ButtonKind::Close, ButtonKind::Maximize, ButtonKind::Minimize}));
    EXPECT_EQ(collect_buttons({"Close", "close", "bogus"}), (std::vector<ButtonKind>{ButtonKind::Close, ButtonKind::Close}));
    EXPECT_TRUE(collect_buttons({"bogus", ""}).empty());
}

TEST(FullscreenWord, RuleWordsIgnoreCaseButNotSpace) {
    EXPECT_EQ(FullscreenMode::parse_word("MOVIE"), FullscreenMode::Cover);
    EXPECT_EQ(FullscreenMode::parse_word("Cover"), FullscreenMode::Cover);
    EXPECT_EQ(FullscreenMode::parse_word("fill"), FullscreenMode::Fill);
    // A trailing space makes the word unreadable; rule words are not trimmed.
    EXPECT_EQ(FullscreenMode::parse_word("fill "), std::nullopt);
    EXPECT_EQ(FullscreenMode::parse_word(""), std::nullopt);
    // fmt writes the mode name with a capital first letter.
    EXPECT_EQ(FullscreenMode(FullscreenMode::Fill).fmt(), "Fill");
}

TEST(SlitSpec, EdgesAndSizes) {
    struct Case {
        PartialSlit in;
        std::optional<SlitSpec> out;
    };
    // An unset edge defaults to Right. A size below 8, including 0, is raised to 8, and larger
    // sizes are kept. An unreadable edge rejects the whole slit.
    const Case cases[] = {
        {{}, SlitSpec{SlitEdge::Right, std::nullopt}},
        {{"TOP", std::nullopt}, SlitSpec{SlitEdge::Top, std::nullopt}},
        {{"Left", 100}, SlitSpec{SlitEdge::Left, 100}},
        {{"bottom", 0}, SlitSpec{SlitEdge::Bottom, 8}},
        {{"bottom", 7}, SlitSpec{SlitEdge::Bottom, 8}},
        {{"bottom", 8}, SlitSpec{SlitEdge::Bottom, 8}},
        {{" top", std::nullopt}, std::nullopt},
        {{"", std::nullopt}, std::nullopt},
    };
    // The failure message prints "(unset)" when the entry has no edge.
    for (const auto& c : cases) EXPECT_EQ(slit_spec(c.in), c.out) << c.in.edge.value_or("(unset)");
}

TEST(CollectSlits, OnlyTheFirstFourPlacesCount) {
    // "nowhere" fills the second of the four places even though it is dropped, which pushes
    // "right" into fifth place, where it is ignored.
    std::vector<PartialSlit> five{{"top", {}}, {"nowhere", {}}, {"left", {}}, {"bottom", {}}, {"right", {}}};
    EXPECT_EQ(collect_slits(five), (std::vector<SlitSpec>{{SlitEdge::Top, {}}, {SlitEdge::Left, {}}, {SlitEdge::Bottom, {}}}));
    EXPECT_TRUE(collect_slits({}).empty());
}

TEST(HiddenIndices, KeepsNumbersWithinTheBlock) {
    std::vector<uint64_t> out{1};
    // Numbers count from 1 within a block of size 3 and are appended at offset 4 plus the number
    // minus 1. So 2 becomes 5, while 0 and 5 fall outside 1..3 and are skipped. Existing contents
    // stay in place.
    hidden_indices(out, {0, 2, 5}, 3, 4);
    EXPECT_EQ(out, (std::vector<uint64_t>{1, 5}));
    // With offset 0, numbers 1 and 3 become 0 and 2, appended after the earlier values.
    hidden_indices(out, {1, 3}, 3, 0);
    EXPECT_EQ(out, (std::vector<uint64_t>{1, 5, 0, 2}));
}

TEST(TitlebarDefault, BuiltInStyle) {
    // make_default gives an empty left side and Minimize, Maximize, Close on the right. The
    // optional colours are unset and the per-button list is empty.
    Titlebar t = Titlebar::make_default();
    EXPECT_EQ(t.font, std::vector<std::string>{"sans-serif"});
    EXPECT_TRUE(t.left.empty());
    EXPECT_EQ(t.right, (std::vector<ButtonKind>{ButtonKind::Minimize, ButtonKind::Maximize, ButtonKind::Close}));
    EXPECT_EQ(t.bg, 0x333333u);
    EXPECT_EQ(t.bg_focused, 0x4488ccu);
    EXPECT_EQ(t.fg, 0xeeeeeeu);
    EXPECT_FALSE(t.bg_to || t.bg_focused_to || t.fg_unfocused);
    EXPECT_EQ(t.font_size, 11.0f);
    EXPECT_EQ(t.tab_dim, 0.55f);
    EXPECT_EQ(t.tab_dim_focused, 1.0f);
    EXPECT_EQ(t.height, 20);
    EXPECT_EQ(t.tab_min_width, 0);
    EXPECT_EQ(t.tab_unfocused, TabUnfocused::Equal);
    EXPECT_TRUE(t.buttons.empty());
}

// Every configuration file the program ships must read without error.
TEST(ShippedFiles, AllRead) {
    auto check = [](std::string_view path, std::string_view text) {
        // Only .toml files are read; any other shipped file is skipped.
        if (!path.ends_with(".toml")) return;
        auto r = read_document(text);
        EXPECT_TRUE(r.has_value()) << path << ":\n" << (r ? "" : r.error().message);
    };
    for (const auto& f : GENERAL_STARTER_FILES) check(f.path, f.contents);
    for (const auto& f : TELEVISION_STARTER_FILES) check(f.path, f.contents);
    // The reference configuration is checked under a .toml name so it passes the extension filter.
    check("config.example.toml", REFERENCE_CONFIG);
}

}  // namespace
