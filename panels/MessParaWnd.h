#pragma once

#include "effects/MessReverbDSP.h"
#include "panels/EnginePanel.h"
#include "panels/ReverbPanelLook.h"

#include <array>
#include <juce_gui_basics/juce_gui_basics.h>

/** The Mess panel's rows: "Gain" and "Mix" as bars, the other seven as knobs
    in a grid of four columns below them; every value in percent. */
extern const std::array<ReverbPanelLook::RowSpec, numMessParameters> messRows;

/** Parameter panel of the "Mess Reverb" stage. It owns the engine, and with
    it the whole reverb record, and is the dispatcher's stage for "Mess
    Reverb"; a new rate (in whole hertz) silences the reverb.

    The owner keeps the panel for the whole run and shows it in a dialog
    without giving it up, so the settings persist between openings. */
class MessParaWnd : public EnginePanel<MessReverbDSP>
{
public:
    static constexpr int numRows = (int) numMessParameters;

    MessParaWnd();

    void resized() override;

    // Public so that the owner and the tests can drive the panel as a user
    // would.
    std::array<juce::Label, numRows> nameLabels;
    std::array<juce::Slider, numRows> sliders; // by parameter
    std::array<juce::Label, numRows> valueLabels;
    const ReverbPanelLook::RowTable rows;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MessParaWnd)
};
