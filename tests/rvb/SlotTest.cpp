/*
 * Checks rvb::slot_f as a one-channel buffer: empty when made, alloc(n) giving n zeroed floats on
 * a 32-byte boundary that both L and R point at, alloc of zero or less keeping the old buffer, a
 * new alloc replacing the contents with zeros, and free returning it to empty.
 */
#include "rvb/slot.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace
{

TEST (RvbSlot, FreshBufferIsEmpty)
{
    rvb::slot_f s;
    EXPECT_EQ (s.getchannel (0), nullptr);
    EXPECT_EQ (s.size, 0);
    EXPECT_EQ (s.channels, 0);
    s.mute(); // nothing to clear
}

TEST (RvbSlot, AllocMakesOneAlignedZeroedChannel)
{
    rvb::slot_f s;
    s.alloc (100);
    ASSERT_NE (s.getchannel (0), nullptr);
    EXPECT_EQ (s.channels, 1);
    EXPECT_EQ (s.size, 100);
    EXPECT_EQ (s.L, s.getchannel (0));
    EXPECT_EQ (s.R, s.getchannel (0));
    EXPECT_EQ (reinterpret_cast<std::uintptr_t> (s.L) % 32u, 0u);
    for (int k = 0; k < 100; ++k)
        EXPECT_EQ (s.L[k], 0.0f);
    // Indices out of range, above or below, give channel 0 rather than null.
    EXPECT_EQ (s.getchannel (5), s.getchannel (0));
    EXPECT_EQ (s.getchannel (-1), s.getchannel (0));
}

TEST (RvbSlot, MuteClearsAndNonPositiveAllocKeepsBuffer)
{
    rvb::slot_f s;
    s.alloc (8);
    for (int k = 0; k < 8; ++k)
        s.L[k] = 1.0f;
    // Neither call may drop or clear the eight ones written above.
    s.alloc (0);
    s.alloc (-3);
    ASSERT_EQ (s.size, 8);
    EXPECT_EQ (s.L[3], 1.0f);
    s.mute();
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ (s.L[k], 0.0f);
}

TEST (RvbSlot, ReallocReplacesAndFreeEmpties)
{
    rvb::slot_f s;
    s.alloc (8);
    s.L[0] = 3.0f;
    s.alloc (16);
    EXPECT_EQ (s.size, 16);
    EXPECT_EQ (s.L[0], 0.0f);
    s.free();
    EXPECT_EQ (s.getchannel (0), nullptr);
    EXPECT_EQ (s.size, 0);
    EXPECT_EQ (s.channels, 0);
    EXPECT_EQ (s.L, nullptr);
}

} // namespace
