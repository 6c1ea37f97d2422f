// The shared test measurements, checked on signals whose answer is known.
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
/** Noise decaying by 60 dB in t60 seconds. (The backward integral of a cut-off
    response always falls to nothing at its end, which is why the fit stops
    at -35 dB.) */
std::vector<float> decayingNoise (double t60, double rate, double seconds)
{
    auto n = signals::noise ((std::size_t) (seconds * rate), 9).l;
    for (std::size_t i = 0; i < n.size(); ++i)
        n[i] *= (float) std::pow (10.0, -3.0 * (double) i / (t60 * rate));
    return n;
}
} // namespace

TEST (Signals, T30OfAnExponentialDecay)
{
    for (double t60 : { 0.3, 1.0, 2.5 })
    {
        const auto ir = decayingNoise (t60, 48000.0, t60 * 1.5);
        EXPECT_NEAR (signals::t30Seconds (ir, 48000.0), t60, 0.05 * t60) << t60;
        EXPECT_NEAR (signals::bandT30Seconds (ir, 1000.0, 48000.0), t60, 0.1 * t60) << t60;
    }

    // Silence has no decay to measure.
    EXPECT_TRUE (std::isnan (signals::t30Seconds (std::vector<float> (100, 0.0f), 48000.0)));
}

TEST (Signals, GainJumpAndOnset)
{
    const auto half = [] (const signals::Stereo& in)
    {
        auto out = in;
        for (auto& v : out.l)
            v *= 0.5f;
        return out;
    };
    EXPECT_NEAR (signals::gainDbAt (half, 1000.0, 48000.0), -6.0206, 0.01);

    // The octave band passes its centre and stops two octaves away.
    const auto band = [] (const signals::Stereo& in)
    { return signals::Stereo { signals::octaveBand (in.l, 1000.0, 48000.0), in.r }; };
    EXPECT_NEAR (signals::gainDbAt (band, 1000.0, 48000.0), 0.0, 0.1);
    EXPECT_LT (signals::gainDbAt (band, 4000.0, 48000.0), -10.0);

    EXPECT_FLOAT_EQ (signals::largestJump ({ 0.0f, 0.1f, -0.4f, -0.3f }), 0.5f);
    EXPECT_EQ (signals::firstNonZero (signals::impulse (8, 1.0f, 1.0f, 5).l), 5);
    EXPECT_EQ (signals::firstNonZero (signals::silence (8).l), -1);

    int calls = 0;
    const auto out = signals::renderWith ([&] (const float* const*, float* const*, std::uint32_t n)
                                          { ++calls; EXPECT_LE (n, 1024u); },
                                          signals::silence (2500));
    EXPECT_EQ (calls, 3);
    EXPECT_EQ (out.frames(), 2500u);
}
