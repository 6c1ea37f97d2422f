#include "panels/PlateParaWnd.h"

#include "panels/ReverbPanelLook.h"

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
constexpr int bootPreset = 1; // "Bright Plate", the engine's defaults

ValueFormat formatOf (int row) { return row == plateDecay ? ValueFormat::oneDecimal : ValueFormat::whole; }

juce::String valueText (int row, float value)
{
    return formatValue (value, plateParameters[(size_t) row].unit, formatOf (row));
}
} // namespace

PlateParaWnd::PlateParaWnd()
{
    setSize (338, 560);
    dsp = std::make_unique<ReverbPlateDSP> (engineStartRate);

    for (auto* name : plateAlgorithmNames)
        algorithmModel.addItem (name);

    setUpList (*this, algorithmList, algorithmModel,
               [this] (int row, juce::ListBox* list)
               { onListSelection (row, list); });

    for (int i = 0; i < numRows; ++i)
    {
        const auto& parameter = plateParameters[(size_t) i];
        const float v = dsp->getPendingParameter ((std::uint32_t) i);
        auto& name = nameLabels[(size_t) i];

        setUpNameLabel (name, parameter.name);

        if (i == plateDryLevel)
            name.setText ("dry-wet ratio", juce::dontSendNotification);

        // The wet level follows the dry bar; its row is set up but never shown.
        if (i != plateWetLevel)
            addAndMakeVisible (name);

        // The algorithm list is this row's control.
        if (i == plateAlgorithm)
        {
            algorithmList.selectRow ((int) v);
            continue;
        }

        const auto kind = (i == plateDryLevel || i == plateWetLevel) ? SliderKind::bar : SliderKind::knob;
        setUpSlider (sliders[(size_t) i], kind, parameter, stepFor (formatOf (i)), v, this, &lookAndFeel);
        setUpValueLabel (valueLabels[(size_t) i], valueText (i, v));

        if (i != plateWetLevel)
        {
            addAndMakeVisible (sliders[(size_t) i]);
            addAndMakeVisible (valueLabels[(size_t) i]);
        }
    }

    presetCaption.setText ("Preset List :", juce::dontSendNotification);
    addAndMakeVisible (presetCaption);

    for (auto& preset : platePresets)
        presetModel.addItem (preset.name);

    setUpList (*this, presetList, presetModel,
               [this] (int row, juce::ListBox* list)
               { onListSelection (row, list); });

    presetList.selectRow (bootPreset);
    applyPreset();
}

PlateParaWnd::~PlateParaWnd()
{
    detachLook (sliders.data(), numRows);
    dsp.reset();
}

void PlateParaWnd::paint (juce::Graphics& g)
{
    paintPanel (*this, g);
}

void PlateParaWnd::resized()
{
    nameLabels[plateDryLevel].setBounds (10, 10, 50, 38);
    nameLabels[plateWetLevel].setBounds (50, 10, 50, 38);
    sliders[plateDryLevel].setBounds (25, 50, 16, 120);
    sliders[plateWetLevel].setBounds (65, 50, 16, 120);
    valueLabels[plateDryLevel].setBounds (13, 172, 40, 20);
    valueLabels[plateWetLevel].setBounds (53, 172, 40, 20);

    // Width, Predelay, Decay in the first row of knobs, Low Cut, High Cut, Dampen below.
    for (int row = (int) plateWidth; row <= (int) plateDampen; ++row)
    {
        const int k = row - plateWidth;
        const int x = 110 + 76 * (k % 3), y = 16 + 92 * (k / 3);
        nameLabels[(size_t) row].setBounds (x, y, 60, 15);
        sliders[(size_t) row].setBounds (x + 3, y + 16, 52, 52);
        valueLabels[(size_t) row].setBounds (x, y + 66, 60, 13);
    }

    nameLabels[plateAlgorithm].setBounds (186, 206, 60, 26);
    algorithmList.setBounds (186, 236, 86, 82);
    presetCaption.setBounds (16, 206, 100, 26);
    presetList.setBounds (16, 236, 100, 182);
}

void PlateParaWnd::sliderValueChanged (juce::Slider* slider)
{
    const int row = indexOf (slider, sliders.data(), numRows);

    if (row < 0)
        return;

    const auto value = (float) slider->getValue();
    dsp->setParameter ((std::uint32_t) row, value);

    // One bar sets the balance: the wet level is always 100 minus the dry level.
    if (row == plateDryLevel)
        dsp->setParameter (plateWetLevel, 100.0f - value);

    valueLabels[(size_t) row].setText (valueText (row, value), juce::dontSendNotification);
}

void PlateParaWnd::applyPreset()
{
    const int r = selectedRow (presetList);

    if (r < 0 || r >= (int) platePresets.size())
        return;

    const auto& values = platePresets[(size_t) r].values;

    for (int i = plateAlgorithm; i < numRows; ++i)
    {
        const float x = values[(size_t) i];
        dsp->setParameter ((std::uint32_t) i, x);

        if (i == plateAlgorithm)
        {
            // The list's callback sends the same value again when the row changes.
            algorithmList.selectRow ((int) x);
            continue;
        }

        sliders[(size_t) i].setValue (x, juce::sendNotificationAsync);
        valueLabels[(size_t) i].setText (valueText (i, x), juce::dontSendNotification);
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
    dsp->process (inputs, outputs, (std::uint32_t) StageDispatcher::blockSize);
}

void PlateParaWnd::setProcessRate (int hz)
{
    dsp->setSampleRate ((double) hz);
}
