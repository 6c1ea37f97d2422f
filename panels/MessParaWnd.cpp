/*
 * Builds the Mess reverb panel from the messRows table. The constructor sizes the panel, then has
 * the row table create every name label, slider and value label. It seeds each control from the
 * engine's pending value and wires each slider to the engine's setParameter. Layout and repainting
 * go through the shared row table and panel painter. The processing thread reaches the engine only
 * through processBlock.
 */
#include "panels/MessParaWnd.h"

#include "core/Block.h"

using namespace ReverbPanelLook;

namespace
{
constexpr int panelWidth = 338, panelHeight = 560;

/** Knob at column c, row r of the grid below the bars. */
constexpr RowBounds knobInGrid (int c, int r) { return knobAt (82 * c + 15, 92 * r + 220); }
} // namespace

// Gain and Mix are bars side by side at x 22 and 58 above the knob grid. For example, Decay at
// column 3, row 0 puts its knob at knobAt (82 * 3 + 15, 220), which is knobAt (261, 220).
const std::array<RowSpec, numMessParameters> messRows { {
    { messDamp, RowKind::knob, ValueFormat::percent, nullptr, true, knobInGrid (0, 0) },
    { messDensity, RowKind::knob, ValueFormat::percent, nullptr, true, knobInGrid (1, 0) },
    { messBand, RowKind::knob, ValueFormat::percent, nullptr, true, knobInGrid (2, 0) },
    { messDecay, RowKind::knob, ValueFormat::percent, nullptr, true, knobInGrid (3, 0) },
    { messPre, RowKind::knob, ValueFormat::percent, nullptr, true, knobInGrid (0, 1) },
    { messSize, RowKind::knob, ValueFormat::percent, nullptr, true, knobInGrid (1, 1) },
    { messGain, RowKind::bar, ValueFormat::percent, nullptr, true, { { 22, 5, 39, 36 }, { 33, 45, 16, 120 }, { 22, 167, 39, 20 } } },
    { messMix, RowKind::bar, ValueFormat::percent, nullptr, true, { { 58, 5, 39, 36 }, { 69, 45, 16, 120 }, { 58, 167, 39, 20 } } },
    { messElMx, RowKind::knob, ValueFormat::percent, nullptr, true, knobInGrid (2, 1) },
} };

MessParaWnd::MessParaWnd()
    : rows (messRows, messParameters, widgetArrays (nameLabels, sliders, valueLabels))
{
    setSize (panelWidth, panelHeight);
    rows.build (
        *this, [this] (std::uint32_t i)
        { return reverb.getPendingParameter (i); },
        lookAndFeel, [this] (std::uint32_t i, float v)
        { reverb.setParameter (i, v); });
}

MessParaWnd::~MessParaWnd()
{
    // Clears the look of each knob row before the members are destroyed, so no slider still refers
    // to lookAndFeel.
    rows.detachLooks();
}

void MessParaWnd::paint (juce::Graphics& g)
{
    paintPanel (*this, g);
}

void MessParaWnd::resized()
{
    rows.place();
}

void MessParaWnd::setSampleRate (int rate)
{
    reverb.setSampleRate ((double) rate);
}

void MessParaWnd::processBlock (float* const* inputs, float* const* outputs)
{
    // Always processes a full processBlockSize block, so every input and output channel buffer
    // must hold that many frames.
    reverb.process (inputs, outputs, (std::uint32_t) processBlockSize);
}
