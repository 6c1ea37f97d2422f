/*
 * Tests which files AudioFileSource accepts: at least 8000 Hz, exactly two channels and at least
 * 20480 frames. They also cover the info line it logs, its extension rule, block reads that loop,
 * and refusal of cut, oversized or non-audio files. Source pairs decode with install the way the
 * caller does, so a rejected file leaves the previous buffer in place. A second group sends MP3
 * files, which no registered reader claims, through the program's decoder. It checks that the play
 * buffer holds the decoder's 16-bit output divided by 32767, including when the buffer has to grow
 * under mp3FrameLimit.
 */
#include <gtest/gtest.h>

#include "core/Int16Samples.h"
#include "mp3/Mp3File.h"
#include "pipeline/AudioFileSource.h"
#include "support/LogCapture.h"
#include "support/TestFiles.h"

namespace
{
struct Source : AudioFileSource
{
    // Without registered formats no reader would claim the WAV, AIFF and FLAC cases below.
    Source() { formatManager.registerBasicFormats(); }

    /** decode, then install when the file is accepted, as the main component
        does: the file's rate in Hz, or 0 when it is rejected (the previous
        buffer then stays). */
    double load (juce::File file)
    {
        auto decoded = decode (file);
        const auto rate = decoded.rate;

        if (rate > 0.0)
            install (std::move (decoded));

        return rate;
    }
};
} // namespace

// A frames value of -1 marks a fixture whose frame count the test does not check.
struct LoadCase
{
    const char* name;
    double rate;
    int channels;
    int frames;
    double expected;
};

// The boundaries are 20480 frames accepted and 20479 rejected, 8000 Hz accepted and 7999 rejected,
// and only two channels allowed (1 and 6 are refused). The same rules hold for FLAC and AIFF.
TEST (AudioFileSource, AcceptRules)
{
    TestFiles files;
    const LoadCase cases[] = {
        { "exact.wav", 44100, 2, 20480, 44100 },
        { "short.wav", 44100, 2, 20479, 0 },
        { "low.wav", 7999, 2, 30000, 0 },
        { "eight.wav", 8000, 2, 30000, 8000 },
        { "mono.wav", 48000, 1, 30000, 0 },
        { "six.wav", 48000, 6, 30000, 0 },
        { "stereo.flac", 48000, 2, 20480, 48000 },
        { "stereo.aif", 22050, 2, 20480, 22050 },
    };

    for (auto& c : cases)
    {
        // A fresh Source for each case, so a rejected file cannot see an earlier case's buffer.
        Source source;
        const auto file = files.write (c.name, c.rate, c.channels, c.frames);
        ASSERT_TRUE (file.existsAsFile()) << c.name;
        EXPECT_EQ (source.load (file), c.expected) << c.name;
        // An accepted file keeps every frame; a rejected one leaves no frames, because nothing was
        // installed before.
        EXPECT_EQ (source.getNumFrames(), c.expected > 0 ? c.frames : 0) << c.name;
    }
}

TEST (AudioFileSource, InfoLine)
{
    TestFiles files;
    Source source;
    LogCapture log;
    const auto file = files.write ("a.wav", 44100, 2, 20480);
    source.load (file);
    EXPECT_TRUE (log.contains (file.getFullPathName()));
    // The log is joined with "|" only to show its lines when the check fails.
    EXPECT_TRUE (log.contains ("\nsampleRate = 44100 chnum = 2 numSamples = 20480\n")) << log.snapshot().joinIntoString ("|");
}

TEST (AudioFileSource, ExtensionRule)
{
    // The extension is the last dot and what follows it in the file name, with its case kept. A
    // dot in a directory name does not count, and a name that is only ".mp3" still has the
    // extension ".mp3".
    const std::pair<const char*, const char*> cases[] = {
        { "/music/X.MP3", ".MP3" },
        { "/music/a.mp3.bak", ".bak" },
        { "/music/album.v2/track", "" },
        { "/music/track", "" },
        { "/music/.mp3", ".mp3" },
    };
    for (auto& [path, ext] : cases)
        EXPECT_EQ (AudioFileSource::extensionOf (path), juce::String (ext)) << path;
}

