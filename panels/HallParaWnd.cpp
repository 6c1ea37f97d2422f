#include "panels/HallParaWnd.h"

#include "core/Block.h"

using namespace ReverbPanelLook;

// Values by parameter index: Dry, Early, Late, Size, Width, Predelay, Diffuse,
// Low Cut, Low Cross, Low Mult, High Cut, High Cross, High Mult, Spin, Wander,
// Decay, Early Send, Modulation.
const std::array<HallBank, 5> hallBanks { {
    { "Rooms", { {
                   { "Bright Room", { 80, 10, 20, 10, 90, 4, 90, 4, 500, 0.8f, 16000, 7900, 0.75f, 1, 25, 0.6f, 20, 30 } },
                   { "Clear Room", { 80, 10, 20, 10, 90, 4, 90, 4, 500, 0.9f, 13000, 5800, 0.5f, 1, 25, 0.6f, 20, 30 } },
                   { "Dark Room", { 80, 10, 20, 10, 90, 4, 50, 4, 500, 1.2f, 7300, 4900, 0.35f, 1, 25, 0.7f, 20, 30 } },
                   { "Small Chamber", { 80, 10, 20, 16, 80, 8, 70, 4, 500, 1.1f, 8200, 5500, 0.35f, 1.2f, 10, 0.8f, 20, 20 } },
                   { "Large Chamber", { 80, 10, 20, 20, 80, 8, 90, 4, 500, 1.3f, 7000, 4900, 0.25f, 1.8f, 12, 1, 20, 20 } },
               } } },
    { "Studios", { {
                     { "Acoustic Studio", { 80, 10, 20, 12, 90, 8, 75, 4, 450, 1.5f, 7600, 4900, 0.8f, 2.5f, 7, 0.8f, 20, 20 } },
                     { "Electric Studio", { 80, 10, 20, 12, 90, 6, 45, 4, 250, 1.25f, 7600, 5800, 0.7f, 2.5f, 7, 0.9f, 20, 30 } },
                     { "Percussion Studio", { 80, 10, 20, 12, 90, 6, 30, 20, 200, 1.75f, 5800, 5200, 0.45f, 2.5f, 7, 0.7f, 20, 10 } },
                     { "Piano Studio", { 80, 10, 20, 12, 80, 8, 40, 20, 600, 1.5f, 8200, 5800, 0.5f, 2.8f, 10, 0.7f, 20, 15 } },
                     { "Vocal Studio", { 80, 10, 20, 12, 90, 0, 60, 4, 400, 1.2f, 5800, 5200, 0.4f, 2.5f, 7, 0.8f, 20, 10 } },
                 } } },
    { "Small Halls", { {
                         { "Small Bright Hall", { 80, 10, 20, 24, 80, 12, 90, 4, 400, 1.1f, 11200, 6250, 0.75f, 2.5f, 13, 1.3f, 20, 15 } },
                         { "Small Clear Hall", { 80, 10, 20, 24, 100, 4, 90, 4, 500, 1.3f, 7600, 5500, 0.5f, 3.3f, 15, 1.3f, 20, 15 } },
                         { "Small Dark Hall", { 80, 10, 20, 24, 100, 12, 60, 4, 500, 1.5f, 5800, 4000, 0.35f, 2.5f, 10, 1.5f, 20, 15 } },
                         { "Small Percussion Hall", { 80, 10, 20, 24, 80, 12, 40, 20, 250, 2, 5200, 4000, 0.35f, 2, 13, 1.1f, 20, 10 } },
                         { "Small Vocal Hall", { 80, 10, 20, 24, 80, 4, 60, 4, 500, 1.25f, 6250, 5200, 0.35f, 3.1f, 15, 1.2f, 20, 10 } },
                     } } },
    { "Medium Halls", { {
                          { "Medium Bright Hall", { 80, 10, 20, 30, 100, 18, 90, 4, 400, 1.25f, 10000, 6400, 0.6f, 2.9f, 15, 1.6f, 20, 15 } },
                          { "Medium Clear Hall", { 80, 10, 20, 30, 100, 8, 90, 4, 500, 1.5f, 7600, 5500, 0.5f, 2.9f, 15, 1.7f, 20, 15 } },
                          { "Medium Dark Hall", { 80, 10, 20, 30, 100, 18, 60, 4, 500, 1.75f, 5800, 4000, 0.4f, 2.9f, 15, 1.8f, 20, 15 } },
                          { "Medium Percussion Hall", { 80, 10, 20, 30, 80, 12, 40, 20, 300, 2, 5200, 4000, 0.35f, 2, 12, 1.2f, 20, 10 } },
                          { "Medium Vocal Hall", { 80, 10, 20, 32, 80, 8, 75, 4, 600, 1.5f, 5800, 5200, 0.4f, 2.8f, 16, 1.3f, 20, 10 } },
                      } } },
    { "Large Halls", { {
                         { "Large Bright Hall", { 80, 10, 20, 40, 100, 20, 90, 4, 400, 1.5f, 8200, 5800, 0.5f, 2.1f, 20, 2.5f, 20, 15 } },
                         { "Large Clear Hall", { 80, 10, 20, 40, 100, 12, 80, 4, 550, 2, 8200, 5200, 0.4f, 2.1f, 20, 2.8f, 20, 15 } },
                         { "Large Dark Hall", { 80, 10, 20, 40, 100, 20, 60, 4, 600, 2.5f, 6250, 2800, 0.2f, 2.1f, 20, 3, 20, 15 } },
                         { "Large Vocal Hall", { 80, 10, 20, 40, 80, 12, 80, 4, 700, 2.25f, 6250, 4600, 0.3f, 2.1f, 17, 2.4f, 20, 10 } },
                         { "Great Hall", { 80, 10, 20, 50, 90, 20, 95, 4, 750, 2.5f, 5500, 4000, 0.3f, 2.6f, 22, 3.8f, 20, 15 } },
                     } } },
} };

