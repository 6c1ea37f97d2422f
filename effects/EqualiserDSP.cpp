/*
 * Holds the equaliser's parameter table and the engine that turns it into six peaking filters, one
 * per band and channel. A value handed over through setParameter reaches applyParameter, which
 * clamps it to its row's range, stores it in designValues and re-designs that band's two filters.
 * Processing first applies pending values, so a change takes effect at the start of the next
 * block. The block is then filtered in place in the outputs, with the three bands in series per
 * channel. The filters' history carries on through re-designs.
 */
#include "effects/EqualiserDSP.h"

#include <algorithm>

// Ranges are the panel's: what its mouse keeps to, and what typed values are
// held to. The bandwidth's upper end keeps the design's poles inside the unit
// circle (see eqMaxBandwidth).
// Defaults: band k at k^3 x 505 + 125 Hz (125, 630, 4165 Hz), flat, 0.8 octave.
const std::array<ReverbParameter, numEqParameters> eqParameters { {
    { "Band 1 Frequency", "band1_frequency", 20.0f, 20000.0f, 125.0f, "Hz" },
    { "Band 1 Gain", "band1_gain", -30.0f, 15.0f, 0.0f, "dB" },
    { "Band 1 Bandwidth", "band1_bandwidth", (float) eqMinBandwidth, (float) eqMaxBandwidth, 0.8f, "oct" },
    { "Band 2 Frequency", "band2_frequency", 20.0f, 20000.0f, 630.0f, "Hz" },
    { "Band 2 Gain", "band2_gain", -30.0f, 15.0f, 0.0f, "dB" },
    { "Band 2 Bandwidth", "band2_bandwidth", (float) eqMinBandwidth, (float) eqMaxBandwidth, 0.8f, "oct" },
    { "Band 3 Frequency", "band3_frequency", 20.0f, 20000.0f, 4165.0f, "Hz" },
    { "Band 3 Gain", "band3_gain", -30.0f, 15.0f, 0.0f, "dB" },
    { "Band 3 Bandwidth", "band3_bandwidth", (float) eqMinBandwidth, (float) eqMaxBandwidth, 0.8f, "oct" },
} };

const std::array<float, numEqParameters> eqDefaults = defaultsOf (eqParameters);

EqualiserDSP::EqualiserDSP (double rate)
    : EffectEngine (eqParameters), designValues (eqDefaults)
{
    for (auto& channel : filters)
        for (auto& f : channel)
            eq_filter_init (&f);
    // The rate is set before the first design, so every band is designed for it.
    setSampleRate (rate);
    applyChangedParameters(); // designs every band before the first block
}

void EqualiserDSP::setBand (int band, double frequency, double gain, double bandwidth)
{
    // An out-of-range band is ignored; band k's values sit at indices 3k, 3k + 1 and 3k + 2, e.g.
    // band 2 at 6, 7 and 8.
    if (band < 0 || band >= eqNumBands)
        return;
    const auto first = (std::uint32_t) band * eqParametersPerBand;
    setParameter (first, (float) frequency);
    setParameter (first + 1, (float) gain);
    setParameter (first + 2, (float) bandwidth);
}

void EqualiserDSP::reset()
{
    // Only the history is cleared; coefficients and fs stay, so no re-design is needed.
    for (auto& channel : filters)
        for (auto& f : channel)
            f.x1 = f.x2 = f.y1 = f.y2 = 0.0f;
}

void EqualiserDSP::applyParameter (std::uint32_t index, float value)
{
    const auto& p = eqParameters[index];
    // A gain of -40 becomes -30 and one of 25 becomes 15.
    if (! (value >= p.minimum)) // NaN too
        value = p.minimum;
    if (value > p.maximum)
        value = p.maximum;
    designValues[index] = value;
    // Index 7 re-designs band 2 (zero-based) with all three of its stored values.
    designBand ((int) (index / eqParametersPerBand));
}

void EqualiserDSP::designBand (int band)
{
    const auto first = (std::size_t) band * eqParametersPerBand;
    // Both channels get the same design; below 8000 Hz, eq_filter_design returns -2 and the old
    // coefficients stay.
    for (auto& channel : filters)
        eq_filter_design (&channel[(std::size_t) band], (float) getSampleRate(), designValues[first],
                          designValues[first + 1], designValues[first + 2]);
}

void EqualiserDSP::process (const float* const* inputs, float* const* outputs, std::uint32_t numFrames)
{
    applyChangedParameters();

    // Copying first lets the bands filter the output arrays in place; when an output is its input,
    // the copy is skipped.
    if (inputs[0] != outputs[0])
        std::copy (inputs[0], inputs[0] + numFrames, outputs[0]);
    if (inputs[1] != outputs[1])
        std::copy (inputs[1], inputs[1] + numFrames, outputs[1]);

    eq_filter* left[eqNumBands] { &filters[0][0], &filters[0][1], &filters[0][2] };
    eq_filter* right[eqNumBands] { &filters[1][0], &filters[1][1], &filters[1][2] };
    eq_filter_process_bands (left, right, eqNumBands, outputs[0], outputs[1], (int) numFrames);
}
