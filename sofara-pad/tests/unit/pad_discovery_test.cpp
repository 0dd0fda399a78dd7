// Pad discovery over a temporary sysfs-like tree, and --list.
#include <gtest/gtest.h>

#include <sstream>

#include "sofara-pad/src/discovery.h"
#include "sofara-pad/tests/temp_dir.h"

using namespace halvane::pad;
using pad_test::TempDir;

namespace {

using Bits = std::set<uint32_t>;

// A device of the input class: event<n> -> device/{name,capabilities/{ev,key}}.
void add_device(const TempDir& dir, std::string_view event, std::string_view name, std::string_view ev,
                std::string_view key) {
    // The device's name and capability bitmaps live under <event>/device, as the lines below lay
    // them out.
    auto device = dir / "sys" / event / "device";
    pad_test::write(device / "name", name);
    pad_test::write(device / "capabilities/ev", ev);
    pad_test::write(device / "capabilities/key", key);
}

// BTN_SOUTH (0x130 = bit 48 of the fifth word from the right).
constexpr std::string_view PAD_KEYS = "7fdb000000000000 0 0 0 0\n";
// 0x1b is 0b11011, so bits 0, 1, 3 and 4 are set, including both 1 and 3, which the pad test
// needs.
constexpr std::string_view PAD_EV = "1b\n";

}  // namespace

