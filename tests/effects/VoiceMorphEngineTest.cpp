#include "core/Int16Samples.h"
#include "effects/VoiceMorphEngine.h"
#include "support/PitchEstimate.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <limits>
#include <random>
#include <vector>

namespace
{
using signals::Stereo;
using signals::render;
using signals::silence;

constexpr std::uint32_t kBlock = VoiceMorphEngine::blockFrames;

/** Noise scaled to amplitude: past 1 it tries the clamping. */
Stereo noise (std::size_t frames, unsigned seed, float amplitude = 0.9f)
{
    auto s = signals::noise (frames, seed);
    for (auto* ch : { &s.l, &s.r })
        for (auto& v : *ch)
            v *= amplitude;
    return s;
}

/** Five harmonics of hz with amplitudes 1/k, the same on both sides. */
Stereo tone (std::size_t frames, double hz)
{
    auto s = silence (frames);
    for (std::size_t i = 0; i < frames; ++i)
    {
        double v = 0.0;
        for (int k = 1; k <= 5; ++k)
            v += std::sin (2.0 * 3.14159265358979323846 * hz * k * (double) i / 48000.0) / k;
        s.l[i] = s.r[i] = (float) (0.3 * v);
    }
    return s;
}

float roundTrip (float x) { return int16ToFloat (floatToInt16 (x)); }
} // namespace

//==============================================================================
TEST (VoiceMorphEngine, ParameterTableHoldsTheDefaults)
{
    for (std::uint32_t i = 0; i < numMorphParameters; ++i)
    {
        EXPECT_GE (morphDefaults[i], morphParameters[i].minimum) << morphParameters[i].name;
        EXPECT_LE (morphDefaults[i], morphParameters[i].maximum) << morphParameters[i].name;
    }
    VoiceMorphEngine e;
    EXPECT_EQ (e.getPendingParameter (morphSimpleMode), 1.0f) << "starts in the resampling mode";
    EXPECT_EQ (e.getPendingParameter (99), 0.0f);
}

// With the defaults the morph copies in either mode: the output is the input
// after the 16-bit round trip, and the inputs are left alone.
TEST (VoiceMorphEngine, DefaultsPassTheSixteenBitRoundTrip)
{
    for (float simple : { 1.0f, 0.0f })
    {
        VoiceMorphEngine e;
        e.setParameter (morphSimpleMode, simple);
        e.setParameter (morphFormant, 1.7f); // no effect until the shift is at least 0.1
        const auto in = noise (6 * kBlock, 5, 1.2f);
        const auto copy = in;
        const auto out = render (e, in);

        for (std::size_t i = 0; i < in.l.size(); ++i)
        {
            ASSERT_EQ (out.l[i], roundTrip (in.l[i])) << "mode " << simple << " frame " << i;
            ASSERT_EQ (out.r[i], roundTrip (in.r[i])) << "mode " << simple << " frame " << i;
        }
        EXPECT_EQ (in.l, copy.l);
        EXPECT_EQ (in.r, copy.r);
    }
}

TEST (VoiceMorphEngine, ParametersReachBothChannelsAtTheNextBlock)
{
    VoiceMorphEngine e;
    e.setParameter (morphPitchShift, 4.5f);
    e.setParameter (morphFormant, 0.7f);
    e.setParameter (morphRobotLevel, 0.3f);
    e.setParameter (morphEchoLevel, 0.6f);
    e.setParameter (99, 1.0f); // ignored
    EXPECT_EQ (e.getState (0).pitchShift, 0.0f) << "nothing moves before a block";

    render (e, silence (kBlock));
    EXPECT_TRUE (e.isSimpleMode());
    for (int c = 0; c < 2; ++c)
    {
        const auto& st = e.getState (c);
        EXPECT_EQ (st.pitchShift, 4.5f);
        EXPECT_EQ (st.formant, 0.7f);
        EXPECT_EQ (st.robotLevel, 0.3f);
        EXPECT_EQ (st.echoLevel, 0.6f);
        EXPECT_EQ (st.echoIndex, 1024) << "the echo ran over the block's four hops";
    }
}

