// The equaliser stage: band values through the hand-over, held to the
// panel's limits, designed below Nyquist at every rate a file may have.
#include "effects/EqualiserDSP.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace
{
float peakOf (const signals::Stereo& s)
{
    float peak = 0.0f;
    for (const auto* ch : { &s.l, &s.r })
        for (float v : *ch)
            peak = std::max (peak, std::fabs (v));
    return peak;
}
} // namespace

TEST (EqualiserDSP, FreshBandsAreFlatAndPassTheBlockUnchanged)
{
    EqualiserDSP e (44100.0);
    EXPECT_EQ (e.getSampleRate(), 44100.0);
    const float freqs[3] = { 125, 630, 4165 };
    for (int b = 0; b < eqNumBands; ++b)
    {
        EXPECT_EQ (e.getFilter (b, 0).fs, 44100.0f);
        EXPECT_NEAR (eq_filter_response_db (&e.getFilter (b, 1), freqs[b]), 0.0, 1e-6);
    }
    const auto in = signals::noise (4096, 11);
    const auto out = signals::render (e, in);
    EXPECT_EQ (out.l, in.l);
    EXPECT_EQ (out.r, in.r);
}

TEST (EqualiserDSP, ABandBoostsItsCentreByItsGain)
{
    EqualiserDSP e (44100.0);
    e.setSampleRate (48000.0);
    e.setBand (1, 1000.0, 12.0, 0.8);
    const double db = signals::gainDbAt ([&] (const auto& in)
                                         { return signals::render (e, in); },
                                         1000.0, 48000.0);
    EXPECT_NEAR (db, 12.0, 0.1);
    EXPECT_NEAR (eq_filter_response_db (&e.getFilter (1, 0), 4000.0), 0.3, 0.5) << "two octaves away the band is nearly flat";
}

TEST (EqualiserDSP, RateChangeRedesignsEveryBand)
{
    EqualiserDSP e (44100.0);
    e.setBand (2, 3000.0, 6.0, 1.0);
    signals::render (e, signals::silence (1024));
    e.setSampleRate (16000.0);
    for (int b = 0; b < eqNumBands; ++b)
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_EQ (e.getFilter (b, ch).fs, 16000.0f);
    EXPECT_NEAR (eq_filter_response_db (&e.getFilter (2, 0), 3000.0), 6.0, 0.01);

    // Below 8000 Hz the designs stay as they were.
    e.setSampleRate (7999.0);
    EXPECT_EQ (e.getFilter (0, 0).fs, 16000.0f);
}

TEST (EqualiserDSP, ValuesAreHeldToThePanelLimits)
{
    EqualiserDSP e (44100.0);
    e.setBand (0, 30000.0, 40.0, 0.0);
    e.setBand (1, 5.0, -99.0, -1.0);
    e.setParameter (eqBand3Gain, -99.0f);
    signals::render (e, signals::silence (1024));
    EXPECT_EQ (e.getDesignValue (eqBand1Frequency), 20000.0f);
    EXPECT_EQ (e.getDesignValue (eqBand1Gain), 15.0f);
    EXPECT_EQ (e.getDesignValue (eqBand1Bandwidth), 0.1f);
    EXPECT_EQ (e.getDesignValue (eqBand2Frequency), 20.0f);
    EXPECT_EQ (e.getDesignValue (eqBand2Gain), -30.0f);
    EXPECT_EQ (e.getDesignValue (eqBand2Bandwidth), 0.1f);
    EXPECT_EQ (e.getDesignValue (eqBand3Gain), -30.0f);
}

//==============================================================================
// Stability at the low rates files may have, with the bands at their
// extremes and typed bandwidths of 0 and -1: the output stays finite and
// bounded. (At 8000 Hz the default third band alone used to run into NaN.)
struct EqStabilityCase
{
    double rate;
    float freq, gain, bandwidth;
};

class EqualiserStability : public ::testing::TestWithParam<EqStabilityCase>
{
};

