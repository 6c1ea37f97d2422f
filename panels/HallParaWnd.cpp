/*
 * Supplies the hall reverb panel with five banks of five named presets, each preset giving a value
 * for all eighteen hall parameters, and with a layout table that pairs each parameter with a
 * widget kind (level bar or knob), a display format and a fixed position. The constructor hands
 * the banks to PresetBankPanel and the table to the rows object, together with the panel's name
 * labels, sliders and value labels. It then builds the rows, adds the preset caption and selects
 * the starting bank and preset. resized() lays every widget out at constant pixel positions, so
 * the layout does not follow the panel's size.
 */
#include "panels/HallParaWnd.h"

using namespace ReverbPanelLook;

// Each preset names every parameter; presets in a bank are in list order.
// clang-format off
constexpr std::array<HallBank, 5> hallBanks { {
    { "Rooms", { {
        { "Bright Room", { { hallDryLevel, 80 }, { hallEarlyLevel, 10 }, { hallLateLevel, 20 }, { hallEarlySend, 20 },
            { hallSize, 10 }, { hallWidth, 90 }, { hallPredelay, 4 }, { hallDecay, 0.6f }, { hallDiffuse, 90 },
            { hallLowCut, 4 }, { hallLowCross, 500 }, { hallLowMult, 0.8f }, { hallHighCut, 16000 }, { hallHighCross, 7900 }, { hallHighMult, 0.75f },
            { hallSpin, 1 }, { hallWander, 25 }, { hallModulation, 30 } } },
        { "Clear Room", { { hallDryLevel, 80 }, { hallEarlyLevel, 10 }, { hallLateLevel, 20 }, { hallEarlySend, 20 },
            { hallSize, 10 }, { hallWidth, 90 }, { hallPredelay, 4 }, { hallDecay, 0.6f }, { hallDiffuse, 90 },
            { hallLowCut, 4 }, { hallLowCross, 500 }, { hallLowMult, 0.9f }, { hallHighCut, 13000 }, { hallHighCross, 5800 }, { hallHighMult, 0.5f },
            { hallSpin, 1 }, { hallWander, 25 }, { hallModulation, 30 } } },
        { "Dark Room", { { hallDryLevel, 80 }, { hallEarlyLevel, 10 }, { hallLateLevel, 20 }, { hallEarlySend, 20 },
            { hallSize, 10 }, { hallWidth, 90 }, { hallPredelay, 4 }, { hallDecay, 0.7f }, { hallDiffuse, 50 },
            { hallLowCut, 4 }, { hallLowCross, 500 }, { hallLowMult, 1.2f }, { hallHighCut, 7300 }, { hallHighCross, 4900 }, { hallHighMult, 0.35f },
            { hallSpin, 1 }, { hallWander, 25 }, { hallModulation, 30 } } },
        { "Small Chamber", { { hallDryLevel, 80 }, { hallEarlyLevel, 10 }, { hallLateLevel, 20 }, { hallEarlySend, 20 },
            { hallSize, 16 }, { hallWidth, 80 }, { hallPredelay, 8 }, { hallDecay, 0.8f }, { hallDiffuse, 70 },
            { hallLowCut, 4 }, { hallLowCross, 500 }, { hallLowMult, 1.1f }, { hallHighCut, 8200 }, { hallHighCross, 5500 }, { hallHighMult, 0.35f },
            { hallSpin, 1.2f }, { hallWander, 10 }, { hallModulation, 20 } } },
        { "Large Chamber", { { hallDryLevel, 80 }, { hallEarlyLevel, 10 }, { hallLateLevel, 20 }, { hallEarlySend, 20 },
            { hallSize, 20 }, { hallWidth, 80 }, { hallPredelay, 8 }, { hallDecay, 1 }, { hallDiffuse, 90 },
            { hallLowCut, 4 }, { hallLowCross, 500 }, { hallLowMult, 1.3f }, { hallHighCut, 7000 }, { hallHighCross, 4900 }, { hallHighMult, 0.25f },
            { hallSpin, 1.8f }, { hallWander, 12 }, { hallModulation, 20 } } },
    } } },
    { "Studios", { {
        { "Acoustic Studio", { { hallDryLevel, 80 }, { hallEarlyLevel, 10 }, { hallLateLevel, 20 }, { hallEarlySend, 20 },
            { hallSize, 12 }, { hallWidth, 90 }, { hallPredelay, 8 }, { hallDecay, 0.8f }, { hallDiffuse, 75 },
            { hallLowCut, 4 }, { hallLowCross, 450 }, { hallLowMult, 1.5f }, { hallHighCut, 7600 }, { hallHighCross, 4900 }, { hallHighMult, 0.8f },
            { hallSpin, 2.5f }, { hallWander, 7 }, { hallModulation, 20 } } },
        { "Electric Studio", { { hallDryLevel, 80 }, { hallEarlyLevel, 10 }, { hallLateLevel, 20 }, { hallEarlySend, 20 },
            { hallSize, 12 }, { hallWidth, 90 }, { hallPredelay, 6 }, { hallDecay, 0.9f }, { hallDiffuse, 45 },
            { hallLowCut, 4 }, { hallLowCross, 250 }, { hallLowMult, 1.25f }, { hallHighCut, 7600 }, { hallHighCross, 5800 }, { hallHighMult, 0.7f },
            { hallSpin, 2.5f }, { hallWander, 7 }, { hallModulation, 30 } } },
        { "Percussion Studio", { { hallDryLevel, 80 }, { hallEarlyLevel, 10 }, { hallLateLevel, 20 }, { hallEarlySend, 20 },
            { hallSize, 12 }, { hallWidth, 90 }, { hallPredelay, 6 }, { hallDecay, 0.7f }, { hallDiffuse, 30 },
            { hallLowCut, 20 }, { hallLowCross, 200 }, { hallLowMult, 1.75f }, { hallHighCut, 5800 }, { hallHighCross, 5200 }, { hallHighMult, 0.45f },
            { hallSpin, 2.5f }, { hallWander, 7 }, { hallModulation, 10 } } },
        { "Piano Studio", { { hallDryLevel, 80 }, { hallEarlyLevel, 10 }, { hallLateLevel, 20 }, { hallEarlySend, 20 },
            { hallSize, 12 }, { hallWidth, 80 }, { hallPredelay, 8 }, { hallDecay, 0.7f }, { hallDiffuse, 40 },
            { hallLowCut, 20 }, { hallLowCross, 600 }, { hallLowMult, 1.5f }, { hallHighCut, 8200 }, { hallHighCross, 5800 }, { hallHighMult, 0.5f },
            { hallSpin, 2.8f }, { hallWander, 10 }, { hallModulation, 15 } } },
        { "Vocal Studio", { { hallDryLevel, 80 }, { hallEarlyLevel, 10 }, { hallLateLevel, 20 }, { hallEarlySend, 20 },
            { hallSize, 12 }, { hallWidth, 90 }, { hallPredelay, 0 }, { hallDecay, 0.8f }, { hallDiffuse, 60 },
            { hallLowCut, 4 }, { hallLowCross, 400 }, { hallLowMult, 1.2f }, { hallHighCut, 5800 }, { hallHighCross, 5200 }, { hallHighMult, 0.4f },
            { hallSpin, 2.5f }, { hallWander, 7 }, { hallModulation, 10 } } },
    } } },
    { "Small Halls", { {
        { "Small Bright Hall", { { hallDryLevel, 80 }, { hallEarlyLevel, 10 }, { hallLateLevel, 20 }, { hallEarlySend, 20 },
            { hallSize, 24 }, { hallWidth, 80 }, { hallPredelay, 12 }, { hallDecay, 1.3f }, { hallDiffuse, 90 },
            { hallLowCut, 4 }, { hallLowCross, 400 }, { hallLowMult, 1.1f }, { hallHighCut, 11200 }, { hallHighCross, 6250 }, { hallHighMult, 0.75f },
            { hallSpin, 2.5f }, { hallWander, 13 }, { hallModulation, 15 } } },
        { "Small Clear Hall", { { hallDryLevel, 80 }, { hallEarlyLevel, 10 }, { hallLateLevel, 20 }, { hallEarlySend, 20 },
            { hallSize, 24 }, { hallWidth, 100 }, { hallPredelay, 4 }, { hallDecay, 1.3f }, { hallDiffuse, 90 },
            { hallLowCut, 4 }, { hallLowCross, 500 }, { hallLowMult, 1.3f }, { hallHighCut, 7600 }, { hallHighCross, 5500 }, { hallHighMult, 0.5f },
            { hallSpin, 3.3f }, { hallWander, 15 }, { hallModulation, 15 } } },
        { "Small Dark Hall", { { hallDryLevel, 80 }, { hallEarlyLevel, 10 }, { hallLateLevel, 20 }, { hallEarlySend, 20 },
            { hallSize, 24 }, { hallWidth, 100 }, { hallPredelay, 12 }, { hallDecay, 1.5f }, { hallDiffuse, 60 },
            { hallLowCut, 4 }, { hallLowCross, 500 }, { hallLowMult, 1.5f }, { hallHighCut, 5800 }, { hallHighCross, 4000 }, { hallHighMult, 0.35f },
            { hallSpin, 2.5f }, { hallWander, 10 }, { hallModulation, 15 } } },
        { "Small Percussion Hall", { { hallDryLevel, 80 }, { hallEarlyLevel, 10 }, { hallLateLevel, 20 }, { hallEarlySend, 20 },
            { hallSize, 24 }, { hallWidth, 80 }, { hallPredelay, 12 }, { hallDecay, 1.1f }, { hallDiffuse, 40 },
            { hallLowCut, 20 }, { hallLowCross, 250 }, { hallLowMult, 2 }, { hallHighCut, 5200 }, { hallHighCross, 4000 }, { hallHighMult, 0.35f },
            { hallSpin, 2 }, { hallWander, 13 }, { hallModulation, 10 } } },
        { "Small Vocal Hall", { { hallDryLevel, 80 }, { hallEarlyLevel, 10 }, { hallLateLevel, 20 }, { hallEarlySend, 20 },
            { hallSize, 24 }, { hallWidth, 80 }, { hallPredelay, 4 }, { hallDecay, 1.2f }, { hallDiffuse, 60 },
            { hallLowCut, 4 }, { hallLowCross, 500 }, { hallLowMult, 1.25f }, { hallHighCut, 6250 }, { hallHighCross, 5200 }, { hallHighMult, 0.35f },
            { hallSpin, 3.1f }, { hallWander, 15 }, { hallModulation, 10 } } },
    } } },
    { "Medium Halls", { {
        { "Medium Bright Hall", { { hallDryLevel, 80 }, { hallEarlyLevel, 10 }, { hallLateLevel, 20 }, { hallEarlySend, 20 },
            { hallSize, 30 }, { hallWidth, 100 }, { hallPredelay, 18 }, { hallDecay, 1.6f }, { hallDiffuse, 90 },
            { hallLowCut, 4 }, { hallLowCross, 400 }, { hallLowMult, 1.25f }, { hallHighCut, 10000 }, { hallHighCross, 6400 }, { hallHighMult, 0.6f },
            { hallSpin, 2.9f }, { hallWander, 15 }, { hallModulation, 15 } } },
        { "Medium Clear Hall", { { hallDryLevel, 80 }, { hallEarlyLevel, 10 }, { hallLateLevel, 20 }, { hallEarlySend, 20 },
            { hallSize, 30 }, { hallWidth, 100 }, { hallPredelay, 8 }, { hallDecay, 1.7f }, { hallDiffuse, 90 },
            { hallLowCut, 4 }, { hallLowCross, 500 }, { hallLowMult, 1.5f }, { hallHighCut, 7600 }, { hallHighCross, 5500 }, { hallHighMult, 0.5f },
            { hallSpin, 2.9f }, { hallWander, 15 }, { hallModulation, 15 } } },
        { "Medium Dark Hall", { { hallDryLevel, 80 }, { hallEarlyLevel, 10 }, { hallLateLevel, 20 }, { hallEarlySend, 20 },
            { hallSize, 30 }, { hallWidth, 100 }, { hallPredelay, 18 }, { hallDecay, 1.8f }, { hallDiffuse, 60 },
            { hallLowCut, 4 }, { hallLowCross, 500 }, { hallLowMult, 1.75f }, { hallHighCut, 5800 }, { hallHighCross, 4000 }, { hallHighMult, 0.4f },
            { hallSpin, 2.9f }, { hallWander, 15 }, { hallModulation, 15 } } },
        { "Medium Percussion Hall", { { hallDryLevel, 80 }, { hallEarlyLevel, 10 }, { hallLateLevel, 20 }, { hallEarlySend, 20 },
            { hallSize, 30 }, { hallWidth, 80 }, { hallPredelay, 12 }, { hallDecay, 1.2f }, { hallDiffuse, 40 },
            { hallLowCut, 20 }, { hallLowCross, 300 }, { hallLowMult, 2 }, { hallHighCut, 5200 }, { hallHighCross, 4000 }, { hallHighMult, 0.35f },
            { hallSpin, 2 }, { hallWander, 12 }, { hallModulation, 10 } } },
        { "Medium Vocal Hall", { { hallDryLevel, 80 }, { hallEarlyLevel, 10 }, { hallLateLevel, 20 }, { hallEarlySend, 20 },
            { hallSize, 32 }, { hallWidth, 80 }, { hallPredelay, 8 }, { hallDecay, 1.3f }, { hallDiffuse, 75 },
            { hallLowCut, 4 }, { hallLowCross, 600 }, { hallLowMult, 1.5f }, { hallHighCut, 5800 }, { hallHighCross, 5200 }, { hallHighMult, 0.4f },
            { hallSpin, 2.8f }, { hallWander, 16 }, { hallModulation, 10 } } },
    } } },
    { "Large Halls", { {
        { "Large Bright Hall", { { hallDryLevel, 80 }, { hallEarlyLevel, 10 }, { hallLateLevel, 20 }, { hallEarlySend, 20 },
            { hallSize, 40 }, { hallWidth, 100 }, { hallPredelay, 20 }, { hallDecay, 2.5f }, { hallDiffuse, 90 },
            { hallLowCut, 4 }, { hallLowCross, 400 }, { hallLowMult, 1.5f }, { hallHighCut, 8200 }, { hallHighCross, 5800 }, { hallHighMult, 0.5f },
            { hallSpin, 2.1f }, { hallWander, 20 }, { hallModulation, 15 } } },
        { "Large Clear Hall", { { hallDryLevel, 80 }, { hallEarlyLevel, 10 }, { hallLateLevel, 20 }, { hallEarlySend, 20 },
            { hallSize, 40 }, { hallWidth, 100 }, { hallPredelay, 12 }, { hallDecay, 2.8f }, { hallDiffuse, 80 },
            { hallLowCut, 4 }, { hallLowCross, 550 }, { hallLowMult, 2 }, { hallHighCut, 8200 }, { hallHighCross, 5200 }, { hallHighMult, 0.4f },
            { hallSpin, 2.1f }, { hallWander, 20 }, { hallModulation, 15 } } },
        { "Large Dark Hall", { { hallDryLevel, 80 }, { hallEarlyLevel, 10 }, { hallLateLevel, 20 }, { hallEarlySend, 20 },
            { hallSize, 40 }, { hallWidth, 100 }, { hallPredelay, 20 }, { hallDecay, 3 }, { hallDiffuse, 60 },
            { hallLowCut, 4 }, { hallLowCross, 600 }, { hallLowMult, 2.5f }, { hallHighCut, 6250 }, { hallHighCross, 2800 }, { hallHighMult, 0.2f },
            { hallSpin, 2.1f }, { hallWander, 20 }, { hallModulation, 15 } } },
        { "Large Vocal Hall", { { hallDryLevel, 80 }, { hallEarlyLevel, 10 }, { hallLateLevel, 20 }, { hallEarlySend, 20 },
            { hallSize, 40 }, { hallWidth, 80 }, { hallPredelay, 12 }, { hallDecay, 2.4f }, { hallDiffuse, 80 },
            { hallLowCut, 4 }, { hallLowCross, 700 }, { hallLowMult, 2.25f }, { hallHighCut, 6250 }, { hallHighCross, 4600 }, { hallHighMult, 0.3f },
            { hallSpin, 2.1f }, { hallWander, 17 }, { hallModulation, 10 } } },
        { "Great Hall", { { hallDryLevel, 80 }, { hallEarlyLevel, 10 }, { hallLateLevel, 20 }, { hallEarlySend, 20 },
            { hallSize, 50 }, { hallWidth, 90 }, { hallPredelay, 20 }, { hallDecay, 3.8f }, { hallDiffuse, 95 },
            { hallLowCut, 4 }, { hallLowCross, 750 }, { hallLowMult, 2.5f }, { hallHighCut, 5500 }, { hallHighCross, 4000 }, { hallHighMult, 0.3f },
            { hallSpin, 2.6f }, { hallWander, 22 }, { hallModulation, 15 } } },
    } } },
} };
// clang-format on

