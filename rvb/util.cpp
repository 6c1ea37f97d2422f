/*
 * Low-level helpers: aligned allocation that hides the malloc pointer just below the returned
 * block, dB and ratio conversion, trial-division primes for length rounding, buffer zeroing, and a
 * 15-bit pseudo-random generator whose shared state advances atomically.
 */
#include "rvb/util.h"

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace rvb
{

void* alignedmalloc (std::size_t bytes)
{
    // 40 extra bytes hold the alignment shift and the stored pointer; the check keeps bytes + 40
    // from wrapping.
    if (bytes > SIZE_MAX - 40)
        return nullptr;
    auto* raw = static_cast<unsigned char*> (std::malloc (bytes + 40));
    if (raw == nullptr)
        return nullptr;
    // Round (raw + 8) down to 32 and step one block up: the result lies 9..40
    // bytes above raw, leaving at least 8 bytes below it for the raw address.
    const std::uintptr_t base = reinterpret_cast<std::uintptr_t> (raw);
    // For raw 4096, (4104 & ~31) + 32 = 4128, which is 32 bytes up. For raw 4120, 4128 + 32 =
    // 4160, which is 40 bytes up.
    const std::uintptr_t aligned = ((base + 8) & ~static_cast<std::uintptr_t> (31)) + 32;
    void* result = reinterpret_cast<void*> (aligned);
    void* rawcopy = raw;
    std::memcpy (static_cast<unsigned char*> (result) - sizeof (void*), &rawcopy, sizeof (void*));
    return result;
}

void alignedfree (void* p)
{
    if (p == nullptr)
        return;
    void* raw;
    // Reads back the malloc pointer stored just below p, so p must come from alignedmalloc.
    std::memcpy (&raw, static_cast<unsigned char*> (p) - sizeof (void*), sizeof (void*));
    std::free (raw);
}

void safefree (void* p)
{
    if (p != nullptr)
        std::free (p);
}

float ratiotodb (float x)
{
    // 20 * ln(x) / ln(10) equals 20 * log10(x); 0.5 gives about -6.02 dB.
    return static_cast<float> (20.0 * static_cast<double> (std::log (x)) / static_cast<double> (std::log (10.0f)));
}

float dbtoratio (float x)
{
    return static_cast<float> (std::pow (10.0, static_cast<double> (x) / 20.0));
}

bool isprime (std::int32_t n)
{
    if (n == 2)
        return true;
    if (n % 2 == 0)
        return false;
    // Trial division by odd d up to floor(sqrt(n)): 25 has limit 5, and 25 % 5 == 0 returns false.
    const auto limit = static_cast<std::int64_t> (std::floor (std::sqrt (static_cast<double> (n < 0 ? 0 : n))));
    for (std::int64_t d = 3; d <= limit; d += 2)
        if (n % d == 0)
            return false;
    return true;
}

std::int32_t nextprime (std::int32_t n)
{
    // 24 steps through 25, 26, 27 and 28 and returns 29.
    while (! isprime (n))
        ++n;
    return n;
}

void zerofill (float* buffer, std::int32_t count)
{
    if (buffer == nullptr || count <= 0)
        return;
    std::memset (buffer, 0, static_cast<std::size_t> (count) * sizeof (float));
}

namespace
{
constexpr std::uint32_t kRandInitialState = 1u;
std::atomic<std::uint32_t> randState { kRandInitialState };

constexpr std::uint32_t lcgstep (std::uint32_t x) { return x * 214013u + 2531011u; }
} // namespace

std::int32_t rand15() noexcept
{
    std::uint32_t old = randState.load (std::memory_order_relaxed);
    std::uint32_t next = lcgstep (old);
    // After a lost race, compare_exchange_weak reloads old and the step is redone from the other
    // thread's value, so concurrent callers each advance the state once.
    while (! randState.compare_exchange_weak (old, next, std::memory_order_relaxed))
        next = lcgstep (old);
    // Bits 16 to 30 of the new state, giving a value in 0..32767.
    return static_cast<std::int32_t> ((next >> 16) & 0x7fffu);
}

void rand15reset() noexcept
{
    // Restarts the sequence from its initial state.
    randState.store (kRandInitialState, std::memory_order_relaxed);
}

} // namespace rvb
