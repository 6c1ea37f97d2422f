#pragma once

#include "core/BlockStage.h"
#include "effects/ReverbEarefDSP.h"
#include "panels/MyListBoxModel.h"
#include "panels/ReverbPanelLook.h"

#include <array>
#include <memory>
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
class EarefParaWnd : public juce::Component,
                     public BlockStage
{
public:
    static constexpr int numRows = (int) numEarefParameters;

    EarefParaWnd();
    ~EarefParaWnd() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** Selection callback of the program list. */
    void onProgramSelected (int row, juce::ListBox* list);

    /** [processing thread] Runs the engine on one 1024-frame block. */
    void processStage (float* const* inputs, float* const* outputs) override;

    /** [message thread, never during a block] */
    void setProcessRate (int hz) override;

    // The controls are public so that the owner and tests can drive the panel
    // as a user would. The knobs' look comes first: it outlives them.
    juce::LookAndFeel_V3 lookAndFeel;
    std::unique_ptr<ReverbEarefDSP> dsp;
    std::array<juce::Label, numRows> nameLabels;
    std::array<juce::Slider, numRows> sliders; // by parameter; row 1 (Wet Level) is hidden, row 2 unused
    std::array<juce::Label, numRows> valueLabels;
    MyListBoxModel programModel;
    juce::ListBox programList;
    const ReverbPanelLook::RowTable rows;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EarefParaWnd)
};
