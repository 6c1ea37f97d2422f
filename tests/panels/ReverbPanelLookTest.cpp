/*
 * Checks the shared panel helpers: value text and slider steps, slider and list setup, the panel
 * outline painter, and a row table that builds, places and wires label, control and value widgets
 * from a parameter array and an array of row specs. The RowPanel fixture owns the widgets the
 * table points into. It builds the table in its constructor and detaches the table's looks in its
 * destructor. Tests read results back from public widget state and from the `sent` log, which both
 * the row callback and the list callback append to.
 */
#include "panels/ReverbPanelLook.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>

using namespace ReverbPanelLook;

TEST (ReverbPanelLook, ValueTextIsTheFormattedNumberFollowedByTheUnit)
{
    struct Case
    {
        float value;
        const char* unit;
        ValueFormat format;
        const char* expected;
    };
    const Case cases[] = {
        { 80.0f, "%", ValueFormat::whole, "80%" },
        { 10000.0f, "Hz", ValueFormat::whole, "10000Hz" },
        { 35.9f, "m", ValueFormat::whole, "35m" }, // truncated, not rounded
        { -0.7f, "", ValueFormat::whole, "0" }, // toward zero
        { -12.5f, "dB", ValueFormat::whole, "-12dB" },
        { 1.3f, "s", ValueFormat::oneDecimal, "1.3s" },
        { 1.25f, "X", ValueFormat::oneDecimal, "1.2X" }, // 1.25f is just below 1.25
        { 3.3f, "Hz", ValueFormat::twoDecimals, "3.30Hz" },
        { std::numeric_limits<float>::quiet_NaN(), "%", ValueFormat::whole, "0%" },
        { 1.0e12f, "Hz", ValueFormat::whole, "2147483647Hz" },
    };

    for (auto& c : cases)
        EXPECT_EQ (formatValue (c.value, c.unit, c.format), juce::String (c.expected)) << c.expected;

    // The step is one unit of the last digit the format shows, so a slider moves on the same grid
    // its label prints.
    EXPECT_EQ (stepFor (ValueFormat::whole), 1.0);
    EXPECT_EQ (stepFor (ValueFormat::oneDecimal), 0.1);
    EXPECT_EQ (stepFor (ValueFormat::twoDecimals), 0.01);
}

TEST (ReverbPanelLook, SlidersTakeTheParameterRangeAndTheirStyle)
{
    // The minimum 0.1 and maximum 10 become the slider range checked below; the interval 0.1 and
    // start value 1.3 are passed to setUpSlider separately.
    const ReverbParameter decay { "Decay", "decay", 0.1f, 10.0f, 1.3f, "s" };
    juce::LookAndFeel_V3 knobLook;
    juce::Slider bar, knob;

    // The same parameter and look go to both calls; only the kind differs, and it decides both the
    // slider style and whether the look is attached.
    setUpSlider (bar, SliderKind::bar, decay, 0.1, 1.3, nullptr, &knobLook);
    setUpSlider (knob, SliderKind::knob, decay, 0.1, 1.3, nullptr, &knobLook);

    EXPECT_EQ (bar.getSliderStyle(), juce::Slider::LinearBarVertical);
    EXPECT_EQ (knob.getSliderStyle(), juce::Slider::Rotary);
    EXPECT_EQ (&bar.getLookAndFeel(), &juce::LookAndFeel::getDefaultLookAndFeel()) << "bars keep the default look";
    EXPECT_EQ (&knob.getLookAndFeel(), &knobLook);
    EXPECT_FLOAT_EQ ((float) knob.getMinimum(), 0.1f);
    EXPECT_FLOAT_EQ ((float) knob.getMaximum(), 10.0f);
    EXPECT_DOUBLE_EQ (knob.getInterval(), 0.1);
    EXPECT_NEAR (knob.getValue(), 1.3, 1e-6);
    EXPECT_EQ (knob.getTextBoxPosition(), juce::Slider::NoTextBox);
    // Knobs get the orange track and fill on a black background, and no text box, because the
    // value is shown in a separate label.
    EXPECT_EQ (knob.findColour (juce::Slider::trackColourId), juce::Colour (0xffffa500));
    EXPECT_EQ (knob.findColour (juce::Slider::rotarySliderFillColourId), juce::Colour (0xffffa500));
    EXPECT_EQ (knob.findColour (juce::Slider::backgroundColourId), juce::Colour (0xff000000));

    // This puts the knob back on the default look, so the slider no longer refers to knobLook when
    // knobLook is destroyed at the end of the test.
    detachLook (&knob, 1);
    EXPECT_EQ (&knob.getLookAndFeel(), &juce::LookAndFeel::getDefaultLookAndFeel());
}

