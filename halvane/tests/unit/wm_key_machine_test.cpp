/*
 * Tests the keyboard state machine and the building of its binding tables, using synthetic
 * keymaps. The table test feeds each case's inputs one at a time to key_step, threading each
 * step's next state into the following call. It compares each step's effects, joined into one
 * string, and the final state with what the case expects. The BuildBindings fixture turns config
 * key and chord strings into Bindings and captures the log's warnings so that the ignored entries
 * can be checked, alongside the problems reported for the banner. Further tests cover the argument
 * banner text, lock-modifier grab subsets and layout-dependent digits.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "log.h"
#include "wm/model/bindings.h"
#include "wm/model/key_machine.h"

using namespace halvane;
using namespace halvane::wm;

namespace {

// A small keyboard: one key symbol per key code.
enum Code : uint8_t {
    // Every code is at least 8, the first keycode of both keymaps here: each put subtracts 8 to
    // find its row.
    ESC = 9,
    ONE = 10,
    TWO = 11,
    THREE = 12,
    FIVE = 14,
    NINE = 18,
    ZERO = 19,
    TAB = 23,
    Q = 24,
    U = 30,
    RET = 36,
    G = 42,
    SHIFT_L = 50,
    ALT_L = 64,
    X = 53,
    C = 54,
    N = 57,
    KP2 = 80,
    KP4 = 83,
    KP1 = 87,
    LEVEL3 = 92,
    LEFT = 113,
    SUPER_L = 133,
    ISO_LEFT_TAB = 140,
};

// Two columns: the keypad's second is what it types with Num Lock on.
keys::Keymap keyboard() {
    // One row of two columns for each keycode 8 to 255; row index is 2 * (code - 8), so ESC (9)
    // fills slots 2 and 3. Slots never put stay 0.
    std::vector<uint32_t> syms(2 * (256 - 8), 0);
    auto put = [&](uint8_t code, uint32_t sym, uint32_t second = 0) {
        syms[2 * (code - 8)] = sym;
        syms[2 * (code - 8) + 1] = second;
    };
    put(ESC, 0xFF1B);
    // Codes ONE to NINE are consecutive (10 to 18), so the loop gives them '1' to '9'; ZERO (19)
    // follows NINE and is put apart because '0' is not '9' + 1.
    for (int i = 0; i < 9; ++i) put(uint8_t(ONE + i), uint32_t('1' + i));
    put(ZERO, '0');
    put(TAB, 0xFF09);
    put(Q, 'q');
    put(U, 'u');
    put(RET, 0xFF0D);
    put(G, 'g');
    put(SHIFT_L, 0xFFE1);
    put(ALT_L, 0xFFE9, 0xFE0A);  // Alt_L, and with Shift ISO_Prev_Group (grp:alt_shift_toggle)
    put(X, 'x');
    put(C, 'c');
    put(N, 'n');
    put(KP1, 0xFFB1);
    put(KP2, 0xFF99, 0xFFB2);  // KP_Down, KP_2
    put(KP4, 0xFF96, 0xFFB4);  // KP_Left, KP_4
    put(LEVEL3, 0xFE03);
    put(LEFT, 0xFF51);
    put(SUPER_L, 0xFFEB);
    put(ISO_LEFT_TAB, 0xFE20);
    // The first keycode is 8 and each row is 2 syms wide, matching the layout the put lambda
    // wrote.
    return keys::Keymap::from_mapping(8, syms, 2);
}

// Bit masks for the modifier state of a press; the table shows that LOCK and MOD2 are ignored when
// matching bindings.
constexpr uint16_t S = 0x01, LOCK = 0x02, CTRL = 0x04, MOD2 = 0x10, SUPER = 0x40;

// Dereferences the parse result unchecked, so it is only given action text the tests know is
// valid.
Action act(std::string_view text) { return *Action::parse(text); }

// Leader Super+x and argument key Super+u; chords are keyed by a bare keycode with no modifiers,
// unlike keys.
Bindings bindings() {
    Bindings b;
    b.chord_leader = KeyCombo{SUPER, X};
    b.argument_key = KeyCombo{SUPER, U};
    b.keys.emplace(KeyCombo{SUPER, N}, act("next-window"));
    b.keys.emplace(KeyCombo{SUPER, ONE}, act("move-to-desktop:1"));
    b.keys.emplace(KeyCombo{SUPER, LEFT}, act("move-left:5"));
    b.keys.emplace(KeyCombo{SUPER, RET}, act("spawn:xterm"));
    b.chords.emplace(C, act("close"));
    b.chords.emplace(G, act("cancel"));
    b.chords.emplace(LEFT, act("move-left:5"));
    return b;
}

// The state defaults to no modifiers, so key(C) is a plain press of c.
KeyInput key(uint8_t code, uint16_t state = 0) { return KeyPressInput{state, code}; }
KeyInput release(uint8_t code) { return KeyReleaseInput{code}; }
// A grab outcome carrying no error text stands for a granted grab; a refused one carries the
// reason as a string.
KeyInput granted(InputMode m) { return GrabOutcome{m, std::nullopt}; }

// One input and the effects it must give, joined by "; ".
struct Step {
    KeyInput input;
    std::string effects;
};

// end is the state required after the last step; start defaults to an idle machine, and the two
// flags set the menu and slit focus of the context.
struct Case {
    const char* name;
    std::vector<Step> steps;
    KeyMachine end;
    bool menu_open = false;
    bool slit_focus = false;
    KeyMachine start = {};
};

// The separator goes only between effects, so no effects give "" and one effect gives its
// description alone.
std::string joined(const std::vector<KeyEffect>& effects) {
    std::string out;
    for (const auto& e : effects) out += (out.empty() ? "" : "; ") + e.describe();
    return out;
}

// Most presses begin by hiding the banner, so expected strings start with this prefix; OPENED is
// the effect of the argument grab being granted.
const std::string HIDE = "hide-banner; ";
const std::string OPENED = "argument-banner; trace universal argument opened";

// Leader pressed and granted: the first two steps of every chord case.
std::vector<Step> with_leader(std::vector<Step> rest) {
    std::vector<Step> steps{
        {key(X, SUPER), HIDE + "grab-keyboard for chord"},
        {granted(InputMode::Chord), "trace chord leader pressed; awaiting continuation"},
    };
    steps.insert(steps.end(), rest.begin(), rest.end());
    return steps;
}
// Same shape as with_leader: the argument opens with one press counted only once its grab is
// granted.
std::vector<Step> with_argument(std::vector<Step> rest) {
    std::vector<Step> steps{
        {key(U, SUPER), HIDE + "grab-keyboard for argument"},
        {granted(InputMode::Argument), OPENED},
    };
    steps.insert(steps.end(), rest.begin(), rest.end());
    return steps;
}

// Builds a state with the given mode and argument; the third field, which the table sets to X
// while the leader is held, is left at its default.
KeyMachine in(InputMode m, UniversalArgument a = {}) { return KeyMachine{m, a}; }
const KeyMachine IDLE{};
// What a digit or further argument key press gives: the banner is hidden and then shown again with
// the updated argument.
const std::string DIGIT = HIDE + "argument-banner";

TEST(KeyMachine, Table) {
    const auto kb = keyboard();
    const auto b = bindings();
    // Nine presses of 9 yet the case expects 99999: typing stops adding digits after five, while
    // each extra press still redraws the banner.
    const std::vector<Step> nine_nines(9, Step{key(NINE), DIGIT});
    // Each case runs from its own start state against the same bindings and keyboard; only the
    // menu and slit flags vary the context.
    const Case cases[] = {
        // Idle.
        {"bound key runs once", {{key(N, SUPER), HIDE + "run NextWindow with none"}}, IDLE},
        {"caps and num lock do not matter",
         {{key(N, SUPER | LOCK | MOD2), HIDE + "run NextWindow with none"}},
         IDLE},
        {"unbound key only hides the banner", {{key(Q, SUPER), "hide-banner"}}, IDLE},
        {"refused grab stays idle",
         {{key(X, SUPER), HIDE + "grab-keyboard for chord"},
          {GrabOutcome{InputMode::Chord, "ALREADY_GRABBED"},
           "warn keyboard grab for chord/argument refused: ALREADY_GRABBED"}},
         IDLE},
        {"modifier presses are dropped whole", {{key(SHIFT_L, S), ""}, {key(SUPER_L, SUPER), ""}, {key(LEVEL3), ""}}, IDLE},

        // Chord.
        {"modifiers keep a chord pending",
         with_leader({{key(SHIFT_L, SUPER | S), ""}, {key(SUPER_L, SUPER), ""}, {key(LEVEL3, SUPER), ""}}),
         KeyMachine{InputMode::Chord, {}, X}},
        {"a group switch keeps a chord pending",
         with_leader({{key(ALT_L, S), ""}, {key(C), HIDE + "ungrab-keyboard; run Close with none"}}),
         IDLE},
        {"the held leader repeating keeps the chord pending",
         with_leader({{key(X, SUPER), "trace chord leader repeat ignored"},
                      {key(X, SUPER), "trace chord leader repeat ignored"},
                      {key(C), HIDE + "ungrab-keyboard; run Close with none"}}),
         IDLE},
        {"the leader repeating with super let go first",
         with_leader({{release(SUPER_L), ""}, {key(X), "trace chord leader repeat ignored"}, {release(X), ""}}),
         in(InputMode::Chord)},
        {"other releases leave the held leader held",
         with_leader({{release(C), ""}, {key(X, SUPER), "trace chord leader repeat ignored"}}),
         KeyMachine{InputMode::Chord, {}, X}},
        {"chord continuation ignores modifiers",
         with_leader({{key(C, S), HIDE + "ungrab-keyboard; run Close with none"}}),
         IDLE},
        {"chord bound to cancel", with_leader({{key(G), HIDE + "ungrab-keyboard; trace chord cancelled"}}), IDLE},
        {"unbound chord key", with_leader({{key(Q), HIDE + "ungrab-keyboard; trace chord cancelled"}}), IDLE},
        {"leader let go and pressed again cancels the chord and thaws the keyboard",
         with_leader({{release(X), ""},
                      {key(X, SUPER), "allow-keyboard; " + HIDE + "ungrab-keyboard; trace chord cancelled"}}),
         IDLE},

        // Argument.
        {"argument opens with one press", with_argument({}), in(InputMode::Argument, UniversalArgument::presses(1))},
        {"argument key presses count",
         with_argument({{key(U, SUPER), "allow-keyboard; " + DIGIT}, {key(U, SUPER), "allow-keyboard; " + DIGIT}}),
         in(InputMode::Argument, UniversalArgument::presses(3))},
        {"digits type a number", with_argument({{key(ONE), DIGIT}, {key(TWO), DIGIT}, {key(THREE), DIGIT}}),
         in(InputMode::Argument, UniversalArgument::digits(123))},
        {"digits stop at 99999", with_argument(nine_nines), in(InputMode::Argument, UniversalArgument::digits(99999))},
        {"shifted and keypad digits count", with_argument({{key(ONE, S), DIGIT}, {key(KP1), DIGIT}}),
         in(InputMode::Argument, UniversalArgument::digits(11))},
        {"keypad digits with num lock on", with_argument({{key(KP4, MOD2), DIGIT}, {key(KP2, MOD2 | LOCK), DIGIT}}),
         in(InputMode::Argument, UniversalArgument::digits(42))},
        {"the keypad without num lock moves, no digit",
         with_argument({{key(KP4), HIDE + "ungrab-keyboard; trace argument cancelled"}}), IDLE},
        {"shift turns num lock's keypad back",
         with_argument({{key(KP4, MOD2 | S), HIDE + "ungrab-keyboard; trace argument cancelled"}}), IDLE},
        {"typed digits replace presses and outlast the argument key",
         with_argument({{key(U, SUPER), "allow-keyboard; " + DIGIT},
                        {key(FIVE), DIGIT},
                        {key(U, SUPER), "allow-keyboard; " + DIGIT}}),
         in(InputMode::Argument, UniversalArgument::digits(5))},
        {"super makes a digit a binding",
         with_argument({{key(ONE, SUPER), HIDE + "ungrab-keyboard; run MoveToDesktop(0) with presses 1"}}),
         IDLE},
        {"typed 0 reaches move-by",
         with_argument({{key(ZERO), DIGIT},
                        {key(LEFT, SUPER), HIDE + "ungrab-keyboard; run MoveBy { dx: -5, dy: 0 } with digits 0"}}),
         IDLE},
        {"three presses then a binding",
         with_argument({{key(U, SUPER), "allow-keyboard; " + DIGIT},
                        {key(U, SUPER), "allow-keyboard; " + DIGIT},
                        {key(N, SUPER), HIDE + "ungrab-keyboard; run NextWindow with presses 3"}}),
         IDLE},
        {"argument carries into a chord",
         with_argument({{key(TWO), DIGIT},
                        {key(X, SUPER), "allow-keyboard; " + DIGIT},
                        {key(LEFT), HIDE + "ungrab-keyboard; run MoveBy { dx: -5, dy: 0 } with digits 2"}}),
         IDLE},
        {"the leader held after an argument repeats into nothing",
         with_argument({{key(X, SUPER), "allow-keyboard; " + DIGIT},
                        {key(X, SUPER), "trace chord leader repeat ignored"},
                        {key(LEFT), HIDE + "ungrab-keyboard; run MoveBy { dx: -5, dy: 0 } with presses 1"}}),
         IDLE},
        {"control digit is not a digit",
         with_argument({{key(FIVE, CTRL), HIDE + "ungrab-keyboard; trace argument cancelled"}}),
         IDLE},
        {"modifiers keep an argument pending", with_argument({{key(SHIFT_L, S), ""}}),
         in(InputMode::Argument, UniversalArgument::presses(1))},
        {"a group switch keeps an argument pending", with_argument({{key(ALT_L, S | 0x08), ""}, {key(TWO), DIGIT}}),
         in(InputMode::Argument, UniversalArgument::digits(2))},

        // Ahead of the machine.
        {"open menu takes the key and keeps the banner", {{key(Q), "to-menu"}}, IDLE, true},
        {"open menu takes the leader too", {{key(X, SUPER), "to-menu"}}, IDLE, true},
        {"modifier never reaches the menu", {{key(SHIFT_L, S), ""}}, IDLE, true},
        {"slit focus keys",
         {{key(TAB), "slit-focus next"},
          {key(TAB, S), "slit-focus prev"},
          {key(ISO_LEFT_TAB), "slit-focus prev"},
          {key(ESC), "end-slit-focus"},
          {key(N, SUPER), HIDE + "run NextWindow with none"}},
         IDLE,
         false,
         true},
        {"slit keys pass by without slit focus", {{key(ESC), "hide-banner"}}, IDLE},

        // Reset.
        {"reset gives a pending chord's keyboard back", {{KeyReset{}, "ungrab-keyboard"}}, IDLE, false, false,
         in(InputMode::Chord, UniversalArgument::digits(4))},
        {"reset when idle sends nothing", {{KeyReset{}, ""}}, IDLE},
    };
    // A fresh context per case so one case's menu or slit flag cannot leak into the next.
    for (const auto& c : cases) {
        KeyContext ctx{b.keys, b.chords, b.chord_leader, b.argument_key, kb, c.menu_open, c.slit_focus};
        KeyMachine state = c.start;
        for (size_t i = 0; i < c.steps.size(); ++i) {
            // The state is passed in and the new one read back from step.next, so a case is a pure
            // sequence of transitions.
            auto step = key_step(state, ctx, c.steps[i].input);
            // EXPECT rather than ASSERT, so a wrong step still lets the later steps and the end
            // state be checked; the message names the case and step.
            EXPECT_EQ(joined(step.effects), c.steps[i].effects) << c.name << ", step " << i;
            state = step.next;
        }
        EXPECT_EQ(state, c.end) << c.name;
    }
}

// With both keys on the same combo, the leader is checked first, so the press opens a chord grab
// and not an argument grab.
TEST(KeyMachine, LeaderWinsOverAnEqualArgumentKey) {
    const auto kb = keyboard();
    auto b = bindings();
    b.argument_key = b.chord_leader;
    // The menu and slit flags are omitted here and so take their defaults.
    KeyContext ctx{b.keys, b.chords, b.chord_leader, b.argument_key, kb};
    auto step = key_step(IDLE, ctx, key(X, SUPER));
    EXPECT_EQ(joined(step.effects), HIDE + "grab-keyboard for chord");
}

// A leader whose key is a modifier is dropped like any modifier press, but the
// server froze the keyboard for it: it must still be let go.
TEST(KeyMachine, DroppedLeaderStillThawsTheKeyboard) {
    const auto kb = keyboard();
    auto b = bindings();
    // The leader is moved onto the Super_L key itself, so pressing it is both the leader and a
    // modifier press.
    b.chord_leader = KeyCombo{SUPER, SUPER_L};
    KeyContext ctx{b.keys, b.chords, b.chord_leader, b.argument_key, kb};
    // Super_L with SUPER in the state matches the leader combo; the only effect is allow-keyboard,
    // with no grab request and no banner change.
    auto step = key_step(IDLE, ctx, key(SUPER_L, SUPER));
    EXPECT_EQ(joined(step.effects), "allow-keyboard");
    EXPECT_EQ(step.next, IDLE);
}

// Presses are shown as 4 to the power of the count with a trailing dash: presses(2) gives 16-, and
// the value caps at 65536, which is 4 to the 8th, so presses(40) shows the same. Digits are shown
// as typed, and an empty argument gives no text.
TEST(KeyMachine, ArgumentBannerText) {
    struct Case {
        UniversalArgument arg;
        std::optional<std::string> want;
    };
    const Case cases[] = {
        {{}, std::nullopt},
        {UniversalArgument::presses(1), "Super+u 4-"},
        {UniversalArgument::presses(2), "Super+u 16-"},
        {UniversalArgument::presses(8), "Super+u 65536-"},
        {UniversalArgument::presses(40), "Super+u 65536-"},
        {UniversalArgument::digits(42), "Super+u 42"},
        {UniversalArgument::digits(0), "Super+u 0"},
    };
    for (const auto& c : cases) EXPECT_EQ(argument_banner_text("Super+u", c.arg), c.want);
}

// ---- Building the tables.

class BuildBindings : public ::testing::Test {
protected:
    // Only warnings reach the sink, each stored as "target: msg" so the expected lines carry the
    // log target.
    void SetUp() override {
        log::set_filter("warn");
        log::set_sink([this](log::Level, std::string_view target, std::string_view msg) {
            warnings.push_back(std::string(target) + ": " + std::string(msg));
        });
        // Only the key and chord tables are emptied; the leader and argument key keep their
        // default strings, which LeaderAndArgumentKey checks.
        config.keys.clear();
        config.chords.clear();
    }
    // The sink captures this fixture's warnings vector, so it is cleared before the fixture is
    // destroyed and later logging cannot write into a dead object.
    void TearDown() override { log::set_sink({}); }

    keys::Keymap kb = keyboard();
    config::Config config;
    std::vector<std::string> warnings;
};

TEST_F(BuildBindings, LaterEqualCombosReplaceEarlierOnes) {
    // Super, mod4 and Win all name the same SUPER bit, and "N" lands on the same plain key as "n",
    // so the first three collide and the last of them, shade, wins; Super+Shift+n keeps its own
    // combo, leaving two entries with no warning.
    config.keys = {{"Super+n", "close"}, {"mod4+N", "kill"}, {"Win+n", "shade"}, {"Super+Shift+n", "quit"}};
    auto b = build_bindings(kb, config);
    ASSERT_EQ(b.keys.size(), 2u);
    EXPECT_EQ(b.keys.at(KeyCombo{SUPER, N}), act("shade"));
    EXPECT_EQ(b.keys.at(KeyCombo{SUPER | S, N}), act("quit"));
    EXPECT_TRUE(warnings.empty());
}

TEST_F(BuildBindings, SkipsWhatCannotBeBoundWithItsWarning) {
    // Each entry fails for a different reason, except Ctrl+Alt+q, which binds with mask 0x0C, that
    // is CTRL plus 0x08.
    config.keys = {
        {"Super+n", "no-such-action"},
        {"Super+f13", "close"},  // an X key name this keyboard has no key for
        {"Super+F1", "close"},
        {"Super+nosuchkey", "close"},
        {"Hyper+n", "close"},
        {"Ctrl+Alt+q", "quit"},
    };
    // Chords take a bare key, so "Super+c" is refused; "c" appears twice and the later "shade"
    // replaces "kill".
    config.chords = {{"Super+c", "close"}, {"F2", "close"}, {"c", "kill"}, {"c", "shade"}, {"q", "nonsense"}};
    auto b = build_bindings(kb, config);
    EXPECT_EQ(b.keys.size(), 1u);
    EXPECT_EQ(b.keys.at(KeyCombo{0x0C, Q}), act("quit"));
    ASSERT_EQ(b.chords.size(), 1u);
    EXPECT_EQ(b.chords.at(C), act("shade"));
    // A key this keyboard lacks is logged without its action text, while its banner problem below
    // includes it; 'F2' as a chord yields neither a warning nor a problem.
    const std::vector<std::string> want{
        "halvane::wm: keybind 'Super+n' = 'no-such-action': unparseable; ignoring",
        "halvane::wm: keybind 'Super+f13': no keycode for that keysym; ignoring",
        "halvane::wm: keybind 'Super+F1': no keycode for that keysym; ignoring",
        "halvane::wm: keybind 'Super+nosuchkey' = 'close': unparseable; ignoring",
        "halvane::wm: keybind 'Hyper+n' = 'close': unparseable; ignoring",
        "halvane::wm: chord 'Super+c' = 'close': unparseable; ignoring",
        "halvane::wm: chord 'q' = 'nonsense': unparseable; ignoring",
    };
    EXPECT_EQ(warnings, want);
    // What binds nothing is told on the banner too, a key this keyboard
    // lacks as well: the layout may be the cause.
    const std::vector<std::string> problems{
        "keybind 'Super+n' = 'no-such-action' ignored: unknown action",
        "keybind 'Super+f13' = 'close' ignored: no key of this keyboard carries it",
        "keybind 'Super+F1' = 'close' ignored: no key of this keyboard carries it",
        "keybind 'Super+nosuchkey' = 'close' ignored: unknown key combination",
        "keybind 'Hyper+n' = 'close' ignored: unknown key combination",
        "chord 'Super+c' = 'close' ignored: unknown key combination",
        "chord 'q' = 'nonsense' ignored: unknown action",
    };
    EXPECT_EQ(b.problems, problems);
}

// The leader and the argument key are taken before the [keys] table: a
// binding on either never runs, and the banner says so.
TEST_F(BuildBindings, BindingsOnTheLeaderOrTheArgumentKeyAreReported) {
    // Both the leader and the argument key are held by Bindings before the key table, so those two
    // entries are reported while Super+q is not.
    config.keys = {{"Super+u", "close"}, {"Mod4+x", "quit"}, {"Super+q", "kill"}};
    auto b = build_bindings(kb, config);
    // The report quotes each entry as written ('Mod4+x') and names the taken combo; the expected
    // order lists the leader's report first, not the config order.
    const std::vector<std::string> problems{
        "keybind 'Mod4+x' never runs: chord-leader 'Super+x' takes that key",
        "keybind 'Super+u' never runs: argument-key 'Super+u' takes that key",
    };
    EXPECT_EQ(b.problems, problems);
    // Rebuilding without the two clashing entries gives an empty problem list, so problems come
    // only from the current config.
    config.keys = {{"Super+q", "kill"}};
    EXPECT_TRUE(build_bindings(kb, config).problems.empty());
}

TEST_F(BuildBindings, LeaderAndArgumentKey) {
    // With the fixture's defaults the leader resolves to Super+x and the argument key to Super+u.
    auto b = build_bindings(kb, config);
    EXPECT_EQ(b.chord_leader, (KeyCombo{SUPER, X}));
    EXPECT_EQ(b.argument_key, (KeyCombo{SUPER, U}));

    // An empty leader and a combo naming two keys both fail to resolve, and each turns its feature
    // off with a warning.
    config.chord_leader = "";
    config.argument_key = "Super+u+x";
    // The mod mask defines what "mod" means in a key string: here "mod+q" becomes the combo with
    // mask 0x08 on Q.
    config.mod_mask = 0x08;
    config.keys = {{"mod+q", "close"}};
    config.chords = {{"c", "close"}};
    b = build_bindings(kb, config);
    EXPECT_FALSE(b.chord_leader);
    EXPECT_FALSE(b.argument_key);
    EXPECT_EQ(b.keys.count(KeyCombo{0x08, Q}), 1u);
    EXPECT_EQ(b.chords.size(), 1u);  // built, though nothing reaches it
    const std::vector<std::string> want{
        "halvane::wm: chord leader '' unresolved; chords disabled",
        "halvane::wm: argument-key 'Super+u+x' unresolved; universal argument disabled",
    };
    EXPECT_EQ(warnings, want);
}

// An AZERTY digit row with AltGr on Mod5, and a Russian,US letter key.
keys::Keymap french_russian() {
    constexpr uint32_t AMP = 0x26, EACUTE = 0xe9, QUOTEDBL = 0x22, TILDE = 0x7e, EGRAVE = 0xe8, GRAVE = 0x60,
                       ES = 0x6d3, ES_UP = 0x6f3;
    // Six columns per keycode at 6 * (code - 8) + i; columns 0 and 1 hold the first group's two
    // levels, 2 and 3 the second group's, and column 4 is reached with the Mod5 bit, as the
    // expected combos below show.
    std::vector<uint32_t> syms(6 * (256 - 8), 0);
    auto put = [&](uint8_t code, std::vector<uint32_t> row) {
        for (size_t i = 0; i < row.size(); ++i) syms[6 * (code - 8) + i] = row[i];
    };
    put(ONE, {AMP, '1', AMP, '1'});
    put(TWO, {EACUTE, '2', EACUTE, '2', TILDE});
    put(THREE, {QUOTEDBL, '3', QUOTEDBL, '3', '#'});
    // Keycode 16 has no enum name; its row holds the '7' digit and the grave accent used by the
    // tests.
    put(16, {EGRAVE, '7', EGRAVE, '7', GRAVE});
    put(X, {0x6de, 0x6fe, 'x', 'X'});  // Cyrillic che, then x in the second group
    put(C, {ES, ES_UP, 'c', 'C'});
    put(U, {0x6c7, 0x6e7, 'u', 'U'});
    put(LEVEL3, {0xFE03});
    put(SUPER_L, {0xFFEB});
    auto kb = keys::Keymap::from_mapping(8, syms, 6);
    // Eight modifiers with one keycode each; slot 7 is Mod5, bit 0x80, so putting LEVEL3 there
    // puts AltGr on Mod5.
    std::vector<uint8_t> modmap(8, 0);
    modmap[7] = LEVEL3;
    kb.set_modifier_mapping(1, modmap);
    return kb;
}
constexpr uint16_t MOD5 = 0x80;

// A symbol binds every key carrying it with its level's modifiers; one no
// key carries on its first level also binds its keys as marked, unless a
// binding of their own has them.
TEST_F(BuildBindings, SymbolsBindTheirKeysWithTheModifiersOfTheirLevel) {
    const keys::Keymap fr = french_russian();
    config.keys = {{"Super+2", "move-to-desktop:2"},    {"Super+eacute", "move-to-desktop:3"},
                   {"Super+3", "move-to-desktop:3"},    {"Super+grave", "next-window"},
                   {"Super+Shift+c", "close"},          {"Super+Shift+с", "kill"},
                   {"Super+Shift+Cyrillic_es", "quit"}, {"Super+numbersign", "shade"}};
    auto b = build_bindings(fr, config);
    // Super+3 binds Shift+3 by level and, since no key carries '3' on its first level, plain 3 as
    // marked; Super+numbersign later binds Mod5+3 and plain 3 as marked, taking it over. On TWO,
    // the é entry binds plain 2 itself, which outranks 2's marking.
    const std::pair<KeyCombo, const char*> want[] = {
        {{SUPER | S, TWO}, "move-to-desktop:2"},
        {{SUPER, TWO}, "move-to-desktop:3"},  // é's own binding, not 2's as marked
        {{SUPER | S, THREE}, "move-to-desktop:3"},
        {{SUPER, THREE}, "shade"},  // of two keys as marked the later wins
        {{SUPER | MOD5, 16}, "next-window"},
        {{SUPER, 16}, "next-window"},
        {{SUPER | S, C}, "quit"},  // c, с and Cyrillic_es are one key: the last wins
        {{SUPER | MOD5, THREE}, "shade"},
    };
    for (const auto& [combo, action] : want) {
        ASSERT_TRUE(b.keys.contains(combo)) << int(combo.mods) << " " << int(combo.keycode);
        EXPECT_EQ(b.keys.at(combo), act(action)) << int(combo.mods) << " " << int(combo.keycode);
    }
    // The size check rules out any extra combo beyond the eight listed.
    EXPECT_EQ(b.keys.size(), std::size(want));
    EXPECT_TRUE(b.problems.empty());
    // The leader and the argument key are the second group's x and u.
    EXPECT_EQ(b.chord_leader, (KeyCombo{SUPER, X}));
    EXPECT_EQ(b.argument_key, (KeyCombo{SUPER, U}));

    // An order the other way round: é's own binding still wins over 2's.
    config.keys = {{"Super+eacute", "move-to-desktop:3"}, {"Super+2", "move-to-desktop:2"}};
    b = build_bindings(fr, config);
    EXPECT_EQ(b.keys.at(KeyCombo{SUPER, TWO}), act("move-to-desktop:3"));
    EXPECT_EQ(b.keys.at(KeyCombo{SUPER | S, TWO}), act("move-to-desktop:2"));
}

// The keypad as XKB reads it on a US keyboard: KP_1 is KP_End's key with Num
// Lock on, which no binding can tell from KP_End's. KP_End's binding holds the
// key, in either order; KP_1's takes it when nothing else has it.
TEST_F(BuildBindings, AKeypadDigitGivesWayToItsKeysOwnSymbol) {
    keys::XkbKeyboard xkb;
    xkb.first_keycode = 8;
    // Type 0 has one level; type 1 reads Shift and MOD2, and MOD2 alone selects level 1, the
    // keypad digit.
    xkb.types = {{0, 1, {}}, {S | MOD2, 2, {{MOD2, 1}}}};  // ONE_LEVEL, KEYPAD
    xkb.keys.resize(256 - 8);
    auto put = [&](uint8_t code, uint8_t type, std::vector<uint32_t> syms) {
        keys::Key& k = xkb.keys[code - 8];
        k.groups = 1;
        k.width = uint8_t(syms.size());
        k.types[0] = type;
        k.syms = std::move(syms);
    };
    put(KP1, 1, {0xFF9C, 0xFFB1});  // KP_End, KP_1
    put(X, 0, {'x'});
    put(U, 0, {'u'});
    auto kb = keys::Keymap::from_xkb(std::move(xkb));
    kb.set_modifier_mapping(1, std::vector<uint8_t>(8, 0));
    // Both orders of the same two entries must give one binding, KP_End's close.
    for (const auto& keys : {std::vector<std::pair<std::string, std::string>>{{"Super+KP_End", "close"},
                                                                             {"Super+KP_1", "kill"}},
                             std::vector<std::pair<std::string, std::string>>{{"Super+KP_1", "kill"},
                                                                             {"Super+KP_End", "close"}}}) {
        config.keys = keys;
        auto b = build_bindings(kb, config);
        ASSERT_EQ(b.keys.size(), 1u) << keys.front().first;
        EXPECT_EQ(b.keys.at(KeyCombo{SUPER, KP1}), act("close")) << keys.front().first;
        EXPECT_TRUE(b.problems.empty());
    }
    // With KP_End's entry gone, KP_1 alone takes the key at plain Super.
    config.keys = {{"Super+KP_1", "kill"}};
    auto b = build_bindings(kb, config);
    ASSERT_EQ(b.keys.size(), 1u);
    EXPECT_EQ(b.keys.at(KeyCombo{SUPER, KP1}), act("kill"));
    // The leader resolves through the same keypad rule, landing on the KP1 key.
    config.chord_leader = "Super+KP_1";
    EXPECT_EQ(build_bindings(kb, config).chord_leader, (KeyCombo{SUPER, KP1}));
}

// A leader or an argument key no key carries is told on the banner.
TEST_F(BuildBindings, LeaderOnNoKeyIsAProblem) {
    // This keyboard has no key carrying eacute, so the leader is left unset and a banner problem
    // is reported in place of a binding.
    config.chord_leader = "Super+eacute";
    auto b = build_bindings(kb, config);
    EXPECT_FALSE(b.chord_leader);
    EXPECT_EQ(b.problems,
              std::vector<std::string>{"chord-leader 'Super+eacute': no key of this keyboard carries it; chords disabled"});
}

// A grab under every combination of the lock modifiers.
TEST(LockCombinations, EverySubsetNoneFirst) {
    // Each result lists every subset of the mask's bits in ascending order, zero first: two bits
    // give 4 entries, three give 8, and a zero mask gives only 0.
    EXPECT_EQ(input::lock_combinations(0x12), (std::vector<uint16_t>{0, 0x02, 0x10, 0x12}));
    EXPECT_EQ(input::lock_combinations(0x32), (std::vector<uint16_t>{0, 0x02, 0x10, 0x12, 0x20, 0x22, 0x30, 0x32}));
    EXPECT_EQ(input::lock_combinations(0), (std::vector<uint16_t>{0}));
}

// The argument's digits are those the keys type: Shift and the key marked 3
// on AZERTY, not the key alone (which types a quote); AltGr does not stop a
// digit either. Super+Shift and the key marked 2 runs its binding.
TEST(KeyMachineLayouts, ArgumentDigitsAreWhatTheKeysType) {
    const keys::Keymap fr = french_russian();
    Bindings b;
    b.argument_key = KeyCombo{SUPER, U};
    b.keys.emplace(KeyCombo{SUPER | S, TWO}, act("move-to-desktop:2"));
    KeyContext ctx{b.keys, b.chords, b.chord_leader, b.argument_key, fr};
    KeyMachine m;
    // Threads the machine state through each call, so the checks on m.argument see the state left
    // by the last input.
    auto step = [&](KeyInput in) {
        auto s = key_step(m, ctx, in);
        m = s.next;
        return joined(s.effects);
    };
    step(key(U, SUPER));
    step(granted(InputMode::Argument));
    // On this layout Shift with THREE types '3', so the digit is 3 and not the quote the bare key
    // types.
    EXPECT_EQ(step(key(THREE, S)), HIDE + "argument-banner");
    EXPECT_EQ(m.argument, UniversalArgument::digits(3));
    // LOCK and MOD2 do not change the level Shift picks, so '1' follows and the number becomes 31.
    EXPECT_EQ(step(key(ONE, S | LOCK | MOD2)), HIDE + "argument-banner");
    EXPECT_EQ(m.argument, UniversalArgument::digits(31));
    // Super with Shift on TWO hits a binding; move-to-desktop:2 is shown as MoveToDesktop(1), and
    // the pending argument goes with it.
    EXPECT_EQ(step(key(TWO, SUPER | S)), HIDE + "ungrab-keyboard; run MoveToDesktop(1) with digits 31");
    step(key(U, SUPER));
    step(granted(InputMode::Argument));
    // The bare THREE types a quote, not a digit, so it cancels the argument.
    EXPECT_EQ(step(key(THREE)), HIDE + "ungrab-keyboard; trace argument cancelled");
}

TEST_F(BuildBindings, GrabListHoldsEveryKey) {
    // "Super+n" and "Super+N" are one combo, so two distinct keys remain and two grab combos are
    // collected; an empty key table collects none.
    config.keys = {{"Super+n", "close"}, {"Super+q", "quit"}, {"Super+N", "kill"}};
    auto b = build_bindings(kb, config);
    auto combos = input::collect_grab_combos(b.keys);
    EXPECT_EQ(combos.size(), 2u);
    config.keys.clear();
    EXPECT_TRUE(input::collect_grab_combos(build_bindings(kb, config).keys).empty());
}

}  // namespace
