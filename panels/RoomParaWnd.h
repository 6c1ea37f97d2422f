#pragma once

#include "core/BlockStage.h"
#include "effects/ReverbRoomDSP.h"
#include "panels/MyListBoxModel.h"
#include "panels/ReverbPanelLook.h"

#include <array>
#include <memory>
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
class RoomParaWnd : public juce::Component,
                    public BlockStage
{
public:
    static constexpr int numRows = (int) numRoomParameters;

    RoomParaWnd();
    ~RoomParaWnd() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** Selection callback of both lists. A bank row outside the table
        changes nothing. */
    void onListSelection (int row, juce::ListBox* list);

    /** Sends the selected preset's values from Size on to the engine and
        moves their rows to them; nothing without a selection in both lists. */
    void applyPreset();

    /** [processing thread] Runs the engine on one 1024-frame block. */
    void processStage (float* const* inputs, float* const* outputs) override;

    /** [message thread, never during a block] */
    void setProcessRate (int hz) override;

    // The controls are public so that the owner and tests can drive the panel
    // as a user would. The knobs' look comes first: it outlives them.
    juce::LookAndFeel_V3 lookAndFeel;
    std::unique_ptr<ReverbRoomDSP> dsp;
    std::array<juce::Label, numRows> nameLabels;
    std::array<juce::Slider, numRows> sliders; // by parameter
    std::array<juce::Label, numRows> valueLabels;
    juce::Label presetCaption;
    MyListBoxModel bankModel;
    MyListBoxModel presetModel;
    juce::ListBox bankList;
    juce::ListBox presetList;
    const ReverbPanelLook::RowTable rows;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RoomParaWnd)
};
