#pragma once
// Float-to-integer casts that saturate and map NaN to 0, and 16-bit arithmetic
// that saturates or clamps; plain C++ casts would be undefined or wrap.
#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

namespace halvane {

template <class To, class From>
constexpr To sat_cast(From v) {
    static_assert(std::is_integral_v<To>);
    if constexpr (std::is_floating_point_v<From>) {
        if (std::isnan(v)) return 0;
        if (v <= static_cast<From>(std::numeric_limits<To>::min())) return std::numeric_limits<To>::min();
        // For 64-bit targets the max is not exactly representable; compare with >=.
        if (v >= static_cast<From>(std::numeric_limits<To>::max())) return std::numeric_limits<To>::max();
        return static_cast<To>(v);  // truncates toward zero
    } else {
        using W = std::conditional_t<std::is_signed_v<From> || std::is_signed_v<To>, long long, unsigned long long>;
        if constexpr (std::is_signed_v<From> && !std::is_signed_v<To>) {
            if (v < 0) return 0;
            if (static_cast<unsigned long long>(v) > static_cast<unsigned long long>(std::numeric_limits<To>::max()))
                return std::numeric_limits<To>::max();
            return static_cast<To>(v);
        } else if constexpr (!std::is_signed_v<From> && std::is_signed_v<To>) {
            if (static_cast<unsigned long long>(v) > static_cast<unsigned long long>(std::numeric_limits<To>::max()))
                return std::numeric_limits<To>::max();
            return static_cast<To>(v);
        } else {
            if (static_cast<W>(v) < static_cast<W>(std::numeric_limits<To>::min())) return std::numeric_limits<To>::min();
            if (static_cast<W>(v) > static_cast<W>(std::numeric_limits<To>::max())) return std::numeric_limits<To>::max();
            return static_cast<To>(v);
        }
    }
}

// Saturating add/sub/mul for any integer type.
template <class T>
constexpr T sat_add(T a, T b) {
    T r;
    if (__builtin_add_overflow(a, b, &r)) {
        if constexpr (std::is_signed_v<T>) return b < 0 ? std::numeric_limits<T>::min() : std::numeric_limits<T>::max();
        else return std::numeric_limits<T>::max();
    }
    return r;
}

template <class T>
constexpr T sat_sub(T a, T b) {
    T r;
    if (__builtin_sub_overflow(a, b, &r)) {
        if constexpr (std::is_signed_v<T>) return b > 0 ? std::numeric_limits<T>::min() : std::numeric_limits<T>::max();
        else return 0;
    }
    return r;
}

template <class T>
constexpr T sat_mul(T a, T b) {
    T r;
    if (__builtin_mul_overflow(a, b, &r)) {
        if constexpr (std::is_signed_v<T>)
            return ((a < 0) != (b < 0)) ? std::numeric_limits<T>::min() : std::numeric_limits<T>::max();
        else return std::numeric_limits<T>::max();
    }
    return r;
}

// Clamp any integer into the range of T.
template <class T, class V>
constexpr T clamp_to(V v) { return sat_cast<T>(v); }

}  // namespace halvane
