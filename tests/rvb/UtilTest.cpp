/*
 * Holds the free helpers of rvb/util.h to fixed tables and to brute force: primality, dB and ratio
 * conversion, the flush rule for subnormal and non-finite values, 32-byte aligned allocation, and
 * the 15-bit pseudo-random sequence with its reset.
 */
#include "rvb/util.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>

namespace
{

TEST (RvbUtil, IsPrimeFollowsOddDivisorRule)
{
    struct Case
    {
        std::int32_t n;
        bool prime;
    };
    // Here 1 counts as prime and 0 does not; the odd squares 9, 25 and 49 are composite, and so is
    // 2149 (7 × 307), while 2153 and 4493 are prime.
    const Case cases[] = { { 0, false }, { 1, true }, { 2, true }, { 3, true }, { 4, false }, { 9, false }, { 25, false }, { 29, true }, { 49, false }, { 2153, true }, { 2149, false }, { 4493, true } };
    for (const Case& c : cases)
        EXPECT_EQ (rvb::isprime (c.n), c.prime) << "n=" << c.n;
}

TEST (RvbUtil, IsPrimeAgreesWithTrialDivisionUpTo10000)
{
    // Starts at 2, so plain trial division applies and the 0 and 1 cases are left to the table
    // above.
    for (std::int32_t n = 2; n < 10000; ++n)
    {
        bool prime = true;
        for (std::int32_t d = 2; d * d <= n; ++d)
            if (n % d == 0)
                prime = false;
        ASSERT_EQ (rvb::isprime (n), prime) << "n=" << n;
    }
}

TEST (RvbUtil, GainConversions)
{
    EXPECT_NEAR (rvb::dbtoratio (-6.0f), 0.501187f, 1e-6f);
    // A tolerance of 0: 0 dB must map to exactly 1.
    EXPECT_NEAR (rvb::dbtoratio (0.0f), 1.0f, 0.0f);
    EXPECT_NEAR (rvb::ratiotodb (0.5f), -6.0206f, 1e-4f);
    EXPECT_NEAR (rvb::ratiotodb (10.0f), 20.0f, 1e-5f);
}

TEST (RvbUtil, FlushRule)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        float in, out;
    };
    // Normal values, FLT_MIN and FLT_MAX included, pass unchanged; the subnormals FLT_MIN / 2 and
    // -FLT_TRUE_MIN become 0, as do both infinities and NaN.
    const Case cases[] = { { 1.0f, 1.0f }, { -0.25f, -0.25f }, { FLT_MIN, FLT_MIN }, { FLT_MAX, FLT_MAX }, { 0.0f, 0.0f }, { FLT_MIN / 2.0f, 0.0f }, { -FLT_TRUE_MIN, 0.0f }, { inf, 0.0f }, { -inf, 0.0f }, { nan, 0.0f } };
    for (const Case& c : cases)
        EXPECT_EQ (rvb::flush (c.in), c.out) << "in=" << c.in;
    // finiteor0 keeps the subnormal that flush zeroes, yet still turns NaN into 0.
    EXPECT_EQ (rvb::finiteor0 (FLT_MIN / 2.0f), FLT_MIN / 2.0f);
    EXPECT_EQ (rvb::finiteor0 (nan), 0.0f);
}

TEST (RvbUtil, AlignedBlocksAre32ByteAlignedAndWritable)
{
    // Sizes include 0 and values either side of 32; each block must be non-null, aligned and
    // writable over its whole size.
    for (std::size_t bytes : { 0u, 1u, 4u, 31u, 32u, 33u, 1000u, 131072u })
    {
        auto* p = static_cast<unsigned char*> (rvb::alignedmalloc (bytes));
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (reinterpret_cast<std::uintptr_t> (p) % 32u, 0u) << "bytes=" << bytes;
        for (std::size_t k = 0; k < bytes; ++k)
            p[k] = 0xAB;
        rvb::alignedfree (p);
    }
    rvb::alignedfree (nullptr);
    rvb::safefree (nullptr);
}

TEST (RvbUtil, Rand15GivesTheFifteenBitLcgSequenceFromAFixedStart)
{
    rvb::rand15reset();
    const std::int32_t expected[] = { 41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464 };
    for (std::int32_t e : expected)
        EXPECT_EQ (rvb::rand15(), e);
    rvb::rand15reset();
    EXPECT_EQ (rvb::rand15(), 41);
}

TEST (RvbUtil, Rand15StaysInRangeAndReachesBothEnds)
{
    rvb::rand15reset();
    bool sawMin = false, sawMax = false;
    // 2^20 (1048576) draws, enough for a 15-bit generator to reach both 0 and RAND15_MAX.
    for (int k = 0; k < 1 << 20; ++k)
    {
        const std::int32_t r = rvb::rand15();
        ASSERT_GE (r, 0);
        ASSERT_LE (r, rvb::RAND15_MAX);
        sawMin = sawMin || r == 0;
        sawMax = sawMax || r == rvb::RAND15_MAX;
    }
    EXPECT_TRUE (sawMin);
    EXPECT_TRUE (sawMax);
}

} // namespace
