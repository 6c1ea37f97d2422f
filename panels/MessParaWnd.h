#pragma once

#include "effects/MessReverbDSP.h"
#include "pipeline/StageDispatcher.h"

#include <array>
#include <juce_gui_basics/juce_gui_basics.h>

/** Parameter panel of the "Mess Reverb" stage. It holds the engine, and with
    it the whole reverb record, by value: one slider per parameter, "Gain"
    and "Mix" as bars, the others as knobs, each with its name above and its
    value in percent below.

    The owner keeps the panel for the whole run and shows it in a dialog
    without giving it up, so the settings persist between openings. */
class MessParaWnd : public juce::Component,
                    public juce::Slider::Listener,
                    public BlockStage
{
public:
    static constexpr int numRows = (int) numMessParameters;

    MessParaWnd();
    ~MessParaWnd() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void sliderValueChanged (juce::Slider* slider) override;

    /** The rate in whole hertz; the reverb falls silent. [message thread, never during a block] */
    void setSampleRate (int rate) { reverb.setSampleRate ((double) rate); }

    /** [processing thread] One 1024-frame block. */
    void processBlock (float* const* inputs, float* const* outputs);

    void processStage (float* const* inputs, float* const* outputs) override { processBlock (inputs, outputs); }
    void setProcessRate (int hz) override { setSampleRate (hz); }

    // Public so that the owner and the tests can drive the panel as a user would.
    MessReverbDSP reverb;
    juce::LookAndFeel_V3 lookAndFeel; // of the seven knobs; outlives them
    std::array<juce::Label, numRows> nameLabels;
    std::array<juce::Slider, numRows> sliders;
    std::array<juce::Label, numRows> valueLabels;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MessParaWnd)
};
