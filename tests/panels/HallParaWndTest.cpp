// The hall panel driven as a user would, without showing it.
#include "panels/HallParaWnd.h"
#include "support/MessagePump.h"
#include "support/PanelSnapshot.h"
#include "support/SilentBlock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
// Reads the value the panel has sent to the engine for parameter i, before any block applies it.
float pending (HallParaWnd& p, std::uint32_t i) { return p.dsp->getPendingParameter (i); }

juce::String valueText (HallParaWnd& p, std::uint32_t i) { return p.valueLabels[i].getText(); }

// The bank goes first because selecting a bank refills the preset list and applies its first
// preset, as a later test shows. The preset row is then picked from the new list.
void choose (HallParaWnd& p, int bank, int preset)
{
    p.bankList.selectRow (bank);
    p.presetList.selectRow (preset);
}

// The three output levels; presets leave these as the user set them.
constexpr std::uint32_t levels[] = { hallDryLevel, hallEarlyLevel, hallLateLevel };
} // namespace

TEST (HallParaWnd, StartsOnSmallClearHallWithTheEngineDefaults)
{
    HallParaWnd p;
    // Messages posted while the panel was built are handled before the checks.
    testsupport::dispatchPendingMessages();
    EXPECT_EQ (p.getWidth(), 338);
    EXPECT_EQ (p.getHeight(), 560);
    EXPECT_EQ (p.dsp->getSampleRate(), 48000.0);

    // Bank row 2 is "Small Halls", and row 1 of its presets is "Small Clear Hall".
    EXPECT_EQ (p.bankList.getLastRowSelected(), 2);
    EXPECT_EQ (p.presetList.getLastRowSelected(), 1);
    EXPECT_EQ (p.bankModel.items, juce::StringArray ({ "Rooms", "Studios", "Small Halls", "Medium Halls", "Large Halls" }));
    EXPECT_EQ (p.presetModel.items[1], "Small Clear Hall");
    EXPECT_EQ (p.presetModel.items.size(), 5);
    EXPECT_EQ (p.presetCaption.getText(), "Preset List :");

    for (std::uint32_t i = 0; i < numHallParameters; ++i)
    {
        EXPECT_EQ (pending (p, i), hallDefaults[i]) << hallParameters[i].name;
        EXPECT_EQ (hallBanks[2].presets[1].values[i], hallDefaults[i]) << "Small Clear Hall is the default";
        EXPECT_EQ (p.nameLabels[i].getText(), juce::String (hallParameters[i].name));
    }

    // Each parameter has its own format. Levels are whole percent, Decay is seconds and the
    // multipliers are X, both with one decimal. Spin is Hz with two decimals, Size is metres,
    // Wander is ms with one decimal and High Cut is whole Hz.
    const std::pair<std::uint32_t, const char*> labels[] = {
        { hallDryLevel, "80%" },
        { hallDecay, "1.3s" },
        { hallLowMult, "1.3X" },
        { hallSpin, "3.30Hz" },
        { hallSize, "24m" },
        { hallHighMult, "0.5X" },
        { hallWander, "15.0ms" },
        { hallHighCut, "7600Hz" },
        { hallEarlySend, "20%" },
        { hallModulation, "15%" },
    };
    for (auto [i, text] : labels)
        EXPECT_EQ (valueText (p, i), juce::String (text)) << hallParameters[i].name;
}

TEST (HallParaWnd, LevelsAreBarsTheRestKnobsWithTheirSteps)
{
    HallParaWnd p;
    for (std::uint32_t i = 0; i < numHallParameters; ++i)
    {
        // Four parameters are vertical bars in the default look; the rest are rotary knobs drawn
        // with the panel's own lookAndFeel.
        const bool bar = i == hallDryLevel || i == hallEarlyLevel || i == hallLateLevel || i == hallEarlySend;
        const auto& s = p.sliders[i];
        EXPECT_EQ (s.getSliderStyle(), bar ? juce::Slider::LinearBarVertical : juce::Slider::Rotary) << i;
        EXPECT_EQ (&s.getLookAndFeel() == &p.lookAndFeel, ! bar) << i;
        EXPECT_TRUE (s.isVisible() && p.valueLabels[i].isVisible() && p.nameLabels[i].isVisible()) << i;
        EXPECT_EQ ((float) s.getMinimum(), hallParameters[i].minimum) << i;
        EXPECT_EQ ((float) s.getMaximum(), hallParameters[i].maximum) << i;
        // Spin steps by 0.01, and Low Mult, High Mult, Wander and Decay step by 0.1. All other
        // parameters step by 1.
        const double step = i == hallSpin ? 0.01 : (i == hallLowMult || i == hallHighMult || i == hallWander || i == hallDecay) ? 0.1
                                                                                                                                : 1.0;
        EXPECT_EQ (s.getInterval(), step) << i;
    }
}

