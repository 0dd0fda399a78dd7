// Synthetic key input's plan: which held modifiers are lifted, which modifier
// keys are pressed, and the order of the events.
#include <gtest/gtest.h>

#include <vector>

#include "keys/fake_input.h"
#include "wm/model/synthetic.h"

using namespace halvane;
using namespace halvane::wm;

namespace {

constexpr uint8_t SHIFT_L = 50, SHIFT_R = 62, CAPS = 66, CONTROL_L = 37, ALT_L = 64, NUM = 77, SUPER_L = 133,
                  C = 54, ALTGR = 92, SCROLL = 78;

// Rows of two: Shift, Lock, Control, Mod1, Mod2, Mod3, Mod4, Mod5. Super_L is
// listed under Mod4 and again under Mod3, as some maps do.
const std::vector<uint8_t> MODMAP{SHIFT_L, SHIFT_R, CAPS, 0, CONTROL_L, 0, ALT_L, 0,
                                  NUM,     0,       SUPER_L, 0, SUPER_L, 0, 0, 0};

input::KeyVector held(std::initializer_list<uint8_t> codes) {
    input::KeyVector v{};
    for (uint8_t c : codes) v[c / 8] |= uint8_t(1u << (c % 8));
    return v;
}

keys::Keymap keyboard(bool with_alt = true) {
    std::vector<uint32_t> syms(256 - 8, 0);
    for (auto [code, sym] : {std::pair<uint8_t, uint32_t>{SHIFT_L, 0xffe1}, {CONTROL_L, 0xffe3}, {ALT_L, 0xffe9},
                             {SUPER_L, 0xffeb}, {C, 'c'}, {ALTGR, 0xfe03}})
        if (with_alt || sym != 0xffe9) syms[code - 8] = sym;
    auto k = keys::Keymap::from_mapping(8, syms, 1);
    k.set_modifier_mapping(1, std::vector<uint8_t>{SHIFT_L, CAPS, CONTROL_L, ALT_L, NUM, 0, SUPER_L, ALTGR});
    return k;
}

// Caps Lock, and Num Lock on Mod2.
constexpr uint16_t LOCKS = 0x12;

TEST(HeldModifierStep, Table) {
    struct Case {
        const char* name;
        size_t row;
        std::vector<uint8_t> codes;
        input::KeyVector down;
        uint16_t requested;
        std::vector<uint8_t> lift;
    };
    const Case cases[] = {
        {"held keys of a row in the row's order", 0, {SHIFT_R, SHIFT_L}, held({SHIFT_L, SHIFT_R}), 0,
         {SHIFT_R, SHIFT_L}},
        {"keys not held stay", 0, {SHIFT_L, SHIFT_R}, held({SHIFT_R}), 0, {SHIFT_R}},
        {"empty slots skipped", 2, {0, CONTROL_L}, held({0, CONTROL_L}), 0, {CONTROL_L}},
        {"Lock is never touched", 1, {CAPS}, held({CAPS}), 0, {}},
        {"Num Lock's modifier is never touched", 4, {NUM}, held({NUM}), 0, {}},
        {"nor Scroll Lock's, wherever it sits", 5, {SCROLL}, held({SCROLL}), 0, {}},
        {"a requested modifier the user holds stays", 0, {SHIFT_L}, held({SHIFT_L}), keys::SHIFT, {}},
        {"another row's request does not spare this one", 6, {SUPER_L}, held({SUPER_L}), keys::CONTROL, {SUPER_L}},
        {"AltGr held for another level is lifted", 7, {ALTGR}, held({ALTGR}), keys::CONTROL, {ALTGR}},
        {"AltGr the level needs stays", 7, {ALTGR}, held({ALTGR}), 0x80, {}},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> lift;
        input::held_modifier_step(c.row, c.codes, c.down, c.requested, LOCKS | 0x20, lift);
        EXPECT_EQ(lift, c.lift) << c.name;
    }
    // Mod2 without Num Lock on it is a modifier as any other.
    std::vector<uint8_t> lift;
    input::held_modifier_step(4, std::vector<uint8_t>{SUPER_L}, held({SUPER_L}), 0, keys::LOCK | 0x20, lift);
    EXPECT_EQ(lift, std::vector<uint8_t>{SUPER_L});
}

TEST(CollectHeldModifiers, RowsInOrderAndAKeyInTwoRowsTwice) {
    auto down = held({SUPER_L, SHIFT_L, CAPS, NUM});
    EXPECT_EQ(input::collect_held_modifiers(2, MODMAP, down, keys::CONTROL, LOCKS),
              (std::vector<uint8_t>{SHIFT_L, SUPER_L, SUPER_L}));
    // Shift+Tab while Shift and Super are held: only Super is lifted.
    EXPECT_EQ(input::collect_held_modifiers(2, MODMAP, down, keys::SHIFT, LOCKS), (std::vector<uint8_t>{SUPER_L, SUPER_L}));
    // A keys-per-modifier of 0 reads the map one key per row.
    const std::vector<uint8_t> narrow{SHIFT_L, CAPS, CONTROL_L, ALT_L, NUM, 0, SUPER_L, 0};
    EXPECT_EQ(input::collect_held_modifiers(0, narrow, held({SHIFT_L, SUPER_L}), 0, LOCKS),
              (std::vector<uint8_t>{SHIFT_L, SUPER_L}));
    // A short reply gives what it has.
    EXPECT_EQ(input::collect_held_modifiers(2, std::span(MODMAP).first(3), held({SHIFT_L, CAPS}), 0, LOCKS),
              (std::vector<uint8_t>{SHIFT_L}));
}

TEST(ModifiersToAdd, InTableOrderUnlessHeldOrMissing) {
    auto k = keyboard();
    EXPECT_EQ(input::modifiers_to_add(keys::MOD4 | keys::SHIFT | keys::CONTROL, k, held({})),
              (std::vector<uint8_t>{SHIFT_L, CONTROL_L, SUPER_L}));
    EXPECT_EQ(input::modifiers_to_add(keys::SHIFT | keys::CONTROL, k, held({SHIFT_L})),
              (std::vector<uint8_t>{CONTROL_L}));
    // AltGr last, for a symbol on the third level.
    EXPECT_EQ(input::modifiers_to_add(keys::SHIFT | 0x80, k, held({})), (std::vector<uint8_t>{SHIFT_L, ALTGR}));
    EXPECT_TRUE(input::modifiers_to_add(keys::MOD1, keyboard(false), held({})).empty());
}

// Control+c while the user holds Super: Super up, Control down, c tapped,
// Control up, Super down again.
TEST(KeySequence, LiftsAddsTapsAndRestores) {
    using keys::KEY_PRESS, keys::KEY_RELEASE;
    const uint8_t lift[] = {SUPER_L};
    const uint8_t add[] = {SHIFT_L, CONTROL_L};
    std::vector<std::pair<uint8_t, uint8_t>> want{
        {KEY_RELEASE, SUPER_L}, {KEY_PRESS, SHIFT_L},     {KEY_PRESS, CONTROL_L}, {KEY_PRESS, C},
        {KEY_RELEASE, C},       {KEY_RELEASE, CONTROL_L}, {KEY_RELEASE, SHIFT_L}, {KEY_PRESS, SUPER_L},
    };
    EXPECT_EQ(input::key_sequence(lift, add, C, false), want);
    // No modifier at all: exactly the two events of the key.
    EXPECT_EQ(input::key_sequence({}, {}, C, false),
              (std::vector<std::pair<uint8_t, uint8_t>>{{KEY_PRESS, C}, {KEY_RELEASE, C}}));
    // Super+c bound to send Control+c, c still down: c goes up first and stays up.
    want.insert(want.begin(), {KEY_RELEASE, C});
    EXPECT_EQ(input::key_sequence(lift, add, C, true), want);
}

}  // namespace
