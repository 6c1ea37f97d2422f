#pragma once

#include <cstdint>

/** The one 16-bit sample conversion, wherever floats meet 16-bit samples:
    a float is clamped to [-1, 1], scaled by 32767 in double precision and
    truncated toward zero; a 16-bit sample is divided by 32767 in double
    precision. A NaN becomes 0. */
inline std::int16_t floatToInt16 (float x) noexcept
{
    if (! (x == x))
        return 0;
    const double clamped = x < -1.0f ? -1.0 : (x > 1.0f ? 1.0 : (double) x);
    return (std::int16_t) (std::int32_t) (clamped * 32767.0);
}

inline float int16ToFloat (std::int16_t s) noexcept
{
    return (float) ((double) s / 32767.0);
}