// The words are hex, separated by white space, with the rightmost word holding bits 0 to 63 and
// each word further left 64 bits higher. A word that fails to read is dropped, so later words
// shift down one place. A leading "+" is accepted, while "-" and "0x" are rejected.
TEST(PadCapabilities, BitmapWords) {
    struct Case {
        const char* text;
        Bits expected;
    };
    Bits high;
    // "ffff000000000000 0 0 0 0" has four words to its right (256 bits) plus the top 16 bits of
    // its own word: 256 + 48 through 256 + 63 gives 304 to 319.
    for (uint32_t b = 304; b <= 319; ++b) high.insert(b);
    const Case cases[] = {
        {"", {}},
        {"\n", {}},
        {"1b\n", {0, 1, 3, 4}},
        {"ffff000000000000 0 0 0 0\n", high},
        {"1 0", {64}},
        {"+1", {0}},
        {"1 zz 2", {1, 64}},             // a word that does not read is dropped and the rest close up
        {"10000000000000000 1", {0}},    // 17 hex digits do not fit in 64 bits
        {"8000000000000000", {63}},
        {"  a\t\u00a0 F  ", {0, 1, 2, 3, 64 + 1, 64 + 3}},  // Unicode white space separates words
        {"-1", {}},
        {"0x1", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_capability_bits(c.text), c.expected) << c.text;
}

// A pad needs ev bits 1 and 3, and a key bit that is 0x130, or both 0x120 and 0x121, or any one of
// 0x220 to 0x223. 0x14a or 0x224 alone is not enough.
TEST(PadCapabilities, GamePadTest) {
    const Bits key_abs = {1, 3};
    struct Case {
        const char* name;
        Bits ev, key;
        bool pad;
    };
    const Case cases[] = {
        {"gamepad", key_abs, {0x130}, true},
        {"keyboard", {1, 20}, {0x130}, false},
        {"no_key_events", {3}, {0x130}, false},
        {"touchpad", key_abs, {0x14a}, false},
        {"joystick", key_abs, {0x120, 0x121}, true},
        {"trigger_only", key_abs, {0x120}, false},
        {"dpad_left_only", key_abs, {0x222}, true},
        {"dpad_up", key_abs, {0x220}, true},
        {"dpad_right", key_abs, {0x223}, true},
        {"past_dpad", key_abs, {0x224}, false},
        {"nothing", {}, {}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(is_game_pad(c.ev, c.key), c.pad) << c.name;
}

TEST(PadDiscovery, FindsPadsSortedByComponent) {
    TempDir dir;
    // Surrounding white space in a name is trimmed, so "  Pad Two \n" is listed as "Pad Two".
    add_device(dir, "event2", "  Pad Two \n", PAD_EV, PAD_KEYS);
    add_device(dir, "event10", "Pad Ten\n", PAD_EV, PAD_KEYS);
    add_device(dir, "event3", "AT keyboard\n", "120013\n", "ffff 0 0 0 0\n");
    // Any entry whose name starts with "event" is examined, even without a number; mouse0 and even
    // are skipped by name.
    add_device(dir, "event", "Bare\n", PAD_EV, PAD_KEYS);  // examined like any other
    add_device(dir, "mouse0", "Not an event\n", PAD_EV, PAD_KEYS);
    add_device(dir, "even", "Too short\n", PAD_EV, PAD_KEYS);
    add_device(dir, "event7", "", PAD_EV, "");  // no key capabilities
    std::filesystem::create_directories(dir / "sys/event9/device");  // nothing readable
    auto dev = (dir / "dev").string();
    // Each node path is the dev directory joined with the entry name. The sort is by byte order of
    // that name, so event10 comes before event2.
    auto pads = find_pads((dir / "sys").string(), dev);
    std::vector<PadInfo> expected = {
        {dev + "/event", "Bare"}, {dev + "/event10", "Pad Ten"}, {dev + "/event2", "Pad Two"}};
    EXPECT_EQ(pads, expected);
}

TEST(PadDiscovery, UnreadableNameIsEmpty) {
    TempDir dir;
    add_device(dir, "event4", "x", PAD_EV, PAD_KEYS);
    // A device whose name cannot be read is still listed, with an empty name.
    std::filesystem::remove(dir / "sys/event4/device/name");
    auto pads = find_pads((dir / "sys").string(), "/dev/input");
    ASSERT_EQ(pads.size(), 1u);
    EXPECT_EQ(pads[0], (PadInfo{"/dev/input/event4", ""}));
}

TEST(PadDiscovery, MissingClassDirectoryFindsNothing) {
    TempDir dir;
    EXPECT_TRUE(find_pads((dir / "nowhere").string(), "/dev/input").empty());
}

TEST(PadList, ExactLines) {
    TempDir dir;
    add_device(dir, "event2", "Pad Two\n", PAD_EV, PAD_KEYS);
    add_device(dir, "event10", "Pad Ten\n", PAD_EV, PAD_KEYS);
    add_device(dir, "event5", "Keyboard\n", "120013\n", "fffffffffffffffe\n");
    // The leftmost of these nine words sits 8 × 64 = 512 bits up, and its bit 32 gives 544, which
    // is 0x220, enough for a pad.
    add_device(dir, "event11", "Locked Pad\n", PAD_EV, "100000000 0 0 0 0 0 0 0 0\n"  /* BTN_DPAD_UP */);
    auto dev = dir / "dev";
    // Only event2 and event10 get nodes. event11 still gets a line, marked with the hint about
    // group or uaccess access, while the keyboard event5 is left out.
    pad_test::write(dev / "event2", "");
    pad_test::write(dev / "event10", "");
    // event11 has no node we may open.
    std::ostringstream out;
    list_pads(out, (dir / "sys").string(), dev.string());
    // The line format is node path, two spaces, then the name; the order is the same byte order as
    // find_pads.
    EXPECT_EQ(out.str(), dev.string() + "/event10  Pad Ten\n" + dev.string() +
                             "/event11  Locked Pad  (not readable: add yourself to the `input` group or check udev "
                             "uaccess)\n" +
                             dev.string() + "/event2  Pad Two\n");
}

TEST(PadList, NoPads) {
    TempDir dir;
    std::ostringstream out;
    // A missing class directory finds nothing, so only the one "no game pads found" line is
    // printed.
    list_pads(out, (dir / "sys").string(), (dir / "dev").string());
    EXPECT_EQ(out.str(), "no game pads found\n");
}
