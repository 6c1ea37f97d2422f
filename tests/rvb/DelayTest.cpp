/*
 * Tests the rvb delay records: plain delay_f, allpass_f and comb_f lines; the modulated allpassm_f
 * and delaym_f; the nested allpass2_f and allpass3_f; and delayline_f with taps. Most tests feed
 * known inputs and compare outputs exactly: impulse responses, resizing that keeps the newest
 * content, and setsize clamping the modulation room. Modulated reads are tried with out-of-range,
 * infinite and NaN modulation, and a read offset computed once is shared between lines. The last
 * test steps each record before it is sized.
 */
#include "rvb/delay.h"
#include "RvbTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{

// Feeds each input to step in order and collects one output per input.
template <typename Step>
std::vector<float> run (const std::vector<float>& in, Step step)
{
    std::vector<float> out;
    for (float x : in)
        out.push_back (step (x));
    return out;
}

//==============================================================================
TEST (RvbDelay, EmptyLinePassesInputThrough)
{
    rvb::delay_f d;
    // An unsized delay returns its input unchanged.
    EXPECT_EQ (d.process (0.5f), 0.5f);
    EXPECT_EQ (d.process (-2.0f), -2.0f);
}

TEST (RvbDelay, ImpulseComesOutThreeSamplesLate)
{
    rvb::delay_f d;
    d.setsize (3);
    const auto out = run ({ 1, 2, 3, 4, 5, 6 }, [&] (float x)
                          { return d.process (x); });
    // With size 3, output n is input n - 3, and the first three outputs are zeros.
    EXPECT_EQ (out, (std::vector<float> { 0, 0, 0, 1, 2, 3 }));
}

struct ResizeCase
{
    int from, to;
    std::vector<float> fill; // inputs fed before the resize, oldest first
    std::vector<float> expected; // outputs after the resize, fed zeros
};

class RvbDelayResize : public ::testing::TestWithParam<ResizeCase>
{
};

TEST_P (RvbDelayResize, KeepsTheMostRecentContent)
{
    const ResizeCase& c = GetParam();
    rvb::delay_f d;
    d.setsize (c.from);
    for (float x : c.fill)
        d.process (x);
    d.setsize (c.to);
    EXPECT_EQ (d.getsize(), c.to);
    std::vector<float> out;
    for (size_t k = 0; k < c.expected.size(); ++k)
        out.push_back (d.process (0.0f));
    EXPECT_EQ (out, c.expected);
}

INSTANTIATE_TEST_SUITE_P (Cases, RvbDelayResize,
                          ::testing::Values (ResizeCase { 2, 4, { 7, 8 }, { 0, 0, 7, 8, 0 } }, // grow: a, b -> 0, 0, a, b
                                             ResizeCase { 4, 2, { 1, 2, 3, 4 }, { 3, 4, 0 } }, // shrink keeps newest
                                             ResizeCase { 3, 3, { 1, 2, 3, 4, 5 }, { 3, 4, 5, 0 } })); // wrapped index

TEST (RvbDelay, NonPositiveSizeKeepsLine)
{
    rvb::delay_f d;
    d.setsize (2);
    // Sizes of 0 and below are ignored, so the line of 2 stays.
    d.setsize (0);
    d.setsize (-4);
    EXPECT_EQ (d.getsize(), 2);
    // free empties the line, and it passes its input through again.
    d.free();
    EXPECT_EQ (d.getsize(), 0);
    EXPECT_EQ (d.process (3.0f), 3.0f);
}

//==============================================================================
TEST (RvbAllpass, ImpulseResponseOfLengthOneHalfFeedback)
{
    rvb::allpass_f ap;
    ap.setfeedback (0.5f);
    ap.setsize (1);
    const auto out = run ({ 1, 0, 0, 0 }, [&] (float x)
                          { return ap.process (x); });
    // The expected values follow y = buf - 0.5·x and then buf = x + 0.5·y. At n = 0: y = -0.5 and
    // buf = 0.75. At n = 1: y = 0.75 and buf = 0.375. At n = 2: y = 0.375.
    EXPECT_EQ (out, (std::vector<float> { -0.5f, 0.75f, 0.375f, 0.1875f }));
}

