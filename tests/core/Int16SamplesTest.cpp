// The 16-bit sample conversion that the echo canceller and the voice morph
// feed their stages through.
#include "core/Int16Samples.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <utility>

TEST (Int16Samples, ClampScaleAndTruncateTowardZero)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const std::pair<float, std::int16_t> cases[] = {
        { 0.0f, 0 },
        { 1.0f, 32767 },
        { -1.0f, -32767 },
        { 1.5f, 32767 },
        { -7.0f, -32767 },
        { 0.5f, 16383 }, // 16383.5 truncated
        { -0.5f, -16383 },
        { 0.99999f, 32766 },
        { 1.0f / 32767.0f, 0 }, // 0.99999... in double: truncated to 0
        { inf, 32767 },
        { -inf, -32767 },
        { nan, 0 },
    };
    for (auto [x, expected] : cases)
        EXPECT_EQ (floatToInt16 (x), expected) << x;

    EXPECT_EQ (int16ToFloat (32767), 1.0f);
    EXPECT_EQ (int16ToFloat (-32768), (float) (-32768.0 / 32767.0));
    EXPECT_EQ (int16ToFloat (16383), (float) (16383.0 / 32767.0));
    // The float in between is rounded, and truncation may then take one off.
    for (int s = -32767; s <= 32767; ++s)
        ASSERT_LE (std::abs (floatToInt16 (int16ToFloat ((std::int16_t) s)) - s), 1) << s;
}
