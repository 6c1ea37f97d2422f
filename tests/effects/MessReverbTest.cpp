/*
 * Drives the reverb record directly through its C functions: mess_init, mess_set_sample_rate,
 * mess_set_parameter, mess_reset and mess_process on a heap-held mess_state. Helpers build a state
 * the way the panel does, run fixed messBlockFrames blocks through it, feed repeatable noise, and
 * check every line length and tap against its buffer capacity. Unlike the DSP wrapper, a direct
 * mess_set_parameter call moves lengths and fields at once, while ramps and filter frequencies
 * move only inside mess_process. The tests cover the table and defaults, per-rate lengths, ramps
 * and control timing, reset, pre-delay corner cases, bounded lines, non-finite input, stability
 * across rates, and decay time.
 */
#include "effects/MessReverb.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr int kBlock = messBlockFrames;

/** A state as the panel builds it: init, rate, reset, then the table defaults. */
std::unique_ptr<mess_state> makeState (float rate)
{
    // The record holds every delay line inside it, so it lives on the heap rather than the stack.
    auto st = std::make_unique<mess_state>();
    mess_init (st.get());
    // The rate is set before the defaults are applied. Every parameter then goes through
    // mess_set_parameter, so derived fields such as brightness, the mapped size and the line
    // lengths are computed, not just stored.
    mess_set_sample_rate (st.get(), rate);
    for (std::uint32_t i = 0; i < numMessParameters; ++i)
        mess_set_parameter (st.get(), i, messParameterTable[i].defaultValue);
    return st;
}

struct Block
{
    // The four arrays are zero-initialised, so a fresh Block feeds silence.
    float l[kBlock] {}, r[kBlock] {}, outL[kBlock] {}, outR[kBlock] {};

    // Reads l and r and writes outL and outR. The inputs are never touched, so tests can compare
    // the output against the input afterwards.
    void run (mess_state& st)
    {
        const float* in[2] { l, r };
        float* out[2] { outL, outR };
        mess_process (&st, in, out, kBlock);
    }

    // Clears only the inputs, because the next run overwrites the outputs anyway.
    void silence()
    {
        std::fill (std::begin (l), std::end (l), 0.0f);
        std::fill (std::begin (r), std::end (r), 0.0f);
    }
};

/** Cheap deterministic white noise in [-1, 1). */
struct Noise
{
    std::uint32_t s = 0x12345678u;
    float next()
    {
        // One linear congruential step. Unsigned arithmetic wraps modulo 2^32 by definition.
        s = s * 1664525u + 1013904223u;
        // The top 24 bits divided by 2^23 give [0, 2), and subtracting 1 gives [-1, 1). For
        // example, s >> 8 = 0 gives -1.
        return (float) (s >> 8) / 8388608.0f - 1.0f;
    }
};

/** Every length inside its capacity, every position and tap inside its line. */
::testing::AssertionResult linesInBounds (const mess_state& st)
{
    auto fail = [] (const std::string& what)
    { return ::testing::AssertionFailure() << what; };
    // Returns an empty string when the line is in bounds, otherwise a message naming it. The
    // length must lie in 1..capacity and each tap in 0..length-1.
    auto check = [&] (const char* name, int i, std::int32_t length, std::int32_t capacity,
                      const std::int32_t* taps, int numTaps) -> std::string
    {
        if (length < 1 || length > capacity)
            return std::string (name) + std::to_string (i) + " length " + std::to_string (length);
        for (int k = 0; k < numTaps; ++k)
            if (taps[k] < 0 || taps[k] >= length)
                return std::string (name) + std::to_string (i) + " tap " + std::to_string (k) + " = " + std::to_string (taps[k]);
        return {};
    };

    for (int i = 0; i < 4; ++i)
    {
        const auto& d = st.diffusers[i];
        // A diffuser has no taps, so its moving position is checked as its single tap.
        if (auto e = check ("diffuser", i, d.length, messAllpassCapacity, &d.position, 1); ! e.empty())
            return fail (e);
        const auto& a = st.tankAllpasses[i];
        if (auto e = check ("tank all-pass", i, a.length, messTappedAllpassCapacity, a.taps, 4); ! e.empty())
            return fail (e);
        const auto& t = st.tankDelays[i];
        if (auto e = check ("tank delay", i, t.length, messTappedDelayCapacity, t.taps, 4); ! e.empty())
            return fail (e);
    }
    for (int i = 0; i < 2; ++i)
    {
        const auto& e = st.earlyLines[i];
        if (auto m = check ("early line", i, e.length, messMultitapCapacity, e.taps, 8); ! m.empty())
            return fail (m);
    }
    // The pre-delay is checked apart from the others because a length of 0 is legal (the default
    // Pre gives it) and its position may sit at the capacity while frozen.
    const auto& p = st.predelayLine;
    if (p.length < 0 || p.length > messDelayCapacity)
        return fail ("pre-delay length " + std::to_string (p.length));
    if (p.position < 0 || p.position > messDelayCapacity)
        return fail ("pre-delay position " + std::to_string (p.position));
    // A position up to the length runs the line (one equal to it wraps to 0);
    // one past it freezes (the line is bypassed) and is never written.
    return ::testing::AssertionSuccess();
}

