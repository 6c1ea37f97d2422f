// The room panel driven as a user would, without showing it, except for its
// screenshot.
#include "panels/RoomParaWnd.h"
#include "support/PanelSnapshot.h"
#include "support/SilentBlock.h"

#include "effects/RoomPresets.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
// This reads the value the panel has queued in its engine; the engine applies it only when a block
// is processed.
float pending (RoomParaWnd& p, std::uint32_t i) { return p.dsp->getPendingParameter (i); }

juce::String valueText (RoomParaWnd& p, std::uint32_t i) { return p.valueLabels[i].getText(); }

// The bank must be chosen first: choosing a bank refills the preset list and selects its first
// preset, which would replace an earlier preset choice.
void choose (RoomParaWnd& p, int bank, int preset)
{
    p.bankList.selectRow (bank);
    p.presetList.selectRow (preset);
}
} // namespace

TEST (RoomParaWnd, StartsOnMediumClearRoomWithTheDefaultLevels)
{
    RoomParaWnd p;
    EXPECT_EQ (p.getWidth(), 338);
    EXPECT_EQ (p.getHeight(), 560);
    ASSERT_NE (p.dsp, nullptr);
    EXPECT_EQ (p.dsp->getSampleRate(), 48000.0);

    EXPECT_EQ (p.bankList.getLastRowSelected(), 1);
    EXPECT_EQ (p.presetList.getLastRowSelected(), 1);
    EXPECT_EQ (p.bankModel.items, juce::StringArray ({ "Small", "Medium", "Large", "Halls", "Effects" }));
    EXPECT_EQ (p.presetModel.items[1], "Medium Clear Room");
    EXPECT_EQ (p.presetCaption.getText(), "Preset List :");

    // Values are in parameter order. The indices below roomSize (4) are the levels, and the rest
    // come from the Medium Clear Room preset.
    const float expected[] = { 80, 10, 20, 20, 12, 100, 8, 0.4f, 70, 0.8f, 40, 16000, 10000, 9400, 50, 600, 4 };
    for (std::uint32_t i = 0; i < numRoomParameters; ++i)
    {
        EXPECT_EQ (pending (p, i), expected[i]) << roomParameters[i].name;
        EXPECT_EQ ((float) p.sliders[i].getValue(), expected[i]) << roomParameters[i].name;
    }

    // Decay uses one decimal, Spin uses two, and every other row shows a whole number.
    const std::pair<std::uint32_t, const char*> labels[] = {
        { roomDryLevel, "80%" },
        { roomSize, "12m" },
        { roomDecay, "0.4s" },
        { roomSpin, "0.80Hz" },
        { roomPredelay, "8ms" },
        { roomHighCut, "16000Hz" },
        { roomBoostFreq, "600Hz" },
        { roomLateDamp, "9400Hz" },
    };
    for (auto [i, text] : labels)
        EXPECT_EQ (valueText (p, i), juce::String (text)) << roomParameters[i].name;

    // After one block the queued values are applied: sizefactor is Size / 10 (12 / 10 = 1.2) and
    // rt60 is the decay time.
    testsupport::runSilentBlock (p);
    EXPECT_FLOAT_EQ (p.dsp->getLate().sizefactor, 1.2f);
    EXPECT_FLOAT_EQ (p.dsp->getLate().rt60, 0.4f);
}

