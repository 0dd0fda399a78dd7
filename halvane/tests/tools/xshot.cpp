// xshot DISPLAY FILE.png: saves the screen of a display as PNG (scripts/try
// and looking at what a test left on screen).
#include <cstdio>

#include "support/xserver.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: xshot DISPLAY FILE.png\n");
        return 2;
    }
    auto r = halvane::e2e::save_screenshot(argv[1], argv[2]);
    if (!r) {
        std::fprintf(stderr, "xshot: %s\n", r.error().message.c_str());
        return 1;
    }
    return 0;
}
