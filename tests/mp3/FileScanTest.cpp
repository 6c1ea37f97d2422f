// Stream scanning: finding the first frame and confirming it by the frames that follow.

#include <gtest/gtest.h>

#include "mp3/FileTestUtil.h"

using namespace filetest;

namespace
{

struct Found
{
    int offset;
    int frameBytes;
    int freeFormatBytes;
};

Found find (const Bytes& b, int freeFormat = 0)
{
    Found f {};
    f.freeFormatBytes = freeFormat;
    // An exactly sized heap copy, so reading past the end shows under ASan.
    std::unique_ptr<uint8_t[]> copy (new uint8_t[b.size() + 1]);
    if (! b.empty())
        std::memcpy (copy.get(), b.data(), b.size());
    f.offset = mp3FindFrame (copy.get(), int (b.size()), &f.freeFormatBytes, &f.frameBytes);
    return f;
}

const Bytes l3 = zeroFrame (l3Header128()); // 417 bytes
const Bytes l3p = zeroFrame (l3Header128 (true)); // 418 bytes
// Same layer and version at 48000 Hz: not compatible with l3.
const Bytes l3At48k = zeroFrame (header (3, 3, 9, 1, false, 1));

struct ScanCase
{
    const char* name;
    Bytes data;
    int offset; // -1: none found (offset == size)
    int frameBytes;
};

inline void PrintTo (const ScanCase& c, std::ostream* os) { *os << c.name; }

class FindFrameTest : public ::testing::TestWithParam<ScanCase>
{
};

TEST_P (FindFrameTest, Finds)
{
    const ScanCase& c = GetParam();
    const Found f = find (c.data);
    if (c.offset < 0)
    {
        EXPECT_EQ (f.offset, int (c.data.size()));
        EXPECT_EQ (f.frameBytes, 0);
    }
    else
    {
        EXPECT_EQ (f.offset, c.offset);
        EXPECT_EQ (f.frameBytes, c.frameBytes);
    }
}

INSTANTIATE_TEST_SUITE_P (
    Cases, FindFrameTest,
    ::testing::Values (
        ScanCase { "stream", repeat (l3, 12), 0, 417 },
        ScanCase { "padded_first_frame", concat ({ l3p, repeat (l3, 3) }), 0, 418 },
        ScanCase { "garbage_prefix", concat ({ { 1, 2, 3, 0xFF, 0xFB }, repeat (l3, 5) }), 5, 417 },
        // A header followed by exactly one compatible header and then the end of the data.
        ScanCase { "one_successor_header", concat ({ l3, Bytes (l3.begin(), l3.begin() + 4) }), 0, 417 },
        // A lone header whose successor is incompatible is no stream.
        ScanCase { "incompatible_successor", concat ({ l3, Bytes (l3At48k.begin(), l3At48k.begin() + 4) }), -1, 0 },
        // The first header of a pair is compared with every later one, not only the next.
        ScanCase { "drift_after_two", concat ({ l3, l3, l3At48k, l3 }), -1, 0 },
        ScanCase { "exactly_one_frame", l3, 0, 417 },
        ScanCase { "one_frame_and_a_byte", concat ({ l3, { 0 } }), -1, 0 },
        ScanCase { "truncated_frame", Bytes (l3.begin(), l3.end() - 1), -1, 0 },
        ScanCase { "empty", {}, -1, 0 },
        ScanCase { "header_only", Bytes (l3.begin(), l3.begin() + 4), -1, 0 },
        ScanCase { "no_sync", filled (3000, 0xFE), -1, 0 },
        // ID3v2 whose size bytes are not sync-safe: the scan looks inside it.
        ScanCase { "inside_bad_id3", concat ({ text ("ID3"), { 3, 0, 0, 0, 0, 0x80, 0 }, repeat (l3, 4) }), 10, 417 }),
    [] (const auto& tp)
    { return std::string (tp.param.name); });

TEST (FindFrame, DriftingStreamIsRejectedWhereItDrifts)
{
    // Two frames and then a different rate: the first frame is not confirmed because the
    // third header is incompatible with it, but the 48 kHz frame after it starts a stream.
    const Bytes b = concat ({ l3, l3, l3At48k, l3At48k });
    const Found f = find (b);
    EXPECT_EQ (f.offset, 2 * 417);
}

TEST (FindFrame, FramesMatchCountsAgainstTheFirstHeader)
{
    const Bytes ok = repeat (l3, 11);
    EXPECT_TRUE (mp3FramesMatch (ok.data(), int (ok.size()), 0));
    const Bytes lone = concat ({ l3, { 0, 0, 0 } });
    EXPECT_FALSE (mp3FramesMatch (lone.data(), int (lone.size()), 0));
    const Bytes wrong = concat ({ l3, l3At48k });
    EXPECT_FALSE (mp3FramesMatch (wrong.data(), int (wrong.size()), 0));
    // Ten confirmations suffice: garbage after the eleventh frame does not matter.
    const Bytes tenPlusGarbage = concat ({ repeat (l3, 11), filled (10, 0x11) });
    EXPECT_TRUE (mp3FramesMatch (tenPlusGarbage.data(), int (tenPlusGarbage.size()), 0));
}

// ---- Free format -------------------------------------------------------------------

// MPEG-1 layer III free-format header at 44100 Hz, stereo.
Bytes freeHeader (bool padding = false) { return header (3, 3, 0, 0, padding, 0); }

Bytes freeStream (int frameBytes, int count)
{
    return repeat (zeroFrame (freeHeader(), frameBytes), count);
}

TEST (FindFrameFreeFormat, FindsFrameLength)
{
    const Found f = find (freeStream (600, 12));
    EXPECT_EQ (f.offset, 0);
    EXPECT_EQ (f.frameBytes, 600);
    EXPECT_EQ (f.freeFormatBytes, 600);
}

TEST (FindFrameFreeFormat, PaddedFirstFrame)
{
    const Bytes b = concat ({ zeroFrame (freeHeader (true), 600), freeStream (600, 10) });
    const Found f = find (b);
    EXPECT_EQ (f.offset, 0);
    EXPECT_EQ (f.frameBytes, 601);
    EXPECT_EQ (f.freeFormatBytes, 600);
}

TEST (FindFrameFreeFormat, LongFramesAreNotFound)
{
    // The search looks for the next header only up to 2304 bytes on.
    EXPECT_EQ (find (freeStream (2303, 6)).frameBytes, 2303);
    EXPECT_EQ (find (freeStream (2304, 6)).frameBytes, 0);
}

TEST (FindFrameFreeFormat, TinyFramesAreNotTaken)
{
    // Back-to-back free-format headers would be 4-byte "frames" and put the size estimate
    // at about a thousand times the data. Frames that cannot even hold their side
    // information are not taken; the search then settles on a longer multiple at most.
    for (int len : { 4, 5, 8, 20, 35 })
    {
        const Bytes b = freeStream (len, 400);
        const Found f = find (b);
        EXPECT_TRUE (f.frameBytes == 0 || f.frameBytes >= 36) << len << ": " << f.frameBytes;
        const Decoded d = decode (b);
        EXPECT_EQ (d.status, mp3StatusOk);
        EXPECT_LE (d.info.sampleCount, (b.size() / 36 + 1) * 2304) << len;
    }
    // 36 bytes (header + 32 bytes of stereo side information) is the smallest real frame.
    EXPECT_EQ (find (freeStream (36, 12)).frameBytes, 36);
    EXPECT_EQ (find (freeStream (35, 12)).frameBytes, 70);
}

TEST (FindFrameFreeFormat, StaleSizeIsForgottenOnRejection)
{
    // A free-format size left over from an earlier stream that does not fit is reset.
    const Bytes b = filled (50, 0);
    Found f = find (b, 321);
    EXPECT_EQ (f.frameBytes, 0);
    EXPECT_EQ (f.freeFormatBytes, 321); // untouched: no header was looked at
    const Bytes junk = concat ({ freeHeader(), filled (10, 0) });
    f = find (junk, 321);
    EXPECT_EQ (f.freeFormatBytes, 0);
}

} // namespace