// Every preset of every bank, chosen in the lists, reaches the engine from
// Size on, and the levels stay where the user put them.
TEST (RoomParaWnd, EveryPresetReachesTheEngine)
{
    RoomParaWnd p;
    // These levels are set by the user before any preset is chosen, and every preset in the loop
    // must leave them alone.
    p.sliders[roomEarlySend].setValue (55.0, juce::sendNotificationSync);
    p.sliders[roomLateLevel].setValue (70.0, juce::sendNotificationSync);

    // There are five banks with five presets each, so all 25 presets are tried in turn.
    for (int bank = 0; bank < 5; ++bank)
        for (int preset = 0; preset < 5; ++preset)
        {
            choose (p, bank, preset);
            const auto& chosen = roomBanks[(std::size_t) bank].presets[(std::size_t) preset];
            ASSERT_EQ (p.presetModel.items[preset], juce::String (chosen.name));
            testsupport::runSilentBlock (p);

            // From Size on, both the engine and the slider hold the preset's value exactly.
            for (std::uint32_t i = roomSize; i < numRoomParameters; ++i)
            {
                EXPECT_EQ (p.dsp->getAppliedParameter (i), chosen.values[i]) << chosen.name << " " << roomParameters[i].name;
                EXPECT_EQ ((float) p.sliders[i].getValue(), chosen.values[i]) << chosen.name << " " << roomParameters[i].name;
            }
            EXPECT_EQ (p.dsp->getAppliedParameter (roomEarlySend), 55.0f) << chosen.name;
            EXPECT_EQ (p.dsp->getAppliedParameter (roomLateLevel), 70.0f) << chosen.name;
            // Dry Level was never touched, so it stays at its default 80 through all presets.
            EXPECT_EQ (p.dsp->getAppliedParameter (roomDryLevel), 80.0f) << chosen.name;
            EXPECT_FLOAT_EQ (p.dsp->getLate().sizefactor, chosen.values[roomSize] / 10.0f) << chosen.name;
            EXPECT_FLOAT_EQ (p.dsp->getLate().rt60, chosen.values[roomDecay]) << chosen.name;
        }
}

TEST (RoomParaWnd, ChoosingABankAppliesItsFirstPreset)
{
    RoomParaWnd p;
    // Row 4 is the last bank. Selecting it fills the preset list and applies preset 0 at once, so
    // its decay is pending before any block runs.
    p.bankList.selectRow (4);
    EXPECT_EQ (p.presetList.getLastRowSelected(), 0);
    EXPECT_EQ (p.presetModel.items[0], "Bright Plate");
    EXPECT_EQ (p.presetModel.items[4], "Long Tunnel");
    EXPECT_EQ (pending (p, roomDecay), 1.8f);
    EXPECT_EQ (valueText (p, roomDecay), "1.8s");

    p.presetList.selectRow (4); // "Long Tunnel"
    // These are Long Tunnel's values from Size on, in parameter order, so the index is i -
    // roomSize.
    const float tunnel[] = { 25, 50, 0, 8, 90, 0.4f, 10, 16000, 8000, 6000, 50, 500, 4 };
    for (std::uint32_t i = roomSize; i < numRoomParameters; ++i)
        EXPECT_EQ (pending (p, i), tunnel[i - roomSize]) << roomParameters[i].name;

    // A bank row outside the table leaves the preset list alone.
    p.onListSelection (7, &p.bankList);
    p.onListSelection (-1, &p.bankList);
    EXPECT_EQ (p.presetModel.items[4], "Long Tunnel");
    // The decay is still Long Tunnel's 8, at position roomDecay - roomSize = 3 in the table above.
    EXPECT_EQ (pending (p, roomDecay), 8.0f);
}

TEST (RoomParaWnd, PresetsResetLowCutButNotTheLevels)
{
    RoomParaWnd p;
    // Low Cut belongs to the preset part and Early Send is a level, so the preset below resets
    // only the first.
    p.sliders[roomLowCut].setValue (150.0, juce::sendNotificationSync);
    p.sliders[roomEarlySend].setValue (90.0, juce::sendNotificationSync);
    EXPECT_EQ (pending (p, roomLowCut), 150.0f);

    // Bank 2, preset 3 sets Low Cut back to 4 Hz.
    choose (p, 2, 3);
    EXPECT_EQ (pending (p, roomLowCut), 4.0f);
    EXPECT_EQ (valueText (p, roomLowCut), "4Hz");
    EXPECT_EQ (pending (p, roomEarlySend), 90.0f);
    EXPECT_EQ (valueText (p, roomEarlySend), "90%");
}

