#pragma once

#include "effects/ReverbPlateDSP.h"
#include "effects/ReverbPreset.h"
#include "panels/EnginePanel.h"
#include "panels/MyListBoxModel.h"
#include "panels/ReverbPanelLook.h"

#include <array>
#include <juce_gui_basics/juce_gui_basics.h>

/** A named plate setting. Presets leave the dry-wet ratio (Dry Level, Wet
    Level) alone. */
using PlatePreset = ReverbPreset<numPlateParameters>;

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
class PlateParaWnd : public EnginePanel<ReverbPlateDSP>
{
public:
    static constexpr int numRows = (int) numPlateParameters;

    PlateParaWnd();

    void resized() override;

    /** Applies the preset selected in the preset list (nothing without one). */
    void applyPreset();

    /** Selection callback of both lists. */
    void onListSelection (int row, juce::ListBox* list);

    // The controls are public so that the owner and tests can drive the panel
    // as a user would.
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
