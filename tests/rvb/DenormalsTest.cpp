#include "rvb/denormals.h"

#include <gtest/gtest.h>

#include <cfloat>

namespace
{

// volatile keeps the compiler from folding the arithmetic at build time.
float halve (volatile float x) { return x * 0.5f; }

TEST (RvbDenormals, GuardFlushesSubnormalResultsAndRestores)
{
#if defined(__SSE__) || defined(__x86_64__)
    ASSERT_FALSE (rvb::ScopedFlushDenormals::isactive());
    EXPECT_NE (halve (FLT_MIN), 0.0f); // gradual underflow by default
    {
        rvb::ScopedFlushDenormals guard;
        EXPECT_TRUE (rvb::ScopedFlushDenormals::isactive());
        EXPECT_EQ (halve (FLT_MIN), 0.0f);
        {
            rvb::ScopedFlushDenormals nested;
            EXPECT_TRUE (rvb::ScopedFlushDenormals::isactive());
        }
        EXPECT_TRUE (rvb::ScopedFlushDenormals::isactive()); // inner guard restores the outer mode
    }
    EXPECT_FALSE (rvb::ScopedFlushDenormals::isactive());
    EXPECT_NE (halve (FLT_MIN), 0.0f);
#else
    rvb::ScopedFlushDenormals guard;
    EXPECT_FALSE (rvb::ScopedFlushDenormals::isactive());
#endif
}

} // namespace
