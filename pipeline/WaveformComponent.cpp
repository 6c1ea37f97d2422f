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

namespace
{
// Room for a view as wide as a common screen from the start; wider views
// grow the rings when they are laid out.
constexpr int initialColumnCapacity = 2049;
} // namespace

WaveformComponent::WaveformComponent()
    : leftRing ((size_t) initialColumnCapacity), rightRing ((size_t) initialColumnCapacity)
{
    // paint() covers every pixel, and the view repaints after every block:
    // opaque, it spares the window a repaint of whatever lies behind it.
    setOpaque (true);
}

void WaveformComponent::addBlock (const float* left, const float* right)
{
    const auto l = columnOf (left, processBlockSize);
    const auto r = columnOf (right, processBlockSize);

    const juce::ScopedLock sl (columnLock);
    const auto capacity = (int) leftRing.size();

    // More columns than the view is wide: the oldest goes as the new one comes.
    if (count > viewWidth)
    {
        oldest = (oldest + 1) % capacity;
        --count;
    }

    const auto slot = (size_t) ((oldest + count) % capacity);
    leftRing[slot] = l;
    rightRing[slot] = r;
    ++count;
}

void WaveformComponent::clear()
{
    {
        const juce::ScopedLock sl (columnLock);
        oldest = 0;
        count = 0;
    }
    repaint();
}

int WaveformComponent::getColumnCapacity() const
{
    const juce::ScopedLock sl (columnLock);
    return (int) leftRing.size();
}

void WaveformComponent::getColumns (juce::Array<Column>& left, juce::Array<Column>& right) const
{
    left.clearQuick();
    right.clearQuick();
    left.ensureStorageAllocated (getColumnCapacity());
    right.ensureStorageAllocated (getColumnCapacity());

    const juce::ScopedLock sl (columnLock);
    const auto capacity = (int) leftRing.size();

    for (int i = 0; i < count; ++i)
    {
        const auto slot = (size_t) ((oldest + i) % capacity);
        left.add (leftRing[slot]);
        right.add (rightRing[slot]);
    }
}

void WaveformComponent::resized()
{
    const auto width = juce::jmax (0, getWidth());
    const auto needed = width + 1;

    std::vector<Column> newLeft, newRight;
    if (needed > getColumnCapacity())
    {
        // Allocated here, on the message thread, so addBlock never has to.
        newLeft.resize ((size_t) needed);
        newRight.resize ((size_t) needed);
    }

    const juce::ScopedLock sl (columnLock);

    if (! newLeft.empty() && needed > (int) leftRing.size())
    {
        const auto capacity = (int) leftRing.size();
        for (int i = 0; i < count; ++i)
        {
            const auto slot = (size_t) ((oldest + i) % capacity);
            newLeft[(size_t) i] = leftRing[slot];
            newRight[(size_t) i] = rightRing[slot];
        }
        leftRing.swap (newLeft);
        rightRing.swap (newRight);
        oldest = 0;
    }

    viewWidth = width;
    // The old rings, if replaced, are freed as this returns, after the lock.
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
