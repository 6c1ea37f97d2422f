#pragma once

// A main component on fake audio devices, for the tests of the window and of
// what it builds from the effect table.

#include "MainComponentProbe.h"
#include "app/EffectTable.h"
#include "support/FakeAudioDevice.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

inline MainComponent::Options fakeDevices (juce::StringArray inputs, juce::Array<double> outputRates = { 44100.0, 48000.0 },
                                           juce::StringArray failing = {})
{
    MainComponent::Options o;
    o.setupCaptureDevices = FakeAudioDeviceType::installer (inputs, {}, { 48000.0 }, 2, failing);
    o.setupOutputDevices = FakeAudioDeviceType::installer ({}, { "Out" }, outputRates);
    return o;
}

struct MainComponentFixture : testing::Test
{
    void make (MainComponent::Options o, bool keepProcessingThread = false)
    {
        mc = std::make_unique<MainComponent> (std::move (o));
        probe = std::make_unique<MainComponentProbe> (MainComponentProbe { *mc });
        // Most tests drive processing steps themselves.
        if (! keepProcessingThread)
            probe->stopProcessingThread();
    }

    /** Puts a stand-in in place of an effect's stage, told the rate as the
        effect table says. */
    void useStage (int type, BlockStage* stage)
    {
        mc->getDispatcher().setStage ((ProcessType) type, stage, effectTable[(size_t) type].takesProcessRate);
    }

    FakeAudioDevice& captureDevice() { return *FakeAudioDevice::findOpen (true); }
    FakeAudioDevice& outputDevice() { return *FakeAudioDevice::findOpen (false); }

    std::unique_ptr<MainComponent> mc;
    std::unique_ptr<MainComponentProbe> probe;
};

/** The dialog windows open now. */
inline std::vector<juce::DialogWindow*> openDialogs()
{
    std::vector<juce::DialogWindow*> dialogs;
    for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
        if (auto* d = dynamic_cast<juce::DialogWindow*> (juce::TopLevelWindow::getTopLevelWindow (i)))
            dialogs.push_back (d);
    return dialogs;
}
