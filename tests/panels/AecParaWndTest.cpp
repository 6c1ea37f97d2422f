/*
 * Drives the echo-cancellation panel without showing it: its opening state, how the range slider
 * sets the engine's filter length, how the two switches change what a block does, the log line on
 * a rate change, and a snapshot. Slider changes are sent synchronously, and clicks are followed by
 * a pump so their effect reaches the engine before checks. The lengths fit rate × (0.1 s + range ×
 * 4 ms) at 48000 Hz: 25 gives 0.2 s, or 9600 samples.
 */
#include <gtest/gtest.h>

#include "core/Palette.h"
#include "panels/AecParaWnd.h"
#include "support/LogCapture.h"
#include "support/MessagePump.h"
#include "support/PanelSnapshot.h"

namespace
{
void pumpUntilSettled()
{
    // Runs the message loop for a fixed 50 so queued updates from clicks and construction land
    // before the checks.
    testsupport::pumpMessagesFor (50);
}
} // namespace

TEST (AecParaWnd, OpensWithBothSwitchesOnAndTheRangeAt25)
{
    AecParaWnd p;
    pumpUntilSettled();
    EXPECT_TRUE (p.preAecToggle.getToggleState());
    EXPECT_TRUE (p.aecToggle.getToggleState());
    EXPECT_EQ (p.preAecToggle.getButtonText(), "Pre-AEC");
    EXPECT_EQ (p.aecToggle.getButtonText(), "AEC");
    EXPECT_EQ (p.rangeCaption.getText(), "Echo Detection Range :");
    EXPECT_EQ (p.rangeSlider.getValue(), 25.0);
    EXPECT_EQ (p.rangeValueLabel.getText(), "25");
    EXPECT_EQ (p.engine.getFilterLength(), 9600);
    EXPECT_EQ (p.getWidth(), 338);
    EXPECT_EQ (p.getHeight(), 560);
}

TEST (AecParaWnd, RangeSetsTheFilterLengthInStepsOfFive)
{
    AecParaWnd p;
    pumpUntilSettled();

    const struct
    {
        double moved;
        const char* label;
        int length;
    } cases[] = { { 100.0, "100", 24000 }, { 0.0, "0", 4800 }, { 37.0, "35", 11520 }, { 38.0, "40", 12480 } };

    for (const auto& c : cases)
    {
        p.rangeSlider.setValue (c.moved, juce::sendNotificationSync);
        EXPECT_EQ (p.rangeValueLabel.getText(), c.label) << c.moved;
        EXPECT_EQ (p.engine.getFilterLength(), c.length) << c.moved;
    }

    // The same slider position means the same time at another rate.
    p.rangeSlider.setValue (100.0, juce::sendNotificationSync);
    // The slider stays at 100, while the length is recomputed for the new rate: 0.5 s at 44100 is
    // 22050.
    p.setProcessRate (44100);
    EXPECT_EQ (p.engine.getFilterLength(), 22050);
    EXPECT_EQ (p.rangeSlider.getValue(), 100.0);
}

TEST (AecParaWnd, TogglesSwitchTheStagesAtTheNextBlock)
{
    AecParaWnd p;
    std::vector<float> l (1024), r (1024), ol (1024), or_ (1024);
    for (size_t i = 0; i < l.size(); ++i)
        l[i] = r[i] = 0.25f * std::sin (0.05f * (float) i);
    const auto original = l;
    float* in[2] = { l.data(), r.data() };
    float* out[2] = { ol.data(), or_.data() };

    // Both switches are clicked off, then the pump lets the clicks reach the engine before the
    // block runs.
    p.preAecToggle.triggerClick();
    p.aecToggle.triggerClick();
    pumpUntilSettled();
    EXPECT_FALSE (p.preAecToggle.getToggleState());
    EXPECT_FALSE (p.engine.isAecEnabled());
    p.processStage (in, out);
    // With both stages off the input block is copied straight to the output.
    EXPECT_EQ (ol, original) << "both off: the block passes unchanged";

    p.preAecToggle.triggerClick();
    pumpUntilSettled();
    p.processStage (in, out);
    // With pre-AEC back on, the output starts with 240 zero samples of the chain's delay before
    // any input appears.
    for (int i = 0; i < 240; ++i)
        ASSERT_EQ (ol[(size_t) i], 0.0f) << "the chain's delay comes first, sample " << i;
}

TEST (AecParaWnd, RateChangeIsLogged)
{
    AecParaWnd p;
    LogCapture log;
    p.setProcessRate (44100);
    // The rate change writes a line to the log that the capture can find.
    EXPECT_TRUE (log.contains ("ChangeSampleRate = 44100"));
}

TEST (AecParaWnd, Screenshot)
{
    AecParaWnd p;
    pumpUntilSettled();
    const auto image = testsupport::savePanelSnapshot (p, "AecParaWnd");
    ASSERT_EQ (image.getWidth(), 338);
    // The corner pixel shows the palette's grey.
    EXPECT_EQ (image.getPixelAt (0, 0), juce::Colour (palette::grey));
}
