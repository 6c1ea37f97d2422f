// The early-reflection panel driven as a user would, without showing it,
// except where a dialog window is the point.
#include "panels/EarefParaWnd.h"
#include "support/PanelSnapshot.h"
#include "support/SilentBlock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
// p.dsp must be non-null: the first test asserts it.
ReverbEarefDSP& engineOf (EarefParaWnd& p) { return *p.dsp; }

// Reads the value queued for the next block, not the one the engine is using. runSilentBlock
// applies the queued values.
float pending (EarefParaWnd& p, EarefParameterIndex i) { return engineOf (p).getPendingParameter (i); }

// Rows are indexed by parameter index, so a row's value label is the label of that parameter.
juce::String valueText (EarefParaWnd& p, int row) { return p.valueLabels[(size_t) row].getText(); }
} // namespace

TEST (EarefParaWnd, StartsWithTheEngineDefaults)
{
    EarefParaWnd p;
    EXPECT_EQ (p.getWidth(), 338);
    EXPECT_EQ (p.getHeight(), 560);
    ASSERT_NE (p.dsp, nullptr);
    EXPECT_EQ (p.dsp->getSampleRate(), 48000.0);

    // The list opens on row 2, matching the default program value.
    EXPECT_EQ (p.programList.getLastRowSelected(), 2);
    EXPECT_EQ (p.programModel.items[2], "Concert Venue");
    EXPECT_EQ (p.programModel.items.size(), 8);

    const std::pair<int, const char*> labels[] = {
        { earefDryLevel, "80%" },
        { earefSize, "20m" },
        { earefWidth, "100%" },
        { earefLowCut, "50Hz" },
        { earefHighCut, "10000Hz" },
        { earefWetLevel, "20%" },
    };
    for (auto [row, text] : labels)
        EXPECT_EQ (valueText (p, row), juce::String (text)) << row;

    // One default per row, read in parameter-index order. The program entry is a list row number,
    // not a pattern number.
    const float defaults[] = { 80, 20, 2, 20, 100, 50, 10000 };
    for (int i = 0; i < EarefParaWnd::numRows; ++i)
        EXPECT_EQ (pending (p, (EarefParameterIndex) i), defaults[i]) << i;

    EXPECT_EQ (p.nameLabels[earefDryLevel].getText(), "dry-wet ratio");
    EXPECT_EQ (p.nameLabels[earefProgram].getText(), "Reflection Type");
    EXPECT_EQ (p.nameLabels[earefSize].getText(), "Size");
    EXPECT_EQ (p.nameLabels[earefHighCut].getText(), "High Cut");
}

TEST (EarefParaWnd, OnlyTheDryBarTheKnobsAndTheListAreShown)
{
    EarefParaWnd p;
    for (int i = 0; i < EarefParaWnd::numRows; ++i)
    {
        // The wet level and the program have no slider or value label on the panel. The wet level
        // is set only as the dry level's complement, and its caption is hidden.
        const bool slider = i != earefWetLevel && i != earefProgram;
        EXPECT_EQ (p.sliders[(size_t) i].getParentComponent() == &p, slider) << i;
        EXPECT_EQ (p.valueLabels[(size_t) i].getParentComponent() == &p, slider) << i;
        EXPECT_EQ (p.nameLabels[(size_t) i].isVisible(), i != earefWetLevel) << i;
    }
    EXPECT_TRUE (p.programList.isVisible());

    // The dry level is a vertical bar, and the four knobs use the panel's own look and feel.
    EXPECT_EQ (p.sliders[earefDryLevel].getSliderStyle(), juce::Slider::LinearBarVertical);
    for (int row : { earefSize, earefWidth, earefLowCut, earefHighCut })
    {
        EXPECT_EQ (p.sliders[(size_t) row].getSliderStyle(), juce::Slider::Rotary) << row;
        EXPECT_EQ (&p.sliders[(size_t) row].getLookAndFeel(), &p.lookAndFeel) << row;
    }

    EXPECT_EQ (p.nameLabels[earefSize].findColour (juce::Label::textColourId), juce::Colour (0xffffffff));
    EXPECT_EQ (p.valueLabels[earefSize].findColour (juce::Label::textColourId), juce::Colour (0xffadff2f));
}

