#pragma once

#include <atomic>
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

    WaveformComponent() = default;

    /** [processing thread] Appends one column per channel for a 1024-frame block. */
    void addBlock (const float* left, const float* right);

    /** [message thread] Drops every column and repaints. */
    void clear();

    /** The column a block gives: NaN samples count for nothing, the result is
        clamped to [-1, 1]. */
    static Column columnOf (const float* samples, int numSamples) noexcept;

    /** A copy of the columns, for painting and for tests. */
    void getColumns (juce::Array<Column>& left, juce::Array<Column>& right) const;

    void paint (juce::Graphics&) override;
    void resized() override;
    void handleCommandMessage (int commandId) override;

private:
    // addBlock appends (and may reallocate) on the processing thread while the
    // message thread paints or clears, so every access holds this lock. It is
    // never taken on a device thread.
    mutable juce::CriticalSection columnLock;
    juce::Array<Column> leftColumns, rightColumns;

    // The width as last laid out, readable from the processing thread.
    std::atomic<int> viewWidth { 0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WaveformComponent)
};
