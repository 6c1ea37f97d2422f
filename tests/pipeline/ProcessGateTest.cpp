#include <gtest/gtest.h>

#include "pipeline/ProcessGate.h"

using namespace processgate;

TEST (ProcessGate, CaptureNeedsFourThousandFrames)
{
    EXPECT_FALSE (captureStepDue (true, 8191));
    EXPECT_TRUE (captureStepDue (true, 8192));
    EXPECT_FALSE (captureStepDue (false, 60000));
}

struct FileGateCase
{
    int deviceBlock;
    int queued;
    int fileFrames;
    bool due;
};

TEST (ProcessGate, FileQueueIsKeptAtTenDeviceBlocks)
{
    const FileGateCase cases[] = {
        { 512, 5120, 20480, true }, // exactly ten blocks queued: still due
        { 512, 5121, 20480, false }, // more than ten: the device has enough
        { 0, 60000, 20480, true }, // device block unknown: no limit
        { 512, 0, 0, false }, // nothing loaded
        { 512, 0, 10239, false },
        { 512, 0, 10240, true },
    };
    for (auto& c : cases)
        EXPECT_EQ (fileStepDue (c.deviceBlock, c.queued, c.fileFrames), c.due)
            << c.deviceBlock << " " << c.queued << " " << c.fileFrames;
}

struct TalkGateCase
{
    uint32_t now;
    uint32_t start;
    int sent;
    bool due;
};

TEST (ProcessGate, TalkPacingAt48kHz)
{
    // 46.875 blocks per second: t ms after a reset a step may send while
    // sent <= 0.046875 t + 1.
    const TalkGateCase cases[] = {
        { 1000, 1000, 0, true },
        { 1000, 1000, 1, true },
        { 1000, 1000, 2, false },
        { 1000 + 64, 1000, 4, true }, // 0.046875 * 64 + 1 = 4
        { 1000 + 63, 1000, 4, false },
        { 1000 + 1000, 1000, 47, true },
        { 1000 + 1000, 1000, 48, false },
        { 31, 0xffffffe1u, 2, true }, // the counter wraps: 62 ms elapsed
        { 31, 0xffffffe1u, 5, false },
    };
    for (auto& c : cases)
        EXPECT_EQ (talkStepDue (c.now, c.start, c.sent, 48000.0), c.due)
            << "now " << c.now << " start " << c.start << " sent " << c.sent;
}
