// The voice-morph panel driven as a user would, without showing it.
#include "core/Int16Samples.h"
#include "panels/MorphParaWnd.h"
#include "support/MessagePump.h"
#include "support/PanelSnapshot.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace
{
/** Runs the message loop until done() holds, for at most five seconds. */
bool pumpUntil (const std::function<bool()>& done) { return testsupport::pumpMessagesUntil (done, 5000); }

/** Lets every message already posted (slider notifications) run. */
void settle()
{
    bool posted = false;
    juce::MessageManager::callAsync ([&posted]
                                     { posted = true; });
    ASSERT_TRUE (pumpUntil ([&posted]
                            { return posted; }));
}

juce::String label (MorphParaWnd& p, int row) { return p.valueLabels[(size_t) row].getText(); }
float pending (MorphParaWnd& p, MorphParameterIndex i) { return p.dsp->getPendingParameter (i); }

signals::Stereo runBlocks (MorphParaWnd& p, const signals::Stereo& in)
{
    return signals::renderWith ([&p] (const float* const* ins, float* const* outs, std::uint32_t)
                                {
                                    // The dispatcher hands writable arrays; the panel leaves them alone.
                                    p.processStage (const_cast<float* const*> (ins), outs); },
                                in);
}

void click (juce::Button& b)
{
    bool clicked = false;
    const auto before = b.onClick;
    b.onClick = [&]
    {
        before();
        clicked = true;
    };
    b.triggerClick(); // posts the click, as a mouse click does
    EXPECT_TRUE (pumpUntil ([&clicked]
                            { return clicked; }));
    b.onClick = before;
}
} // namespace

//==============================================================================
TEST (MorphParaWnd, OpensInSimpleModeWithTheDefaults)
{
    MorphParaWnd p;
    EXPECT_EQ (p.getWidth(), 338);
    EXPECT_EQ (p.getHeight(), 560);
    ASSERT_NE (p.dsp, nullptr);

    EXPECT_TRUE (p.simpleToggle.getToggleState());
    EXPECT_FALSE (p.exportToggle.getToggleState());
    EXPECT_EQ (p.simpleToggle.getButtonText(), "Morph Simple");
    EXPECT_EQ (p.exportToggle.getButtonText(), "Morph Export");
    EXPECT_EQ (p.defaultButton.getButtonText(), "Default Parameter");
    EXPECT_EQ (pending (p, morphSimpleMode), 1.0f);

    const char* captions[] = { "Morph Pitch Shift :", "Morph Formant :", "Robot Level :", "Echo Level :" };
    const double values[] = { 0.0, 1.0, 0.0, 0.0 };
    const double minimum[] = { -12.0, 0.2, 0.0, 0.0 };
    const double maximum[] = { 12.0, 1.8, 1.0, 0.8 };
    for (int i = 0; i < numMorphRows; ++i)
    {
        const auto& s = p.sliders[(size_t) i];
        EXPECT_EQ (p.captionLabels[(size_t) i].getText(), captions[i]);
        // The ranges come from the single-precision parameter table.
        EXPECT_EQ ((float) s.getValue(), (float) values[i]) << i;
        EXPECT_EQ ((float) s.getMinimum(), (float) minimum[i]) << i;
        EXPECT_EQ ((float) s.getMaximum(), (float) maximum[i]) << i;
        EXPECT_EQ (s.getInterval(), 0.1) << i;
        EXPECT_EQ (s.getSliderStyle(), juce::Slider::LinearHorizontal) << i;
        EXPECT_EQ (s.getTextBoxPosition(), juce::Slider::NoTextBox) << i;
        EXPECT_EQ (s.findColour (juce::Slider::backgroundColourId), juce::Colour (0xff000000)) << i;
        EXPECT_EQ (s.findColour (juce::Slider::trackColourId), juce::Colour (0xffffa500)) << i;
        for (auto* l : { &p.captionLabels[(size_t) i], &p.valueLabels[(size_t) i] })
        {
            EXPECT_EQ (l->getJustificationType(), juce::Justification (juce::Justification::left)) << i;
            EXPECT_EQ (l->getFont().getHeight(), 13.0f) << i;
        }
        EXPECT_EQ (p.captionLabels[(size_t) i].findColour (juce::Label::textColourId), juce::Colour (0xffffffff));
        EXPECT_EQ (p.valueLabels[(size_t) i].findColour (juce::Label::textColourId), juce::Colour (0xffadff2f));
    }

    // The shortest form first; the formant's range pulled it to 0.2 and back,
    // and once the message loop runs its slider reports 1 with one decimal.
    EXPECT_EQ (label (p, morphFormant), "1");
    settle();
    const char* labels[] = { "0", "1.0", "0", "0" };
    for (int i = 0; i < numMorphRows; ++i)
        EXPECT_EQ (label (p, i), labels[i]) << i;
    for (std::uint32_t i = 0; i < numMorphParameters; ++i)
        EXPECT_EQ (pending (p, (MorphParameterIndex) i), morphDefaults[i]) << i;
}

