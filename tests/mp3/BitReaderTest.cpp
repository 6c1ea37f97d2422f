// The bounded bit reader: reads past the limit return 0 and leave pos past the limit.
#include <gtest/gtest.h>

#include <vector>

#include "mp3/Mp3BitReader.h"

namespace
{

TEST (Mp3BitReader, ReadsMostSignificantBitFirst)
{
    const uint8_t data[4] = { 0xA5, 0x0F, 0xF0, 0x81 };
    Mp3BitReader br;
    mp3BitReaderInit (&br, data, 4);
    EXPECT_EQ (mp3GetBits (&br, 1), 1u);
    EXPECT_EQ (mp3GetBits (&br, 3), 2u);
    EXPECT_EQ (mp3GetBits (&br, 12), 0x50Fu);
    EXPECT_EQ (mp3GetBits (&br, 9), 0x1E1u);
    EXPECT_EQ (mp3GetBits (&br, 7), 0x01u);
    EXPECT_EQ (br.pos, 32);
    EXPECT_FALSE (mp3BitReaderOverrun (&br));
}

TEST (Mp3BitReader, OverrunReturnsZeroAndIsSticky)
{
    // The buffer holds exactly one byte: the sanitizer build catches any read past it.
    std::vector<uint8_t> one (1, 0xFF);
    Mp3BitReader br;
    mp3BitReaderInit (&br, one.data(), 1);
    EXPECT_EQ (mp3GetBits (&br, 6), 0x3Fu);
    EXPECT_EQ (mp3GetBits (&br, 3), 0u); // would cross the limit
    EXPECT_EQ (br.pos, 9);
    EXPECT_TRUE (mp3BitReaderOverrun (&br));
    EXPECT_EQ (mp3GetBits (&br, 1), 0u);
    EXPECT_EQ (br.pos, 10);
}

TEST (Mp3BitReader, ReadsUpToTheLimitExactly)
{
    std::vector<uint8_t> data (3, 0xFF);
    Mp3BitReader br;
    mp3BitReaderInit (&br, data.data(), 3);
    br.limit = 20; // fewer bits than bytes
    EXPECT_EQ (mp3GetBits (&br, 20), 0xFFFFFu);
    EXPECT_FALSE (mp3BitReaderOverrun (&br));
    EXPECT_EQ (mp3GetBits (&br, 1), 0u);
    EXPECT_TRUE (mp3BitReaderOverrun (&br));
}

TEST (Mp3BitReader, EmptyAndNegative)
{
    Mp3BitReader br;
    mp3BitReaderInit (&br, nullptr, -5);
    EXPECT_EQ (br.limit, 0);
    EXPECT_EQ (mp3GetBits (&br, 8), 0u);
    EXPECT_TRUE (mp3BitReaderOverrun (&br));
}

} // namespace
