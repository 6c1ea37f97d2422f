/*
 * Tests StageDispatcher with SpyStage recorders registered by effect type. applyStage runs the
 * registered stage from in to out and then copies out back into in, so the next slot starts from
 * that result. A type with no stage, or one outside the effect range, leaves in untouched and
 * calls nothing.
 */
#include <gtest/gtest.h>

#include <array>

#include "SpyStage.h"

namespace
{
struct BlockPair
{
    // Four arrays of 1056 floats: in uses arrays 0 and 2 and out uses 1 and 3. The 32 floats past
    // 1024 show whether the copy-back stays inside the block.
    std::array<std::array<float, 1056>, 4> a {};
    float* in[2] = { a[0].data(), a[2].data() };
    float* out[2] = { a[1].data(), a[3].data() };
};
} // namespace

TEST (StageDispatcher, TypesOutsideTheEffectsDoNothing)
{
    StageDispatcher d;
    SpyStage spy;
    d.setStage (earlyReverb, &spy, true);

    for (int type : { -1, 0, 9, 100 })
    {
        BlockPair b;
        b.a[1].fill (5.0f);
        d.applyStage (type, b.in, b.out);
        // Out is filled with 5 beforehand, so any copy-back would show up as a non-zero value in
        // in.
        EXPECT_EQ (b.in[0][0], 0.0f) << type << ": no copy-back either";
    }
    EXPECT_EQ (spy.calls, 0);
}

TEST (StageDispatcher, OutputIsCopiedBackForTheNextStage)
{
    StageDispatcher d;
    SpyStage spy (0.25f);
    d.setStage (hallReverb, &spy, true);

    BlockPair b;
    d.applyStage (hallReverb, b.in, b.out);
    EXPECT_EQ (b.in[0][1023], 0.25f);
    EXPECT_EQ (b.in[1][0], -0.25f);
    EXPECT_EQ (b.in[0][1024], 0.0f) << "only the block's 1024 frames are copied";
}

TEST (StageDispatcher, OneEffectInTwoSlotsRunsTwiceOnOneState)
{
    StageDispatcher d;
    SpyStage spy (0.25f);
    d.setStage (plateReverb, &spy, true);

    BlockPair b;
    for (int type : { (int) plateReverb, (int) plateReverb, -1, -1 })
        d.applyStage (type, b.in, b.out);

    EXPECT_EQ (spy.calls, 2);
    // Each run adds 0.25 to what the last one copied back: 0, then 0.25, then 0.5. The two -1
    // slots change nothing.
    EXPECT_EQ (b.in[0][10], 0.5f);
}

TEST (StageDispatcher, AnEffectNotBuiltIsSkipped)
{
    StageDispatcher d;
    BlockPair b;
    b.a[1].fill (3.0f);
    d.applyStage (eq, b.in, b.out);
    EXPECT_EQ (b.in[0][0], 0.0f);
}

// Which stage takes the rate is the registrant's word (the effect table's).
TEST (StageDispatcher, RateReachesOnlyTheStagesThatTakeIt)
{
    StageDispatcher d;
    // The array is indexed by type; t starts at earlyReverb and runs up to numProcessTypes.
    std::array<SpyStage, numProcessTypes> spies;
    for (int t = earlyReverb; t < numProcessTypes; ++t)
        d.setStage ((ProcessType) t, &spies[(size_t) t], t != voiceMorph && t != eq);

    d.setProcessRate (44100);

    for (int t = earlyReverb; t < numProcessTypes; ++t)
        EXPECT_EQ (spies[(size_t) t].rates, (t != voiceMorph && t != eq) ? std::vector<int> { 44100 } : std::vector<int> {}) << t;
}
