#pragma once
// Assertions over the request log of the recording fake connection.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace halvane::testing {

// Whether each of the texts begins a request line, in this order (others may lie between).
inline ::testing::AssertionResult in_order(const std::vector<std::string>& trace,
                                           const std::vector<std::string>& want) {
    size_t i = 0;
    for (const auto& line : trace)
        if (i < want.size() && line.starts_with(want[i])) ++i;
    if (i == want.size()) return ::testing::AssertionSuccess();
    std::string all;
    for (const auto& l : trace) all += "  " + l + "\n";
    return ::testing::AssertionFailure() << "missing \"" << want[i] << "\" in order, trace:\n" << all;
}

// How many request lines begin with the prefix.
inline size_t count_prefix(const std::vector<std::string>& trace, std::string_view prefix) {
    return size_t(std::count_if(trace.begin(), trace.end(), [&](const auto& l) { return l.starts_with(prefix); }));
}

}  // namespace halvane::testing
