#pragma once

#include "effects/ReverbEngine.h"
#include "effects/ReverbParameter.h"
#include "rvb/earlyref.h"

#include <array>
#include <cstdint>

/** Parameter indices of the early-reflection engine. */
enum EarefParameterIndex : std::uint32_t
{
    earefDryLevel = 0,
    earefWetLevel,
    earefProgram,
    earefSize,
    earefWidth,
    earefLowCut,
    earefHighCut,
    numEarefParameters
};

/** A named reflection program: the pattern number of rvb::earlyref_f. */
struct EarefProgram
{
    const char* name;
    std::int32_t pattern;
};

extern const std::array<ReverbParameter, numEarefParameters> earefParameters;
extern const std::array<EarefProgram, 8> earefPrograms;
/** The table's defaults, in index order (derived from the rows). */
extern const std::array<float, numEarefParameters> earefDefaults;

/** The early-reflection effect: one rvb::earlyref_f delivering only the
    reflections, mixed with the dry input as
        out = in * Dry Level / 100 + reflections * Wet Level / 100. */
class ReverbEarefDSP final : public ReverbEngine<numEarefParameters>
{
public:
    explicit ReverbEarefDSP (double sampleRate = startRate);
    ~ReverbEarefDSP() override;

    void reset() override;

    float getDryLevel() const noexcept { return dryLevel; }
    float getEarlyLevel() const noexcept { return earlyLevel; }
    const rvb::earlyref_f& getModel() const noexcept { return early; }

private:
    void applyParameter (std::uint32_t index, float value) override;
    /** Re-rates the model: its lines are re-sized for the largest Size and
        cleared, so that Program and Size changes later allocate nothing. */
    void rateChanged (double rate) override;
    /** The output filters are designed for the rate. */
    bool dependsOnRate (std::uint32_t index) const override;
    void renderChunk (const float* const* inputs, float* const* outputs,
                      std::uint32_t offset, std::uint32_t numFrames) override;

    float dryLevel = 0.0f;
    float earlyLevel = 0.0f;
    rvb::earlyref_f early;
    Scratch scratch; // wetL/wetR hold the reflections
};
