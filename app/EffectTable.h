#pragma once

#include "core/BlockStage.h"
#include "core/FarEndSink.h"
#include "core/ProcessType.h"

#include <cstddef>
#include <memory>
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

/** One row of the effect table; its row number is its ProcessType. */
struct EffectEntry
{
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

/** The rows of the effect table, as app/EffectTable.cpp lists them. */
class EffectTable
{
public:
    constexpr EffectTable (const EffectEntry* firstRow, std::size_t numRows) noexcept : rows (firstRow), count (numRows) {}

    const EffectEntry& operator[] (std::size_t type) const noexcept { return rows[type]; }
    std::size_t size() const noexcept { return count; }
    const EffectEntry* begin() const noexcept { return rows; }
    const EffectEntry* end() const noexcept { return rows + count; }

    /** A row's stage type: its row number. */
    ProcessType typeOf (const EffectEntry& row) const noexcept { return (ProcessType) (&row - rows); }

private:
    const EffectEntry* rows;
    std::size_t count;
};

/** The one table of the effects, in ProcessType order (row 0 is "No Process");
    its size is the number of rows listed. The stage lists, the panel buttons
    and their dialogs, the dispatcher's stages and who is told the rate all
    come from here. */
extern const EffectTable effectTable;

/** The panel buttons, in button order: the effects, from the early reverb on.
    The main window makes a button and a panel for each and lays the buttons
    out in as many rows as they need. */
extern const int numEffects;
inline const EffectEntry& effectOfButton (int button) { return effectTable[(std::size_t) button + 1]; }