/** The wet-only impulse response (late signal only) of a settled state. */
std::vector<float> impulseResponse (float rate, float decay, float size, double seconds)
{
    auto st = makeState (rate);
    // Mix 1 and ElMx 1 leave only the late tank output in the response.
    mess_set_parameter (st.get(), messMix, 1.0f);
    mess_set_parameter (st.get(), messElMx, 1.0f);
    mess_set_parameter (st.get(), messDecay, decay);
    mess_set_parameter (st.get(), messSize, size);
    Block b;
    for (int i = 0; i < 4; ++i) // settles the ramps and filters
        b.run (*st);
    // Clears what the settling blocks left in the lines, so the response holds only the impulse.
    mess_reset (st.get());

    // Truncated to whole blocks, so the response can be up to one block short of the seconds asked
    // for.
    const int blocks = (int) (seconds * rate / kBlock);
    std::vector<float> ir;
    ir.reserve ((std::size_t) blocks * kBlock);
    for (int k = 0; k < blocks; ++k)
    {
        b.silence();
        if (k == 0)
            b.l[0] = b.r[0] = 1.0f;
        b.run (*st);
        for (int i = 0; i < kBlock; ++i)
            ir.push_back (0.5f * (b.outL[i] + b.outR[i]));
    }
    return ir;
}
} // namespace

//==============================================================================
TEST (MessReverb, ParameterTableHoldsTheNineControls)
{
    const char* names[] = { "Damp", "Density", "Band", "Decay", "Pre", "Size", "Gain", "Mix", "ElMx" };
    const float defaults[] = { 0.0f, 0.5f, 1.0f, 0.5f, 0.0f, 0.63f, 1.0f, 0.35f, 0.68f };
    for (std::uint32_t i = 0; i < numMessParameters; ++i)
    {
        const auto& p = messParameterTable[i];
        EXPECT_STREQ (p.name, names[i]);
        // Every control is a 0..1 slider shown as a percentage.
        EXPECT_EQ (p.minimum, 0.0f);
        EXPECT_EQ (p.maximum, 1.0f);
        EXPECT_EQ (p.defaultValue, defaults[i]) << p.name;
        EXPECT_STREQ (p.unit, "%");
    }
}

TEST (MessReverb, DefaultsReachTheRecord)
{
    auto st = makeState (44100.0f);
    EXPECT_EQ (st->brightness, 1.0f);
    EXPECT_EQ (st->density, 0.5f);
    EXPECT_EQ (st->bandwidth, 1.0f);
    EXPECT_EQ (st->decay, 0.5f);
    EXPECT_EQ (st->predelay, 0.0f);
    EXPECT_EQ (st->size, (float) ((double) 0.63f * 0.95 + 0.05));
    EXPECT_EQ (st->gain, 1.0f);
    EXPECT_EQ (st->mix, 0.35f);
    EXPECT_EQ (st->elMx, 0.68f);
    // 44100 / 1000 truncated gives an update every 44 frames.
    EXPECT_EQ (st->controlPeriod, 44);
    // Both ramps start at 0 and move toward their targets only while processing.
    EXPECT_EQ (st->mixRamp, 0.0f);
    EXPECT_EQ (st->decayRamp, 0.0f);
}