TEST (HallParaWnd, ControlsKeepFixedPositions)
{
    struct Case
    {
        juce::Component* control;
        juce::Rectangle<int> bounds;
    };
    HallParaWnd p;
    // The same bounds are expected at the default size and at 900 × 700, so the layout does not
    // follow the panel's size.
    for (auto size : { std::pair { 338, 560 }, { 900, 700 } })
    {
        p.setSize (size.first, size.second);
        const Case cases[] = {
            { &p.nameLabels[hallDryLevel], { 2, 5, 39, 36 } },
            { &p.sliders[hallEarlyLevel], { 50, 45, 16, 120 } },
            { &p.sliders[hallEarlySend], { 86, 45, 16, 120 } },
            { &p.valueLabels[hallLateLevel], { 110, 167, 39, 20 } },
            { &p.nameLabels[hallSize], { 30, 200, 60, 15 } },
            { &p.sliders[hallDecay], { 243, 216, 52, 52 } },
            { &p.valueLabels[hallLowMult], { 240, 357, 60, 13 } },
            { &p.sliders[hallHighCross], { 135, 398, 52, 52 } },
            { &p.sliders[hallModulation], { 217, 490, 52, 52 } },
            { &p.presetCaption, { 153, 20, 100, 20 } },
            { &p.bankList, { 153, 45, 82, 115 } },
            { &p.presetList, { 237, 45, 98, 115 } },
        };
        for (auto& c : cases)
            EXPECT_EQ (c.control->getBounds(), c.bounds) << c.control->getBounds().toString();
    }
}

// Every preset of every bank, chosen in the lists, reaches the engine: Size to
// Modulation take the preset's values, the three output levels keep the
// user's. When the sliders' notifications arrive, a value between two steps of
// its slider follows as the slider's value.
TEST (HallParaWnd, EveryPresetReachesTheEngineAndTheLevelsStay)
{
    HallParaWnd p;
    const float user[] = { 55.0f, 33.0f, 71.0f };
    // The user sets the output levels before any preset is chosen, and every later preset must
    // leave them.
    for (int k = 0; k < 3; ++k)
        p.sliders[levels[k]].setValue (user[k], juce::sendNotificationSync);

    // All 25 presets: five in each of five banks.
    for (int bank = 0; bank < 5; ++bank)
        for (int preset = 0; preset < 5; ++preset)
        {
            choose (p, bank, preset);
            const auto& entry = hallBanks[(size_t) bank].presets[(size_t) preset];
            SCOPED_TRACE (entry.name);
            EXPECT_EQ (p.presetModel.items[preset], juce::String (entry.name));
            // Right after the choice, the engine holds each value from Size to the last parameter
            // exactly as the preset stores it.
            for (std::uint32_t i = hallSize; i < numHallParameters; ++i)
                EXPECT_EQ (pending (p, i), entry.values[i]) << hallParameters[i].name;

            // The sliders' own notifications arrive only now.
            testsupport::dispatchPendingMessages();
            for (std::uint32_t i = hallSize; i < numHallParameters; ++i)
            {
                const auto onGrid = (float) p.sliders[i].getValue();
                // Each slider snaps to its nearest step, so it may differ from the stored value by
                // up to half its interval. For example, 1.75 on a 0.1 grid lands within 0.05.
                EXPECT_NEAR (onGrid, entry.values[i], p.sliders[i].getInterval() / 2 + 1e-6) << hallParameters[i].name;
                if (pending (p, i) != entry.values[i]) // only a slider whose value moved sends it
                {
                    EXPECT_EQ (pending (p, i), onGrid) << hallParameters[i].name;
                }
            }
            for (int k = 0; k < 3; ++k)
                EXPECT_EQ (pending (p, levels[k]), user[k]);

            // One silent block applies the pending values to the engine.
            testsupport::runSilentBlock (p);
            EXPECT_FLOAT_EQ (p.dsp->getLateModel().getrt60(), pending (p, hallDecay));
            // The late model's size factor is Size divided by 80, so a Size of 40 gives 0.5.
            EXPECT_FLOAT_EQ (p.dsp->getLateModel().sizefactor, pending (p, hallSize) / 80.0f);
            // The dry level is the user's 55 %, not the preset's.
            EXPECT_FLOAT_EQ (p.dsp->getDryLevel(), 0.55f);
        }
}

