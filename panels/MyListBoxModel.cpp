#include "panels/MyListBoxModel.h"

void MyListBoxModel::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected)
{
    if (selected)
    {
        g.fillAll (juce::Colour (0xffadd8e6));
        g.setColour (juce::Colour (0xff000000));
    }
    else
    {
        g.setColour (juce::Colour (0xffffffff));
    }

    g.setFont (13.0f);
    g.drawText (items[row], 5, 0, width - 5, height, juce::Justification::centredLeft, true);
}

void MyListBoxModel::selectedRowsChanged (int lastRowSelected)
{
    if (onSelectionChanged)
        onSelectionChanged (lastRowSelected, listBox);
}
