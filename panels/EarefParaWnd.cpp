/*
 * Builds the early-reflection panel from the earefRows table. The EnginePanel base creates the
 * engine at AbstractDSP::startRate; then the program list is filled and wired, and buildRows loads
 * every control from the engine's pending parameters. Picking a program sends the selected row
 * number to the engine as the program parameter.
 */
#include "panels/EarefParaWnd.h"

using namespace ReverbPanelLook;

// Rows are listed in parameter order. The dry bar names earefWetLevel as its partner, and the list
// row gives its own rectangles instead of a knob position.
const std::array<RowSpec, numEarefParameters> earefRows { {
    { earefDryLevel, RowKind::bar, ValueFormat::whole, "dry-wet ratio", true, balanceBarAt (0), earefWetLevel },
    { earefWetLevel, RowKind::bar, ValueFormat::whole, nullptr, false, balanceBarAt (1) },
    { earefProgram, RowKind::list, ValueFormat::whole, "Reflection Type", true, { { 120, 215, 90, 26 }, { 120, 240, 103, 181 }, {} } },
    { earefSize, RowKind::knob, ValueFormat::whole, nullptr, true, knobAt (120, 18) },
    { earefWidth, RowKind::knob, ValueFormat::whole, nullptr, true, knobAt (206, 18) },
    { earefLowCut, RowKind::knob, ValueFormat::whole, nullptr, true, knobAt (120, 110) },
    { earefHighCut, RowKind::knob, ValueFormat::whole, nullptr, true, knobAt (206, 110) },
} };

EarefParaWnd::EarefParaWnd()
    : EnginePanel (AbstractDSP::startRate),
      rows (earefRows, earefParameters, widgetArrays (nameLabels, sliders, valueLabels, &programList))
{
    setSize (panelWidth, panelHeight);

    fillList (programModel, earefPrograms);
    setUpList (*this, programList, programModel,
               [this] (int row, juce::ListBox* list)
               { onProgramSelected (row, list); });

    buildRows (rows);
}

void EarefParaWnd::resized()
{
    rows.place();
}

void EarefParaWnd::onProgramSelected (int, juce::ListBox* list)
{
    // Callbacks from any list other than the program list are ignored.
    if (list != &programList)
        return;

    // -1 when nothing is selected; the engine keeps its pattern then.
    dsp->setParameter (earefProgram, (float) selectedRow (programList));
}
