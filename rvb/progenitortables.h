// Delay-length and tap tables of the two modulated all-pass models, kept as
// data. Every entry is in samples at progenitorreferencerate and is scaled by
// getscaledsamplerate() / progenitorreferencerate (lines and all-passes also
// rounded up to primes); the all-pass excursions follow the filter rate only.
#pragma once

#include <cstdint>

namespace rvb
{

inline constexpr float progenitorreferencerate = 34125.0f; // Hz

// Tank lines and all-passes of both chains.
struct progenitortanklengths
{
    std::int32_t allpassm[4]; // L1, L2, R1, R2
    std::int32_t allpassmexcursion; // excursion of all four, at the filter rate
    std::int32_t allpass2L[2]; // inner, outer
    std::int32_t allpass2R[2];
    std::int32_t allpass3L[4]; // modulated stage, its excursion, middle stage, outer stage
    std::int32_t allpass3R[4];
    std::int32_t delaysL[4]; // delayL1, delayL2, delayL3, loopdelayL
    std::int32_t delaysR[4]; // delayR1, delayR2, delayR3, loopdelayR
};

inline constexpr progenitortanklengths progenitorlengths {
    { 239, 392, 205, 329 },
    32,
    { 1944, 612 },
    { 2032, 368 },
    { 1212, 121, 816, 1264 },
    { 1452, 5, 688, 1340 },
    { 2, 1055, 344, 1572 },
    { 1, 1460, 500, 16 },
};

// Output tap offsets (scaled, never prime-rounded).
inline constexpr std::int32_t progenitortaps[11] = { 276, 468, 625, 312, 8, 24, 36, 40, 1, 192, 1572 };

// Output tap offsets the second model adds to progenitortaps (scaled, never
// prime-rounded).
inline constexpr std::int32_t progenitor2taps[16] = { 110, 121, 480, 103, 26, 780, 1200, 310,
                                                      10, 790, 189, 359, 30, 109, 1310, 800 };

// Input all-passes (ten per side, excursion progenitor2inputexcursion at the
// filter rate) and diffusers (four per side) of the second model.
inline constexpr std::int32_t progenitor2inputlengths[2][10] = {
    { 617, 535, 434, 347, 218, 162, 144, 122, 109, 74 },
    { 603, 547, 416, 364, 236, 162, 140, 131, 111, 79 },
};
inline constexpr std::int32_t progenitor2inputexcursion = 10;
inline constexpr std::int32_t progenitor2diffuserlengths[2][4] = {
    { 430, 341, 264, 174 },
    { 447, 324, 247, 191 },
};

} // namespace rvb