// The level bars, left to right: Dry, Early, Early Send, Late.
const std::array<RowSpec, numHallParameters> hallRows { {
    { hallDryLevel, RowKind::bar, ValueFormat::whole, nullptr, true, levelBarAt (0) },
    { hallEarlyLevel, RowKind::bar, ValueFormat::whole, nullptr, true, levelBarAt (1) },
    { hallLateLevel, RowKind::bar, ValueFormat::whole, nullptr, true, levelBarAt (3) },
    { hallSize, RowKind::knob, ValueFormat::whole, nullptr, true, knobAt (30, 200) },
    { hallWidth, RowKind::knob, ValueFormat::whole, nullptr, true, knobAt (100, 200) },
    { hallPredelay, RowKind::knob, ValueFormat::whole, nullptr, true, knobAt (170, 200) },
    { hallDiffuse, RowKind::knob, ValueFormat::whole, nullptr, true, knobAt (30, 292) },
    { hallLowCut, RowKind::knob, ValueFormat::whole, nullptr, true, knobAt (100, 292) },
    { hallLowCross, RowKind::knob, ValueFormat::whole, nullptr, true, knobAt (170, 292) },
    { hallLowMult, RowKind::knob, ValueFormat::oneDecimal, nullptr, true, knobAt (240, 292) },
    { hallHighCut, RowKind::knob, ValueFormat::whole, nullptr, true, knobAt (50, 382) },
    { hallHighCross, RowKind::knob, ValueFormat::whole, nullptr, true, knobAt (132, 382) },
    { hallHighMult, RowKind::knob, ValueFormat::oneDecimal, nullptr, true, knobAt (214, 382) },
    { hallSpin, RowKind::knob, ValueFormat::twoDecimals, nullptr, true, knobAt (50, 474) },
    { hallWander, RowKind::knob, ValueFormat::oneDecimal, nullptr, true, knobAt (132, 474) },
    { hallDecay, RowKind::knob, ValueFormat::oneDecimal, nullptr, true, knobAt (240, 200) },
    { hallEarlySend, RowKind::bar, ValueFormat::whole, nullptr, true, levelBarAt (2) },
    { hallModulation, RowKind::knob, ValueFormat::whole, nullptr, true, knobAt (214, 474) },
} };

