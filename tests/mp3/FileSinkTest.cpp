// Decoding into a sink: the values, statuses and fields a block decode gives, and a sink
// that refuses stops the decode.

#include <gtest/gtest.h>

#include "mp3/FileFuzzTargets.h"
#include "mp3/FileTestUtil.h"

using namespace filetest;

namespace
{

// Holds everything one sink decode reports (status, filled info and the collected values), so it
// can be compared field by field with the block decode of the same bytes.
struct SinkDecoded
{
    Mp3Status status = mp3StatusOk;
    Mp3FileInfo info;
    filefuzz::CollectingSink sink;
};

// A fresh zero-initialised decoder for each call, so no state from an earlier case carries into
// this one; the status goes into out beside the info and sink it filled.
void decodeToSink (const Bytes& bytes, SinkDecoded& out)
{
    Mp3Decoder decoder {};
    out.status = mp3DecodeBufferToSink (&decoder, bytes.data(), bytes.size(), &out.sink, &out.info);
}

// Refuses at begin, or at the write that would take the total past a limit.
struct RefusingSink : Mp3SampleSink
{
    bool refuseBegin = false;
    size_t limit = 0;
    size_t taken = 0;

    // Returning false here must end the decode with mp3StatusOutOfMemory before any write is made.
    bool begin (int, size_t) override { return ! refuseBegin; }

    // A write is taken whole or not at all: with the default limit of 0 every nonempty write is
    // refused, and with limit 10000 writes of 2304 values would be taken four times (9216) and
    // refused on the fifth (11520).
    bool write (const int16_t*, size_t count) override
    {
        if (taken + count > limit)
            return false;
        taken += count;
        return true;
    }
};

} // namespace

TEST (FileSink, GetsWhatTheBlockHolds)
{
    const Bytes notag = readFixture ("file_l3_notag_44100.mp3");
    // Without its first frame, a stream whose frames alternate 104 and 105 bytes starts
    // with a long one: the length estimate falls short, and the stream is cut at every
    // repeat, so the reservoir breaks there.
    Bytes shortEstimate;
    // Dropping the first 104 bytes and repeating the rest 80 times joins the stream's end to its
    // second frame at each repeat.
    for (int i = 0; i < 80; ++i)
        shortEstimate.insert (shortEstimate.end(), notag.begin() + 104, notag.end());

    const std::pair<const char*, Bytes> cases[] = {
        { "layer III with encoder delay and padding", readFixture ("file_l3_44100.mp3") },
        { "layer III VBR", readFixture ("file_l3_vbr_44100.mp3") },
        { "layer III mono", readFixture ("file_l3_mono_22050.mp3") },
        { "MPEG 2.5", readFixture ("file_l3_8000.mp3") },
        { "layer II", readFixture ("file_l2_48000.mp2") },
        { "layer I", readFixture ("file_l1_48000.mp1") },
        { "format change", concat ({ readFixture ("file_l3_44100.mp3"), readFixture ("file_l3_22050.mp3") }) },
        { "short estimate", shortEstimate },
        { "no frame", Bytes (3000, 0x55) },
    };

    // Each case must give the same status and info fields through the sink as through the block
    // call, including the format-change and frameless ones.
    for (const auto& [name, bytes] : cases)
    {
        const Decoded block = decode (bytes);
        SinkDecoded sunk;
        decodeToSink (bytes, sunk);

        EXPECT_EQ (sunk.status, block.status) << name;
        // The sink call allocates no block of its own, so samples stays null.
        EXPECT_EQ (sunk.info.samples, nullptr) << name;
        EXPECT_EQ (sunk.info.sampleCount, block.info.sampleCount) << name;
        EXPECT_EQ (sunk.info.channels, block.info.channels) << name;
        EXPECT_EQ (sunk.info.hz, block.info.hz) << name;
        EXPECT_EQ (sunk.info.layer, block.info.layer) << name;
        EXPECT_EQ (sunk.info.avgBitrateKbps, block.info.avgBitrateKbps) << name;
        // The sink may have been handed more values than the block holds, so only the block's
        // length is compared, from the first value on.
        ASSERT_GE (sunk.sink.values.size(), block.samples.size()) << name;
        EXPECT_TRUE (std::equal (block.samples.begin(), block.samples.end(), sunk.sink.values.begin())) << name;
    }
}

TEST (FileSink, RefusedMemoryStopsTheDecode)
{
    const Bytes bytes = readFixture ("file_l3_44100.mp3");

    RefusingSink atBegin;
    atBegin.refuseBegin = true;
    RefusingSink partWay;
    partWay.limit = 10000;

    // atBegin keeps limit 0, so its reported sampleCount must be 0; partWay must report no more
    // than the 10000 values it accepted.
    for (RefusingSink* sink : { &atBegin, &partWay })
    {
        Mp3Decoder decoder {};
        Mp3FileInfo info;
        EXPECT_EQ (mp3DecodeBufferToSink (&decoder, bytes.data(), bytes.size(), sink, &info), mp3StatusOutOfMemory);
        EXPECT_LE (info.sampleCount, sink->limit);
    }
}

TEST (FileSink, BadArguments)
{
    const Bytes b = readFixture ("file_l3_44100.mp3");
    Mp3Decoder decoder {};
    filefuzz::CollectingSink sink;
    Mp3FileInfo info;
    EXPECT_EQ (mp3DecodeBufferToSink (nullptr, b.data(), b.size(), &sink, &info), mp3StatusBadArgument);
    EXPECT_EQ (mp3DecodeBufferToSink (&decoder, nullptr, b.size(), &sink, &info), mp3StatusBadArgument);
    EXPECT_EQ (mp3DecodeBufferToSink (&decoder, b.data(), b.size(), nullptr, &info), mp3StatusBadArgument);
    EXPECT_EQ (mp3DecodeBufferToSink (&decoder, b.data(), b.size(), &sink, nullptr), mp3StatusBadArgument);
    EXPECT_EQ (mp3DecodeFileToSink (&decoder, nullptr, &sink, &info), mp3StatusBadArgument);
    EXPECT_EQ (mp3DecodeFileToSink (&decoder, fixturePath ("missing.mp3").c_str(), &sink, &info), mp3StatusFileError);
    // None of the refused calls may have reached begin on the sink.
    EXPECT_EQ (sink.begun, 0);

    // The file call reads what the buffer call is given.
    ASSERT_EQ (mp3DecodeFileToSink (&decoder, fixturePath ("file_l3_44100.mp3").c_str(), &sink, &info), mp3StatusOk);
    const Decoded block = decode (b);
    EXPECT_EQ (info.sampleCount, block.info.sampleCount);
    EXPECT_TRUE (std::equal (block.samples.begin(), block.samples.end(), sink.values.begin()));
}
