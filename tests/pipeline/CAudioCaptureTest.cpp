/*
 * Tests drive CAudioCapture through a fake device type that is handed to its constructor. The fake
 * takes device names, offered sample rates and a channel count. FakeAudioDevice::findOpen returns
 * the device that was opened, so a test can pump blocks into it. Results are read back from
 * captureFifo, from the atomic sampleRate and from log messages. Each LogCapture is created before
 * the capture so that it records the messages written while the device opens.
 */
#include <gtest/gtest.h>

#include "pipeline/CAudioCapture.h"
#include "support/FakeAudioDevice.h"
#include "support/LogCapture.h"

TEST (CAudioCapture, DeviceNamesSortedByCodePointWithoutDuplicates)
{
    CAudioCapture capture (FakeAudioDeviceType::installer ({ "beta", "Zeta", "alpha", "beta" }, {}));
    // Sorting is by code point, so the capital "Zeta" comes before every lowercase name, and the
    // repeated "beta" is listed once.
    EXPECT_EQ (capture.getInputDeviceNames(), juce::StringArray ({ "Zeta", "alpha", "beta" }));
}

TEST (CAudioCapture, FramesEnterTheRingLeftFirst)
{
    LogCapture log;
    CAudioCapture capture (FakeAudioDeviceType::installer ({ "A" }, {}, { 44100.0 }));
    auto* device = FakeAudioDevice::findOpen (true);
    ASSERT_NE (device, nullptr);
    // The fake offers only 44100 Hz, so that is the published rate; the log line also shows the
    // fake's block size of 512.
    EXPECT_EQ (capture.sampleRate.load(), 44100.0);
    EXPECT_TRUE (log.contains ("Caputre - curSampleRate = 44100, curBufSize = 512"));

    std::vector<float> left (512), right (512);
    for (int i = 0; i < 512; ++i)
    {
        left[(size_t) i] = (float) i;
        right[(size_t) i] = -(float) i;
    }
    device->pump (512, { left, right });

    // available() counts floats, not frames: 512 stereo frames are 1024 values.
    ASSERT_EQ (capture.captureFifo->available(), 1024);
    float l, r;
    ASSERT_TRUE (capture.captureFifo->readFrame (l, r));
    EXPECT_EQ (l, 0.0f);
    // -0.0f compares equal to 0.0f, so this only checks that the first frame is zero.
    EXPECT_EQ (r, -0.0f);
    ASSERT_TRUE (capture.captureFifo->readFrame (l, r));
    EXPECT_EQ (l, 1.0f);
    EXPECT_EQ (r, -1.0f);
}

TEST (CAudioCapture, MonoDeviceAddsNothing)
{
    CAudioCapture capture (FakeAudioDeviceType::installer ({ "Mono" }, {}, { 48000.0 }, 1));
    auto* device = FakeAudioDevice::findOpen (true);
    ASSERT_NE (device, nullptr);
    // A single channel of constant 0.5 is pumped, and the fifo stays empty.
    device->pump (256, { std::vector<float> (256, 0.5f) });
    EXPECT_EQ (capture.captureFifo->available(), 0);
}

TEST (CAudioCapture, SwitchingDevices)
{
    LogCapture log;
    CAudioCapture capture (FakeAudioDeviceType::installer ({ "A", "B" }, {}, { 48000.0 }));

    // Names are matched by case, so "b" does not find device "B"; the call returns false and logs
    // the miss.
    EXPECT_FALSE (capture.switchInputDevice ("b"));
    EXPECT_TRUE (log.contains ("Device not found: b"));

    EXPECT_TRUE (capture.switchInputDevice ("B"));
    EXPECT_TRUE (log.contains ("Switched to input device: B"));
    EXPECT_EQ (capture.deviceManager.getCurrentAudioDevice()->getName(), "B");
}

TEST (CAudioCapture, RateIsZeroAfterTheDeviceStops)
{
    CAudioCapture capture (FakeAudioDeviceType::installer ({ "A" }, {}, { 48000.0 }));
    EXPECT_EQ (capture.sampleRate.load(), 48000.0);
    // Closing the device through the manager sets the published rate back to 0.
    capture.deviceManager.closeAudioDevice();
    EXPECT_EQ (capture.sampleRate.load(), 0.0);
}