TEST (ReverbPanelLook, SelectedRowIsMinusOneWithoutASelection)
{
    juce::Component parent;
    juce::ListBox list;
    MyListBoxModel model;
    for (auto* name : { "a", "b", "c" })
        model.addItem (name);

    std::vector<int> reported;
    // The callback gets the list it came from; selectedRow turns "nothing selected" into -1
    // instead of a row index.
    setUpList (parent, list, model, [&] (int, juce::ListBox* box)
               { reported.push_back (selectedRow (*box)); });
    EXPECT_EQ (model.listBox, &list);
    EXPECT_EQ (list.getRowHeight(), 22);
    EXPECT_EQ (list.getOutlineThickness(), 2);
    EXPECT_TRUE (list.isVisible());
    EXPECT_EQ (list.getParentComponent(), &parent);

    // Three changes give three callbacks (1, then 2, then -1). Row 1 is no longer selected after
    // row 2 is chosen, so the list allows only one selection.
    list.selectRow (1);
    list.selectRow (2);
    list.deselectAllRows();
    EXPECT_EQ (reported, (std::vector<int> { 1, 2, -1 }));
    EXPECT_FALSE (list.isRowSelected (1)) << "single selection";
}

TEST (ReverbPanelLook, PanelIsTheWindowBackgroundWithAGreyOutline)
{
    juce::Component panel;
    panel.setSize (40, 30);
    // The image starts fully transparent, so every pixel checked below was painted by paintPanel.
    juce::Image image (juce::Image::ARGB, 40, 30, true);
    juce::Graphics g (image);
    paintPanel (panel, g);

    const auto background = panel.getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId);
    // The outline is one pixel wide: every edge pixel of the 40x30 image is grey, and one pixel
    // inward is already the background.
    for (auto [x, y] : { std::pair { 0, 0 }, { 39, 0 }, { 0, 29 }, { 39, 29 }, { 20, 0 }, { 0, 15 } })
        EXPECT_EQ (image.getPixelAt (x, y), juce::Colour (0xff808080)) << x << "," << y;
    for (auto [x, y] : { std::pair { 1, 1 }, { 20, 15 }, { 38, 28 } })
        EXPECT_EQ (image.getPixelAt (x, y), background) << x << "," << y;
}

namespace
{
// These values index rowParameters and the widget arrays; numRowParameters (4) sizes both tables.
enum : std::uint32_t
{
    rowsLevel,
    rowsHidden,
    rowsChoice,
    rowsSpin,
    numRowParameters
};

// Other Level shares Level's 0 to 100 range, so it can hold Level's complement.
const std::array<ReverbParameter, numRowParameters> rowParameters { {
    { "Level", "level", 0.0f, 100.0f, 0.0f, "%" },
    { "Other Level", "other", 0.0f, 100.0f, 0.0f, "%" },
    { "Choice", "choice", 0.0f, 3.0f, 0.0f, "" },
    { "Spin", "spin", 0.0f, 10.0f, 0.0f, "Hz" },
} };

// Rows are listed in a different order from the parameters, so the table finds rows by parameter
// and not by position. knobAt derives all three boxes from one anchor. The Level row gives
// explicit name, control and value boxes, a "mix" caption and rowsHidden as the row its complement
// is sent to. The hidden row has no boxes and is not shown. The list row uses its name and control
// boxes and leaves the value box empty.
const std::array<RowSpec, numRowParameters> rowTable { {
    { rowsSpin, RowKind::knob, ValueFormat::twoDecimals, nullptr, true, knobAt (100, 10) },
    { rowsLevel, RowKind::bar, ValueFormat::whole, "mix", true, { { 1, 2, 3, 4 }, { 5, 6, 7, 8 }, { 9, 10, 11, 12 } }, rowsHidden },
    { rowsHidden, RowKind::bar, ValueFormat::whole, nullptr, false, {} },
    { rowsChoice, RowKind::list, ValueFormat::whole, "Pick", true, { { 20, 30, 40, 10 }, { 20, 40, 60, 80 }, {} } },
} };

struct RowPanel : juce::Component
{
    juce::LookAndFeel_V3 look;
    // Each array is indexed by parameter, so a list row leaves its slider unused and a hidden row
    // leaves its widgets unparented.
    std::array<juce::Label, numRowParameters> names, values;
    std::array<juce::Slider, numRowParameters> sliders;
    juce::ListBox list;
    MyListBoxModel model;
    // This is declared after the widget arrays and the list, so they are already constructed when
    // widgetArrays takes their addresses; members are initialised in declaration order.
    RowTable rows { rowTable, rowParameters, widgetArrays (names, sliders, values, &list) };
    std::vector<std::pair<std::uint32_t, float>> sent;

