#pragma once

#include "effects/ReverbEngine.h"
#include "effects/ReverbParameter.h"
#include "rvb/filter.h"
#include "rvb/nrev.h"
#include "rvb/strev.h"

#include <array>
#include <cstdint>
#include <vector>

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
/** The table's defaults, in index order (derived from the rows). */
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
/** The plate's predelay: one stereo line on the models' output, its room
    reserved when the rate is set, so that a Predelay change only moves the
    read position. Equivalent to the models' own initial delay on their wet
    path (their dry gain is 0 and their mix is linear). */
class PlatePredelay
{
public:
    /** Room for delays up to maxSamples, cleared. [may allocate; set-up only] */
    void reserve (std::int32_t maxSamples);
    /** Samples of delay, limited to the reserved room; 0 passes the input. */
    void setDelay (std::int32_t samples) noexcept;
    std::int32_t getDelay() const noexcept { return delay; }
    std::int32_t getMaxDelay() const noexcept { return (std::int32_t) left.size() - 1; }
    void clear() noexcept;
    /** Delays numFrames frames of both channels in place; at a delay of 0
        they pass unchanged, and are still recorded. */
    void process (float* l, float* r, std::uint32_t numFrames) noexcept;

private:
    std::vector<float> left, right;
    std::int32_t delay = 0;
    std::int32_t write = 0;
};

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
    /** The longest predelay the engine keeps room for: the table's maximum. */
    static constexpr float maxPredelayMs = 100.0f;

    explicit ReverbPlateDSP (double sampleRate = startRate);
    ~ReverbPlateDSP() override;

    void reset() override;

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
    /** The predelay in samples at the current rate. */
    std::int32_t getPredelaySamples() const noexcept { return predelay.getDelay(); }

private:
    void applyParameter (std::uint32_t index, float value) override;
    /** Re-sizes the three models and the predelay for the rate and rebuilds
        the input filters from the pending Low Cut and High Cut. */
    void rateChanged (double rate) override;
    /** Dampen and Predelay: the models keep them as last limited to the old
        rate's Nyquist frequency or rounded to its samples. */
    bool dependsOnRate (std::uint32_t index) const override;
    void renderChunk (const float* const* inputs, float* const* outputs,
                      std::uint32_t offset, std::uint32_t numFrames) override;
    void chooseModel (float value);

    float dryLevel = 0.0f;
    float wetLevel = 0.0f;
    rvb::iir_1st_f inputLowPassL, inputLowPassR;
    rvb::iir_1st_f inputHighPassL, inputHighPassR;
    rvb::revbase_f* model = nullptr;
    NRev nrev;
    NRevB nrevb;
    rvb::strev_f strev;
    PlatePredelay predelay;
    Scratch scratch; // inL/inR: the unfiltered input; wetL/wetR: the model output
    float filteredL[maxChunkFrames] {};
    float filteredR[maxChunkFrames] {};
};
