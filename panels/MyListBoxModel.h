#pragma once

#include <functional>
#include <juce_gui_basics/juce_gui_basics.h>

/** A list-box model over a list of strings that reports selection changes,
    shared by the reverb panels' program, bank, preset and algorithm lists. */
class MyListBoxModel : public juce::ListBoxModel
{
public:
    MyListBoxModel() = default;
    ~MyListBoxModel() override = default;

    /** Row texts only; the list box is not told (call its updateContent()). */
    void addItem (const juce::String& text) { items.add (text); }
    void clearItems() { items.clear(); }

    int getNumRows() override { return items.size(); }
    void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected) override;
    void listBoxItemClicked (int, const juce::MouseEvent&) override {}
    void listBoxItemDoubleClicked (int, const juce::MouseEvent&) override {}
    void selectedRowsChanged (int lastRowSelected) override;

    juce::StringArray items;
    juce::ListBox* listBox = nullptr;
    std::function<void (int row, juce::ListBox* box)> onSelectionChanged;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MyListBoxModel)
};
