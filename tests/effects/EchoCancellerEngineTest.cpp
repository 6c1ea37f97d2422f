/*
 * Checks the echo canceller engine in five ways: the filter length it derives from the range
 * slider and the rate, how its two stages switch on and off, how far-end audio at any device rate
 * is stored in its rings at the processing rate, how much echo it removes from a synthetic room
 * echo of speech next to a bare speex canceller, and how non-finite input and two runs on one
 * block are handled. Tests that use the reference path call feedFarEnd, then setCaptureBacklog,
 * then process for each block, in the order the processing step uses.
 */
#include <gtest/gtest.h>

#include "effects/EchoCancellerEngine.h"
#include "effects/PreAecChain.h"

#include <speex/speex_echo.h>

#include <cmath>
#include <random>
#include <vector>

namespace
{
using Block = std::vector<float>;

// Two 1024-frame channels and the pointer pair that process takes. The pointers are taken from l
// and r only when the object is built, so a copied Stereo still points into the source's buffers
// until its ptr is set again.
struct Stereo
{
    Block l = Block (1024), r = Block (1024);
    float* ptr[2] = { l.data(), r.data() };
};

// A voice-like test signal: a pitch-varying pulse train and breath noise
// through two formant resonances, in syllables with pauses between words.
std::vector<float> speechLike (int numSamples, double rate, unsigned seed)
{
    std::mt19937 rng (seed);
    std::normal_distribution<float> noise (0.0f, 1.0f);
    std::vector<float> out ((size_t) numSamples);
    double phase = 0.0;
    float y1a = 0, y2a = 0, y1b = 0, y2b = 0;
    // Two-pole resonator: r sets the decay from the bandwidth and c sets the centre. For example,
    // at 90 Hz bandwidth and 16 kHz, r = exp(-π·90/16000) ≈ 0.982. The (1 - r) factor keeps the
    // input scale modest, and y1 and y2 are the caller's state, so each formant keeps its own
    // history.
    auto resonator = [rate] (double f, double bw, float& y1, float& y2, float x)
    {
        const double r = std::exp (-M_PI * bw / rate);
        const double c = 2.0 * r * std::cos (2.0 * M_PI * f / rate);
        const float y = (float) ((1.0 - r) * x + c * y1 - r * r * y2);
        y2 = y1;
        y1 = y;
        return y;
    };

    for (int i = 0; i < numSamples; ++i)
    {
        const double t = i / rate;
        // The pitch glides between 80 and 160 Hz at 0.7 Hz, and the phase advances by f0/rate for
        // each sample.
        const double f0 = 120.0 + 40.0 * std::sin (2.0 * M_PI * 0.7 * t);
        phase += f0 / rate;
        float excitation = 0.2f * noise (rng);
        // Each wrap of the phase adds a pulse of 4 on top of the breath noise, one pulse per pitch
        // period.
        if (phase >= 1.0)
        {
            phase -= 1.0;
            excitation += 4.0f;
        }
        // The square root of the positive half of a 3.1 Hz sine makes syllables of about 1/(2·3.1)
        // ≈ 0.16 s. The last 0.4 s of every 2.3 s is a pause, where fmod exceeds 1.9.
        const double syllable = std::sin (2.0 * M_PI * 3.1 * t);
        const bool pause = std::fmod (t, 2.3) > 1.9;
        const float env = pause ? 0.0f : (float) std::sqrt (std::max (0.0, syllable));
        const float a = resonator (550.0 + 150.0 * std::sin (2.0 * M_PI * 1.3 * t), 90.0, y1a, y2a, excitation);
        const float b = resonator (1500.0 + 300.0 * std::sin (2.0 * M_PI * 0.9 * t), 140.0, y1b, y2b, excitation);
        out[(size_t) i] = env * (a + 0.6f * b);
    }

    // The peak is scaled to 0.5, so the int16 conversion in the speex comparison has headroom.
    float peak = 0.0f;
    for (float v : out)
        peak = std::max (peak, std::fabs (v));
    for (float& v : out)
        v *= 0.5f / peak;
    return out;
}

// A room: the direct path at 10 ms, then a decaying noise tail with RT60 0.3 s.
std::vector<float> roomResponse (double rate, unsigned seed)
{
    std::mt19937 rng (seed);
    std::normal_distribution<float> noise (0.0f, 1.0f);
    // At 16 kHz the direct path is tap 160 and the response is 5600 taps long. The tail factor
    // exp(-6.9078·t/0.3) reaches e^-6.9078 ≈ 0.001, which is -60 dB, at t = 0.3 s.
    const int direct = (int) (0.010 * rate);
    std::vector<float> h ((size_t) (0.35 * rate));
    h[(size_t) direct] = 0.5f;
    for (size_t i = (size_t) direct + 1; i < h.size(); ++i)
    {
        const double t = (double) (i - (size_t) direct) / rate;
        h[i] = 0.08f * noise (rng) * (float) std::exp (-6.9078 * t / 0.3);
    }
    return h;
}

// Direct convolution cut to the length of x, so the echo ends with the far signal. Zero taps, such
// as those before the direct path, are skipped, and for each tap the loop starts at k so that x[i
// - k] stays in range.
std::vector<float> convolve (const std::vector<float>& x, const std::vector<float>& h)
{
    std::vector<float> y (x.size());
    for (size_t k = 0; k < h.size(); ++k)
    {
        if (h[k] == 0.0f)
            continue;
        for (size_t i = k; i < x.size(); ++i)
            y[i] += h[k] * x[i - k];
    }
    return y;
}

// Sum of squares from index from. Callers use it to leave out the samples before convergence.
double energy (const std::vector<float>& x, size_t from)
{
    double e = 0.0;
    for (size_t i = from; i < x.size(); ++i)
        e += (double) x[i] * x[i];
    return e;
}
} // namespace

