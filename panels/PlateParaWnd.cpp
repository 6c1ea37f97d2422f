/*
 * Sets up the plate reverb panel: the algorithm names, eight presets, and the row table for the
 * dry/wet bar, the algorithm list and six knobs. The constructor builds the rows from the engine's
 * pending values, fills both lists, then selects the boot preset. Both lists share
 * onListSelection. A preset row calls applyPreset, which writes every parameter from the algorithm
 * on to the engine and mirrors each into its widget. An algorithm row sends its index as the
 * algorithm parameter.
 */
#include "panels/PlateParaWnd.h"

using namespace ReverbPanelLook;

// The order matters: list row r is sent as algorithm value r.
const std::array<const char*, numPlateAlgorithms> plateAlgorithmNames { "Simple", "Nested", "Tank" };

// Each preset names every parameter.
// clang-format off
constexpr std::array<PlatePreset, 8> platePresets { {
    { "Abrupt Plate", { { plateDryLevel, 80 }, { plateWetLevel, 20 }, { plateAlgorithm, plateNested },
        { plateWidth, 100 }, { platePredelay, 20 }, { plateDecay, 0.2f }, { plateLowCut, 50 }, { plateHighCut, 10000 }, { plateDampen, 7000 } } },
    { "Bright Plate", { { plateDryLevel, 80 }, { plateWetLevel, 20 }, { plateAlgorithm, plateNested },
        { plateWidth, 100 }, { platePredelay, 0 }, { plateDecay, 0.4f }, { plateLowCut, 200 }, { plateHighCut, 16000 }, { plateDampen, 13000 } } },
    { "Clear Plate", { { plateDryLevel, 80 }, { plateWetLevel, 20 }, { plateAlgorithm, plateNested },
        { plateWidth, 100 }, { platePredelay, 0 }, { plateDecay, 0.6f }, { plateLowCut, 100 }, { plateHighCut, 13000 }, { plateDampen, 7000 } } },
    { "Dark Plate", { { plateDryLevel, 80 }, { plateWetLevel, 20 }, { plateAlgorithm, plateNested },
        { plateWidth, 100 }, { platePredelay, 0 }, { plateDecay, 0.8f }, { plateLowCut, 50 }, { plateHighCut, 7000 }, { plateDampen, 4000 } } },
    { "Foil Tray", { { plateDryLevel, 80 }, { plateWetLevel, 20 }, { plateAlgorithm, plateSimple },
        { plateWidth, 50 }, { platePredelay, 0 }, { plateDecay, 0.3f }, { plateLowCut, 200 }, { plateHighCut, 16000 }, { plateDampen, 13000 } } },
    { "Metal Roof", { { plateDryLevel, 80 }, { plateWetLevel, 20 }, { plateAlgorithm, plateSimple },
        { plateWidth, 120 }, { platePredelay, 20 }, { plateDecay, 0.5f }, { plateLowCut, 100 }, { plateHighCut, 13000 }, { plateDampen, 10000 } } },
    { "Narrow Tank", { { plateDryLevel, 80 }, { plateWetLevel, 20 }, { plateAlgorithm, plateTank },
        { plateWidth, 60 }, { platePredelay, 10 }, { plateDecay, 0.6f }, { plateLowCut, 50 }, { plateHighCut, 10000 }, { plateDampen, 7000 } } },
    { "Phat Tank", { { plateDryLevel, 80 }, { plateWetLevel, 20 }, { plateAlgorithm, plateTank },
        { plateWidth, 150 }, { platePredelay, 10 }, { plateDecay, 1.0f }, { plateLowCut, 50 }, { plateHighCut, 10000 }, { plateDampen, 4000 } } },
} };
// clang-format on

namespace
{
// The constructor selects this preset last, so its values reach both the engine and the controls.
constexpr int bootPreset = 1; // "Bright Plate", the engine's defaults

/** A plate knob's row at (x, y): name above, 52 x 52 knob, value below it. */
constexpr RowBounds plateKnobAt (int x, int y)
{
    // For example, plateKnobAt (110, 16) gives the name at (110, 16, 60, 15), the knob at (113,
    // 32, 52, 52) and the value at (110, 82, 60, 13).
    return { { x, y, 60, 15 }, { x + 3, y + 16, 52, 52 }, { x, y + 66, 60, 13 } };
}
} // namespace

