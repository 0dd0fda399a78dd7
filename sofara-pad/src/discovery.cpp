/*
 * Scans the input class directory for event devices, reads each one's key and event-type
 * capability bitmaps and its name from sysfs, and keeps those that look like game pads.
 * parse_capability_bits turns a bitmap's hexadecimal words into bit numbers, with ascii_words and
 * parse_hex_word doing the splitting and digit reading. is_game_pad then tests the two resulting
 * sets. find_pads returns the matches sorted by node path. list_pads prints them, opening each
 * node only to check that it can be read.
 */
#include "sofara-pad/src/discovery.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <ostream>

#include <fmt/format.h>
#include <fmt/ostream.h>

#include "common/utf8.h"
#include "sofara-pad/src/files.h"

namespace halvane::pad {

namespace fs = std::filesystem;

namespace {

// Event-type and key code numbers as the Linux input layer uses them; is_game_pad tests the
// capability sets against them.
constexpr uint32_t EV_KEY = 1, EV_ABS = 3;
constexpr uint32_t BTN_TRIGGER = 0x120, BTN_THUMB = 0x121, BTN_SOUTH = 0x130;
constexpr uint32_t BTN_DPAD_UP = 0x220, BTN_DPAD_RIGHT = 0x223;

// sysfs attribute files are at most a page.
constexpr size_t SYSFS_LIMIT = 64 << 10;

// An unreadable attribute reads as empty text, which parses to no bits, so such a device simply
// fails is_game_pad.
std::string read_or_empty(const fs::path& p) {
    auto text = read_text_file(p.string(), SYSFS_LIMIT);
    return text ? std::move(*text) : std::string{};
}

// A leading + is skipped; an empty word, a non-hex word or one wider than 64 bits gives none.
// Example: after the sixteen digits 1000000000000000, v is 1<<60, so a seventeenth digit is
// refused before the shift would drop the top bits.
std::optional<uint64_t> parse_hex_word(std::string_view w) {
    if (w.starts_with('+')) w.remove_prefix(1);
    if (w.empty()) return std::nullopt;
    uint64_t v = 0;
    for (char c : w) {
        unsigned d;
        if (c >= '0' && c <= '9') d = static_cast<unsigned>(c - '0');
        else if (c >= 'a' && c <= 'f') d = static_cast<unsigned>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F') d = static_cast<unsigned>(c - 'A' + 10);
        else return std::nullopt;
        if (v >> 60) return std::nullopt;  // would not fit in 64 bits
        v = v << 4 | d;
    }
    return v;
}

// The words of the text, split at runs of Unicode white space; a word with a
// character beyond ASCII is dropped, since it cannot be a hexadecimal number.
std::vector<std::string> ascii_words(std::string_view text) {
    std::vector<std::string> out;
    std::string word;
    bool ascii = true;
    auto finish = [&] {
        if (!word.empty() && ascii) out.push_back(word);
        word.clear();
        ascii = true;
    };
    // Decoding as UTF-8 lets Unicode white space split words as well as ASCII spaces.
    for (char32_t c : utf8::decode(text)) {
        if (utf8::is_white_space(c)) finish();
        else if (c < 0x80) word += static_cast<char>(c);
        else {
            ascii = false;
            word += '?';
        }
    }
    // Closes the last word, which has no white space after it.
    finish();
    return out;
}

}  // namespace

// Words are numbered from the end: with c words, word k holds bits from (c-1-k)*64 upward.
// Example: "1 0" gives bit 64 and "0 1" gives bit 0. A dropped word shifts every word before it
// down by 64, and bits past UINT32_MAX are left out.
std::set<uint32_t> parse_capability_bits(std::string_view text) {
    std::vector<uint64_t> values;
    for (const std::string& w : ascii_words(text))
        if (auto v = parse_hex_word(w)) values.push_back(*v);
    std::set<uint32_t> bits;
    size_t c = values.size();
    for (size_t k = 0; k < c; ++k) {
        uint64_t base = static_cast<uint64_t>(c - 1 - k) * 64;
        for (unsigned i = 0; i < 64; ++i) {
            if (!(values[k] >> i & 1)) continue;
            uint64_t bit = base + i;
            if (bit <= UINT32_MAX) bits.insert(static_cast<uint32_t>(bit));
        }
    }
    return bits;
}

bool is_game_pad(const std::set<uint32_t>& event_types, const std::set<uint32_t>& keys) {
    // Both key and absolute-axis event types are required. After that, any one of these is enough:
    // the south button, a code in the d-pad range, or the trigger and thumb pair together.
    if (!event_types.contains(EV_KEY) || !event_types.contains(EV_ABS)) return false;
    if (keys.contains(BTN_SOUTH)) return true;
    for (uint32_t b = BTN_DPAD_UP; b <= BTN_DPAD_RIGHT; ++b)
        if (keys.contains(b)) return true;
    return keys.contains(BTN_TRIGGER) && keys.contains(BTN_THUMB);
}

std::vector<PadInfo> find_pads(std::string_view class_dir, std::string_view dev_dir) {
    std::vector<PadInfo> pads;
    std::error_code ec;
    // A missing or unreadable class directory yields no pads rather than an error; an error during
    // iteration keeps the pads found so far.
    fs::directory_iterator it(fs::path(class_dir), ec);
    if (ec) return pads;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) break;
        std::string name = it->path().filename().string();
        // Only entries named event... are considered, and only when the name is valid UTF-8, since
        // the name becomes part of the node path.
        if (!utf8::valid(name) || name.size() < 5 || !name.starts_with("event")) continue;
        fs::path device = it->path() / "device";
        auto keys = parse_capability_bits(read_or_empty(device / "capabilities" / "key"));
        auto types = parse_capability_bits(read_or_empty(device / "capabilities" / "ev"));
        if (!is_game_pad(types, keys)) continue;
        std::string label = read_or_empty(device / "name");
        // The node path is built from dev_dir and the sysfs entry name without checking that the
        // node exists.
        pads.push_back({(fs::path(dev_dir) / name).string(), std::string(utf8::trim(label))});
    }
    // path's ordering compares component by component, so event10 < event2 byte-wise
    // within the last component and /dev/input/x never mixes with /dev/input-x.
    std::sort(pads.begin(), pads.end(),
              [](const PadInfo& a, const PadInfo& b) { return fs::path(a.path) < fs::path(b.path); });
    return pads;
}

void list_pads(std::ostream& out, std::string_view class_dir, std::string_view dev_dir) {
    auto pads = find_pads(class_dir, dev_dir);
    if (pads.empty()) fmt::print(out, "no game pads found\n");
    for (const PadInfo& p : pads) {
        std::string_view note;
        // Opened non-blocking so the check never waits. The descriptor is closed at once, since
        // only whether it opens matters.
        int fd = ::open(p.path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd >= 0) ::close(fd);
        else note = "  (not readable: add yourself to the `input` group or check udev uaccess)";
        fmt::print(out, "{}  {}{}\n", p.path, p.name, note);
    }
}

}  // namespace halvane::pad