//==============================================================================
TEST (EchoCanceller, FilterLengthTable)
{
    // Each length is a fixed time at that rate: slider 0 gives 0.1 s (4800 at 48 kHz), 25 gives
    // 0.2 s and 100 gives 0.5 s (8000 at 16 kHz).
    const struct
    {
        int slider;
        double rate;
        int length;
    } cases[] = { { 0, 48000, 4800 }, { 25, 48000, 9600 }, { 100, 48000, 24000 }, { 0, 44100, 4410 }, { 25, 44100, 8820 }, { 100, 44100, 22050 }, { 0, 16000, 1600 }, { 25, 16000, 3200 }, { 100, 16000, 8000 } };
    for (const auto& c : cases)
        EXPECT_EQ (EchoCancellerEngine::filterLengthFor (c.slider, c.rate), c.length) << c.slider << " at " << c.rate;

    // A default engine has the slider-25 length at 48 kHz.
    EchoCancellerEngine engine;
    EXPECT_EQ (engine.getFilterLength(), 9600);
    engine.setRange (100);
    EXPECT_EQ (engine.getFilterLength(), 24000);
    // A rate below 8000 Hz is ignored and the 24000 length stays. At 16000 the slider-100 length
    // is recomputed as 8000.
    engine.setSampleRate (7999);
    EXPECT_EQ (engine.getFilterLength(), 24000) << "below 8000 Hz the old states stay";
    engine.setSampleRate (16000);
    EXPECT_EQ (engine.getFilterLength(), 8000);
}

TEST (EchoCanceller, TogglesSwitchTheStages)
{
    std::mt19937 rng (3);
    std::uniform_real_distribution<float> u (-0.5f, 0.5f);
    Stereo in, out;
    Block refL (1024);
    for (int i = 0; i < 1024; ++i)
    {
        in.l[(size_t) i] = u (rng);
        in.r[(size_t) i] = u (rng);
    }
    // refL keeps the untouched left input as the expected result when both stages are off.
    refL = in.l;

    EchoCancellerEngine off;
    off.setPreAecEnabled (false);
    off.setAecEnabled (false);
    Stereo copy = in;
    // After the copy, ptr still points into in, so it is pointed back at copy's own vectors.
    copy.ptr[0] = copy.l.data();
    copy.ptr[1] = copy.r.data();
    off.process (copy.ptr, out.ptr, EchoCancellerEngine::blockSize);
    EXPECT_EQ (out.l, refL) << "both off passes the block unchanged";

    EchoCancellerEngine preOnly;
    preOnly.setAecEnabled (false);
    // Refills the copy from in, so the pre-AEC-only engine gets the same samples as refL.
    copy.l = in.l;
    copy.r = in.r;
    preOnly.process (copy.ptr, out.ptr, EchoCancellerEngine::blockSize);
    // The expected block comes from running the chain directly at 48000 Hz. The exact equality
    // therefore needs the engine's pre-AEC stage to be this chain at that rate.
    preaec_chain chain;
    preaec_chain_init (chain, 48000.0f);
    Block expected (1024);
    preaec_chain_process (chain, refL.data(), expected.data());
    EXPECT_EQ (out.l, expected) << "pre-AEC alone is the chain's output";
}

