#pragma once

#include "core/Palette.h"
#include "effects/ReverbParameter.h"
#include "panels/MyListBoxModel.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <juce_gui_basics/juce_gui_basics.h>

/** The look and the building blocks that every reverb panel shares: a row of
    name label, slider and value label per engine parameter (a vertical bar
    for levels, a knob for the rest), list boxes for programs and presets,
    and the panel background with its grey outline. */
namespace ReverbPanelLook
{
constexpr juce::uint32 nameTextColour = palette::white;
constexpr juce::uint32 valueTextColour = palette::yellowGreen;
constexpr juce::uint32 outlineColour = palette::grey;
constexpr juce::uint32 sliderBackgroundColour = palette::black;
constexpr juce::uint32 sliderTrackColour = palette::orange;
constexpr float labelFontHeight = 13.0f;
constexpr int listOutlineThickness = 2;
constexpr int listRowHeight = 22;

/** How a value label shows its number: "%d" of the truncated value,
        "%.1f" or "%.2f". The unit follows without a space. */
enum class ValueFormat
{
    whole,
    oneDecimal,
    twoDecimals,
    percent // a 0 .. 1 value as "%d" of (int) (value x 100), step 0.01
};

juce::String formatValue (float value, const char* unit, ValueFormat format = ValueFormat::whole);

/** The slider step that matches a value format: 1, 0.1 or 0.01. */
double stepFor (ValueFormat format) noexcept;

enum class SliderKind
{
    bar,
    knob,
    horizontal
};

/** White, centred, 13-pixel name text. */
void setUpNameLabel (juce::Label& label, const juce::String& text);

/** Yellow-green, centred, 13-pixel value text. */
void setUpValueLabel (juce::Label& label, const juce::String& text);

/** Range and step from the parameter, the panel colours, no text box, the
        value with an asynchronous notification, and the listener. A knob
        takes knobLook (which must outlive it, or be detached with
        detachLook before it goes). The slider is not added to any parent. */
void setUpSlider (juce::Slider& slider, SliderKind kind, const ReverbParameter& parameter,
                  double step, double value, juce::Slider::Listener* listener,
                  juce::LookAndFeel* knobLook);

/** Outline, model, single selection and row height; the model is told
        its list box and reports selections to onSelection. The list is added
        to parent and made visible. */
void setUpList (juce::Component& parent, juce::ListBox& list, MyListBoxModel& model,
                std::function<void (int row, juce::ListBox* list)> onSelection);

/** The list's last selected row while it is still selected, else -1. */
int selectedRow (const juce::ListBox& list);

/** Look-and-feel window background and a 1-pixel grey outline. */
void paintPanel (juce::Component& panel, juce::Graphics& g);

/** Gives every slider of the range the default look-and-feel back. */
void detachLook (juce::Slider* first, int count);

//==============================================================================
// Panels from data: a panel describes each of its rows in a table and the
// row builder sets up, lays out and wires every row from it.

/** x, y, width, height in pixels, fixed: panels do not scale. */
struct Box
{
    int x, y, w, h;
};

inline void place (juce::Component& c, Box b) { c.setBounds (b.x, b.y, b.w, b.h); }

/** Where a row's three parts go. For a list row, control is the list. */
struct RowBounds
{
    Box name, control, value;
};

/** A knob's row at (x, y): name above, 52 x 52 knob, value below. */
constexpr RowBounds knobAt (int x, int y)
{
    return { { x, y, 60, 15 }, { x + 3, y + 16, 52, 52 }, { x, y + 65, 60, 13 } };
}

/** A level bar in column c (0 ..) of the row of levels at the top left:
    name, 120-pixel bar, value label. */
constexpr RowBounds levelBarAt (int c)
{
    return { { 36 * c + 2, 5, 39, 36 }, { 36 * c + 14, 45, 16, 120 }, { 36 * c + 2, 167, 39, 20 } };
}

/** A dry/wet bar in column c (0 dry, 1 wet) at the top left. */
constexpr RowBounds balanceBarAt (int c)
{
    return { { 40 * c + 10, 10, 50, 38 }, { 40 * c + 25, 50, 16, 120 }, { 40 * c + 13, 172, 40, 20 } };
}

enum class RowKind
{
    bar, // a vertical bar with its value label
    knob, // a rotary knob, in the panel's knob look, with its value label
    list, // a caption over one of the panel's lists, which is the row's control
    horizontal // a linear horizontal slider; its caption and value label are left-aligned
};

/** One row of a panel, as data. */
struct RowSpec
{
    std::uint32_t parameter; // the engine parameter the row sets
    RowKind kind;
    ValueFormat format; // value label text and slider step
    const char* caption; // name label text; nullptr: the parameter's name
    bool visible; // false: set up, never shown
    RowBounds bounds;
    std::int32_t complement = -1; // a parameter sent as (maximum - value) with this one, or -1
};

/** The widgets of one row. A list row uses name and list only. */
struct RowWidgets
{
    juce::Label* name = nullptr;
    juce::Slider* slider = nullptr;
    juce::Label* value = nullptr;
    juce::ListBox* list = nullptr;
};

/** Takes a parameter to the engine: setParameter (index, value). */
using SendParameter = std::function<void (std::uint32_t index, float value)>;

/** A panel's row table bound to its parameter table and to its widgets.
    Widgets are found by parameter index, so a panel keeps one array each of
    name labels, sliders and value labels, indexed like its engine. Both
    tables must have static storage (namespace-scope constants): the sliders'
    callbacks refer to their rows. */
class RowTable
{
public:
    using WidgetsOf = std::function<RowWidgets (const RowSpec&)>;

