/*
 * Checks that MyComboBox's handleMenuResult treats a result of 0 as a dismissed menu and any other
 * id as a choice, and that a choice is selected before onItemSelected receives it. A second test
 * shows that ordinary ComboBox listeners are not told during handleMenuResult itself.
 */
#include <gtest/gtest.h>

#include "panels/MyComboBox.h"

namespace
{
struct Listener : juce::ComboBox::Listener
{
    void comboBoxChanged (juce::ComboBox*) override { ++changes; }
    int changes = 0;
};
} // namespace

// chosen is fed to handleMenuResult in order; callbacks lists the ids onItemSelected must receive,
// so { 2, 0 } expects id 2 selected and one callback.
struct MenuResultCase
{
    const char* name;
    std::vector<int> chosen;
    int selectedId;
    std::vector<int> callbacks;
};

TEST (MyComboBox, MenuResults)
{
    const MenuResultCase cases[] = {
        { "dismissed menu changes nothing", { 0 }, 1, {} },
        { "an item is selected and reported", { 3 }, 3, { 3 } },
        { "the same item twice is reported twice", { 2, 2 }, 2, { 2, 2 } },
        { "dismissal after a choice keeps it", { 2, 0 }, 2, { 2 } },
    };

    for (auto& c : cases)
    {
        MyComboBox box;
        for (int id = 1; id <= 4; ++id)
            box.addItem ("item " + juce::String (id), id);
        // The start selection is made without notification, so every callback comes from
        // handleMenuResult.
        box.setSelectedId (1, juce::dontSendNotification);

        std::vector<int> seen;
        int selectedWhenCalled = -1;
        // selectedWhenCalled captures getSelectedId inside the callback, proving the box already
        // holds the new id.
        box.onItemSelected = [&] (int id)
        { seen.push_back (id); selectedWhenCalled = box.getSelectedId(); };

        for (auto id : c.chosen)
            box.handleMenuResult (id);

        EXPECT_EQ (box.getSelectedId(), c.selectedId) << c.name;
        EXPECT_EQ (seen, c.callbacks) << c.name;
        if (! seen.empty())
        {
            EXPECT_EQ (selectedWhenCalled, seen.back()) << c.name << ": the selection is in place when the callback runs";
        }
    }
}

TEST (MyComboBox, ListenersHearOfTheChangeLater)
{
    MyComboBox box;
    for (int id = 1; id <= 3; ++id)
        box.addItem ("item " + juce::String (id), id);
    box.setSelectedId (1, juce::dontSendNotification);
    Listener listener;
    box.addListener (&listener);

    // No message loop runs here, so a count of 0 shows the listener is not called synchronously.
    box.handleMenuResult (2);
    EXPECT_EQ (listener.changes, 0) << "listeners are told on the message thread, after the callback";
    box.removeListener (&listener);
}
