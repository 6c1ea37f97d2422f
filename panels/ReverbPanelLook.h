#pragma once

#include "effects/ReverbParameter.h"
#include "panels/MyListBoxModel.h"

#include <functional>
#include <juce_gui_basics/juce_gui_basics.h>

/** The look and the building blocks that every reverb panel shares: a row of
    name label, slider and value label per engine parameter (a vertical bar
    for levels, a knob for the rest), list boxes for programs and presets,
    and the panel background with its grey outline. */
namespace ReverbPanelLook
{
constexpr juce::uint32 nameTextColour = 0xffffffff;
constexpr juce::uint32 valueTextColour = 0xffadff2f;
constexpr juce::uint32 outlineColour = 0xff808080;
constexpr juce::uint32 sliderBackgroundColour = 0xff000000;
constexpr juce::uint32 sliderTrackColour = 0xffffa500;
constexpr float labelFontHeight = 13.0f;
constexpr int listOutlineThickness = 2;
constexpr int listRowHeight = 22;

/** How a value label shows its number: "%d" of the truncated value,
        "%.1f" or "%.2f". The unit follows without a space. */
enum class ValueFormat
{
    whole,
    oneDecimal,
    twoDecimals
};

juce::String formatValue (float value, const char* unit, ValueFormat format = ValueFormat::whole);

/** The slider step that matches a value format: 1, 0.1 or 0.01. */
double stepFor (ValueFormat format) noexcept;

enum class SliderKind
{
    bar,
    knob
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

/** One whole parameter row: the name label with the parameter's name,
        the slider and the value label showing value with its unit, all
        added to parent and made visible. */
void setUpRow (juce::Component& parent, juce::Label& name, juce::Slider& slider, juce::Label& valueLabel,
               const ReverbParameter& parameter, SliderKind kind, ValueFormat format, float value,
               juce::Slider::Listener* listener, juce::LookAndFeel* knobLook);

/** Outline, model, single selection and row height; the model is told
        its list box and reports selections to onSelection. The list is added
        to parent and made visible. */
void setUpList (juce::Component& parent, juce::ListBox& list, MyListBoxModel& model,
                std::function<void (int row, juce::ListBox* list)> onSelection);

/** The list's last selected row while it is still selected, else -1. */
int selectedRow (const juce::ListBox& list);

/** A knob's row at (x, y): name above, 52 x 52 knob, value below. */
void placeKnob (juce::Label& name, juce::Slider& knob, juce::Label& value, int x, int y);

/** Look-and-feel window background and a 1-pixel grey outline. */
void paintPanel (juce::Component& panel, juce::Graphics& g);

/** Index of slider among count sliders starting at first, or -1. */
int indexOf (const juce::Slider* slider, const juce::Slider* first, int count) noexcept;

/** Gives every slider of the range the default look-and-feel back. */
void detachLook (juce::Slider* first, int count);
} // namespace ReverbPanelLook
