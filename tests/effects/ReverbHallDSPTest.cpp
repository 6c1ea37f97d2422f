/*
 * Checks the hall engine, which mixes dry input with an early-reflection model and a late model.
 * The tests cover its parameter table, the first-block hand-over of defaults, the rule by which
 * each parameter reaches the models, and the three-level mix. They also cover block-size and
 * in-place invariance, zero-frame calls, reset and rate changes. Decay tests silence everything
 * but the late model with lateOnly, render an impulse response, and measure T30 across the whole
 * band or per octave band. Values set before the first render take effect in that render, because
 * the first block applies every pending value before it processes any audio.
 */
#include "effects/ReverbHallDSP.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace
{
using signals::impulse;
using signals::noise;
using signals::silence;
using signals::Stereo;

Stereo render (ReverbHallDSP& e, const Stereo& in, std::uint32_t blockSize = 1024)
{
    // Forwards to signals::render with a default block size of 1024 frames; callers pass other
    // sizes to test chunking.
    return signals::render (e, in, blockSize);
}

/** T30 of both sides, averaged. */
double t30 (const Stereo& ir, double fs)
{
    // Each side is measured on its own and the two results are averaged, so both channels count
    // equally.
    return 0.5 * (signals::t30Seconds (ir.l, fs) + signals::t30Seconds (ir.r, fs));
}

/** T30 of one octave band, both sides averaged. The band-pass runs three
    times: a single section's skirts let a slower-decaying neighbouring band
    dominate the measured tail (a 0.6 s band then reads as 0.86 s). */
double bandT30 (const Stereo& ir, double centreHz, double fs)
{
    const auto band = [&] (const std::vector<float>& x)
    {
        return signals::octaveBand (signals::octaveBand (signals::octaveBand (x, centreHz, fs), centreHz, fs), centreHz, fs);
    };
    // The triple band-pass is applied to each side before measuring, and the two results are
    // averaged.
    return 0.5 * (signals::t30Seconds (band (ir.l), fs) + signals::t30Seconds (band (ir.r), fs));
}

/** The late reverb alone, as the decay measurements need it. */
void lateOnly (ReverbHallDSP& e)
{
    // Dry and both early controls are zeroed so that only the late model is heard, and modulation
    // sits at its minimum; multipliers of 1 leave every band with the plain Decay time.
    e.setParameter (hallDryLevel, 0.0f);
    e.setParameter (hallEarlyLevel, 0.0f);
    e.setParameter (hallEarlySend, 0.0f);
    e.setParameter (hallLateLevel, 100.0f);
    e.setParameter (hallModulation, 0.0f);
    e.setParameter (hallLowMult, 1.0f);
    e.setParameter (hallHighMult, 1.0f);
}

Stereo impulseResponse (ReverbHallDSP& e, double fs, double seconds)
{
    // The length in frames is fs × seconds, truncated: 2 s at 48000 Hz gives 96000 frames.
    return render (e, impulse (static_cast<std::size_t> (fs * seconds)));
}
} // namespace

//==============================================================================
TEST (ReverbHallDSP, ParameterTableHoldsTheDefaultsInRange)
{
    for (std::uint32_t i = 0; i < numHallParameters; ++i)
    {
        EXPECT_GE (hallDefaults[i], hallParameters[i].minimum) << hallParameters[i].name;
        EXPECT_LE (hallDefaults[i], hallParameters[i].maximum) << hallParameters[i].name;
    }
    EXPECT_STREQ (hallParameters[hallPredelay].symbol, "delay");
    EXPECT_STREQ (hallParameters[hallLowMult].unit, "X");
    EXPECT_STREQ (hallParameters[hallModulation].name, "Modulation");
}

