#include "panels/ReverbPanelLook.h"

#include <limits>

namespace ReverbPanelLook
{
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

double stepFor (ValueFormat format) noexcept
{
    switch (format)
    {
        case ValueFormat::oneDecimal:
            return 0.1;
        case ValueFormat::twoDecimals:
            return 0.01;
        case ValueFormat::whole:
        default:
            return 1.0;
    }
}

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
    slider.setSliderStyle (kind == SliderKind::bar ? juce::Slider::LinearBarVertical : juce::Slider::Rotary);
    slider.setRange (parameter.minimum, parameter.maximum, step);
    slider.setColour (juce::Slider::backgroundColourId, juce::Colour (sliderBackgroundColour));
    slider.setColour (juce::Slider::trackColourId, juce::Colour (sliderTrackColour));
    slider.setColour (juce::Slider::rotarySliderFillColourId, juce::Colour (sliderTrackColour));
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 20, 20);
    slider.setValue (value, juce::sendNotificationAsync);

    if (kind == SliderKind::knob && knobLook != nullptr)
        slider.setLookAndFeel (knobLook);

    if (listener != nullptr)
        slider.addListener (listener);
}

void setUpRow (juce::Component& parent, juce::Label& name, juce::Slider& slider, juce::Label& valueLabel,
               const ReverbParameter& parameter, SliderKind kind, ValueFormat format, float value,
               juce::Slider::Listener* listener, juce::LookAndFeel* knobLook)
{
    setUpNameLabel (name, parameter.name);
    setUpSlider (slider, kind, parameter, stepFor (format), value, listener, knobLook);
    setUpValueLabel (valueLabel, formatValue (value, parameter.unit, format));
    parent.addAndMakeVisible (name);
    parent.addAndMakeVisible (slider);
    parent.addAndMakeVisible (valueLabel);
}

void setUpList (juce::Component& parent, juce::ListBox& list, MyListBoxModel& model,
                std::function<void (int, juce::ListBox*)> onSelection)
{
    list.setOutlineThickness (listOutlineThickness);
    list.setModel (&model);
    list.setMultipleSelectionEnabled (false);
    list.setRowHeight (listRowHeight);
    model.listBox = &list;
    model.onSelectionChanged = std::move (onSelection);
    parent.addAndMakeVisible (list);
}

int selectedRow (const juce::ListBox& list)
{
    const int row = list.getLastRowSelected();
    return list.isRowSelected (row) ? row : -1;
}

void placeKnob (juce::Label& name, juce::Slider& knob, juce::Label& value, int x, int y)
{
    name.setBounds (x, y, 60, 15);
    knob.setBounds (x + 3, y + 16, 52, 52);
    value.setBounds (x, y + 65, 60, 13);
}

void paintPanel (juce::Component& panel, juce::Graphics& g)
{
    g.fillAll (panel.getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
    g.setColour (juce::Colour (outlineColour));
    g.drawRect (panel.getLocalBounds(), 1);
}

int indexOf (const juce::Slider* slider, const juce::Slider* first, int count) noexcept
{
    for (int i = 0; i < count; ++i)
        if (slider == first + i)
            return i;

    return -1;
}

void detachLook (juce::Slider* first, int count)
{
    for (int i = 0; i < count; ++i)
        first[i].setLookAndFeel (nullptr);
}
} // namespace ReverbPanelLook