//==============================================================================
// The lengths at 44100 and 48000 Hz, size 1, against the rule
// (int) (rate x seconds), worked in double.
struct LengthCase
{
    float rate;
    std::int32_t diffusers[4];
    std::int32_t tankAllpass[4];
    // Taps 1..3 of each tank all-pass. Tap 0 is always 0 and is checked apart, and a 0 here means
    // an unused tap.
    std::int32_t tankAllpassTaps[4][3];
    std::int32_t tankDelay[4];
    std::int32_t tankDelayTaps[4][3];
    std::int32_t early[2];
    // Taps 1..6 of each early line. Taps 0 and 7 are checked to be 0.
    std::int32_t earlyTaps[2][6];
};

class MessLengthTable : public ::testing::TestWithParam<LengthCase>
{
};

TEST_P (MessLengthTable, LengthsAndTapsFollowTheRate)
{
    const auto& c = GetParam();
    auto st = makeState (c.rate);
    // Size 1 maps to 1 × 0.95 + 0.05 = 1, so each length is simply rate × seconds.
    mess_set_parameter (st.get(), messSize, 1.0f);
    ASSERT_EQ (st->size, 1.0f);

    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (st->diffusers[i].length, c.diffusers[i]) << "diffuser " << i;
        EXPECT_EQ (st->tankAllpasses[i].length, c.tankAllpass[i]) << "tank all-pass " << i;
        EXPECT_EQ (st->tankDelays[i].length, c.tankDelay[i]) << "tank delay " << i;
        EXPECT_EQ (st->tankAllpasses[i].taps[0], 0);
        EXPECT_EQ (st->tankDelays[i].taps[0], 0);
        for (int k = 0; k < 3; ++k)
        {
            EXPECT_EQ (st->tankAllpasses[i].taps[k + 1], c.tankAllpassTaps[i][k]) << "tank all-pass " << i << " tap " << k + 1;
            EXPECT_EQ (st->tankDelays[i].taps[k + 1], c.tankDelayTaps[i][k]) << "tank delay " << i << " tap " << k + 1;
        }
    }
    EXPECT_EQ (st->predelayLine.position, 0);
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_EQ (st->earlyLines[i].length, c.early[i]);
        EXPECT_EQ (st->earlyLines[i].taps[0], 0);
        EXPECT_EQ (st->earlyLines[i].taps[7], 0);
        for (int k = 0; k < 6; ++k)
            EXPECT_EQ (st->earlyLines[i].taps[k + 1], c.earlyTaps[i][k]) << "early line " << i << " tap " << k + 1;
    }
    // The input diffusers have fixed feedback: 0.75 for the first pair and 0.625 for the second.
    EXPECT_EQ (st->diffusers[0].feedback, 0.75f);
    EXPECT_EQ (st->diffusers[2].feedback, 0.625f);
}

// The entries follow (int)(rate × seconds). For example, tank delay 0 is 44100 × 0.15 = 6615 and
// 48000 × 0.15 = 7200. The name lambda labels the cases "44100Hz" and "48000Hz".
INSTANTIATE_TEST_SUITE_P (
    Rates, MessLengthTable,
    ::testing::Values (
        LengthCase { 44100.0f, { 211, 158, 560, 410 }, { 882, 2646, 1323, 3924 }, { { 0, 0, 0 }, { 264, 1808, 0 }, { 0, 0, 0 }, { 1367, 485, 0 } }, { 6615, 5292, 6174, 4851 }, { { 2954, 485, 5336 }, { 1587, 3924, 0 }, { 392, 4365, 0 }, { 2954, 180, 0 } }, { 3924, 3042 }, { { 877, 965, 1561, 1715, 1825, 3051 }, { 436, 485, 802, 833, 939, 1900 } } },
        // At 48000 Hz the longest lines meet their capacities exactly.
        LengthCase { 48000.0f, { 230, 172, 609, 446 }, { 960, 2880, 1440, 4272 }, { { 0, 0, 0 }, { 288, 1968, 0 }, { 0, 0, 0 }, { 1488, 528, 0 } }, { 7200, 5760, 6720, 5280 }, { { 3216, 528, 5808 }, { 1727, 4272, 0 }, { 427, 4752, 0 }, { 3216, 196, 0 } }, { 4272, 3312 }, { { 955, 1051, 1699, 1867, 1987, 3321 }, { 475, 528, 873, 907, 1022, 2068 } } }),
    [] (const auto& tc)
    { return std::to_string ((int) tc.param.rate) + "Hz"; });