TEST (EarefParaWnd, DryBarSetsTheBalance)
{
    EarefParaWnd p;
    // A synchronous notification runs the slider callback before setValue returns, so no pump is
    // needed.
    p.sliders[earefDryLevel].setValue (30.0, juce::sendNotificationSync);

    EXPECT_EQ (pending (p, earefDryLevel), 30.0f);
    // The wet level is always 100 minus the dry level: 30 gives 70.
    EXPECT_EQ (pending (p, earefWetLevel), 70.0f);
    EXPECT_EQ (valueText (p, earefDryLevel), "30%");

    testsupport::runSilentBlock (p);
    // After a block the engine holds the balance as fractions: 30 % dry gives 0.3 and 70 % wet
    // gives 0.7.
    EXPECT_FLOAT_EQ (p.dsp->getDryLevel(), 0.3f);
    EXPECT_FLOAT_EQ (p.dsp->getEarlyLevel(), 0.7f);
}

TEST (EarefParaWnd, KnobsSendTheirValueAndShowItWithTheUnit)
{
    struct Case
    {
        int row;
        double value;
        const char* text;
    };
    // The last two cases check limits and steps: 99 is clamped to the size maximum of 60, and 72.6
    // rounds to the whole-number step 73.
    const Case cases[] = {
        { earefSize, 35.0, "35m" },
        { earefSize, 10.0, "10m" },
        { earefSize, 60.0, "60m" },
        { earefWidth, 150.0, "150%" },
        { earefWidth, 50.0, "50%" },
        { earefLowCut, 0.0, "0Hz" },
        { earefLowCut, 200.0, "200Hz" },
        { earefHighCut, 16000.0, "16000Hz" },
        { earefHighCut, 1000.0, "1000Hz" },
        { earefSize, 99.0, "60m" }, // the knob keeps to its range
        { earefWidth, 72.6, "73%" }, // and to its whole-number steps
    };

    for (auto c : cases)
    {
        // A fresh panel for each case, so one case's value cannot hide another's.
        EarefParaWnd p;
        p.sliders[(size_t) c.row].setValue (c.value, juce::sendNotificationSync);
        EXPECT_EQ (valueText (p, c.row), juce::String (c.text)) << c.text;
        // The queued value is the slider's value after clamping and rounding, not the value that
        // was asked for.
        EXPECT_EQ (pending (p, (EarefParameterIndex) c.row), (float) p.sliders[(size_t) c.row].getValue()) << c.text;
    }

    EarefParaWnd p;
    p.sliders[earefSize].setValue (35.0, juce::sendNotificationSync);
    testsupport::runSilentBlock (p);
    // Size 35 becomes a size factor of 3.5 in the engine's model after one block.
    EXPECT_FLOAT_EQ (p.dsp->getModel().sizefactor, 3.5f);
}

TEST (EarefParaWnd, ProgramListSelectsThePattern)
{
    // List rows map to engine pattern numbers in no particular order: row 0 is pattern 2 and row 2
    // is pattern 0.
    const std::pair<int, std::int32_t> rows[] = { { 0, 2 }, { 1, 18 }, { 2, 0 }, { 3, 19 }, { 4, 1 }, { 5, 13 }, { 6, 14 }, { 7, 21 } };
    EarefParaWnd p;

    for (auto [row, pattern] : rows)
    {
        p.programList.selectRow (row);
        // Selecting a row queues the row number itself. The pattern number is visible only after a
        // block applies it.
        EXPECT_EQ (pending (p, earefProgram), (float) row);
        testsupport::runSilentBlock (p);
        EXPECT_EQ (p.dsp->getModel().getpresetnumber(), pattern) << p.programModel.items[row];
    }
}

