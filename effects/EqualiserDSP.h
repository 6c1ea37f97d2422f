#pragma once

#include "effects/AbstractDSP.h"
#include "effects/EqFilter.h"
#include "effects/ReverbParameter.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

/** Parameter indices of the equaliser: three per band, band k at 3k. */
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
extern const std::array<float, numEqParameters> eqDefaults;

/** The three-band equaliser: one peaking filter per band and channel, the
    bands in series. Band values arrive through the parameter hand-over and
    are held to the table's ranges; each change re-designs that band's two
    filters at the start of the next block, their history carrying on. */
class EqualiserDSP final : public AbstractDSP
{
public:
    explicit EqualiserDSP (double sampleRate = 44100.0);

    void setParameter (std::uint32_t index, float value) override;
    void process (const float* const* inputs, float* const* outputs, std::uint32_t numFrames) override;
    void reset() override;

    /** Hands one band's three values over. [message thread] */
    void setBand (int band, double frequency, double gain, double bandwidth);

    /** Re-designs every filter at the new rate; a rate below 8000 Hz leaves the
        designs as they are. [message thread, never while a block runs] */
    void setSampleRate (double rate);
    double getSampleRate() const noexcept { return sampleRate; }

    float getPendingParameter (std::uint32_t index) const noexcept;
    /** The value a band is designed with, after the range check. */
    float getDesignValue (std::uint32_t index) const noexcept { return index < numEqParameters ? designValues[index] : 0.0f; }
    const eq_filter& getFilter (int band, int channel) const noexcept { return filters[(std::size_t) channel][(std::size_t) band]; }

private:
    void applyParameter (std::uint32_t index, float value);
    void designBand (int band);

    double sampleRate;
    std::array<float, numEqParameters> appliedParams; // as handed over
    std::array<float, numEqParameters> designValues; // held to the table's ranges
    std::array<std::atomic<float>, numEqParameters> pendingParams;
    std::array<std::array<eq_filter, eqNumBands>, 2> filters {};
};
