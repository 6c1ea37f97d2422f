// Writes the effect table as the end-to-end tests see the window: for each
// effect its list text and, for the effects with a panel, the button's text
// and centre, the dialog's title and the panel's size. The tests read this
// file instead of keeping a list of their own. Built beside the program; not
// part of it.
#include "app/EffectTable.h"
#include "app/MainWindowLayout.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>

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

    const juce::File out (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    if (! out.replaceWithText (juce::JSON::toString (juce::var (effects)) + "\n"))
    {
        std::cerr << "cannot write " << argv[1] << "\n";
        return 1;
    }

    return 0;
}