TEST (EarefParaWnd, AnEmptySelectionKeepsThePattern)
{
    EarefParaWnd p;
    p.programList.selectRow (4); // "Elevator Pitch", pattern 1
    testsupport::runSilentBlock (p);

    p.programList.deselectAllRows();
    // An empty selection queues -1, and the block that follows leaves the previous pattern 1 in
    // place.
    EXPECT_EQ (pending (p, earefProgram), -1.0f);
    testsupport::runSilentBlock (p);
    EXPECT_EQ (p.dsp->getModel().getpresetnumber(), 1);
}

// Sliders report to the panel through their own callbacks, so only a foreign
// list can reach it.
TEST (EarefParaWnd, ForeignListsAreIgnored)
{
    EarefParaWnd p;
    juce::ListBox otherList;
    // Reporting row 6 from a list that is not programList must change no queued value.
    p.onProgramSelected (6, &otherList);

    const float defaults[] = { 80, 20, 2, 20, 100, 50, 10000 };
    for (int i = 0; i < EarefParaWnd::numRows; ++i)
        EXPECT_EQ (pending (p, (EarefParameterIndex) i), defaults[i]) << i;
}

TEST (EarefParaWnd, ControlsKeepFixedPositions)
{
    struct Case
    {
        juce::Component* control;
        juce::Rectangle<int> bounds;
    };
    EarefParaWnd p;

    // Three panel sizes, one smaller and one larger than the default, because layout ignores the
    // panel's size.
    for (auto size : { std::pair { 338, 560 }, { 800, 900 }, { 100, 100 } })
    {
        p.setSize (size.first, size.second);
        const Case cases[] = {
            { &p.nameLabels[earefDryLevel], { 10, 10, 50, 38 } },
            { &p.sliders[earefDryLevel], { 25, 50, 16, 120 } },
            { &p.valueLabels[earefDryLevel], { 13, 172, 40, 20 } },
            { &p.nameLabels[earefSize], { 120, 18, 60, 15 } },
            { &p.sliders[earefSize], { 123, 34, 52, 52 } },
            { &p.valueLabels[earefSize], { 120, 83, 60, 13 } },
            { &p.sliders[earefWidth], { 209, 34, 52, 52 } },
            { &p.nameLabels[earefLowCut], { 120, 110, 60, 15 } },
            { &p.sliders[earefHighCut], { 209, 126, 52, 52 } },
            { &p.valueLabels[earefHighCut], { 206, 175, 60, 13 } },
            { &p.nameLabels[earefProgram], { 120, 215, 90, 26 } },
            { &p.programList, { 120, 240, 103, 181 } },
        };
        for (auto& c : cases)
            EXPECT_EQ (c.control->getBounds(), c.bounds) << c.control->getBounds().toString() << " at size " << size.first;
    }
}

TEST (EarefParaWnd, IsTheDispatchersStage)
{
    EarefParaWnd p;
    // The block is processed through the BlockStage interface the dispatcher uses, not through the
    // panel's own type.
    BlockStage& stage = p;

    // The outputs start at 9 so any sample the stage leaves unwritten would show.
    std::vector<float> l (1024), r (1024), ol (1024, 9.0f), or_ (1024, 9.0f);
    for (size_t i = 0; i < l.size(); ++i)
    {
        l[i] = std::sin (0.05f * (float) i);
        r[i] = std::cos (0.03f * (float) i);
    }
    float* in[2] { l.data(), r.data() };
    float* out[2] { ol.data(), or_.data() };
    stage.processStage (in, out);

    // Until the first reflection (412 samples at Size 20) the output is the
    // dry part alone; the whole block is written.
    for (size_t i = 0; i < 412; ++i)
    {
        // The match must be exact: before the first reflection the output is the input scaled by
        // the default 0.8 dry level with nothing added.
        ASSERT_EQ (ol[i], l[i] * 0.8f) << i;
        ASSERT_EQ (or_[i], r[i] * 0.8f) << i;
    }
    EXPECT_NE (ol[1023], 9.0f);

    // A rate change must reach both the engine and its model.
    stage.setProcessRate (44100);
    EXPECT_EQ (p.dsp->getSampleRate(), 44100.0);
    EXPECT_EQ (p.dsp->getModel().samplerate, 44100.0f);
}

