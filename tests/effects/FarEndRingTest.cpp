// The far-end ring between the output device and the echo canceller.
#include "effects/FarEndRing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

//==============================================================================
TEST (FarEndRing, StretchesInAndOutOfTheRing)
{
    FarEndRing ring;
    std::vector<std::int16_t> src (FarEndRing::capacity + 4096);
    for (size_t i = 0; i < src.size(); ++i)
        src[i] = (std::int16_t) (i % 30000 + 1);
    std::vector<std::int16_t> dst (1024);

    ring.write (src.data(), 511);
    EXPECT_EQ (ring.readAt (0, dst.data(), 512), 511) << "the 512th sample is not written yet";
    EXPECT_EQ (dst[510], src[510]);
    EXPECT_EQ (dst[511], 0);

    // 1024 and 1025 samples in one call are both stored whole, as is a
    // 2048-sample device buffer.
    for (int n : { 1024, 1025, 2048 })
    {
        FarEndRing r;
        r.write (src.data(), n);
        EXPECT_EQ (r.written(), (std::uint64_t) n);
        std::vector<std::int16_t> all ((size_t) n);
        EXPECT_EQ (r.readAt (0, all.data(), n), n);
        EXPECT_EQ (all.back(), src[(size_t) n - 1]);
    }

    // A writer a whole lap ahead: the overwritten stretch reads as silence,
    // never as later samples in its place.
    FarEndRing lapped;
    lapped.write (src.data(), 100);
    lapped.write (src.data() + 100, FarEndRing::capacity);
    EXPECT_EQ (lapped.readAt (0, dst.data(), 100), 0);
    EXPECT_EQ (dst[0], 0);
    EXPECT_EQ (lapped.readAt (100, dst.data(), 1024), 1024);
    EXPECT_EQ (dst[0], src[100]);
}
