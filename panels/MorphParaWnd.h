#pragma once

#include "effects/VoiceMorphEngine.h"
#include "panels/EnginePanel.h"
#include "panels/ReverbPanelLook.h"

#include <array>
#include <juce_gui_basics/juce_gui_basics.h>

/** The voice-morph panel's rows: pitch shift, formant, robot level and echo
    level as horizontal sliders, one under the other. */
constexpr int numMorphRows = 4;
extern const std::array<ReverbPanelLook::RowSpec, numMorphRows> morphRows;

/** Parameter panel of the voice morph. It owns the engine (with the two
    channel states), switches between "Morph Simple" and "Morph Export" (always
    exactly one of them on), shows the four parameters from the row table
    above, restores the defaults with "Default Parameter", and is the
    dispatcher's stage for "VoiceMorph". The morph has no rate and is never
    told one.

    The owner keeps the panel for the whole run and shows it in a dialog
    without giving it up, so the settings persist between openings. */
class MorphParaWnd : public EnginePanel<VoiceMorphEngine>
{
public:
    MorphParaWnd();

    void resized() override;

    /** The morph has no rate: nothing to tell it. */
    void setProcessRate (int) override {}

    /** [message thread] What "Default Parameter" does: "Morph Simple" on (with
        its click handler), and the four sliders back to 0, 1, 0, 0, each with
        an asynchronous notification. */
    void restoreDefaults();

    // The controls are public so that the owner and tests can drive the panel
    // as a user would.
    juce::ToggleButton simpleToggle { "Morph Simple" };
    juce::ToggleButton exportToggle { "Morph Export" };
    std::array<juce::Label, numMorphRows> captionLabels;
    std::array<juce::Slider, numMorphRows> sliders; // by parameter index
    std::array<juce::Label, numMorphRows> valueLabels;
    juce::TextButton defaultButton { "Default Parameter" };
    const ReverbPanelLook::RowTable rows;

private:
    /** [message thread] Mirrors the toggles into the engine's mode parameter,
        which the processing thread reads once per block. */
    void modeChanged();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MorphParaWnd)
};
