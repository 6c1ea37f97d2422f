// Header rules, derived values and the frame entry's resynchronisation.
#include <gtest/gtest.h>

#include <vector>

#include "mp3/Mp3Decoder.h"
#include "mp3/FrameTestUtil.h"

namespace
{

struct ValidityCase
{
    uint8_t b1;
    uint8_t b2;
    bool valid;
    const char* what;
};

TEST (Mp3Header, Validity)
{
    const ValidityCase cases[] = {
        { 0xFB, 0x90, true, "MPEG-1 layer III" },
        { 0xFD, 0x90, true, "MPEG-1 layer II" },
        { 0xFF, 0x90, true, "MPEG-1 layer I" },
        { 0xF3, 0x90, true, "MPEG-2 layer III" },
        { 0xE3, 0x90, true, "MPEG 2.5 layer III" },
        { 0xE2, 0x90, true, "MPEG 2.5 layer III with CRC" },
        { 0xE4, 0x90, false, "MPEG 2.5 layer II" },
        { 0xE6, 0x90, false, "MPEG 2.5 layer I" },
        { 0xEA, 0x90, false, "reserved version" },
        { 0xF9, 0x90, false, "reserved layer" },
        { 0xFB, 0xF0, false, "bit-rate index 15" },
        { 0xFB, 0x9C, false, "sampling-rate index 3" },
        { 0xFB, 0x00, true, "free format" },
        { 0x7B, 0x90, false, "broken sync in byte 1" },
    };
    for (const ValidityCase& c : cases)
    {
        const uint8_t h[4] = { 0xFF, c.b1, c.b2, 0x00 };
        EXPECT_EQ (mp3HeaderValid (h), c.valid) << c.what;
    }
    const uint8_t noSync[4] = { 0xFE, 0xFB, 0x90, 0x00 };
    EXPECT_FALSE (mp3HeaderValid (noSync));
}

struct LengthCase
{
    uint8_t b1;
    uint8_t b2;
    int hz;
    int kbps;
    int samples;
    int length;
    int padding;
};

TEST (Mp3Header, DerivedValues)
{
    const LengthCase cases[] = {
        { 0xFB, 0x90, 44100, 128, 1152, 417, 0 }, // MPEG-1 layer III 128 kbps
        { 0xFB, 0x92, 44100, 128, 1152, 417, 1 }, // same, padding bit
        { 0xFF, 0x10, 44100, 32, 384, 32, 0 }, // layer I: 34 bytes rounded down to 32
        { 0xFF, 0x12, 44100, 32, 384, 32, 4 }, // layer I pads 4 bytes
        { 0xFD, 0xA4, 48000, 192, 1152, 576, 0 }, // MPEG-1 layer II
        { 0xF3, 0x80, 22050, 64, 576, 208, 0 }, // MPEG-2 layer III: 576 samples
        { 0xF5, 0x88, 16000, 64, 1152, 576, 0 }, // MPEG-2 layer II keeps 1152
        { 0xE3, 0x48, 8000, 32, 576, 288, 0 }, // MPEG 2.5 layer III
        { 0xE3, 0x40, 11025, 32, 576, 208, 0 },
        { 0xF7, 0x14, 24000, 32, 384, 64, 0 }, // MPEG-2 layer I
    };
    for (const LengthCase& c : cases)
    {
        const uint8_t h[4] = { 0xFF, c.b1, c.b2, 0x00 };
        ASSERT_TRUE (mp3HeaderValid (h));
        EXPECT_EQ (mp3HeaderSampleRate (h), c.hz);
        EXPECT_EQ (mp3HeaderBitrateKbps (h), c.kbps);
        EXPECT_EQ (mp3FrameSamples (h), c.samples);
        EXPECT_EQ (mp3FrameLength (h, 0), c.length);
        EXPECT_EQ (mp3HeaderPadding (h), c.padding);
    }
    const uint8_t freeFormat[4] = { 0xFF, 0xFB, 0x00, 0x00 };
    EXPECT_EQ (mp3FrameLength (freeFormat, 777), 777);
}

TEST (Mp3Header, StereoFlags)
{
    const uint8_t ms[4] = { 0xFF, 0xFB, 0x90, 0x60 }; // joint, mid/side
    const uint8_t is[4] = { 0xFF, 0xFB, 0x90, 0x50 }; // joint, intensity
    const uint8_t plainIs[4] = { 0xFF, 0xFB, 0x90, 0x10 }; // stereo with the intensity bit
    const uint8_t monoIs[4] = { 0xFF, 0xFB, 0x90, 0xD0 }; // mono with the intensity bit
    EXPECT_TRUE (mp3HeaderIsMsStereo (ms));
    EXPECT_FALSE (mp3HeaderIsJointIntensity (ms));
    EXPECT_TRUE (mp3HeaderIsJointIntensity (is));
    EXPECT_FALSE (mp3HeaderIsJointIntensity (plainIs));
    EXPECT_FALSE (mp3HeaderIsJointIntensity (monoIs));
    EXPECT_EQ (mp3HeaderChannels (monoIs), 1);
    EXPECT_EQ (mp3HeaderChannels (plainIs), 2);
}

TEST (Mp3Header, Compatibility)
{
    const uint8_t a[4] = { 0xFF, 0xFB, 0x90, 0x44 };
    const uint8_t crc[4] = { 0xFF, 0xFA, 0xB2, 0x00 }; // CRC bit, bit rate, padding, mode differ
    const uint8_t rate[4] = { 0xFF, 0xFB, 0x94, 0x44 }; // sampling-rate index differs
    const uint8_t layer[4] = { 0xFF, 0xFD, 0x90, 0x44 };
    const uint8_t freeFormat[4] = { 0xFF, 0xFB, 0x00, 0x44 };
    const uint8_t invalid[4] = { 0xFF, 0xFB, 0xF0, 0x44 };
    EXPECT_TRUE (mp3HeadersCompatible (a, crc));
    EXPECT_FALSE (mp3HeadersCompatible (a, rate));
    EXPECT_FALSE (mp3HeadersCompatible (a, layer));
    EXPECT_FALSE (mp3HeadersCompatible (a, freeFormat));
    EXPECT_FALSE (mp3HeadersCompatible (a, invalid));
}

std::vector<uint8_t> silentFrames (int count, int rateBits = 0)
{
    zun_test::L3Granule gr[2][2];
    std::vector<uint8_t> out;
    for (int i = 0; i < count; ++i)
    {
        std::vector<uint8_t> f = zun_test::makeL3Frame (0, 0, 0, gr, "", 9);
        f[2] = static_cast<uint8_t> ((f[2] & ~0x0C) | rateBits);
        f.resize (static_cast<size_t> (mp3FrameLength (f.data(), 0))); // silent: nothing is cut
        out.insert (out.end(), f.begin(), f.end());
    }
    return out;
}

TEST (Mp3DecodeFrame, NullDestinationOnlyParses)
{
    const std::vector<uint8_t> data = silentFrames (3);
    Mp3Decoder dec {};
    Mp3FrameInfo info;
    EXPECT_EQ (mp3DecodeFrame (&dec, data.data(), static_cast<int> (data.size()), nullptr, &info), 1152);
    EXPECT_EQ (info.frameBytes, 417);
    EXPECT_EQ (info.frameOffset, 0);
    EXPECT_EQ (info.channels, 2);
    EXPECT_EQ (info.hz, 44100);
    EXPECT_EQ (info.layer, 3);
    EXPECT_EQ (info.bitrateKbps, 128);
}

TEST (Mp3DecodeFrame, NoFrameSkipsEverything)
{
    std::vector<uint8_t> junk (1000, 0x42);
    zun_test::FrameCall call;
    EXPECT_EQ (call.decode (junk.data(), static_cast<int> (junk.size())), 0);
    EXPECT_EQ (call.info.frameBytes, 1000);
}

TEST (Mp3DecodeFrame, GarbageBeforeTheFrameIsReportedAsOffset)
{
    std::vector<uint8_t> data (5, 0x00);
    const std::vector<uint8_t> frames = silentFrames (3);
    data.insert (data.end(), frames.begin(), frames.end());
    zun_test::FrameCall call;
    EXPECT_EQ (call.decode (data.data(), static_cast<int> (data.size())), 1152);
    EXPECT_EQ (call.info.frameOffset, 5);
    EXPECT_EQ (call.info.frameBytes, 5 + 417);
}

TEST (Mp3DecodeFrame, FastPathKeepsTheLastFrameOfAStream)
{
    // Twelve 44.1 kHz frames, then twelve at 48 kHz. The last 44.1 kHz frame is whole, so
    // it is decoded on the fast path although its successor differs in its sampling-rate
    // index; the call after it resets and rescans, landing on the 48 kHz stream.
    std::vector<uint8_t> data = silentFrames (12);
    const std::vector<uint8_t> other = silentFrames (12, 0x04);
    data.insert (data.end(), other.begin(), other.end());

    zun_test::FrameCall call;
    size_t pos = 0;
    for (int i = 0; i < 12; ++i)
    {
        ASSERT_EQ (call.decode (data.data() + pos, static_cast<int> (data.size() - pos)), 1152);
        ASSERT_EQ (call.info.frameOffset, 0);
        ASSERT_EQ (call.info.hz, 44100);
        pos += static_cast<size_t> (call.info.frameBytes);
    }
    call.dec.freeFormatBytes = 5; // a reset clears this
    EXPECT_EQ (call.decode (data.data() + pos, static_cast<int> (data.size() - pos)), 1152);
    EXPECT_EQ (call.info.frameOffset, 0);
    EXPECT_EQ (call.info.hz, 48000);
    EXPECT_EQ (call.dec.freeFormatBytes, 0) << "the other stream's header should have forced a reset";
}

// Whatever follows a whole frame of the stream, the frame is taken; a frame that is cut
// short is not.
TEST (Mp3DecodeFrame, FastPathTakesAWholeFrameBeforeAnyTail)
{
    const std::vector<uint8_t> frames = silentFrames (2);
    const std::vector<std::vector<uint8_t>> tails = {
        {},
        { 0, 0 },
        std::vector<uint8_t> (100, 0),
        { 'e', 'n', 'd', '\n' },
        std::vector<uint8_t> (200, 0xFF),
    };
    for (const auto& tail : tails)
    {
        std::vector<uint8_t> data = frames;
        data.insert (data.end(), tail.begin(), tail.end());
        zun_test::FrameCall call;
        // Synchronised on the tail-free stream (the scanner confirms a stream only on
        // compatible frames), then the last frame is given with the tail after it.
        ASSERT_EQ (call.decode (frames.data(), static_cast<int> (frames.size())), 1152);
        call.dec.freeFormatBytes = 5; // survives only when no reset happens
        EXPECT_EQ (call.decode (data.data() + 417, static_cast<int> (data.size()) - 417), 1152)
            << tail.size();
        EXPECT_EQ (call.info.frameBytes, 417);
        EXPECT_EQ (call.dec.freeFormatBytes, 5);
    }
    // Cut one byte short, the last frame is no frame: reset, rescan, nothing found.
    zun_test::FrameCall call;
    ASSERT_EQ (call.decode (frames.data(), 2 * 417), 1152);
    EXPECT_EQ (call.decode (frames.data() + 417, 416), 0);
    EXPECT_EQ (call.dec.header[0], 0);
}

TEST (Mp3DecodeFrame, FastPathContinuesAStream)
{
    const std::vector<uint8_t> data = silentFrames (4);
    zun_test::FrameCall call;
    ASSERT_EQ (call.decode (data.data(), static_cast<int> (data.size())), 1152);
    call.dec.freeFormatBytes = 5; // survives only when no reset happens
    EXPECT_EQ (call.decode (data.data() + 417, static_cast<int> (data.size()) - 417), 1152);
    EXPECT_EQ (call.info.frameOffset, 0);
    EXPECT_EQ (call.dec.freeFormatBytes, 5);
    // The last frame ends the data exactly: accepted without a successor.
    EXPECT_EQ (call.decode (data.data() + 3 * 417, 417), 1152);
    EXPECT_EQ (call.dec.freeFormatBytes, 5);
}

TEST (Mp3DecodeFrame, FrameCutShortYieldsNothing)
{
    const std::vector<uint8_t> data = silentFrames (1);
    zun_test::FrameCall call;
    EXPECT_EQ (call.decode (data.data(), 200), 0);
    EXPECT_LE (call.info.frameBytes, 200);
}

} // namespace
