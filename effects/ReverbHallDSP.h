#pragma once

#include "effects/ReverbEngine.h"
#include "effects/ReverbParameter.h"
#include "rvb/earlyref.h"
#include "rvb/fdnrev2.h"

#include <array>
#include <cstdint>

/** Parameter indices of the hall engine. */
enum HallParameterIndex : std::uint32_t
{
    hallDryLevel = 0,
    hallEarlyLevel,
    hallLateLevel,
    hallSize,
    hallWidth,
    hallPredelay,
    hallDiffuse,
    hallLowCut,
    hallLowCross,
    hallLowMult,
    hallHighCut,
    hallHighCross,
    hallHighMult,
    hallSpin,
    hallWander,
    hallDecay,
    hallEarlySend,
    hallModulation,
    numHallParameters
};

extern const std::array<ReverbParameter, numHallParameters> hallParameters;
/** The defaults: the values of the preset "Small Clear Hall". */
extern const std::array<float, numHallParameters> hallDefaults;

/** The hall reverb: early reflections (rvb::earlyref_f, pattern 1) and a
    feedback-delay-network late reverb (rvb::fdnrev2_f) fed with the dry input
    plus a share of the reflections:
        late in = in + early * Early Send / 100
        out     = in * Dry / 100 + early * Early Level / 100 + late * Late Level / 100
    Both models deliver only their own part (dry 0, wet 0 dB). */
class ReverbHallDSP final : public ReverbEngine<numHallParameters>
{
public:
    explicit ReverbHallDSP (double sampleRate);
    ~ReverbHallDSP() override;

    void reset() override;

    /** Re-rates both models (their lines are re-sized and emptied) and designs
        every filter again from the values the panel set, so cut-offs and
        crossovers stay where they were asked to be. A rate that is not positive
        is ignored. [message thread, never while a block runs] */
    void setSampleRate (double rate);

    float getDryLevel() const noexcept { return dryLevel; }
    float getEarlyLevel() const noexcept { return earlyLevel; }
    float getEarlySend() const noexcept { return early_send; }
    float getLateLevel() const noexcept { return lateLevel; }
    const rvb::earlyref_f& getEarlyModel() const noexcept { return early; }
    const rvb::fdnrev2_f& getLateModel() const noexcept { return late; }

private:
    void applyParameter (std::uint32_t index, float value) override;
    void renderChunk (const float* const* inputs, float* const* outputs,
                      std::uint32_t offset, std::uint32_t numFrames) override;

    float dryLevel = 0.0f;
    float earlyLevel = 0.0f;
    float early_send = 0.0f;
    float lateLevel = 0.0f;
    rvb::earlyref_f early;
    rvb::fdnrev2_f late;
    float earlyOutL[maxChunkFrames] {};
    float earlyOutR[maxChunkFrames] {};
    float lateInL[maxChunkFrames] {};
    float lateInR[maxChunkFrames] {};
    float lateOutL[maxChunkFrames] {};
    float lateOutR[maxChunkFrames] {};
};
