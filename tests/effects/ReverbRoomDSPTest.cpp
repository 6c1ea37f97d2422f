#include "effects/ReverbRoomDSP.h"
#include "rvb/util.h"
#include "TraceLines.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace
{
using namespace signals;

void quiet (const char*) {}

std::unique_ptr<ReverbRoomDSP> makeEngine (double rate = 48000.0)
{
    return std::make_unique<ReverbRoomDSP> (rate, BlockTrace::Sink (quiet));
}

void processNothing (ReverbRoomDSP& e)
{
    float l = 0.0f, r = 0.0f;
    const float* ins[2] { &l, &r };
    float* outs[2] { &l, &r };
    e.process (ins, outs, 0);
}

void setAll (ReverbRoomDSP& e, std::initializer_list<std::pair<RoomParameterIndex, float>> values)
{
    for (const auto& [index, value] : values)
        e.setParameter (index, value);
}

/** The late reverb alone, as an impulse response. */
Stereo lateImpulseResponse (std::initializer_list<std::pair<RoomParameterIndex, float>> values, double seconds,
                            double rate = 48000.0)
{
    // The late model's noise comes from the library's one random sequence:
    // started afresh, the measurement does not depend on the tests before it.
    rvb::rand15reset();
    auto e = makeEngine (rate);
    setAll (*e, { { roomDryLevel, 0.0f }, { roomEarlyLevel, 0.0f }, { roomLateLevel, 100.0f } });
    setAll (*e, values);
    return render (*e, impulse ((std::size_t) (seconds * rate)));
}

//==============================================================================
TEST (ReverbRoomDSP, ParameterTableAndDefaults)
{
    ASSERT_EQ (roomParameters.size(), 17u);
    for (std::uint32_t i = 0; i < numRoomParameters; ++i)
    {
        EXPECT_GE (roomDefaults[i], roomParameters[i].minimum) << roomParameters[i].name;
        EXPECT_LE (roomDefaults[i], roomParameters[i].maximum) << roomParameters[i].name;
    }
    EXPECT_STREQ (roomParameters[roomHighCut].symbol, "in_high_cut");
    EXPECT_STREQ (roomParameters[roomPredelay].unit, "ms");

    auto e = makeEngine();
    // Nothing is applied before the first block, except the Early Send share.
    EXPECT_EQ (e->getDryLevel(), 0.0f);
    EXPECT_EQ (e->getLateLevel(), 0.0f);
    EXPECT_FLOAT_EQ (e->getEarlySend(), 0.2f);
    EXPECT_EQ (e->getAppliedParameter (roomSize), -1.0f);
    EXPECT_EQ (e->getEarly().getpresetnumber(), 1);

    processNothing (*e);
    for (std::uint32_t i = 0; i < numRoomParameters; ++i)
        EXPECT_EQ (e->getAppliedParameter (i), roomDefaults[i]);
    EXPECT_FLOAT_EQ (e->getDryLevel(), 0.8f);
    EXPECT_FLOAT_EQ (e->getEarlyLevel(), 0.1f);
    EXPECT_FLOAT_EQ (e->getLateLevel(), 0.2f);
    EXPECT_NEAR (e->getLate().bassboost, 1.325825f, 1e-6f);
    EXPECT_FLOAT_EQ (e->getLate().sizefactor, 2.5f);
    EXPECT_FLOAT_EQ (e->getEarly().sizefactor, 2.5f);
    EXPECT_FLOAT_EQ (e->getEarly().width, 100.0f / 120.0f);
    EXPECT_FLOAT_EQ (e->getLate().rt60, 2.0f);
    EXPECT_FLOAT_EQ (e->getLate().inputdiffusion, 98.0f / 120.0f);
    EXPECT_FLOAT_EQ (e->getLate().inputdiffusion2, 98.0f / 120.0f);
    EXPECT_FLOAT_EQ (e->getLate().damp, 5000.0f);
    EXPECT_FLOAT_EQ (e->getLate().outputdamp, 5000.0f);
    EXPECT_FLOAT_EQ (e->getLate().boostfreq, 400.0f);
    EXPECT_FLOAT_EQ (e->getEarly().outputlpffreq, 6000.0f);
}

TEST (ReverbRoomDSP, OneChangeReachesOnlyItsOwnTarget)
{
    auto e = makeEngine();
    processNothing (*e);
    const float sizeBefore = e->getLate().sizefactor;
    const float rt60Before = e->getLate().rt60;

    e->setParameter (roomLowBoost, 60.0f);
    processNothing (*e);
    EXPECT_NEAR (e->getLate().bassboost, 2.0 * 1.325825, 1e-5);
    EXPECT_EQ (e->getLate().sizefactor, sizeBefore);
    EXPECT_EQ (e->getLate().rt60, rt60Before);

    // Size and Decay each recompute the boost from the current values.
    e->setParameter (roomDecay, 1.0f);
    processNothing (*e);
    EXPECT_NEAR (e->getLate().bassboost, ReverbRoomDSP::bassBoostFor (60, 1, 25), 1e-5);
    e->setParameter (roomSize, 8.0f);
    processNothing (*e);
    EXPECT_NEAR (e->getLate().bassboost, ReverbRoomDSP::bassBoostFor (60, 1, 8), 1e-6);

    // Out-of-table indices are ignored.
    e->setParameter (17, 5.0f);
    e->setParameter (1000, 5.0f);
    processNothing (*e);
    EXPECT_EQ (e->getPendingParameter (17), 0.0f);
}

TEST (ReverbRoomDSP, TraceLinePerBlockEvenWithoutFrames)
{
    TraceLines trace;
    ReverbRoomDSP e (48000.0, trace.sink());
    processNothing (e);
    e.setParameter (roomDryLevel, 50.0f);
    e.setParameter (roomLateLevel, 0.0f);
    auto block = silence (1024);
    render (e, block);
    e.getTrace().flush();

    const std::lock_guard<std::mutex> lock (trace.mutex);
    ASSERT_EQ (trace.lines.size(), 2u);
    EXPECT_EQ (trace.lines[0],
               "kolvet DSP run : para - dryLevel=0.800000, earlyLevel=0.100000, early_send=0.200000, lateLevel=0.200000\n");
    EXPECT_EQ (trace.lines[1],
               "kolvet DSP run : para - dryLevel=0.500000, earlyLevel=0.100000, early_send=0.200000, lateLevel=0.000000\n");
}

// The block is cut into chunks of at most 256 frames; the models run sample
// by sample, so any cut gives the same sound.
TEST (ReverbRoomDSP, ChunkingDoesNotChangeTheSound)
{
    // The late model's noise table comes from the library's one random
    // sequence, drawn when an engine first renders: each starts it afresh.
    const auto in = noise (3000, 7);
    auto renderFresh = [&] (std::uint32_t blockSize)
    {
        rvb::rand15reset();
        auto e = makeEngine();
        return render (*e, in, blockSize);
    };
    const auto whole = renderFresh (3000);
    const auto quarters = renderFresh (256);
    const auto odd = renderFresh (300);
    for (std::size_t i = 0; i < in.l.size(); ++i)
    {
        ASSERT_EQ (whole.l[i], quarters.l[i]) << i;
        ASSERT_EQ (whole.r[i], odd.r[i]) << i;
    }
}

TEST (ReverbRoomDSP, SpinWanderAndPredelayMappings)
{
    struct Case
    {
        float spin, spin2;
    };
    for (const Case c : { Case { 0.0f, 0.0f }, Case { 5.0f, 4.330127f }, Case { 3.1f, 3.6190467f } })
    {
        auto e = makeEngine();
        e->setParameter (roomSpin, c.spin);
        processNothing (*e);
        EXPECT_FLOAT_EQ (e->getLate().spin, c.spin);
        EXPECT_NEAR (e->getLate().spin2, c.spin2, 1e-5f) << "spin " << c.spin;
    }

    auto e = makeEngine();
    e->setParameter (roomWander, 0.0f);
    processNothing (*e);
    EXPECT_FLOAT_EQ (e->getLate().wander, 0.1f);
    EXPECT_FLOAT_EQ (e->getLate().wander2, 0.1f);
    e->setParameter (roomWander, 100.0f);
    e->setParameter (roomPredelay, 0.0f);
    processNothing (*e);
    EXPECT_FLOAT_EQ (e->getLate().wander, 0.6f);
    EXPECT_EQ (e->getLate().initialdelay, 4); // 0.1 ms
    e->setParameter (roomPredelay, 100.0f);
    processNothing (*e);
    EXPECT_EQ (e->getLate().initialdelay, 4800);
}

TEST (ReverbRoomDSP, InputCutoffsAreClampedToTheBand)
{
    auto e = makeEngine (44100.0);
    e->setParameter (roomHighCut, 30000.0f);
    e->setParameter (roomLowCut, -5.0f);
    processNothing (*e);
    rvb::iir_1st_f lp, hp;
    lp.setlowpass (22050.0f, 44100.0f);
    hp.sethighpass (0.0f, 44100.0f);
    EXPECT_EQ (e->getInputLowPass().b1, lp.b1);
    EXPECT_EQ (e->getInputLowPass().a2, lp.a2);
    EXPECT_EQ (e->getInputHighPass().b1, hp.b1);
    EXPECT_EQ (e->getInputHighPass().a2, hp.a2);
    EXPECT_TRUE (e->getInputLowPass().isstable());
    EXPECT_TRUE (e->getInputHighPass().isstable());

    e->setParameter (roomLowCut, 100.0f);
    processNothing (*e);
    hp.sethighpass (100.0f, 44100.0f);
    EXPECT_EQ (e->getInputHighPass().b1, hp.b1);
}

TEST (ReverbRoomDSP, EarlyLevelZeroStillFeedsTheLateReverb)
{
    const auto in = noise (4096, 3);
    auto withSend = makeEngine();
    auto withoutSend = makeEngine();
    auto mute = makeEngine();
    setAll (*withSend, { { roomDryLevel, 0.0f }, { roomEarlyLevel, 0.0f }, { roomLateLevel, 100.0f }, { roomEarlySend, 100.0f } });
    setAll (*withoutSend, { { roomDryLevel, 0.0f }, { roomEarlyLevel, 0.0f }, { roomLateLevel, 100.0f }, { roomEarlySend, 0.0f } });
    setAll (*mute, { { roomDryLevel, 0.0f }, { roomEarlyLevel, 0.0f }, { roomLateLevel, 0.0f } });
    const auto a = render (*withSend, in);
    const auto b = render (*withoutSend, in);
    const auto c = render (*mute, in);
    double diff = 0.0;
    for (std::size_t i = 0; i < in.l.size(); ++i)
    {
        diff += std::fabs (a.l[i] - b.l[i]);
        ASSERT_EQ (c.l[i], 0.0f);
        ASSERT_EQ (c.r[i], 0.0f);
    }
    EXPECT_GT (diff, 1.0);
}

TEST (ReverbRoomDSP, DryPathIsTheUnfilteredInput)
{
    auto e = makeEngine();
    setAll (*e, { { roomDryLevel, 100.0f }, { roomEarlyLevel, 0.0f }, { roomLateLevel, 0.0f }, { roomLowCut, 200.0f }, { roomHighCut, 1000.0f } });
    const auto in = noise (2048, 5);
    const auto out = render (*e, in);
    for (std::size_t i = 0; i < in.l.size(); ++i)
        ASSERT_EQ (out.l[i], in.l[i]);
}

TEST (ReverbRoomDSP, RateChangeKeepsEveryCutoffInHertz)
{
    auto e = makeEngine();
    processNothing (*e);
    e->setSampleRate (8000.0);
    processNothing (*e);
    EXPECT_FLOAT_EQ (e->getLate().damp, 4000.0f); // clamped at this rate
    e->setSampleRate (44100.0);
    processNothing (*e);
    EXPECT_FLOAT_EQ (e->getLate().damp, 5000.0f);
    EXPECT_FLOAT_EQ (e->getLate().outputdamp, 5000.0f);
    EXPECT_FLOAT_EQ (e->getEarly().outputlpffreq, 6000.0f);
    rvb::iir_1st_f lp;
    lp.setlowpass (6000.0f, 44100.0f);
    EXPECT_EQ (e->getEarly().outlpfL.b1, lp.b1);
    lp.setlowpass (16000.0f, 44100.0f);
    EXPECT_EQ (e->getInputLowPass().b1, lp.b1);
    EXPECT_EQ (e->getLate().allpass2L.length1, rvb::nextprime ((int) (1944 * 2.5f * 44100.0f / 34125.0f)));

    // A rate that is not positive changes nothing.
    e->setSampleRate (0.0);
    EXPECT_EQ (e->getSampleRate(), 44100.0);
}

// Reset clears both models; only the input filters' last state (kept on
// purpose) still trickles in, far below the tail it cut off.
TEST (ReverbRoomDSP, ResetCutsTheTail)
{
    auto energy = [] (const Stereo& s)
    {
        double e = 0.0;
        for (std::size_t i = 0; i < s.l.size(); ++i)
            e += double (s.l[i]) * s.l[i] + double (s.r[i]) * s.r[i];
        return e;
    };
    auto kept = makeEngine();
    auto cleared = makeEngine();
    const auto in = noise (8192, 9);
    render (*kept, in);
    render (*cleared, in);
    cleared->reset();
    const double tail = energy (render (*kept, silence (24000)));
    const double afterReset = energy (render (*cleared, silence (24000)));
    EXPECT_GT (tail, 1.0);
    EXPECT_LT (afterReset, tail * 1e-3);
}

//==============================================================================
// With Low Boost 0 the measured decay follows Decay: it grows with it and
// lies within half to twice its value. The input diffusers ring on their own
// for about 34 times their longest line (they scale with Size and their gain
// with Diffuse), which sets a floor under short decays: a small, lightly
// diffused room reaches down to 0.3 s, the default room (Size 25, Diffuse 98)
// to about 1.5 s.
TEST (ReverbRoomDSP, DecayTimeFollowsDecay)
{
    struct Room
    {
        float size, diffuse;
        std::vector<float> decays;
    };
    for (const Room& room : { Room { 8.0f, 60.0f, { 0.3f, 0.5f, 1.0f, 2.0f, 5.0f, 10.0f } },
                              Room { 25.0f, 98.0f, { 2.0f, 5.0f, 10.0f } } })
    {
        double previous = 0.0;
        for (float decay : room.decays)
        {
            const auto ir = lateImpulseResponse ({ { roomDecay, decay }, { roomLowBoost, 0.0f }, { roomSize, room.size }, { roomDiffuse, room.diffuse } },
                                                 1.0 + 1.2 * decay, 24000.0);
            const double t = t30Seconds (ir.l, 24000.0);
            EXPECT_GT (t, 0.5 * decay) << "Size " << room.size << " Decay " << decay;
            EXPECT_LT (t, 2.0 * decay) << "Size " << room.size << " Decay " << decay;
            EXPECT_GT (t, previous) << "Size " << room.size << " Decay " << decay;
            previous = t;
        }
    }
}

TEST (ReverbRoomDSP, LowBoostLengthensTheLowDecay)
{
    struct Room
    {
        float size, decay;
    };
    for (const Room room : { Room { 8.0f, 1.0f }, Room { 25.0f, 2.0f } })
    {
        double previous = 0.0;
        for (float boost : { 0.0f, 50.0f, 100.0f })
        {
            const auto ir = lateImpulseResponse ({ { roomDecay, room.decay }, { roomSize, room.size }, { roomLowBoost, boost } }, 8.0, 24000.0);
            const double t = bandT30Seconds (ir.l, 125.0, 24000.0);
            EXPECT_GT (t, previous * 1.05) << "Size " << room.size << " Low Boost " << boost;
            previous = t;
        }
    }
}

// The boost formula grows as Decay shrinks and Size grows; where a small room
// meets a middle Decay it would lift the low band's trip round the loop above
// what the chain takes off. The cap holds exactly those settings.
TEST (ReverbRoomDSP, BassBoostIsCappedOnlyWhereTheLoopWouldRing)
{
    struct Case
    {
        float size, decay;
        bool capped;
    };
    for (const Case c : { Case { 8.0f, 2.0f, true }, Case { 8.0f, 1.5f, true }, Case { 8.0f, 1.0f, false },
                          Case { 8.0f, 10.0f, false }, Case { 25.0f, 2.0f, false }, Case { 12.0f, 0.4f, false },
                          Case { 32.0f, 0.1f, false } })
    {
        auto e = makeEngine();
        setAll (*e, { { roomSize, c.size }, { roomDecay, c.decay }, { roomLowBoost, 100.0f } });
        processNothing (*e);
        const double formula = ReverbRoomDSP::bassBoostFor (100.0, c.decay, c.size);
        if (c.capped)
            EXPECT_LT (e->getLate().bassboost, formula * 0.98) << c.size << " " << c.decay;
        else
            EXPECT_FLOAT_EQ (e->getLate().bassboost, (float) formula) << c.size << " " << c.decay;
    }
}

} // namespace
