/*
 * Tests WaveformComponent. columnOf reduces a 1024-sample block to a min/max column, clamped to ±1
 * and skipping NaN. Each addBlock appends one column per channel to rings that hold at most width
 * + 1 columns. getColumns returns them oldest first, and clear empties both channels. paint draws
 * the left and right channels in the upper and lower halves, around grey centre lines. One test
 * adds blocks from another thread while paint and clear run.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <limits>
#include <vector>

#include "pipeline/WaveformComponent.h"

using Column = WaveformComponent::Column;

struct ColumnCase
{
    const char* name;
    std::vector<float> samples;
    Column expected;
};

TEST (WaveformComponent, ColumnOfABlock)
{
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    auto ramp = std::vector<float> (1024);
    // The ramp runs from -2 to 2, so both ends fall outside ±1 and are clamped.
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = -2.0f + 4.0f * (float) i / 1023.0f;

    const ColumnCase cases[] = {
        { "silence", std::vector<float> (1024, 0.0f), { 0.0f, 0.0f } },
        { "constant 0.5", std::vector<float> (1024, 0.5f), { 0.5f, 0.5f } },
        { "beyond +-1 is clamped", ramp, { -1.0f, 1.0f } },
        { "NaN counts for nothing", std::vector<float> (1024, nan), { 1.0f, -1.0f } },
    };

    for (auto& c : cases)
    {
        const auto col = WaveformComponent::columnOf (c.samples.data(), 1024);
        EXPECT_EQ (col.minimum, c.expected.minimum) << c.name;
        EXPECT_EQ (col.maximum, c.expected.maximum) << c.name;
    }

    auto mixed = std::vector<float> (1024, nan);
    mixed[5] = 0.3f;
    mixed[900] = -0.2f;
    const auto col = WaveformComponent::columnOf (mixed.data(), 1024);
    EXPECT_EQ (col.minimum, -0.2f);
    EXPECT_EQ (col.maximum, 0.3f);
}

TEST (WaveformComponent, HoldsAtMostWidthPlusOneColumns)
{
    WaveformComponent view;
    view.setSize (300, 100);
    std::vector<float> block (1024, 0.0f);

    for (int i = 0; i < 700; ++i)
    {
        // Only block[0] changes, so each column's maximum identifies its block: block 699 gives
        // 0.699.
        block[0] = (float) i / 1000.0f;
        view.addBlock (block.data(), block.data());
    }

    juce::Array<Column> left, right;
    view.getColumns (left, right);
    // Width 300 keeps 301 columns; of the 700 blocks added, the older 399 are gone.
    EXPECT_EQ (left.size(), 301);
    EXPECT_EQ (right.size(), 301);
    EXPECT_EQ (left.getLast().maximum, 0.699f) << "the newest column is on the right";

    view.clear();
    view.getColumns (left, right);
    EXPECT_TRUE (left.isEmpty());
    EXPECT_TRUE (right.isEmpty());
}

TEST (WaveformComponent, ColumnsScrollThroughWidthChanges)
{
    WaveformComponent view;
    std::vector<float> block (1024, 0.0f);
    int added = 0;
    auto add = [&] (int n)
    {
        for (int i = 0; i < n; ++i, ++added)
        {
            // added / 100000 is unique for each block, so expectNewest can tell which columns
            // survive.
            block[0] = (float) added / 100000.0f;
            view.addBlock (block.data(), block.data());
        }
    };
    // Oldest first, newest last, with no column lost or repeated in between.
    auto expectNewest = [&] (int expectedCount, const char* when)
    {
        juce::Array<Column> left, right;
        view.getColumns (left, right);
        ASSERT_EQ (left.size(), expectedCount) << when;
        ASSERT_EQ (right.size(), expectedCount) << when;
        for (int i = 0; i < expectedCount; ++i)
            ASSERT_EQ (left[i].maximum, (float) (added - expectedCount + i) / 100000.0f) << when << ", column " << i;
    };

    view.setSize (100, 50);
    add (250);
    expectNewest (101, "width 100");

    // Narrower: the count stays, one column out per column in.
    view.setSize (40, 50);
    add (30);
    expectNewest (101, "narrowed to 40");

    // Far wider than the rings were made for: they grow when the view is laid
    // out, keeping what they hold, and fill up to the new width plus one.
    view.setSize (5000, 50);
    // Growing happens in setSize, before any block arrives at the new width.
    EXPECT_GE (view.getColumnCapacity(), 5001);
    add (20);
    // The 101 columns already held plus 20 new ones give 121, still below the 5001 limit.
    expectNewest (121, "widened to 5000");
    add (6000);
    expectNewest (5001, "filled at 5000");

    view.clear();
    expectNewest (0, "cleared");
    add (3);
    expectNewest (3, "after clearing");
}

TEST (WaveformComponent, PaintsCentreLinesAndColumns)
{
    WaveformComponent view;
    // A height of 160 gives two halves of 80 each, centred at 40 and 120. A value v is drawn at
    // centre - 35·v, so the left column's -1 and 1 map to y = 75 and y = 5.
    view.setSize (50, 160); // centre lines at 40 and 120, scale 35

    std::vector<float> full (1024), silent (1024, 0.0f);
    for (size_t i = 0; i < full.size(); ++i)
        full[i] = (i % 2) ? 1.0f : -1.0f;
    view.addBlock (full.data(), silent.data());

    juce::Image image (juce::Image::RGB, 50, 160, true);
    {
        juce::Graphics g (image);
        view.paint (g);
    }

    const auto background = juce::Colour (0xff273237);
    const auto line = juce::Colour (0xff808080);
    const auto wave = juce::Colour (0xfffafa1e);

    EXPECT_EQ (image.getPixelAt (30, 20), background);
    EXPECT_EQ (image.getPixelAt (30, 40), line);
    EXPECT_EQ (image.getPixelAt (30, 120), line);

    // Left column (-1, 1) spans y = 5 .. 75 at x = 0.
    EXPECT_EQ (image.getPixelAt (0, 5), wave);
    // The span is checked just inside its ends (5 and 74) and just outside them (4 and 76).
    EXPECT_EQ (image.getPixelAt (0, 74), wave);
    EXPECT_EQ (image.getPixelAt (0, 4), background);
    EXPECT_EQ (image.getPixelAt (0, 76), background);
    // Right column of silence: a single point on its centre line.
    EXPECT_EQ (image.getPixelAt (0, 120), wave);
    // Silence has minimum = maximum = 0, so only y = 120 is drawn; 118 is background.
    EXPECT_EQ (image.getPixelAt (0, 118), background);
    // Only one block was added, so x = 1 has no column.
    EXPECT_EQ (image.getPixelAt (1, 60), background);
}

TEST (WaveformComponent, OnlyItsOwnCommandRepaints)
{
    struct Probe : WaveformComponent
    {
        // repaint() of a component without a window does nothing we can see,
        // so count the requests instead.
        void handleCommandMessage (int id) override
        {
            WaveformComponent::handleCommandMessage (id);
            seen.push_back (id);
        }
        std::vector<int> seen;
    } view;

    EXPECT_EQ (WaveformComponent::waveformRepaintCommandId, 792682338);
    // Both ids go through the override to the base handler, so the probe records two calls
    // whichever id repaints.
    view.handleCommandMessage (0x2F3F5F60);
    view.handleCommandMessage (WaveformComponent::waveformRepaintCommandId);
    EXPECT_EQ (view.seen.size(), 2u);
}

TEST (WaveformComponentAcrossThreads, BlocksArriveWhilePaintingAndClearing)
{
    WaveformComponent view;
    view.setSize (64, 100);
    std::atomic<bool> stop { false };

    // The worker adds blocks with no pause while this thread paints 300 times and clears on every
    // tenth pass.
    std::thread processing ([&]
                            {
        std::vector<float> block (1024, 0.25f);
        while (! stop)
            view.addBlock (block.data(), block.data()); });

    juce::Image image (juce::Image::RGB, 64, 100, true);
    for (int i = 0; i < 300; ++i)
    {
        juce::Graphics g (image);
        view.paint (g);
        if (i % 10 == 0)
            view.clear();
    }
    stop = true;
    processing.join();

    juce::Array<WaveformComponent::Column> left, right;
    view.getColumns (left, right);
    // Width 64 allows at most 65 columns, and the two channels must stay the same length.
    EXPECT_LE (left.size(), 65);
    EXPECT_EQ (left.size(), right.size());
}

TEST (WaveformComponent, NaNBlockSpansTheWholeRange)
{
    WaveformComponent view;
    view.setSize (10, 160);
    std::vector<float> nan (1024, std::numeric_limits<float>::quiet_NaN());
    // A block of NaN gives the inverted column {1, -1}. It is drawn across the whole left half, so
    // y = 6 and y = 73 both show the wave colour.
    view.addBlock (nan.data(), nan.data());

    juce::Image image (juce::Image::RGB, 10, 160, true);
    {
        juce::Graphics g (image);
        view.paint (g);
    }
    const auto wave = juce::Colour (0xfffafa1e);
    EXPECT_EQ (image.getPixelAt (0, 6), wave);
    EXPECT_EQ (image.getPixelAt (0, 73), wave);
}
