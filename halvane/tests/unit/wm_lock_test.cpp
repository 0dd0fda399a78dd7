// The window lock's pure rules: which windows reach the locked group through
// WM_TRANSIENT_FOR, which groups may show, and what the lock banner names.
#include <gtest/gtest.h>

#include <map>

#include "wm/model/lock.h"

using namespace halvane;
using namespace halvane::wm;

namespace {

constexpr uint32_t LOCKED = 1;

// Windows 100.. form a line of dialogs: 100+i is transient for 100+i-1, and
// 100 belongs to the locked group; the others sit in groups of their own.
std::map<uint32_t, lock::ChainLink> dialog_line(size_t length) {
    std::map<uint32_t, lock::ChainLink> out;
    out[100] = {LOCKED, std::nullopt};
    for (uint32_t i = 1; i < length; ++i) out[100 + i] = {10 + i, 100 + i - 1};
    return out;
}

lock::LinkOf over(const std::map<uint32_t, lock::ChainLink>& table) {
    return [&table](uint32_t w) -> std::optional<lock::ChainLink> {
        auto it = table.find(w);
        if (it == table.end()) return std::nullopt;
        return it->second;
    };
}

TEST(LockChain, Table) {
    auto line = dialog_line(12);
    std::map<uint32_t, lock::ChainLink> odd{
        {200, {5, 999}},           // transient for a window nobody manages
        {201, {6, std::nullopt}},  // no parent, other group
        {202, {7, 203}},           // a cycle that never reaches the lock
        {203, {8, 202}},
        {204, {9, 205}},  // dialog of a dialog of the locked group's window
        {205, {9, 100}},
        {100, {LOCKED, std::nullopt}},
    };
    struct Case {
        const std::map<uint32_t, lock::ChainLink>* table;
        uint32_t window;
        bool reaches;
    };
    const Case cases[] = {
        {&line, 100, true},  // the locked window itself
        {&line, 101, true},  // its dialog
        {&line, 107, true},  // eight windows: the member and seven ancestors
        {&line, 108, false},  // nine: the chain stops before the locked group
        {&line, 111, false},
        {&line, 999, false},  // not a managed client
        {&odd, 200, false},
        {&odd, 201, false},
        {&odd, 202, false},
        {&odd, 204, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(lock::chain_reaches(c.window, LOCKED, over(*c.table)), c.reaches) << c.window;
}

TEST(LockChain, GroupIsPermittedWhenAnyMemberReaches) {
    auto line = dialog_line(10);
    const uint32_t far_then_near[] = {109, 102};
    const uint32_t only_far[] = {108, 109};
    EXPECT_TRUE(lock::group_permitted(far_then_near, LOCKED, over(line)));
    EXPECT_FALSE(lock::group_permitted(only_far, LOCKED, over(line)));
    EXPECT_FALSE(lock::group_permitted({}, LOCKED, over(line)));
}

TEST(LockShields, OneRectanglePerShownSlitInSlitOrder) {
    std::vector<Slit> slits(3);
    slits[0].rect = Rect{0, 0, 10, 64};
    slits[0].mapped = true;
    slits[1].rect = Rect{5, 5, 5, 5};  // empty: hidden
    slits[2].rect = Rect{100, 0, 64, 0};
    slits[2].mapped = true;
    EXPECT_EQ(lock::collect_slit_rects(slits), (std::vector<Rect>{{0, 0, 10, 64}, {100, 0, 64, 0}}));
    EXPECT_TRUE(lock::collect_slit_rects({}).empty());
}

TEST(LockBanner, NamesTheFirstKeyThenTheChordElseAsksForABinding) {
    const config::BindingPairs keys{{"Super+Return", "spawn:xterm"}, {"Super+Shift+l", "lock-window"},
                                    {"Super+k", "lock"}};
    const config::BindingPairs chords{{"l", "stay-focused"}};
    const config::BindingPairs none{{"Super+Return", "spawn:lock-window"}};
    EXPECT_EQ(lock::banner_text(keys, chords, "Super+x"), "Locked to this window — Super+Shift+l unlocks");
    EXPECT_EQ(lock::banner_text(none, chords, "Super+x"), "Locked to this window — Super+x then l unlocks");
    EXPECT_EQ(lock::banner_text(none, none, "Super+x"), "Locked to this window — bind lock-window to unlock");
    // With the built-in bindings it names Super+Shift+l.
    config::Config defaults;
    EXPECT_EQ(lock::banner_text(defaults.keys, defaults.chords, defaults.chord_leader),
              "Locked to this window — Super+Shift+l unlocks");
}

}  // namespace