TEST (MessReverb, SizeZeroShortensTheTankAndClearsIt)
{
    auto st = makeState (44100.0f);
    Block b;
    // Left at 0.5 and right silent, so that one block leaves signal in both the early lines and
    // the tank.
    std::fill (std::begin (b.l), std::end (b.l), 0.5f);
    b.run (*st);

    // The size change applies here, with no block run.
    mess_set_parameter (st.get(), messSize, 0.0f);
    EXPECT_EQ (st->size, 0.05f);
    // (int)(44100 × 0.15 × 0.05) = (int) 330.75 = 330.
    EXPECT_EQ (st->tankDelays[0].length, 330);
    for (const auto& d : st->tankDelays)
        for (float v : d.buffer)
            ASSERT_EQ (v, 0.0f);
    // The early reflections carry on.
    bool earlyHolds = false;
    for (float v : st->earlyLines[0].buffer)
        earlyHolds = earlyHolds || v != 0.0f;
    EXPECT_TRUE (earlyHolds);
}

//==============================================================================
TEST (MessReverb, UnknownIndexLeavesTheStateAlone)
{
    auto st = makeState (44100.0f);
    // A byte-for-byte snapshot made through the copy constructor, compared with memcmp over the
    // whole record.
    auto copy = std::make_unique<mess_state> (*st);
    // Index 9 is one past the last control, and 1000 is far past it. Both must change nothing.
    mess_set_parameter (st.get(), 9, 0.3f);
    mess_set_parameter (st.get(), 1000, 0.3f);
    EXPECT_EQ (std::memcmp (st.get(), copy.get(), sizeof (mess_state)), 0);
}

TEST (MessReverb, MixZeroGivesTheInputTimesGain)
{
    auto st = makeState (44100.0f);
    mess_set_parameter (st.get(), messMix, 0.0f);
    mess_set_parameter (st.get(), messGain, 0.7f);
    Block b;
    b.run (*st); // the ramp reaches 0 ...
    b.run (*st); // ... and stays there
    Noise noise;
    for (int i = 0; i < kBlock; ++i)
    {
        b.l[i] = noise.next();
        b.r[i] = noise.next();
    }
    // This third block carries noise. With the mix ramp already at 0, the output is the dry input
    // times Gain and nothing else.
    b.run (*st);
    EXPECT_NEAR (st->mixRamp, 0.0f, 1e-6f);
    for (int i = 0; i < kBlock; ++i)
    {
        ASSERT_NEAR (b.outL[i], b.l[i] * 0.7f, 1e-5f) << i;
        ASSERT_NEAR (b.outR[i], b.r[i] * 0.7f, 1e-5f) << i;
    }
}

TEST (MessReverb, RampsSettleOnTheirTargets)
{
    struct Case
    {
        std::uint32_t index;
        float value;
        // The expected tank and input low-pass frequencies in Hz, the settled decay feedback ramp,
        // and the decay diffusion.
        float tankHz, inputHz, feedback, diffusion;
    };
    // Decay feedback is linear from 0.005 to 0.8045. At the default Decay of 0.5: 0.005 + 0.7995 ×
    // 0.5 = 0.40475. Damp drives the tank low-pass and Band drives the input low-pass, each
    // between 100 and 18500 Hz.
    const Case cases[] = {
        { messDamp, 0.0f, 18500.0f, 18500.0f, 0.4047500f, 0.5f },
        { messDamp, 1.0f, 100.0f, 18500.0f, 0.4047500f, 0.5f },
        { messBand, 0.0f, 18500.0f, 100.0f, 0.4047500f, 0.5f },
        { messDecay, 0.0f, 18500.0f, 18500.0f, 0.005f, 0.25f },
        { messDecay, 1.0f, 18500.0f, 18500.0f, 0.8045f, 0.5f },
    };
    for (const auto& c : cases)
    {
        auto st = makeState (44100.0f);
        mess_set_parameter (st.get(), c.index, c.value);
        Block b;
        // Three blocks at 44100 Hz are enough for every ramp to reach its target.
        for (int k = 0; k < 3; ++k)
            b.run (*st);
        const std::string where = std::string (messParameterTable[c.index].name) + " = " + std::to_string (c.value);
        EXPECT_NEAR (st->tankLowpass[0].frequency, c.tankHz, 0.5f) << where;
        EXPECT_NEAR (st->tankLowpass[1].frequency, c.tankHz, 0.5f) << where;
        EXPECT_NEAR (st->inputLowpass[0].frequency, c.inputHz, 0.5f) << where;
        EXPECT_NEAR (st->decayRamp, c.feedback, 1e-5f) << where;
        EXPECT_NEAR (st->decayDiffusion, c.diffusion, 1e-5f) << where;
        // Tank all-pass 0 takes its feedback from Density, and all-pass 3 takes it from the decay
        // diffusion.
        EXPECT_EQ (st->tankAllpasses[0].feedback, st->density) << where;
        EXPECT_EQ (st->tankAllpasses[3].feedback, st->decayDiffusion) << where;
    }
}

