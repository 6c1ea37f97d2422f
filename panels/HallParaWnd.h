#pragma once

#include "effects/ReverbHallDSP.h"
#include "effects/ReverbPreset.h"
#include "panels/PresetBankPanel.h"
#include "panels/ReverbPanelLook.h"

#include <array>
#include <juce_gui_basics/juce_gui_basics.h>

using HallPreset = ReverbPreset<numHallParameters>;
using HallBank = ReverbBank<numHallParameters, 5>;

/** Five banks of five presets. Every preset holds Dry 80, Early 10, Late 20
    and Early Send 20; choosing one leaves the three output levels alone. */
extern const std::array<HallBank, 5> hallBanks;

/** The hall panel's rows: the four levels (Dry, Early, Early Send, Late) as
    bars, the other fourteen parameters as knobs. */
extern const std::array<ReverbPanelLook::RowSpec, numHallParameters> hallRows;

/** Parameter panel of the hall reverb. It owns the engine, shows every
    parameter from the row table above, offers the presets as a bank list and
    a preset list, and is the dispatcher's stage for "Hall Reverb".

    The owner keeps the panel for the whole run and shows it in a dialog
    without giving it up, so the settings persist between openings. */
class HallParaWnd : public PresetBankPanel<ReverbHallDSP, 5, 5>
{
public:
    static constexpr int numRows = (int) numHallParameters;

    HallParaWnd();

    void resized() override;

    // The controls are public so that the owner and tests can drive the panel
    // as a user would.
    std::array<juce::Label, numRows> nameLabels;
    std::array<juce::Slider, numRows> sliders; // by parameter index
    std::array<juce::Label, numRows> valueLabels;
    juce::Label presetCaption;
    const ReverbPanelLook::RowTable rows;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HallParaWnd)
};
