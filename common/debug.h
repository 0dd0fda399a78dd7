#pragma once
// The debug forms that log lines and messages quote: strings in double quotes
// with backslash escapes, floats always with a fraction ("2.0", "inf", "NaN"),
// optionals as Some(..) / None.
#include <optional>
#include <string>
#include <string_view>

#include <fmt/format.h>

namespace halvane::debug {

// "DP-2" with \" \\ \n \r \t \0 and \u{..} escapes for unprintable characters.
std::string str(std::string_view s);
// 'c' with the same escapes ( \' instead of \").
std::string chr(char32_t c);

// Debug form of a float: 2.0, 0.1, 1e16, 1e-5, inf, -inf, NaN; shortest digits that
// read back as the same value of that width.
std::string f32(float v);
std::string f64(double v);
// Display form: shortest digits, no exponent, no forced fraction (2, 0.1, 10000000000000000).
std::string f32_display(float v);
std::string f64_display(double v);

template <class T, class F>
std::string opt(const std::optional<T>& v, F&& form) {
    if (!v) return "None";
    return "Some(" + form(*v) + ")";
}

template <class T>
std::string opt(const std::optional<T>& v) {
    if (!v) return "None";
    if constexpr (std::is_same_v<T, std::string>) return "Some(" + str(*v) + ")";
    else if constexpr (std::is_same_v<T, float>) return "Some(" + f32(*v) + ")";
    else if constexpr (std::is_same_v<T, double>) return "Some(" + f64(*v) + ")";
    else if constexpr (std::is_same_v<T, bool>) return *v ? "Some(true)" : "Some(false)";
    else return fmt::format("Some({})", *v);
}

}  // namespace halvane::debug