TEST (AudioFileSource, UnclaimedFilesAreRejected)
{
    TestFiles files;
    Source source;
    // The text content is not audio, so no reader claims these files whatever their names, and
    // load returns 0.
    for (auto* name : { "X.MP3", "a.mp3.bak", "dotted.dir/noext" })
    {
        auto f = files.child (name);
        f.getParentDirectory().createDirectory();
        f.replaceWithText ("not audio");
        EXPECT_FALSE (source.canRead (f)) << name;
        EXPECT_EQ (source.load (f), 0.0) << name;
    }
}

TEST (AudioFileSource, LoopsWholeBlocksAndRewinds)
{
    TestFiles files;
    Source source;
    // 16-bit so the pattern survives the round trip exactly.
    const auto file = files.write (
        "loop.wav", 48000, 2, 20500,
        [] (int ch, int i)
        { return (float) ((ch == 0 ? 1 : -1) * (i % 16000)) / 32768.0f; },
        16);
    ASSERT_EQ (source.load (file), 48000.0);

    std::vector<float> l (1024), r (1024);
    float* block[2] = { l.data(), r.data() };
    LogCapture log;

    // Twenty blocks of 1024 use 20480 of the 20500 frames with no rewind. The 21st block would
    // need frames 20480 to 21503, but only 20 are left, so the source rewinds, skips that tail and
    // reads frames 0 to 1023, leaving the position at 1024.
    for (int b = 0; b < 20; ++b)
    {
        ASSERT_TRUE (source.readNextBlock (block));
        const int first = b * 1024;
        EXPECT_EQ (l[0], (float) (first % 16000) / 32768.0f) << b;
        EXPECT_EQ (r[1023], -(float) ((first + 1023) % 16000) / 32768.0f) << b;
    }
    EXPECT_EQ (log.count ("------rewind music file!!!"), 0);

    ASSERT_TRUE (source.readNextBlock (block));
    EXPECT_EQ (log.count ("------rewind music file!!!"), 1);
    EXPECT_EQ (l[0], 0.0f);
    EXPECT_EQ (l[1023], 1023.0f / 32768.0f);
    EXPECT_EQ (source.getPlayPosition(), 1024);
}

TEST (AudioFileSource, NothingLoadedReadsNothing)
{
    Source source;
    std::vector<float> l (1024, 7.0f), r (1024, 7.0f);
    float* block[2] = { l.data(), r.data() };
    // With no buffer the read fails and leaves the caller's block as it was.
    EXPECT_FALSE (source.readNextBlock (block));
    EXPECT_EQ (l[0], 7.0f);
}

TEST (AudioFileSource, TruncatedWavLoadsNoGarbage)
{
    TestFiles files;
    Source source;
    const auto full = files.write (
        "full.wav", 44100, 2, 30000, [] (int, int)
        { return 0.5f; },
        16);
    juce::MemoryBlock bytes;
    ASSERT_TRUE (full.loadFileAsData (bytes));

    // Keep the header's length but cut the data to a third.
    auto cut = files.child ("cut.wav");
    // The header still claims 30000 frames while only about a third of the bytes are there.
    cut.replaceWithData (bytes.getData(), bytes.getSize() / 3);

    // Refused outright; a reader that zero-fills the missing part would be
    // acceptable too, stale memory never.
    const auto rate = source.load (cut);
    EXPECT_EQ (rate, 0.0);
    // If a reader accepts the file anyway, each sample must be the written 0.5 or a zero fill.
    if (rate > 0.0)
    {
        const auto* buffer = source.getBuffer();
        ASSERT_NE (buffer, nullptr);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < buffer->getNumSamples(); ++i)
                ASSERT_TRUE (buffer->getSample (ch, i) == 0.5f || buffer->getSample (ch, i) == 0.0f)
                    << "frame " << i << " holds " << buffer->getSample (ch, i);
    }
}

