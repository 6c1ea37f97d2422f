#include "panels/PlateParaWnd.h"

#include "core/Block.h"

using namespace ReverbPanelLook;

const std::array<const char*, numPlateAlgorithms> plateAlgorithmNames { "Simple", "Nested", "Tank" };

// Dry, Wet, Algorithm, Width, Predelay, Decay, Low Cut, High Cut, Dampen.
const std::array<PlatePreset, 8> platePresets { {
    { "Abrupt Plate", { 80, 20, 1, 100, 20, 0.2f, 50, 10000, 7000 } },
    { "Bright Plate", { 80, 20, 1, 100, 0, 0.4f, 200, 16000, 13000 } },
    { "Clear Plate", { 80, 20, 1, 100, 0, 0.6f, 100, 13000, 7000 } },
    { "Dark Plate", { 80, 20, 1, 100, 0, 0.8f, 50, 7000, 4000 } },
    { "Foil Tray", { 80, 20, 0, 50, 0, 0.3f, 200, 16000, 13000 } },
    { "Metal Roof", { 80, 20, 0, 120, 20, 0.5f, 100, 13000, 10000 } },
    { "Narrow Tank", { 80, 20, 2, 60, 10, 0.6f, 50, 10000, 7000 } },
    { "Phat Tank", { 80, 20, 2, 150, 10, 1.0f, 50, 10000, 4000 } },
} };

namespace
{
constexpr double engineStartRate = 48000.0;
constexpr int panelWidth = 338, panelHeight = 560;
constexpr int bootPreset = 1; // "Bright Plate", the engine's defaults

/** A plate knob's row at (x, y): name above, 52 x 52 knob, value below it. */
constexpr RowBounds plateKnobAt (int x, int y)
{
    return { { x, y, 60, 15 }, { x + 3, y + 16, 52, 52 }, { x, y + 66, 60, 13 } };
}
} // namespace

const std::array<RowSpec, numPlateParameters> plateRows { {
    { plateDryLevel, RowKind::bar, ValueFormat::whole, "dry-wet ratio", true, { { 10, 10, 50, 38 }, { 25, 50, 16, 120 }, { 13, 172, 40, 20 } }, plateWetLevel },
    { plateWetLevel, RowKind::bar, ValueFormat::whole, nullptr, false, { { 50, 10, 50, 38 }, { 65, 50, 16, 120 }, { 53, 172, 40, 20 } } },
    { plateAlgorithm, RowKind::list, ValueFormat::whole, nullptr, true, { { 186, 206, 60, 26 }, { 186, 236, 86, 82 }, {} } },
    { plateWidth, RowKind::knob, ValueFormat::whole, nullptr, true, plateKnobAt (110, 16) },
    { platePredelay, RowKind::knob, ValueFormat::whole, nullptr, true, plateKnobAt (186, 16) },
    { plateDecay, RowKind::knob, ValueFormat::oneDecimal, nullptr, true, plateKnobAt (262, 16) },
    { plateLowCut, RowKind::knob, ValueFormat::whole, nullptr, true, plateKnobAt (110, 108) },
    { plateHighCut, RowKind::knob, ValueFormat::whole, nullptr, true, plateKnobAt (186, 108) },
    { plateDampen, RowKind::knob, ValueFormat::whole, nullptr, true, plateKnobAt (262, 108) },
} };

PlateParaWnd::PlateParaWnd()
    : rows (plateRows, plateParameters, widgetArrays (nameLabels, sliders, valueLabels, &algorithmList))
{
    setSize (panelWidth, panelHeight);
    dsp = std::make_unique<ReverbPlateDSP> (engineStartRate);

    for (auto* name : plateAlgorithmNames)
        algorithmModel.addItem (name);

    setUpList (*this, algorithmList, algorithmModel,
               [this] (int row, juce::ListBox* list)
               { onListSelection (row, list); });

    // Selects the engine's algorithm in its list, which sends it again.
    rows.build (
        *this, [this] (std::uint32_t i)
        { return dsp->getPendingParameter (i); },
        lookAndFeel, [this] (std::uint32_t i, float v)
        { dsp->setParameter (i, v); });

    presetCaption.setText ("Preset List :", juce::dontSendNotification);
    addAndMakeVisible (presetCaption);

    fillList (presetModel, platePresets);
    setUpList (*this, presetList, presetModel,
               [this] (int row, juce::ListBox* list)
               { onListSelection (row, list); });

    presetList.selectRow (bootPreset); // its callback applies the preset
    applyPreset();
}

PlateParaWnd::~PlateParaWnd()
{
    rows.detachLooks();
    dsp.reset();
}

void PlateParaWnd::paint (juce::Graphics& g)
{
    paintPanel (*this, g);
}

void PlateParaWnd::resized()
{
    rows.place();
    presetCaption.setBounds (16, 206, 100, 26);
    presetList.setBounds (16, 236, 100, 182);
}

void PlateParaWnd::applyPreset()
{
    const int r = selectedRow (presetList);

    if (r < 0 || r >= (int) platePresets.size())
        return;

    // Presets leave the dry-wet ratio (indices 0 and 1) alone.
    const auto& values = platePresets[(size_t) r].values;

    for (std::uint32_t i = plateAlgorithm; i < numPlateParameters; ++i)
    {
        const float x = values[i];
        dsp->setParameter (i, x);

        if (i == plateAlgorithm)
            algorithmList.selectRow ((int) x); // when the row changes, its callback sends x again
        else
            rows.showValue (i, x);
    }
}

void PlateParaWnd::onListSelection (int, juce::ListBox* list)
{
    if (list == &presetList)
        applyPreset();
    else if (list == &algorithmList)
        dsp->setParameter (plateAlgorithm, (float) selectedRow (algorithmList)); // -1: none, ignored
}

void PlateParaWnd::processStage (float* const* inputs, float* const* outputs)
{
    dsp->process (inputs, outputs, (std::uint32_t) processBlockSize);
}

void PlateParaWnd::setProcessRate (int hz)
{
    dsp->setSampleRate ((double) hz);
}
