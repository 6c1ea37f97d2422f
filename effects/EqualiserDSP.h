#pragma once

#include "effects/EffectEngine.h"
#include "effects/EqFilter.h"
#include "effects/ReverbParameter.h"

#include <array>
#include <cstddef>
#include <cstdint>

/** Parameter indices of the equaliser: three per band, band k from 3k on. */
enum EqParameterIndex : std::uint32_t
{
    eqBand1Frequency = 0,
    eqBand1Gain,
    eqBand1Bandwidth,
    eqBand2Frequency,
    eqBand2Gain,
    eqBand2Bandwidth,
    eqBand3Frequency,
    eqBand3Gain,
    eqBand3Bandwidth,
    numEqParameters
};

constexpr int eqNumBands = 3;
constexpr std::uint32_t eqParametersPerBand = 3;

extern const std::array<ReverbParameter, numEqParameters> eqParameters;
/** The table's defaults, in index order (derived from the rows). */
extern const std::array<float, numEqParameters> eqDefaults;

/** The three-band equaliser: one peaking filter per band and channel, the
    bands in series on each channel. Band values arrive through the parameter
    hand-over, are held to the table's ranges, and re-design that band's two
    filters at the start of the next block; the filters' history carries on. */
class EqualiserDSP final : public EffectEngine<numEqParameters>
{
public:
    /** Designed at the rate with the default bands. */
    explicit EqualiserDSP (double sampleRate = startRate);

    /** [processing thread] numFrames frames from inputs to outputs (they may
        be the same arrays). */
    void process (const float* const* inputs, float* const* outputs, std::uint32_t numFrames) override;

    /** Clears the filters' history. [never while a block runs] */
    void reset() override;

    /** Hands one band's three values over. [message thread] */
    void setBand (int band, double frequency, double gain, double bandwidth);

    /** The value a band is designed with, after the range check. */
    float getDesignValue (std::uint32_t index) const noexcept { return index < numEqParameters ? designValues[index] : 0.0f; }

    /** [processing thread, or while no block runs] */
    const eq_filter& getFilter (int band, int channel) const noexcept
    {
        return filters[(std::size_t) channel][(std::size_t) band];
    }

private:
    void applyParameter (std::uint32_t index, float value) override;

    /** A band's centre is designed for the rate: re-applying it re-designs the
        band (a rate below 8000 Hz leaves the designs as they are). */
    bool dependsOnRate (std::uint32_t index) const override { return index % eqParametersPerBand == 0; }

    void designBand (int band);

    std::array<float, numEqParameters> designValues;
    std::array<std::array<eq_filter, eqNumBands>, 2> filters {};
};
