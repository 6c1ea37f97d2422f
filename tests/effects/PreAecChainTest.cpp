// The pre-AEC chain that runs ahead of the echo canceller on each channel:
// its filter coefficients, gate and expander steps, and its delay.
#include "effects/PreAecChain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
using Block = std::vector<float>;
} // namespace

//==============================================================================
TEST (PreAecChain, CoefficientsAndSteps)
{
    preaec_chain chain;
    preaec_chain_init (chain, 48000.0f);
    EXPECT_NEAR (chain.highpass.b0, 0.98453f, 1e-5f);
    EXPECT_EQ (chain.highpass.b1, -chain.highpass.b0);
    EXPECT_EQ (chain.highpass.a1, chain.highpass.b0);
    EXPECT_FLOAT_EQ (chain.gate.threshold, 0.01f);
    EXPECT_FLOAT_EQ (chain.gate.attackStep, 1.0f / 240.0f);
    EXPECT_FLOAT_EQ (chain.gate.releaseStep, 1.0f / 9600.0f);
    EXPECT_NEAR (chain.clipper.limit, 0.70795f, 1e-5f);
    EXPECT_EQ (chain.expander.gain, 0.0f);

    preaec_chain at44;
    preaec_chain_init (at44, 44100.0f);
    EXPECT_NEAR (at44.highpass.b0, 0.98319f, 1e-5f);

    preaec_clipper clip;
    preaec_clipper_init (clip, -3.0f);
    for (float x : { 0.8f, 5.0f, 1e30f })
    {
        EXPECT_EQ (preaec_clipper_process (clip, x), clip.limit);
        EXPECT_EQ (preaec_clipper_process (clip, -x), -clip.limit);
    }
    EXPECT_EQ (preaec_clipper_process (clip, 0.5f), 0.5f);
}

TEST (PreAecChain, ImpulseDelayAndFadeIn)
{
    preaec_chain chain;
    preaec_chain_init (chain, 48000.0f);
    Block in (1024), out (1024);
    in[0] = 1.0f;
    preaec_chain_process (chain, in.data(), out.data());

    for (int i = 0; i < 240; ++i)
        ASSERT_EQ (out[(size_t) i], 0.0f) << i;
    // High-pass 0.98453, first gate step 1/240, first expander step 0.002.
    EXPECT_NEAR (out[240], 0.98453 / 240.0 * 0.002, 1e-8);

    // A signal that keeps every stage open: the gate is fully open after 240
    // samples; the expander reaches about 0.38 after 240 and 0.87 after 1024.
    preaec_chain_init (chain, 48000.0f);
    std::fill (in.begin(), in.end(), 0.0f);
    for (size_t i = 0; i < in.size(); ++i)
        in[i] = (i % 2 == 0) ? 0.3f : -0.3f;
    preaec_chain_process (chain, in.data(), out.data());
    EXPECT_NEAR (chain.expander.gain, 0.87, 0.01);
    EXPECT_GE (chain.gate.envelope, 1.0f - 1.0f / 9600.0f);

    preaec_expander ex { 0.0f };
    for (int i = 0; i < 240; ++i)
        preaec_expander_process (ex, 0.5f);
    EXPECT_NEAR (ex.gain, 0.38, 0.01);

    preaec_gate gate;
    preaec_gate_init (gate, -40.0f, 48000.0f);
    gate.envelope = 1.0f;
    int closing = 0;
    while (gate.envelope > 0.0f && closing < 20000)
    {
        preaec_gate_process (gate, 0.0f);
        ++closing;
    }
    EXPECT_NEAR (closing, 9600, 2);
}
