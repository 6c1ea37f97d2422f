#pragma once

#include "core/BlockStage.h"
#include "effects/ReverbHallDSP.h"
#include "panels/MyListBoxModel.h"
#include "panels/ReverbPanelLook.h"

#include <array>
#include <memory>
#include <juce_gui_basics/juce_gui_basics.h>

/** A hall preset: a name and one value per engine parameter, by index. */
struct HallPreset
{
    const char* name;
    std::array<float, numHallParameters> values;
};

struct HallBank
{
    const char* name;
    std::array<HallPreset, 5> presets;
};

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
class HallParaWnd : public juce::Component,
                    public BlockStage
{
public:
    static constexpr int numRows = (int) numHallParameters;

    HallParaWnd();
    ~HallParaWnd() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** Selection callback of both lists: a bank fills the preset list and
        selects (and applies) its first preset; a preset is applied. */
    void onListSelection (int row, juce::ListBox* list);

    /** Sends Size to Modulation (indices 3 to 17) of the selected preset to
        the engine and moves their sliders; the output levels keep their
        values. Does nothing unless both lists have a row selected. */
    void applyPreset();

    /** [processing thread] Runs the engine on one 1024-frame block. */
    void processStage (float* const* inputs, float* const* outputs) override;

    /** [message thread, never during a block] */
    void setProcessRate (int hz) override;

    // The controls are public so that the owner and tests can drive the panel
    // as a user would. The knobs' look comes first: it outlives them.
    juce::LookAndFeel_V3 lookAndFeel;
    std::unique_ptr<ReverbHallDSP> dsp;
    std::array<juce::Label, numRows> nameLabels;
    std::array<juce::Slider, numRows> sliders; // by parameter index
    std::array<juce::Label, numRows> valueLabels;
    juce::Label presetCaption;
    MyListBoxModel bankModel;
    MyListBoxModel presetModel;
    juce::ListBox bankList;
    juce::ListBox presetList;
    const ReverbPanelLook::RowTable rows;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HallParaWnd)
};
