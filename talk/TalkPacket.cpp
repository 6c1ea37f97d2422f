/*
 * Serialises the talk wire format: writeHeader stores four 16-bit fields low byte first,
 * buildPacket follows the header with one frame per sample pair, and decodePayload turns a
 * header-less payload back into two float channels. The sample conversion itself is left to
 * floatToInt16 and int16ToFloat.
 */
#include "talk/TalkPacket.h"

#include "core/Int16Samples.h"

namespace talkpacket
{
namespace
{
void put16 (std::uint8_t* p, std::uint16_t v) noexcept
{
    // Low byte first, so the layout is little-endian on any host.
    p[0] = (std::uint8_t) (v & 0xff);
    p[1] = (std::uint8_t) (v >> 8);
}

std::uint16_t get16 (const std::uint8_t* p) noexcept
{
    return (std::uint16_t) (p[0] | (p[1] << 8));
}
} // namespace

std::int16_t encodeSample (float x) noexcept
{
    return floatToInt16 (x);
}

float decodeSample (std::int16_t s) noexcept
{
    return int16ToFloat (s);
}

void writeHeader (std::uint8_t* dest, int sampleRate) noexcept
{
    put16 (dest + 0, (std::uint16_t) magic);
    put16 (dest + 2, (std::uint16_t) ((unsigned) sampleRate & 0xffffu));
    put16 (dest + 4, (std::uint16_t) numChannels);
    put16 (dest + 6, (std::uint16_t) payloadBytes);
}

Header readHeader (const std::uint8_t* src) noexcept
{
    // The bits are reinterpreted as signed where the field is signed: a length field of 0x8000
    // reads as -32768, which payloadLengthAcceptable rejects.
    return { (std::int16_t) get16 (src + 0), get16 (src + 2), (std::int16_t) get16 (src + 4), (std::int16_t) get16 (src + 6) };
}

void buildPacket (std::uint8_t* dest, const float* left, const float* right, int sampleRate) noexcept
{
    writeHeader (dest, sampleRate);
    std::uint8_t* p = dest + headerBytes;

    for (int i = 0; i < framesPerPacket; ++i, p += bytesPerFrame)
    {
        put16 (p, (std::uint16_t) encodeSample (left[i]));
        put16 (p + 2, (std::uint16_t) encodeSample (right[i]));
    }
}

void decodePayload (const std::uint8_t* payload, std::size_t numBytes, float* left, float* right) noexcept
{
    const int frames = framesIn (numBytes);

    for (int i = 0; i < frames; ++i, payload += bytesPerFrame)
    {
        left[i] = decodeSample ((std::int16_t) get16 (payload));
        right[i] = decodeSample ((std::int16_t) get16 (payload + 2));
    }
}
} // namespace talkpacket
