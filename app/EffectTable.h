#pragma once

#include "core/BlockStage.h"
#include "core/FarEndSink.h"
#include "core/ProcessType.h"

#include <array>
#include <memory>
#include <tuple>
#include <type_traits>
#include <juce_gui_basics/juce_gui_basics.h>

/** An effect's panel as the main component holds it: the component that the
    effect's dialog shows, which is also the dispatcher's stage for it, and,
    for a panel that is a FarEndSink (the echo canceller), the output
    callback's far-end sink. */
struct EffectPanel
{
    std::unique_ptr<juce::Component> component;
    BlockStage* stage = nullptr;
    FarEndSink* farEndSink = nullptr;
};

/** One row of the effect table. */
struct EffectEntry
{
    ProcessType type;
    const char* listText; // entry of the "Audio Process Type" lists
    const char* buttonText; // the button that opens the panel; nullptr for no effect
    const char* dialogTitle; // title of the panel's dialog
    bool takesProcessRate; // told the processing rate (the voice morph never is)
    EffectPanel (*makePanel)(); // nullptr for no effect
};

/** Makes a panel that is a juce::Component and a BlockStage (and maybe a FarEndSink). */
template <typename Panel>
EffectPanel makeEffectPanel()
{
    auto panel = std::make_unique<Panel>();
    BlockStage* stage = panel.get();
    FarEndSink* sink = nullptr;

    if constexpr (std::is_base_of_v<FarEndSink, Panel>)
        sink = panel.get();

    return { std::move (panel), stage, sink };
}

/** The one table of the effects, in ProcessType order (row 0 is "No Process").
    The stage lists, the panel buttons and their dialogs, the dispatcher's
    stages and who is told the rate all come from here. */
extern const std::array<EffectEntry, numProcessTypes> effectTable;

/** The panel buttons, in button order: the effects, from the early reverb on.
    The main window makes a button and a panel for each and lays the buttons
    out in as many rows as they need. */
constexpr int numEffects = (int) std::tuple_size_v<std::remove_const_t<decltype (effectTable)>> - 1;
inline const EffectEntry& effectOfButton (int button) { return effectTable[(std::size_t) button + 1]; }
