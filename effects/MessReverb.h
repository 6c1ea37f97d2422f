#pragma once

// The "Mess Reverb": a self-contained stereo reverb held in one plain record
// with free functions. Every line is a fixed array inside the record, so the
// engine never allocates and the record can be embedded by value.
//
// Signal flow per frame: input low-passes ("Band"), two multi-tap early
// reflection lines, a mono pre-delay ("Pre") and four diffusing all-passes,
// then a figure-of-eight tank of two branches (all-pass, delay, low-pass
// "Damp", all-pass, delay), whose taps make the late signal of each side.
//
// Threads: the record has no synchronisation of its own. The owner applies
// parameters and rate changes between blocks on the thread that renders
// (see MessReverbDSP), so a reset never clears lines under a running block.

#include "core/Block.h"
#include "effects/ReverbParameter.h"

#include <array>
#include <cstdint>

//==============================================================================
// Capacities in samples. They hold every length derived at 48000 Hz and size 1
// exactly; every derived length and tap is clamped to them, so any rate above
// 48000 Hz, and a pre-delay above 100 ms at 48000 Hz, are limited rather than
// indexing past a buffer.
constexpr std::int32_t messAllpassCapacity = 609;
constexpr std::int32_t messTappedAllpassCapacity = 4272;
constexpr std::int32_t messDelayCapacity = 4800;
constexpr std::int32_t messTappedDelayCapacity = 7200;
constexpr std::int32_t messMultitapCapacity = 4272;

/** Frames per block; the per-block ramps reach their targets at its last frame. */
constexpr std::int32_t messBlockFrames = processBlockSize;

struct mess_allpass
{
    float buffer[messAllpassCapacity];
    std::int32_t position;
    std::int32_t length;
    float feedback;
};

struct mess_tapped_allpass
{
    float buffer[messTappedAllpassCapacity];
    std::int32_t taps[4];
    std::int32_t length;
    float feedback;
};

/** Chamberlin state-variable low-pass, run four times per sample (so `rate`
    is four times the processing rate). */
struct mess_svf
{
    float rate; // Hz
    float frequency; // Hz, as limited to the stable range
    float inverseQ;
    float coefficient;
    float low;
    float band;
};

struct mess_delay
{
    float buffer[messDelayCapacity];
    std::int32_t position;
    std::int32_t length;
};

struct mess_tapped_delay
{
    float buffer[messTappedDelayCapacity];
    std::int32_t taps[4];
    std::int32_t length;
};

struct mess_multitap_delay
{
    float buffer[messMultitapCapacity];
    std::int32_t taps[8];
    std::int32_t length;
};

struct mess_state
{
    mess_allpass diffusers[4];
    mess_tapped_allpass tankAllpasses[4]; // 0, 1 left branch; 2, 3 right
    mess_svf inputLowpass[2];
    mess_svf tankLowpass[2];
    mess_delay predelayLine;
    mess_tapped_delay tankDelays[4]; // 0, 1 left branch; 2, 3 right
    mess_multitap_delay earlyLines[2];
    float sampleRate; // Hz
    float brightness; // 1 - "Damp"
    float density;
    float decayDiffusion;
    float bandwidth;
    float predelay;
    float decay;
    float gain;
    float mix;
    float elMx;
    float size; // 0.05 + 0.95 x "Size"
    float mixRamp;
    float bandwidthRamp;
    float dampingRamp;
    float predelayRamp; // samples
    float decayRamp;
    float crossFeedLeft;
    float crossFeedRight;
    std::int32_t controlPeriod; // frames between filter-coefficient updates
    std::int32_t controlCounter;
};

//==============================================================================
/** Parameter indices, in table order. */
enum MessParameterIndex : std::uint32_t
{
    messDamp = 0,
    messDensity,
    messBand,
    messDecay,
    messPre,
    messSize,
    messGain,
    messMix,
    messElMx,
    numMessParameters
};

/** Every range is 0 .. 1 and every unit "%"; the symbol is the name. */
inline constexpr std::array<ReverbParameter, numMessParameters> messParameterTable { {
    { "Damp", "Damp", 0.0f, 1.0f, 0.0f, "%" },
    { "Density", "Density", 0.0f, 1.0f, 0.5f, "%" },
    { "Band", "Band", 0.0f, 1.0f, 1.0f, "%" },
    { "Decay", "Decay", 0.0f, 1.0f, 0.5f, "%" },
    { "Pre", "Pre", 0.0f, 1.0f, 0.0f, "%" },
    { "Size", "Size", 0.0f, 1.0f, 0.63f, "%" },
    { "Gain", "Gain", 0.0f, 1.0f, 1.0f, "%" },
    { "Mix", "Mix", 0.0f, 1.0f, 0.35f, "%" },
    { "ElMx", "ElMx", 0.0f, 1.0f, 0.68f, "%" },
} };

//==============================================================================
/** Built-in start values, every line cleared, then mess_reset. A null state
    is ignored by every function here. */
void mess_init (mess_state* state);

/** Derives every rate-dependent length, tap and coefficient from `sampleRate`
    and `size`, clears every line and filter state, and restarts the control
    counter. Parameters, ramps and cross-feeds keep their values. */
void mess_reset (mess_state* state);

/** `sampleRate` = rate, `controlPeriod` = (int) (rate / 1000), then mess_reset. */
void mess_set_sample_rate (mess_state* state, float rate);

/** Applies one parameter as the table describes; an index above 8 does
    nothing. Only "Size" (index 5) touches lines: it clears the tank. */
void mess_set_parameter (mess_state* state, std::uint32_t index, float value);

/** Renders numFrames frames (callers pass messBlockFrames) from inputs[0],
    inputs[1] into outputs[0], outputs[1]; inputs and outputs may be the same
    arrays. Never allocates. */
void mess_process (mess_state* state, const float* const* inputs, float* const* outputs, std::int32_t numFrames);

//==============================================================================
/** The stable limit of the input and tank low-passes at a processing rate:
    requested frequencies are clamped to [0, this]. At 44100 Hz and above it
    lies over the 18500 Hz the parameters can ask for. */
float mess_svf_frequency_limit (float processingRate);