TEST (RvbAllpass, ImpulseResponseHasUnitEnergy)
{
    rvb::allpass_f ap;
    ap.setfeedback (0.7f);
    ap.setsize (37);
    // An all-pass keeps the impulse's energy, so the energy of its response over 20000 samples is
    // 1 within 1e-5.
    EXPECT_NEAR (rvbtest::impulseenergy (20000, [&] (float x)
                                         { return ap.process (x); }),
                 1.0, 1e-5);
}

TEST (RvbAllpass, ResizeCarriesContentThroughItsOwnStep)
{
    // Reference: the same line drained with zeros gives the values the resized
    // line must hold at its end.
    rvb::allpass_f a, ref;
    a.setfeedback (0.5f);
    ref.setfeedback (0.5f);
    a.setsize (3);
    ref.setsize (3);
    for (float x : { 1.0f, 2.0f, 3.0f })
    {
        a.process (x);
        ref.process (x);
    }
    // Growing 3 to 5 puts two zeros first. The last three slots hold the values the unresized line
    // would output next, and the index resets to 0.
    a.setsize (5);
    std::vector<float> drained;
    for (int k = 0; k < 3; ++k)
        drained.push_back (ref.process (0.0f));
    EXPECT_EQ (a.buffer[0], 0.0f);
    EXPECT_EQ (a.buffer[1], 0.0f);
    EXPECT_EQ (a.buffer[2], drained[0]);
    EXPECT_EQ (a.buffer[3], drained[1]);
    EXPECT_EQ (a.buffer[4], drained[2]);
    EXPECT_EQ (a.index, 0);
}

//==============================================================================
TEST (RvbComb, NaNIsStoredThenReadAsZeroWithFiniteDamping)
{
    rvb::comb_f c;
    c.setsize (4);
    c.setfeedback (0.8f);
    c.setdamp (0.3f);
    // The NaN is written as is into slot 0.
    c.process (std::numeric_limits<float>::quiet_NaN());
    EXPECT_TRUE (std::isnan (c.buffer[0]));
    for (int k = 0; k < 3; ++k)
        c.process (1.0f);
    // Three steps later the read position reaches slot 0; the NaN comes out as 0, and the damping
    // state stays finite.
    EXPECT_EQ (c.process (0.0f), 0.0f); // the NaN reaches the read position
    EXPECT_TRUE (std::isfinite (c.filterstore));
    for (int k = 0; k < 40; ++k)
        EXPECT_TRUE (std::isfinite (c.process (0.5f)));
}

TEST (RvbComb, DecaysByFeedbackPerRoundTrip)
{
    rvb::comb_f c;
    c.setsize (5);
    c.setfeedback (0.5f);
    c.setdamp (0.0f);
    std::vector<float> out;
    for (int n = 0; n < 16; ++n)
        out.push_back (c.process (n == 0 ? 1.0f : 0.0f));
    // With no damping, the impulse returns every 5 samples, halved on each round trip: 1, then
    // 0.5, then 0.25.
    EXPECT_EQ (out[5], 1.0f);
    EXPECT_EQ (out[10], 0.5f);
    EXPECT_EQ (out[15], 0.25f);
}

//==============================================================================
TEST (RvbAllpassm, SetsizeClampsModulationRoom)
{
    struct Case
    {
        int n, mod, length, modsize;
    };
    // The modulation room is clamped to [0, n]: 200 becomes 100, -5 becomes 0, and 48 is kept.
    // Length is n + room, the read index starts at twice the room, and the write index starts at
    // 0.
    for (const Case& c : { Case { 100, 200, 200, 100 }, Case { 100, -5, 100, 0 }, Case { 100, 48, 148, 48 } })
    {
        rvb::allpassm_f ap;
        ap.setsize (c.n, c.mod);
        EXPECT_EQ (ap.length, c.length) << c.n << "," << c.mod;
        EXPECT_EQ (ap.modsize, c.modsize);
        EXPECT_EQ (ap.moddepth, static_cast<float> (c.modsize));
        EXPECT_EQ (ap.readindex, 2 * c.modsize);
        EXPECT_EQ (ap.writeindex, 0);
    }
    // delaym_f clamps the same way: a room of 200 on n = 100 becomes 100, for a length of 200.
    rvb::delaym_f d;
    d.setsize (100, 200);
    EXPECT_EQ (d.length, 200);
    EXPECT_EQ (d.modsize, 100);
}

