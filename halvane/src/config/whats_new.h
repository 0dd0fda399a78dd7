#pragma once
// last-version and the what's-new notice shown on the first start after an
// upgrade.
#include <compare>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "profile.h"

namespace halvane::config {

// The version this program reports and records.
inline constexpr std::string_view RUNNING_VERSION = "0.5.3";

struct Version {
    uint32_t major = 0, minor = 0, patch = 0;
    auto operator<=>(const Version&) const = default;
};

struct WhatsNewEntry {
    std::string_view version;
    std::span<const std::string_view> items;
};

// The configuration changes by version, newest first (--whats-new prints it).
extern const WhatsNewEntry WHATS_NEW[8];

// "1.x.2" reads as 1.0.2: a piece that is no decimal u32 is 0, a missing
// piece is 0, pieces after the third are ignored.
Version parse_version(std::string_view text);

// The entries of `table` newer than `previous`, in table order.
std::vector<WhatsNewEntry> newer_whats_new(std::span<const WhatsNewEntry> table, Version previous);

// Records the running version in last-version and, on the first start after
// an upgrade, logs the changes and returns the banner text.
std::optional<std::string> whats_new_notice();
std::optional<std::string> whats_new_notice(const std::optional<std::filesystem::path>& state_dir,
                                            const Profile& profile,
                                            std::string_view running = RUNNING_VERSION);

}  // namespace halvane::config