// "Percussion Studio" holds Low Mult 1.75 and High Mult 0.45, between two
// steps of 0.1: the engine gets them as stored, then the sliders' values.
TEST (HallParaWnd, PresetValuesBetweenStepsFollowTheSliders)
{
    HallParaWnd p;
    // Bank 1, row 2 is "Percussion Studio".
    choose (p, 1, 2);
    EXPECT_EQ (pending (p, hallLowMult), 1.75f);
    EXPECT_EQ (pending (p, hallHighMult), 0.45f);
    EXPECT_EQ (valueText (p, hallLowMult), "1.8X"); // "%.1f" of the stored value

    testsupport::dispatchPendingMessages();
    for (auto i : { hallLowMult, hallHighMult })
    {
        const double onGrid = p.sliders[i].getValue();
        // onGrid × 10 + 0.5 leaves 0.5 after fmod only when onGrid × 10 is whole. For example, 1.8
        // gives 18.5, which leaves 0.5.
        EXPECT_NEAR (std::fmod (onGrid * 10.0 + 0.5, 1.0), 0.5, 1e-6) << "a step of 0.1";
        EXPECT_EQ (pending (p, i), (float) onGrid) << hallParameters[i].name;
        // The field text then shows the snapped value in the same format.
        EXPECT_EQ (valueText (p, i), ReverbPanelLook::formatValue ((float) onGrid, "X", ReverbPanelLook::ValueFormat::oneDecimal));
    }
}

TEST (HallParaWnd, ChoosingABankAppliesItsFirstPreset)
{
    HallParaWnd p;
    p.bankList.selectRow (4); // "Large Halls"
    // Choosing the bank selects its first preset row and sends that preset's values.
    EXPECT_EQ (p.presetList.getLastRowSelected(), 0);
    EXPECT_EQ (p.presetModel.items[0], "Large Bright Hall");
    EXPECT_EQ (pending (p, hallSize), 40.0f);
    EXPECT_EQ (pending (p, hallDecay), 2.5f);
    EXPECT_EQ (valueText (p, hallDecay), "2.5s");
}

TEST (HallParaWnd, GreatHallKeepsTheLevelsAndResetsEarlySend)
{
    HallParaWnd p;
    // Dry, Late and Early Send are set by hand before the preset is chosen.
    p.sliders[hallDryLevel].setValue (40.0, juce::sendNotificationSync);
    p.sliders[hallLateLevel].setValue (90.0, juce::sendNotificationSync);
    p.sliders[hallEarlySend].setValue (65.0, juce::sendNotificationSync);
    EXPECT_EQ (pending (p, hallEarlySend), 65.0f);
    EXPECT_EQ (valueText (p, hallEarlySend), "65%");

    choose (p, 4, 4); // "Great Hall"
    testsupport::dispatchPendingMessages();
    EXPECT_EQ (pending (p, hallSize), 50.0f);
    EXPECT_FLOAT_EQ (pending (p, hallDecay), 3.8f);
    // Early Send is one of the values a preset sets, so Great Hall's 20 replaces the user's 65,
    // while Dry and Late keep 40 and 90.
    EXPECT_EQ (pending (p, hallEarlySend), 20.0f);
    EXPECT_EQ (pending (p, hallDryLevel), 40.0f);
    EXPECT_EQ (pending (p, hallEarlyLevel), 10.0f);
    EXPECT_EQ (pending (p, hallLateLevel), 90.0f);
    EXPECT_EQ (valueText (p, hallSize), "50m");
    EXPECT_EQ (valueText (p, hallDecay), "3.8s");
    EXPECT_EQ (valueText (p, hallSpin), "2.60Hz");
    // The slider follows the preset once the messages are handled.
    EXPECT_EQ (p.sliders[hallEarlySend].getValue(), 20.0);
}

TEST (HallParaWnd, KnobsSendTheirValueAndShowItWithTheirFormat)
{
    struct Case
    {
        std::uint32_t index;
        double value;
        const char* text;
    };
    const Case cases[] = {
        { hallSpin, 7.25, "7.25Hz" },
        { hallWander, 33.3, "33.3ms" },
        { hallDecay, 9.9, "9.9s" },
        { hallLowMult, 2.5, "2.5X" },
        { hallHighCross, 12000.0, "12000Hz" },
        { hallPredelay, 37.0, "37ms" },
        { hallModulation, 0.0, "0%" },
        { hallDecay, 0.04, "0.1s" }, // the knob keeps to its range
    };
    for (auto c : cases)
    {
        // Each case gets a fresh panel, so no case sees another case's value.
        HallParaWnd p;
        p.sliders[c.index].setValue (c.value, juce::sendNotificationSync);
        EXPECT_EQ (valueText (p, c.index), juce::String (c.text)) << c.text;
        // The engine receives the slider's value after the slider has held it to its range and
        // step, not the number requested.
        EXPECT_EQ (pending (p, c.index), (float) p.sliders[c.index].getValue()) << c.text;
    }
}

