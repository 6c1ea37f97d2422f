#include "effects/ReverbPlateDSP.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace
{
using signals::noise;
using signals::render;
using signals::silence;
using signals::Stereo;

void applyNow (ReverbPlateDSP& e)
{
    e.process (nullptr, nullptr, 0);
}

/** Wet only, input filters open: the output is the model's response. */
void wetOnly (ReverbPlateDSP& e)
{
    e.setParameter (plateDryLevel, 0.0f);
    e.setParameter (plateWetLevel, 100.0f);
    e.setParameter (plateLowCut, 0.0f);
    e.setParameter (plateHighCut, 16000.0f);
}

//==============================================================================
TEST (ReverbPlateDSP, TableAndDefaults)
{
    ASSERT_EQ (plateParameters.size(), 9u);
    EXPECT_STREQ (plateParameters[plateWetLevel].symbol, "early_level");
    EXPECT_STREQ (plateParameters[plateDampen].symbol, "early_damp");
    EXPECT_STREQ (plateParameters[plateAlgorithm].unit, "");

    ReverbPlateDSP e (48000.0);
    for (std::uint32_t i = 0; i < numPlateParameters; ++i)
    {
        EXPECT_EQ (e.getPendingParameter (i), plateDefaults[i]) << i;
        EXPECT_EQ (e.getAppliedParameter (i), -1.0f) << i;
    }
    EXPECT_EQ (e.getModel(), &e.getNRevB());
    EXPECT_EQ (e.getDryLevel(), 0.0f);
    EXPECT_EQ (e.getWetLevel(), 0.0f);
    EXPECT_EQ (e.getNRev().getDampingFrequency(), 20000.0f);
    EXPECT_EQ (e.getStrev().getdccutfreq(), 6.0f);
    EXPECT_EQ (e.getStrev().getspinlimit(), 12.0f);
    EXPECT_EQ (e.getStrev().getspindiff(), 0.15f);
    EXPECT_EQ (e.getNRevB().dry, 0.0f);
    EXPECT_EQ (e.getStrev().wet, 1.0f);

    // A block of no frames applies everything and writes nothing.
    applyNow (e);
    for (std::uint32_t i = 0; i < numPlateParameters; ++i)
        EXPECT_EQ (e.getAppliedParameter (i), plateDefaults[i]) << i;
    EXPECT_FLOAT_EQ (e.getDryLevel(), 0.8f);
    EXPECT_FLOAT_EQ (e.getWetLevel(), 0.2f);
    EXPECT_EQ (e.getModel(), &e.getNRevB());
    EXPECT_EQ (e.getNRev().getDampingFrequency(), 13000.0f);
    EXPECT_EQ (e.getStrev().getdamp(), 13000.0f);
    EXPECT_FLOAT_EQ (e.getNRevB().getroomsize(), 0.4f);
    EXPECT_FLOAT_EQ (e.getStrev().getrt60(), 0.4f);
}

TEST (ReverbPlateDSP, AlgorithmValuesTruncate)
{
    struct Case
    {
        float value;
        int expected; // -1: unchanged
    };
    for (const Case& c : { Case { 2.9f, plateTank }, Case { -0.5f, plateSimple }, Case { 3.0f, -1 },
                           Case { -1.0f, -1 }, Case { NAN, -1 }, Case { 1.0f, plateNested }, Case { 0.0f, plateSimple } })
    {
        ReverbPlateDSP e (48000.0);
        e.setParameter (plateAlgorithm, 2.0f); // start from the Tank model
        applyNow (e);
        e.setParameter (plateAlgorithm, c.value);
        applyNow (e);
        const rvb::revbase_f* models[] = { &e.getNRev(), &e.getNRevB(), &e.getStrev() };
        const rvb::revbase_f* expected = c.expected < 0 ? &e.getStrev() : models[c.expected];
        EXPECT_EQ (e.getModel(), expected) << c.value;
    }
}

// Leaving a model mutes it: coming back to "Simple" after "Tank" starts from
// silence, while staying on a model keeps its tail.
TEST (ReverbPlateDSP, SwitchingAwayMutesTheModelLeft)
{
    auto tailAfterSwitch = [] (bool switchAway)
    {
        ReverbPlateDSP e (48000.0);
        e.setParameter (plateAlgorithm, plateSimple);
        e.setParameter (plateDecay, 5.0f);
        render (e, noise (8192, 1));
        if (switchAway)
        {
            e.setParameter (plateAlgorithm, plateTank);
            render (e, silence (1024));
            e.setParameter (plateAlgorithm, plateSimple);
        }
        const Stereo tail = render (e, silence (4096));
        double energy = 0.0;
        for (float v : tail.l)
            energy += (double) v * v;
        return energy;
    };
    // Only the input filters' decaying residue (~1e-12) reaches the muted model.
    EXPECT_LT (tailAfterSwitch (true), 1e-20);
    EXPECT_GT (tailAfterSwitch (false), 1e-3);
}

TEST (ReverbPlateDSP, WetZeroIsTheScaledUnfilteredInput)
{
    for (float algorithm : { 0.0f, 1.0f, 2.0f })
    {
        ReverbPlateDSP e (44100.0);
        e.setParameter (plateWetLevel, 0.0f);
        e.setParameter (plateDryLevel, 37.0f);
        e.setParameter (plateAlgorithm, algorithm);
        e.setParameter (plateLowCut, 150.0f);
        e.setParameter (plateHighCut, 1000.0f);
        const Stereo in = noise (3000, 5);
        const Stereo out = render (e, in, 1000);
        const float gain = (float) (37.0 / 100.0);
        for (std::size_t i = 0; i < in.l.size(); ++i)
        {
            ASSERT_EQ (out.l[i], in.l[i] * gain) << algorithm << " " << i;
            ASSERT_EQ (out.r[i], in.r[i] * gain) << algorithm << " " << i;
        }
    }
}

// Every model reverberates the mono sum: a signal on either input alone gives
// the same wet output.
TEST (ReverbPlateDSP, EitherInputGivesTheSameWetOutput)
{
    for (float algorithm : { 0.0f, 1.0f, 2.0f })
    {
        auto wetOf = [algorithm] (bool onLeft)
        {
            ReverbPlateDSP e (44100.0);
            e.setParameter (plateDryLevel, 0.0f);
            e.setParameter (plateWetLevel, 100.0f);
            e.setParameter (plateAlgorithm, algorithm);
            e.setParameter (plateWidth, 70.0f);
            const Stereo x = noise (9000, 4);
            Stereo in = silence (x.frames());
            (onLeft ? in.l : in.r) = x.l;
            rvb::rand15reset(); // the tank's modulation noise starts alike
            return render (e, in);
        };
        const Stereo left = wetOf (true), right = wetOf (false);
        EXPECT_EQ (left.l, right.l) << algorithm;
        EXPECT_EQ (left.r, right.r) << algorithm;
        EXPECT_GT (signals::rms (left.l), 1e-3) << algorithm;
    }
}

TEST (ReverbPlateDSP, InPlaceMatchesSeparateBuffers)
{
    ReverbPlateDSP a (48000.0), b (48000.0);
    const Stereo in = noise (5000, 8);
    const Stereo separate = render (a, in, 1000);
    Stereo same = in;
    for (std::size_t off = 0; off < same.l.size(); off += 1000)
    {
        float* io[2] { same.l.data() + off, same.r.data() + off };
        b.process (io, io, 1000);
    }
    EXPECT_EQ (same.l, separate.l);
    EXPECT_EQ (same.r, separate.r);
}

TEST (ReverbPlateDSP, WidthAndPredelayReachAllThreeModels)
{
    ReverbPlateDSP e (48000.0);
    applyNow (e);
    const rvb::revbase_f* models[] = { &e.getNRev(), &e.getNRevB(), &e.getStrev() };
    for (const rvb::revbase_f* m : models)
        EXPECT_FLOAT_EQ (m->width, 0.8333333f);
    EXPECT_EQ (e.getPredelaySamples(), 4); // 0.1 ms -> 4.8 samples

    e.setParameter (plateWidth, 150.0f);
    e.setParameter (platePredelay, -20.0f);
    applyNow (e);
    for (const rvb::revbase_f* m : models)
        EXPECT_FLOAT_EQ (m->width, 1.25f);
    EXPECT_EQ (e.getPredelaySamples(), 4);

    e.setParameter (platePredelay, 100.0f);
    applyNow (e);
    EXPECT_EQ (e.getPredelaySamples(), 4800);
    e.setParameter (platePredelay, 250.0f); // beyond the table: the room reserved for 100 ms
    applyNow (e);
    EXPECT_EQ (e.getPredelaySamples(), 4800);
    e.setParameter (platePredelay, NAN); // refused: the last finite value stays
    applyNow (e);
    EXPECT_EQ (e.getPredelaySamples(), 4800);
}

// The predelay delays the model's output, whichever model renders, and a
// Predelay change allocates nothing: the room was reserved with the rate.
TEST (ReverbPlateDSP, PredelayDelaysTheWetPath)
{
    for (float algorithm : { 0.0f, 1.0f, 2.0f })
    {
        auto response = [algorithm] (float predelayMs)
        {
            ReverbPlateDSP e (48000.0);
            e.setParameter (plateDryLevel, 0.0f);
            e.setParameter (plateWetLevel, 100.0f);
            e.setParameter (plateAlgorithm, algorithm);
            e.setParameter (platePredelay, predelayMs);
            rvb::rand15reset();
            return render (e, signals::impulse (12000));
        };
        const Stereo shortest = response (0.0f), later = response (50.0f);
        const std::size_t shift = 2400 - 4; // 50 ms against 0.1 ms at 48 kHz
        for (std::size_t i = 0; i + shift < later.l.size(); ++i)
        {
            ASSERT_EQ (later.l[i + shift], shortest.l[i]) << algorithm << " " << i;
            ASSERT_EQ (later.r[i + shift], shortest.r[i]) << algorithm << " " << i;
        }
        for (std::size_t i = 0; i < shift; ++i)
            ASSERT_EQ (later.l[i], 0.0f) << algorithm << " " << i;
    }
}

// Below 10 kHz a Predelay under one sample rounds to no delay. The line keeps
// recording meanwhile, so a Predelay raised later delays the recent past: after
// seconds of silence it plays silence, not the reverb of long ago.
TEST (ReverbPlateDSP, APredelayRaisedAfterNoDelayPlaysTheRecentPast)
{
    constexpr double rate = 8000.0;
    ReverbPlateDSP e (rate);
    wetOnly (e);
    e.setParameter (platePredelay, 100.0f);
    render (e, noise (4096, 3)); // the line fills with reverb
    e.setParameter (platePredelay, 0.0f);
    applyNow (e);
    ASSERT_EQ (e.getPredelaySamples(), 0);
    render (e, noise (2048, 4));
    const Stereo quiet = render (e, silence ((std::size_t) rate * 8)); // the tail dies away
    ASSERT_LT (signals::rms (quiet.l, quiet.l.size() - 1024), 1.0e-6);

    e.setParameter (platePredelay, 100.0f);
    const Stereo after = render (e, silence (1024));
    EXPECT_LT (signals::rms (after.l), 1.0e-6);
    EXPECT_LT (signals::rms (after.r), 1.0e-6);
}

TEST (ReverbPlateDSP, DampenSetsTheTankOutputLowPass)
{
    struct Case
    {
        double rate;
        float dampen;
        float outputlpf;
    };
    for (const Case& c : { Case { 48000.0, 13000.0f, 24000.0f }, Case { 48000.0, 7000.0f, 16000.0f },
                           Case { 44100.0, 16000.0f, 22050.0f }, Case { 44100.0, 1000.0f, 16000.0f },
                           Case { 8000.0, 13000.0f, 4000.0f } })
    {
        ReverbPlateDSP e (c.rate);
        e.setParameter (plateDampen, c.dampen);
        applyNow (e);
        const rvb::strev_f& s = e.getStrev();
        EXPECT_EQ (s.getoutputlpf(), c.outputlpf) << c.rate << " " << c.dampen;
        // At the Nyquist frequency the low-pass passes everything, stably.
        EXPECT_TRUE (s.outlpfL.isstable() && s.outlpfR.isstable()) << c.rate << " " << c.dampen;
        EXPECT_TRUE (e.getNRev().dampL.isstable() && e.getNRevB().dampR.isstable()) << c.rate;
        EXPECT_TRUE (e.getInputLowPass().isstable()) << c.rate;
    }
}

TEST (ReverbPlateDSP, LowCutZeroPassesTheInput)
{
    ReverbPlateDSP e (48000.0);
    e.setLowCut (200.0f);
    e.setLowCut (0.0f);
    rvb::iir_1st_f hp = e.getInputHighPass();
    hp.state = 0.0f;
    for (float x : { 1.0f, -0.5f, 0.25f, 0.0f, 0.75f })
        EXPECT_EQ (hp.process (x), x);
    EXPECT_TRUE (e.getInputHighPass().isstable());
}

TEST (ReverbPlateDSP, RateChangeRebuildsFiltersAndModels)
{
    ReverbPlateDSP e (48000.0);
    e.setParameter (plateHighCut, 5000.0f);
    e.setSampleRate (44100.0);
    EXPECT_EQ (e.getSampleRate(), 44100.0);
    rvb::iir_1st_f expected;
    expected.setlowpass (5000.0f, 44100.0f); // pending High Cut, not yet applied
    EXPECT_EQ (e.getInputLowPass().b1, expected.b1);
    EXPECT_EQ (e.getInputLowPass().a2, expected.a2);
    EXPECT_EQ (e.getStrev().tankdelay1.getsize(), (int) (4453.0f * (44100.0f / 29761.0f)));
    EXPECT_EQ (e.getNRev().combL[0].getsize(), const_cast<NRev&> (e.getNRev()).scaledprimelength (1433, 44100.0f / 25641.0f));
    e.setSampleRate (0.0);
    EXPECT_EQ (e.getSampleRate(), 44100.0);
}

// A low rate limits Dampen to its Nyquist frequency and rounds Predelay to its
// samples; back at a high rate both must be the set values again.
TEST (ReverbPlateDSP, DampenAndPredelaySurviveALowRate)
{
    ReverbPlateDSP e (48000.0);
    e.setParameter (platePredelay, 0.0f);
    applyNow (e);
    e.setSampleRate (8000.0);
    EXPECT_EQ (e.getStrev().getdamp(), 4000.0f);
    EXPECT_EQ (e.getNRev().getDampingFrequency(), 4000.0f);
    e.setSampleRate (48000.0);
    EXPECT_EQ (e.getStrev().getdamp(), 13000.0f);
    EXPECT_EQ (e.getNRev().getDampingFrequency(), 13000.0f);
    EXPECT_EQ (e.getNRevB().getDampingFrequency(), 13000.0f);
    EXPECT_EQ (e.getStrev().getoutputlpf(), 24000.0f);
    EXPECT_EQ (e.getPredelaySamples(), 4);
}

// "Simple" uses its own seventh all-pass on the right; the plain nested model
// uses the left one. Both damping filters shape the output.
TEST (ReverbPlateDSP, SimpleDiffersFromThePlainModelOnlyWhereSpecified)
{
    NRev damped;
    rvb::nrev_f plain;
    damped.setsamplerate (48000.0f);
    plain.setsamplerate (48000.0f);
    damped.setDampingFrequency (24000.0f); // passes everything
    damped.setdry (0.0f);
    plain.setdry (0.0f);
    const Stereo in = noise (6000, 2);
    Stereo a = silence (in.l.size()), b = silence (in.l.size());
    damped.process (in.l.data(), in.r.data(), a.l.data(), a.r.data(), (std::int32_t) in.l.size());
    plain.process (in.l.data(), in.r.data(), b.l.data(), b.r.data(), (std::int32_t) in.l.size());
    EXPECT_EQ (a.l, b.l); // the left network is the same
    EXPECT_NE (a.r, b.r); // the right one ends in another all-pass
}

//==============================================================================
// Decay measured on the impulse response.
double measuredT30 (float algorithm, float decay, double rate = 48000.0)
{
    ReverbPlateDSP e (rate);
    wetOnly (e);
    e.setParameter (plateAlgorithm, algorithm);
    e.setParameter (plateDecay, decay);
    e.setParameter (plateDampen, 16000.0f);
    const auto frames = (std::size_t) (rate * (1.2 * decay + 0.5));
    const Stereo out = render (e, signals::impulse (frames));
    return signals::t30Seconds (out.l, rate);
}

TEST (ReverbPlateDSP, SimpleAndNestedTrackTheSetDecay)
{
    for (float algorithm : { 0.0f, 1.0f })
        for (float decay : { 0.5f, 1.0f, 2.0f, 4.0f })
        {
            const double t = measuredT30 (algorithm, decay);
            EXPECT_NEAR (t, decay, 0.25 * decay) << "algorithm " << algorithm << " decay " << decay;
        }
}

TEST (ReverbPlateDSP, TankDecayGrowsWithItsSetting)
{
    double previous = 0.0;
    for (float decay : { 0.2f, 0.5f, 1.0f, 2.0f, 4.0f })
    {
        const double t = measuredT30 (2.0f, decay);
        EXPECT_GT (t, previous) << "decay " << decay;
        previous = t;
    }
}
} // namespace
