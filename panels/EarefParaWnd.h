#pragma once

#include "effects/ReverbEarefDSP.h"
#include "panels/EnginePanel.h"
#include "panels/MyListBoxModel.h"
#include "panels/ReverbPanelLook.h"

#include <array>
#include <juce_gui_basics/juce_gui_basics.h>

/** The early panel's rows: the dry/wet balance as one bar (the wet level
    follows it, hidden), the program list, and Size, Width, Low Cut and High
    Cut as knobs. */
extern const std::array<ReverbPanelLook::RowSpec, numEarefParameters> earefRows;

/** Parameter panel of the early-reflection effect. It owns the engine, shows
    its parameters from the row table above, and is the dispatcher's stage for
    "Early Reverb".

    The owner keeps the panel for the whole run and shows it in a dialog
    without giving it up, so the settings persist between openings. */
class EarefParaWnd : public EnginePanel<ReverbEarefDSP>
{
public:
    static constexpr int numRows = (int) numEarefParameters;

    EarefParaWnd();

    void resized() override;

    /** Selection callback of the program list. */
    void onProgramSelected (int row, juce::ListBox* list);

    // The controls are public so that the owner and tests can drive the panel
    // as a user would.
    std::array<juce::Label, numRows> nameLabels;
    std::array<juce::Slider, numRows> sliders; // by parameter; row 1 (Wet Level) is hidden, row 2 unused
    std::array<juce::Label, numRows> valueLabels;
    MyListBoxModel programModel;
    juce::ListBox programList;
    const ReverbPanelLook::RowTable rows;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EarefParaWnd)
};
