// Layer III: side information limits, gains and power law, the bit reservoir, and the
// stream-driven hazards (Huffman data past the granule, intensity-stereo bits outside
// joint stereo).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "mp3/Mp3Internal.h"
#include "mp3/FrameTestUtil.h"

namespace
{

using zun_test::BitWriter;
using zun_test::L3Granule;

// MPEG-1 mono side information with one field overridden.
struct SideInfoCase
{
    int bigValues;
    int windowSwitching;
    int blockType;
    bool accepted;
};

TEST (Mp3SideInfo, BigValuesAndBlockTypeLimits)
{
    const SideInfoCase cases[] = {
        { 288, 0, 0, true },
        { 289, 0, 0, false },
        { 10, 1, 0, false }, // window switching with block type 0
        { 10, 1, 1, true },
        { 10, 1, 2, true },
    };
    const uint8_t header[4] = { 0xFF, 0xFB, 0x90, 0xC0 };
    for (const SideInfoCase& c : cases)
    {
        BitWriter w;
        w.put (0, 9);
        w.put (0, 5 + 4);
        for (int g = 0; g < 2; ++g)
        {
            w.put (0, 12);
            w.put (static_cast<uint32_t> (c.bigValues), 9);
            w.put (100, 8);
            w.put (0, 4);
            w.put (static_cast<uint32_t> (c.windowSwitching), 1);
            if (c.windowSwitching)
            {
                w.put (static_cast<uint32_t> (c.blockType), 2);
                w.put (0, 1 + 10 + 9);
            }
            else
            {
                w.put (0, 15 + 7);
            }
            w.put (0, 3);
        }
        const std::vector<uint8_t> bytes = w.bytes (64);
        Mp3BitReader br;
        mp3BitReaderInit (&br, bytes.data(), static_cast<int> (bytes.size()));
        Mp3L3GranuleInfo gr[4];
        EXPECT_EQ (mp3ReadL3SideInfo (&br, gr, header) >= 0, c.accepted) << c.bigValues << " " << c.blockType;
    }
}

TEST (Mp3SideInfo, LowerRatePreflagFollowsScalefacCompress)
{
    const uint8_t header[4] = { 0xFF, 0xF3, 0x90, 0xC0 }; // MPEG-2 mono
    for (int sfc : { 499, 500 })
    {
        BitWriter w;
        w.put (0, 8 + 1);
        w.put (0, 12);
        w.put (0, 9);
        w.put (100, 8);
        w.put (static_cast<uint32_t> (sfc), 9);
        w.put (0, 1 + 15 + 7 + 2);
        const std::vector<uint8_t> bytes = w.bytes (32);
        Mp3BitReader br;
        mp3BitReaderInit (&br, bytes.data(), static_cast<int> (bytes.size()));
        Mp3L3GranuleInfo gr[4];
        ASSERT_GE (mp3ReadL3SideInfo (&br, gr, header), 0);
        EXPECT_EQ (gr[0].preflag, sfc >= 500 ? 1 : 0);
    }
}

TEST (Mp3SideInfo, GranuleDataLongerThanFrameAndReservoirIsRejected)
{
    const uint8_t header[4] = { 0xFF, 0xFB, 0x90, 0xC0 };
    BitWriter w;
    w.put (10, 9); // main_data_begin: 10 bytes back
    w.put (0, 9);
    w.put (4095, 12); // two granules of 4095 bits do not fit 417 + 10 bytes
    w.put (0, 9 + 8 + 4 + 1 + 22 + 3);
    w.put (4095, 12);
    w.put (0, 9 + 8 + 4 + 1 + 22 + 3);
    const std::vector<uint8_t> bytes = w.bytes (413);
    Mp3BitReader br;
    mp3BitReaderInit (&br, bytes.data(), static_cast<int> (bytes.size()));
    Mp3L3GranuleInfo gr[4];
    EXPECT_EQ (mp3ReadL3SideInfo (&br, gr, header), -1);
}

TEST (Mp3Gain, QuarterPowerScale)
{
    // global_gain 210, no mid/side, scale factor 0: 2048 x 2^(-48/4) = 0.5.
    EXPECT_FLOAT_EQ (2048.0f * mp3QuarterPowerScale (258 - 210), 0.5f);
    for (int n : { 0, 1, 2, 3, 4, 119, 120, 121, 255, 400 })
        EXPECT_NEAR (mp3QuarterPowerScale (n) / std::pow (2.0, -n / 4.0), 1.0, 1e-6) << n;
}

TEST (Mp3Gain, PowerLawExpansion)
{
    // 129 goes through the expansion: w = 1032, m = 16, f = 8/1024.
    const double f = 8.0 / 1024.0;
    const double expected = std::pow (16.0, 4.0 / 3.0) * (1 + f * (4.0 / 3.0 + f * 2.0 / 9.0)) * 16.0;
    EXPECT_NEAR (mp3Pow43 (129), expected, expected * 1e-6);
    for (int v = 0; v <= 8206; ++v)
        ASSERT_NEAR (mp3Pow43 (v), std::pow (double (v), 4.0 / 3.0), std::pow (double (v), 4.0 / 3.0) * 2e-6) << v;
}

// A stereo frame whose two granules are silent except for what `bits` codes.
std::vector<uint8_t> frameWithMainDataBegin (int mainDataBegin)
{
    L3Granule gr[2][2];
    return zun_test::makeL3Frame (0, 0, mainDataBegin, gr, "");
}

TEST (Mp3Reservoir, FrameReachingBackAfterResyncYieldsNothingButFeedsTheNext)
{
    std::vector<uint8_t> data;
    for (int i = 0; i < 3; ++i)
    {
        const std::vector<uint8_t> f = frameWithMainDataBegin (200);
        data.insert (data.end(), f.begin(), f.end());
    }
    zun_test::FrameCall call;
    EXPECT_EQ (call.decode (data.data(), static_cast<int> (data.size())), 0);
    EXPECT_EQ (call.info.frameBytes, 1044);
    EXPECT_EQ (call.dec.reservoirBytes, 511);
    EXPECT_EQ (call.decode (data.data() + 1044, static_cast<int> (data.size()) - 1044), 1152);
}

TEST (Mp3Reservoir, KeepsAtMost511BytesAfterTheLastGranule)
{
    Mp3Decoder dec {};
    std::vector<uint8_t> work (900);
    for (size_t i = 0; i < work.size(); ++i)
        work[i] = static_cast<uint8_t> (i);
    Mp3BitReader br;
    mp3BitReaderInit (&br, work.data(), 900);
    br.pos = 100 * 8 + 3; // inside byte 100: the first unread byte is 101
    mp3SaveReservoir (&dec, &br);
    EXPECT_EQ (dec.reservoirBytes, 511);
    EXPECT_EQ (dec.reservoir[0], static_cast<uint8_t> (900 - 511));
    br.pos = 850 * 8;
    mp3SaveReservoir (&dec, &br);
    EXPECT_EQ (dec.reservoirBytes, 50);
    EXPECT_EQ (dec.reservoir[0], static_cast<uint8_t> (850));
    br.pos = 901 * 8; // overrun
    mp3SaveReservoir (&dec, &br);
    EXPECT_EQ (dec.reservoirBytes, 0);
}

// Huffman overrun: a granule that claims 288 big-value pairs from the escape table with
// 13 linbits, but whose part2_3_length is a handful of bits, in a frame that ends the
// buffer exactly. Decoding reads the frame's remaining bytes and then zeros: nothing past
// the frame or the work area is touched (the sanitizer build checks), and the result does
// not depend on what lies in memory beyond the data.
TEST (Mp3Huffman, BigValuesPastTheGranuleStayInBounds)
{
    L3Granule gr[2][2];
    for (int g = 0; g < 2; ++g)
    {
        gr[g][0].part23 = 8;
        gr[g][0].bigValues = 288;
        gr[g][0].table[0] = gr[g][0].table[1] = gr[g][0].table[2] = 31;
    }
    std::string ones (8 * 40, '1');
    // 32 kbps: a 104-byte frame, far less than 288 escape pairs can ask for.
    const std::vector<uint8_t> frame = zun_test::makeL3Frame (3, 0, 0, gr, ones, 1);
    ASSERT_EQ (frame.size(), 104u);

    std::vector<int16_t> first;
    for (int run = 0; run < 2; ++run)
    {
        std::vector<uint8_t> exact (frame); // heap block ends with the frame
        Mp3Decoder dec {};
        Mp3FrameInfo info;
        std::vector<int16_t> pcm (2304, 0x7777);
        const int n = mp3DecodeFrame (&dec, exact.data(), static_cast<int> (exact.size()), pcm.data(), &info);
        EXPECT_EQ (n, 1152);
        EXPECT_EQ (info.frameBytes, 104);
        pcm.resize (1152);
        if (run == 0)
            first = pcm;
        else
            EXPECT_EQ (pcm, first);
    }
}

// Decodes a fixture twice: as it is, and with the intensity bit of the mode extension set
// in every header. In plain stereo and single-channel frames the bit means nothing.
std::vector<int16_t> decodeWithIntensityBit (const std::vector<uint8_t>& stream, bool setBit)
{
    std::vector<uint8_t> data = stream;
    // Walk the frames by their lengths (sync-like bytes inside frames stay untouched).
    for (size_t i = 0; setBit && i + 4 <= data.size() && mp3HeaderValid (&data[i]);)
    {
        EXPECT_TRUE (mp3HeaderMode (&data[i]) == 0 || mp3HeaderMode (&data[i]) == 3);
        data[i + 3] |= 0x10;
        i += static_cast<size_t> (mp3FrameLength (&data[i], 0) + mp3HeaderPadding (&data[i]));
    }
    return zun_test::decodeFrames (data);
}

TEST (Mp3Stereo, IntensityBitOutsideJointStereoIsIgnored)
{
    for (const char* name : { "frame_l3_stereo.mp3", "frame_l3_mono.mp3" })
    {
        const std::vector<uint8_t> stream = zun_test::readBinary (std::string (ZUN_MP3_FIXTURES) + "/" + name);
        ASSERT_FALSE (stream.empty()) << name;
        const std::vector<int16_t> plain = decodeWithIntensityBit (stream, false);
        const std::vector<int16_t> flagged = decodeWithIntensityBit (stream, true);
        ASSERT_FALSE (plain.empty());
        EXPECT_EQ (plain, flagged) << name;
    }
}

// A joint-stereo frame in intensity mode: the first channel carries one spectral line,
// the second is empty and its scale factors (3 bits each) give the position of every band.
std::vector<int16_t> decodeIntensityFrames (int position, bool midSide)
{
    L3Granule gr[2][2];
    std::string bits;
    for (int g = 0; g < 2; ++g)
    {
        // Channel 0: no scale factors; 2 pairs of table 1: (1, 0) positive, (0, 0).
        gr[g][0].part23 = 4;
        gr[g][0].bigValues = 2;
        gr[g][0].table[0] = 1;
        gr[g][0].globalGain = 190;
        bits += "0101";
        // Channel 1: scalefac_compress 13 (3 + 3 bits), 21 positions, no spectrum.
        gr[g][1].part23 = 63;
        gr[g][1].scalefacCompress = 13;
        for (int b = 0; b < 21; ++b)
            for (int i = 2; i >= 0; --i)
                bits += ((position >> i) & 1) ? '1' : '0';
    }
    std::vector<uint8_t> data;
    for (int i = 0; i < 4; ++i)
    {
        const std::vector<uint8_t> f = zun_test::makeL3Frame (1, midSide ? 0x30 : 0x10, 0, gr, bits);
        data.insert (data.end(), f.begin(), f.end());
    }
    return zun_test::decodeFrames (data);
}

double channelEnergy (const std::vector<int16_t>& pcm, int ch)
{
    double e = 0.0;
    for (size_t i = static_cast<size_t> (ch); i < pcm.size(); i += 2)
        e += double (pcm[i]) * pcm[i];
    return e;
}

TEST (Mp3Stereo, IntensityPositionsPanTheCodedChannel)
{
    const std::vector<int16_t> left = decodeIntensityFrames (6, false); // all left
    const std::vector<int16_t> right = decodeIntensityFrames (0, false); // all right
    const std::vector<int16_t> centre = decodeIntensityFrames (3, false); // equal
    ASSERT_FALSE (left.empty());
    EXPECT_GT (channelEnergy (left, 0), 1e6);
    EXPECT_EQ (channelEnergy (left, 1), 0.0);
    EXPECT_EQ (channelEnergy (right, 0), 0.0);
    EXPECT_GT (channelEnergy (right, 1), 1e6);
    EXPECT_NEAR (channelEnergy (centre, 0) / channelEnergy (centre, 1), 1.0, 0.01);
    EXPECT_NEAR (channelEnergy (centre, 0) * 4.0, channelEnergy (left, 0), channelEnergy (left, 0) * 0.02);
    // Position 7 is not a legal MPEG-1 position: the bands stay as coded (left only).
    const std::vector<int16_t> illegal = decodeIntensityFrames (7, false);
    EXPECT_EQ (channelEnergy (illegal, 1), 0.0);
    EXPECT_GT (channelEnergy (illegal, 0), 1e6);
}

} // namespace
