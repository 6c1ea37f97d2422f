#include "panels/MessParaWnd.h"

#include "panels/ReverbPanelLook.h"

using namespace ReverbPanelLook;

namespace
{
constexpr int panelWidth = 338, panelHeight = 560;
constexpr double sliderStep = 0.01;

struct Bounds
{
    int x, y, w, h;
};

struct RowLayout
{
    Bounds name, slider, value;
};

/** Where each row sits: "Gain" and "Mix" as bars on the left, the other
    seven as knobs in a grid of four columns below them. */
RowLayout layoutOf (int row)
{
    if (row == messGain || row == messMix)
    {
        const int dx = row == messGain ? 0 : 36;
        return { { 22 + dx, 5, 39, 36 }, { 33 + dx, 45, 16, 120 }, { 22 + dx, 167, 39, 20 } };
    }
    const int k = row < (int) messGain ? row : row - 2; // "ElMx" follows "Size"
    const int c = k % 4, r = k / 4;
    return { { 82 * c + 15, 92 * r + 220, 60, 15 }, { 82 * c + 18, 92 * r + 236, 52, 52 }, { 82 * c + 15, 92 * r + 285, 60, 13 } };
}

/** Percent text: "%d" of (int) (v x 100, in float), then the unit. */
juce::String percentText (float v, const char* unit) { return formatValue (v * 100.0f, unit); }
} // namespace

MessParaWnd::MessParaWnd()
{
    setSize (panelWidth, panelHeight);

    for (int i = 0; i < numRows; ++i)
    {
        const auto& p = messParameterTable[(size_t) i];
        const ReverbParameter range { p.index, p.name, p.name, p.minimum, p.maximum, p.unit };
        const auto kind = (i == messGain || i == messMix) ? SliderKind::bar : SliderKind::knob;

        setUpNameLabel (nameLabels[(size_t) i], p.name);
        addAndMakeVisible (nameLabels[(size_t) i]);
        setUpSlider (sliders[(size_t) i], kind, range, sliderStep, p.defaultValue, this, &lookAndFeel);
        addAndMakeVisible (sliders[(size_t) i]);
        setUpValueLabel (valueLabels[(size_t) i], percentText (p.defaultValue, p.unit));
        addAndMakeVisible (valueLabels[(size_t) i]);
    }
}

MessParaWnd::~MessParaWnd()
{
    detachLook (sliders.data(), numRows);
}

void MessParaWnd::paint (juce::Graphics& g)
{
    paintPanel (*this, g);
}

void MessParaWnd::resized()
{
    for (int i = 0; i < numRows; ++i)
    {
        const auto l = layoutOf (i);
        nameLabels[(size_t) i].setBounds (l.name.x, l.name.y, l.name.w, l.name.h);
        sliders[(size_t) i].setBounds (l.slider.x, l.slider.y, l.slider.w, l.slider.h);
        valueLabels[(size_t) i].setBounds (l.value.x, l.value.y, l.value.w, l.value.h);
    }
}

void MessParaWnd::sliderValueChanged (juce::Slider* slider)
{
    const int row = indexOf (slider, sliders.data(), numRows);
    if (row < 0)
        return;

    const auto& p = messParameterTable[(size_t) row];
    const auto v = (float) slider->getValue();
    reverb.setParameter (p.index, v);
    valueLabels[(size_t) row].setText (percentText (v, p.unit), juce::dontSendNotification);
}

void MessParaWnd::processBlock (float* const* inputs, float* const* outputs)
{
    reverb.process (inputs, outputs, (std::uint32_t) StageDispatcher::blockSize);
}
