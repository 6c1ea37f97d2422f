#pragma once

#include "core/BlockStage.h"
#include "effects/ReverbPlateDSP.h"
#include "panels/MyListBoxModel.h"
#include "panels/ReverbPanelLook.h"

#include <array>
#include <memory>
#include <juce_gui_basics/juce_gui_basics.h>

/** A named plate setting: one value per engine parameter. Presets leave the
    dry-wet ratio (Dry Level, Wet Level) alone. */
struct PlatePreset
{
    const char* name;
    std::array<float, numPlateParameters> values;
};

/** Rows of the algorithm list; row r is Algorithm r. */
extern const std::array<const char*, numPlateAlgorithms> plateAlgorithmNames;
extern const std::array<PlatePreset, 8> platePresets;

/** The plate panel's rows: the dry/wet balance as one bar (the wet level
    follows it, hidden), the algorithm list, and Width, Predelay, Decay, Low
    Cut, High Cut and Dampen as knobs in two rows of three. */
extern const std::array<ReverbPanelLook::RowSpec, numPlateParameters> plateRows;

/** Parameter panel of the plate reverb. It owns the engine, shows the dry/wet
    balance as one bar, Width, Predelay, Decay, Low Cut, High Cut and Dampen as
    knobs (all from the row table above), the algorithms and the presets as
    lists, and is the dispatcher's stage for "Plate Reverb".

    The owner keeps the panel for the whole run and shows it in a dialog
    without giving it up, so the settings persist between openings. */
class PlateParaWnd : public juce::Component,
                     public BlockStage
{
public:
    static constexpr int numRows = (int) numPlateParameters;

    PlateParaWnd();
    ~PlateParaWnd() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** Applies the preset selected in the preset list (nothing without one). */
    void applyPreset();

    /** Selection callback of both lists. */
    void onListSelection (int row, juce::ListBox* list);

    /** [processing thread] Runs the engine on one 1024-frame block. */
    void processStage (float* const* inputs, float* const* outputs) override;

    /** [message thread, never during a block] */
    void setProcessRate (int hz) override;

    // The controls are public so that the owner and tests can drive the panel
    // as a user would. The knobs' look comes first: it outlives them.
    juce::LookAndFeel_V3 lookAndFeel;
    std::unique_ptr<ReverbPlateDSP> dsp;
    std::array<juce::Label, numRows> nameLabels;
    std::array<juce::Slider, numRows> sliders; // by parameter; row 1 (Wet Level) is hidden, row 2 unused
    std::array<juce::Label, numRows> valueLabels;
    MyListBoxModel algorithmModel;
    juce::ListBox algorithmList;
    juce::Label presetCaption;
    MyListBoxModel presetModel;
    juce::ListBox presetList;
    const ReverbPanelLook::RowTable rows;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlateParaWnd)
};
