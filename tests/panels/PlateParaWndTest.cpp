// The plate panel driven as a user would, without showing it, except where a
// dialog window is the point.
#include "panels/PlateParaWnd.h"
#include "support/MessagePump.h"
#include "support/PanelSnapshot.h"
#include "support/SilentBlock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
// Reads the engine's pending value for a parameter; the tests see such values reach the engine
// state only after runSilentBlock processes a block.
float pending (PlateParaWnd& p, PlateParameterIndex i) { return p.dsp->getPendingParameter (i); }

juce::String valueText (PlateParaWnd& p, int row) { return p.valueLabels[(size_t) row].getText(); }

// Maps algorithm numbers 0, 1 and 2 to the NRev, NRevB and Strev models, the same order as the
// list rows "Simple", "Nested" and "Tank"; other numbers are out of the array's range.
const rvb::revbase_f* modelOf (PlateParaWnd& p, int algorithm)
{
    const rvb::revbase_f* models[] = { &p.dsp->getNRev(), &p.dsp->getNRevB(), &p.dsp->getStrev() };
    return models[algorithm];
}
} // namespace

TEST (PlateParaWnd, StartsWithTheEngineDefaults)
{
    PlateParaWnd p;
    EXPECT_EQ (p.getWidth(), 338);
    EXPECT_EQ (p.getHeight(), 560);
    ASSERT_NE (p.dsp, nullptr);
    EXPECT_EQ (p.dsp->getSampleRate(), 48000.0);

    // On construction, algorithm row 1 and preset row 1 ("Bright Plate") are selected.
    EXPECT_EQ (p.algorithmList.getLastRowSelected(), 1);
    EXPECT_EQ (p.algorithmModel.items, juce::StringArray ("Simple", "Nested", "Tank"));
    EXPECT_EQ (p.presetList.getLastRowSelected(), 1);
    EXPECT_EQ (p.presetModel.items[1], "Bright Plate");
    EXPECT_EQ (p.presetModel.items.size(), 8);
    EXPECT_EQ (p.presetCaption.getText(), "Preset List :");

    const std::pair<int, const char*> labels[] = {
        { plateDryLevel, "80%" },
        { plateWetLevel, "20%" },
        { plateWidth, "100%" },
        { platePredelay, "0ms" },
        { plateDecay, "0.4s" },
        { plateLowCut, "200Hz" },
        { plateHighCut, "16000Hz" },
        { plateDampen, "13000Hz" },
    };
    for (auto [row, text] : labels)
        EXPECT_EQ (valueText (p, row), juce::String (text)) << row;

    // Pending values are compared with plateDefaults only after the messages queued during
    // construction have run.
    testsupport::dispatchPendingMessages();
    for (int i = 0; i < PlateParaWnd::numRows; ++i)
        EXPECT_FLOAT_EQ (pending (p, (PlateParameterIndex) i), plateDefaults[(size_t) i]) << i;

    EXPECT_EQ (p.nameLabels[plateDryLevel].getText(), "dry-wet ratio");
    EXPECT_EQ (p.nameLabels[plateAlgorithm].getText(), "Algorithm");
    EXPECT_EQ (p.nameLabels[plateDampen].getText(), "Dampen");
}

TEST (PlateParaWnd, OnlyTheDryBarTheKnobsAndTheListsAreShown)
{
    PlateParaWnd p;
    for (int i = 0; i < PlateParaWnd::numRows; ++i)
    {
        // The wet level and the algorithm rows have no slider or value label on the panel; the wet
        // level follows the dry bar and the algorithm comes from its list. Only the wet row's name
        // label is hidden.
        const bool slider = i != plateWetLevel && i != plateAlgorithm;
        EXPECT_EQ (p.sliders[(size_t) i].getParentComponent() == &p, slider) << i;
        EXPECT_EQ (p.valueLabels[(size_t) i].getParentComponent() == &p, slider) << i;
        EXPECT_EQ (p.nameLabels[(size_t) i].isVisible(), i != plateWetLevel) << i;
    }
    EXPECT_TRUE (p.algorithmList.isVisible());
    EXPECT_TRUE (p.presetList.isVisible());

    EXPECT_EQ (p.sliders[plateDryLevel].getSliderStyle(), juce::Slider::LinearBarVertical);
    // Every row from plateWidth to plateDampen is a rotary knob using the panel's lookAndFeel;
    // decay moves in 0.1 steps and the rest in whole steps.
    for (int row = plateWidth; row <= (int) plateDampen; ++row)
    {
        EXPECT_EQ (p.sliders[(size_t) row].getSliderStyle(), juce::Slider::Rotary) << row;
        EXPECT_EQ (&p.sliders[(size_t) row].getLookAndFeel(), &p.lookAndFeel) << row;
        EXPECT_EQ (p.sliders[(size_t) row].getInterval(), row == plateDecay ? 0.1 : 1.0) << row;
    }
    // The minimum is compared within 1e-7 because 0.1 need not come out exactly as a double.
    EXPECT_NEAR (p.sliders[plateDecay].getMinimum(), 0.1, 1e-7);
    EXPECT_EQ (p.sliders[plateDecay].getMaximum(), 10.0);
}

