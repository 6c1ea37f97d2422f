/*
 * Runs each sample of a block through a one-pole high-pass, a linear-ramp gate, a three-step
 * expander, a hard clipper and a 240-sample delay, in that order. Each stage keeps its state in
 * its own record inside preaec_chain, so the chains of separate channels share nothing.
 * preaec_chain_init must run before the first block, because the process functions only read the
 * coefficients it sets and never derive them.
 */
#include "effects/PreAecChain.h"

#include "core/Block.h"

#include <cmath>

namespace
{
constexpr float twoPi = 6.2831853f; // 2 pi x 120 = 753.98224 in float
constexpr float gateThresholdDb = -40.0f;
constexpr float gateAttackSeconds = 0.005f;
constexpr float gateReleaseSeconds = 0.2f;
constexpr float clipperLimitDb = -3.0f;
constexpr float expanderOpenLevel = 0.0031622776f; // 10^-2.5
constexpr float expanderMiddleLevel = 0.0012649111f; // 0.4 x 10^-2.5
constexpr float expanderSmoothing = 0.002f;
} // namespace

float preaec_db_to_gain (float db)
{
    // Decibels to linear amplitude, so -40 gives 0.01 and -3 gives about 0.708.
    return std::pow (10.0f, db / 20.0f);
}

void preaec_highpass_init (preaec_highpass& hp, float sampleRate, float cutoffHz)
{
    // One-pole high-pass: y = a (x - x1) + a y1. At 48000 Hz and 120 Hz, a = 1 / (753.98224 /
    // 48000 + 1), about 0.98453.
    const float a = 1.0f / (twoPi * cutoffHz / sampleRate + 1.0f);
    hp.b0 = a;
    hp.b1 = -a;
    hp.a1 = a;
    hp.x1 = 0.0f;
    hp.y1 = 0.0f;
}

float preaec_highpass_process (preaec_highpass& hp, float x)
{
    const float y = hp.b0 * x + hp.b1 * hp.x1 + hp.a1 * hp.y1;
    hp.x1 = x;
    hp.y1 = y;
    // One NaN or infinite input would otherwise stay in the recursion and make
    // every later output NaN; the filter starts again from rest instead.
    if (! std::isfinite (y))
        hp.x1 = hp.y1 = 0.0f;
    return y;
}

void preaec_gate_init (preaec_gate& gate, float thresholdDb, float sampleRate)
{
    gate.threshold = preaec_db_to_gain (thresholdDb);
    // Linear ramps: at 48000 Hz the envelope opens fully in 240 samples (5 ms) and closes in 9600
    // samples (200 ms).
    gate.attackStep = 1.0f / (sampleRate * gateAttackSeconds);
    gate.releaseStep = 1.0f / (sampleRate * gateReleaseSeconds);
    gate.envelope = 0.0f;
}

float preaec_gate_process (preaec_gate& gate, float x)
{
    const float target = std::fabs (x) > gate.threshold ? 1.0f : 0.0f;

    if (gate.envelope < target)
        gate.envelope += gate.attackStep;
    else
        gate.envelope -= gate.releaseStep;

    // The steps may overshoot either end, so the envelope is held to 0 .. 1.
    gate.envelope = gate.envelope < 0.0f ? 0.0f : (gate.envelope > 1.0f ? 1.0f : gate.envelope);
    return gate.envelope * x;
}

float preaec_expander_process (preaec_expander& ex, float x)
{
    const float level = std::fabs (x);
    // Levels above about -50 dB pass whole, those down to 0.4 of that get 0.3, and anything
    // quieter gets 0.03.
    const float target = level > expanderOpenLevel ? 1.0f : (level > expanderMiddleLevel ? 0.3f : 0.03f);
    // A one-pole glide of 0.002 per sample, so the gain covers about 63 % of a jump in some 500
    // samples.
    ex.gain += (target - ex.gain) * expanderSmoothing;
    return x * ex.gain;
}

float preaec_clipper_init (preaec_clipper& clip, float limitDb)
{
    clip.limit = preaec_db_to_gain (limitDb);
    return clip.limit;
}

float preaec_clipper_process (const preaec_clipper& clip, float x)
{
    if (x > clip.limit)
        return clip.limit;
    if (x < -clip.limit)
        return -clip.limit;
    return x;
}

void preaec_delay_clear (preaec_delay& d)
{
    for (auto& s : d.samples)
        s = 0.0f;
    d.index = 0;
}

float preaec_delay_process (preaec_delay& d, float x)
{
    // The oldest sample is read before it is overwritten, so the output lags the input by exactly
    // 240 samples.
    const float out = d.samples[d.index];
    d.samples[d.index] = x;
    d.index = (d.index + 1) % preaecDelaySamples;
    return out;
}

void preaec_chain_init (preaec_chain& chain, float sampleRate)
{
    preaec_highpass_init (chain.highpass, sampleRate, 120.0f);
    preaec_gate_init (chain.gate, gateThresholdDb, sampleRate);
    preaec_clipper_init (chain.clipper, clipperLimitDb);
    preaec_delay_clear (chain.delay);
    // Starting at gain 0 makes the expander fade in over its glide rather than passing the first
    // samples whole.
    chain.expander.gain = 0.0f;
}

void preaec_chain_process (preaec_chain& chain, const float* in, float* out)
{
    for (int i = 0; i < processBlockSize; ++i)
    {
        float y = preaec_highpass_process (chain.highpass, in[i]);
        y = preaec_gate_process (chain.gate, y);
        y = preaec_expander_process (chain.expander, y);
        y = preaec_clipper_process (chain.clipper, y);
        out[i] = preaec_delay_process (chain.delay, y);
    }
}
