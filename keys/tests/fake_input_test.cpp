// The fake-input journal: a sequence that stops part-way is undone, latest
// first, so no key it pressed stays down and a key it lifted comes back.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "keys/fake_input.h"

using namespace halvane;
using keys::BUTTON_PRESS, keys::BUTTON_RELEASE, keys::KEY_PRESS, keys::KEY_RELEASE, keys::MOTION_NOTIFY;

namespace {

using Sent = std::vector<std::pair<uint8_t, uint8_t>>;

TEST(FakeInputJournal, UndoesWhatIsOutstandingLatestFirstIgnoringErrors) {
    Sent sent;
    bool failing = false;
    keys::FakeInputJournal j([&](uint8_t type, uint8_t detail) -> Result<void> {
        if (failing) return std::unexpected(Error{"gone"});
        sent.emplace_back(type, detail);
        return {};
    });
    ASSERT_TRUE(j.send(KEY_RELEASE, 133));  // a held key lifted
    ASSERT_TRUE(j.send(KEY_PRESS, 37));
    ASSERT_TRUE(j.send(KEY_PRESS, 54));
    ASSERT_TRUE(j.send(KEY_RELEASE, 54));  // settles the press of 54
    ASSERT_TRUE(j.send(MOTION_NOTIFY, 1));  // passes, nothing to undo
    EXPECT_EQ(j.outstanding(), (Sent{{KEY_PRESS, 133}, {KEY_RELEASE, 37}}));
    sent.clear();
    j.undo();
    EXPECT_EQ(sent, (Sent{{KEY_RELEASE, 37}, {KEY_PRESS, 133}}));
    EXPECT_TRUE(j.outstanding().empty());

    // Undo goes on past its own failures and forgets everything.
    ASSERT_TRUE(j.send(BUTTON_PRESS, 1));
    failing = true;
    EXPECT_FALSE(j.send(KEY_PRESS, 50));  // not sent: nothing to undo for it
    EXPECT_EQ(j.outstanding(), (Sent{{BUTTON_RELEASE, 1}}));
    j.undo();
    EXPECT_TRUE(j.outstanding().empty());
}

TEST(FakeInputJournal, KeepLeavesTheStateAsItIs) {
    Sent sent;
    keys::FakeInputJournal j([&](uint8_t type, uint8_t detail) -> Result<void> {
        sent.emplace_back(type, detail);
        return {};
    });
    ASSERT_TRUE(j.send(BUTTON_PRESS, 1));
    j.keep();
    j.undo();
    EXPECT_EQ(sent, (Sent{{BUTTON_PRESS, 1}}));
}

// The keys that give a mask's modifiers, in pressing order, AltGr last when
// the mask holds its modifier; a modifier no key gives has none.
TEST(ModifierKeys, InPressingOrderWithAltGr) {
    // From key code 8: Shift_L, Control_L, Super_L, ISO_Level3_Shift; no Alt_L.
    auto map = keys::Keymap::from_mapping(8, std::vector<uint32_t>{0xffe1, 0xffe3, 0xffeb, 0xfe03}, 1);
    map.set_modifier_mapping(1, std::vector<uint8_t>{8, 0, 9, 0, 0, 0, 10, 11});
    using M = keys::ModifierKey;
    auto got = keys::modifier_keys(map, keys::MOD4 | keys::SHIFT | keys::MOD1 | 0x80);
    ASSERT_EQ(got.size(), 4u);
    const M want[] = {{keys::SHIFT, 0xffe1, 8}, {keys::MOD1, 0xffe9, std::nullopt}, {keys::MOD4, 0xffeb, 10},
                      {0x80, 0xfe03, 11}};
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].mods, want[i].mods) << i;
        EXPECT_EQ(got[i].keysym, want[i].keysym) << i;
        EXPECT_EQ(got[i].keycode, want[i].keycode) << i;
    }
    EXPECT_TRUE(keys::modifier_keys(map, 0).empty());
}

}  // namespace