TEST (MorphParaWnd, ModeTogglesAreExclusive)
{
    MorphParaWnd p;

    click (p.exportToggle);
    EXPECT_TRUE (p.exportToggle.getToggleState());
    EXPECT_FALSE (p.simpleToggle.getToggleState());
    EXPECT_EQ (pending (p, morphSimpleMode), 0.0f);

    click (p.exportToggle); // the ticked one: unticks it, ticks the other
    EXPECT_FALSE (p.exportToggle.getToggleState());
    EXPECT_TRUE (p.simpleToggle.getToggleState());
    EXPECT_EQ (pending (p, morphSimpleMode), 1.0f);

    click (p.simpleToggle);
    EXPECT_FALSE (p.simpleToggle.getToggleState());
    EXPECT_TRUE (p.exportToggle.getToggleState());
    EXPECT_EQ (pending (p, morphSimpleMode), 0.0f);

    runBlocks (p, signals::silence (1024));
    EXPECT_FALSE (p.dsp->isSimpleMode());
}

// Each slider takes its field of both channel states at the next block, and
// its label shows the value with one decimal.
TEST (MorphParaWnd, EachSliderReachesBothChannels)
{
    struct Case
    {
        int row;
        double value;
        const char* text;
        float morph_state::*field;
    };
    const Case cases[] = {
        { morphPitchShift, 12.0, "12.0", &morph_state::pitchShift },
        { morphPitchShift, -4.3, "-4.3", &morph_state::pitchShift },
        { morphPitchShift, -20.0, "-12.0", &morph_state::pitchShift }, // kept to the range
        { morphFormant, 0.2, "0.2", &morph_state::formant },
        { morphFormant, 1.7, "1.7", &morph_state::formant },
        { morphRobotLevel, 1.0, "1.0", &morph_state::robotLevel },
        { morphRobotLevel, 0.55, "0.6", &morph_state::robotLevel }, // and to its steps
        { morphEchoLevel, 0.8, "0.8", &morph_state::echoLevel },
        { morphEchoLevel, 0.9, "0.8", &morph_state::echoLevel },
    };

    for (const auto& c : cases)
    {
        MorphParaWnd p;
        auto& slider = p.sliders[(size_t) c.row];
        slider.setValue (c.value, juce::sendNotificationSync);
        const auto value = (float) slider.getValue();
        EXPECT_EQ (label (p, c.row), c.text) << c.text;
        EXPECT_EQ (pending (p, (MorphParameterIndex) c.row), value) << c.text;

        runBlocks (p, signals::silence (1024));
        EXPECT_EQ (p.dsp->getState (0).*c.field, value) << c.text;
        EXPECT_EQ (p.dsp->getState (1).*c.field, value) << c.text;
    }
}

TEST (MorphParaWnd, DefaultParameterRestoresTheDefaults)
{
    MorphParaWnd p;
    settle();
    click (p.exportToggle);
    p.sliders[morphPitchShift].setValue (7.0, juce::sendNotificationSync);
    p.sliders[morphFormant].setValue (1.5, juce::sendNotificationSync);
    p.sliders[morphEchoLevel].setValue (0.4, juce::sendNotificationSync);

    click (p.defaultButton);
    EXPECT_TRUE (p.simpleToggle.getToggleState());
    EXPECT_FALSE (p.exportToggle.getToggleState());
    settle();

    const double values[] = { 0.0, 1.0, 0.0, 0.0 };
    const char* labels[] = { "0.0", "1.0", "0", "0.0" }; // the robot level never moved
    for (int i = 0; i < numMorphRows; ++i)
    {
        EXPECT_EQ ((float) p.sliders[(size_t) i].getValue(), (float) values[i]) << i;
        EXPECT_EQ (label (p, i), labels[i]) << i;
    }
    for (std::uint32_t i = 0; i < numMorphParameters; ++i)
        EXPECT_EQ (pending (p, (MorphParameterIndex) i), morphDefaults[i]) << i;
}

// With the defaults the output is the input after the 16-bit round trip, in
// either mode; the inputs stay as they were.
TEST (MorphParaWnd, IsTheDispatchersStage)
{
    for (bool exportMode : { false, true })
    {
        MorphParaWnd p;
        if (exportMode)
            click (p.exportToggle);
        BlockStage& stage = p;

        auto in = signals::noise (1024, 4);
        const auto copy = in;
        auto out = signals::silence (1024);
        float* ins[2] { in.l.data(), in.r.data() };
        float* outs[2] { out.l.data(), out.r.data() };
        stage.processStage (ins, outs);

        for (size_t i = 0; i < 1024; ++i)
        {
            ASSERT_EQ (out.l[i], int16ToFloat (floatToInt16 (in.l[i]))) << i;
            ASSERT_EQ (out.r[i], int16ToFloat (floatToInt16 (in.r[i]))) << i;
        }
        EXPECT_EQ (in.l, copy.l);
        EXPECT_EQ (in.r, copy.r);
    }
}