// The dry row names plateWetLevel as its complement, so moving the bar also sends the wet level as
// the maximum minus the dry value. The wet row is built and wired but never shown. The algorithm
// row uses only a name box and its list box.
const std::array<RowSpec, numPlateParameters> plateRows { {
    { plateDryLevel, RowKind::bar, ValueFormat::whole, "dry-wet ratio", true, balanceBarAt (0), plateWetLevel },
    { plateWetLevel, RowKind::bar, ValueFormat::whole, nullptr, false, balanceBarAt (1) },
    { plateAlgorithm, RowKind::list, ValueFormat::whole, nullptr, true, { { 186, 206, 60, 26 }, { 186, 236, 86, 82 }, {} } },
    { plateWidth, RowKind::knob, ValueFormat::whole, nullptr, true, plateKnobAt (110, 16) },
    { platePredelay, RowKind::knob, ValueFormat::whole, nullptr, true, plateKnobAt (186, 16) },
    { plateDecay, RowKind::knob, ValueFormat::oneDecimal, nullptr, true, plateKnobAt (262, 16) },
    { plateLowCut, RowKind::knob, ValueFormat::whole, nullptr, true, plateKnobAt (110, 108) },
    { plateHighCut, RowKind::knob, ValueFormat::whole, nullptr, true, plateKnobAt (186, 108) },
    { plateDampen, RowKind::knob, ValueFormat::whole, nullptr, true, plateKnobAt (262, 108) },
} };

PlateParaWnd::PlateParaWnd()
    : EnginePanel (AbstractDSP::startRate),
      rows (plateRows, plateParameters, widgetArrays (nameLabels, sliders, valueLabels, &algorithmList))
{
    setSize (panelWidth, panelHeight);

    for (auto* name : plateAlgorithmNames)
        algorithmModel.addItem (name);

    // The list needs its model and callback before buildRows selects the engine's algorithm row in
    // it.
    setUpList (*this, algorithmList, algorithmModel,
               [this] (int row, juce::ListBox* list)
               { onListSelection (row, list); });

    // Selects the engine's algorithm in its list, which sends it again.
    buildRows (rows);

    presetCaption.setText ("Preset List :", juce::dontSendNotification);
    addAndMakeVisible (presetCaption);

    fillList (presetModel, platePresets);
    setUpList (*this, presetList, presetModel,
               [this] (int row, juce::ListBox* list)
               { onListSelection (row, list); });

    // Selecting the row runs onListSelection at once, so the preset's values are already sent
    // before the explicit applyPreset call below.
    presetList.selectRow (bootPreset); // its callback applies the preset
    applyPreset();
}

void PlateParaWnd::resized()
{
    rows.place();
    // These are fixed panel pixels, giving the preset list the 100-pixel column left of the
    // algorithm list at x 186.
    presetCaption.setBounds (16, 206, 100, 26);
    presetList.setBounds (16, 236, 100, 182);
}

void PlateParaWnd::applyPreset()
{
    // selectedRow gives -1 without a selection, which the range check rejects.
    const int r = selectedRow (presetList);

    if (r < 0 || r >= (int) platePresets.size())
        return;

    // Presets leave the dry-wet ratio (indices 0 and 1) alone.
    const auto& values = platePresets[(size_t) r].values;

    // The loop starts at plateAlgorithm, index 2, so the dry and wet levels keep the user's
    // setting. For example, Foil Tray sends plateSimple, width 50, predelay 0, decay 0.3, low cut
    // 200, high cut 16000 and dampen 13000.
    for (std::uint32_t i = plateAlgorithm; i < numPlateParameters; ++i)
    {
        const float x = values[i];
        dsp->setParameter (i, x);

        // The algorithm has a list, not a slider, so its value picks the list row. showValue
        // ignores list rows.
        if (i == plateAlgorithm)
            algorithmList.selectRow ((int) x); // when the row changes, its callback sends x again
        else
            rows.showValue (i, x);
    }
}

void PlateParaWnd::onListSelection (int, juce::ListBox* list)
{
    // Both lists share this callback, so the list pointer decides. The selection is read back from
    // the list rather than from the row argument.
    if (list == &presetList)
        applyPreset();
    else if (list == &algorithmList)
        dsp->setParameter (plateAlgorithm, (float) selectedRow (algorithmList)); // -1: none, ignored
}