TEST (PlateParaWnd, DryBarSetsTheBalance)
{
    PlateParaWnd p;
    // A dry level of 70 makes the wet level 30, the remainder of 100. After one block the engine
    // holds these as fractions, 0.7 and 0.3.
    p.sliders[plateDryLevel].setValue (70.0, juce::sendNotificationSync);

    EXPECT_EQ (pending (p, plateDryLevel), 70.0f);
    EXPECT_EQ (pending (p, plateWetLevel), 30.0f);
    EXPECT_EQ (valueText (p, plateDryLevel), "70%");

    testsupport::runSilentBlock (p);
    EXPECT_FLOAT_EQ (p.dsp->getDryLevel(), 0.7f);
    EXPECT_FLOAT_EQ (p.dsp->getWetLevel(), 0.3f);
}

TEST (PlateParaWnd, KnobsSendTheirValueAndShowItWithTheUnit)
{
    struct Case
    {
        int row;
        double value;
        const char* text;
    };
    // Each case traces clamping and rounding: 72.6 snaps to 73 with interval 1, 2.37 becomes 2.4
    // with interval 0.1, and 0.0 is raised to the decay minimum 0.1. Decay is shown with one
    // decimal and the other knobs as whole numbers.
    const Case cases[] = {
        { plateWidth, 150.0, "150%" },
        { plateWidth, 72.6, "73%" }, // whole steps
        { platePredelay, 100.0, "100ms" },
        { plateDecay, 2.37, "2.4s" }, // steps of 0.1
        { plateDecay, 0.0, "0.1s" }, // the knob keeps to its range
        { plateDecay, 10.0, "10.0s" },
        { plateLowCut, 0.0, "0Hz" },
        { plateHighCut, 1000.0, "1000Hz" },
        { plateDampen, 4000.0, "4000Hz" },
    };
    for (auto c : cases)
    {
        PlateParaWnd p;
        // The construction's own notifications run first, so the value under test is the last one
        // set.
        testsupport::dispatchPendingMessages();
        p.sliders[(size_t) c.row].setValue (c.value, juce::sendNotificationSync);
        EXPECT_EQ (valueText (p, c.row), juce::String (c.text)) << c.text;
        EXPECT_EQ (pending (p, (PlateParameterIndex) c.row), (float) p.sliders[(size_t) c.row].getValue()) << c.text;
    }

    PlateParaWnd p;
    p.sliders[plateDecay].setValue (2.5, juce::sendNotificationSync);
    p.sliders[plateDampen].setValue (7000.0, juce::sendNotificationSync);
    // After one block, decay reaches Strev's rt60 and dampen reaches NRev's damping frequency.
    // Strev's output low-pass stays at 16000, the high-cut default, so dampen does not drive it.
    testsupport::runSilentBlock (p);
    EXPECT_FLOAT_EQ (p.dsp->getStrev().getrt60(), 2.5f);
    EXPECT_EQ (p.dsp->getNRev().getDampingFrequency(), 7000.0f);
    EXPECT_EQ (p.dsp->getStrev().getoutputlpf(), 16000.0f);
}