// Switching to "Morph Export" at +12: the vocoder's first three hops, 768
// samples of the first block, are silent; then it sounds.
TEST (MorphParaWnd, ExportAtAnOctaveStartsWithThreeSilentHops)
{
    MorphParaWnd p;
    click (p.exportToggle);
    p.sliders[morphPitchShift].setValue (12.0, juce::sendNotificationSync);
    const auto out = runBlocks (p, signals::sine (2048, 440.0, 48000.0));

    for (const auto* ch : { &out.l, &out.r })
    {
        for (int i = 0; i < 768; ++i)
            ASSERT_EQ ((*ch)[i], 0.0f) << i;
        EXPECT_GT (signals::rms (*ch, 1024), 0.05);
    }
}

// With the echo at 0.8 every following block of both channels carries the
// echo of 4096 samples earlier, fed back at 0.6.
TEST (MorphParaWnd, EchoSliderRepeatsBothChannels)
{
    MorphParaWnd p;
    p.sliders[morphEchoLevel].setValue (0.8, juce::sendNotificationSync);
    const auto out = runBlocks (p, signals::impulse (4 * 4096, 0.5f, -0.25f, 100));

    const std::int16_t left = floatToInt16 (0.5f), right = floatToInt16 (-0.25f);
    for (int repeat = 1; repeat <= 3; ++repeat)
    {
        const float gain = 0.8f * std::pow (0.6f, (float) (repeat - 1));
        const size_t at = 100 + 4096 * (size_t) repeat;
        EXPECT_NEAR (out.l[at], int16ToFloat ((std::int16_t) (gain * left)), 1.0f / 32767.0f) << repeat;
        EXPECT_NEAR (out.r[at], int16ToFloat ((std::int16_t) (gain * right)), 1.0f / 32767.0f) << repeat;
        EXPECT_EQ (out.l[at - 1], 0.0f) << repeat;
        EXPECT_EQ (out.r[at + 1], 0.0f) << repeat;
    }
}

TEST (MorphParaWnd, ControlsKeepFixedPositions)
{
    MorphParaWnd p;
    for (auto size : { std::pair { 338, 560 }, { 800, 900 } })
    {
        p.setSize (size.first, size.second);
        EXPECT_EQ (p.simpleToggle.getBounds(), juce::Rectangle<int> (30, 10, 100, 20));
        EXPECT_EQ (p.exportToggle.getBounds(), juce::Rectangle<int> (150, 10, 100, 20));
        EXPECT_EQ (p.defaultButton.getBounds(), juce::Rectangle<int> (30, 340, 150, 28));
        for (int i = 0; i < numMorphRows; ++i)
        {
            EXPECT_EQ (p.captionLabels[(size_t) i].getBounds(), juce::Rectangle<int> (30, 40 + 70 * i, 150, 23)) << i;
            EXPECT_EQ (p.sliders[(size_t) i].getBounds(), juce::Rectangle<int> (30, 70 + 70 * i, 230, 20)) << i;
            EXPECT_EQ (p.valueLabels[(size_t) i].getBounds(), juce::Rectangle<int> (270, 70 + 70 * i, 50, 20)) << i;
        }
    }
}

// Renders the panel as the dialog shows it and keeps the picture.
TEST (MorphParaWnd, Screenshot)
{
    MorphParaWnd p;
    settle();
    const auto image = testsupport::savePanelSnapshot (p, "MorphParaWnd");
    ASSERT_EQ (image.getWidth(), 338);
    ASSERT_EQ (image.getHeight(), 560);

    const auto background = p.getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId);
    EXPECT_EQ (image.getPixelAt (0, 0), juce::Colour (0xff808080));
    EXPECT_EQ (image.getPixelAt (337, 559), juce::Colour (0xff808080));
    EXPECT_EQ (image.getPixelAt (200, 500), background) << "nothing is drawn below the button";

    auto count = [&image] (juce::Rectangle<int> box, const std::function<bool (juce::Colour)>& match)
    {
        int n = 0;
        for (int y = box.getY(); y < box.getBottom(); ++y)
            for (int x = box.getX(); x < box.getRight(); ++x)
                n += match (image.getPixelAt (x, y)) ? 1 : 0;
        return n;
    };
    auto orange = [] (juce::Colour c)
    { return c == juce::Colour (0xffffa500); };
    auto valueText = [] (juce::Colour c)
    { return c.getGreen() > 200 && c.getRed() > 120 && c.getBlue() < 120; };

    // The track is filled up to the value: half of the pitch slider (0 of
    // -12 .. 12), more than half of the formant's (1 of 0.2 .. 1.8 after the
    // thumb), none of the two levels at 0.
    const int pitchFill = count ({ 30, 70, 230, 20 }, orange);
    const int robotFill = count ({ 30, 210, 230, 20 }, orange);
    EXPECT_GT (pitchFill, 100);
    EXPECT_LT (robotFill, pitchFill / 4);

    for (int i = 0; i < numMorphRows; ++i)
        EXPECT_GT (count (p.valueLabels[(size_t) i].getBounds(), valueText), 0) << i;
}
