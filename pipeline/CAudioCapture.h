#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <juce_audio_utils/juce_audio_utils.h>

#include "core/FloatRingBuffer.h"

/** The input side: its own device manager opened with two inputs and no
    outputs, never shown, feeding every incoming frame into the capture ring. */
class CAudioCapture : public juce::AudioAppComponent
{
public:
    /** Lets a caller install device types before the device opens (tests use a
        fake type; the program passes nothing and gets the platform's types). */
    using DeviceSetupHook = std::function<void (juce::AudioDeviceManager&)>;

    explicit CAudioCapture (const DeviceSetupHook& setupDevices = {});
    ~CAudioCapture() override;

    /** [message thread] Input device names of the current device type, sorted
        by code point, without duplicates. */
    juce::StringArray getInputDeviceNames();

    /** [message thread] Makes name (exact, case-sensitive) the capture device. */
    bool switchInputDevice (const juce::String& name);

    //==============================================================================
    void prepareToPlay (int samplesPerBlockExpected, double newSampleRate) override;
    void releaseResources() override;

    /** [capture device thread] */
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& bufferToFill) override;

    //==============================================================================
    std::atomic<double> sampleRate { 0.0 }; // 0 while the device does not run
    std::atomic<int> blockSize { 0 };
    std::unique_ptr<FloatRingBuffer> captureFifo;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CAudioCapture)
};
