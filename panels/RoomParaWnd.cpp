#include "panels/RoomParaWnd.h"

#include "core/Block.h"
#include "effects/RoomPresets.h"

using namespace ReverbPanelLook;

namespace
{
/** Level column c (0 .. 3): name, bar and value label. */
constexpr RowBounds levelColumn (int c)
{
    return { { 36 * c + 2, 5, 39, 36 }, { 36 * c + 14, 45, 16, 120 }, { 36 * c + 2, 167, 39, 20 } };
}

constexpr Box presetCaptionBox { 153, 20, 100, 20 };
constexpr Box bankListBox { 153, 45, 52, 115 };
constexpr Box presetListBox { 207, 45, 125, 115 };

constexpr int firstPresetParameter = roomSize; // presets leave the four levels alone
constexpr int startBank = 1; // "Medium"
constexpr int startPreset = 1; // "Medium Clear Room"

constexpr double engineStartRate = 48000.0;
constexpr int panelWidth = 338, panelHeight = 560;

void place (juce::Component& c, Box b) { c.setBounds (b.x, b.y, b.w, b.h); }
} // namespace

const std::array<RowSpec, numRoomParameters> roomRows { {
    { roomDryLevel, RowKind::bar, ValueFormat::whole, nullptr, true, levelColumn (0) },
    { roomEarlyLevel, RowKind::bar, ValueFormat::whole, nullptr, true, levelColumn (1) },
    { roomEarlySend, RowKind::bar, ValueFormat::whole, nullptr, true, levelColumn (2) },
    { roomLateLevel, RowKind::bar, ValueFormat::whole, nullptr, true, levelColumn (3) },
    { roomSize, RowKind::knob, ValueFormat::whole, nullptr, true, knobAt (30, 200) },
    { roomWidth, RowKind::knob, ValueFormat::whole, nullptr, true, knobAt (100, 200) },
    { roomPredelay, RowKind::knob, ValueFormat::whole, nullptr, true, knobAt (170, 200) },
    { roomDecay, RowKind::knob, ValueFormat::oneDecimal, nullptr, true, knobAt (240, 200) },
    { roomDiffuse, RowKind::knob, ValueFormat::whole, nullptr, true, knobAt (50, 290) },
    { roomSpin, RowKind::knob, ValueFormat::twoDecimals, nullptr, true, knobAt (132, 290) },
    { roomWander, RowKind::knob, ValueFormat::whole, nullptr, true, knobAt (214, 290) },
    { roomHighCut, RowKind::knob, ValueFormat::whole, nullptr, true, knobAt (50, 382) },
    { roomEarlyDamp, RowKind::knob, ValueFormat::whole, nullptr, true, knobAt (132, 382) },
    { roomLateDamp, RowKind::knob, ValueFormat::whole, nullptr, true, knobAt (214, 382) },
    { roomLowBoost, RowKind::knob, ValueFormat::whole, nullptr, true, knobAt (50, 474) },
    { roomBoostFreq, RowKind::knob, ValueFormat::whole, nullptr, true, knobAt (132, 474) },
    { roomLowCut, RowKind::knob, ValueFormat::whole, nullptr, true, knobAt (214, 474) },
} };

RoomParaWnd::RoomParaWnd()
    : rows (roomRows, roomParameters, widgetArrays (nameLabels, sliders, valueLabels))
{
    setSize (panelWidth, panelHeight);
    dsp = std::make_unique<ReverbRoomDSP> (engineStartRate);

    rows.build (
        *this, [this] (std::uint32_t i)
        { return dsp->getPendingParameter (i); },
        lookAndFeel, [this] (std::uint32_t i, float v)
        { dsp->setParameter (i, v); });

    setUpNameLabel (presetCaption, "Preset List :");
    addAndMakeVisible (presetCaption);

    fillList (bankModel, roomBanks);
    fillList (presetModel, roomBanks[0].presets);

    for (auto* list : { &bankList, &presetList })
        setUpList (*this, *list, list == &bankList ? bankModel : presetModel,
                   [this] (int row, juce::ListBox* l)
                   { onListSelection (row, l); });

    // Each selection runs as a click does: the bank applies its first preset,
    // then the preset row its own.
    bankList.selectRow (startBank);
    presetList.selectRow (startPreset);
    applyPreset();
}

RoomParaWnd::~RoomParaWnd()
{
    rows.detachLooks();
    dsp.reset();
}

void RoomParaWnd::paint (juce::Graphics& g)
{
    paintPanel (*this, g);
}

void RoomParaWnd::resized()
{
    rows.place();
    place (presetCaption, presetCaptionBox);
    place (bankList, bankListBox);
    place (presetList, presetListBox);
}

void RoomParaWnd::onListSelection (int row, juce::ListBox* list)
{
    if (list == &bankList)
    {
        if (row < 0 || row >= (int) roomBanks.size())
            return;

        fillList (presetModel, roomBanks[(std::size_t) row].presets);
        presetList.updateContent();
        presetList.selectRow (0);
        applyPreset();
        presetList.repaint();
    }
    else if (list == &presetList)
    {
        applyPreset();
    }
}

void RoomParaWnd::applyPreset()
{
    const int bank = selectedRow (bankList);
    const int preset = selectedRow (presetList);
    const int count = (int) roomBanks[0].presets.size();

    if (bank < 0 || bank >= (int) roomBanks.size() || preset < 0 || preset >= count)
        return;

    const auto& values = roomBanks[(std::size_t) bank].presets[(std::size_t) preset].values;

    for (std::uint32_t i = firstPresetParameter; i < numRoomParameters; ++i)
    {
        dsp->setParameter (i, values[i]);
        rows.showValue (i, values[i]);
    }
}

void RoomParaWnd::processStage (float* const* inputs, float* const* outputs)
{
    dsp->process (inputs, outputs, (std::uint32_t) processBlockSize);
}

void RoomParaWnd::setProcessRate (int hz)
{
    dsp->setSampleRate ((double) hz);
}
