#pragma once

#include "effects/EffectEngine.h"
#include "effects/ReverbParameter.h"
#include "effects/VoiceMorph.h"

#include <array>
#include <cstdint>
#include <memory>

/** Parameter indices of the voice morph. */
enum MorphParameterIndex : std::uint32_t
{
    morphPitchShift = 0, // semitones
    morphFormant,
    morphRobotLevel,
    morphEchoLevel,
    morphSimpleMode, // 1: the resampling shift; 0: the phase vocoder
    numMorphParameters
};

extern const std::array<ReverbParameter, numMorphParameters> morphParameters;
/** The table's defaults, in index order (derived from the rows). */
extern const std::array<float, numMorphParameters> morphDefaults;

/** The voice-morph effect: one morph_state per channel, fed 16-bit copies of
    each 1024-frame block. Per channel: the resampling shift over the block, or
    the phase vocoder on its four hops; then the robot shaper; then the echo on
    the four hops.

    The parameters come through the hand-over and are applied at the start of
    each block to both channel states, whose plain fields the morph functions
    then read. The morph has no sample rate of its own and the program never tells it
    one. Nothing allocates after construction. */
class VoiceMorphEngine final : public EffectEngine<numMorphParameters>
{
public:
    static constexpr std::uint32_t blockFrames = morphBlockSize;

    /** The morph works on samples alone: the rate is only kept. */
    explicit VoiceMorphEngine (double sampleRate = startRate);
    ~VoiceMorphEngine() override;

    /** [processing thread] inputs and outputs are the left and right arrays
        of blockFrames samples; the inputs are not changed. Any other frame
        count copies the input through untouched. */
    void process (const float* const* inputs, float* const* outputs, std::uint32_t numFrames) override;

    /** Starts both channel states afresh; the applied parameters go in again.
        [never while a block runs] */
    void reset() override;

    /** The state of channel 0 (left) or 1 (right), for tests.
        [processing thread, or while no block runs] */
    const morph_state& getState (int channel) const noexcept { return channel == 0 ? *left : *right; }

    /** The mode the last block ran in. [processing thread, or while no block runs] */
    bool isSimpleMode() const noexcept { return simpleMode; }

private:
    void applyParameter (std::uint32_t index, float value) override;
    void processChannel (const float* input, float* output, morph_state& st) noexcept;

    // The states are large (about 50 kB each) and live on the heap.
    std::unique_ptr<morph_state> left;
    std::unique_ptr<morph_state> right;
    bool simpleMode = true;

    // 16-bit working copies of one channel's block, kept for the whole run.
    std::array<std::int16_t, morphBlockSize> in16 {};
    std::array<std::int16_t, morphBlockSize> out16 {};
};