TEST (ReverbHallDSP, FirstBlockAppliesTheDefaults)
{
    ReverbHallDSP e (48000.0);
    EXPECT_EQ (e.getDryLevel(), 0.0f) << "levels stay 0 until the first block";
    EXPECT_EQ (e.getEarlySend(), 0.2f);
    // An applied value of -1 shows that no block has handed this parameter over yet.
    EXPECT_EQ (e.getAppliedParameter (hallDecay), -1.0f);

    render (e, silence (1024));
    EXPECT_EQ (e.getDryLevel(), 0.8f);
    EXPECT_EQ (e.getEarlyLevel(), 0.1f);
    EXPECT_EQ (e.getLateLevel(), 0.2f);
    EXPECT_EQ (e.getEarlySend(), 0.2f);
    const auto& er = e.getEarlyModel();
    EXPECT_EQ (er.getpresetnumber(), 1);
    EXPECT_EQ (er.sizefactor, 2.4f);
    EXPECT_EQ (er.dry, 0.0f);
    EXPECT_EQ (er.wet1, 1.0f);
    EXPECT_EQ (er.outputhpffreq, 4.0f);
    EXPECT_EQ (er.outputlpffreq, 7600.0f);
    const auto& late = e.getLateModel();
    EXPECT_EQ (late.sizefactor, 0.3f);
    EXPECT_EQ (late.dry, 0.0f);
    EXPECT_EQ (late.wet1, 1.0f);
    EXPECT_EQ (late.wet2, 0.0f);
    // Decay reaches the late model unchanged as its rt60.
    EXPECT_EQ (late.getrt60(), 1.3f);
    EXPECT_EQ (late.getlowxover(), 500.0f);
    EXPECT_EQ (late.gethighxover(), 5500.0f);
    EXPECT_EQ (late.getlowmult(), 1.3f);
    EXPECT_EQ (late.gethighmult(), 0.5f);
    EXPECT_EQ (late.getspin(), 3.3f);
    EXPECT_EQ (late.getwander(), 15.0f);
    EXPECT_EQ (late.getlfodepth(), 0.15f);
    EXPECT_EQ (late.getspindepth(), 0.15f);
    EXPECT_EQ (late.outputlpf, 7600.0f);
    EXPECT_EQ (late.outputhpf, 4.0f);
    EXPECT_EQ (late.initialdelay, 192); // 4 ms
}

