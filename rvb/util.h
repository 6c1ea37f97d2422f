// Shared helpers of the reverb-model library: aligned heap blocks, gain
// conversions, prime rounding, the flush rule and the library's own
// pseudo-random generator.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace rvb
{

//==============================================================================
// The flush rule: a value that is infinite, NaN or subnormal becomes 0; zero and
// normal values pass unchanged. Applied at fixed points of every per-sample step
// so that blow-ups and subnormal arithmetic never settle in a feedback path.
// Works on the bit pattern so that it behaves the same with or without FTZ/DAZ.
inline float flush (float v) noexcept
{
    std::uint32_t bits;
    std::memcpy (&bits, &v, sizeof bits);
    // Shifted out of the sign, the exponent field is on top: zero/subnormal
    // and Inf/NaN are its two ends, which the wrapping subtraction puts above
    // the bound in one comparison.
    return (bits << 1) - 0x01000000u < 0xfe000000u ? v : 0.0f;
}

// True for zero and normal values (the values the flush rule lets through).
inline bool isnormalorzero (float v) noexcept { return v == 0.0f || flush (v) != 0.0f; }

// Non-finite values become 0; finite values (subnormals included) pass unchanged.
inline float finiteor0 (float v) noexcept
{
    std::uint32_t bits;
    std::memcpy (&bits, &v, sizeof bits);
    return (bits & 0x7f800000u) == 0x7f800000u ? 0.0f : v;
}

//==============================================================================
// A 32-byte-aligned heap block. The raw block's address is kept in the 8 bytes
// just below the returned pointer. Returns null when the heap request fails.
void* alignedmalloc (std::size_t bytes);
// Releases a block from alignedmalloc; null is ignored.
void alignedfree (void* p);
// Releases a heap block (std::malloc family) when the pointer is not null.
void safefree (void* p);

// 20 * log10(x): logarithms in single precision, product and quotient in double.
float ratiotodb (float x);
// 10^(x / 20) in double precision, rounded to float.
float dbtoratio (float x);

// 2 is prime, other even numbers are not; an odd number is prime when no odd
// divisor 3 <= d <= floor(sqrt(n)) divides it (so 1 counts as prime).
bool isprime (std::int32_t n);
// The first number >= n accepted by isprime (1 is accepted unchanged).
std::int32_t nextprime (std::int32_t n);

void zerofill (float* buffer, std::int32_t count);

//==============================================================================
// The library's pseudo-random generator: integers 0 .. 32767 (RAND15_MAX), one
// process-wide sequence that starts from the same state in every run and is
// never reseeded by the models. It is a linear congruential generator
// x = x * 214013 + 2531011 (mod 2^32) from x = 1, returning bits 16..30 of x.
// Lock-free, so the audio thread may draw from it; draws from several threads
// interleave but each value is handed out once.
constexpr std::int32_t RAND15_MAX = 32767;
std::int32_t rand15() noexcept;
// Restarts the sequence from its initial state (for tests and reproducible runs).
void rand15reset() noexcept;

} // namespace rvb
