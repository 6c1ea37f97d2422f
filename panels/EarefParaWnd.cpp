#include "panels/EarefParaWnd.h"

#include "panels/ReverbPanelLook.h"

using namespace ReverbPanelLook;

namespace
{
constexpr double engineStartRate = 48000.0;
}

EarefParaWnd::EarefParaWnd()
{
    setSize (338, 560);
    dsp = std::make_unique<ReverbEarefDSP> (engineStartRate);

    for (auto& program : earefPrograms)
        programModel.addItem (program.name);

    setUpList (*this, programList, programModel,
               [this] (int row, juce::ListBox* list)
               { onProgramSelected (row, list); });

    for (int i = 0; i < numRows; ++i)
    {
        const auto& parameter = earefParameters[(size_t) i];
        const float v = dsp->getPendingParameter ((std::uint32_t) i);
        auto& name = nameLabels[(size_t) i];

        setUpNameLabel (name, parameter.name);

        if (i == earefDryLevel)
            name.setText ("dry-wet ratio", juce::dontSendNotification);

        // The wet level follows the dry bar; its row is set up but never shown.
        if (i != earefWetLevel)
            addAndMakeVisible (name);

        // The program list is this row's control.
        if (i == earefProgram)
        {
            name.setText ("Reflection Type", juce::dontSendNotification);
            programList.selectRow ((int) v);
            continue;
        }

        const auto kind = (i == earefDryLevel || i == earefWetLevel) ? SliderKind::bar : SliderKind::knob;
        setUpSlider (sliders[(size_t) i], kind, parameter, 1.0, v, this, &lookAndFeel);
        setUpValueLabel (valueLabels[(size_t) i], formatValue (v, parameter.unit));

        if (i != earefWetLevel)
        {
            addAndMakeVisible (sliders[(size_t) i]);
            addAndMakeVisible (valueLabels[(size_t) i]);
        }
    }
}

EarefParaWnd::~EarefParaWnd()
{
    detachLook (sliders.data(), numRows);
    dsp.reset();
}

void EarefParaWnd::paint (juce::Graphics& g)
{
    paintPanel (*this, g);
}

void EarefParaWnd::resized()
{
    nameLabels[earefDryLevel].setBounds (10, 10, 50, 38);
    nameLabels[earefWetLevel].setBounds (50, 10, 50, 38);
    sliders[earefDryLevel].setBounds (25, 50, 16, 120);
    sliders[earefWetLevel].setBounds (65, 50, 16, 120);
    valueLabels[earefDryLevel].setBounds (13, 172, 40, 20);
    valueLabels[earefWetLevel].setBounds (53, 172, 40, 20);

    // Size and Width side by side, Low Cut and High Cut below them.
    for (int row = (int) earefSize; row <= (int) earefHighCut; ++row)
    {
        const int k = row - earefSize;
        placeKnob (nameLabels[(size_t) row], sliders[(size_t) row], valueLabels[(size_t) row],
                   120 + 86 * (k % 2), 18 + 92 * (k / 2));
    }

    nameLabels[earefProgram].setBounds (120, 215, 90, 26);
    programList.setBounds (120, 240, 103, 181);
}

void EarefParaWnd::sliderValueChanged (juce::Slider* slider)
{
    const int row = indexOf (slider, sliders.data(), numRows);

    if (row < 0)
        return;

    const auto value = (float) slider->getValue();
    dsp->setParameter ((std::uint32_t) row, value);

    // One bar sets the balance: the wet level is always 100 minus the dry level.
    if (row == earefDryLevel)
        dsp->setParameter (earefWetLevel, 100.0f - value);

    valueLabels[(size_t) row].setText (formatValue (value, earefParameters[(size_t) row].unit),
                                       juce::dontSendNotification);
}

void EarefParaWnd::onProgramSelected (int, juce::ListBox* list)
{
    if (list != &programList)
        return;

    // -1 when nothing is selected; the engine keeps its pattern then.
    dsp->setParameter (earefProgram, (float) selectedRow (programList));
}

void EarefParaWnd::processStage (float* const* inputs, float* const* outputs)
{
    dsp->process (inputs, outputs, (std::uint32_t) StageDispatcher::blockSize);
}

void EarefParaWnd::setProcessRate (int hz)
{
    dsp->setSampleRate ((double) hz);
}
