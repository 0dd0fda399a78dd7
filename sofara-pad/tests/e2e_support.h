#pragma once
// What the end-to-end tests of sofara-pad share: the XI2 raw-key listener and the
// server's key codes and pointer position, read with real clients.
#include <regex>
#include <string>
#include <vector>

#include "support/xserver.h"

namespace halvane::e2e {

struct RawKey {
    std::string kind;  // "RawKeyPress" or "RawKeyRelease"
    int code;
    bool operator==(const RawKey&) const = default;
};

// The raw key events `xinput test-xi2 --root` has printed so far.
inline std::vector<RawKey> raw_keys(const std::string& out) {
    std::vector<RawKey> keys;
    static const std::regex event(R"(EVENT type \d+ \((RawKey(?:Press|Release))\)\n[^\n]*\n\s*detail: (\d+))");
    for (std::sregex_iterator it(out.begin(), out.end(), event), end; it != end; ++it)
        keys.push_back({(*it)[1], std::stoi((*it)[2])});
    return keys;
}

class PadTest : public XvfbTest {
protected:
    // Starts the raw-event listener and waits until it is listening.
    Child& listen() {
        Child& xi = x->start({"xinput", "test-xi2", "--root"});
        EXPECT_TRUE(wait_until([&] { return xi.out().find("Virtual core keyboard") != std::string::npos; }));
        return xi;
    }
    // The key code of a keysym name in the server's map, from xmodmap.
    int keycode(const std::string& name) {
        std::string map = x->output({"xmodmap", "-pke"});
        std::smatch m;
        std::regex line("keycode +(\\d+) = " + name + "( |\n)");
        if (!std::regex_search(map, m, line)) return -1;
        return std::stoi(m[1]);
    }
    std::pair<int, int> pointer() {
        std::string loc = x->output({"xdotool", "getmouselocation"});
        std::smatch m;
        if (!std::regex_search(loc, m, std::regex("x:(\\d+) y:(\\d+)"))) return {-1, -1};
        return {std::stoi(m[1]), std::stoi(m[2])};
    }
};

}  // namespace halvane::e2e