// The owner shows the panel in a dialog that does not own it: closing the
// dialog and opening a new one shows the same settings.
TEST (EarefParaWnd, SettingsPersistBetweenDialogOpenings)
{
    EarefParaWnd p;
    p.sliders[earefDryLevel].setValue (30.0, juce::sendNotificationSync);
    p.sliders[earefSize].setValue (35.0, juce::sendNotificationSync);
    p.sliders[earefHighCut].setValue (4200.0, juce::sendNotificationSync);
    p.programList.selectRow (6);

    // The dialog shows p as content it does not own, so destroying the dialog leaves p and its
    // settings alive.
    auto open = [&p]
    {
        juce::DialogWindow::LaunchOptions o;
        o.content.setNonOwned (&p);
        o.dialogTitle = "EarlyReg Parameter";
        o.dialogBackgroundColour = juce::Colour (0xff000000);
        o.escapeKeyTriggersCloseButton = false;
        o.useNativeTitleBar = false;
        o.resizable = false;
        return std::unique_ptr<juce::DialogWindow> (o.create());
    };

    for (int opening = 0; opening < 3; ++opening)
    {
        auto dialog = open();
        dialog->setVisible (true);
        EXPECT_EQ (dialog->getContentComponent(), &p);
        EXPECT_TRUE (p.isShowing());
        EXPECT_EQ (p.getWidth(), 338);
        EXPECT_EQ (p.getHeight(), 560);

        EXPECT_EQ (p.sliders[earefDryLevel].getValue(), 30.0) << opening;
        EXPECT_EQ (p.sliders[earefSize].getValue(), 35.0) << opening;
        EXPECT_EQ (valueText (p, earefSize), "35m") << opening;
        EXPECT_EQ (valueText (p, earefHighCut), "4200Hz") << opening;
        EXPECT_EQ (p.programList.getLastRowSelected(), 6) << opening;
        EXPECT_EQ (pending (p, earefDryLevel), 30.0f) << opening;
        EXPECT_EQ (pending (p, earefWetLevel), 70.0f) << opening;
        EXPECT_EQ (pending (p, earefProgram), 6.0f) << opening;

        dialog->setVisible (false);
        // After the window goes, the panel has no parent and is ready for the next opening.
        dialog.reset(); // closing deletes the window, never the panel
        EXPECT_EQ (p.getParentComponent(), nullptr);
    }
}

// Renders the panel as the dialog shows it and keeps the picture.
TEST (EarefParaWnd, Screenshot)
{
    EarefParaWnd p;
    const auto image = testsupport::savePanelSnapshot (p, "EarefParaWnd");
    ASSERT_EQ (image.getWidth(), 338);
    ASSERT_EQ (image.getHeight(), 560);

    // Outline and background.
    const auto background = p.getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId);
    // Opposite corners show the grey outline.
    EXPECT_EQ (image.getPixelAt (0, 0), juce::Colour (0xff808080));
    EXPECT_EQ (image.getPixelAt (337, 559), juce::Colour (0xff808080));
    EXPECT_EQ (image.getPixelAt (300, 500), background) << "nothing is drawn below the list";

    // The dry bar at 80: orange from the bottom up to 80 % of its height only.
    EXPECT_EQ (image.getPixelAt (33, 160), juce::Colour (0xffffa500));
    // The bar spans y 50..169, 120 pixels high. At 80 the orange reaches up to y 74, so y 76 is
    // orange and y 60 is not.
    EXPECT_EQ (image.getPixelAt (33, 76), juce::Colour (0xffffa500));
    EXPECT_NE (image.getPixelAt (33, 60), juce::Colour (0xffffa500));

    // The selected program row ("Concert Venue", row 2) is light blue.
    EXPECT_EQ (image.getPixelAt (200, 240 + 2 + 2 * 22 + 3), juce::Colour (0xffadd8e6));
    EXPECT_NE (image.getPixelAt (200, 240 + 2 + 1 * 22 + 3), juce::Colour (0xffadd8e6));

    // Each visible value label has yellow-green text in its box.
    auto hasValueText = [&image] (juce::Rectangle<int> box)
    {
        for (int y = box.getY(); y < box.getBottom(); ++y)
            for (int x = box.getX(); x < box.getRight(); ++x)
            {
                const auto c = image.getPixelAt (x, y);
                // A loose test for yellow-green text such as 0xffadff2f (173, 255, 47): green
                // above 200, red above 120, blue below 120.
                if (c.getGreen() > 200 && c.getRed() > 120 && c.getBlue() < 120)
                    return true;
            }
        return false;
    };
    for (int row : { earefDryLevel, earefSize, earefWidth, earefLowCut, earefHighCut })
        EXPECT_TRUE (hasValueText (p.valueLabels[(size_t) row].getBounds())) << row;
    // A box to the right of the dry value label must hold no such text.
    EXPECT_FALSE (hasValueText ({ 53, 172, 40, 20 })) << "the wet level's label stays hidden";
}

