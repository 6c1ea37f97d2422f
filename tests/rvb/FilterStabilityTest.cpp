// Every filter design that a model can reach must be stable: the models clamp
// frequencies to [0, fs / 2] (the Nyquist frequency itself included) and run at
// any rate from 8000 to 192000 Hz. Poles are checked from the stored float
// coefficients, so a design that rounds onto or past the unit circle fails.
#include "rvb/filter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace
{

// Twelve rates from 8000 to 192000 Hz, including 25641 Hz, the rate the nrev length tests use as
// the tables' reference.
const float kRates[] = { 8000.0f, 11025.0f, 16000.0f, 22050.0f, 25641.0f, 32000.0f, 44100.0f,
                         48000.0f, 88200.0f, 96000.0f, 176400.0f, 192000.0f };

// Frequencies across the clamped range, with both ends and their float neighbours.
std::vector<float> frequencies (float fs)
{
    const float ny = fs * 0.5f;
    // Fixed values above a low rate's Nyquist end up clamped: at fs = 8000, ny = 4000, so 9000,
    // 10000, 16000 and 20000 all become 4000, and Nyquist itself is tested several times.
    std::vector<float> f = { 0.0f, 1e-6f, 1e-3f, 0.5f, 1.0f, 2.5f, 4.0f, 5.0f, 8.0f, 10.0f, 50.0f,
                             150.0f, 750.0f, 1000.0f, 3600.0f, 9000.0f, 10000.0f, 16000.0f, 20000.0f };
    // Rate-relative points follow; std::nextafter (ny, 0) is the largest float below Nyquist, the
    // closest a design can get to the edge without reaching it.
    for (float x : { fs / 6.0f, fs / 4.0f, fs / 3.0f, ny * 0.9f, ny - 1.0f, ny - 0.01f,
                     std::nextafter (ny, 0.0f), ny })
        f.push_back (x);
    std::vector<float> out;
    for (float x : f)
        out.push_back (std::min (x, ny)); // what the models' clamps hand over
    return out;
}

// Returns the larger pole magnitude of z² + a1 z + a2, worked in double from the stored floats;
// the complex square root covers conjugate poles, e.g. a1 = 0, a2 = 0.81 gives disc = 1.8i, poles
// ±0.9i, magnitude 0.9.
double polemagnitude (float a1, float a2)
{
    const std::complex<double> disc = std::sqrt (std::complex<double> (double (a1) * a1 - 4.0 * a2));
    const std::complex<double> p1 = (-double (a1) + disc) / 2.0;
    const std::complex<double> p2 = (-double (a1) - disc) / 2.0;
    return std::max (std::abs (p1), std::abs (p2));
}

// All five coefficients must be finite before the pole check means anything; the callers ASSERT on
// it, which ends the test at the first bad design instead of repeating failures.
bool finite (const rvb::biquad_f& b)
{
    return std::isfinite (b.b0) && std::isfinite (b.b1) && std::isfinite (b.b2) && std::isfinite (b.a1)
           && std::isfinite (b.a2);
}

std::string where (const char* type, float fs, float hz, float p = 0.0f, float q = 0.0f)
{
    std::ostringstream s;
    // Nine significant digits print any float distinctly, so a failure at std::nextafter (ny, 0)
    // doesn't read as ny.
    s.precision (9);
    s << type << " fs=" << fs << " hz=" << hz << " p=" << p << " q=" << q;
    return s.str();
}

class RvbFilterStability : public ::testing::TestWithParam<float>
{
};

TEST_P (RvbFilterStability, FirstOrderPolesInsideUnitCircle)
{
    const float fs = GetParam();
    for (float hz : frequencies (fs))
    {
        rvb::iir_1st_f lp, hp;
        lp.setlowpass (hz, fs);
        hp.sethighpass (hz, fs);
        for (const rvb::iir_1st_f* f : { &lp, &hp })
        {
            const char* type = f == &lp ? "lowpass1" : "highpass1";
            // The test takes |a2| as the single pole's magnitude for both the low-pass and
            // high-pass designs, so |a2| < 1 is the stability condition.
            ASSERT_TRUE (std::isfinite (f->b1) && std::isfinite (f->b2) && std::isfinite (f->a2)) << where (type, fs, hz);
            EXPECT_LT (std::fabs (double (f->a2)), 1.0) << where (type, fs, hz);
        }
    }
}

// Five bandwidths from 0.1 to 8 against every clamped frequency, for both the all-pass and the
// low-pass biquad.
TEST_P (RvbFilterStability, BandwidthDesignsPolesInsideUnitCircle)
{
    const float fs = GetParam();
    for (float hz : frequencies (fs))
        for (float bw : { 0.1f, 1.0f, 2.0f, 4.0f, 8.0f })
        {
            rvb::biquad_f ap, lp;
            ap.setallpass (hz, bw, fs);
            lp.setlowpass (hz, bw, fs);
            ASSERT_TRUE (finite (ap)) << where ("allpass", fs, hz, bw);
            ASSERT_TRUE (finite (lp)) << where ("lowpass2", fs, hz, bw);
            EXPECT_LT (polemagnitude (ap.a1, ap.a2), 1.0) << where ("allpass", fs, hz, bw);
            EXPECT_LT (polemagnitude (lp.a1, lp.a2), 1.0) << where ("lowpass2", fs, hz, bw);
        }
}

// Gains up to ±40 dB and slopes down to 0.0001 push the shelf designs to their extremes: 27
// frequencies × 7 gains × 3 slopes = 567 designs of each shelf per rate.
TEST_P (RvbFilterStability, ShelvesPolesInsideUnitCircle)
{
    const float fs = GetParam();
    for (float hz : frequencies (fs))
        for (float gain : { -40.0f, -12.0f, -3.0f, 0.0f, 3.0f, 12.0f, 40.0f })
            for (float slope : { 0.0001f, 0.3f, 1.0f })
            {
                rvb::biquad_f lo, hi;
                lo.setlowshelf (hz, gain, slope, fs);
                hi.sethighshelf (hz, gain, slope, fs);
                ASSERT_TRUE (finite (lo)) << where ("lowshelf", fs, hz, gain, slope);
                ASSERT_TRUE (finite (hi)) << where ("highshelf", fs, hz, gain, slope);
                EXPECT_LT (polemagnitude (lo.a1, lo.a2), 1.0) << where ("lowshelf", fs, hz, gain, slope);
                EXPECT_LT (polemagnitude (hi.a1, hi.a2), 1.0) << where ("highshelf", fs, hz, gain, slope);
            }
}

TEST_P (RvbFilterStability, DcBlockerPoleInsideUnitCircle)
{
    const float fs = GetParam();
    for (float hz : frequencies (fs))
    {
        rvb::dccut_f dc;
        dc.setcutfreq (hz, fs);
        ASSERT_TRUE (std::isfinite (dc.gain)) << where ("dccut", fs, hz);
        // The blocker's recursion is y = (x − x1) + gain · y1 (see RawBlocker in the filter
        // tests), so gain is its pole.
        EXPECT_LT (std::fabs (double (dc.gain)), 1.0) << where ("dccut", fs, hz);
    }
}

INSTANTIATE_TEST_SUITE_P (Rates, RvbFilterStability, ::testing::ValuesIn (kRates));

//==============================================================================
// What a listener gets at the band edges, and that nothing grows over seconds.
float peakafter (float seconds, float fs, const std::function<float (float)>& step)
{
    float peak = 0.0f;
    // The sample count truncates: 3 s at 44100 Hz is 132300 samples, and the filter's state
    // carries through all of them, so slow growth shows in the peak.
    const int n = static_cast<int> (seconds * fs);
    for (int k = 0; k < n; ++k)
    {
        // A full-scale alternating signal plus DC: energy at both band edges.
        const float x = ((k & 1) ? -0.5f : 0.5f) + 0.4f;
        // The input alternates 0.9 and −0.1, a DC of 0.4 plus a Nyquist component of 0.5, so a
        // design that passes everything peaks at 0.9.
        peak = std::max (peak, std::fabs (step (x)));
    }
    return peak;
}

TEST (RvbFilterEdges, NyquistDesignsStayBoundedOverSeconds)
{
    for (float fs : { 44100.0f, 48000.0f, 8000.0f })
    {
        const float ny = fs * 0.5f;
        rvb::iir_1st_f lp, hp;
        lp.setlowpass (ny, fs);
        hp.sethighpass (ny, fs);
        rvb::biquad_f lo, hi, ap, lp2;
        lo.setlowshelf (ny, 6.0f, 1.0f, fs);
        hi.sethighshelf (ny, -6.0f, 1.0f, fs);
        ap.setallpass (ny, 4.0f, fs);
        lp2.setlowpass (ny, 2.0f, fs);
        // A generic lambda, so the same measurement works for iir_1st_f and biquad_f; each filter
        // runs once, from a fresh state.
        const auto peak = [fs] (auto& filter)
        { return peakafter (3.0f, fs, [&filter] (float x)
                            { return filter.process (x); }); };
        // The bounds allow for the 0.9 input peak: a +6 dB low shelf at Nyquist boosts the whole
        // band by about 1.995, giving about 1.8, which stays under 2.
        EXPECT_LE (peak (lp), 1.0f) << "lowpass at " << fs;
        EXPECT_LE (peak (hp), 1.0f) << "highpass at " << fs;
        EXPECT_LE (peak (lo), 2.0f) << "low shelf at " << fs; // its 6 dB
        EXPECT_LE (peak (hi), 1.0f) << "high shelf at " << fs;
        EXPECT_LE (peak (ap), 1.0f) << "all-pass at " << fs;
        EXPECT_LE (peak (lp2), 1.0f) << "biquad low-pass at " << fs;
    }
}

// Exact equality: at 0 Hz the first-order low-pass must output exactly 0, and at Nyquist exactly
// its input, so those designs must produce exact coefficients, not values rounded near them.
TEST (RvbFilterEdges, LimitResponses)
{
    const float fs = 48000.0f, ny = 24000.0f;
    rvb::iir_1st_f lp0, lpN, hp0, hpN;
    lp0.setlowpass (0.0f, fs);
    lpN.setlowpass (ny, fs);
    hp0.sethighpass (0.0f, fs);
    hpN.sethighpass (ny, fs);
    for (float x : { 0.25f, -1.0f, 0.5f })
    {
        EXPECT_EQ (lp0.process (x), 0.0f);
        EXPECT_EQ (lpN.process (x), x);
        EXPECT_EQ (hp0.process (x), x);
        EXPECT_EQ (hpN.process (x), 0.0f);
    }
    rvb::biquad_f lo, hi;
    lo.setlowshelf (ny, 6.0f, 1.0f, fs); // the whole band is below the corner
    hi.sethighshelf (ny, 6.0f, 1.0f, fs); // nothing is above it
    // 10^(6/20) ≈ 1.9953, the linear gain the low shelf should apply across the whole band.
    const float gain = std::pow (10.0f, 6.0f / 20.0f);
    EXPECT_NEAR (lo.process (1.0f), gain, 1e-5f);
    EXPECT_NEAR (hi.process (1.0f), 1.0f, 1e-6f);
    rvb::biquad_f lp2;
    lp2.setlowpass (ny, 4.0f, fs);
    // A biquad low-pass at Nyquist must pass the sample unchanged, bit for bit.
    EXPECT_EQ (lp2.process (0.75f), 0.75f);
}

} // namespace
