#pragma once

#include "effects/ReverbEngine.h"
#include "effects/ReverbParameter.h"
#include "rvb/filter.h"
#include "rvb/nrev.h"
#include "rvb/strev.h"

#include <array>
#include <cstdint>

/** Parameter indices of the plate engine. */
enum PlateParameterIndex : std::uint32_t
{
    plateDryLevel = 0,
    plateWetLevel,
    plateAlgorithm,
    plateWidth,
    platePredelay,
    plateDecay,
    plateLowCut,
    plateHighCut,
    plateDampen,
    numPlateParameters
};

/** Values of the Algorithm parameter. */
enum PlateAlgorithm : int
{
    plateSimple = 0, // NRev
    plateNested = 1, // NRevB
    plateTank = 2, // rvb::strev_f
    numPlateAlgorithms
};

extern const std::array<ReverbParameter, numPlateParameters> plateParameters;
extern const std::array<float, numPlateParameters> plateDefaults;

//==============================================================================
/** A nested comb/all-pass model with a damping low-pass (the Dampen cut-off)
    inside the low-pass between its all-passes. */
template <class Model>
class DampedNRevModel : public Model
{
public:
    /** Limited to [0, half the filter rate]; a cut-off at that limit passes
        everything. The filter states are kept. */
    void setDampingFrequency (float hz)
    {
        dampingFrequency = this->clampfrequency (hz);
        dampL.setlowpass (dampingFrequency, this->getfiltersamplerate());
        dampR.setlowpass (dampingFrequency, this->getfiltersamplerate());
    }
    float getDampingFrequency() const noexcept { return dampingFrequency; }

    void applyrateandsize() override
    {
        Model::applyrateandsize();
        setDampingFrequency (dampingFrequency);
    }

    void mute() override
    {
        Model::mute();
        dampL.mute();
        dampR.mute();
    }

    float dampingFrequency = 20000.0f;
    rvb::iir_1st_f dampL, dampR;

protected:
    auto damperL() noexcept
    {
        return [this] (float x)
        { return dampL.process (x); };
    }
    auto damperR() noexcept
    {
        return [this] (float x)
        { return dampR.process (x); };
    }
};

/** Algorithm "Simple": rvb::nrev_f with the damping low-pass, and the right
    network ending in its own seventh all-pass. */
class NRev final : public DampedNRevModel<rvb::nrev_f>
{
public:
    void processloop (std::int32_t count, const float* inL, const float* inR, float* outL, float* outR) override
    {
        nrevloop (count, inL, inR, outL, outR, damperL(), damperR(), allpassR[6]);
    }
};

/** Algorithm "Nested": rvb::nrevb_f with the damping low-pass. */
class NRevB final : public DampedNRevModel<rvb::nrevb_f>
{
public:
    void processloop (std::int32_t count, const float* inL, const float* inR, float* outL, float* outR) override
    {
        nrevbloop (count, inL, inR, outL, outR, damperL(), damperR());
    }
};

//==============================================================================
/** The plate reverb: each input passes a one-pole high-pass (Low Cut) and
    low-pass (High Cut), the chosen model renders the filtered pair, and
        out = in * Dry Level / 100 + model output * Wet Level / 100
    with the unfiltered input as the dry part. Width, Predelay, Decay and Dampen
    reach all three models, so a model chosen later already carries them; only
    the chosen one renders. Leaving a model mutes it, so it restarts from silence
    when chosen again. */
class ReverbPlateDSP final : public ReverbEngine<numPlateParameters>
{
public:
    explicit ReverbPlateDSP (double sampleRate);
    ~ReverbPlateDSP() override;

    void reset() override;

    /** Re-sizes the three models for the new rate and rebuilds the input
        filters from the pending Low Cut and High Cut. A rate that is not
        positive is ignored. [message thread, never while a block runs] */
    void setSampleRate (double rate);
    double getSampleRate() const noexcept { return sampleRate; }

    /** Input filters of both channels; hz is limited to [0, rate / 2]. */
    void setLowCut (float hz);
    void setHighCut (float hz);

    float getDryLevel() const noexcept { return dryLevel; }
    float getWetLevel() const noexcept { return wetLevel; }
    /** The model that renders: &getNRev(), &getNRevB() or &getStrev(). */
    const rvb::revbase_f* getModel() const noexcept { return model; }
    const NRev& getNRev() const noexcept { return nrev; }
    const NRevB& getNRevB() const noexcept { return nrevb; }
    const rvb::strev_f& getStrev() const noexcept { return strev; }
    const rvb::iir_1st_f& getInputLowPass() const noexcept { return inputLowPassL; }
    const rvb::iir_1st_f& getInputHighPass() const noexcept { return inputHighPassL; }

private:
    void applyParameter (std::uint32_t index, float value) override;
    void renderChunk (const float* const* inputs, float* const* outputs,
                      std::uint32_t offset, std::uint32_t numFrames) override;
    void chooseModel (float value);

    double sampleRate = 48000.0;
    float dryLevel = 0.0f;
    float wetLevel = 0.0f;
    rvb::iir_1st_f inputLowPassL, inputLowPassR;
    rvb::iir_1st_f inputHighPassL, inputHighPassR;
    rvb::revbase_f* model = nullptr;
    NRev nrev;
    NRevB nrevb;
    rvb::strev_f strev;
    float inputBufferL[maxChunkFrames] {};
    float inputBufferR[maxChunkFrames] {};
    float outputBufferL[maxChunkFrames] {};
    float outputBufferR[maxChunkFrames] {};
};