// Each parameter value reaches the models by its own rule.
TEST (ReverbHallDSP, ParametersReachTheModels)
{
    struct Case
    {
        HallParameterIndex index;
        float value;
        std::function<void (const ReverbHallDSP&)> check;
    };
    // Size is divided by 10 for the early model and by 80 for the late one, so 60 gives 6.0 and
    // 0.75. Width 150 gives an early width of 1.5 and a late wet2 of -0.25. Predelay converts at
    // 48 frames per ms: 50 gives 2400, and 0 still gives 4 frames. Modulation 60 gives depth 0.6,
    // and 0 gives the 0.001 floor.
    const Case cases[] = {
        { hallSize, 24.0f, [] (auto& e)
          { EXPECT_FLOAT_EQ (e.getEarlyModel().sizefactor, 2.4f); EXPECT_FLOAT_EQ (e.getLateModel().sizefactor, 0.3f); } },
        { hallSize, 60.0f, [] (auto& e)
          { EXPECT_FLOAT_EQ (e.getEarlyModel().sizefactor, 6.0f); EXPECT_FLOAT_EQ (e.getLateModel().sizefactor, 0.75f); } },
        { hallWidth, 150.0f, [] (auto& e)
          { EXPECT_FLOAT_EQ (e.getEarlyModel().width, 1.5f); EXPECT_FLOAT_EQ (e.getLateModel().wet2, -0.25f); } },
        { hallDiffuse, 90.0f, [] (auto& e)
          { EXPECT_NEAR (e.getLateModel().getinputdiffusion(), 0.643f, 1e-3f);
              EXPECT_NEAR (e.getLateModel().getloopdiffusion(), 0.643f, 1e-3f);
              // Diffuse 90 gives 0.643 for both diffusions, and the right input all-pass at index
              // 9 takes it negated as its feedback.
              EXPECT_NEAR (e.getLateModel().inputapR[9].feedback, -0.643f, 1e-3f); } },
        { hallPredelay, 0.0f, [] (auto& e)
          { EXPECT_EQ (e.getLateModel().initialdelay, 4); } }, // 0.1 ms
        { hallPredelay, 50.0f, [] (auto& e)
          { EXPECT_EQ (e.getLateModel().initialdelay, 2400); EXPECT_EQ (e.getEarlyModel().initialdelay, 0); } },
        { hallLowCut, 120.0f, [] (auto& e)
          { EXPECT_EQ (e.getEarlyModel().outputhpffreq, 120.0f); EXPECT_EQ (e.getLateModel().outputhpf, 120.0f); } },
        { hallLowCross, 900.0f, [] (auto& e)
          { EXPECT_EQ (e.getLateModel().getlowxover(), 900.0f); } },
        { hallLowMult, 2.2f, [] (auto& e)
          { EXPECT_EQ (e.getLateModel().getlowmult(), 2.2f); } },
        { hallHighCut, 12000.0f, [] (auto& e)
          { EXPECT_EQ (e.getEarlyModel().outputlpffreq, 12000.0f); EXPECT_EQ (e.getLateModel().outputlpf, 12000.0f); } },
        { hallHighCross, 8000.0f, [] (auto& e)
          { EXPECT_EQ (e.getLateModel().gethighxover(), 8000.0f); EXPECT_EQ (e.getLateModel().getloopdamp(), 8000.0f); } },
        { hallHighMult, 0.9f, [] (auto& e)
          { EXPECT_EQ (e.getLateModel().gethighmult(), 0.9f); } },
        { hallSpin, 7.5f, [] (auto& e)
          { EXPECT_EQ (e.getLateModel().getspin(), 7.5f); } },
        { hallWander, 30.0f, [] (auto& e)
          { EXPECT_EQ (e.getLateModel().spincombL.getsize(), 1447); } }, // 1440 -> next prime
        { hallDecay, 4.5f, [] (auto& e)
          { EXPECT_EQ (e.getLateModel().getrt60(), 4.5f); } },
        { hallEarlySend, 35.0f, [] (auto& e)
          { EXPECT_FLOAT_EQ (e.getEarlySend(), 0.35f); } },
        { hallModulation, 0.0f, [] (auto& e)
          { EXPECT_EQ (e.getLateModel().getlfodepth(), 0.001f); EXPECT_EQ (e.getLateModel().getspindepth(), 0.001f); } },
        { hallModulation, 60.0f, [] (auto& e)
          { EXPECT_FLOAT_EQ (e.getLateModel().getlfodepth(), 0.6f); } },
    };
    for (const auto& c : cases)
    {
        ReverbHallDSP e (48000.0);
        e.setParameter (c.index, c.value);
        // A 256-frame block is enough, because parameters are applied at its start, before any
        // frame is rendered.
        render (e, silence (256));
        SCOPED_TRACE (std::string (hallParameters[c.index].name) + " " + std::to_string (c.value));
        c.check (e);
    }
}

TEST (ReverbHallDSP, IndicesPastTheTableAreIgnored)
{
    ReverbHallDSP e (48000.0);
    // Neither write may alter a pending value, so every slot still holds its default.
    e.setParameter (18, 5.0f);
    e.setParameter (1000, 5.0f);
    for (std::uint32_t i = 0; i < numHallParameters; ++i)
        EXPECT_EQ (e.getPendingParameter (i), hallDefaults[i]);
}

TEST (ReverbHallDSP, LevelsMixTheThreeParts)
{
    const auto in = noise (4096, 3);
    {
        ReverbHallDSP e (48000.0); // dry only passes the input unchanged
        e.setParameter (hallDryLevel, 100.0f);
        e.setParameter (hallEarlyLevel, 0.0f);
        e.setParameter (hallLateLevel, 0.0f);
        const auto out = render (e, in);
        // Dry at 100 is a gain of exactly 1, so the output must equal the input bit for bit.
        EXPECT_EQ (out.l, in.l);
        EXPECT_EQ (out.r, in.r);
    }
    {
        ReverbHallDSP e (48000.0); // everything off is silence
        e.setParameter (hallDryLevel, 0.0f);
        e.setParameter (hallEarlyLevel, 0.0f);
        e.setParameter (hallLateLevel, 0.0f);
        const auto out = render (e, in);
        EXPECT_EQ (out.l, std::vector<float> (in.l.size(), 0.0f));
    }
    {
        // Early Level alone: the output is the early model's reflections, which
        // start with pattern 1's first tap, not at once.
        ReverbHallDSP e (48000.0);
        e.setParameter (hallDryLevel, 0.0f);
        e.setParameter (hallLateLevel, 0.0f);
        const auto out = render (e, impulse (4096));
        // Frame 0 is silent: dry and late are at 0, and the early model's first tap comes later.
        EXPECT_EQ (out.l[0], 0.0f);
        double energy = 0;
        for (float v : out.l)
            energy += static_cast<double> (v) * v;
        // The threshold only proves that some reflection energy arrived within the 4096 frames.
        EXPECT_GT (energy, 1e-6);
    }
}