TEST (MessReverb, ResetClearsTheLinesAndFiltersFollowAfterOnePeriod)
{
    auto st = makeState (44100.0f);
    Block b;
    Noise noise;
    for (int i = 0; i < kBlock; ++i)
        b.l[i] = b.r[i] = noise.next();
    b.run (*st);

    // Reset follows a block of noise, so every zero checked below was cleared by the reset itself.
    mess_reset (st.get());
    for (const auto& a : st->tankAllpasses)
        for (float v : a.buffer)
            ASSERT_EQ (v, 0.0f);
    for (const auto& e : st->earlyLines)
        for (float v : e.buffer)
            ASSERT_EQ (v, 0.0f);
    for (float v : st->predelayLine.buffer)
        ASSERT_EQ (v, 0.0f);
    EXPECT_EQ (st->inputLowpass[0].low, 0.0f);
    EXPECT_EQ (st->controlCounter, 0);

    // The first coefficient update after a reset comes at frame controlPeriod + 1.
    const float before = st->inputLowpass[0].frequency;
    mess_set_parameter (st.get(), messBand, 0.2f);
    const float* in[2] { b.l, b.r };
    float* out[2] { b.outL, b.outR };
    // Exactly controlPeriod frames: the counter reaches the period but triggers no update, so the
    // frequency keeps its old value.
    mess_process (st.get(), in, out, st->controlPeriod);
    EXPECT_EQ (st->inputLowpass[0].frequency, before);
    // One more frame triggers the update, which starts the input low-pass toward the new Band
    // target.
    mess_process (st.get(), in, out, 1);
    EXPECT_NE (st->inputLowpass[0].frequency, before);
}

//==============================================================================
// Fault: the four-pass low-passes were asked for 18500 Hz at every rate, past
// their stable range below about 34 kHz, and blew up with the defaults.
TEST (MessReverb, LowPassesStayInTheirStableRange)
{
    // The rates lie both below and above the point where 18500 Hz would leave the filters' stable
    // range.
    for (float rate : { 8000.0f, 16000.0f, 22050.0f, 32000.0f, 44100.0f, 48000.0f })
    {
        auto st = makeState (rate);
        Block b;
        Noise noise;
        float peak = 0.0f;
        for (int k = 0; k < 20; ++k)
        {
            for (int i = 0; i < kBlock; ++i)
                b.l[i] = b.r[i] = noise.next();
            b.run (*st);
            for (int i = 0; i < kBlock; ++i)
                peak = std::max ({ peak, std::fabs (b.outL[i]), std::fabs (b.outR[i]) });
        }
        // The ramped frequencies must be held at or below the per-rate limit.
        const float limit = mess_svf_frequency_limit (rate);
        EXPECT_LE (st->tankLowpass[0].frequency, limit) << rate;
        EXPECT_LE (st->inputLowpass[0].frequency, limit) << rate;
        // F^2 + 2 q F < 4 with q = inverseQ = 2.
        const float f = st->inputLowpass[0].coefficient;
        // With q = 2 the condition F² + 2qF < 4 reads F² + 4F < 4.
        EXPECT_LT (f * f + 4.0f * f, 4.0f) << rate;
        EXPECT_TRUE (std::isfinite (peak)) << rate;
        EXPECT_LT (peak, 4.0f) << rate;
        // At 44100 and 48000 Hz the limit is above 18500, so the default tank frequency is left
        // alone.
        if (rate >= 44100.0f)
        {
            EXPECT_NEAR (st->tankLowpass[0].frequency, 18500.0f, 0.5f) << "unchanged at " << rate;
        }
    }
}

