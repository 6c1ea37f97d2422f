// Delay-length tables of the late-reverberation models, kept as data. The models
// scale them to their scaled sample rate with revbase_f::scaledlength /
// scaledprimelength.
#pragma once

#include <cstdint>

namespace rvb
{

// Nested comb/all-pass models: samples at the reference rate, scaled by
// getscaledsamplerate() / nrevreferencerate; the right channel adds a spread of
// nrevstereospread reference samples before prime rounding.
inline constexpr float nrevreferencerate = 25641.0f; // Hz
inline constexpr std::int32_t nrevstereospread = 13; // reference samples
inline constexpr std::int32_t nrevcomblengths[6] = { 1433, 1601, 1867, 2053, 2251, 2399 };
inline constexpr std::int32_t nrevallpasslengths[9] = { 347, 113, 37, 59, 53, 43, 37, 29, 19 };
inline constexpr std::int32_t nrevbcomblengths[12] = { 1257, 1333, 1499, 1501, 1535, 1637,
                                                       1738, 1904, 1999, 2020, 2120, 2509 };
inline constexpr std::int32_t nrevballpasslengths[3] = { 57, 87, 103 };

// Plate tank model: samples at the reference rate, scaled by
// getscaledsamplerate() / strevreferencerate, truncated, never rounded to primes.
// The modulation room of the two modulated tank all-passes scales with the filter
// rate only (not the size factor).
inline constexpr float strevreferencerate = 29761.0f; // Hz
inline constexpr std::int32_t strevinputallpasslengths[4] = { 142, 107, 379, 277 };
inline constexpr std::int32_t strevmodallpasslengths[2] = { 672, 908 }; // left, right half
inline constexpr std::int32_t strevmodroom = 32; // reference samples
inline constexpr std::int32_t strevtankallpasslengths[2] = { 1800, 2656 }; // left, right half
inline constexpr std::int32_t strevtankdelaylengths[4] = { 4453, 3720, 4217, 3163 };
inline constexpr std::int32_t strevtapsL[7] = { 266, 2974, 1913, 1996, 1990, 187, 1066 };
inline constexpr std::int32_t strevtapsR[7] = { 353, 3627, 1228, 2673, 2111, 335, 121 };

// Feedback-delay-network model, seconds: whole line and its all-pass part. A line
// delay is (line - all-pass) seconds, both parts rounded up to primes in samples.
inline constexpr float fdnrevlinelengths[8] = { 0.153129f, 0.210389f, 0.127837f, 0.256891f,
                                                0.174713f, 0.192303f, 0.125f, 0.219991f };
inline constexpr float fdnrevallpasslengths[8] = { 0.020346f, 0.024421f, 0.031604f, 0.027333f,
                                                   0.022904f, 0.029291f, 0.013458f, 0.019123f };

// Input diffusion chains of the second feedback-delay-network model: samples at
// the reference rate, scaled by getscaledsamplerate() / fdnrev2referencerate and
// rounded up to primes.
inline constexpr float fdnrev2referencerate = 34125.0f; // Hz
inline constexpr std::int32_t fdnrev2inputlengthsL[10] = { 617, 535, 434, 347, 218, 162, 144, 122, 109, 74 };
inline constexpr std::int32_t fdnrev2inputlengthsR[10] = { 603, 547, 416, 364, 236, 162, 140, 131, 111, 79 };

} // namespace rvb
