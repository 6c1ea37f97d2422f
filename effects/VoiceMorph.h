#pragma once

#include "core/Block.h"

#include <cstdint>

/** The voice morph: a pitch shift (a plain per-block resampling, or a phase
    vocoder that also remaps the spectrum by a formant factor), a soft-clipping
    robot shaper and a feedback echo, over 16-bit samples of one channel.

    The morph has no sample rate: every time constant is a count of samples
    (256-sample hops, a 1024-point transform, a 4096-sample echo).

    Plain functions over one morph_state per channel. None of them allocates,
    locks or logs; each result that has to fit 16 bits saturates at
    -32768 / 32767 rather than wrapping round. Parameters outside the panel's
    ranges (even NaN or infinite) never take a function outside its buffers:
    a NaN shift copies. */

constexpr int morphBlockSize = 1024; // samples of one block, and the transform size
constexpr int morphHopSize = 256; // samples of one vocoder hop
constexpr int morphHopsPerBlock = morphBlockSize / morphHopSize;

// The transform is as long as a processing block: the engine feeds it whole blocks.
static_assert (morphBlockSize == processBlockSize, "the morph's transform spans one processing block");
constexpr int morphHalfSpectrum = morphBlockSize / 2; // highest bin the vocoder looks at
constexpr int morphEchoLength = 4096; // samples between an echo and its source

/** One complex bin of a transform frame. */
struct morph_complex
{
    double re;
    double im;
};

/** The state of one channel. The four parameters are read once per call; the
    rest is the vocoder's and the echo's memory, carried from hop to hop and
    from block to block, and kept while another mode is in use. */
struct morph_state
{
    float pitchShift; // semitones, -12 .. 12
    float formant; // spectral remap factor, 0.2 .. 1.8
    float robotLevel; // 0 .. 1
    float echoLevel; // 0 .. 0.8

    float inputBuffer[morphBlockSize]; // the last 1024 input samples, scaled by 2^-15
    float outputAccumulator[morphBlockSize]; // overlap-add of the synthesised frames
    double window[morphBlockSize]; // symmetric Hann: w[0] = w[1023] = 0
    double lastPhase[morphBlockSize]; // analysis phase per bin, bins 0 .. 512 used
    double sumPhase[morphBlockSize]; // synthesis phase per bin, bins 0 .. 512 used
    std::int32_t inputFill;
    float echoRing[morphEchoLength];
    std::int32_t echoIndex;
};

/** Sets every field to its initial value and computes the window; a null
    state is ignored. */
void morph_init (morph_state* st);

/** The resampling shift of one block of morphBlockSize samples: the block is
    read from its start at 2^(p / 12) samples per output sample, wrapping to
    its start when the end is reached. |p| < 0.1 copies. No state. */
void morph_shift_simple (const std::int16_t* in, std::int16_t* out, float p);

/** The number of accumulated samples one vocoder hop consumes at a shift of
    pitchShift semitones (128 at -12, 256 near 0, 512 at +12), held to
    1 .. morphBlockSize. */
int morph_hop_count (float pitchShift);

/** One hop of the phase vocoder: morphHopSize samples in, morphHopSize out.
    The first three hops after morph_init produce silence while the analysis
    window fills. |pitchShift| < 0.1 copies the input and leaves the state
    alone. Returns morphHopSize, or 0 for a null state. */
int morph_vocoder_hop (const std::int16_t* in, std::int16_t* out, morph_state* st);

/** Resamples count samples of src (scaled by 2^-15) to morphHopSize 16-bit
    samples by linear interpolation. count is 1 .. morphBlockSize. */
void morph_resample_hop (const float* src, int count, std::int16_t* out);

/** In-place forward transform of morphBlockSize bins, unscaled. */
void morph_fft (morph_complex* frame);

/** In-place inverse transform of morphBlockSize bins, scaled by 1/1024. The
    real parts are the result; the imaginary parts are left conjugated. */
void morph_ifft (morph_complex* frame);

/** The robot shaper, in place over morphBlockSize samples: a tanh soft clip
    whose knee comes down from 32767 to 16383.5 as the level goes from 0 to 1.
    A level below 0.01 leaves the samples alone. */
void morph_robot (std::int16_t* samples, float level);

/** The echo, in place over morphHopSize samples: adds the sample of 4096
    samples earlier times echoLevel, with a feedback of 0.6 in the ring. An
    echoLevel below 0.01 leaves the samples, the ring and its index alone. */
void morph_echo (std::int16_t* samples, morph_state* st);

/** A sample value truncated toward zero into 16 bits; out-of-range values
    saturate, and a NaN gives 0. */
std::int16_t morph_saturate16 (double value) noexcept;