    RowPanel()
    {
        for (auto* item : { "a", "b", "c", "d" })
            model.addItem (item);
        setUpList (*this, list, model, [this] (int, juce::ListBox* box)
                   { sent.emplace_back (rowsChoice, (float) selectedRow (*box)); });
        // Initial values are listed in parameter order: Level 70, hidden 30, Choice row 1, Spin
        // 3.3.
        const float initial[] = { 70.0f, 30.0f, 1.0f, 3.3f };
        // build parents the visible widgets to this panel, formats each value label, attaches
        // `look` to the knobs and routes slider changes to the lambda. For the list row it selects
        // the initial row, and that selection is the only callback build causes.
        rows.build (
            *this, [&] (std::uint32_t i)
            { return initial[i]; },
            look, [this] (std::uint32_t i, float v)
            { sent.emplace_back (i, v); });
    }
    // The sliders must drop `look` before it is destroyed.
    ~RowPanel() override { rows.detachLooks(); }
};
} // namespace

TEST (ReverbPanelLook, RowTableBuildsPlacesAndWiresEveryRow)
{
    RowPanel p;
    // The sliders take their start values silently; only the list's selection of row 1 reports.
    EXPECT_EQ (p.sent, (std::vector<std::pair<std::uint32_t, float>> { { rowsChoice, 1.0f } })) << "the list row selects its value";

    p.rows.place();
    EXPECT_EQ (p.names[rowsSpin].getBounds(), juce::Rectangle<int> (100, 10, 60, 15));
    // For knobAt (100, 10) the name box is 60x15 at the anchor, the knob is 52x52 offset by (3,
    // 16), and the value label is 60x13 at y + 65 = 75.
    EXPECT_EQ (p.sliders[rowsSpin].getBounds(), juce::Rectangle<int> (103, 26, 52, 52));
    EXPECT_EQ (p.values[rowsSpin].getBounds(), juce::Rectangle<int> (100, 75, 60, 13));
    EXPECT_EQ (p.sliders[rowsLevel].getBounds(), juce::Rectangle<int> (5, 6, 7, 8));
    EXPECT_EQ (p.list.getBounds(), juce::Rectangle<int> (20, 40, 60, 80));
    EXPECT_EQ (p.names[rowsChoice].getBounds(), juce::Rectangle<int> (20, 30, 40, 10));

    EXPECT_EQ (p.names[rowsLevel].getText(), "mix") << "the caption replaces the name";
    EXPECT_EQ (p.names[rowsSpin].getText(), "Spin");
    EXPECT_EQ (p.values[rowsSpin].getText(), "3.30Hz");
    EXPECT_DOUBLE_EQ (p.sliders[rowsSpin].getInterval(), 0.01);
    EXPECT_EQ (p.names[rowsSpin].findColour (juce::Label::textColourId), juce::Colour (0xffffffff));
    EXPECT_EQ (p.values[rowsSpin].findColour (juce::Label::textColourId), juce::Colour (0xffadff2f));
    EXPECT_EQ (p.values[rowsSpin].getJustificationType(), juce::Justification::centred);
    EXPECT_FLOAT_EQ (p.values[rowsSpin].getFont().getHeight(), 13.0f);
    for (juce::Component* c : { (juce::Component*) &p.names[rowsSpin], (juce::Component*) &p.sliders[rowsSpin], (juce::Component*) &p.values[rowsSpin] })
    {
        EXPECT_EQ (c->getParentComponent(), &p);
        EXPECT_TRUE (c->isVisible());
    }
    EXPECT_EQ (&p.sliders[rowsSpin].getLookAndFeel(), &p.look);
    EXPECT_EQ (p.sliders[rowsHidden].getParentComponent(), nullptr) << "hidden rows are set up, not shown";
    // A hidden row still gets its label text: the initial 30 formatted as "30%".
    EXPECT_EQ (p.values[rowsHidden].getText(), "30%");
    EXPECT_EQ (p.sliders[rowsChoice].getParentComponent(), nullptr) << "a list row has no slider";

    // A slider reports through its own callback; a complement follows.
    p.sent.clear();
    p.sliders[rowsLevel].setValue (25.0, juce::sendNotificationSync);
    // The complement is the range maximum minus the new value: 100 - 25 = 75.
    EXPECT_EQ (p.sent, (std::vector<std::pair<std::uint32_t, float>> { { rowsLevel, 25.0f }, { rowsHidden, 75.0f } }));
    EXPECT_EQ (p.values[rowsLevel].getText(), "25%");

    // A preset moves the slider (asynchronously) and the label at once.
    p.rows.showValue (rowsSpin, 7.25f);
    EXPECT_EQ (p.values[rowsSpin].getText(), "7.25Hz");
    EXPECT_DOUBLE_EQ (p.sliders[rowsSpin].getValue(), 7.25);
    // findRow looks up a row by parameter index, and an index with no row gives nullptr.
    EXPECT_EQ (p.rows.findRow (rowsChoice)->kind, RowKind::list);
    EXPECT_EQ (p.rows.findRow (99), nullptr);
}