TEST (RoomParaWnd, ForeignListsAreIgnored)
{
    RoomParaWnd p;
    juce::ListBox other;
    // A list the panel does not own is ignored, even with a valid row.
    p.onListSelection (3, &other);
    EXPECT_EQ (p.presetModel.items[1], "Medium Clear Room");
    EXPECT_EQ (pending (p, roomSize), 12.0f);

    // Without a preset selected nothing is applied.
    p.presetList.deselectAllRows();
    p.sliders[roomSize].setValue (30.0, juce::sendNotificationSync);
    // applyPreset reads the preset list's selection; with none it changes nothing, so the user's
    // 30 stays.
    p.applyPreset();
    EXPECT_EQ (pending (p, roomSize), 30.0f);
}

// The panel is its row table: every row's widgets sit where the table puts
// them, whatever the panel's size, and reach the row's parameter with its
// format and step.
TEST (RoomParaWnd, EveryRowReachesItsParameterWithItsFormat)
{
    using namespace ReverbPanelLook;
    RoomParaWnd p;

    // List and caption bounds are fixed: they are the same at 338x560 and at 800x900.
    for (auto size : { std::pair { 338, 560 }, { 800, 900 } })
    {
        p.setSize (size.first, size.second);
        EXPECT_EQ (p.bankList.getBounds(), juce::Rectangle<int> (153, 45, 52, 115));
        EXPECT_EQ (p.presetList.getBounds(), juce::Rectangle<int> (207, 45, 125, 115));
        EXPECT_EQ (p.presetCaption.getBounds(), juce::Rectangle<int> (153, 20, 100, 20));
    }

    // This converts a table Box into the rectangle the widget should have.
    const auto box = [] (Box b)
    { return juce::Rectangle<int> (b.x, b.y, b.w, b.h); };
    EXPECT_EQ (p.sliders[roomLateLevel].getBounds(), juce::Rectangle<int> (122, 45, 16, 120));
    EXPECT_EQ (p.sliders[roomDecay].getBounds(), juce::Rectangle<int> (243, 216, 52, 52));
    EXPECT_EQ (p.nameLabels[roomLowCut].getBounds(), juce::Rectangle<int> (214, 474, 60, 15));

    for (const auto& row : roomRows)
    {
        const auto& parameter = roomParameters[row.parameter];
        // widgets (row) returns the name label, slider and value label that the table placed for
        // this row.
        const auto w = p.rows.widgets (row);
        const auto where = juce::String (parameter.name);

        EXPECT_EQ (w.name->getText(), juce::String (parameter.name)) << where;
        EXPECT_EQ (w.name->getBounds(), box (row.bounds.name)) << where;
        EXPECT_EQ (w.slider->getBounds(), box (row.bounds.control)) << where;
        EXPECT_EQ (w.value->getBounds(), box (row.bounds.value)) << where;
        // The levels (below roomSize) are vertical bars and the rest are knobs.
        EXPECT_EQ (w.slider->getSliderStyle(), row.parameter < roomSize ? juce::Slider::LinearBarVertical : juce::Slider::Rotary) << where;
        EXPECT_EQ (w.slider->getInterval(), stepFor (row.format)) << where;
        EXPECT_EQ ((float) w.slider->getMinimum(), parameter.minimum) << where;
        EXPECT_EQ ((float) w.slider->getMaximum(), parameter.maximum) << where;

        // The two ends and a value inside, on the slider's grid.
        const double step = stepFor (row.format);
        // This picks a value about a third of the way up the range, rounded to the step. For
        // example, a 0 to 100 range with step 1 gives 0 + round (33.33) * 1 = 33.
        const double inside = parameter.minimum + std::round ((parameter.maximum - parameter.minimum) / 3.0 / step) * step;
        for (double value : { (double) parameter.minimum, inside, (double) parameter.maximum })
        {
            w.slider->setValue (value, juce::sendNotificationSync);
            const auto v = (float) w.slider->getValue();
            EXPECT_NEAR (v, value, 1e-4) << where;
            // The pending value matches the slider's value as a float exactly, and the label shows
            // that same float.
            EXPECT_EQ (pending (p, row.parameter), v) << where;
            EXPECT_EQ (w.value->getText(), formatValue (v, parameter.unit, row.format)) << where;
        }
    }

    // With no format given, formatValue prints a whole number.
    EXPECT_EQ (formatValue (25.0f, "m"), "25m");
    EXPECT_EQ (formatValue (2.0f, "s", ValueFormat::oneDecimal), "2.0s");
    EXPECT_EQ (formatValue (3.1f, "Hz", ValueFormat::twoDecimals), "3.10Hz");
}

