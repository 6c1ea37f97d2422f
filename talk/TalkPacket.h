// The talk link's one wire format: an 8-byte little-endian header and 1024
// interleaved stereo 16-bit frames. Built and read field by field, never as a
// padded structure, so the layout is the same whatever the compiler does.
#pragma once

#include "core/Block.h"

#include <cstddef>
#include <cstdint>

namespace talkpacket
{
constexpr int headerBytes = 8;
constexpr int framesPerPacket = 1024;
constexpr int bytesPerFrame = 4; // left int16, then right int16
constexpr int payloadBytes = framesPerPacket * bytesPerFrame;

// The wire format is fixed; it carries one processing block per packet.
static_assert (framesPerPacket == processBlockSize, "a talk packet carries one processing block");
constexpr int packetBytes = headerBytes + payloadBytes; // 4104
constexpr std::int16_t magic = 0x3FF2;
constexpr std::int16_t numChannels = 2;

// A received length above this ends the connection; so does a negative one.
constexpr int maxPayloadBytes = 30000;

// Rates a received block may carry. The field is 16 bits wide; below 8000 Hz
// no source of this program exists, and 0 or 1 would ask the rate bridge for
// nothing or for gigabytes.
constexpr int minReceivedRate = 8000;
constexpr int maxReceivedRate = 65535;

struct Header
{
    std::int16_t magic;
    std::uint16_t sampleRate;
    std::int16_t numChannels;
    std::int16_t payloadBytes;
};

/** Clamped to [-1, 1], scaled by 32767 in double and truncated toward zero;
    NaN gives 0. -32768 is never produced. */
std::int16_t encodeSample (float x) noexcept;

/** s / 32767 in double, stored as float. */
float decodeSample (std::int16_t s) noexcept;

void writeHeader (std::uint8_t* dest, int sampleRate) noexcept;
Header readHeader (const std::uint8_t* src) noexcept;

/** Whole packet of 1024 frames into dest (packetBytes long). The rate keeps
    only its low 16 bits, so 96000 travels as 30464. */
void buildPacket (std::uint8_t* dest, const float* left, const float* right, int sampleRate) noexcept;

/** Frames of a payload of numBytes bytes: a trailing 1 to 3 bytes are ignored. */
inline int framesIn (std::size_t numBytes) noexcept { return (int) (numBytes / (std::size_t) bytesPerFrame); }

/** Decodes framesIn(numBytes) frames into left and right. */
void decodePayload (const std::uint8_t* payload, std::size_t numBytes, float* left, float* right) noexcept;

/** Whether a received header's length can be read at all. */
inline bool payloadLengthAcceptable (std::int16_t n) noexcept { return n >= 0 && n <= maxPayloadBytes; }

/** Whether a received block's rate can be played. */
inline bool rateAcceptable (int rate) noexcept { return rate >= minReceivedRate && rate <= maxReceivedRate; }
} // namespace talkpacket
