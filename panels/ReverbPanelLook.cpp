/*
 * Shared helpers for the reverb panels: value text and slider steps by ValueFormat, label, slider
 * and list setup, panel painting, and the RowTable methods. A panel's RowTable walks its RowSpec
 * entries. build creates and wires each row's widgets once, place sets their bounds on each
 * resize, showValue moves a row to a value set from outside, and detachLooks clears the knob look
 * before teardown. A slider reports changes through its onValueChange handler. That handler sends
 * the parameter and any complement, then rewrites the value label.
 */
#include "panels/ReverbPanelLook.h"

#include <limits>

namespace ReverbPanelLook
{
// The unit follows the number in every format. For example, 0.456 as percent becomes 45.6, which
// is truncated to 45, plus the unit.
juce::String formatValue (float value, const char* unit, ValueFormat format)
{
    juce::String text;

    switch (format)
    {
        case ValueFormat::oneDecimal:
            text = juce::String::formatted ("%.1f", (double) value);
            break;
        case ValueFormat::twoDecimals:
            text = juce::String::formatted ("%.2f", (double) value);
            break;
        case ValueFormat::percent:
            return formatValue (value * 100.0f, unit, ValueFormat::whole);
        case ValueFormat::whole:
        default:
            // Truncated toward zero, as a C cast does; values outside int's
            // range (or NaN) cannot be cast and are pinned instead.
            const int whole = value != value            ? 0
                              : value >= 2147483647.0f  ? std::numeric_limits<int>::max()
                              : value <= -2147483648.0f ? std::numeric_limits<int>::min()
                                                        : (int) value;
            text = juce::String (whole);
            break;
    }

    return text + unit;
}

// Matches the slider step to the shown precision, so a slider holds no more digits than its label
// shows. Percent uses 0.01 because the stored fraction is shown times 100, so one step is one
// percent.
double stepFor (ValueFormat format) noexcept
{
    switch (format)
    {
        case ValueFormat::oneDecimal:
            return 0.1;
        case ValueFormat::twoDecimals:
        case ValueFormat::percent:
            return 0.01;
        case ValueFormat::whole:
        default:
            return 1.0;
    }
}

// The name and value label setups differ only in text colour.
static void setUpLabel (juce::Label& label, const juce::String& text, juce::uint32 colour)
{
    label.setText (text, juce::dontSendNotification);
    label.setColour (juce::Label::textColourId, juce::Colour (colour));
    label.setFont (juce::Font (labelFontHeight));
    label.setJustificationType (juce::Justification::centred);
}

void setUpNameLabel (juce::Label& label, const juce::String& text)
{
    setUpLabel (label, text, nameTextColour);
}

void setUpValueLabel (juce::Label& label, const juce::String& text)
{
    setUpLabel (label, text, valueTextColour);
}

void setUpSlider (juce::Slider& slider, SliderKind kind, const ReverbParameter& parameter,
                  double step, double value, juce::Slider::Listener* listener,
                  juce::LookAndFeel* knobLook)
{
    // Rotary is the fallback style for any kind that is neither bar nor horizontal.
    slider.setSliderStyle (kind == SliderKind::bar          ? juce::Slider::LinearBarVertical
                           : kind == SliderKind::horizontal ? juce::Slider::LinearHorizontal
                                                            : juce::Slider::Rotary);
    // The range is set before the value, so the value is clamped to the parameter's limits and
    // snapped to the step.
    slider.setRange (parameter.minimum, parameter.maximum, step);
    slider.setColour (juce::Slider::backgroundColourId, juce::Colour (sliderBackgroundColour));
    slider.setColour (juce::Slider::trackColourId, juce::Colour (sliderTrackColour));
    slider.setColour (juce::Slider::rotarySliderFillColourId, juce::Colour (sliderTrackColour));
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 20, 20);
    // If the value changes, the notification arrives once the message loop runs. By then
    // RowTable::build has attached onValueChange, so that handler sends the value to the engine.
    slider.setValue (value, juce::sendNotificationAsync);

    // Only knobs take the shared look; bars and horizontal sliders keep the parent's.
    if (kind == SliderKind::knob && knobLook != nullptr)
        slider.setLookAndFeel (knobLook);

    if (listener != nullptr)
        slider.addListener (listener);
}

void setUpList (juce::Component& parent, juce::ListBox& list, MyListBoxModel& model,
                std::function<void (int, juce::ListBox*)> onSelection)
{
    list.setOutlineThickness (listOutlineThickness);
    list.setModel (&model);
    list.setMultipleSelectionEnabled (false);
    list.setRowHeight (listRowHeight);
    // The model keeps this back pointer so its selection callback can tell which list changed.
    model.listBox = &list;
    model.onSelectionChanged = std::move (onSelection);
    parent.addAndMakeVisible (list);
}

