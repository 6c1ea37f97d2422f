// Decodes every frame fixture frame by frame and compares the 16-bit output with two
// independent decoders' output (mpg123 and ffmpeg, recorded by make_frame_fixtures.py):
// within 1 LSB RMS and 4 LSB at most, outside clipped samples.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "mp3/Mp3Decoder.h"
#include "mp3/FixtureTable.h"
#include "mp3/FrameReference.h"
#include "mp3/FrameTestUtil.h"

namespace
{

const std::string fixtureDir = ZUN_MP3_FIXTURES;

// One row of frame_fixtures.tsv: a test name, the stream file to decode, and the layer and channel
// count the decoder must report for it.
struct FixtureRow
{
    std::string name;
    std::string file;
    int layer = 0;
    int channels = 0;
};

// Rows with fewer than four tab-separated fields are dropped. A non-numeric layer or channel field
// becomes 0 through atoi, so the ASSERT_EQ checks against the decoded values then fail rather than
// pass silently.
std::vector<FixtureRow> loadRows()
{
    return zun_test::loadFixtureTable<FixtureRow> (fixtureDir + "/frame_fixtures.tsv", [] (std::istringstream& fields, FixtureRow& row)
                                                   {
        std::string layer;
        std::string channels;
        if (! (std::getline (fields, row.name, '\t') && std::getline (fields, row.file, '\t')
               && std::getline (fields, layer, '\t') && std::getline (fields, channels, '\t')))
            return false;
        row.layer = std::atoi (layer.c_str());
        row.channels = std::atoi (channels.c_str());
        return true; });
}

// The values are interleaved across channels. The channels, layer and samplesPerFrame fields hold
// what the last decoded frame reported, so a stream that changes format mid-way is judged by its
// final frame.
struct Decoded
{
    std::vector<int16_t> pcm;
    int channels = 0;
    int layer = 0;
    int samplesPerFrame = 0;
};

Decoded decodeAll (const std::vector<uint8_t>& data)
{
    Decoded out;
    zun_test::forEachDecodedFrame (data, [&out] (const int16_t* pcm, int n, const Mp3FrameInfo& info)
                                   {
        out.channels = info.channels;
        out.layer = info.layer;
        out.samplesPerFrame = n;
        // Here n counts samples per channel, so each frame appends n times channels values.
        out.pcm.insert (out.pcm.end(), pcm, pcm + n * info.channels); });
    return out;
}

struct Deviation
{
    double rms = 0.0;
    int max = 0;
    size_t compared = 0;
};

// ours[oursStart + i] against ref[i].
Deviation deviation (const std::vector<int16_t>& ours, long oursStart, const std::vector<int16_t>& ref)
{
    // Positions that fall outside our output and reference values pinned at the 16-bit limits are
    // skipped. The RMS and maximum cover only the compared values, and compared says how many
    // those were.
    Deviation d;
    double sum = 0.0;
    for (size_t i = 0; i < ref.size(); ++i)
    {
        const long j = oursStart + static_cast<long> (i);
        if (j < 0 || j >= static_cast<long> (ours.size()))
            continue;
        if (ref[i] == 32767 || ref[i] == -32768)
            continue; // clipped in the reference
        const int e = std::abs (int (ours[static_cast<size_t> (j)]) - int (ref[i]));
        sum += double (e) * e;
        if (e > d.max)
            d.max = e;
        ++d.compared;
    }
    // An offset with no overlap gives an RMS of 0 here, which is why the caller also checks
    // compared.
    d.rms = d.compared ? std::sqrt (sum / double (d.compared)) : 0.0;
    return d;
}

class FrameAccuracy : public ::testing::TestWithParam<FixtureRow>
{
};

TEST_P (FrameAccuracy, MatchesIndependentDecoders)
{
    const FixtureRow& row = GetParam();
    const std::vector<uint8_t> stream = zun_test::readBinary (fixtureDir + "/" + row.file);
    ASSERT_FALSE (stream.empty()) << row.file;
    zun_test::FrameReference ref;
    ASSERT_TRUE (zun_test::loadFrameReference (fixtureDir + "/frame_" + row.name + ".ref", ref)) << row.name;

    const Decoded ours = decodeAll (stream);
    ASSERT_EQ (ours.channels, row.channels);
    ASSERT_EQ (ours.layer, row.layer);
    ASSERT_EQ (ref.channels, row.channels);

    // The references drop a leading encoder tag frame that this decoder plays as one
    // frame of silence: find the whole-frame offset that lines the outputs up.
    const long frameValues = static_cast<long> (ours.samplesPerFrame) * ours.channels;
    long bestStart = 0;
    double bestRms = 1e300;
    // Tries shifts of up to two whole frames either way. For stereo layer III at 1152 samples,
    // frameValues is 2304, so k = 1 lines our second frame up with the first reference frame.
    for (long k = -2; k <= 2; ++k)
    {
        const Deviation d = deviation (ours.pcm, k * frameValues, ref.mpg123);
        // A shift only counts when it overlaps more than half the reference. This stops a barely
        // overlapping shift from winning on a few values. If no shift qualifies, the offset stays
        // 0.
        if (d.compared > ref.mpg123.size() / 2 && d.rms < bestRms)
        {
            bestRms = d.rms;
            bestStart = k * frameValues;
        }
    }

    const Deviation vsMpg123 = deviation (ours.pcm, bestStart, ref.mpg123);
    // The output must cover 90 percent of the reference, less a slack of 64 values.
    EXPECT_GE (vsMpg123.compared + 64, ref.mpg123.size() * 9 / 10) << "output too short";
    EXPECT_LE (vsMpg123.rms, 1.0) << "mpg123, max " << vsMpg123.max;
    EXPECT_LE (vsMpg123.max, 4) << "mpg123, rms " << vsMpg123.rms;

    // diffStart is counted in samples per channel, so it is scaled to interleaved values. For
    // example, 529 in stereo moves the ffmpeg comparison 1058 values further.
    const long ffStart = bestStart + static_cast<long> (ref.diffStart) * ref.channels;
    const Deviation vsFfmpeg = deviation (ours.pcm, ffStart, ref.ffmpeg);
    EXPECT_GE (vsFfmpeg.compared + 64, ref.ffmpeg.size() * 9 / 10) << "output too short";
    EXPECT_LE (vsFfmpeg.rms, 1.0) << "ffmpeg, max " << vsFfmpeg.max;
    EXPECT_LE (vsFfmpeg.max, 4) << "ffmpeg, rms " << vsFfmpeg.rms;
}

// Test names come from row.name, so names in the table must be unique and usable as gtest test
// names.
INSTANTIATE_TEST_SUITE_P (Fixtures, FrameAccuracy, ::testing::ValuesIn (loadRows()),
                          [] (const ::testing::TestParamInfo<FixtureRow>& p)
                          { return p.param.name; });

TEST (FrameFixtures, AreListed)
{
    // An empty list would silently instantiate no accuracy test at all.
    EXPECT_GE (loadRows().size(), 20u);
}

} // namespace
