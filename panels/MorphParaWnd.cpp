#include "panels/MorphParaWnd.h"

using namespace ReverbPanelLook;

namespace
{
// Row i: caption at (30, 40 + 70 i), slider and value label 30 pixels below.
constexpr RowBounds horizontalRowAt (int i)
{
    return { { 30, 40 + 70 * i, 150, 23 }, { 30, 70 + 70 * i, 230, 20 }, { 270, 70 + 70 * i, 50, 20 } };
}

constexpr Box simpleToggleBox { 30, 10, 100, 20 };
constexpr Box exportToggleBox { 150, 10, 100, 20 };
constexpr Box defaultButtonBox { 30, 340, 150, 28 };
} // namespace

const std::array<RowSpec, numMorphRows> morphRows { {
    { morphPitchShift, RowKind::horizontal, ValueFormat::oneDecimal, "Morph Pitch Shift :", true, horizontalRowAt (0) },
    { morphFormant, RowKind::horizontal, ValueFormat::oneDecimal, "Morph Formant :", true, horizontalRowAt (1) },
    { morphRobotLevel, RowKind::horizontal, ValueFormat::oneDecimal, "Robot Level :", true, horizontalRowAt (2) },
    { morphEchoLevel, RowKind::horizontal, ValueFormat::oneDecimal, "Echo Level :", true, horizontalRowAt (3) },
} };

MorphParaWnd::MorphParaWnd()
    : rows (morphRows, morphParameters, widgetArrays (captionLabels, sliders, valueLabels))
{
    setSize (panelWidth, panelHeight);

    // Exactly one mode is on: each toggle's click sets the other to its opposite.
    simpleToggle.onClick = [this]
    {
        exportToggle.setToggleState (! simpleToggle.getToggleState(), juce::dontSendNotification);
        modeChanged();
    };
    exportToggle.onClick = [this]
    {
        simpleToggle.setToggleState (! exportToggle.getToggleState(), juce::dontSendNotification);
        modeChanged();
    };
    addAndMakeVisible (simpleToggle);
    addAndMakeVisible (exportToggle);
    simpleToggle.setToggleState (true, juce::dontSendNotification);
    exportToggle.setToggleState (false, juce::dontSendNotification);
    modeChanged();

    buildRows (rows);

    // Until a slider moves, its label shows the value in its shortest form
    // ("0", "1"); a moved slider shows one decimal. Setting the formant's range
    // first pulls it to 0.2, so its slider reports the move back to 1 as soon
    // as the message loop runs, and its label reads "1.0".
    for (const auto& row : rows)
        valueLabels[row.parameter].setText (juce::String (dsp->getPendingParameter (row.parameter)),
                                            juce::dontSendNotification);

    defaultButton.onClick = [this]
    { restoreDefaults(); };
    addAndMakeVisible (defaultButton);
}

void MorphParaWnd::resized()
{
    place (simpleToggle, simpleToggleBox);
    place (exportToggle, exportToggleBox);
    rows.place();
    place (defaultButton, defaultButtonBox);
}

void MorphParaWnd::restoreDefaults()
{
    simpleToggle.setToggleState (true, juce::sendNotification);

    // Only a slider whose value changes reports it, and only its label changes.
    for (const auto& row : rows)
        sliders[row.parameter].setValue (morphDefaults[row.parameter], juce::sendNotificationAsync);
}

void MorphParaWnd::modeChanged()
{
    dsp->setParameter (morphSimpleMode, simpleToggle.getToggleState() ? 1.0f : 0.0f);
}