    template <std::size_t NumRows, std::size_t NumParameters>
    RowTable (const std::array<RowSpec, NumRows>& rowTable,
              const std::array<ReverbParameter, NumParameters>& parameterTable,
              WidgetsOf widgetsOfRow)
        : rows (rowTable.data()), numRows (NumRows),
          parameters (parameterTable.data()), numParameters (NumParameters),
          widgetsOf (std::move (widgetsOfRow))
    {
    }

    /** Sets up every row in table order with the value initialValue gives for
        its parameter and adds the visible ones to parent. A slider reports its
        own changes (onValueChange): the row's parameter (and its complement)
        go to send, and the value label shows the value. A list row selects the
        row (int) value of its list. Knobs take knobLook, which the panel
        declares before the controls so that it outlives them. */
    void build (juce::Component& parent, const std::function<float (std::uint32_t)>& initialValue,
                juce::LookAndFeel& knobLook, SendParameter send) const;

    /** Gives every row's widgets their bounds. [resized] */
    void place() const;

    /** Moves the row of a parameter to value as a preset does: the slider
        takes it with an asynchronous notification and the label shows it. */
    void showValue (std::uint32_t parameter, float value) const;

    /** Gives every slider of the table the default look-and-feel back. */
    void detachLooks() const;

    /** The row of a parameter, or nullptr. */
    const RowSpec* findRow (std::uint32_t parameter) const noexcept;

    const RowSpec* begin() const noexcept { return rows; }
    const RowSpec* end() const noexcept { return rows + numRows; }
    const ReverbParameter& parameterOf (const RowSpec& row) const { return parameters[row.parameter]; }
    RowWidgets widgets (const RowSpec& row) const { return widgetsOf (row); }

private:
    const RowSpec* rows;
    std::size_t numRows;
    const ReverbParameter* parameters;
    [[maybe_unused]] std::size_t numParameters; // checked by build() in debug builds
    WidgetsOf widgetsOf;
};

/** Widgets by parameter index from a panel's three arrays; list rows get list. */
template <std::size_t N>
RowTable::WidgetsOf widgetArrays (std::array<juce::Label, N>& names, std::array<juce::Slider, N>& sliders,
                                  std::array<juce::Label, N>& values, juce::ListBox* list = nullptr)
{
    return [&names, &sliders, &values, list] (const RowSpec& row)
    {
        const auto i = (std::size_t) row.parameter;
        jassert (i < N);
        return RowWidgets { &names[i], &sliders[i], &values[i], row.kind == RowKind::list ? list : nullptr };
    };
}

/** Fills a list model from a table of records with a name: programs,
    presets, banks. */
template <typename Table>
void fillList (MyListBoxModel& model, const Table& table)
{
    model.clearItems();
    for (const auto& entry : table)
        model.addItem (entry.name);
}
} // namespace ReverbPanelLook