// Every preset, through the panel, reaches the engine and selects its
// algorithm in the list and in the engine; the dry-wet ratio stays.
TEST (PlateParaWnd, EveryPresetReachesTheEngine)
{
    PlateParaWnd p;
    testsupport::dispatchPendingMessages(); // the construction's own notifications first
    p.sliders[plateDryLevel].setValue (65.0, juce::sendNotificationSync);

    // Every preset row is selected in turn on one panel, so each preset must fully replace the
    // values of the one before.
    for (int row = 0; row < (int) platePresets.size(); ++row)
    {
        const auto& preset = platePresets[(size_t) row];
        // Selecting a row posts messages, and the checks run only after they are dispatched.
        p.presetList.selectRow (row);
        testsupport::dispatchPendingMessages();
        const int algorithm = (int) preset.values[plateAlgorithm];

        EXPECT_EQ (p.algorithmList.getLastRowSelected(), algorithm) << preset.name;
        EXPECT_EQ (p.algorithmList.getNumSelectedRows(), 1) << preset.name;
        // Presets set only the rows from plateAlgorithm upward; the algorithm has no slider, so it
        // is checked only as a pending value.
        for (int i = plateAlgorithm; i < PlateParaWnd::numRows; ++i)
        {
            EXPECT_FLOAT_EQ (pending (p, (PlateParameterIndex) i), preset.values[(size_t) i]) << preset.name << " " << i;
            if (i != plateAlgorithm)
            {
                EXPECT_FLOAT_EQ ((float) p.sliders[(size_t) i].getValue(), preset.values[(size_t) i]) << preset.name << " " << i;
            }
        }
        // The dry level of 65 set before the loop, and the derived wet 35, must survive every
        // preset.
        EXPECT_EQ (pending (p, plateDryLevel), 65.0f) << preset.name;
        EXPECT_EQ (pending (p, plateWetLevel), 35.0f) << preset.name;

        testsupport::runSilentBlock (p);
        // After one block, the engine's active model is the one for the preset's algorithm.
        EXPECT_EQ (p.dsp->getModel(), modelOf (p, algorithm)) << preset.name;
        EXPECT_FLOAT_EQ (p.dsp->getStrev().getrt60(), preset.values[plateDecay]) << preset.name;
        EXPECT_EQ (p.dsp->getNRevB().getDampingFrequency(), preset.values[plateDampen]) << preset.name;
        // The width percentage reaches NRev divided by 120; for example, 150% becomes 1.25.
        EXPECT_FLOAT_EQ (p.dsp->getNRev().width, preset.values[plateWidth] / 120.0f) << preset.name;
    }
}

TEST (PlateParaWnd, PhatTankShowsItsValues)
{
    PlateParaWnd p;
    // No messages are dispatched here, so the algorithm row and the labels change synchronously
    // with the preset selection.
    p.presetList.selectRow (7);
    EXPECT_EQ (p.presetModel.items[7], "Phat Tank");
    EXPECT_EQ (p.algorithmList.getLastRowSelected(), (int) plateTank);
    const std::pair<int, const char*> labels[] = {
        { plateWidth, "150%" },
        { platePredelay, "10ms" },
        { plateDecay, "1.0s" },
        { plateLowCut, "50Hz" },
        { plateHighCut, "10000Hz" },
        { plateDampen, "4000Hz" },
    };
    for (auto [row, text] : labels)
        EXPECT_EQ (valueText (p, row), juce::String (text)) << row;
    EXPECT_EQ (valueText (p, plateDryLevel), "80%");
}

// Choosing "Foil Tray" while "Tank" plays selects "Simple"; the engine mutes
// the Tank model at its next block.
TEST (PlateParaWnd, FoilTrayAfterATankMutesTheTank)
{
    PlateParaWnd p;
    // Selecting "Tank" and running four 1024-sample blocks of constant input leaves non-zero
    // samples in the Tank's first delay line, checked at indices 0 and 100.
    p.algorithmList.selectRow (plateTank);
    std::vector<float> l (1024, 0.5f), r (1024, -0.25f), ol (1024), or_ (1024);
    float* in[2] { l.data(), r.data() };
    float* out[2] { ol.data(), or_.data() };
    for (int block = 0; block < 4; ++block)
        p.processStage (in, out);
    EXPECT_EQ (p.dsp->getModel(), &p.dsp->getStrev());
    EXPECT_NE (p.dsp->getStrev().tankdelay1.buffer[0] + p.dsp->getStrev().tankdelay1.buffer[100], 0.0f);

    // "Foil Tray" uses the Simple algorithm. After one block the engine switches to NRev, and
    // every sample of the Tank's delay line must read zero.
    p.presetList.selectRow (4);
    EXPECT_EQ (p.presetModel.items[4], "Foil Tray");
    EXPECT_EQ (p.algorithmList.getLastRowSelected(), (int) plateSimple);
    testsupport::runSilentBlock (p);
    EXPECT_EQ (p.dsp->getModel(), &p.dsp->getNRev());
    const auto& tank = p.dsp->getStrev().tankdelay1;
    for (int i = 0; i < tank.length; ++i)
        ASSERT_EQ (tank.buffer[i], 0.0f) << i;
}