TEST (AudioFileSource, ImplausibleLengthsAreRefused)
{
    // A length must be above zero and fit in an int; 2^31 and 2^40 frames are both refused.
    EXPECT_FALSE (AudioFileSource::isPlausibleLength (0));
    EXPECT_FALSE (AudioFileSource::isPlausibleLength ((juce::int64) INT_MAX + 1));
    EXPECT_FALSE (AudioFileSource::isPlausibleLength ((juce::int64) 1 << 40));
    EXPECT_TRUE (AudioFileSource::isPlausibleLength (20480));
}

TEST (AudioFileSource, HugeHeaderIsRejected)
{
    TestFiles files;
    Source source;
    const auto f = files.write ("huge.wav", 44100, 2, 30000, TestFiles::pattern, 16);
    juce::MemoryBlock bytes;
    ASSERT_TRUE (f.loadFileAsData (bytes));

    // Claim a data chunk of almost 4 GiB: a billion frames no buffer should hold.
    auto* b = static_cast<unsigned char*> (bytes.getData());
    // The search starts past the 12-byte RIFF header. The four bytes after "data" are the chunk
    // size, little-endian, set here to 0xfffffff0 = 4294967280 bytes. At 4 bytes per 16-bit stereo
    // frame that is about 1.07 billion frames.
    for (size_t i = 12; i + 8 <= bytes.getSize(); ++i)
        if (memcmp (b + i, "data", 4) == 0)
        {
            b[i + 4] = 0xf0;
            b[i + 5] = 0xff;
            b[i + 6] = 0xff;
            b[i + 7] = 0xff;
            break;
        }
    auto huge = files.child ("huge2.wav");
    huge.replaceWithData (bytes.getData(), bytes.getSize());

    EXPECT_EQ (source.load (huge), 0.0);
    EXPECT_EQ (source.getBuffer(), nullptr);
}

TEST (AudioFileSource, CompressedFileClaimingHugeLengthIsRejected)
{
    TestFiles files;
    Source source;
    const auto f = files.write ("small.flac", 44100, 2, 30000, TestFiles::pattern, 16);
    juce::MemoryBlock bytes;
    ASSERT_TRUE (f.loadFileAsData (bytes));
    auto* b = static_cast<unsigned char*> (bytes.getData());
    ASSERT_EQ (memcmp (b, "fLaC", 4), 0);

    // The stream header's 36-bit total sample count ends at byte 25: claim
    // 500 million frames, some 4 GB of floats, from a file of a few kB.
    b[21] &= 0xf0;
    b[22] = 0x1d;
    b[23] = 0xcd;
    b[24] = 0x65;
    b[25] = 0x00;
    const auto liar = files.child ("liar.flac");
    liar.replaceWithData (bytes.getData(), bytes.getSize());

    LogCapture log;
    EXPECT_EQ (source.load (liar), 0.0);
    // The log shows the crafted count, so the length check, not the header parser, refuses the
    // file.
    EXPECT_TRUE (log.contains ("\nsampleRate = 44100 chnum = 2 numSamples = 500000000\n")) << "the header was read as crafted";
    EXPECT_EQ (source.getBuffer(), nullptr);
}

TEST (AudioFileSource, ChooserSettings)
{
    auto chooser = makeAudioFileChooser (juce::File::getSpecialLocation (juce::File::userHomeDirectory));
    // Before the chooser runs it has no result, and its flags value is pinned.
    EXPECT_EQ (chooser->getResult(), juce::File());
    EXPECT_EQ (audioFileChooserFlags, 5);
}

//==============================================================================
// MP3 files go through the program's own decoder.

namespace
{
// Fixtures come from the directory named by the ZUN_PIPELINE_FIXTURES macro.
juce::File mp3Fixture (const char* name) { return juce::File (ZUN_PIPELINE_FIXTURES).getChildFile (name); }
} // namespace

