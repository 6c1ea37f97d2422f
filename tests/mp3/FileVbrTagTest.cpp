// The encoder's "Xing"/"Info" tag: frame count, delay and padding, and how the loader uses them.

#include <gtest/gtest.h>

#include "mp3/FileTestUtil.h"

using namespace filetest;

namespace
{

struct TagSpec
{
    const char* magic = "Info";
    uint32_t flags = 0x0F; // frames, bytes, table of contents, quality
    uint32_t frames = 100;
    bool extension = true; // LAME extension after the quality field
    int delayField = 576;
    int paddingField = 1000;
};

int sideInfoBytes (const Bytes& h)
{
    const bool mono = (h[3] >> 6) == 3;
    return (h[1] & 0x08) ? (mono ? 17 : 32) : (mono ? 9 : 17);
}

// A whole layer III frame holding the tag after empty side information.
Bytes tagFrame (const Bytes& h, const TagSpec& t)
{
    Bytes f = zeroFrame (h);
    size_t p = 4 + ((h[1] & 1) ? 0 : 2) + size_t (sideInfoBytes (h));
    auto put = [&] (const Bytes& b)
    {
        std::copy (b.begin(), b.end(), f.begin() + long (p));
        p += b.size();
    };
    put (text (t.magic));
    put (be32 (t.flags));
    put (be32 (t.frames));
    if (t.flags & 2)
        put (be32 (123456));
    if (t.flags & 4)
        put (filled (100, 7));
    if (t.flags & 8)
        put (be32 (57));
    if (t.extension)
    {
        put (text ("LAME3.100"));
        put (filled (12, 1));
        put ({ uint8_t (t.delayField >> 4), uint8_t (((t.delayField & 15) << 4) | (t.paddingField >> 8)),
               uint8_t (t.paddingField & 0xFF) });
    }
    return f;
}

struct TagResult
{
    int result;
    uint32_t frames;
    int delay;
    int padding;
};

// Reads the tag from an exactly sized heap copy of the first frameBytes bytes.
TagResult readTag (const Bytes& frame, int frameBytes)
{
    std::unique_ptr<uint8_t[]> copy (new uint8_t[size_t (std::max (frameBytes, 1))]);
    std::memcpy (copy.get(), frame.data(), size_t (frameBytes));
    TagResult r {};
    r.result = mp3ReadVbrTag (copy.get(), frameBytes, &r.frames, &r.delay, &r.padding);
    return r;
}

TagResult readTag (const Bytes& frame) { return readTag (frame, int (frame.size())); }

TEST (VbrTag, InfoWithEncoderExtension)
{
    const TagResult r = readTag (tagFrame (l3Header128(), {}));
    EXPECT_EQ (r.result, 1);
    EXPECT_EQ (r.frames, 100u);
    EXPECT_EQ (r.delay, 576 + 529);
    EXPECT_EQ (r.padding, 1000 - 529);
}

TEST (VbrTag, XingWithoutExtension)
{
    TagSpec t;
    t.magic = "Xing";
    t.flags = 0x01;
    t.frames = 4242;
    t.extension = false;
    const TagResult r = readTag (tagFrame (l3Header128(), t));
    EXPECT_EQ (r.result, 1);
    EXPECT_EQ (r.frames, 4242u);
    EXPECT_EQ (r.delay, 0);
    EXPECT_EQ (r.padding, 0);
}

TEST (VbrTag, SmallPaddingFieldGivesNegativePadding)
{
    TagSpec t;
    t.paddingField = 100;
    EXPECT_EQ (readTag (tagFrame (l3Header128(), t)).padding, 100 - 529);
}

TEST (VbrTag, WithoutFrameCount)
{
    TagSpec t;
    t.flags = 0x0E;
    EXPECT_EQ (readTag (tagFrame (l3Header128(), t)).result, -1);
}

TEST (VbrTag, OtherMagicIsNoTag)
{
    TagSpec t;
    t.magic = "Xinf";
    EXPECT_EQ (readTag (tagFrame (l3Header128(), t)).result, 0);
}

TEST (VbrTag, AfterCrcAndAtLowerRates)
{
    Bytes crc = l3Header128();
    crc[1] &= 0xFE; // protection bit 0: a CRC follows the header
    EXPECT_EQ (readTag (tagFrame (crc, {})).delay, 1105);

    const Bytes mpeg2Mono = header (2, 3, 8, 0, false, 3); // 64 kbps, 22050 Hz
    EXPECT_EQ (readTag (tagFrame (mpeg2Mono, {})).frames, 100u);
    const Bytes mpeg25Stereo = header (0, 3, 8, 2, false, 0); // 64 kbps, 8000 Hz
    EXPECT_EQ (readTag (tagFrame (mpeg25Stereo, {})).frames, 100u);
}

// Every length of a tag frame, from nothing to whole: the reader stays inside the bytes it
// is given and only reports the tag once everything it needs is there.
TEST (VbrTag, ShortFramesAreReadWithinBounds)
{
    for (const char* magic : { "Info", "Xing" })
    {
        for (uint32_t flags : { 0x00u, 0x01u, 0x0Fu })
        {
            TagSpec t;
            t.magic = magic;
            t.flags = flags;
            const Bytes frame = tagFrame (l3Header128(), t);
            const int whole = readTag (frame).result;
            for (int n = 0; n <= int (frame.size()); ++n)
            {
                const TagResult r = readTag (frame, n);
                EXPECT_TRUE (r.result == 0 || r.result == whole) << magic << " " << flags << " " << n;
            }
        }
    }
}

// ---- The tag in the decoding loop ----------------------------------------------------

Bytes taggedStream (const TagSpec& t, int audioFrames)
{
    return concat ({ tagFrame (l3Header128(), t), repeat (zeroFrame (l3Header128()), audioFrames) });
}

TEST (VbrTagDecode, DelayAndPaddingTrimTheOutput)
{
    // 100 frames of 2304 values; 1105 x 2 dropped at the start, 471 x 2 at the end.
    const Decoded d = decode (taggedStream ({}, 100));
    EXPECT_EQ (d.status, mp3StatusOk);
    EXPECT_EQ (d.info.sampleCount, 227248u);
    EXPECT_EQ (d.samples.size(), 227248u);
}

TEST (VbrTagDecode, TagWithoutCountIsSkippedWithoutTrimming)
{
    TagSpec t;
    t.flags = 0x06;
    const Decoded d = decode (taggedStream (t, 10));
    EXPECT_EQ (d.status, mp3StatusOk);
    EXPECT_EQ (d.info.sampleCount, 10u * 2304);
}

TEST (VbrTagDecode, ZeroFramesMeansNoAudio)
{
    TagSpec t;
    t.frames = 0;
    t.extension = false;
    const Decoded d = decode (taggedStream (t, 10));
    EXPECT_EQ (d.status, mp3StatusOk);
    EXPECT_EQ (d.info.samples, nullptr);
    EXPECT_EQ (d.info.sampleCount, 0u);
}

// A tag's frame count only caps the output: a count far beyond the data (up to the 32-bit
// limit, or one whose 32-bit product with 2304 wraps to a small number) neither reserves
// memory for it nor cuts the real audio short.
TEST (VbrTagDecode, FrameCountBeyondTheDataIsNotTrusted)
{
    for (uint32_t frames : { 1000u, 1864136u, 0x7FFFFFFFu, 0xFFFFFFFFu })
    {
        TagSpec t;
        t.frames = frames;
        const Decoded d = decode (taggedStream (t, 20));
        EXPECT_EQ (d.status, mp3StatusOk) << frames;
        EXPECT_EQ (d.info.sampleCount, 20u * 2304 - 1105 * 2) << frames;
    }
}

TEST (VbrTagDecode, TinyTagFrameAtTheEndOfTheData)
{
    // MPEG-2 layer III, 8 kbps, 24000 Hz, mono: a 24-byte frame, all the data there is.
    // Its tag would need bytes beyond the frame.
    const Bytes h = header (2, 3, 1, 1, false, 3);
    Bytes f = zeroFrame (h);
    ASSERT_EQ (f.size(), 24u);
    const Bytes tag = concat ({ text ("Xing"), be32 (0x0F) });
    std::copy (tag.begin(), tag.end(), f.begin() + 13);
    uint32_t frames = 0;
    int delay = 0, padding = 0;
    EXPECT_EQ (mp3ReadVbrTag (f.data(), int (f.size()), &frames, &delay, &padding), 0);
    const Decoded d = decode (f);
    EXPECT_EQ (d.status, mp3StatusOk);
}

} // namespace
