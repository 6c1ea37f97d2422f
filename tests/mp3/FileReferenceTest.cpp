// Whole files against mpg123 (recorded by tools/make_file_references.py): CRC-protected
// LAME files come out gapless and sample for sample, and whatever follows the last frame
// of a stream, that frame is kept.

#include <gtest/gtest.h>

#include <sstream>

#include "mp3/FileTestUtil.h"
#include "mp3/FixtureTable.h"
#include "mp3/FrameReference.h"

using namespace filetest;

namespace
{

// ---- CRC-protected LAME files --------------------------------------------------------

class CrcGaplessTest : public ::testing::TestWithParam<const char*>
{
};

// The lengths are checked against mpg123 and the encoder's input with the other fixtures
// (file_expected.tsv); here every sample is.
TEST_P (CrcGaplessTest, SamplesMatchMpg123)
{
    const std::string name = GetParam();
    const Decoded d = decode (readFixture (name + ".mp3"));
    ASSERT_EQ (d.status, mp3StatusOk);
    zun_test::FrameReference ref;
    ASSERT_TRUE (zun_test::loadFrameReference (fixturePath (name + ".ref"), ref));
    ASSERT_EQ (ref.channels, d.info.channels);
    ASSERT_EQ (d.samples.size(), ref.mpg123.size());
    int worst = 0;
    for (size_t i = 0; i < ref.mpg123.size(); ++i)
        worst = std::max (worst, std::abs (int (d.samples[i]) - int (ref.mpg123[i])));
    EXPECT_LE (worst, 1);
}

INSTANTIATE_TEST_SUITE_P (Fixtures, CrcGaplessTest,
                          ::testing::Values ("file_l3_crc_cbr_44100", "file_l3_crc_vbr_44100",
                                             "file_l3_crc_cbr_22050", "file_l3_crc_vbr_22050"),
                          [] (const auto& tp)
                          { return std::string (tp.param).substr (8); });

// A tag moved 2 bytes on (after the CRC, as the side information's end suggests) is found
// as well as LAME's placement; the decoded audio is the same.
TEST (CrcGapless, TagAfterTheCrcIsFoundToo)
{
    const Bytes lame = readFixture ("file_l3_crc_cbr_44100.mp3");
    ASSERT_TRUE (mp3HeaderHasCrc (lame.data()));
    const int tagFrame = mp3FrameLength (lame.data(), 0) + mp3HeaderPadding (lame.data());
    const size_t sideInfoEnd = 4 + 2 + 32;
    ASSERT_EQ (std::string (lame.begin() + long (sideInfoEnd) - 2, lame.begin() + long (sideInfoEnd) + 2), "Info");
    Bytes moved = lame;
    // Shift the tag's bytes 2 on within the frame; the last 2 bytes of the frame are zero.
    std::copy_backward (lame.begin() + long (sideInfoEnd) - 2, lame.begin() + tagFrame - 2, moved.begin() + tagFrame);
    moved[sideInfoEnd - 2] = moved[sideInfoEnd - 1] = 0;

    uint32_t frames[2] = {};
    int delay[2] = {};
    int padding[2] = {};
    EXPECT_EQ (mp3ReadVbrTag (lame.data(), tagFrame, &frames[0], &delay[0], &padding[0]), 1);
    EXPECT_EQ (mp3ReadVbrTag (moved.data(), tagFrame, &frames[1], &delay[1], &padding[1]), 1);
    EXPECT_EQ (frames[0], frames[1]);
    EXPECT_EQ (delay[0], delay[1]);
    EXPECT_EQ (padding[0], padding[1]);
    EXPECT_EQ (decode (moved).samples, decode (lame).samples);
}

// ---- Trailing data after the last frame ----------------------------------------------

struct TrailingCase
{
    std::string base;
    std::string tail;
    long mpg123Frames = 0;
};

inline void PrintTo (const TrailingCase& c, std::ostream* os) { *os << c.base << " + " << c.tail; }

std::vector<TrailingCase> loadTrailing()
{
    return zun_test::loadFixtureTable<TrailingCase> (fixturePath ("file_trailing.tsv"), [] (std::istringstream& fields, TrailingCase& c)
                                                     { return static_cast<bool> (fields >> c.base >> c.tail >> c.mpg123Frames); });
}

size_t frameAt (const Bytes& b, size_t pos)
{
    return size_t (mp3FrameLength (b.data() + pos, 0) + mp3HeaderPadding (b.data() + pos));
}

// The same bytes make_file_references.py gave mpg123.
Bytes withTail (const Bytes& base, const std::string& tail)
{
    if (tail == "zeros_2")
        return concat ({ base, filled (2, 0) });
    if (tail == "zeros_100")
        return concat ({ base, filled (100, 0) });
    if (tail == "text")
        return concat ({ base, text ("Recorded live, 2026.\n") });
    const size_t second = frameAt (base, 0);
    if (tail == "half_frame")
        return concat ({ base, Bytes (base.begin() + long (second), base.begin() + long (second + frameAt (base, second) / 2)) });
    if (tail == "frame_48000")
    {
        const Bytes other = readFixture ("file_l3_48000.mp3");
        const size_t start = frameAt (other, 0);
        return concat ({ base, Bytes (other.begin() + long (start), other.begin() + long (start + frameAt (other, start))) });
    }
    ADD_FAILURE() << "unknown tail " << tail;
    return base;
}

class TrailingDataTest : public ::testing::TestWithParam<TrailingCase>
{
};

TEST_P (TrailingDataTest, KeepsTheLastFrame)
{
    const TrailingCase& c = GetParam();
    const Bytes base = readFixture (c.base);
    ASSERT_FALSE (base.empty());
    const Decoded alone = decode (base);
    const Decoded d = decode (withTail (base, c.tail));
    // Another stream's frame is a format change; anything else is no audio.
    EXPECT_EQ (d.status, c.tail == "frame_48000" ? mp3StatusFormatChanged : mp3StatusOk);
    ASSERT_GT (d.info.channels, 0);
    EXPECT_EQ (long (d.info.sampleCount / size_t (d.info.channels)), c.mpg123Frames);
    EXPECT_EQ (d.samples, alone.samples);
}

INSTANTIATE_TEST_SUITE_P (Table, TrailingDataTest, ::testing::ValuesIn (loadTrailing()),
                          [] (const auto& tp)
                          {
                              const std::string& b = tp.param.base;
                              std::string n = b.substr (b.find ('_') + 1) + "_" + tp.param.tail;
                              for (char& ch : n)
                                  if (! isalnum (static_cast<unsigned char> (ch)))
                                      ch = '_';
                              return n;
                          });

// A missing or unreadable table would leave the suite above without cases.
TEST (TrailingData, TableIsRead)
{
    EXPECT_FALSE (loadTrailing().empty());
}

} // namespace
