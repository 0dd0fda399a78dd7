/*
 * Tests sat_cast, clamp_to and the saturating add, subtract and multiply at the edges of each
 * type. It covers NaN mapping to 0, truncation toward zero, and saturation at both ends for float
 * and integer sources of either signedness. Overflowing arithmetic must land on the bound in the
 * direction of the true result.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "common/numeric.h"

using namespace halvane;

// Shorthand for a type's smallest and largest value.
template <class T>
constexpr T lo = std::numeric_limits<T>::min();
template <class T>
constexpr T hi = std::numeric_limits<T>::max();

TEST(Numeric, FloatCastsTruncateSaturateAndMapNanToZero) {
    const double nan = std::nan(""), inf = INFINITY;
    // int16
    for (auto [in, out] : {std::pair{nan, 0}, {inf, 32767}, {-inf, -32768}, {32767.9, 32767}, {32768.0, 32767},
                           {-32768.9, -32768}, {-0.9, 0}, {0.9, 0}, {-1.5, -1}, {1e300, 32767}, {-0.0, 0}})
        EXPECT_EQ(sat_cast<int16_t>(in), out) << in;
    // uint16: negatives go to 0
    for (auto [in, out] : {std::pair{-1.0, 0}, {-inf, 0}, {65535.5, 65535}, {65536.0, 65535}, {nan, 0}, {1.99, 1}})
        EXPECT_EQ(sat_cast<uint16_t>(in), out) << in;
    // float sources: the largest float below 2^31 converts exactly, 2^31 saturates
    EXPECT_EQ(sat_cast<int32_t>(2147483520.0f), 2147483520);
    // 2147483648.0f is 2^31, one past the int32 maximum; the maximum converts to that same float,
    // so the >= compare saturates it instead of casting out of range.
    EXPECT_EQ(sat_cast<int32_t>(2147483648.0f), hi<int32_t>);
    // -2^31 equals the int32 minimum exactly and takes the <= branch.
    EXPECT_EQ(sat_cast<int32_t>(-2147483648.0f), lo<int32_t>);
    EXPECT_EQ(sat_cast<int32_t>(std::nanf("")), 0);
    EXPECT_EQ(sat_cast<uint32_t>(4294967295.0), hi<uint32_t>);
    // 4294967294.5 lies below the maximum, so it truncates toward zero to 4294967294.
    EXPECT_EQ(sat_cast<uint32_t>(4294967294.5), 4294967294u);
    // 64-bit targets, whose maximum is not a double
    EXPECT_EQ(sat_cast<int64_t>(9223372036854775808.0), hi<int64_t>);
    // -2^63 equals the int64 minimum exactly.
    EXPECT_EQ(sat_cast<int64_t>(-9223372036854775808.0), lo<int64_t>);
    EXPECT_EQ(sat_cast<int64_t>(-1e19), lo<int64_t>);
    // 2^63 - 1024 is the largest double below 2^63, so it converts exactly.
    EXPECT_EQ(sat_cast<int64_t>(9223372036854774784.0), 9223372036854774784);
    EXPECT_EQ(sat_cast<uint64_t>(18446744073709551616.0), hi<uint64_t>);
    // 1.8e19 is exact as a double and lies below 2^64, so it converts without saturating.
    EXPECT_EQ(sat_cast<uint64_t>(1.8e19), 18000000000000000000ull);
    EXPECT_EQ(sat_cast<uint8_t>(255.99f), 255);
    // -128.5 is at or below the int8 minimum, so the <= branch gives -128.
    EXPECT_EQ(sat_cast<int8_t>(-128.5f), -128);
}

TEST(Numeric, IntegerCastsClampToTheTarget) {
    // A negative value cast to an unsigned type gives 0.
    EXPECT_EQ(sat_cast<uint8_t>(-5), 0);
    // An unsigned source is compared as unsigned long long, so 200 > 127 gives 127.
    EXPECT_EQ(sat_cast<int8_t>(200u), 127);
    EXPECT_EQ(sat_cast<int16_t>(lo<int64_t>), -32768);
    EXPECT_EQ(sat_cast<int16_t>(40000), 32767);
    EXPECT_EQ(sat_cast<uint16_t>(70000ull), 65535);
    EXPECT_EQ(sat_cast<int64_t>(hi<uint64_t>), hi<int64_t>);
    EXPECT_EQ(sat_cast<uint64_t>(-1LL), 0u);
    EXPECT_EQ(sat_cast<uint64_t>(lo<int64_t>), 0u);
    EXPECT_EQ(sat_cast<uint32_t>(hi<int64_t>), hi<uint32_t>);
    EXPECT_EQ(sat_cast<int32_t>(hi<uint32_t>), hi<int32_t>);
    EXPECT_EQ(sat_cast<uint32_t>(hi<uint16_t>), 65535u);
    EXPECT_EQ(sat_cast<int32_t>(-7), -7);
    EXPECT_EQ((clamp_to<int16_t>(-100000)), -32768);
}

TEST(Numeric, SaturatingArithmeticAtTheEdges) {
    EXPECT_EQ(sat_add<int16_t>(32767, 1), 32767);
    EXPECT_EQ(sat_add<int16_t>(-32768, -1), -32768);
    // No overflow here: 32767 + (-32768) is -1.
    EXPECT_EQ(sat_add<int16_t>(32767, -32768), -1);
    EXPECT_EQ(sat_add<uint16_t>(65535, 1), 65535);
    // 65000 + 535 is exactly 65535, so this is a plain sum, not saturation.
    EXPECT_EQ(sat_add<uint16_t>(65000, 535), 65535);
    EXPECT_EQ(sat_sub<uint16_t>(0, 1), 0);
    EXPECT_EQ(sat_sub<uint16_t>(5, 3), 2);
    EXPECT_EQ(sat_sub<int16_t>(-32768, 1), -32768);
    EXPECT_EQ(sat_sub<int16_t>(32767, -1), 32767);
    // 0 - (-32768) is 32768, which overflows int16; b is negative, so the result is the maximum.
    EXPECT_EQ(sat_sub<int16_t>(0, -32768), 32767);
    // -32768 * -1 overflows; the signs agree, so the result is the maximum.
    EXPECT_EQ(sat_mul<int16_t>(-32768, -1), 32767);
    EXPECT_EQ(sat_mul<int16_t>(200, 200), 32767);
    // The signs differ, so the result is the minimum in either order.
    EXPECT_EQ(sat_mul<int16_t>(-200, 200), -32768);
    EXPECT_EQ(sat_mul<int16_t>(200, -200), -32768);
    EXPECT_EQ(sat_mul<uint16_t>(300, 300), 65535);
    EXPECT_EQ(sat_mul<int32_t>(lo<int32_t>, -1), hi<int32_t>);
    EXPECT_EQ(sat_add<int64_t>(hi<int64_t>, hi<int64_t>), hi<int64_t>);
    // An unsigned subtraction that would go below zero gives 0.
    EXPECT_EQ(sat_sub<uint32_t>(3, 5), 0u);
}