TEST (PlateParaWnd, AlgorithmRowsSendTheirNumber)
{
    PlateParaWnd p;
    // The rows are visited out of order (2, 0, 1); each selection sets the pending algorithm to
    // its row number before any block runs.
    for (int row : { 2, 0, 1 })
    {
        p.algorithmList.selectRow (row);
        EXPECT_EQ (pending (p, plateAlgorithm), (float) row);
        testsupport::runSilentBlock (p);
        EXPECT_EQ (p.dsp->getModel(), modelOf (p, row));
    }
    // With no row selected the pending value is -1, and the next block keeps the last model, row
    // 1.
    p.algorithmList.deselectAllRows();
    EXPECT_EQ (pending (p, plateAlgorithm), -1.0f);
    testsupport::runSilentBlock (p);
    EXPECT_EQ (p.dsp->getModel(), modelOf (p, 1)); // unchanged
}

TEST (PlateParaWnd, ForeignListsAreIgnored)
{
    PlateParaWnd p;
    testsupport::dispatchPendingMessages();
    juce::ListBox otherList;
    // A selection reported from a list that is neither the preset list nor the algorithm list must
    // change no parameter.
    p.onListSelection (2, &otherList);

    p.presetList.deselectAllRows();
    // With no preset row selected, applyPreset must leave every pending value at its default.
    p.applyPreset(); // nothing selected: nothing happens

    for (int i = 0; i < PlateParaWnd::numRows; ++i)
        EXPECT_FLOAT_EQ (pending (p, (PlateParameterIndex) i), plateDefaults[(size_t) i]) << i;
}

TEST (PlateParaWnd, ControlsKeepFixedPositions)
{
    struct Case
    {
        juce::Component* control;
        juce::Rectangle<int> bounds;
    };
    PlateParaWnd p;

    // The sizes include one smaller than the panel; the bounds must stay the same at every size,
    // so the layout does not depend on the panel size.
    for (auto size : { std::pair { 338, 560 }, { 800, 900 }, { 100, 100 } })
    {
        p.setSize (size.first, size.second);
        const Case cases[] = {
            { &p.nameLabels[plateDryLevel], { 10, 10, 50, 38 } },
            { &p.sliders[plateDryLevel], { 25, 50, 16, 120 } },
            { &p.valueLabels[plateDryLevel], { 13, 172, 40, 20 } },
            { &p.nameLabels[plateAlgorithm], { 186, 206, 60, 26 } },
            { &p.algorithmList, { 186, 236, 86, 82 } },
            { &p.nameLabels[plateWidth], { 110, 16, 60, 15 } },
            { &p.sliders[plateWidth], { 113, 32, 52, 52 } },
            { &p.valueLabels[plateWidth], { 110, 82, 60, 13 } },
            { &p.sliders[plateDecay], { 265, 32, 52, 52 } },
            { &p.nameLabels[plateLowCut], { 110, 108, 60, 15 } },
            { &p.sliders[plateHighCut], { 189, 124, 52, 52 } },
            { &p.valueLabels[plateDampen], { 262, 174, 60, 13 } },
            { &p.presetCaption, { 16, 206, 100, 26 } },
            { &p.presetList, { 16, 236, 100, 182 } },
        };
        for (auto& c : cases)
            EXPECT_EQ (c.control->getBounds(), c.bounds) << c.control->getBounds().toString() << " at size " << size.first;
    }
}

