// Layers I and II: allocation table choice, stereo bound, scale-factor selection and the
// shared samples above the bound.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "mp3/Mp3Internal.h"
#include "mp3/FrameTestUtil.h"

namespace
{

// One header to check: its bytes after the 0xFF sync, and the band count and stereo bound that
// reading its scale information must report.
struct TableCase
{
    uint8_t b1;
    uint8_t b2;
    uint8_t b3;
    int totalBands;
    // Sub-bands below this bound carry their own samples per channel; a mono header gives 0.
    int stereoBands;
    const char* what;
};

TEST (Mp3Layer12, AllocationTableAndStereoBound)
{
    const TableCase cases[] = {
        { 0xFD, 0xA4, 0x00, 27, 27, "layer II stereo 192 kbps (96 per channel) at 48 kHz" },
        { 0xFD, 0xA0, 0x00, 30, 30, "same at 44.1 kHz" },
        { 0xFD, 0x48, 0x00, 12, 12, "layer II stereo 64 kbps (32 per channel) at 32 kHz" },
        { 0xFD, 0x44, 0x00, 8, 8, "same at 48 kHz" },
        { 0xFD, 0x84, 0xC0, 27, 0, "layer II mono 128 kbps at 48 kHz" },
        { 0xFD, 0xA0, 0x60, 30, 12, "joint stereo, mode extension 2: bound 12" },
        { 0xFD, 0x00, 0x00, 30, 30, "free format at 44.1 kHz" },
        { 0xF5, 0x80, 0x40, 30, 4, "MPEG-2 layer II, joint stereo, extension 0" },
        { 0xFF, 0x90, 0x70, 32, 16, "layer I joint stereo, extension 3" },
        { 0xFF, 0x90, 0x80, 32, 32, "layer I dual channel" },
    };
    // The body is all zeros, so every allocation reads as empty and only the header decides the
    // band counts.
    const std::vector<uint8_t> zeros (512, 0);
    for (const TableCase& c : cases)
    {
        const uint8_t h[4] = { 0xFF, c.b1, c.b2, c.b3 };
        ASSERT_TRUE (mp3HeaderValid (h)) << c.what;
        Mp3BitReader br;
        mp3BitReaderInit (&br, zeros.data(), static_cast<int> (zeros.size()));
        Mp3L12ScaleInfo info;
        // The reader is run only for the counts it fills in; what it reads from the zeros is not
        // checked.
        mp3ReadL12ScaleInfo (h, &br, &info);
        EXPECT_EQ (info.totalBands, c.totalBands) << c.what;
        EXPECT_EQ (info.stereoBands, c.stereoBands) << c.what;
    }
}

TEST (Mp3Layer12, SelectorsChooseWhichPartsReadAFactor)
{
    // Layer II, one sub-band allocated in each channel (class 17 via code 1 of map B),
    // selectors 0 and 1: channel 0 reads three factors, channel 1 the first and third.
    const uint8_t h[4] = { 0xFF, 0xFD, 0xA0, 0x00 }; // 44.1 kHz, 192 kbps stereo: 30 bands
    zun_test::BitWriter w;
    w.put (1, 4); // sub-band 0, channel 0
    w.put (1, 4); // sub-band 0, channel 1
    // Each field holds both channels' allocation codes for one sub-band: 4 bits each below band
    // 11, 3 below 23, 2 above. Sub-band 0 takes 8 bits, 1 to 10 take 80, 11 to 22 take 72 and 23
    // to 29 take 28, so allocation ends at bit 188.
    for (int sb = 1; sb < 30; ++sb)
        w.put (0, sb < 3 ? 8 : (sb < 11 ? 8 : (sb < 23 ? 6 : 4)));
    w.put (0, 2); // selector, channel 0
    w.put (1, 2); // selector, channel 1
    // Factors are read in order: channel 0 reads all three parts (3, 6, 9), channel 1 only the
    // first and third (12, 15).
    w.put (3, 6);
    w.put (6, 6);
    w.put (9, 6);
    w.put (12, 6);
    w.put (15, 6);
    const std::vector<uint8_t> bytes = w.bytes (256);
    Mp3BitReader br;
    mp3BitReaderInit (&br, bytes.data(), static_cast<int> (bytes.size()));
    Mp3L12ScaleInfo info;
    mp3ReadL12ScaleInfo (h, &br, &info);
    EXPECT_EQ (info.allocClass[0], 17);
    EXPECT_EQ (info.allocClass[1], 17);
    EXPECT_EQ (info.selector[0], 0);
    EXPECT_EQ (info.selector[1], 1);
    EXPECT_EQ (info.selector[2], 6); // class 0
    // A factor index n gives 2^(1 - n/3) / 3, so index 3 gives 1/3 and each step of 3 halves it.
    auto factor = [] (int index)
    { return static_cast<float> (std::pow (2.0, 1.0 - index / 3.0) / 3.0); };
    EXPECT_NEAR (info.scale[0], factor (3), 1e-6);
    EXPECT_NEAR (info.scale[1], factor (6), 1e-6);
    EXPECT_NEAR (info.scale[2], factor (9), 1e-6);
    EXPECT_NEAR (info.scale[3], factor (12), 1e-6);
    EXPECT_NEAR (info.scale[4], factor (12), 1e-6); // repeats the first part
    EXPECT_NEAR (info.scale[5], factor (15), 1e-6);
    // 188 bits of allocation, then 4 of selectors, then 30 of factors: the reader stops at 222.
    EXPECT_EQ (br.pos, 188 + 2 * 2 + 5 * 6); // allocation, two selectors, five factors
}

TEST (Mp3Layer12, SubBandsAboveTheBoundShareSamplesWithOwnFactors)
{
    // Scales are laid out six per sub-band: channel 0's three parts, then channel 1's at offset
    // +3.
    Mp3L12ScaleInfo info {};
    info.totalBands = 30;
    info.stereoBands = 12;
    for (int sb = 0; sb < 30; ++sb)
        for (int part = 0; part < 3; ++part)
        {
            info.scale[6 * sb + part] = 2.0f;
            info.scale[6 * sb + 3 + part] = 0.5f;
        }
    std::vector<float> granule (2 * 576, 0.0f);
    for (int k = 0; k < 12; ++k)
    {
        // Sub-band 20 lies above the bound of 12, so only channel 0's slots are filled and channel
        // 1 must get a copy scaled by its own 0.5.
        granule[20 * 18 + k] = float (k + 1); // above the bound: channel 0 only
        granule[5 * 18 + k] = 1.0f;
        granule[576 + 5 * 18 + k] = 3.0f; // below: channel 1 has its own samples
    }
    mp3ApplyL12ScaleFactors (&info, 1, granule.data());
    for (int k = 0; k < 12; ++k)
    {
        EXPECT_FLOAT_EQ (granule[20 * 18 + k], 2.0f * float (k + 1));
        EXPECT_FLOAT_EQ (granule[576 + 20 * 18 + k], 0.5f * float (k + 1));
        EXPECT_FLOAT_EQ (granule[5 * 18 + k], 2.0f);
        // Below the bound channel 1 keeps its own samples: 3 x 0.5 = 1.5.
        EXPECT_FLOAT_EQ (granule[576 + 5 * 18 + k], 1.5f);
    }
}

TEST (Mp3Layer12, GroupedCodesSplitIntoThreeSamples)
{
    Mp3L12ScaleInfo info {};
    info.totalBands = 1;
    info.allocClass[0] = 18; // 5 levels, 7-bit code
    info.allocClass[1] = 19; // 9 levels, 10-bit code
    zun_test::BitWriter w;
    for (int round = 0; round < 4; ++round)
    {
        // A grouped code packs three levels as a + 5b + 25c; subtracting the middle level 2 turns
        // 4, 0, 2 into 2, -2, 0. The 9-level code subtracts 4 instead.
        w.put (4 + 5 * 0 + 25 * 2, 7); // 4, 0, 2 -> 2, -2, 0
        w.put (8 + 9 * 4 + 81 * 1, 10); // 8, 4, 1 -> 4, 0, -3
    }
    const std::vector<uint8_t> bytes = w.bytes (16);
    Mp3BitReader br;
    mp3BitReaderInit (&br, bytes.data(), static_cast<int> (bytes.size()));
    std::vector<float> granule (2 * 576, 0.0f);
    // The expected values are the level values alone, with no factor applied; the returned count
    // must be 12.
    EXPECT_EQ (mp3DequantizeL12Granule (granule.data(), &br, &info, 3), 12);
    const float left[3] = { 2, -2, 0 };
    const float right[3] = { 4, 0, -3 };
    for (int round = 0; round < 4; ++round)
        for (int k = 0; k < 3; ++k)
        {
            EXPECT_EQ (granule[3 * round + k], left[k]);
            EXPECT_EQ (granule[576 + 3 * round + k], right[k]);
        }
    // Each round reads 7 + 10 = 17 bits, so four rounds end at bit 68.
    EXPECT_EQ (br.pos, 4 * 17);
}

} // namespace