TEST (MessReverb, ANonFiniteInputDoesNotStayInTheState)
{
    auto st = makeState (48000.0f);
    Block b;
    Noise noise;
    for (int i = 0; i < kBlock; ++i)
        b.l[i] = b.r[i] = 0.1f * noise.next();
    // A NaN at left frame 100 and an infinity at right frame 200, both in the first block.
    b.l[100] = std::nanf ("");
    b.r[200] = INFINITY;
    b.run (*st);
    // Three further blocks of finite noise must produce finite output, so the bad values did not
    // stay in the state.
    for (int k = 0; k < 3; ++k)
    {
        for (int i = 0; i < kBlock; ++i)
            b.l[i] = b.r[i] = 0.1f * noise.next();
        b.run (*st);
        for (int i = 0; i < kBlock; ++i)
        {
            ASSERT_TRUE (std::isfinite (b.outL[i])) << k << ":" << i;
            ASSERT_TRUE (std::isfinite (b.outR[i])) << k << ":" << i;
        }
    }
    // The internal cross-feed and the filter memory are checked as well, not only the output.
    EXPECT_TRUE (std::isfinite (st->crossFeedLeft));
    EXPECT_TRUE (std::isfinite (st->inputLowpass[0].band));
}

//==============================================================================
// Fault: fixed capacities. Lengths asked for by high rates, a long pre-delay
// or the pre-delay start value are clamped to their buffers.
TEST (MessReverb, EveryLengthStaysInsideItsBuffer)
{
    struct Case
    {
        float rate;
        float pre, size;
    };
    const Case cases[] = {
        { 48000.0f, 1.0f, 1.0f }, // 200 ms of pre-delay asks for 9600 samples
        { 48000.0f, 0.6f, 0.63f },
        { 96000.0f, 0.0f, 1.0f }, // every line asks for twice its capacity
        { 192000.0f, 1.0f, 1.0f },
        { 44100.0f, 5.0f, 3.0f }, // values past the sliders' range
        { 44100.0f, -1.0f, -2.0f },
        { 8000.0f, 1.0f, 0.0f },
    };
    for (const auto& c : cases)
    {
        auto st = makeState (c.rate);
        mess_set_parameter (st.get(), messPre, c.pre);
        mess_set_parameter (st.get(), messSize, c.size);
        // Bounds are checked straight after the parameters are set, before any processing.
        ASSERT_TRUE (linesInBounds (*st)) << c.rate << " Hz, pre " << c.pre << ", size " << c.size;
        Block b;
        Noise noise;
        for (int k = 0; k < 6; ++k)
        {
            for (int i = 0; i < kBlock; ++i)
                b.l[i] = b.r[i] = noise.next();
            b.run (*st);
            ASSERT_TRUE (linesInBounds (*st)) << c.rate << " Hz, pre " << c.pre << ", size " << c.size << ", block " << k;
            // The bound below applies only while the line runs. A frozen position past the length
            // may sit at the capacity, because it is never written there.
            if (st->predelayLine.position <= st->predelayLine.length)
            {
                EXPECT_LT (st->predelayLine.position, messDelayCapacity);
            }
        }
        EXPECT_LE (st->predelayLine.length, messDelayCapacity);
    }
}

TEST (MessReverb, ProcessingStraightAfterInitStaysInBounds)
{
    // mess_init's pre-delay start value asks for tens of millions of samples.
    auto st = std::make_unique<mess_state>();
    mess_init (st.get());
    Block b;
    Noise noise;
    for (int k = 0; k < 8; ++k)
    {
        for (int i = 0; i < kBlock; ++i)
            b.l[i] = b.r[i] = noise.next();
        b.run (*st);
        ASSERT_TRUE (linesInBounds (*st)) << "block " << k;
        // The pre-delay length is clamped to the capacity in every block.
        EXPECT_EQ (st->predelayLine.length, messDelayCapacity);
    }
}

// The pre-delay is bypassed only while its position lies past its length: a
// position equal to the length runs the line and wraps to 0.
TEST (MessReverb, APreDelayPositionAtItsLengthRunsTheLineAndWraps)
{
    auto st = makeState (48000.0f);
    // Pre 0.01 × 200 ms = 2 ms, and 48000 / 1000 × 2 = 96 samples.
    mess_set_parameter (st.get(), messPre, 0.01f);
    // Sets the ramp straight to its target, so the length is 96 after one block instead of gliding
    // toward it.
    st->predelayRamp = st->sampleRate / 1000.0f * (st->predelay * 200.0f); // settled
    Block b;
    b.run (*st);
    ASSERT_EQ (st->predelayLine.length, 96);

    // Forces the position onto the length, which is the edge between running and bypassed.
    st->predelayLine.position = 96;
    b.run (*st);
    // The position goes to 0 at the first frame and then advances once per frame, ending at
    // (kBlock - 1) mod 96.
    EXPECT_EQ (st->predelayLine.position, (kBlock - 1) % 96) << "wrapped at the first frame, then ran on";
}

