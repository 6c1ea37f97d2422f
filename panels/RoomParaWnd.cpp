/*
 * Builds the room reverb's parameter panel from the roomRows table. The constructor sizes the
 * panel, lets the row table set up and wire every row through buildRows, adds the preset caption,
 * and only then passes the same rows to setUpBanks with the starting bank and preset. resized
 * places every row by its table bounds, then the caption and both lists by the boxes below.
 */
#include "panels/RoomParaWnd.h"

#include "effects/RoomPresets.h"

using namespace ReverbPanelLook;

namespace
{
// Just right of the fourth level bar, whose name label ends at x 110 + 39 = 149; the lists end at
// y 160, above the first knob row at y 200.
constexpr Box presetCaptionBox { 153, 20, 100, 20 };
constexpr Box bankListBox { 153, 45, 52, 115 };
constexpr Box presetListBox { 207, 45, 125, 115 };

constexpr int startBank = 1; // "Medium"
constexpr int startPreset = 1; // "Medium Clear Room"
} // namespace

// Namespace-scope storage, as RowTable requires, because the sliders' callbacks refer to these
// rows after the constructor returns.
const std::array<RowSpec, numRoomParameters> roomRows { {
    { roomDryLevel, RowKind::bar, ValueFormat::whole, nullptr, true, levelBarAt (0) },
    { roomEarlyLevel, RowKind::bar, ValueFormat::whole, nullptr, true, levelBarAt (1) },
    { roomEarlySend, RowKind::bar, ValueFormat::whole, nullptr, true, levelBarAt (2) },
    { roomLateLevel, RowKind::bar, ValueFormat::whole, nullptr, true, levelBarAt (3) },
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
    : PresetBankPanel (roomBanks, roomSize, AbstractDSP::startRate), // presets leave the four levels alone
      rows (roomRows, roomParameters, widgetArrays (nameLabels, sliders, valueLabels))
{
    setSize (panelWidth, panelHeight);
    buildRows (rows);

    setUpNameLabel (presetCaption, "Preset List :");
    addAndMakeVisible (presetCaption);

    setUpBanks (rows, startBank, startPreset);
}

void RoomParaWnd::resized()
{
    // The rows first; the caption and the two lists have fixed boxes of their own.
    rows.place();
    place (presetCaption, presetCaptionBox);
    place (bankList, bankListBox);
    place (presetList, presetListBox);
}
