#pragma once

#include "core/BlockStage.h"
#include "core/FarEndSink.h"
#include "effects/EchoCancellerEngine.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** Parameter panel of the echo canceller and the owner of its engine: the
    "Pre-AEC" and "AEC" switches and the echo detection range, which sets the
    canceller's filter length. It is the dispatcher's stage for "AEC" and the
    output path's far-end sink.

    The owner keeps the panel for the whole run and shows it in a dialog
    without giving it up, so the settings persist between openings. */
class AecParaWnd : public juce::Component,
                   public juce::Slider::Listener,
                   public BlockStage,
                   public FarEndSink
{
public:
    static constexpr int panelWidth = 338;
    static constexpr int panelHeight = 560;

    AecParaWnd();
    ~AecParaWnd() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void sliderValueChanged (juce::Slider* slider) override;

    /** [processing thread] */
    void processStage (float* const* inputs, float* const* outputs) override;
    /** [message thread, never during a step] Rebuilds the canceller for the rate. */
    void setProcessRate (int hz) override;

    void feedFarEnd (const float* left, const float* right, int numSamples, double deviceRate) override;
    void captureBacklog (int frames) override;

    /** The slider position whose filter is 9600 samples at the engine's rate. */
    static int initialRangeFor (double sampleRate) noexcept;

    EchoCancellerEngine engine;
    juce::ToggleButton preAecToggle { "Pre-AEC" };
    juce::ToggleButton aecToggle { "AEC" };
    juce::Label rangeCaption;
    juce::Slider rangeSlider;
    juce::Label rangeValueLabel;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AecParaWnd)
};