TEST (MessReverb, APreDelayPositionAtTheCapacityIsNeverWritten)
{
    // The position wraps below a length of at most the capacity, so it never
    // gets there; set by hand, it would write one past the buffer.
    auto st = makeState (48000.0f);
    // Pre 1 asks for 200 ms, which is 9600 samples at 48000 Hz and past the buffer.
    mess_set_parameter (st.get(), messPre, 1.0f);
    st->predelayRamp = 48.0f * 200.0f; // settled on a target beyond the capacity
    st->predelayLine.position = messDelayCapacity;
    Block b;
    Noise noise;
    for (int i = 0; i < kBlock; ++i)
        b.l[i] = b.r[i] = noise.next();
    b.run (*st);
    EXPECT_EQ (st->predelayLine.length, messDelayCapacity);
    // The position stays at the capacity: past the clamped length, so the line is bypassed and
    // nothing is written there.
    EXPECT_EQ (st->predelayLine.position, messDelayCapacity); // frozen: the line is bypassed
}

// A pre-delay length of 0 or 1 delays the tank's mono input by one sample: the
// default "Pre" of 0 (length 0) sounds exactly like a length of 1.
TEST (MessReverb, APreDelayOfZeroOrOneSampleDelaysByOne)
{
    auto none = makeState (48000.0f);
    auto one = makeState (48000.0f);
    // The target is 1.5 / 9600 × 200 × 48 = 1.5 samples, which truncates to a length of 1 once
    // settled.
    mess_set_parameter (one.get(), messPre, 1.5f / 9600.0f); // 1.5 samples: length 1 once settled
    Block a, b;
    Noise noise;
    for (int k = 0; k < 4; ++k)
    {
        for (int i = 0; i < kBlock; ++i)
        {
            a.l[i] = b.l[i] = noise.next();
            a.r[i] = b.r[i] = noise.next();
        }
        a.run (*none);
        b.run (*one);
        // The default Pre keeps a length of 0 in every block.
        ASSERT_EQ (none->predelayLine.length, 0);
        // The outputs must match bit for bit in every block, so a length of 0 and a length of 1
        // give the same one-sample delay.
        ASSERT_TRUE (std::equal (std::begin (a.outL), std::end (a.outL), std::begin (b.outL))) << "block " << k;
        ASSERT_TRUE (std::equal (std::begin (a.outR), std::end (a.outR), std::begin (b.outR))) << "block " << k;
    }
    EXPECT_EQ (one->predelayLine.length, 1);
    EXPECT_EQ (none->predelayLine.position, 0);
    EXPECT_NE (none->predelayLine.buffer[0], 0.0f) << "the last mono sample waits in the line";
}

TEST (MessReverb, PreBackAtZeroLeavesTheMonoPathUndelayed)
{
    auto st = makeState (44100.0f);
    // Pre 0.5 gives 100 ms, which is 4410 samples at 44100 Hz.
    mess_set_parameter (st.get(), messPre, 0.5f);
    Block b;
    Noise noise;
    // Silent blocks give the pre-delay ramp time to settle on its target.
    for (int k = 0; k < 3; ++k)
        b.run (*st);
    ASSERT_EQ (st->predelayLine.length, 4410);

    // Lowered within one block, the length falls below the position: the line
    // is bypassed from then on and its position freezes.
    mess_set_parameter (st.get(), messPre, 0.0f);
    b.run (*st);
    EXPECT_EQ (st->predelayLine.length, 0);
    const std::int32_t frozen = st->predelayLine.position;
    // Snapshots the buffer, so the next block can show that noise leaves it untouched.
    const auto held = std::vector<float> (std::begin (st->predelayLine.buffer), std::end (st->predelayLine.buffer));
    for (int i = 0; i < kBlock; ++i)
        b.l[i] = b.r[i] = noise.next();
    b.run (*st);
    EXPECT_EQ (st->predelayLine.position, frozen);
    EXPECT_TRUE (std::equal (held.begin(), held.end(), std::begin (st->predelayLine.buffer)));
}

//==============================================================================
// Stability: each slider at 0 and at 1 at every rate files may have, 2 s of
// noise then 30 s of silence: the output stays finite and bounded, and the
// tail dies away.
struct MessStabilityCase
{
    float rate;
    std::uint32_t index;
    float value;
};

