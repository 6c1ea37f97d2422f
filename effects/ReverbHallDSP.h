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
/** The table's defaults, in index order (derived from the rows): the values
    of the preset "Small Clear Hall". */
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
    explicit ReverbHallDSP (double sampleRate = startRate);
    ~ReverbHallDSP() override;

    void reset() override;

    float getDryLevel() const noexcept { return dryLevel; }
    float getEarlyLevel() const noexcept { return earlyLevel; }
    float getEarlySend() const noexcept { return early_send; }
    float getLateLevel() const noexcept { return lateLevel; }
    const rvb::earlyref_f& getEarlyModel() const noexcept { return early; }
    const rvb::fdnrev2_f& getLateModel() const noexcept { return late; }

private:
    void applyParameter (std::uint32_t index, float value) override;
    /** Re-rates both models: their lines are re-sized for the largest Size,
        Predelay and Wander and emptied, so that later changes of those only
        move lengths and allocate nothing. */
    void rateChanged (double rate) override;
    /** The cut-offs and the high crossover: the early model keeps its output
        filters' old coefficients over a rate change, and the late model
        re-designs from frequencies it had clamped to the old Nyquist. */
    bool dependsOnRate (std::uint32_t index) const override;
    void renderChunk (const float* const* inputs, float* const* outputs,
                      std::uint32_t offset, std::uint32_t numFrames) override;

    float dryLevel = 0.0f;
    float earlyLevel = 0.0f;
    float early_send = 0.0f;
    float lateLevel = 0.0f;
    rvb::earlyref_f early;
    rvb::fdnrev2_f late;
    Scratch scratch; // the input and the early reflections (wetL/wetR)
    float lateInL[maxChunkFrames] {};
    float lateInR[maxChunkFrames] {};
    float lateOutL[maxChunkFrames] {};
    float lateOutR[maxChunkFrames] {};
};
