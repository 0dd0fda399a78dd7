/*
 * Tests the upgrade notice. parse_version reads loose version text, WHATS_NEW lists each release's
 * changes newest first, and newer_whats_new picks the entries above a given version.
 * whats_new_notice compares the version recorded in a state directory's last-version file with the
 * running one, 0.5.3 in these expectations. When the record is older it returns a banner counting
 * the newer items, logs them and records the running version, so the next start is silent. Further
 * cases cover a missing state directory and a write refused by a zero file-size limit.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include "config/whats_new.h"
#include "config_files_support.h"

using namespace halvane;
using namespace halvane::testing;
namespace fs = std::filesystem;

using config::Version;

TEST(WhatsNew, ParseVersion) {
    struct Case {
        const char* text;
        Version v;
    };
    // Surrounding whitespace is ignored, and missing or non-numeric parts read as 0. Parts past
    // the third are dropped, and leading zeros and a '+' are accepted. A '-', a value above
    // 4294967295 or a blank inside a part zeroes that part.
    const Case cases[] = {
        {"0.5.3", {0, 5, 3}},      {" 0.5.3\n", {0, 5, 3}},   {"0.5", {0, 5, 0}},
        {"1.x.2", {1, 0, 2}},      {"0.5.3.9", {0, 5, 3}},    {"0.5.03", {0, 5, 3}},
        {"+1.+2.3", {1, 2, 3}},    {"-1.2.3", {0, 2, 3}},     {"+.1.1", {0, 1, 1}},
        {"4294967295.0.1", {4294967295u, 0, 1}},              {"4294967296.1.1", {0, 1, 1}},
        {"", {0, 0, 0}},           {"word", {0, 0, 0}},       {"1..2", {1, 0, 2}},
        {"1 .2.3", {0, 2, 3}},
    };
    for (const auto& c : cases) EXPECT_EQ(config::parse_version(c.text), c.v) << c.text;
}

TEST(WhatsNew, TableAndSelection) {
    std::vector<std::pair<std::string_view, size_t>> shape;
    // The table is newest first. Its shape pins each release's item count, which the banner counts
    // below depend on.
    for (const auto& e : config::WHATS_NEW) shape.emplace_back(e.version, e.items.size());
    EXPECT_EQ(shape, (std::vector<std::pair<std::string_view, size_t>>{
                         {"0.5.3", 6}, {"0.5.2", 1}, {"0.5.0", 10}, {"0.4.0", 6},
                         {"0.3.1", 3}, {"0.3.0", 6}, {"0.2.0", 9}, {"0.1.2", 2}}));
    EXPECT_EQ(config::WHATS_NEW[7].items[1], "--version / --help");

    const std::string_view none[] = {"x"};
    // Only entries strictly above 0.5.0 are picked, so 0.5.0 itself and 0.4.0 are left out.
    const config::WhatsNewEntry table[] = {
        {"0.5.3", none}, {"0.5.2", none}, {"0.5.0", none}, {"0.4.0", none}, {"0.9.0", none}};
    std::vector<std::string_view> picked;
    for (const auto& e : config::newer_whats_new(table, {0, 5, 0})) picked.push_back(e.version);
    // Every entry is examined, not only a leading run.
    EXPECT_EQ(picked, (std::vector<std::string_view>{"0.5.3", "0.5.2", "0.9.0"}));
}

using WhatsNewTest = FilesTest;

TEST_F(WhatsNewTest, NoticeAtEachVersionBoundary) {
    const std::string tail = " — run `halvane --whats-new`; fresh reference files are in "
                             "~/.config/halvane/defaults/";
    struct Case {
        std::optional<std::string> recorded;  // last-version before the start
        std::optional<std::string> banner;
        std::string after;  // last-version after the start
    };
    // Each count adds the items of every release above the recorded one: 0.5.1 gets 6 + 1 = 7,
    // 0.4.9 gets 6 + 1 + 10 = 17, and 0.1.1 gets all 43. 0.5.0 is not counted for itself, so it
    // shares the 7 of 0.5.1. Text that parses to 0.0.0 counts all 43 yet appears in the banner as
    // written.
    const Case cases[] = {
        {std::nullopt, std::nullopt, "0.5.3\n"},
        {"0.5.3", std::nullopt, "0.5.3"},
        {"  0.5.3\n\n", std::nullopt, "  0.5.3\n\n"},
        {"0.5.03", std::nullopt, "0.5.3\n"},
        {"9.0.0", std::nullopt, "0.5.3\n"},
        {"\xff", std::nullopt, "0.5.3\n"},  // unreadable counts as a first start
        {"0.5.2", "Halvane 0.5.3: 6 config changes since 0.5.2" + tail, "0.5.3\n"},
        {"0.5.1", "Halvane 0.5.3: 7 config changes since 0.5.1" + tail, "0.5.3\n"},
        {"0.5.0", "Halvane 0.5.3: 7 config changes since 0.5.0" + tail, "0.5.3\n"},
        {"0.4.9", "Halvane 0.5.3: 17 config changes since 0.4.9" + tail, "0.5.3\n"},
        {"0.4.0", "Halvane 0.5.3: 17 config changes since 0.4.0" + tail, "0.5.3\n"},
        {"0.1.2", "Halvane 0.5.3: 41 config changes since 0.1.2" + tail, "0.5.3\n"},
        {"0.1.1", "Halvane 0.5.3: 43 config changes since 0.1.1" + tail, "0.5.3\n"},
        {"word", "Halvane 0.5.3: 43 config changes since word" + tail, "0.5.3\n"},
        {"", "Halvane 0.5.3: 43 config changes since " + tail, "0.5.3\n"},
    };
    const fs::path state = root / "state" / "halvane";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.recorded.value_or("(none)"));
        // The whole state tree is removed, so a record from the previous case cannot leak into
        // this one and the first case starts with no directory.
        fs::remove_all(root / "state");
        if (c.recorded) write_bytes(state / "last-version", *c.recorded);
        lines.clear();
        EXPECT_EQ(config::whats_new_notice(state, GENERAL_PROFILE), c.banner);
        // Padded text that already reads as 0.5.3 is kept byte for byte. A first start, a banner,
        // '0.5.03', a newer or an unreadable record all leave '0.5.3\n'.
        EXPECT_EQ(read_bytes(state / "last-version"), c.after);

        auto info = messages(log::Level::Info);
        if (c.banner) {
            ASSERT_FALSE(info.empty());
            // The Info lines begin with the upgrade from the recorded text to 0.5.3, followed by
            // the first item of the newest release.
            EXPECT_EQ(info[0], "upgraded from " + *c.recorded + " to 0.5.3");
            EXPECT_EQ(info[1], "new in 0.5.3: " + std::string(config::WHATS_NEW[0].items[0]));
        } else {
            EXPECT_TRUE(info.empty());
        }
        EXPECT_TRUE(messages(log::Level::Warn).empty());
        // The next start is silent.
        EXPECT_EQ(config::whats_new_notice(state, GENERAL_PROFILE), std::nullopt);
    }
}

TEST_F(WhatsNewTest, TelevisionBannerAndFailures) {
    const fs::path state = root / "sofara";
    write_bytes(state / "last-version", "0.5.2\n");
    // The television profile changes the product name, the command and the configuration folder in
    // the banner; the count is still 6.
    EXPECT_EQ(config::whats_new_notice(state, TELEVISION_PROFILE),
              "Halvane Media Center 0.5.3: 6 config changes since 0.5.2 — run `sofara --whats-new`; "
              "fresh reference files are in ~/.config/sofara/defaults/");
    // One 'upgraded from' line plus one line for each of the six items of 0.5.3.
    EXPECT_EQ(messages(log::Level::Info).size(), 1u + 6u);

    // No state directory: nothing read, nothing written.
    EXPECT_EQ(config::whats_new_notice(std::nullopt, GENERAL_PROFILE), std::nullopt);

    // A failed write is logged, the banner still shown, and the recorded
    // version kept, so the same notice comes again on the next start.
    const fs::path general = root / "halvane";
    write_bytes(general / "last-version", "0.5.2\n");
    lines.clear();
    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // SIGXFSZ is ignored so that the write fails with 'File too large' instead of ending the
    // process; a limit of 0 refuses any byte.
    auto old_handler = ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit none = saved;
    none.rlim_cur = 0;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &none), 0);
    auto banner = config::whats_new_notice(general, GENERAL_PROFILE);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::signal(SIGXFSZ, old_handler);
    // Checked after the limit and handler are restored, so a failing ASSERT leaves neither in
    // force.
    ASSERT_TRUE(banner);
    EXPECT_NE(banner->find("6 config changes since 0.5.2"), std::string::npos);
    ASSERT_EQ(messages(log::Level::Warn).size(), 1u);
    EXPECT_EQ(messages(log::Level::Warn)[0],
              "could not record version in " + (general / "last-version").string() +
                  ": File too large");
    EXPECT_EQ(read_bytes(general / "last-version"), "0.5.2\n");
    // The record still says 0.5.2, so the second call returns the same banner.
    EXPECT_EQ(config::whats_new_notice(general, GENERAL_PROFILE), banner);
}
