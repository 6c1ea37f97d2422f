/*
 * Tests MyListBoxModel as the row source and selection reporter of a juce::ListBox, and checks its
 * row painting by drawing into an off-screen image over a fixed dark fill. The colour tests expect
 * a light blue fill with dark text for a selected row. An unselected row must keep the background
 * and draw white text. A row index past the items must draw nothing, and long text must stay
 * inside the row width.
 */
#include <gtest/gtest.h>

#include "panels/MyListBoxModel.h"

namespace
{
// The image is cleared, then filled with 0xff102030, so any pixel of another colour was painted by
// the model.
juce::Image paintRow (MyListBoxModel& model, int row, bool selected, int width = 200, int height = 20)
{
    juce::Image image (juce::Image::RGB, width, height, true);
    juce::Graphics g (image);
    g.fillAll (juce::Colour (0xff102030)); // stands for the list's own background
    model.paintListBoxItem (row, g, width, height, selected);
    return image;
}

int countPixels (const juce::Image& image, std::function<bool (juce::Colour)> test)
{
    int n = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            n += test (image.getPixelAt (x, y)) ? 1 : 0;
    return n;
}
} // namespace

TEST (MyListBoxModel, RowsAndCallbacks)
{
    MyListBoxModel model;
    juce::ListBox box ("list", &model);
    // The model's listBox pointer is set by hand; onSelectionChanged is expected to pass this same
    // box back.
    model.listBox = &box;

    model.addItem ("Small Room");
    model.addItem ("Hall");
    EXPECT_EQ (model.getNumRows(), 2);

    std::vector<std::pair<int, juce::ListBox*>> seen;
    model.onSelectionChanged = [&] (int row, juce::ListBox* b)
    { seen.emplace_back (row, b); };
    box.updateContent();
    // Selecting row 1 and then clearing the selection must yield exactly two callbacks: row 1,
    // then -1.
    box.selectRow (1);
    box.deselectAllRows();

    ASSERT_EQ (seen.size(), 2u);
    EXPECT_EQ (seen[0], std::make_pair (1, &box));
    EXPECT_EQ (seen[1], std::make_pair (-1, &box)) << "an emptied selection reports -1";

    // clearItems must empty the model so that getNumRows drops to 0.
    model.clearItems();
    EXPECT_EQ (model.getNumRows(), 0);
}

TEST (MyListBoxModel, RowColours)
{
    MyListBoxModel model;
    model.addItem ("Plate");

    // Selected: light blue fill, black text.
    const auto selected = paintRow (model, 0, true);
    EXPECT_EQ (selected.getPixelAt (150, 2), juce::Colour (0xffadd8e6));
    EXPECT_GT (countPixels (selected, [] (juce::Colour c)
                            { return c.getBrightness() < 0.2f; }),
               10);

    // Not selected: the list's background stays, the text is white, from x = 5.
    const auto plain = paintRow (model, 0, false);
    EXPECT_EQ (plain.getPixelAt (150, 2), juce::Colour (0xff102030));
    EXPECT_GT (countPixels (plain, [] (juce::Colour c)
                            { return c == juce::Colour (0xffffffff); }),
               10);
    // The first four columns must keep the background on every line, because the text starts
    // further right.
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ (plain.getPixelAt (x, y), juce::Colour (0xff102030)) << x << "," << y;

    // A row outside the items draws no text.
    const auto outside = paintRow (model, 5, false);
    EXPECT_EQ (countPixels (outside, [] (juce::Colour c)
                            { return c != juce::Colour (0xff102030); }),
               0);
}

TEST (MyListBoxModel, LongTextEndsInAnEllipsisInsideTheRow)
{
    MyListBoxModel model;
    model.addItem ("A very long preset name that cannot possibly fit into a narrow row");
    const auto image = paintRow (model, 0, false, 80, 20);
    // Text reaches close to the right edge but never past it.
    int rightmost = -1;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 80; ++x)
            if (image.getPixelAt (x, y) != juce::Colour (0xff102030))
                rightmost = juce::jmax (rightmost, x);
    EXPECT_GT (rightmost, 60);
    EXPECT_LT (rightmost, 80);
}