TEST (EchoCanceller, FarEndAtTheDeviceRateIsStoredAtTheProcessingRate)
{
    EchoCancellerEngine engine (48000.0);
    Block l (2048, 0.25f), r (2048, -0.25f);
    // At 48000 Hz the block is stored as it is: 2048 frames. At 96000 Hz, 2048 frames become 1024.
    // At 44100 Hz, 441 frames (10 ms) become 480. The tolerance of 1 allows for resampler
    // rounding. Ring 1 is checked after the second feed and ring 0 after the third, both against
    // the running total.
    engine.feedFarEnd (l.data(), r.data(), 2048, 48000.0);
    EXPECT_EQ (engine.getFarEndRing (0).written(), 2048u);
    engine.feedFarEnd (l.data(), r.data(), 2048, 96000.0);
    EXPECT_NEAR ((double) engine.getFarEndRing (1).written(), 2048 + 1024, 1);
    engine.feedFarEnd (l.data(), r.data(), 441, 44100.0);
    EXPECT_NEAR ((double) engine.getFarEndRing (0).written(), 2048 + 1024 + 480, 1);
}

// The canceller against a room's echo of speech, offline: far end fed as the
// device would play it, the echo as the microphone would capture it.
TEST (EchoCanceller, EchoReturnLossEnhancement)
{
    // 12 s at 16 kHz is 192000 samples. The loop handles whole 1024-frame blocks only, which is
    // 187 blocks.
    const double rate = 16000.0;
    const int seconds = 12;
    const auto far = speechLike ((int) rate * seconds, rate, 11);
    const auto echo = convolve (far, roomResponse (rate, 5));

    EchoCancellerEngine engine (rate);
    // With pre-AEC off, the residual is the canceller's own work, compared like for like with the
    // bare state.
    engine.setPreAecEnabled (false);

    // The bare canceller on the same data, without the preprocessor.
    SpeexEchoState* bare = speex_echo_state_init_mc (512, EchoCancellerEngine::filterLengthFor (25, rate), 1, 1);

    // The bare speex state uses 512-frame steps, one microphone, one loudspeaker, and the
    // slider-25 filter length (3200 taps at 16 kHz).
    std::vector<float> residual (far.size()), bareResidual (far.size());
    Stereo in, out;
    std::vector<std::int16_t> n16 (512), f16 (512), o16 (512);

    for (size_t b = 0; b + 1024 <= far.size(); b += 1024)
    {
        // The same far signal feeds both channels, and the echo is copied into both capture
        // channels.
        engine.feedFarEnd (far.data() + b, far.data() + b, 1024, rate);
        engine.setCaptureBacklog (1024); // a new block, as the processing step tells it
        std::copy (echo.begin() + (long) b, echo.begin() + (long) b + 1024, in.l.begin());
        in.r = in.l;
        engine.process (in.ptr, out.ptr, EchoCancellerEngine::blockSize);
        std::copy (out.l.begin(), out.l.end(), residual.begin() + (long) b);

        // The bare canceller processes each 1024-frame block in two 512-frame halves of int16
        // samples. Its output is scaled back to float by 32767.
        for (int h = 0; h < 2; ++h)
        {
            for (int i = 0; i < 512; ++i)
            {
                n16[(size_t) i] = EchoCancellerEngine::toInt16 (echo[b + (size_t) (h * 512 + i)]);
                f16[(size_t) i] = EchoCancellerEngine::toInt16 (far[b + (size_t) (h * 512 + i)]);
            }
            speex_echo_cancellation (bare, n16.data(), f16.data(), o16.data());
            for (int i = 0; i < 512; ++i)
                bareResidual[b + (size_t) (h * 512 + i)] = o16[(size_t) i] / 32767.0f;
        }
    }
    speex_echo_state_destroy (bare);

    // Only samples after 4 s (64000 at 16 kHz) count, once the filter has had time to adapt. ERLE
    // is 10·log10 of the echo energy over the residual energy. The 1e-20 floor keeps the logarithm
    // finite if the residual is silent.
    const size_t converged = (size_t) (rate * 4);
    const double erle = 10.0 * std::log10 (energy (echo, converged) / std::max (energy (residual, converged), 1e-20));
    const double bareErle = 10.0 * std::log10 (energy (echo, converged) / std::max (energy (bareResidual, converged), 1e-20));
    std::printf ("ERLE after convergence: %.1f dB with the preprocessor, %.1f dB without\n", erle, bareErle);
    RecordProperty ("erle_db", std::to_string (erle));
    RecordProperty ("erle_without_preprocessor_db", std::to_string (bareErle));
    EXPECT_GE (erle, 15.0);
    // No resync means the reference reader kept its place against the far end for the whole run.
    EXPECT_EQ (engine.getReferenceResyncs(), 0);
}

