// Whole-buffer decoding: gapless lengths, frame counts, truncation, format changes, limits.

#include <gtest/gtest.h>

#include <sstream>

#include "mp3/FileTestUtil.h"
#include "mp3/FixtureTable.h"

using namespace filetest;

namespace
{

// One row of fixtures/file_expected.tsv, written by tools/make_file_fixtures.sh.
struct Expected
{
    std::string name;
    int hz = 0;
    int channels = 0;
    int layer = 0;
    long inputFrames = -1; // frames per channel fed to the encoder; -1 when not known
    long mpg123Frames = 0; // frames per channel mpg123 decodes (gapless-aware)
};

inline void PrintTo (const Expected& e, std::ostream* os) { *os << e.name; }

std::vector<Expected> loadExpected()
{
    return zun_test::loadFixtureTable<Expected> (fixturePath ("file_expected.tsv"), [] (std::istringstream& fields, Expected& e)
                                                 {
        std::string input;
        fields >> e.name >> e.hz >> e.channels >> e.layer >> input >> e.mpg123Frames;
        e.inputFrames = input == "-" ? -1 : std::stol (input);
        return true; });
}

// Frames in a stream without tags, walked header by header.
int countFrames (const Bytes& b)
{
    int frames = 0;
    size_t pos = 0;
    while (pos + 4 <= b.size() && mp3HeaderValid (b.data() + pos))
    {
        pos += size_t (mp3FrameLength (b.data() + pos, 0) + mp3HeaderPadding (b.data() + pos));
        ++frames;
    }
    return pos == b.size() ? frames : -1;
}

class FixtureLengthTest : public ::testing::TestWithParam<Expected>
{
};

TEST_P (FixtureLengthTest, MatchesReference)
{
    const Expected& e = GetParam();
    const Bytes bytes = readFixture (e.name);
    ASSERT_FALSE (bytes.empty()) << e.name;
    const Decoded d = decode (bytes);
    ASSERT_EQ (d.status, mp3StatusOk);
    EXPECT_EQ (d.info.hz, e.hz);
    EXPECT_EQ (d.info.channels, e.channels);
    EXPECT_EQ (d.info.layer, e.layer);
    EXPECT_GT (d.info.avgBitrateKbps, 0);
    ASSERT_EQ (d.info.sampleCount % size_t (e.channels), 0u);
    const long frames = long (d.info.sampleCount / size_t (e.channels));
    EXPECT_EQ (frames, e.mpg123Frames);
    if (e.inputFrames >= 0)
    {
        EXPECT_EQ (frames, e.inputFrames); // gapless: exactly the encoder's input
    }
    if (e.layer != 3)
    {
        EXPECT_EQ (frames, long (countFrames (bytes)) * (e.layer == 1 ? 384 : 1152));
    }
}

INSTANTIATE_TEST_SUITE_P (Fixtures, FixtureLengthTest, ::testing::ValuesIn (loadExpected()),
                          [] (const auto& tp)
                          {
                              std::string n = tp.param.name;
                              for (char& c : n)
                                  if (! isalnum (static_cast<unsigned char> (c)))
                                      c = '_';
                              return n;
                          });

TEST (FixtureLength, AllNineRatesAreCovered)
{
    std::vector<int> rates;
    for (const Expected& e : loadExpected())
        if (e.layer == 3 && e.inputFrames >= 0)
            rates.push_back (e.hz);
    for (int hz : { 8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000 })
        EXPECT_NE (std::find (rates.begin(), rates.end(), hz), rates.end()) << hz;
}

TEST (DecodeBuffer, CbrBitrateIsReported)
{
    EXPECT_EQ (decode (readFixture ("file_l3_44100.mp3")).info.avgBitrateKbps, 64);
    EXPECT_EQ (decode (readFixture ("file_l2_48000.mp2")).info.avgBitrateKbps, 64);
    EXPECT_EQ (decode (readFixture ("file_l1_48000.mp1")).info.avgBitrateKbps, 128);
}

TEST (DecodeBuffer, EarlierDecoderStateDoesNotLeakIn)
{
    const Bytes a = readFixture ("file_l3_44100.mp3");
    const Bytes b = readFixture ("file_l3_vbr_44100.mp3");
    Mp3Decoder decoder {};
    Mp3FileInfo info;
    ASSERT_EQ (mp3DecodeBuffer (&decoder, a.data(), a.size(), &info), mp3StatusOk);
    std::free (info.samples);
    info = {};
    ASSERT_EQ (mp3DecodeBuffer (&decoder, b.data(), b.size(), &info), mp3StatusOk);
    const Decoded again = take (mp3StatusOk, info);
    EXPECT_EQ (again.samples, decode (b).samples);
}

// Cutting a file at every byte never crashes, and what comes out is always a prefix of
// the whole file's decoding.
struct CutCase
{
    const char* file;
    size_t cutsUpTo; // 0: every byte of the file
};

inline void PrintTo (const CutCase& c, std::ostream* os) { *os << c.file; }

class TruncationTest : public ::testing::TestWithParam<CutCase>
{
};

TEST_P (TruncationTest, EveryCutDecodesToAPrefix)
{
    const Bytes whole = readFixture (GetParam().file);
    ASSERT_FALSE (whole.empty());
    const Decoded full = decode (whole);
    ASSERT_EQ (full.status, mp3StatusOk);
    const size_t lastCut = GetParam().cutsUpTo == 0 ? whole.size() : GetParam().cutsUpTo;
    size_t longest = 0;
    for (size_t cut = 0; cut <= lastCut; ++cut)
    {
        const Decoded part = decode (Bytes (whole.begin(), whole.begin() + long (cut)));
        ASSERT_EQ (part.status, mp3StatusOk) << cut;
        ASSERT_LE (part.samples.size(), full.samples.size()) << cut;
        ASSERT_TRUE (std::equal (part.samples.begin(), part.samples.end(), full.samples.begin())) << cut;
        longest = std::max (longest, part.samples.size());
    }
    if (lastCut == whole.size())
        EXPECT_EQ (longest, full.samples.size());
    else
        EXPECT_GT (longest, 0u);
}

INSTANTIATE_TEST_SUITE_P (Fixtures, TruncationTest,
                          ::testing::Values (CutCase { "file_l3_20frames.mp3", 0 }, CutCase { "file_l2_48000.mp2", 0 },
                                             CutCase { "file_l1_48000.mp1", 0 },
                                             // With a LAME tag: the tag frame and the first frames.
                                             CutCase { "file_l3_44100.mp3", 1300 }),
                          [] (const auto& tp)
                          {
                              std::string n = tp.param.file;
                              return n.substr (0, n.find ('.'));
                          });

// ---- Format changes ---------------------------------------------------------------------

struct ChangeCase
{
    const char* name;
    const char* first;
    const char* second;
    int firstCopies; // the first stream must outlast the scanner's 10-frame confirmation
};

inline void PrintTo (const ChangeCase& c, std::ostream* os) { *os << c.name; }

class FormatChangeTest : public ::testing::TestWithParam<ChangeCase>
{
};

TEST_P (FormatChangeTest, StopsWithTheSamplesSoFar)
{
    const ChangeCase& c = GetParam();
    Bytes first;
    for (int i = 0; i < c.firstCopies; ++i)
        first = concat ({ first, readFixture (c.first) });
    const Decoded alone = decode (first);
    const Decoded both = decode (concat ({ first, readFixture (c.second) }));
    EXPECT_EQ (both.status, mp3StatusFormatChanged);
    EXPECT_EQ (both.info.hz, alone.info.hz);
    EXPECT_EQ (both.info.channels, alone.info.channels);
    EXPECT_EQ (both.info.layer, alone.info.layer);
    // Every frame of the first stream is kept, its last one included.
    ASSERT_EQ (both.samples.size(), alone.samples.size());
    EXPECT_TRUE (std::equal (both.samples.begin(), both.samples.end(), alone.samples.begin()));
}

INSTANTIATE_TEST_SUITE_P (
    Cases, FormatChangeTest,
    ::testing::Values (ChangeCase { "rate_44100_to_48000", "file_l3_44100.mp3", "file_l3_48000.mp3", 1 },
                       ChangeCase { "layer_2_to_3", "file_l2_48000.mp2", "file_l3_48000.mp3", 2 },
                       ChangeCase { "layer_1_to_2", "file_l1_48000.mp1", "file_l2_48000.mp2", 1 },
                       ChangeCase { "stereo_to_mono", "file_l3_22050.mp3", "file_l3_mono_22050.mp3", 1 }),
    [] (const auto& tp)
    { return std::string (tp.param.name); });

// ---- Arguments and limits -------------------------------------------------------------

TEST (DecodeBuffer, MissingArguments)
{
    const Bytes b = readFixture ("file_l3_44100.mp3");
    Mp3Decoder decoder {};
    Mp3FileInfo info;
    info.hz = 1234; // must stay untouched
    EXPECT_EQ (mp3DecodeBuffer (nullptr, b.data(), b.size(), &info), mp3StatusBadArgument);
    EXPECT_EQ (mp3DecodeBuffer (&decoder, nullptr, b.size(), &info), mp3StatusBadArgument);
    EXPECT_EQ (mp3DecodeBuffer (&decoder, b.data(), SIZE_MAX, &info), mp3StatusBadArgument);
    EXPECT_EQ (info.hz, 1234);
    EXPECT_EQ (mp3DecodeBuffer (&decoder, b.data(), b.size(), nullptr), mp3StatusBadArgument);
}

TEST (DecodeBuffer, EmptyAndFramelessBuffers)
{
    for (const Bytes& b : { Bytes {}, filled (1, 0xFF), filled (5000, 0), filled (5000, 0xFF) })
    {
        const Decoded d = decode (b);
        EXPECT_EQ (d.status, mp3StatusOk);
        EXPECT_EQ (d.info.samples, nullptr);
        EXPECT_EQ (d.info.sampleCount, 0u);
        EXPECT_EQ (d.info.hz, 0);
    }
}

// A result is handed in empty. One that still holds samples is refused untouched, by every
// call that fills a result, so a reused result neither leaks its block nor loses it.
TEST (DecodeBuffer, AResultStillHoldingSamplesIsRefused)
{
    const Bytes b = readFixture ("file_l2_48000.mp2");
    Mp3Decoder decoder {};
    Mp3FileInfo info;
    ASSERT_EQ (mp3DecodeBuffer (&decoder, b.data(), b.size(), &info), mp3StatusOk);
    ASSERT_NE (info.samples, nullptr);
    const Mp3FileInfo held = info;

    EXPECT_EQ (mp3DecodeBuffer (&decoder, b.data(), b.size(), &info), mp3StatusBadArgument);
    const std::string path = fixturePath ("file_l2_48000.mp2");
    EXPECT_EQ (mp3DecodeFile (&decoder, path.c_str(), &info), mp3StatusBadArgument);
    EXPECT_EQ (info.samples, held.samples);
    EXPECT_EQ (info.sampleCount, held.sampleCount);
    EXPECT_EQ (info.hz, held.hz);

    // Freed and reset, the same record takes the next result.
    std::free (info.samples);
    info = {};
    const Decoded again = take (mp3DecodeFile (&decoder, path.c_str(), &info), info);
    EXPECT_EQ (again.status, mp3StatusOk);
    EXPECT_EQ (again.samples, decode (b).samples);
}

// A buffer of 2 GiB or more would wrap the scanner's int offsets and move the data pointer
// in front of the buffer; it is refused before a byte is read (the size given here is a
// lie about a small buffer, so any read past it would show under ASan).
TEST (DecodeBuffer, TwoGigabytesAndMoreAreRefused)
{
    const Bytes b = readFixture ("file_l3_44100.mp3");
    for (uint64_t size : { uint64_t (1) << 31, (uint64_t (1) << 32) + b.size(), (uint64_t (1) << 32) - 1 })
    {
        Mp3Decoder decoder {};
        Mp3FileInfo info;
        EXPECT_EQ (mp3DecodeBuffer (&decoder, b.data(), size_t (size), &info), mp3StatusBadArgument) << size;
        EXPECT_EQ (info.samples, nullptr);
        EXPECT_EQ (info.sampleCount, 0u);
    }
}

// Results longer than an int-indexed audio buffer can hold are refused: shown here with a
// small limit standing in for the real one.
TEST (DecodeBuffer, LengthLimitStopsDecoding)
{
    const Bytes b = readFixture ("file_l2_48000.mp2"); // 8 frames of 1152
    Mp3Decoder decoder {};
    Mp3FileInfo info;
    EXPECT_EQ (mp3detail::decodeBufferLimited (&decoder, b.data(), b.size(), &info, 8 * 1152), mp3StatusOk);
    EXPECT_EQ (info.sampleCount, 8u * 1152 * 2);
    std::free (info.samples);
    info = {};
    const Mp3Status status = mp3detail::decodeBufferLimited (&decoder, b.data(), b.size(), &info, 8 * 1152 - 1);
    const Decoded d = take (status, info);
    EXPECT_EQ (d.status, mp3StatusOutOfMemory);
    EXPECT_EQ (d.samples.size(), 7u * 1152 * 2);
}

} // namespace
