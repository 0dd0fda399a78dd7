#pragma once
// The monitors of the screen: RandR's active monitors, unplugged ones left out,
// or one monitor covering the screen when RandR is unusable or reports none.
#include <cstdint>
#include <string>
#include <vector>

#include "x/conn.h"

namespace halvane::monitor {

struct Monitor {
    std::string name;
    int16_t x = 0, y = 0;
    uint16_t width = 0, height = 0;
    bool primary = false;
    bool operator==(const Monitor&) const = default;
};

enum class OutputState : uint8_t { Disconnected = 0, Connected = 1, Unknown = 2 };

// Never empty, never an error.
std::vector<Monitor> enumerate(x::Conn& conn, x::Window root, bool randr, uint16_t screen_width,
                               uint16_t screen_height);
OutputState output_connection(x::Conn& conn, uint32_t output, x::Timestamp config_timestamp);
// The atom's name, invalid UTF-8 replaced; "?" when it cannot be read.
std::string atom_name(x::Conn& conn, x::Atom atom);

// One flag per monitor: true when it has outputs and every one is Disconnected.
// Without screen resources every output counts as Unknown.
std::vector<bool> unplugged_flags(x::Conn& conn, const std::vector<x::RandrMonitor>& monitors,
                                  const x::ScreenResources* resources);
bool unplugged_scan(x::Conn& conn, const x::RandrMonitor& monitor, const x::ScreenResources* resources);
std::vector<Monitor> collect_monitors(x::Conn& conn, const std::vector<x::RandrMonitor>& monitors,
                                      const std::vector<bool>& unplugged);

}  // namespace halvane::monitor