TEST (ReverbHallDSP, BlockSizeAndInPlaceUseDoNotChangeTheOutput)
{
    const auto in = noise (9000, 5);
    ReverbHallDSP a (48000.0), b (48000.0), c (48000.0);
    const auto whole = render (a, in, 1024);
    // Blocks of 300 put chunk boundaries in different places than blocks of 1024, so equal output
    // shows that state carries across chunks.
    const auto odd = render (b, in, 300); // chunks of 256 and 44
    EXPECT_EQ (whole.l, odd.l);
    EXPECT_EQ (whole.r, odd.r);

    auto inplace = in;
    for (std::size_t off = 0; off < in.l.size(); off += 1024)
    {
        const auto n = static_cast<std::uint32_t> (std::min<std::size_t> (1024, in.l.size() - off));
        // Input and output point at the same buffers, so each frame is read and overwritten in
        // place.
        float* io[2] { inplace.l.data() + off, inplace.r.data() + off };
        c.process (io, io, n);
    }
    EXPECT_EQ (whole.l, inplace.l);
    EXPECT_EQ (whole.r, inplace.r);
}

TEST (ReverbHallDSP, ZeroFramesAppliesParametersAndRendersNothing)
{
    ReverbHallDSP e (48000.0);
    // Both buffers hold 7, so any write during a zero-frame call would show.
    float l = 7.0f, r = 7.0f;
    const float* ins[2] { &l, &r };
    float* outs[2] { &l, &r };
    e.process (ins, outs, 0);
    EXPECT_EQ (l, 7.0f);
    // Dry level 0.8 proves the defaults were applied even though no frame was rendered.
    EXPECT_EQ (e.getDryLevel(), 0.8f);
}

TEST (ReverbHallDSP, ResetClearsTheLateTail)
{
    // The early model's mute keeps its output filters' states, so the late part
    // is compared alone.
    ReverbHallDSP a (48000.0), b (48000.0);
    for (auto* e : { &a, &b })
    {
        e->setParameter (hallEarlyLevel, 0.0f);
        e->setParameter (hallEarlySend, 0.0f);
    }
    // This fills a's late tail with 20000 frames of noise before the reset.
    render (a, noise (20000, 9));
    // b: a fresh engine; its first block applies the same parameters.
    a.reset();
    const auto in = noise (8192, 10);
    // After reset, a must render exactly what the untouched b renders, so no late state survives
    // the reset.
    EXPECT_EQ (render (a, in).l, render (b, in).l);
}

//==============================================================================
// Decay measured from the impulse response of the late reverb alone.
TEST (ReverbHallDSP, T30FollowsDecay)
{
    for (float decay : { 0.5f, 1.3f, 3.8f })
    {
        ReverbHallDSP e (48000.0);
        lateOnly (e);
        e.setParameter (hallDecay, decay);
        // The response lasts 2 s plus twice the Decay, e.g. 3 s for Decay 0.5 and 9.6 s for 3.8.
        const auto ir = impulseResponse (e, 48000.0, 2.0 + 2.0 * decay);
        const double t = t30 (ir, 48000.0);
        // The tolerance is 20 %, so Decay 1.3 passes for any measured time from 1.04 to 1.56 s.
        EXPECT_NEAR (t, decay, 0.2 * decay) << "Decay " << decay;
    }
}

