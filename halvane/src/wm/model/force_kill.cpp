/*
 * Turns a client's raw WM_CLIENT_MACHINE bytes into a host name, then decides from that name, this
 * host's name and the client's pid whether a forced kill has a pid it may signal.
 */
#include "wm/model/force_kill.h"

#include "common/utf8.h"

namespace halvane::wm {

std::optional<std::string> client_machine(std::span<const uint8_t> value) {
    if (value.empty()) return std::nullopt;
    std::string name = utf8::sanitize(std::string_view(reinterpret_cast<const char*>(value.data()), value.size()));
    while (!name.empty() && name.back() == '\0') name.pop_back();
    return name;
}

std::optional<uint32_t> kill_target(const std::optional<std::string>& client_host,
                                    const std::optional<std::string>& this_host, std::optional<uint32_t> pid,
                                    uint32_t own_pid) {
    if (!client_host || !this_host || *client_host != *this_host || !pid) return std::nullopt;
    // A pid of 0x80000000 or more turns negative when read as a signed 32-bit value; 0xFFFFFFFF,
    // for example, becomes -1.
    if (*pid <= 1 || *pid >= 0x80000000u || *pid == own_pid) return std::nullopt;
    return pid;
}

}  // namespace halvane::wm
