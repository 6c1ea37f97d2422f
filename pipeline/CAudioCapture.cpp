/*
 * Captures stereo input through the component's own device manager and pushes every frame, left
 * then right, into captureFifo from the device callback. The constructor lets a hook install
 * device types before two inputs and no outputs are opened. prepareToPlay and releaseResources
 * publish the running rate through atomics, which read 0 while the device is stopped. Listing and
 * switching devices look only at the current device type.
 */
#include "pipeline/CAudioCapture.h"

#include "core/FixedTexts.h"

#include <set>

CAudioCapture::CAudioCapture (const DeviceSetupHook& setupDevices)
    : captureFifo (std::make_unique<FloatRingBuffer>())
{
    if (setupDevices)
        setupDevices (deviceManager);

    // Comes after the hook so that the device is opened from the types the hook installed.
    setAudioChannels (2, 0);
}

CAudioCapture::~CAudioCapture()
{
    // Stops the device first, so the callback cannot write into the ring once it is freed.
    shutdownAudio();
    captureFifo.reset();
}

juce::StringArray CAudioCapture::getInputDeviceNames()
{
    auto* type = deviceManager.getCurrentDeviceTypeObject();

    if (type == nullptr)
        return {};

    // The set sorts the names and drops repeats: {"B", "A", "B"} becomes "A", "B".
    std::set<juce::String> sorted;
    for (auto& name : type->getDeviceNames (true))
        sorted.insert (name);

    juce::StringArray names;
    for (auto& name : sorted)
        names.add (name);

    return names;
}

bool CAudioCapture::switchInputDevice (const juce::String& name)
{
    auto* type = deviceManager.getCurrentDeviceTypeObject();

    if (type == nullptr)
        return false;

    // False means case-sensitive: "mic" does not match "Mic".
    if (! type->getDeviceNames (true).contains (name, false))
    {
        juce::Logger::writeToLog (fixedtext::inputDeviceNotFound + name);
        return false;
    }

    auto setup = deviceManager.getAudioDeviceSetup();
    setup.inputDeviceName = name;
    setup.useDefaultInputChannels = true;

    // A non-empty returned string is the error the device manager reports; the previous setup's
    // outcome is not checked further here.
    auto error = deviceManager.setAudioDeviceSetup (setup, true);

    if (error.isNotEmpty())
    {
        juce::Logger::writeToLog (fixedtext::inputDeviceSwitchError + error);
        return false;
    }

    juce::Logger::writeToLog (fixedtext::inputDeviceSwitched + name);
    return true;
}

void CAudioCapture::prepareToPlay (int samplesPerBlockExpected, double newSampleRate)
{
    blockSize = samplesPerBlockExpected;
    sampleRate = newSampleRate;
    juce::Logger::writeToLog (fixedtext::captureRatePrefix + juce::String ((int) newSampleRate)
                              + fixedtext::bufferSizeInfix + juce::String (samplesPerBlockExpected));
}

void CAudioCapture::releaseResources()
{
    sampleRate = 0.0;
}

void CAudioCapture::getNextAudioBlock (const juce::AudioSourceChannelInfo& bufferToFill)
{
    auto* buffer = bufferToFill.buffer;

    // Anything but exactly two channels is skipped, so every write is a whole left/right frame.
    if (captureFifo == nullptr || buffer == nullptr || buffer->getNumChannels() != 2)
        return;

    const auto n = buffer->getNumSamples();
    const float* left = buffer->getReadPointer (0);
    const float* right = buffer->getReadPointer (1);

    if (left == nullptr || right == nullptr || n == 0)
        return;

    for (int i = 0; i < n; ++i)
        captureFifo->writeFrame (left[i], right[i]);
}
