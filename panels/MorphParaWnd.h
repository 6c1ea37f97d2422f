#pragma once

#include "core/BlockStage.h"
#include "effects/VoiceMorphEngine.h"
#include "panels/ReverbPanelLook.h"

#include <array>
#include <memory>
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
class MorphParaWnd : public juce::Component,
                     public BlockStage
{
public:
    MorphParaWnd();
    ~MorphParaWnd() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** [processing thread] Runs the morph on one 1024-frame block. */
    void processStage (float* const* inputs, float* const* outputs) override;

    /** [message thread] What "Default Parameter" does: "Morph Simple" on (with
        its click handler), and the four sliders back to 0, 1, 0, 0, each with
        an asynchronous notification. */
    void restoreDefaults();

    // The controls are public so that the owner and tests can drive the panel
    // as a user would. The look comes first: it outlives the controls.
    juce::LookAndFeel_V3 lookAndFeel;
    std::unique_ptr<VoiceMorphEngine> dsp;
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
