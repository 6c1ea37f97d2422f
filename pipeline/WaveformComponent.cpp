#include "pipeline/WaveformComponent.h"

#include "core/Block.h"
#include "core/Palette.h"

WaveformComponent::Column WaveformComponent::columnOf (const float* samples, int numSamples) noexcept
{
    Column c { 1.0f, -1.0f };

    for (int i = 0; i < numSamples; ++i)
    {
        const auto s = samples[i];
        if (s < c.minimum)
            c.minimum = s; // false for NaN
        if (s > c.maximum)
            c.maximum = s;
    }

    c.minimum = juce::jmax (c.minimum, -1.0f);
    c.maximum = juce::jmin (c.maximum, 1.0f);
    return c;
}

void WaveformComponent::addBlock (const float* left, const float* right)
{
    const auto l = columnOf (left, processBlockSize);
    const auto r = columnOf (right, processBlockSize);
    const auto width = viewWidth.load (std::memory_order_relaxed);

    const juce::ScopedLock sl (columnLock);

    if (leftColumns.size() > width)
    {
        leftColumns.remove (0);
        rightColumns.remove (0);
    }

    leftColumns.add (l);
    rightColumns.add (r);
}

void WaveformComponent::clear()
{
    {
        const juce::ScopedLock sl (columnLock);
        leftColumns.clearQuick();
        rightColumns.clearQuick();
        leftColumns.minimiseStorageOverheads();
        rightColumns.minimiseStorageOverheads();
    }
    repaint();
}

void WaveformComponent::getColumns (juce::Array<Column>& left, juce::Array<Column>& right) const
{
    const juce::ScopedLock sl (columnLock);
    left = leftColumns;
    right = rightColumns;
}

void WaveformComponent::resized()
{
    // The processing thread trims the columns to the width it reads here.
    viewWidth.store (getWidth(), std::memory_order_relaxed);
}

void WaveformComponent::handleCommandMessage (int commandId)
{
    if (commandId == waveformRepaintCommandId)
        repaint (0, 0, getWidth(), getHeight());
}

namespace
{
// One pixel wide, at least one pixel tall, so a silent block still shows
// as a point on its centre line.
void drawColumn (juce::Graphics& g, int x, float centre, float scale, WaveformComponent::Column c)
{
    // A block of NaNs leaves the column at (1, -1): its line still spans
    // the whole range, drawn from the lower end.
    const auto a = centre + scale * c.minimum;
    const auto b = centre + scale * c.maximum;
    const auto top = juce::jmin (a, b);
    g.fillRect (juce::Rectangle<float> ((float) x, top, 1.0f, juce::jmax (1.0f, juce::jmax (a, b) - top)));
}
} // namespace

void WaveformComponent::paint (juce::Graphics& g)
{
    const auto w = getWidth();
    const auto h = getHeight();

    g.fillAll (juce::Colour (palette::slate));

    const auto c1 = h / 4;
    const auto c2 = (3 * h) / 4;
    const auto scale = (float) (h / 4 - 5);

    g.setColour (juce::Colour (palette::grey));
    g.drawHorizontalLine (c1, 0.0f, (float) w);
    g.drawHorizontalLine (c2, 0.0f, (float) w);

    juce::Array<Column> left, right;
    getColumns (left, right);

    g.setColour (juce::Colour (palette::waveformYellow));
    for (int i = 0; i < left.size(); ++i)
    {
        const auto l = left.getReference (i);
        const auto r = i < right.size() ? right.getReference (i) : Column {};
        drawColumn (g, i, (float) c1, scale, l);
        drawColumn (g, i, (float) c2, scale, r);
    }
}
