// The conditioning in front of the echo canceller, per channel: a 120 Hz
// high-pass, a gate, a three-step expander, a clipper and a 240-sample delay.
// Plain records and functions; one sample in, one sample out, no allocation.
#pragma once

#include <cstdint>

constexpr int preaecDelaySamples = 240;

struct preaec_highpass
{
    float b0, b1, a1;
    float x1; // previous input
    float y1; // previous output
};

struct preaec_gate
{
    float threshold; // linear
    float attackStep;
    float releaseStep;
    float envelope; // 0..1
};

struct preaec_clipper
{
    float limit; // linear
};

struct preaec_delay
{
    float samples[preaecDelaySamples];
    std::int32_t index;
};

struct preaec_expander
{
    float gain;
};

/** The stages in record order; they run high-pass, gate, expander, clipper, delay. */
struct preaec_chain
{
    preaec_highpass highpass;
    preaec_gate gate;
    preaec_clipper clipper;
    preaec_delay delay;
    preaec_expander expander;
};

float preaec_db_to_gain (float db);

void preaec_highpass_init (preaec_highpass& hp, float sampleRate, float cutoffHz);
/** A NaN or infinite input comes out as it went in, but is not kept: the
    state then restarts from 0. */
float preaec_highpass_process (preaec_highpass& hp, float x);

void preaec_gate_init (preaec_gate& gate, float thresholdDb, float sampleRate);
float preaec_gate_process (preaec_gate& gate, float x);

float preaec_expander_process (preaec_expander& ex, float x);

float preaec_clipper_init (preaec_clipper& clip, float limitDb);
float preaec_clipper_process (const preaec_clipper& clip, float x);

void preaec_delay_clear (preaec_delay& d);
float preaec_delay_process (preaec_delay& d, float x);

/** Every coefficient set for the rate and every state cleared; the expander
    starts closed, so the chain fades in. */
void preaec_chain_init (preaec_chain& chain, float sampleRate);

/** One processing block (processBlockSize samples) from in to out (which may
    be the same array). */
void preaec_chain_process (preaec_chain& chain, const float* in, float* out);
