// The Mess reverb panel driven as a user would, without showing it.
#include "panels/MessParaWnd.h"
#include "support/PanelSnapshot.h"
#include "support/SilentBlock.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

TEST (MessParaWnd, StartsWithTheTableDefaults)
{
    auto p = std::make_unique<MessParaWnd>();
    EXPECT_EQ (p->getWidth(), 338);
    EXPECT_EQ (p->getHeight(), 560);

    // The expected value texts: each default shown as a whole percent.
    const char* texts[] = { "0%", "50%", "100%", "50%", "0%", "63%", "100%", "35%", "68%" };
    for (int i = 0; i < MessParaWnd::numRows; ++i)
    {
        const auto& entry = messParameterTable[(size_t) i];
        EXPECT_EQ (p->nameLabels[(size_t) i].getText(), juce::String (entry.name)) << i;
        EXPECT_EQ (p->valueLabels[(size_t) i].getText(), juce::String (texts[i])) << entry.name;
        EXPECT_NEAR (p->sliders[(size_t) i].getValue(), (double) entry.defaultValue, 1e-6) << entry.name;
        EXPECT_EQ (p->sliders[(size_t) i].getMinimum(), 0.0);
        EXPECT_EQ (p->sliders[(size_t) i].getMaximum(), 1.0);
        EXPECT_EQ (p->sliders[(size_t) i].getInterval(), 0.01);
        // Construction has already applied every default to the engine, not only queued it.
        EXPECT_EQ (p->reverb.getAppliedParameter ((std::uint32_t) i), entry.defaultValue) << entry.name;

        // Gain and Mix are vertical bars in the default look; the other seven are knobs using the
        // panel's lookAndFeel.
        const bool bar = i == messGain || i == messMix;
        EXPECT_EQ (p->sliders[(size_t) i].getSliderStyle(), bar ? juce::Slider::LinearBarVertical : juce::Slider::Rotary) << entry.name;
        EXPECT_EQ (&p->sliders[(size_t) i].getLookAndFeel() == &p->lookAndFeel, ! bar) << entry.name;
        EXPECT_EQ (p->valueLabels[(size_t) i].findColour (juce::Label::textColourId), juce::Colour (0xffadff2f));
    }
    EXPECT_EQ (p->reverb.getState().sampleRate, 48000.0f);
}

TEST (MessParaWnd, EachSliderReachesItsParameterAndShowsPercent)
{
    struct Case
    {
        std::uint32_t index;
        double value;
        const char* text;
        // A pointer to the state field the parameter ends up in, read after the block.
        float mess_state::*field;
        float expected;
    };
    // Damp arrives as brightness 1 − damp, so 0.25 gives 0.75. Every other parameter reaches its
    // field unchanged.
    const Case cases[] = {
        { messDamp, 0.25, "25%", &mess_state::brightness, 0.75f },
        { messDensity, 0.71, "71%", &mess_state::density, 0.71f },
        { messBand, 0.0, "0%", &mess_state::bandwidth, 0.0f },
        { messDecay, 0.99, "99%", &mess_state::decay, 0.99f },
        { messPre, 0.4, "40%", &mess_state::predelay, 0.4f },
        { messSize, 1.0, "100%", &mess_state::size, 1.0f },
        { messGain, 0.5, "50%", &mess_state::gain, 0.5f },
        { messMix, 0.07, "7%", &mess_state::mix, 0.07f },
        { messElMx, 0.33, "33%", &mess_state::elMx, 0.33f },
    };
    auto p = std::make_unique<MessParaWnd>();
    for (const auto& c : cases)
    {
        p->sliders[c.index].setValue (c.value, juce::sendNotificationSync);
        // Each slider move queues its value at once, before any block runs.
        EXPECT_EQ (p->reverb.getPendingParameter (c.index), (float) c.value) << messParameterTable[c.index].name;
        EXPECT_EQ (p->valueLabels[c.index].getText(), juce::String (c.text)) << messParameterTable[c.index].name;
    }
    // One silent block applies all the queued values together.
    testsupport::runSilentBlock (*p);
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (p->reverb.getState().*c.field, c.expected) << messParameterTable[c.index].name;
}

