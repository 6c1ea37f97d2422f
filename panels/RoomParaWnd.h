#pragma once

#include "effects/ReverbRoomDSP.h"
#include "effects/RoomPresets.h"
#include "panels/PresetBankPanel.h"
#include "panels/ReverbPanelLook.h"

#include <array>
#include <juce_gui_basics/juce_gui_basics.h>

/** The room panel's rows: the four levels as bars, Size, Width, Predelay and
    Decay as a row of knobs, and the other nine knobs in a three by three grid. */
extern const std::array<ReverbPanelLook::RowSpec, numRoomParameters> roomRows;

/** Parameter panel of the room reverb. It owns the engine, shows a row per
    parameter from the table above and offers the presets as a bank list and
    a preset list; choosing a bank selects and applies its first preset. A
    preset sets every parameter from Size on and leaves the four levels where
    the user put them. It is the dispatcher's stage for "Room Reverb".

    Starts with bank "Medium", preset "Medium Clear Room". The owner keeps the
    panel for the whole run and shows it in a dialog without giving it up, so
    the settings persist between openings. */
class RoomParaWnd : public PresetBankPanel<ReverbRoomDSP, 5, 5>
{
public:
    static constexpr int numRows = (int) numRoomParameters;

    RoomParaWnd();

    void resized() override;

    // The controls are public so that the owner and tests can drive the panel
    // as a user would.
    std::array<juce::Label, numRows> nameLabels;
    std::array<juce::Slider, numRows> sliders; // by parameter
    std::array<juce::Label, numRows> valueLabels;
    juce::Label presetCaption;
    const ReverbPanelLook::RowTable rows;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RoomParaWnd)
};
