#pragma once

#include "core/BlockStage.h"
#include "effects/MessReverbDSP.h"
#include "panels/ReverbPanelLook.h"

#include <array>
#include <juce_gui_basics/juce_gui_basics.h>

/** The Mess panel's rows: "Gain" and "Mix" as bars, the other seven as knobs
    in a grid of four columns below them; every value in percent. */
extern const std::array<ReverbPanelLook::RowSpec, numMessParameters> messRows;

/** Parameter panel of the "Mess Reverb" stage. It holds the engine, and with
    it the whole reverb record, by value, and is the dispatcher's stage for
    "Mess Reverb".

    The owner keeps the panel for the whole run and shows it in a dialog
    without giving it up, so the settings persist between openings. */
class MessParaWnd : public juce::Component,
                    public BlockStage
{
public:
    static constexpr int numRows = (int) numMessParameters;

    MessParaWnd();
    ~MessParaWnd() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** [message thread, never during a block] The rate in whole hertz; the
        reverb falls silent. */
    void setSampleRate (int rate);

    /** [processing thread] One 1024-frame block. */
    void processBlock (float* const* inputs, float* const* outputs);

    void processStage (float* const* inputs, float* const* outputs) override { processBlock (inputs, outputs); }
    void setProcessRate (int hz) override { setSampleRate (hz); }

    // Public so that the owner and the tests can drive the panel as a user
    // would. The knobs' look comes first: it outlives them.
    juce::LookAndFeel_V3 lookAndFeel;
    MessReverbDSP reverb;
    std::array<juce::Label, numRows> nameLabels;
    std::array<juce::Slider, numRows> sliders; // by parameter
    std::array<juce::Label, numRows> valueLabels;
    const ReverbPanelLook::RowTable rows;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MessParaWnd)
};