TEST (HallParaWnd, ForeignListsAndRowsOutsideTheBanksChangeNothing)
{
    HallParaWnd p;
    juce::ListBox other;
    // A list that is not the panel's, then bank rows 7 and −1, both outside the five banks.
    p.onListSelection (0, &other);
    p.onListSelection (7, &p.bankList);
    p.onListSelection (-1, &p.bankList);
    // The preset list still holds the Small Halls presets the panel started with.
    EXPECT_EQ (p.presetModel.items[0], "Small Bright Hall");

    p.presetList.deselectAllRows(); // no preset selected: nothing to apply
    p.sliders[hallSize].setValue (55.0, juce::sendNotificationSync);
    // With no preset row selected, applyPreset leaves the user's Size of 55.
    p.applyPreset();
    EXPECT_EQ (pending (p, hallSize), 55.0f);
}

TEST (HallParaWnd, IsTheDispatchersStage)
{
    HallParaWnd p;
    BlockStage& stage = p;
    // The outputs start at 9 so that any sample the stage writes shows up.
    std::vector<float> l (1024), r (1024), ol (1024, 9.0f), or_ (1024, 9.0f);
    for (size_t i = 0; i < l.size(); ++i)
        l[i] = r[i] = std::sin (0.05f * (float) i);
    float* in[2] { l.data(), r.data() };
    float* out[2] { ol.data(), or_.data() };
    stage.processStage (in, out);

    // Before the predelay and the first reflection only the dry part sounds.
    EXPECT_EQ (ol[5], l[5] * 0.8f);
    // Both output channels are written all the way to their last sample.
    EXPECT_NE (ol[1023], 9.0f);
    EXPECT_NE (or_[1023], 9.0f);

    // The new rate reaches both the engine and its late model.
    stage.setProcessRate (44100);
    EXPECT_EQ (p.dsp->getSampleRate(), 44100.0);
    EXPECT_EQ (p.dsp->getLateModel().samplerate, 44100.0f);
}

// Renders the panel as the dialog shows it and keeps the picture.
TEST (HallParaWnd, Screenshot)
{
    HallParaWnd p;
    // Pending messages are handled so the sliders and lists show their start state.
    testsupport::dispatchPendingMessages();
    const auto image = testsupport::savePanelSnapshot (p, "HallParaWnd");
    ASSERT_EQ (image.getWidth(), 338);
    ASSERT_EQ (image.getHeight(), 560);

    EXPECT_EQ (image.getPixelAt (0, 0), juce::Colour (0xff808080));
    EXPECT_EQ (image.getPixelAt (337, 559), juce::Colour (0xff808080));

    // The dry bar at 80: orange from the bottom up to 80 % of its height only.
    EXPECT_EQ (image.getPixelAt (22, 160), juce::Colour (0xffffa500));
    // Rows 160 and 72 fall inside the orange fill of the dry bar, while row 55 lies above its 80 %
    // mark.
    EXPECT_EQ (image.getPixelAt (22, 72), juce::Colour (0xffffa500));
    EXPECT_NE (image.getPixelAt (22, 55), juce::Colour (0xffffa500));

    // The selected bank ("Small Halls", row 2) and preset ("Small Clear Hall",
    // row 1) are light blue; the rows above them are not.
    const juce::Colour selected (0xffadd8e6);
    // List rows are 22 px tall and start 2 px below the list top at 45, and each sample sits 3 px
    // into its row, so bank row 2 is at y 94. x 200 lies in the bank list (153 to 235) and x 300
    // in the preset list (237 to 335).
    EXPECT_EQ (image.getPixelAt (200, 45 + 2 + 2 * 22 + 3), selected);
    EXPECT_NE (image.getPixelAt (200, 45 + 2 + 1 * 22 + 3), selected);
    EXPECT_EQ (image.getPixelAt (300, 45 + 2 + 1 * 22 + 3), selected);
    EXPECT_NE (image.getPixelAt (300, 45 + 2 + 0 * 22 + 3), selected);
}