int selectedRow (const juce::ListBox& list)
{
    const int row = list.getLastRowSelected();
    // A row is returned only while it is actually selected; otherwise -1, which callers treat as
    // no selection.
    return list.isRowSelected (row) ? row : -1;
}

void paintPanel (juce::Component& panel, juce::Graphics& g)
{
    g.fillAll (panel.getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
    g.setColour (juce::Colour (outlineColour));
    g.drawRect (panel.getLocalBounds(), 1);
}

void detachLook (juce::Slider* first, int count)
{
    // first must point to at least count contiguous sliders.
    for (int i = 0; i < count; ++i)
        first[i].setLookAndFeel (nullptr);
}
//==============================================================================
static void setBounds (juce::Component* c, Box b)
{
    // Absent widgets, such as a row with no list, are skipped.
    if (c != nullptr)
        place (*c, b);
}

// A list row needs only its name label and, if present, its list; other rows need a slider and a
// value label. Hidden rows are still set up and wired, so a complement row's slider keeps a value;
// it is just not added to the parent.
void RowTable::build (juce::Component& parent, const std::function<float (std::uint32_t)>& initialValue,
                      juce::LookAndFeel& knobLook, SendParameter send) const
{
    for (const auto& row : *this)
    {
        jassert (row.parameter < numParameters);
        const auto& parameter = parameterOf (row);
        const auto w = widgets (row);
        const float v = initialValue (row.parameter);

        // A row caption, when given, overrides the parameter's own name.
        setUpNameLabel (*w.name, row.caption != nullptr ? row.caption : parameter.name);

        if (row.visible)
            parent.addAndMakeVisible (*w.name);

        if (row.kind == RowKind::list)
        {
            if (w.list != nullptr)
                w.list->selectRow ((int) v);
            continue;
        }

        const auto kind = row.kind == RowKind::bar          ? SliderKind::bar
                          : row.kind == RowKind::horizontal ? SliderKind::horizontal
                                                            : SliderKind::knob;
        setUpSlider (*w.slider, kind, parameter, stepFor (row.format), v, nullptr, &knobLook);
        setUpValueLabel (*w.value, formatValue (v, parameter.unit, row.format));

        if (row.kind == RowKind::horizontal)
        {
            w.name->setJustificationType (juce::Justification::left);
            w.value->setJustificationType (juce::Justification::left);
        }

        // The handler reads the slider's value after snapping to the step. A row with a complement
        // also sends maximum minus value to that parameter, so the pair always sums to the
        // maximum.
        w.slider->onValueChange = [slider = w.slider, label = w.value, &row, &parameter, send]
        {
            const auto value = (float) slider->getValue();
            send (row.parameter, value);

            if (row.complement >= 0)
                send ((std::uint32_t) row.complement, parameter.maximum - value);

            label->setText (formatValue (value, parameter.unit, row.format), juce::dontSendNotification);
        };

        if (row.visible)
        {
            parent.addAndMakeVisible (*w.slider);
            parent.addAndMakeVisible (*w.value);
        }
    }
}

// Each bound comes straight from the row's RowSpec in panel pixels; list rows use only the name
// and control boxes.
void RowTable::place() const
{
    for (const auto& row : *this)
    {
        const auto w = widgets (row);
        setBounds (w.name, row.bounds.name);

        if (row.kind == RowKind::list)
        {
            setBounds (w.list, row.bounds.control);
            continue;
        }

        setBounds (w.slider, row.bounds.control);
        setBounds (w.value, row.bounds.value);
    }
}

// Unknown parameters and list rows are ignored; list selection is left to the caller. The label
// changes at once, while the slider's asynchronous notification later sends the snapped value to
// the engine and rewrites the label.
void RowTable::showValue (std::uint32_t parameter, float value) const
{
    const auto* row = findRow (parameter);

    if (row == nullptr || row->kind == RowKind::list)
        return;

    const auto w = widgets (*row);
    w.slider->setValue (value, juce::sendNotificationAsync);
    w.value->setText (formatValue (value, parameterOf (*row).unit, row->format), juce::dontSendNotification);
}

void RowTable::detachLooks() const
{
    // List rows have no slider to detach.
    for (const auto& row : *this)
        if (row.kind != RowKind::list)
            widgets (row).slider->setLookAndFeel (nullptr);
}

// A linear search in which the first matching row wins; null if the table has no row for the
// parameter.
const RowSpec* RowTable::findRow (std::uint32_t parameter) const noexcept
{
    for (const auto& row : *this)
        if (row.parameter == parameter)
            return &row;

    return nullptr;
}
} // namespace ReverbPanelLook
