#pragma once
// Finding game pads through the input class in sysfs: no device is opened and no
// ioctl issued. The directories are parameters so tests can point them at a
// temporary tree.
#include <cstdint>
#include <iosfwd>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace halvane::pad {

inline constexpr std::string_view INPUT_CLASS_DIR = "/sys/class/input";
inline constexpr std::string_view INPUT_DEV_DIR = "/dev/input";

struct PadInfo {
    std::string path;  // the device node, e.g. /dev/input/event5
    std::string name;  // the device's name, trimmed; empty when unreadable
    bool operator==(const PadInfo&) const = default;
};

// The bit numbers set in a sysfs capability bitmap: hexadecimal words of 64 bits
// each, the last word holding bits 0 to 63. Words that do not read are dropped.
std::set<uint32_t> parse_capability_bits(std::string_view text);

bool is_game_pad(const std::set<uint32_t>& event_types, const std::set<uint32_t>& keys);

// Every game pad present, sorted by path component by component.
std::vector<PadInfo> find_pads(std::string_view class_dir = INPUT_CLASS_DIR,
                               std::string_view dev_dir = INPUT_DEV_DIR);

// --list: one line per pad on `out` with a note when its node cannot be opened.
void list_pads(std::ostream& out, std::string_view class_dir = INPUT_CLASS_DIR,
               std::string_view dev_dir = INPUT_DEV_DIR);

}  // namespace halvane::pad