TEST (ReverbHallDSP, OctaveBandsFollowDecayTimesMultiplier)
{
    constexpr double fs = 48000.0;
    struct Case
    {
        float decay, lowMult, highMult;
    };
    for (const Case c : { Case { 1.3f, 2.0f, 0.5f }, Case { 2.0f, 0.6f, 0.3f }, Case { 0.8f, 2.5f, 1.2f } })
    {
        ReverbHallDSP e (fs);
        lateOnly (e);
        // High Cut 16000 keeps the output low-pass clear of the 8 kHz band, and crossovers of 1000
        // and 3000 Hz put the 250 Hz and 8 kHz bands inside the low and high regions.
        e.setParameter (hallHighCut, 16000.0f);
        e.setParameter (hallLowCross, 1000.0f);
        e.setParameter (hallHighCross, 3000.0f);
        e.setParameter (hallDecay, c.decay);
        e.setParameter (hallLowMult, c.lowMult);
        e.setParameter (hallHighMult, c.highMult);
        // The render length follows the longest band time: Decay 0.8 with low ×2.5 gives 2 s, so 5
        // s of response.
        const double longest = c.decay * std::max (c.lowMult, c.highMult);
        const auto ir = impulseResponse (e, fs, 1.0 + 2.0 * longest);
        const double low = bandT30 (ir, 250.0, fs);
        const double high = bandT30 (ir, 8000.0, fs);
        const std::string at = "decay " + std::to_string (c.decay) + " low x" + std::to_string (c.lowMult)
                               + " high x" + std::to_string (c.highMult);
        // The expected band time is Decay × multiplier, within 25 %: 1.3 × 2 = 2.6 s passes from
        // 1.95 to 3.25 s.
        EXPECT_NEAR (low, c.decay * c.lowMult, 0.25 * c.decay * c.lowMult) << at;
        EXPECT_NEAR (high, c.decay * c.highMult, 0.25 * c.decay * c.highMult) << at;
    }
}

TEST (ReverbHallDSP, DecayDoesNotDependOnTheRate)
{
    for (float decay : { 0.5f, 1.3f, 3.8f })
    {
        std::vector<double> times;
        for (double fs : { 44100.0, 48000.0, 96000.0 })
        {
            // Each engine is built at 48000 Hz and then moved to fs, so the measurement covers the
            // rate-change path rather than construction at fs.
            ReverbHallDSP e (48000.0);
            e.setSampleRate (fs);
            lateOnly (e);
            e.setParameter (hallDecay, decay);
            const auto ir = impulseResponse (e, fs, 2.0 + 2.0 * decay);
            times.push_back (t30 (ir, fs));
        }
        for (double t : times)
            EXPECT_NEAR (t, times[1], 0.1 * times[1]) << "Decay " << decay << " 44.1/48/96 kHz: " << times[0]
                                                      << " " << times[1] << " " << times[2];
    }
}

// A stop at a low rate must not leave the filters clamped to that rate's
// Nyquist frequency once the rate goes up again.
TEST (ReverbHallDSP, RateChangesKeepCutoffsInHertz)
{
    ReverbHallDSP e (48000.0);
    render (e, silence (1024));
    // At 8000 Hz the Nyquist frequency is 4000, so the late output low-pass (7600) and the high
    // crossover (5500) are both held at 4000.
    e.setSampleRate (8000.0);
    render (e, silence (1024));
    EXPECT_EQ (e.getLateModel().outputlpf, 4000.0f);
    EXPECT_EQ (e.getLateModel().gethighxover(), 4000.0f);
    // Returning to 48000 Hz brings back the stored cut-offs in Hz instead of keeping the clamped
    // 4000.
    e.setSampleRate (48000.0);
    EXPECT_EQ (e.getLateModel().outputlpf, 7600.0f);
    EXPECT_EQ (e.getLateModel().gethighxover(), 5500.0f);
    EXPECT_EQ (e.getLateModel().getloopdamp(), 5500.0f);
    EXPECT_EQ (e.getEarlyModel().outputlpffreq, 7600.0f);

    // The early model's filters are designed for the new rate: same
    // coefficients as a fresh engine's.
    ReverbHallDSP fresh (48000.0);
    render (fresh, silence (1024));
    // Bit-equal coefficients with a fresh engine show the filters were redesigned for the new rate
    // from their Hz values.
    EXPECT_EQ (e.getEarlyModel().outlpfL.a2, fresh.getEarlyModel().outlpfL.a2);
    EXPECT_EQ (e.getEarlyModel().outhpfL.a2, fresh.getEarlyModel().outhpfL.a2);
    EXPECT_EQ (e.getLateModel().highshelf[0].b0, fresh.getLateModel().highshelf[0].b0);
}