// The panel is its row table: every row's widgets sit where the table puts
// them, show its caption, and reach the row's parameter with its format.
TEST (EarefParaWnd, EveryRowOfTheTableReachesItsParameterWithItsFormat)
{
    using namespace ReverbPanelLook;
    EarefParaWnd p;
    // resized is called directly so the widgets have their table bounds before any comparison.
    p.resized();

    for (const auto& row : earefRows)
    {
        const auto& parameter = earefParameters[row.parameter];
        const auto w = p.rows.widgets (row);
        const auto where = juce::String (parameter.name);
        const auto box = [] (Box b)
        { return juce::Rectangle<int> (b.x, b.y, b.w, b.h); };

        // A row with no caption of its own shows the parameter's name.
        EXPECT_EQ (w.name->getText(), juce::String (row.caption != nullptr ? row.caption : parameter.name)) << where;
        EXPECT_EQ (w.name->getBounds(), box (row.bounds.name)) << where;
        EXPECT_EQ (w.name->isVisible(), row.visible) << where;

        if (row.kind == RowKind::list)
        {
            ASSERT_EQ (w.list, &p.programList) << where;
            EXPECT_EQ (w.list->getBounds(), box (row.bounds.control)) << where;
            // Every list row from the maximum down to the minimum is selected in turn, and each
            // must queue its own row number.
            for (int r = (int) parameter.maximum; r >= (int) parameter.minimum; --r)
            {
                w.list->selectRow (r);
                EXPECT_EQ (pending (p, (EarefParameterIndex) row.parameter), (float) r) << where;
            }
            continue;
        }

        EXPECT_EQ (w.slider->getBounds(), box (row.bounds.control)) << where;
        EXPECT_EQ (w.value->getBounds(), box (row.bounds.value)) << where;
        EXPECT_EQ (w.slider->getSliderStyle(), row.kind == RowKind::bar ? juce::Slider::LinearBarVertical : juce::Slider::Rotary) << where;
        EXPECT_EQ (w.slider->getInterval(), stepFor (row.format)) << where;
        EXPECT_EQ ((float) w.slider->getMinimum(), parameter.minimum) << where;
        EXPECT_EQ ((float) w.slider->getMaximum(), parameter.maximum) << where;

        // A value a third of the way up the range, on the slider's grid.
        const double value = std::round (parameter.minimum + (parameter.maximum - parameter.minimum) / 3.0);
        w.slider->setValue (value, juce::sendNotificationSync);
        EXPECT_EQ (pending (p, (EarefParameterIndex) row.parameter), (float) value) << where;
        EXPECT_EQ (w.value->getText(), formatValue ((float) value, parameter.unit, row.format)) << where;

        if (row.complement >= 0)
        {
            // A row with a complement queues maximum minus the value there. With a maximum of 100,
            // a dry level of 30 queues 70 for the wet level.
            EXPECT_EQ (pending (p, (EarefParameterIndex) row.complement), parameter.maximum - (float) value) << where;
        }
    }
}