TEST (AudioFileSource, Mp3AcceptRules)
{
    const LoadCase cases[] = {
        { "src_44100_20480.mp3", 44100, 2, 20480, 44100 },
        { "src_44100_20479.mp3", 44100, 2, 20479, 0 },
        { "src_44100_mono.mp3", 44100, 1, 30000, 0 },
        { "src_8000_20480.mp3", 8000, 2, -1, 8000 },
    };

    for (auto& c : cases)
    {
        Source source;
        const auto file = mp3Fixture (c.name);
        ASSERT_TRUE (file.existsAsFile()) << c.name;
        // No reader claims these files, yet load accepts the good ones, so MP3 is picked out by
        // extension and decoded separately.
        EXPECT_FALSE (source.canRead (file)) << "no registered reader claims .mp3 here";
        EXPECT_EQ (source.load (file), c.expected) << c.name;
        // The 8000 Hz fixture has frames -1, so only its rate is checked.
        if (c.expected > 0 && c.frames > 0)
        {
            EXPECT_EQ (source.getNumFrames(), c.frames) << c.name;
        }
        if (c.expected == 0)
        {
            EXPECT_EQ (source.getBuffer(), nullptr) << c.name;
        }
    }
}

TEST (AudioFileSource, Mp3UpperCaseExtensionAndSamples)
{
    TestFiles files;
    const auto upper = files.child ("LOUD.MP3");
    // The upper-case extension must still send the file to the MP3 decoder.
    ASSERT_TRUE (mp3Fixture ("src_44100_20480.mp3").copyFileTo (upper));

    Source source;
    LogCapture log;
    ASSERT_EQ (source.load (upper), 44100.0);
    EXPECT_TRUE (log.contains ("\nsampleRate = 44100 chnum = 2 numSamples = 20480\n"));

    // 16-bit samples become floats by 1/32767: every value is a whole multiple.
    const auto* buffer = source.getBuffer();
    float peak = 0.0f;
    for (int i = 0; i < buffer->getNumSamples(); ++i)
    {
        const auto v = buffer->getSample (0, i);
        peak = juce::jmax (peak, std::abs (v));
        // Multiplying each sample by 32767 must give a whole number; the peak check below keeps a
        // silent file from passing trivially.
        ASSERT_EQ (v, (float) (std::round (v * 32767.0) / 32767.0)) << i;
    }
    EXPECT_GT (peak, 0.3f);
}

TEST (AudioFileSource, BrokenMp3IsRejected)
{
    TestFiles files;
    juce::MemoryBlock bytes;
    ASSERT_TRUE (mp3Fixture ("src_44100_20480.mp3").loadFileAsData (bytes));
    const auto cut = files.child ("cut.mp3");
    // Half the file still decodes, but to fewer than 20480 frames.
    cut.replaceWithData (bytes.getData(), bytes.getSize() / 2); // decodes, but too short
    const auto junk = files.child ("junk.mp3");
    junk.replaceWithText ("no frames in here");

    Source source;
    EXPECT_EQ (source.load (cut), 0.0);
    EXPECT_EQ (source.load (junk), 0.0);
    EXPECT_EQ (source.load (files.child ("missing.mp3")), 0.0);
    EXPECT_EQ (source.getBuffer(), nullptr);
}

//==============================================================================
// The MP3 decoder writes straight into the play buffer: the same floats as the
// decoder's own 16-bit block divided by 32767 in double precision.

TEST (AudioFileSource, SingleAndDoublePrecisionDivisionAgreeOnEvery16BitValue)
{
    // This covers all 65536 values, so int16ToFloat equals single-precision division for every
    // input the decoder can produce.
    for (int s = -32768; s <= 32767; ++s)
        ASSERT_EQ ((float) s / 32767.0f, int16ToFloat ((std::int16_t) s)) << s;
}