TEST (PlateParaWnd, IsTheDispatchersStage)
{
    PlateParaWnd p;
    BlockStage& stage = p;

    // The outputs are pre-filled with 9.0, so a changed last sample shows the stage wrote the
    // whole block.
    std::vector<float> l (1024), r (1024), ol (1024, 9.0f), or_ (1024, 9.0f);
    for (size_t i = 0; i < l.size(); ++i)
    {
        l[i] = std::sin (0.05f * (float) i);
        r[i] = std::cos (0.03f * (float) i);
    }
    float* in[2] { l.data(), r.data() };
    float* out[2] { ol.data(), or_.data() };
    stage.processStage (in, out);
    EXPECT_NE (ol[1023], 9.0f);
    EXPECT_NE (or_[1023], 9.0f);

    // A new rate set through the BlockStage interface must reach the engine and both the Strev and
    // NRev models.
    stage.setProcessRate (44100);
    EXPECT_EQ (p.dsp->getSampleRate(), 44100.0);
    EXPECT_EQ (p.dsp->getStrev().samplerate, 44100.0f);
    EXPECT_EQ (p.dsp->getNRev().samplerate, 44100.0f);
}

// The owner shows the panel in a dialog that does not own it; the dialog as
// shown is kept as a picture.
TEST (PlateParaWnd, DialogScreenshotAndPersistence)
{
    PlateParaWnd p;
    // Row 6, "Narrow Tank", selects the Tank algorithm and sets decay to 0.6s; both openings must
    // still show them.
    p.presetList.selectRow (6); // "Narrow Tank"
    p.sliders[plateDryLevel].setValue (60.0, juce::sendNotificationSync);
    testsupport::dispatchPendingMessages();

    auto open = [&p]
    {
        juce::DialogWindow::LaunchOptions o;
        // setNonOwned leaves the panel alive when the dialog is destroyed, so the same panel can
        // be shown twice.
        o.content.setNonOwned (&p);
        o.dialogTitle = "Plate Parameters";
        o.dialogBackgroundColour = juce::Colour (0xff000000);
        o.escapeKeyTriggersCloseButton = false;
        o.useNativeTitleBar = false;
        o.resizable = false;
        return std::unique_ptr<juce::DialogWindow> (o.create());
    };

    // The second opening checks that the selections and labels survive removal from the first
    // dialog.
    for (int opening = 0; opening < 2; ++opening)
    {
        auto dialog = open();
        dialog->setVisible (true);
        EXPECT_EQ (dialog->getContentComponent(), &p);
        EXPECT_EQ (p.getWidth(), 338);
        EXPECT_EQ (p.getHeight(), 560);
        EXPECT_EQ (p.presetList.getLastRowSelected(), 6) << opening;
        EXPECT_EQ (p.algorithmList.getLastRowSelected(), (int) plateTank) << opening;
        EXPECT_EQ (valueText (p, plateDryLevel), "60%") << opening;
        EXPECT_EQ (valueText (p, plateDecay), "0.6s") << opening;

        if (opening == 0)
        {
            const auto image = testsupport::savePanelSnapshot (*dialog, "PlateParaWnd-dialog");
            ASSERT_GE (image.getWidth(), 338);
            ASSERT_GE (image.getHeight(), 560);

            // The panel inside the dialog: its outline, the selected rows light blue.
            const auto origin = p.getBoundsInParent().getPosition() + dialog->getLocalPoint (p.getParentComponent(), juce::Point<int>());
            EXPECT_EQ (image.getPixelAt (origin.x, origin.y), juce::Colour (0xff808080));
            // Both lists start at y = 236. Rows are taken as 22 pixels high, starting 2 below the
            // list top, and sampled 3 pixels into the row. For example, preset row 6 is sampled at
            // 236 + 2 + 132 + 3 = 373.
            EXPECT_EQ (image.getPixelAt (origin.x + 60, origin.y + 236 + 2 + 6 * 22 + 3), juce::Colour (0xffadd8e6)) << "preset row 6";
            EXPECT_EQ (image.getPixelAt (origin.x + 230, origin.y + 236 + 2 + 2 * 22 + 3), juce::Colour (0xffadd8e6)) << "algorithm row 2";
        }

        dialog->setVisible (false);
        dialog.reset();
        // Destroying the dialog detaches the panel without deleting it.
        EXPECT_EQ (p.getParentComponent(), nullptr);
    }
}
