/*
 * Draws each row's string, filled light blue when selected, and passes selection changes with the
 * owning list box to onSelectionChanged.
 */
#include "panels/MyListBoxModel.h"

#include "core/Palette.h"

void MyListBoxModel::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected)
{
    if (selected)
    {
        g.fillAll (juce::Colour (palette::lightBlue));
        g.setColour (juce::Colour (palette::black));
    }
    else
    {
        g.setColour (juce::Colour (palette::white));
    }

    g.setFont (13.0f);
    // The text starts 5 pixels in and is cut with an ellipsis when too wide.
    g.drawText (items[row], 5, 0, width - 5, height, juce::Justification::centredLeft, true);
}

void MyListBoxModel::selectedRowsChanged (int lastRowSelected)
{
    if (onSelectionChanged)
        onSelectionChanged (lastRowSelected, listBox);
}