TEST (AudioFileSource, Mp3PlayBufferHoldsTheDecodedSamples)
{
    const auto mp3Fixtures = juce::File (ZUN_PIPELINE_FIXTURES).getParentDirectory().getSiblingFile ("mp3/fixtures");
    juce::MemoryBlock notag;
    ASSERT_TRUE (mp3Fixtures.getChildFile ("file_l3_notag_44100.mp3").loadFileAsData (notag));
    // Its frames alternate 104 and 105 bytes; without the first, the stream starts with
    // a long one, so the decoder's length estimate is short and the buffer has to grow.
    juce::MemoryBlock growing;
    // Each copy drops the first 104-byte frame, and 80 copies make a stream long enough to need
    // growth.
    for (int i = 0; i < 80; ++i)
        growing.append (static_cast<const char*> (notag.getData()) + 104, notag.getSize() - 104);

    TestFiles files;
    const auto grown = files.child ("grown.mp3");
    ASSERT_TRUE (grown.replaceWithData (growing.getData(), growing.getSize()));

    const juce::File cases[] = { mp3Fixture ("src_44100_20480.mp3"), mp3Fixtures.getChildFile ("file_l3_44100.mp3"),
                                 grown };
    for (const auto& file : cases)
    {
        juce::MemoryBlock bytes;
        ASSERT_TRUE (file.loadFileAsData (bytes)) << file.getFileName();
        Mp3Decoder decoder {};
        Mp3FileInfo info;
        ASSERT_EQ (mp3DecodeBuffer (&decoder, static_cast<const uint8_t*> (bytes.getData()), bytes.getSize(), &info),
                   mp3StatusOk);
        // The decoder's sample block is released with std::free. It is interleaved stereo, so
        // frames is half the sample count.
        std::unique_ptr<int16_t, decltype (&std::free)> samples (info.samples, &std::free);
        const auto frames = (int) (info.sampleCount / 2);

        Source source;
        ASSERT_EQ (source.load (file), 44100.0) << file.getFileName();
        const auto* buffer = source.getBuffer();
        ASSERT_EQ (buffer->getNumSamples(), frames) << file.getFileName();
        for (int i = 0; i < frames; ++i)
            for (int ch = 0; ch < 2; ++ch)
                ASSERT_EQ (buffer->getSample (ch, i), int16ToFloat (samples.get()[2 * i + ch]))
                    << file.getFileName() << " frame " << i << " channel " << ch;
    }
}

TEST (AudioFileSource, Mp3WithAShortEstimateGrowsUpToTheLimit)
{
    // Without its first frame, a stream whose frames alternate 104 and 105
    // bytes starts with a long one: the length estimate falls short, and the
    // play buffer grows while the stream decodes.
    juce::MemoryBlock notag;
    ASSERT_TRUE (juce::File (ZUN_PIPELINE_FIXTURES).getParentDirectory().getSiblingFile ("mp3").getChildFile ("fixtures/file_l3_notag_44100.mp3").loadFileAsData (notag));
    juce::MemoryBlock stream;
    for (int i = 0; i < 80; ++i)
        stream.append (static_cast<const char*> (notag.getData()) + 104, notag.getSize() - 104);
    TestFiles files;
    const auto file = files.child ("short_estimate.mp3");
    ASSERT_TRUE (file.replaceWithData (stream.getData(), stream.getSize()));

    Source unlimited;
    ASSERT_EQ (unlimited.load (file), 44100.0);
    const auto frames = unlimited.getNumFrames();

    // A limit the whole stream just fits: doubling the buffer would pass it.
    Source tight;
    // A limit equal to the stream's length still loads every frame identically, so growth stops at
    // the limit instead of doubling past it.
    tight.mp3FrameLimit = frames;
    EXPECT_EQ (tight.load (file), 44100.0);
    ASSERT_EQ (tight.getNumFrames(), frames);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < frames; ++i)
            ASSERT_EQ (tight.getBuffer()->getSample (ch, i), unlimited.getBuffer()->getSample (ch, i)) << ch << ", " << i;

    Source tooTight;
    // One frame less than the stream needs fails the whole load and installs nothing.
    tooTight.mp3FrameLimit = frames - 1;
    EXPECT_EQ (tooTight.load (file), 0.0) << "the stream itself does not fit";
    EXPECT_EQ (tooTight.getBuffer(), nullptr);
}
