#include "panels/EarefParaWnd.h"

#include "core/Block.h"

using namespace ReverbPanelLook;

const std::array<RowSpec, numEarefParameters> earefRows { {
    { earefDryLevel, RowKind::bar, ValueFormat::whole, "dry-wet ratio", true, { { 10, 10, 50, 38 }, { 25, 50, 16, 120 }, { 13, 172, 40, 20 } }, earefWetLevel },
    { earefWetLevel, RowKind::bar, ValueFormat::whole, nullptr, false, { { 50, 10, 50, 38 }, { 65, 50, 16, 120 }, { 53, 172, 40, 20 } } },
    { earefProgram, RowKind::list, ValueFormat::whole, "Reflection Type", true, { { 120, 215, 90, 26 }, { 120, 240, 103, 181 }, {} } },
    { earefSize, RowKind::knob, ValueFormat::whole, nullptr, true, knobAt (120, 18) },
    { earefWidth, RowKind::knob, ValueFormat::whole, nullptr, true, knobAt (206, 18) },
    { earefLowCut, RowKind::knob, ValueFormat::whole, nullptr, true, knobAt (120, 110) },
    { earefHighCut, RowKind::knob, ValueFormat::whole, nullptr, true, knobAt (206, 110) },
} };

namespace
{
constexpr double engineStartRate = 48000.0;
constexpr int panelWidth = 338, panelHeight = 560;
} // namespace

EarefParaWnd::EarefParaWnd()
    : rows (earefRows, earefParameters, widgetArrays (nameLabels, sliders, valueLabels, &programList))
{
    setSize (panelWidth, panelHeight);
    dsp = std::make_unique<ReverbEarefDSP> (engineStartRate);

    fillList (programModel, earefPrograms);
    setUpList (*this, programList, programModel,
               [this] (int row, juce::ListBox* list)
               { onProgramSelected (row, list); });

    rows.build (
        *this, [this] (std::uint32_t i)
        { return dsp->getPendingParameter (i); },
        lookAndFeel, [this] (std::uint32_t i, float v)
        { dsp->setParameter (i, v); });
}

EarefParaWnd::~EarefParaWnd()
{
    rows.detachLooks();
    dsp.reset();
}

void EarefParaWnd::paint (juce::Graphics& g)
{
    paintPanel (*this, g);
}

void EarefParaWnd::resized()
{
    rows.place();
}

void EarefParaWnd::onProgramSelected (int, juce::ListBox* list)
{
    if (list != &programList)
        return;

    // -1 when nothing is selected; the engine keeps its pattern then.
    dsp->setParameter (earefProgram, (float) selectedRow (programList));
}

void EarefParaWnd::processStage (float* const* inputs, float* const* outputs)
{
    dsp->process (inputs, outputs, (std::uint32_t) processBlockSize);
}

void EarefParaWnd::setProcessRate (int hz)
{
    dsp->setSampleRate ((double) hz);
}
