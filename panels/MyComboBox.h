#pragma once

#include <functional>
#include <juce_gui_basics/juce_gui_basics.h>

/** A combo box whose pop-up reports the chosen item id to a callback, also
    when the chosen item is the one already selected. */
class MyComboBox : public juce::ComboBox
{
public:
    MyComboBox();
    ~MyComboBox() override;

    std::function<void (int itemId)> onItemSelected;

    void showPopup() override;

    /** What the pop-up's result does; the menu calls this when it closes. */
    void handleMenuResult (int itemId);

private:
    JUCE_DECLARE_WEAK_REFERENCEABLE (MyComboBox)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MyComboBox)
};