TEST_P (EqualiserStability, NoiseStaysFiniteAndBounded)
{
    const auto& c = GetParam();
    EqualiserDSP e (44100.0);
    e.setSampleRate (c.rate);
    for (int b = 0; b < eqNumBands; ++b)
        e.setBand (b, b == 2 ? c.freq : (b == 0 ? 125.0 : 630.0), c.gain, c.bandwidth);

    auto in = signals::noise ((std::size_t) c.rate * 3, 17);
    for (auto* ch : { &in.l, &in.r })
        for (auto& v : *ch)
            v *= 0.25f;
    const auto out = signals::render (e, in);
    const float peak = peakOf (out);
    EXPECT_TRUE (std::isfinite (peak));
    // Three bands of at most +15 dB in series: well under 0.25 x 10^(45/20).
    EXPECT_LT (peak, 50.0f);

    // Silence afterwards: the tail dies away (a 0.1-octave band at 20 Hz
    // rings with a time constant of about 0.4 s).
    const auto tail = signals::render (e, signals::silence ((std::size_t) c.rate * 3));
    const float last = std::max (std::fabs (tail.l.back()), std::fabs (tail.r.back()));
    EXPECT_LT (last, 0.01f * peak);
}

std::vector<EqStabilityCase> eqStabilityCases()
{
    std::vector<EqStabilityCase> cases;
    for (double rate : { 8000.0, 16000.0, 22050.0 })
        for (float freq : { 20.0f, 4165.0f, 20000.0f })
            for (float gain : { -30.0f, 15.0f })
                for (float bw : { 0.1f, 0.8f, 0.0f, -1.0f })
                    cases.push_back ({ rate, freq, gain, bw });
    return cases;
}

INSTANTIATE_TEST_SUITE_P (LowRatesAndExtremes, EqualiserStability, ::testing::ValuesIn (eqStabilityCases()),
                          [] (const auto& tc)
                          {
                              const auto& c = tc.param;
                              std::string bw = c.bandwidth < 0 ? "minus1" : std::to_string ((int) (c.bandwidth * 10));
                              return std::to_string ((int) c.rate) + "Hz_" + std::to_string ((int) c.freq) + "Hz_"
                                     + (c.gain < 0 ? "cut" : "boost") + "_bw" + bw;
                          });

// The widest bandwidth the engine takes keeps every design's poles inside the
// unit circle at every rate, centre and gain the panel allows; a wider typed
// value is held to it (630 Hz, -30 dB, 52 octaves used to grow without bound).
TEST (EqualiserDSP, TheWidestBandwidthStaysStable)
{
    EXPECT_EQ (eqParameters[eqBand1Bandwidth].maximum, (float) eqMaxBandwidth);
    for (double rate : { 8000.0, 44100.0, 48000.0, 96000.0, 192000.0 })
        for (float freq : { 20.0f, 21.5f, 630.0f, 20000.0f })
            for (float gain : { -30.0f, -12.0f, 15.0f })
            {
                eq_filter f {};
                ASSERT_EQ (eq_filter_design (&f, (float) rate, freq, gain, (float) eqMaxBandwidth), 0);
                // Stable while |a2| < 1 and |a1| < 1 + a2.
                EXPECT_LT (std::fabs ((double) f.a2), 1.0) << rate << " Hz, " << freq << " Hz, " << gain << " dB";
                EXPECT_LT (std::fabs ((double) f.a1), 1.0 + (double) f.a2) << rate << " Hz, " << freq << " Hz, " << gain << " dB";
            }

    EqualiserDSP e (44100.0);
    e.setSampleRate (48000.0);
    e.setBand (1, 630.0, -30.0, 52.0);
    auto out = signals::render (e, signals::noise (48000, 2));
    EXPECT_EQ (e.getDesignValue (eqBand2Bandwidth), (float) eqMaxBandwidth);
    out = signals::render (e, signals::noise (48000 * 4, 3));
    float peak = 0.0f;
    for (float v : out.l)
        peak = std::max (peak, std::fabs (v));
    EXPECT_TRUE (std::isfinite (peak));
    EXPECT_LT (peak, 10.0f);
}