TEST (RoomParaWnd, IsTheDispatchersStageAndTakesTheRate)
{
    RoomParaWnd p;
    // The panel is used through its BlockStage interface, as the dispatcher calls it.
    BlockStage& stage = p;

    std::vector<float> l (1024), r (1024), ol (1024, 9.0f), or_ (1024, 9.0f);
    l[0] = r[0] = 1.0f;
    float* in[2] { l.data(), r.data() };
    float* out[2] { ol.data(), or_.data() };
    stage.processStage (in, out);
    // An impulse of 1 at sample 0 gives only the dry path at first, scaled by the 80% Dry Level.
    EXPECT_FLOAT_EQ (ol[0], 0.8f); // the dry impulse; the reverb comes later
    // The last sample was filled with 9 beforehand, so any other value shows the whole block was
    // written.
    EXPECT_NE (ol[1023], 9.0f);

    // The new rate reaches the engine and both of its late and early parts.
    stage.setProcessRate (44100);
    EXPECT_EQ (p.dsp->getSampleRate(), 44100.0);
    EXPECT_EQ (p.dsp->getLate().samplerate, 44100.0f);
    EXPECT_EQ (p.dsp->getEarly().samplerate, 44100.0f);
}

// Renders the panel as the dialog shows it and keeps the picture.
TEST (RoomParaWnd, Screenshot)
{
    RoomParaWnd p;
    // The rendered image must have the panel's own 338x560 size.
    const auto image = testsupport::savePanelSnapshot (p, "RoomParaWnd");
    ASSERT_EQ (image.getWidth(), 338);
    ASSERT_EQ (image.getHeight(), 560);

    // Outline and background.
    const auto background = p.getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId);
    EXPECT_EQ (image.getPixelAt (0, 0), juce::Colour (0xff808080));
    EXPECT_EQ (image.getPixelAt (337, 559), juce::Colour (0xff808080));
    EXPECT_EQ (image.getPixelAt (320, 185), background) << "nothing right of the decay knob's label";

    // The Dry Level bar at 80: orange near its bottom, not at its top.
    EXPECT_EQ (image.getPixelAt (22, 160), juce::Colour (0xffffa500));
    EXPECT_NE (image.getPixelAt (22, 48), juce::Colour (0xffffa500));

    // The selected rows: "Medium" (bank row 1) and "Medium Clear Room" (preset row 1).
    EXPECT_EQ (image.getPixelAt (180, 45 + 2 + 1 * 22 + 3), juce::Colour (0xffadd8e6));
    EXPECT_NE (image.getPixelAt (180, 45 + 2 + 0 * 22 + 3), juce::Colour (0xffadd8e6));
    EXPECT_EQ (image.getPixelAt (300, 45 + 2 + 1 * 22 + 3), juce::Colour (0xffadd8e6));

    // Every value label has yellow-green text in its box.
    auto hasValueText = [&image] (juce::Rectangle<int> box)
    {
        for (int y = box.getY(); y < box.getBottom(); ++y)
            for (int x = box.getX(); x < box.getRight(); ++x)
            {
                const auto c = image.getPixelAt (x, y);
                if (c.getGreen() > 200 && c.getRed() > 120 && c.getBlue() < 120)
                    return true;
            }
        return false;
    };
    for (std::uint32_t i = 0; i < numRoomParameters; ++i)
        EXPECT_TRUE (hasValueText (p.valueLabels[i].getBounds())) << roomParameters[i].name;
}