TEST (RvbDelaym, CentredReadDelaysByNominalLength)
{
    rvb::delaym_f d;
    // With modulation 0 the read is centred, so the impulse appears only at n = 10. Feedback 1
    // does not send it round again within 40 steps.
    d.setsize (10, 4);
    d.setfeedback (1.0f);
    for (int n = 0; n < 40; ++n)
    {
        const float y = d.process (n == 0 ? 1.0f : 0.0f, 0.0f);
        EXPECT_EQ (y, n == 10 ? 1.0f : 0.0f) << "n=" << n;
    }
}

TEST (RvbDelaym, FeedbackScalesTheWrite)
{
    rvb::delaym_f d;
    d.setsize (10, 4);
    d.setfeedback (0.25f);
    float y = 0.0f;
    for (int n = 0; n <= 10; ++n)
        y = d.process (n == 0 ? 2.0f : 0.0f, 0.0f);
    // Feedback multiplies the input as it is written: 2 × 0.25 = 0.5 comes out ten steps later.
    EXPECT_EQ (y, 0.5f);
}

// Modulation values outside [-1, 1] (or not numbers at all) must keep every read
// inside the buffer; the address sanitizer build catches any stray access.
class RvbModulatedRead : public ::testing::TestWithParam<float>
{
};

TEST_P (RvbModulatedRead, StaysInsideBufferAndFinite)
{
    // The parameters include ±1e30, ±infinity and NaN, far outside the [-1, 1] the lines expect.
    const float mod = GetParam();
    rvb::allpassm_f ap;
    ap.setsize (20, 6);
    ap.setfeedback (0.5f);
    rvb::delaym_f dm;
    dm.setsize (20, 6);
    rvb::allpass3_f ap3;
    ap3.setsize (20, 6, 7, 5);
    ap3.setfeedback1 (0.3f);
    ap3.setfeedback2 (0.3f);
    ap3.setfeedback3 (0.3f);
    for (int n = 0; n < 200; ++n)
    {
        // An impulse arrives every 7 samples, so all four lines keep holding non-zero content.
        const float x = (n % 7 == 0) ? 1.0f : 0.0f;
        EXPECT_TRUE (std::isfinite (ap.process (x, mod)));
        EXPECT_TRUE (std::isfinite (ap.processdecay (x, mod)));
        EXPECT_TRUE (std::isfinite (dm.process (x, mod)));
        EXPECT_TRUE (std::isfinite (ap3.process (x, mod)));
    }
}

INSTANTIATE_TEST_SUITE_P (Mods, RvbModulatedRead,
                          ::testing::Values (-1.0f, 1.0f, 0.37f, -1.5f, 1.5f, -50.0f, 50.0f, 1e30f, -1e30f,
                                             std::numeric_limits<float>::infinity(),
                                             -std::numeric_limits<float>::infinity(),
                                             std::numeric_limits<float>::quiet_NaN()));

// A read position worked out once on one line serves every line of the same
// modulation room: the *at steps then give process() and processdecay() bit
// for bit, for modulations inside and outside [-1, 1], NaN included. A line of
// another room does not share it.
TEST (RvbAllpassm, StepsAtASharedPositionMatchTheirOwnSteps)
{
    const float mods[] = { 0.0f, 0.3f, -0.7f, 1.0f, -1.0f, 1.7f, -3.0f, std::numeric_limits<float>::quiet_NaN() };
    for (const int n : { 50, 7 })
        for (bool decay : { false, true })
        {
            rvb::allpassm_f plain, fast, owner, other;
            for (auto* a : { &plain, &fast })
            {
                a->setsize (n, 7);
                a->setfeedback (-0.6f);
                a->setdecay (0.9f);
            }
            owner.setsize (80, 7);
            other.setsize (50, 9);
            // Offsets are shared by modulation room only: owner has n = 80 but the same room of 7,
            // while other's room of 9 does not match.
            ASSERT_TRUE (fast.sharesoffsetwith (owner));
            ASSERT_FALSE (other.sharesoffsetwith (owner));
            for (int k = 0; k < 400; ++k)
            {
                const float in = static_cast<float> ((k * 37) % 19) / 9.0f - 1.0f;
                // Every third step halves the modulation, so each value in mods is also tried at
                // half its size.
                const float mod = mods[k % 8] * (k % 3 == 0 ? 0.5f : 1.0f);
                // The offset is computed on owner and used on fast, which never computes its own.
                const rvb::modoffset o = owner.offsetfor (mod);
                const float expected = decay ? plain.processdecay (in, mod) : plain.process (in, mod);
                const float got = decay ? fast.processdecayat (in, o) : fast.processat (in, o);
                ASSERT_EQ (expected, got) << "n=" << n << " k=" << k;
            }
        }
}

