#pragma once

#include <vector>
#include <juce_gui_basics/juce_gui_basics.h>

/** The scrolling level display: one column (lowest, highest sample) per
    channel and processed block, left channel above, right channel below,
    scrolling left by one pixel per block once the view is full. */
class WaveformComponent : public juce::Component
{
public:
    static constexpr int waveformRepaintCommandId = 0x2F3F5F62;

    struct Column
    {
        float minimum = 0.0f, maximum = 0.0f;
        bool operator== (const Column& other) const noexcept { return minimum == other.minimum && maximum == other.maximum; }
    };

    WaveformComponent();

    /** [processing thread] Appends one column per channel for a 1024-frame
        block. Allocates nothing: the columns live in rings that resized()
        keeps large enough for the widest the view has been. */
    void addBlock (const float* left, const float* right);

    /** [message thread] Drops every column and repaints. */
    void clear();

    /** Columns the rings hold room for (tests). */
    int getColumnCapacity() const;

    /** The column a block gives: NaN samples count for nothing, the result is
        clamped to [-1, 1]. */
    static Column columnOf (const float* samples, int numSamples) noexcept;

    /** A copy of the columns, for painting and for tests. */
    void getColumns (juce::Array<Column>& left, juce::Array<Column>& right) const;

    void paint (juce::Graphics&) override;
    void resized() override;
    void handleCommandMessage (int commandId) override;

private:
    // addBlock writes on the processing thread while the message thread
    // paints, clears or grows the rings, so every access holds this lock; it
    // is held only for index arithmetic and copies, never for an allocation,
    // and never taken on a device thread.
    mutable juce::CriticalSection columnLock;

    // One ring per channel, oldest column at `oldest`, `count` columns. With
    // width W the count settles at W + 1 and never exceeds the widest W + 1
    // so far, which is what the rings are grown to.
    std::vector<Column> leftRing, rightRing;
    int oldest = 0, count = 0;
    int viewWidth = 0; // as last laid out

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WaveformComponent)
};
