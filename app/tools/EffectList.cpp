// Writes the effect table and the main window as the end-to-end tests see
// them: under "effects", for each effect its list text and, for the effects
// with a panel, the button's text and centre, the dialog's title and the
// panel's size; under "window", the main window's boxes as [x, y, w, h] for
// this table's number of buttons. The tests read this file instead of keeping
// a list or coordinates of their own. Built beside the program; not part of it.
#include "app/EffectTable.h"
#include "app/MainWindowLayout.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>

namespace
{
juce::var boxOf (mainwindow::Box b)
{
    return juce::Array<juce::var> { b.x, b.y, b.w, b.h };
}

/** The boxes a test may click or read. The waveform and the notice are left
    out: they take the window's size, which only the main component sets. */
juce::var windowBoxes()
{
    auto* window = new juce::DynamicObject();
    window->setProperty ("sourceLabel", boxOf (mainwindow::sourceLabel));
    window->setProperty ("infoLabel", boxOf (mainwindow::infoLabel));
    window->setProperty ("sourceCombo", boxOf (mainwindow::sourceCombo));
    window->setProperty ("stageLabel", boxOf (mainwindow::stageLabel));
    window->setProperty ("talkToggle", boxOf (mainwindow::talkToggle));
    window->setProperty ("hostLabel", boxOf (mainwindow::hostLabel));
    window->setProperty ("connectButton", boxOf (mainwindow::connectButton));
    window->setProperty ("processToggle", boxOf (mainwindow::processToggle (numEffects)));
    window->setProperty ("statusLabel", boxOf (mainwindow::statusLabel (numEffects)));

    // Only the first two stage lists are shown.
    for (int slot = 0; slot < 2; ++slot)
        window->setProperty ("stageCombo" + juce::String (slot), boxOf (mainwindow::stageCombo (numEffects, slot)));

    return juce::var (window);
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: " << argv[0] << " <output.json>\n";
        return 2;
    }

    const juce::ScopedJuceInitialiser_GUI juce;
    juce::Array<juce::var> effects;

    for (const auto& entry : effectTable)
    {
        auto* effect = new juce::DynamicObject();
        effect->setProperty ("type", (int) effectTable.typeOf (entry));
        effect->setProperty ("listText", entry.listText);

        if (entry.makePanel != nullptr)
        {
            const auto button = mainwindow::panelButton ((int) effectTable.typeOf (entry) - 1);
            const auto panel = entry.makePanel();
            effect->setProperty ("buttonText", entry.buttonText);
            effect->setProperty ("buttonX", button.x + button.w / 2);
            effect->setProperty ("buttonY", button.y + button.h / 2);
            effect->setProperty ("dialogTitle", entry.dialogTitle);
            effect->setProperty ("panelWidth", panel.component->getWidth());
            effect->setProperty ("panelHeight", panel.component->getHeight());
        }

        effects.add (juce::var (effect));
    }

    auto* list = new juce::DynamicObject();
    list->setProperty ("effects", effects);
    list->setProperty ("window", windowBoxes());

    const juce::File out (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    if (! out.replaceWithText (juce::JSON::toString (juce::var (list)) + "\n"))
    {
        std::cerr << "cannot write " << argv[1] << "\n";
        return 1;
    }

    return 0;
}
