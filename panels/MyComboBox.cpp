/*
 * Replaces the combo box's own pop-up with an asynchronous single-column menu built from the box's
 * items. The result goes through handleMenuResult, which selects the item and calls onItemSelected
 * even when that id is already selected.
 */
#include "panels/MyComboBox.h"

MyComboBox::MyComboBox() : juce::ComboBox (juce::String()) {}

MyComboBox::~MyComboBox() = default;

void MyComboBox::showPopup()
{
    juce::PopupMenu menu;

    for (int i = 0; i < getNumItems(); ++i)
        menu.addItem (getItemId (i), getItemText (i), true, false);

    auto options = juce::PopupMenu::Options()
                       .withTargetComponent (this)
                       .withMaximumNumColumns (1)
                       .withStandardItemHeight (24)
                       .withPreferredPopupDirection (juce::PopupMenu::Options::PopupDirection::downwards);

    // The menu can outlive a combo box that is deleted while it is open.
    juce::WeakReference<MyComboBox> safeThis (this);
    menu.showMenuAsync (options, [safeThis] (int itemId)
                        {
        // The weak reference is null once the box has been deleted, so a late result is dropped.
        if (auto* box = safeThis.get())
            box->handleMenuResult (itemId); });
}

void MyComboBox::handleMenuResult (int itemId)
{
    if (isPopupActive())
    {
        hidePopup(); // clears the mark, dismisses the menus and repaints
        juce::PopupMenu::dismissAllActiveMenus();
        repaint();
    }

    // An id of 0 means the menu closed without a choice; nothing is selected or reported.
    if (itemId == 0)
        return;

    setSelectedId (itemId, juce::sendNotificationAsync);

    if (onItemSelected)
        onItemSelected (itemId);
}
