/*
 * Builds the echo canceller's panel: two switches and a range slider, each taking its starting
 * state from the owned engine and writing every change straight back to it. The slider's starting
 * range comes from the engine's sample rate through initialRangeFor. Audio blocks, far-end
 * samples, the capture backlog and rate changes from the dispatcher and output path are all
 * forwarded to the same engine.
 */
#include "panels/AecParaWnd.h"

#include "core/FixedTexts.h"

#include "panels/ReverbPanelLook.h"

namespace
{
using ReverbPanelLook::Box;
using ReverbPanelLook::place;

const juce::String rangeCaptionText ("Echo Detection Range :");
// The slider runs from 0 to 100 in steps of 5, giving 21 positions.
constexpr double rangeMinimum = 0.0, rangeMaximum = 100.0, rangeStep = 5.0;

struct Layout
{
    Box preAec, aec, caption, slider, value;
};
constexpr Layout layout {
    { 30, 20, 100, 20 }, // "Pre-AEC"
    { 150, 20, 100, 20 }, // "AEC"
    { 30, 56, 150, 23 }, // caption
    { 30, 86, 230, 20 }, // slider
    { 270, 86, 50, 20 }, // value label
};

void setUpLeftLabel (juce::Label& label, const juce::String& text, juce::uint32 colour)
{
    label.setText (text, juce::dontSendNotification);
    label.setColour (juce::Label::textColourId, juce::Colour (colour));
    label.setFont (juce::Font (ReverbPanelLook::labelFontHeight));
    label.setJustificationType (juce::Justification::left);
}
} // namespace

// At 48000 Hz: 9600 / 48000 × 1000 = 200, minus 100 is 100, and times 0.25 gives 25. At 44100 Hz
// the result 29.42 is truncated to 29. Any rate above 96000 Hz gives a negative result.
int AecParaWnd::initialRangeFor (double sampleRate) noexcept
{
    return (int) ((9600.0 / sampleRate * 1000.0 - 100.0) * 0.25);
}

AecParaWnd::AecParaWnd()
{
    setSize (panelWidth, panelHeight);

    addAndMakeVisible (preAecToggle);
    // Each switch gets its state without notification after its click handler is set, so showing
    // the engine's state does not call back into the engine.
    preAecToggle.onClick = [this]
    { engine.setPreAecEnabled (preAecToggle.getToggleState()); };
    preAecToggle.setToggleState (engine.isPreAecEnabled(), juce::dontSendNotification);

    addAndMakeVisible (aecToggle);
    aecToggle.onClick = [this]
    { engine.setAecEnabled (aecToggle.getToggleState()); };
    aecToggle.setToggleState (engine.isAecEnabled(), juce::dontSendNotification);

    const int initial = initialRangeFor (engine.getSampleRate());

    setUpLeftLabel (rangeCaption, rangeCaptionText, palette::white);
    addAndMakeVisible (rangeCaption);

    rangeSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    rangeSlider.setRange (rangeMinimum, rangeMaximum, rangeStep);
    rangeSlider.setColour (juce::Slider::backgroundColourId, juce::Colour (palette::black));
    rangeSlider.setColour (juce::Slider::trackColourId, juce::Colour (palette::orange));
    rangeSlider.setTextBoxStyle (juce::Slider::NoTextBox, false, 20, 20);
    // The value change is announced asynchronously. It is therefore delivered after the listener
    // below has been added, and sliderValueChanged then passes the initial range to the engine.
    rangeSlider.setValue (initial, juce::sendNotificationAsync);
    rangeSlider.addListener (this);
    addAndMakeVisible (rangeSlider);

    setUpLeftLabel (rangeValueLabel, juce::String (initial), palette::yellowGreen);
    addAndMakeVisible (rangeValueLabel);
}

AecParaWnd::~AecParaWnd()
{
    // Detaches the panel before its members, the slider among them, are destroyed.
    rangeSlider.removeListener (this);
}

void AecParaWnd::paint (juce::Graphics& g)
{
    ReverbPanelLook::paintPanel (*this, g);
}

void AecParaWnd::resized()
{
    place (preAecToggle, layout.preAec);
    place (aecToggle, layout.aec);
    place (rangeCaption, layout.caption);
    place (rangeSlider, layout.slider);
    place (rangeValueLabel, layout.value);
}

void AecParaWnd::sliderValueChanged (juce::Slider* slider)
{
    if (slider != &rangeSlider)
        return;

    // The step of 5 keeps the value a whole number, so the truncating cast loses nothing.
    const auto value = (long) rangeSlider.getValue();
    rangeValueLabel.setText (juce::String::formatted ("%ld", value), juce::dontSendNotification);
    engine.setRange ((int) value);
}

void AecParaWnd::processStage (float* const* inputs, float* const* outputs)
{
    // Each call processes exactly EchoCancellerEngine::blockSize frames, so the buffers passed in
    // must hold at least that many.
    engine.process (inputs, outputs, (std::uint32_t) EchoCancellerEngine::blockSize);
}

void AecParaWnd::setProcessRate (int hz)
{
    engine.setSampleRate ((double) hz);
    juce::Logger::writeToLog (fixedtext::aecRateChanged + juce::String (hz));
}

void AecParaWnd::feedFarEnd (const float* left, const float* right, int numSamples, double deviceRate)
{
    engine.feedFarEnd (left, right, numSamples, deviceRate);
}

void AecParaWnd::captureBacklog (int frames)
{
    engine.setCaptureBacklog (frames);
}