TEST (VoiceMorphEngine, SimpleModeShiftsTheFundamental)
{
    VoiceMorphEngine e;
    e.setParameter (morphPitchShift, 12.0f);
    const auto out = render (e, tone (4 * kBlock, 200.0));

    for (std::size_t block = 0; block < 4; ++block)
    {
        const float* l = out.l.data() + block * kBlock;
        EXPECT_NEAR (fundamentalByAutocorrelation (l, 512, 48000.0, 280.0, 560.0), 400.0, 4.0) << block;
    }
}

// Switching to the vocoder at +12: its first three hops (768 samples) are
// silent, then sound comes, in both channels.
TEST (VoiceMorphEngine, ExportModeStartsWithThreeSilentHops)
{
    VoiceMorphEngine e;
    render (e, tone (2 * kBlock, 200.0)); // the resampling mode leaves the vocoder alone
    e.setParameter (morphSimpleMode, 0.0f);
    e.setParameter (morphPitchShift, 12.0f);
    const auto out = render (e, tone (2 * kBlock, 200.0));

    for (const auto* ch : { &out.l, &out.r })
    {
        for (int i = 0; i < 768; ++i)
            ASSERT_EQ ((*ch)[i], 0.0f) << i;
        float peak = 0.0f;
        for (std::size_t i = 768; i < ch->size(); ++i)
            peak = std::max (peak, std::fabs ((*ch)[i]));
        EXPECT_GT (peak, 0.1f);
    }
}

// The mode and the parameters change nothing of the engine's memory: back in
// the vocoder, the hops go on from where they were.
TEST (VoiceMorphEngine, ModeChangesKeepTheVocoderState)
{
    VoiceMorphEngine e;
    e.setParameter (morphSimpleMode, 0.0f);
    e.setParameter (morphPitchShift, 5.0f);
    render (e, tone (kBlock, 200.0));
    const double before = e.getState (1).lastPhase[10];
    EXPECT_NE (before, 0.0);

    e.setParameter (morphSimpleMode, 1.0f);
    render (e, noise (2 * kBlock, 9));
    EXPECT_EQ (e.getState (1).lastPhase[10], before);
    EXPECT_EQ (e.getState (1).inputFill, 768);

    e.setParameter (morphSimpleMode, 0.0f);
    const auto out = render (e, tone (kBlock, 200.0));
    EXPECT_NE (out.l[0], 0.0f) << "no silent start the second time";
}

// An echo level of 0.8: every following block of both channels carries the
// echo of 4096 samples earlier.
TEST (VoiceMorphEngine, EchoRepeatsAfter4096SamplesInBothChannels)
{
    VoiceMorphEngine e;
    e.setParameter (morphEchoLevel, 0.8f);
    auto in = silence (12 * kBlock);
    in.l[100] = 0.5f;
    in.r[200] = -0.25f;
    const auto out = render (e, in);

    EXPECT_EQ (out.l[100], roundTrip (0.5f));
    EXPECT_EQ (out.l[4196], int16ToFloat ((std::int16_t) (0.8f * 16383.0f)));
    EXPECT_EQ (out.l[8292], int16ToFloat ((std::int16_t) (0.8f * 0.6f * 16383.0f)));
    EXPECT_EQ (out.r[4296], int16ToFloat ((std::int16_t) (0.8f * -8191.0f)));
    EXPECT_EQ (out.r[4196], 0.0f);
}

// A loud input meeting its own loud echo saturates in the output, with no
// sign flip.
TEST (VoiceMorphEngine, LoudEchoSaturates)
{
    VoiceMorphEngine e;
    e.setParameter (morphEchoLevel, 0.8f);
    auto in = silence (8 * kBlock);
    std::fill (in.l.begin(), in.l.end(), 0.95f);
    std::fill (in.r.begin(), in.r.end(), -0.95f);
    const auto out = render (e, in);

    for (std::size_t i = 4096; i < out.l.size(); ++i)
    {
        ASSERT_EQ (out.l[i], 1.0f) << i;
        ASSERT_EQ (out.r[i], int16ToFloat (-32768)) << i;
    }
}

TEST (VoiceMorphEngine, OtherFrameCountsPassThrough)
{
    VoiceMorphEngine e;
    e.setParameter (morphPitchShift, 12.0f);
    const auto in = noise (512, 3);
    auto out = silence (512);
    const float* ins[2] { in.l.data(), in.r.data() };
    float* outs[2] { out.l.data(), out.r.data() };
    e.process (ins, outs, 512);
    EXPECT_EQ (out.l, in.l);
    EXPECT_EQ (out.r, in.r);
}
