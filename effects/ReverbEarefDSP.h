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
extern const std::array<float, numEarefParameters> earefDefaults;

/** The early-reflection effect: one rvb::earlyref_f delivering only the
    reflections, mixed with the dry input as
        out = in * Dry Level / 100 + reflections * Wet Level / 100. */
class ReverbEarefDSP final : public ReverbEngine<numEarefParameters>
{
public:
    explicit ReverbEarefDSP (double sampleRate);
    ~ReverbEarefDSP() override;

    void reset() override;

    /** Re-rates the model (its lines are re-sized and cleared) and re-designs
        the output filters for the new rate. A rate that is not positive is
        ignored. [message thread, never while a block runs] */
    void setSampleRate (double rate);
    double getSampleRate() const noexcept { return sampleRate; }

    float getDryLevel() const noexcept { return dryLevel; }
    float getEarlyLevel() const noexcept { return earlyLevel; }
    const rvb::earlyref_f& getModel() const noexcept { return early; }

private:
    void applyParameter (std::uint32_t index, float value) override;
    void renderChunk (const float* const* inputs, float* const* outputs,
                      std::uint32_t offset, std::uint32_t numFrames) override;

    double sampleRate = 48000.0;
    float dryLevel = 0.0f;
    float earlyLevel = 0.0f;
    rvb::earlyref_f early;
    float inputBufferL[maxChunkFrames] {};
    float inputBufferR[maxChunkFrames] {};
    float earlyOutL[maxChunkFrames] {};
    float earlyOutR[maxChunkFrames] {};
};
