/*
 * Tests the two helpers that guard a forced kill: client_machine turns a raw machine-name property
 * into a string, and kill_target picks the pid to signal, refusing anything but a plausible pid on
 * the manager's own host.
 */
#include "wm/model/force_kill.h"

#include <gtest/gtest.h>

#include <string_view>

using namespace halvane::wm;

namespace {
// Wraps the bytes as a span without copying; the string_view's length sets the size, so embedded
// NULs reach client_machine instead of ending the input early.
std::optional<std::string> machine(std::string_view bytes) {
    return client_machine(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}
}  // namespace

TEST(ForceKill, ClientMachineDropsTrailingNuls) {
    EXPECT_EQ(machine("box"), "box");
    EXPECT_EQ(machine(std::string_view("box\0\0", 5)), "box");
    EXPECT_EQ(machine("b\xffx"), "b\xef\xbf\xbdx");
    EXPECT_EQ(machine(""), std::nullopt);
}

// kill_target returns the pid only when both names are present and equal, the pid is present, lies
// in 2..0x7FFFFFFF and differs from own; every other case gives nullopt.
TEST(ForceKill, OnlyALocalClientWithAPlausiblePidIsSignalled) {
    const uint32_t own = 4242;
    const std::optional<std::string> here = "box";
    struct Case {
        const char* name;
        std::optional<std::string> client;
        std::optional<std::string> host;
        std::optional<uint32_t> pid;
        std::optional<uint32_t> want;
    };
    const Case cases[] = {
        {"local client", here, here, 1234, 1234},
        {"remote client", "other", here, 1234, std::nullopt},
        {"no machine name", std::nullopt, here, 1234, std::nullopt},
        {"unreadable host name", here, std::nullopt, 1234, std::nullopt},
        {"no pid", here, here, std::nullopt, std::nullopt},
        // kill -9 0 would take the manager's process group with it.
        {"pid 0", here, here, 0, std::nullopt},
        {"pid 1", here, here, 1, std::nullopt},
        {"the manager itself", here, here, own, std::nullopt},
        // Read as a signed pid these are negative: process groups or everyone.
        {"pid 2^31", here, here, 0x80000000u, std::nullopt},
        {"pid 2^32-1", here, here, 0xFFFFFFFFu, std::nullopt},
        {"largest plausible pid", here, here, 0x7FFFFFFFu, 0x7FFFFFFFu},
        {"pid 2", here, here, 2, 2},
    };
    for (const auto& c : cases) EXPECT_EQ(kill_target(c.client, c.host, c.pid, own), c.want) << c.name;
}
