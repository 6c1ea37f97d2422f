/*
 * Checks the talkpacket helpers byte by byte. Float samples become 16-bit integers clamped to
 * ±32767. A packet is an 8-byte little-endian header followed by left/right sample pairs. The rate
 * field keeps only the low 16 bits, and a received header is judged by its signed length and its
 * rate.
 */
#include <gtest/gtest.h>

#include "talk/TalkPacket.h"

#include <cmath>
#include <limits>
#include <vector>

using namespace talkpacket;

TEST (TalkPacket, SampleConversion)
{
    struct Case
    {
        float in;
        std::int16_t out;
    };
    // Scaling by 32767 truncates toward zero, so 0.99999 gives 32766.67 → 32766 and -0.5 gives
    // -16383.5 → -16383. NaN gives 0.
    const Case cases[] = {
        { 1.0f, 32767 },
        { 1.5f, 32767 },
        { 2.0f, 32767 },
        { -1.0f, -32767 },
        { -2.0f, -32767 },
        { -0.5f, -16383 },
        { 0.99999f, 32766 },
        { 0.0f, 0 },
        { std::numeric_limits<float>::quiet_NaN(), 0 },
        { std::numeric_limits<float>::infinity(), 32767 },
        { -std::numeric_limits<float>::infinity(), -32767 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (encodeSample (c.in), c.out) << "in=" << c.in;

    EXPECT_FLOAT_EQ (decodeSample (32767), 1.0f);
    // Decoding divides by 32767, so -32768 lands just below -1.
    EXPECT_FLOAT_EQ (decodeSample (-32768), (float) (-32768.0 / 32767.0));
    EXPECT_FLOAT_EQ (decodeSample (-16383), (float) (-16383.0 / 32767.0));
}

TEST (TalkPacket, BytesOfABlock)
{
    std::vector<float> left (framesPerPacket), right (framesPerPacket);
    left[0] = 1.0f;
    right[0] = -0.5f;
    left[1023] = -1.0f;
    right[1023] = std::nanf ("");

    std::vector<std::uint8_t> packet (packetBytes);
    buildPacket (packet.data(), left.data(), right.data(), 48000);

    ASSERT_EQ (packet.size(), 4104u);
    // 0x3FF2 → F2 3F, 48000 = 0xBB80 → 80 BB, then 2, then 4096 = 0x1000 → 00 10.
    const std::uint8_t header[] = { 0xF2, 0x3F, 0x80, 0xBB, 0x02, 0x00, 0x00, 0x10 };
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ (packet[(size_t) i], header[i]) << "byte " << i;

    // Frame 0: 32767 then -16383; frame 1023: -32767 then 0 (NaN).
    EXPECT_EQ (packet[8], 0xFF);
    // Each frame takes 4 bytes, left then right: 32767 = 0x7FFF → FF 7F and -16383 = 0xC001 → 01
    // C0.
    EXPECT_EQ (packet[9], 0x7F);
    EXPECT_EQ (packet[10], 0x01);
    EXPECT_EQ (packet[11], 0xC0);
    // -32767 = 0x8001 → 01 80.
    EXPECT_EQ (packet[8 + 4 * 1023], 0x01);
    EXPECT_EQ (packet[9 + 4 * 1023], 0x80);
    EXPECT_EQ (packet[10 + 4 * 1023], 0x00);
    EXPECT_EQ (packet[11 + 4 * 1023], 0x00);
}

TEST (TalkPacket, RateFieldKeepsLowSixteenBits)
{
    std::uint8_t header[headerBytes];
    const struct
    {
        int rate;
        std::uint8_t lo, hi;
        int received;
    } cases[] = { { 48000, 0x80, 0xBB, 48000 }, { 44100, 0x44, 0xAC, 44100 }, { 96000, 0x00, 0x77, 30464 } };

    for (const auto& c : cases)
    {
        writeHeader (header, c.rate);
        EXPECT_EQ (header[2], c.lo) << c.rate;
        EXPECT_EQ (header[3], c.hi) << c.rate;
        EXPECT_EQ ((int) readHeader (header).sampleRate, c.received) << c.rate;
    }
}

TEST (TalkPacket, ReceivedLengthsAndRates)
{
    const std::uint8_t negative[] = { 0xF2, 0x3F, 0x80, 0xBB, 0x02, 0x00, 0xFF, 0xFF };
    // FF FF reads as -1, so the length is signed.
    EXPECT_EQ (readHeader (negative).payloadBytes, -1);

    // Lengths from 0 to 30000 pass, including 6, which is not a multiple of 4.
    for (int n : { 0, 6, 4096, 30000 })
        EXPECT_TRUE (payloadLengthAcceptable ((std::int16_t) n)) << n;
    for (int n : { 30001, 32767, -1, -32768 })
        EXPECT_FALSE (payloadLengthAcceptable ((std::int16_t) n)) << n;

    // 30464 passes, so a 96000 rate cut down to 16 bits is still playable.
    for (int r : { 8000, 30464, 44100, 65535 })
        EXPECT_TRUE (rateAcceptable (r)) << r;
    for (int r : { 0, 1, 7999 })
        EXPECT_FALSE (rateAcceptable (r)) << r;

    // Six bytes: one frame, the last two ignored.
    const std::uint8_t payload[] = { 0xFF, 0x7F, 0x01, 0xC0, 0x12, 0x34 };
    float l[2] = { 9.0f, 9.0f }, r[2] = { 9.0f, 9.0f };
    // 6 / 4 rounds down to one frame, and the 2 extra bytes are skipped.
    EXPECT_EQ (framesIn (sizeof (payload)), 1);
    decodePayload (payload, sizeof (payload), l, r);
    EXPECT_FLOAT_EQ (l[0], 1.0f);
    EXPECT_FLOAT_EQ (r[0], (float) (-16383.0 / 32767.0));
    // Only one frame is written, so the second slot keeps its 9.
    EXPECT_EQ (l[1], 9.0f);
}
