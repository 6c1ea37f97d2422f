#pragma once

#include "effects/BlockTrace.h"
#include "effects/ReverbEngine.h"
#include "effects/ReverbParameter.h"
#include "rvb/earlyref.h"
#include "rvb/filter.h"
#include "rvb/progenitor2.h"

#include <array>
#include <cstdint>

/** Parameter indices of the room engine. */
enum RoomParameterIndex : std::uint32_t
{
    roomDryLevel = 0,
    roomEarlyLevel,
    roomEarlySend,
    roomLateLevel,
    roomSize,
    roomWidth,
    roomPredelay,
    roomDecay,
    roomDiffuse,
    roomSpin,
    roomWander,
    roomHighCut,
    roomEarlyDamp,
    roomLateDamp,
    roomLowBoost,
    roomBoostFreq,
    roomLowCut,
    numRoomParameters
};

extern const std::array<ReverbParameter, numRoomParameters> roomParameters;
/** The table's defaults, in index order (derived from the rows). */
extern const std::array<float, numRoomParameters> roomDefaults;

/** The room reverb: the input is band-limited (Low Cut high-pass, High Cut
    low-pass) and feeds an early-reflection model; the filtered input plus
    Early Send x the reflections feeds the late model. The output is
        in * Dry Level + reflections * Early Level + late reverb * Late Level
    with the dry path not band-limited.

    Every block also prints a trace line with the four levels to the standard
    output stream, through a writer thread of its own (see BlockTrace). */
class ReverbRoomDSP final : public ReverbEngine<numRoomParameters>
{
public:
    explicit ReverbRoomDSP (double sampleRate = startRate);
    /** As above, the trace lines going to sink instead of the standard output. */
    ReverbRoomDSP (double sampleRate, BlockTrace::Sink sink);
    ~ReverbRoomDSP() override;

    /** Clears both models; the parameters and the input filters stay. */
    void reset() override;

    /** The late model reserves room for Size and Predelay up to these. */
    static constexpr float largestSizeFactor = 3.2f; // Size 32 m / 10
    static constexpr float largestPredelayMs = 100.0f;

    /** Input filters of both sides; hz is limited to [0, rate / 2]. */
    void setLowCut (float hz);
    void setHighCut (float hz);

    float getDryLevel() const noexcept { return dryLevel; }
    float getEarlyLevel() const noexcept { return earlyLevel; }
    float getEarlySend() const noexcept { return early_send; }
    float getLateLevel() const noexcept { return lateLevel; }
    const rvb::earlyref_f& getEarly() const noexcept { return early; }
    const rvb::progenitor2_f& getLate() const noexcept { return late; }
    const rvb::iir_1st_f& getInputLowPass() const noexcept { return inputLowPassL; }
    const rvb::iir_1st_f& getInputHighPass() const noexcept { return inputHighPassL; }
    BlockTrace& getTrace() noexcept { return trace; }

    /** (Low Boost / 20) / Decay^1.5 x (Size / 10), in double precision. */
    static double bassBoostFor (double lowBoost, double decay, double size);

    /** The largest bass boost that keeps the low band's trip round the late
        model's loop (loop gain x chain decays) at unity or below. */
    static double bassBoostCap (double loopDecay, double chainDecay);

private:
    /** Re-sizes both models for the new rate (their content is kept), with
        room for the largest Size and Predelay, and re-designs the input filters
        and the early model's high-pass for it. */
    void rateChanged (double rate) override;
    /** Early Damp and Late Damp: the early model keeps its output filter's old
        coefficients over a rate change (its cut-off would move by the ratio of
        the rates), and the late model re-designs its damping from the value a
        lower rate clamped. */
    bool dependsOnRate (std::uint32_t index) const override;
    void applyParameter (std::uint32_t index, float value) override;
    void beforeRender() override;
    void renderChunk (const float* const* inputs, float* const* outputs,
                      std::uint32_t offset, std::uint32_t numFrames) override;
    void updateBassBoost();

    float dryLevel = 0.0f;
    float earlyLevel = 0.0f;
    float early_send = 0.0f;
    float lateLevel = 0.0f;
    rvb::iir_1st_f inputLowPassL, inputLowPassR;
    rvb::iir_1st_f inputHighPassL, inputHighPassR;
    rvb::earlyref_f early;
    rvb::progenitor2_f late;
    Scratch scratch; // filtered input (inL, inR) and the early reflections (wetL, wetR)
    float lateInL[maxChunkFrames] {};
    float lateInR[maxChunkFrames] {};
    float lateOutL[maxChunkFrames] {};
    float lateOutR[maxChunkFrames] {};
    BlockTrace trace;
};