class MessStability : public ::testing::TestWithParam<MessStabilityCase>
{
};

TEST_P (MessStability, NoiseThenSilenceStaysFiniteAndBounded)
{
    const auto& c = GetParam();
    auto st = makeState (c.rate);
    mess_set_parameter (st.get(), c.index, c.value);

    Block b;
    Noise noise;
    // Whole blocks of noise covering 2 s. totalBlocks covers 32 s, so the rest is about 30 s of
    // silence.
    const int noiseBlocks = (int) (2.0f * c.rate) / kBlock;
    const int totalBlocks = (int) (32.0f * c.rate) / kBlock;
    float peak = 0.0f, lastPeak = 0.0f;
    for (int k = 0; k < totalBlocks; ++k)
    {
        if (k < noiseBlocks)
            for (int i = 0; i < kBlock; ++i)
            {
                b.l[i] = noise.next();
                b.r[i] = noise.next();
            }
        else if (k == noiseBlocks)
            b.silence();
        b.run (*st);

        float blockPeak = 0.0f;
        for (int i = 0; i < kBlock; ++i)
            blockPeak = std::max ({ blockPeak, std::fabs (b.outL[i]), std::fabs (b.outR[i]) });
        // Stops at the first block with a non-finite sample.
        ASSERT_TRUE (std::isfinite (blockPeak)) << "block " << k;
        peak = std::max (peak, blockPeak);
        lastPeak = blockPeak;
    }
    EXPECT_LT (peak, 8.0f);
    // The last block of the 30 s silence must have a peak below 1e-3.
    EXPECT_LT (lastPeak, 1e-3f) << "the tail has not died away";
}

std::vector<MessStabilityCase> messStabilityCases()
{
    std::vector<MessStabilityCase> cases;
    // Seven rates times every parameter index times the values 0 and 1, each with the other
    // controls at their defaults.
    for (float rate : { 8000.0f, 16000.0f, 22050.0f, 32000.0f, 44100.0f, 48000.0f, 96000.0f })
        for (std::uint32_t index = 0; index < numMessParameters; ++index)
            for (float value : { 0.0f, 1.0f })
                cases.push_back ({ rate, index, value });
    return cases;
}

INSTANTIATE_TEST_SUITE_P (
    RatesAndCorners, MessStability, ::testing::ValuesIn (messStabilityCases()),
    [] (const auto& tc)
    {
        // Names each case by rate, control and value, for example "48000Hz_Decay_1".
        return std::to_string ((int) tc.param.rate) + "Hz_" + messParameterTable[tc.param.index].name
               + (tc.param.value == 0.0f ? "_0" : "_1");
    });

//==============================================================================
// Reverberation time from the impulse response, near the defaults: it grows
// with "Decay" and with "Size".
TEST (MessReverb, DecayTimeGrowsWithDecayAndSize)
{
    constexpr float rate = 48000.0f;
    // T30 is read from 4 s responses, with Decay and Size each moved 0.2 either side of their
    // defaults of 0.5 and 0.63.
    const double base = signals::t30Seconds (impulseResponse (rate, 0.5f, 0.63f, 4.0), rate);
    const double moreDecay = signals::t30Seconds (impulseResponse (rate, 0.7f, 0.63f, 4.0), rate);
    const double lessDecay = signals::t30Seconds (impulseResponse (rate, 0.3f, 0.63f, 4.0), rate);
    const double larger = signals::t30Seconds (impulseResponse (rate, 0.5f, 0.83f, 4.0), rate);
    const double smaller = signals::t30Seconds (impulseResponse (rate, 0.5f, 0.43f, 4.0), rate);

    // Prints the measured times for a reader. Only the checks below decide the result.
    std::printf ("T30 at 48 kHz: defaults %.3f s; Decay 0.3 %.3f s, 0.7 %.3f s; Size 0.43 %.3f s, 0.83 %.3f s\n",
                 base, lessDecay, moreDecay, smaller, larger);

    // Only a wide range and the ordering are checked, not exact times.
    EXPECT_GT (base, 0.05);
    EXPECT_LT (base, 3.0);
    EXPECT_LT (lessDecay, base);
    EXPECT_GT (moreDecay, base);
    EXPECT_LT (smaller, base);
    EXPECT_GT (larger, base);
}