//==============================================================================
TEST (RvbAllpass2, NestedStepMatchesHandComputation)
{
    rvb::allpass2_f ap;
    ap.setsize (2, 3);
    ap.setfeedback1 (0.5f);
    ap.setfeedback2 (0.25f);
    // Frame 0 with empty buffers: out = -f2 * in, buffer2 = -f1 * in, buffer1 = in.
    EXPECT_FLOAT_EQ (ap.process (1.0f), -0.25f);
    EXPECT_FLOAT_EQ (ap.buffer2[0], -0.5f);
    EXPECT_FLOAT_EQ (ap.buffer1[0], 1.0f);
    // One step advances both the outer and the inner index by one.
    EXPECT_EQ (ap.index1, 1);
    EXPECT_EQ (ap.index2, 1);
}

//==============================================================================
TEST (RvbDelayline, StepReturnsInputOfExactlyLengthStepsEarlier)
{
    rvb::delayline_f line;
    line.setsize (10);
    std::vector<float> out;
    for (int n = 0; n < 25; ++n)
        out.push_back (line.process (static_cast<float> (n + 1)));
    for (int n = 0; n < 25; ++n)
        EXPECT_EQ (out[static_cast<size_t> (n)], n < 10 ? 0.0f : static_cast<float> (n + 1 - 10)) << "n=" << n;
}

TEST (RvbDelayline, TapSeesInputOfDStepsAgo)
{
    rvb::delayline_f line;
    line.setsize (16);
    for (int n = 0; n < 40; ++n)
    {
        line.process (static_cast<float> (n));
        for (int d = 0; d < 16 && d <= n; ++d)
            ASSERT_EQ (line.tap (d), static_cast<float> (n - d)) << "n=" << n << " d=" << d;
    }
}

TEST (RvbDelayline, GrowingShiftsContentToTheOldEnd)
{
    rvb::delayline_f line;
    line.setsize (4);
    for (float x : { 1.0f, 2.0f, 3.0f, 4.0f })
        line.process (x);
    line.setsize (6);
    // new[2 + k] = input of k steps ago
    EXPECT_EQ (line.buffer[2], 4.0f);
    EXPECT_EQ (line.buffer[5], 1.0f);
    EXPECT_EQ (line.buffer[0], 0.0f);
    // mute clears the content: slot 2, which held 4, now reads 0.
    line.mute();
    EXPECT_EQ (line.buffer[2], 0.0f);
}

TEST (RvbDelayline, MsToSamples)
{
    rvb::delayline_f line;
    // 10 ms gives 480 samples. In prime mode the result is 487, the first prime above 480.
    EXPECT_EQ (line.mstosamples (10.0f), 480);
    line.setprimemode (true);
    EXPECT_EQ (line.mstosamples (10.0f), 487);
}

//==============================================================================
// Records stepped before they are sized: no crash, pass-through or silence.
TEST (RvbUnsized, StepsBeforeSetupAreHarmless)
{
    rvb::allpass_f ap;
    rvb::comb_f comb;
    rvb::allpassm_f apm;
    rvb::allpass2_f ap2;
    rvb::allpass3_f ap3;
    rvb::delaym_f dm;
    rvb::delayline_f line;
    EXPECT_EQ (ap.process (0.5f), 0.5f);
    // Unsized, comb_f and delaym_f return silence; every other record returns its input.
    EXPECT_EQ (comb.process (0.5f), 0.0f);
    EXPECT_EQ (apm.process (0.5f, 0.0f), 0.5f);
    EXPECT_EQ (apm.processdecay (0.5f, 0.0f), 0.5f);
    EXPECT_EQ (ap2.process (0.5f), 0.5f);
    EXPECT_EQ (ap3.process (0.5f, 0.0f), 0.5f);
    EXPECT_EQ (dm.process (0.5f, 0.0f), 0.0f);
    EXPECT_EQ (line.process (0.5f), 0.5f);
    // mute on a record that was never sized must also run without fault.
    ap.mute();
    comb.mute();
    apm.mute();
    ap2.mute();
    ap3.mute();
    dm.mute();
    line.mute();
}

} // namespace