namespace
{
// The level bars, left to right: Dry, Early, Early Send, Late.
constexpr RowBounds levelAt (int column)
{
    return { { 36 * column + 2, 5, 39, 36 }, { 36 * column + 14, 45, 16, 120 }, { 36 * column + 2, 167, 39, 20 } };
}
} // namespace

const std::array<RowSpec, numHallParameters> hallRows { {
    { hallDryLevel, RowKind::bar, ValueFormat::whole, nullptr, true, levelAt (0) },
    { hallEarlyLevel, RowKind::bar, ValueFormat::whole, nullptr, true, levelAt (1) },
    { hallLateLevel, RowKind::bar, ValueFormat::whole, nullptr, true, levelAt (3) },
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
    { hallEarlySend, RowKind::bar, ValueFormat::whole, nullptr, true, levelAt (2) },
    { hallModulation, RowKind::knob, ValueFormat::whole, nullptr, true, knobAt (214, 474) },
} };

namespace
{
constexpr double engineStartRate = 48000.0;
constexpr int panelWidth = 338, panelHeight = 560;
constexpr int startBank = 2, startPreset = 1; // "Small Halls", "Small Clear Hall": the engine's defaults
constexpr std::uint32_t firstPresetParameter = hallSize; // the levels before it stay as the user set them

void place (juce::Component& c, Box b) { c.setBounds (b.x, b.y, b.w, b.h); }

constexpr Box presetCaptionBounds { 153, 20, 100, 20 };
constexpr Box bankListBounds { 153, 45, 82, 115 };
constexpr Box presetListBounds { 237, 45, 98, 115 };

bool isRowOfBank (int row) { return row >= 0 && row < (int) hallBanks.size(); }
} // namespace

HallParaWnd::HallParaWnd()
    : rows (hallRows, hallParameters, widgetArrays (nameLabels, sliders, valueLabels))
{
    setSize (panelWidth, panelHeight);
    dsp = std::make_unique<ReverbHallDSP> (engineStartRate);

    rows.build (
        *this, [this] (std::uint32_t i)
        { return dsp->getPendingParameter (i); },
        lookAndFeel, [this] (std::uint32_t i, float v)
        { dsp->setParameter (i, v); });

    presetCaption.setText ("Preset List :", juce::dontSendNotification);
    addAndMakeVisible (presetCaption);

    fillList (bankModel, hallBanks);
    fillList (presetModel, hallBanks[0].presets);

    const auto onSelection = [this] (int row, juce::ListBox* list)
    { onListSelection (row, list); };
    setUpList (*this, bankList, bankModel, onSelection);
    setUpList (*this, presetList, presetModel, onSelection);

    // As clicks would: the bank fills the preset list, then the preset applies.
    bankList.selectRow (startBank);
    presetList.selectRow (startPreset);
    applyPreset();
}

HallParaWnd::~HallParaWnd()
{
    rows.detachLooks();
    dsp.reset();
}

void HallParaWnd::paint (juce::Graphics& g)
{
    paintPanel (*this, g);
}

void HallParaWnd::resized()
{
    rows.place();
    place (presetCaption, presetCaptionBounds);
    place (bankList, bankListBounds);
    place (presetList, presetListBounds);
}

void HallParaWnd::onListSelection (int row, juce::ListBox* list)
{
    if (list == &bankList)
    {
        if (! isRowOfBank (row))
            return;

        fillList (presetModel, hallBanks[(std::size_t) row].presets);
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

void HallParaWnd::applyPreset()
{
    const int bank = selectedRow (bankList);
    const int preset = selectedRow (presetList);

    if (! isRowOfBank (bank) || preset < 0 || preset >= (int) hallBanks[(std::size_t) bank].presets.size())
        return;

    const auto& values = hallBanks[(std::size_t) bank].presets[(std::size_t) preset].values;

    // A slider keeps to its step: a preset value between two steps reaches the
    // engine as stored, then (when the slider's notification arrives) as the
    // slider's value.
    for (std::uint32_t i = firstPresetParameter; i < numHallParameters; ++i)
    {
        dsp->setParameter (i, values[i]);
        rows.showValue (i, values[i]);
    }
}

void HallParaWnd::processStage (float* const* inputs, float* const* outputs)
{
    dsp->process (inputs, outputs, (std::uint32_t) processBlockSize);
}

void HallParaWnd::setProcessRate (int hz)
{
    dsp->setSampleRate ((double) hz);
}