// One NaN or infinite input sample must not stay in the pre-AEC high-pass:
// it passes the chain once, and the blocks after it are finite again.
TEST (EchoCanceller, ANonFiniteInputSampleLeavesThePreAecChain)
{
    for (float bad : { std::nanf (""), INFINITY, -INFINITY })
    {
        // A fresh engine for each bad value, so one case cannot leave state for the next.
        EchoCancellerEngine engine (48000.0);
        engine.setAecEnabled (false); // the chain's output is the stage's output
        std::mt19937 rng (5);
        std::uniform_real_distribution<float> u (-0.5f, 0.5f);
        Stereo in, out;
        bool finite = true;
        // The bad sample is sample 100 of block 0. Only blocks 2 and 3 are checked, so the chain
        // gets one block after the bad block to recover.
        for (int block = 0; block < 4; ++block)
        {
            for (int i = 0; i < 1024; ++i)
                in.l[(size_t) i] = in.r[(size_t) i] = u (rng);
            if (block == 0)
                in.l[100] = in.r[100] = bad;
            engine.process (in.ptr, out.ptr, EchoCancellerEngine::blockSize);
            if (block >= 2)
                for (int i = 0; i < 1024; ++i)
                    finite = finite && std::isfinite (out.l[(size_t) i]) && std::isfinite (out.r[(size_t) i]);
        }
        EXPECT_TRUE (finite) << bad;
    }
}

// "AEC" in both slots runs the one engine twice on each block, as the
// dispatcher does (the first run's output becomes the second run's input).
// Both runs cancel against the reference window of that block, and the reader
// stays in step with the far end instead of being forced back every few blocks.
TEST (EchoCanceller, BothSlotsReadTheReferenceWindowOfTheirBlock)
{
    EchoCancellerEngine engine (48000.0);
    std::mt19937 rng (9);
    std::uniform_real_distribution<float> u (-0.3f, 0.3f);
    Block farL (1024), farR (1024);
    Stereo in, out;

    std::uint64_t previousStart = 0;
    for (int step = 0; step < 40; ++step)
    {
        for (int i = 0; i < 1024; ++i)
        {
            farL[(size_t) i] = u (rng);
            farR[(size_t) i] = u (rng);
            in.l[(size_t) i] = u (rng);
            in.r[(size_t) i] = u (rng);
        }
        // Each step first feeds 1024 far-end frames and reports a 1024-frame backlog, then runs
        // both slots.
        engine.feedFarEnd (farL.data(), farR.data(), 1024, 48000.0);
        engine.setCaptureBacklog (1024);

        engine.process (in.ptr, out.ptr, EchoCancellerEngine::blockSize);
        const auto first = engine.getLastReferenceStart();
        // The first run's output becomes the second run's input, as in the two-slot chain.
        in.l = out.l;
        in.r = out.r;
        engine.process (in.ptr, out.ptr, EchoCancellerEngine::blockSize);
        in.l = out.l;
        in.r = out.r;

        // Both runs must read the same window. From one step to the next the window must move by
        // exactly the 1024 frames fed, so the reader neither lags nor is reset.
        ASSERT_EQ (engine.getLastReferenceStart(), first) << "step " << step;
        if (step > 0)
        {
            ASSERT_EQ (first, previousStart + 1024) << "step " << step;
        }
        previousStart = first;
    }
    EXPECT_EQ (engine.getReferenceResyncs(), 0);
}