TEST (MessParaWnd, ControlsKeepFixedPositions)
{
    auto p = std::make_unique<MessParaWnd>();
    // Layout is run by hand before the bounds are read.
    p->resized();
    EXPECT_EQ (p->nameLabels[messGain].getBounds(), juce::Rectangle<int> (22, 5, 39, 36));
    EXPECT_EQ (p->sliders[messGain].getBounds(), juce::Rectangle<int> (33, 45, 16, 120));
    EXPECT_EQ (p->valueLabels[messMix].getBounds(), juce::Rectangle<int> (58, 167, 39, 20));
    EXPECT_EQ (p->sliders[messMix].getBounds(), juce::Rectangle<int> (69, 45, 16, 120));

    // Row 0: Damp, Density, Band, Decay; row 1: Pre, Size, ElMx.
    const std::pair<std::uint32_t, std::pair<int, int>> grid[] = {
        { messDamp, { 0, 0 } },
        { messDensity, { 1, 0 } },
        { messBand, { 2, 0 } },
        { messDecay, { 3, 0 } },
        { messPre, { 0, 1 } },
        { messSize, { 1, 1 } },
        { messElMx, { 2, 1 } },
    };
    for (auto [row, cell] : grid)
    {
        const auto [c, r] = cell;
        // Knob cells sit 82 px apart across and 92 px apart down. Size, in column 1 of row 1,
        // therefore gets its knob at (100, 328).
        EXPECT_EQ (p->nameLabels[row].getBounds(), juce::Rectangle<int> (82 * c + 15, 92 * r + 220, 60, 15)) << row;
        EXPECT_EQ (p->sliders[row].getBounds(), juce::Rectangle<int> (82 * c + 18, 92 * r + 236, 52, 52)) << row;
        EXPECT_EQ (p->valueLabels[row].getBounds(), juce::Rectangle<int> (82 * c + 15, 92 * r + 285, 60, 13)) << row;
    }
}

TEST (MessParaWnd, IsTheStageAndTakesTheRate)
{
    auto p = std::make_unique<MessParaWnd>();
    BlockStage& stage = *p;
    stage.setProcessRate (32000);
    // The new rate reaches the state, and at 32000 the control period is expected to be 32.
    EXPECT_EQ (p->reverb.getState().sampleRate, 32000.0f);
    EXPECT_EQ (p->reverb.getState().controlPeriod, 32);

    // Mix fully wet, an impulse in: the stage rings on after it.
    p->sliders[messMix].setValue (1.0, juce::sendNotificationSync);
    // With Mix fully wet, all the output after the impulse is reverb.
    std::vector<float> l (1024), r (1024), ol (1024), or_ (1024);
    float* in[2] { l.data(), r.data() };
    float* out[2] { ol.data(), or_.data() };
    // A silent first block runs, then an impulse goes in at the first sample of the next block;
    // the input is cleared after every block.
    stage.processStage (in, out);
    l[0] = r[0] = 1.0f;
    float late = 0.0f;
    for (int k = 0; k < 8; ++k)
    {
        stage.processStage (in, out);
        l[0] = r[0] = 0.0f;
        // Only blocks four to seven after the impulse, 4096 or more samples later, count toward
        // the peak.
        if (k >= 4)
            for (float v : ol)
                late = std::max (late, std::fabs (v));
    }
    EXPECT_GT (late, 1e-4f);
    EXPECT_LT (late, 1.0f);
}

// Renders the panel as the dialog shows it and keeps the picture.
TEST (MessParaWnd, Screenshot)
{
    auto p = std::make_unique<MessParaWnd>();
    const auto image = testsupport::savePanelSnapshot (*p, "MessParaWnd");
    ASSERT_EQ (image.getWidth(), 338);
    ASSERT_EQ (image.getHeight(), 560);

    const auto background = p->getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId);
    EXPECT_EQ (image.getPixelAt (0, 0), juce::Colour (0xff808080));
    EXPECT_EQ (image.getPixelAt (337, 559), juce::Colour (0xff808080));
    // Below the knobs only the look's background colour shows.
    EXPECT_EQ (image.getPixelAt (300, 500), background) << "nothing below the knobs";
    // Gain at 100 %: orange to the top of its bar; Mix at 35 %: orange only low down.
    EXPECT_EQ (image.getPixelAt (40, 50), juce::Colour (0xffffa500));
    EXPECT_EQ (image.getPixelAt (76, 160), juce::Colour (0xffffa500));
    EXPECT_NE (image.getPixelAt (76, 60), juce::Colour (0xffffa500));
}