namespace
{
// Both indices count from zero: bank 2 is the third entry of hallBanks, "Small Halls", and preset
// 1 is that bank's second entry, "Small Clear Hall". Reordering hallBanks, or the presets inside a
// bank, changes which preset these two numbers pick, so they have to be updated with any such
// change.
constexpr int startBank = 2, startPreset = 1; // "Small Halls", "Small Clear Hall": the engine's defaults

// The caption starts at the same x (153) as the bank list below it and ends at y 40, five pixels
// above the lists' top edge at 45.
constexpr Box presetCaptionBounds { 153, 20, 100, 20 };
// Read as x, y, width, height, the bank list spans x 153 to 235 and runs 115 pixels down from y
// 45.
constexpr Box bankListBounds { 153, 45, 82, 115 };
// Starts two pixels right of the bank list's right edge (153 + 82 = 235) and shares its top and
// height, so the two lists sit side by side as one block.
constexpr Box presetListBounds { 237, 45, 98, 115 };
} // namespace

// hallRows is not in the presets' parameter order: hallDecay and hallEarlySend come near its end.
// Each row therefore names its own parameter id, and the level-bar slot number, not the table
// position, decides where a bar appears. For example, hallEarlySend is the seventeenth row but
// takes bar slot 2, between Early (slot 1) and Late (slot 3). The three widget arrays passed
// through widgetArrays are the name labels, sliders and value labels that the rows object fills
// and places.
HallParaWnd::HallParaWnd()
    : PresetBankPanel (hallBanks, hallSize, AbstractDSP::startRate),
      rows (hallRows, hallParameters, widgetArrays (nameLabels, sliders, valueLabels))
{
    // panelWidth and panelHeight are constants, so the panel always has the same fixed size and
    // the fixed boxes and knob positions used by resized() stay inside it.
    setSize (panelWidth, panelHeight);
    // Builds the widgets of every row from hallRows before setUpBanks is handed the same rows
    // object.
    buildRows (rows);

    // dontSendNotification sets the text without notifying the label's listeners; the caption is
    // only a static heading for the two lists.
    presetCaption.setText ("Preset List :", juce::dontSendNotification);
    // The caption becomes a visible child here, and resized() gives it its bounds; the bank and
    // preset lists are not added in this constructor.
    addAndMakeVisible (presetCaption);

    // Runs last, after the rows have been built and the caption has been added, and starts on
    // "Small Halls" / "Small Clear Hall" through the startBank and startPreset indices.
    setUpBanks (rows, startBank, startPreset);
}

// JUCE calls this whenever the panel's bounds change. Every position used here is a constant, so a
// change of size places each widget again at exactly the same spot.
void HallParaWnd::resized()
{
    // Places each row's widgets at the knobAt or levelBarAt position named in its hallRows entry.
    // The knobs form rows at y 200, 292, 382 and 474.
    rows.place();
    // Uses the fixed presetCaptionBounds, so the caption stays directly above the bank list.
    place (presetCaption, presetCaptionBounds);
    // Uses the fixed bankListBounds, so the bank list stays level with the preset list to its
    // right.
    place (bankList, bankListBounds);
    // Uses the fixed presetListBounds, so the preset list stays two pixels right of the bank list.
    place (presetList, presetListBounds);
}
