#pragma once
// Pure rules, no X: when a forced kill may signal a client's process. A client
// sets its own _NET_WM_PID and WM_CLIENT_MACHINE, so both are checked before
// anything is signalled: pid 0 or a value read as negative reaches a whole
// process group, and our own pid would end the window manager.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace halvane::wm {

// The machine name in a WM_CLIENT_MACHINE value: decoded with replacement
// characters, trailing NULs removed; none for an empty value.
std::optional<std::string> client_machine(std::span<const uint8_t> value);

// The pid to signal for a client: present only when the client runs on this
// host (both names known and equal) and its pid is above 1, below 2^31 and
// not the window manager's own.
std::optional<uint32_t> kill_target(const std::optional<std::string>& client_host,
                                    const std::optional<std::string>& this_host, std::optional<uint32_t> pid,
                                    uint32_t own_pid);

}  // namespace halvane::wm
