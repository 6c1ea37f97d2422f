// Renders a panel as its dialog shows it and keeps the picture as a test
// artefact (ZUN_ARTEFACT_DIR/<name>.png).
#pragma once

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace testsupport
{
/** The whole component, painted once; the picture is kept as <name>.png. */
inline juce::Image savePanelSnapshot (juce::Component& panel, const juce::String& name)
{
    const auto image = panel.createComponentSnapshot (panel.getLocalBounds(), true, 1.0f);
    const auto dir = juce::File (ZUN_ARTEFACT_DIR);
    EXPECT_TRUE (dir.createDirectory());
    const auto file = dir.getChildFile (name + ".png");
    file.deleteFile();
    {
        juce::FileOutputStream stream (file);
        EXPECT_TRUE (stream.openedOk());
        EXPECT_TRUE (juce::PNGImageFormat().writeImageToStream (image, stream));
    }
    EXPECT_GT (file.getSize(), 0) << name;
    return image;
}
} // namespace testsupport
