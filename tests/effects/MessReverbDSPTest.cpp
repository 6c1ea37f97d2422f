// The Mess reverb stage: its fields reach the record through the hand-over,
// at the start of a block, and the rate push re-rates and silences it.
#include "effects/MessReverbDSP.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace
{
// Each engine is built on the heap at 44100 Hz. That is the rate whose defaults the first test
// checks, and the rate every later test starts from.
std::unique_ptr<MessReverbDSP> makeEngine() { return std::make_unique<MessReverbDSP> (44100.0); }

// Sends one 1024-frame block of seed-3 noise through process() and throws the output away. The
// only point is to reach the start of a block, where values handed over by setParameter or
// setSampleRate are applied.
void runBlock (MessReverbDSP& e)
{
    const auto in = signals::noise (1024, 3);
    auto out = signals::silence (1024);
    const float* ins[2] { in.l.data(), in.r.data() };
    float* outs[2] { out.l.data(), out.r.data() };
    e.process (ins, outs, 1024);
}
} // namespace

TEST (MessReverbDSP, AnEngineBuiltAt44100HoldsTheTableDefaults)
{
    auto e = makeEngine();
    const auto& st = e->getState();
    EXPECT_EQ (e->getSampleRate(), 44100.0);
    EXPECT_EQ (st.sampleRate, 44100.0f);
    // One coefficient update per 44 frames: 44100 / 1000 = 44.1, truncated to 44.
    EXPECT_EQ (st.controlPeriod, 44);
    EXPECT_EQ (st.brightness, 1.0f);
    EXPECT_EQ (st.density, 0.5f);
    EXPECT_EQ (st.bandwidth, 1.0f);
    EXPECT_EQ (st.decay, 0.5f);
    EXPECT_EQ (st.predelay, 0.0f);
    // Size maps the 0..1 slider onto 0.05..1. The default 0.63 is worked in double (0.63 × 0.95 +
    // 0.05 = 0.6485) and then rounded to float, so EXPECT_EQ can compare the bits exactly.
    EXPECT_EQ (st.size, (float) ((double) 0.63f * 0.95 + 0.05));
    EXPECT_EQ (st.gain, 1.0f);
    EXPECT_EQ (st.mix, 0.35f);
    EXPECT_EQ (st.elMx, 0.68f);
    // Each applied value must equal its table default, and the two exported arrays must mirror the
    // table entry for entry.
    for (std::uint32_t i = 0; i < numMessParameters; ++i)
    {
        EXPECT_EQ (e->getAppliedParameter (i), messParameterTable[i].defaultValue) << i;
        EXPECT_STREQ (messParameters[i].name, messParameterTable[i].name);
        EXPECT_EQ (messDefaults[i], messParameterTable[i].defaultValue);
    }
}

TEST (MessReverbDSP, ParametersReachTheRecordAtTheNextBlock)
{
    struct Case
    {
        std::uint32_t index;
        float value;
        // Member pointer to the record field that this parameter drives, so one loop can read any
        // of the nine fields.
        float mess_state::*field;
        float expected;
    };
    // Damp 0.25 lands as brightness 0.75, the inverse of damping. Size 0 lands as 0.05, the low
    // end of its mapping. Every other value passes through unchanged.
    const Case cases[] = {
        { messDamp, 0.25f, &mess_state::brightness, 0.75f },
        { messDensity, 0.2f, &mess_state::density, 0.2f },
        { messBand, 0.4f, &mess_state::bandwidth, 0.4f },
        { messDecay, 0.9f, &mess_state::decay, 0.9f },
        { messPre, 0.3f, &mess_state::predelay, 0.3f },
        { messSize, 0.0f, &mess_state::size, 0.05f },
        { messGain, 0.5f, &mess_state::gain, 0.5f },
        { messMix, 0.8f, &mess_state::mix, 0.8f },
        { messElMx, 0.1f, &mess_state::elMx, 0.1f },
    };
    for (const auto& c : cases)
    {
        // A fresh engine per case keeps a value set by an earlier case out of the "before"
        // reading.
        auto e = makeEngine();
        const float before = e->getState().*c.field;
        e->setParameter (c.index, c.value);
        EXPECT_EQ (e->getState().*c.field, before) << messParameterTable[c.index].name << ": not before the block";
        runBlock (*e);
        EXPECT_FLOAT_EQ (e->getState().*c.field, c.expected) << messParameterTable[c.index].name;
    }
}

TEST (MessReverbDSP, RatePushSilencesTheLinesAndKeepsTheParameters)
{
    auto e = makeEngine();
    e->setParameter (messDecay, 0.8f);
    for (int k = 0; k < 4; ++k)
        runBlock (*e);

    // The fractional 0.7 Hz is dropped: the record holds 22050 and updates every 22 frames.
    e->setSampleRate (22050.7);
    const auto& st = e->getState();
    EXPECT_EQ (st.sampleRate, 22050.0f);
    EXPECT_EQ (st.controlPeriod, 22);
    EXPECT_EQ (st.decay, 0.8f);
    // Tank delay 0 is rate × 0.15 s × size. With the default size of about 0.6485 that is about
    // 2144 samples here.
    EXPECT_EQ (st.tankDelays[0].length, (int) (22050.0 * 0.15 * st.size));
    // Every tank line is zero after the rate push, even though four blocks of noise were run into
    // it beforehand.
    for (const auto& d : st.tankDelays)
        for (float v : d.buffer)
            ASSERT_EQ (v, 0.0f);

    // Still stable at the new rate (its low-passes held below their limit).
    const auto out = signals::render (*e, signals::noise (22050, 5));
    for (float v : out.l)
        ASSERT_TRUE (std::isfinite (v));
    EXPECT_LE (st.tankLowpass[0].frequency, mess_svf_frequency_limit (22050.0f));
}

TEST (MessReverbDSP, ASizeChangeOnTheProcessingThreadNeverAllocates)
{
    // The record holds every line: nothing grows with a parameter or a rate.
    static_assert (sizeof (mess_state) > 61668 * sizeof (float), "the lines are inside the record");
    auto e = makeEngine();
    // Sizes 0, 1 and 0.5 map to 0.05, 1 and 0.525. Each reaches the record only through runBlock,
    // on the processing path.
    for (float size : { 0.0f, 1.0f, 0.5f })
    {
        e->setParameter (messSize, size);
        runBlock (*e);
        EXPECT_FLOAT_EQ (e->getState().size, (float) ((double) size * 0.95 + 0.05));
    }
}
