#pragma once
// MPEG audio frame decoder: layers I, II and III of MPEG-1, MPEG-2 and MPEG 2.5.
//
// This header is the frame level: the 4-byte header and its derived values, the decoder
// record kept between frames, and mp3DecodeFrame. The container level (tags, stream
// scanning, VBR tag, whole-file loop) lives in Mp3File.h and builds on this.
//
// Header byte layout (bits counted from the MSB of each byte):
//   byte 0  7-0  sync (0xFF)
//   byte 1  7-5  sync, 4-3 version (11 MPEG-1, 10 MPEG-2, 00 MPEG 2.5), 2-1 layer (11 = I,
//                10 = II, 01 = III), 0 protection (0: a 16-bit CRC follows)
//   byte 2  7-4  bit-rate index (0 free format, 15 invalid), 3-2 sampling-rate index
//                (3 invalid), 1 padding, 0 private
//   byte 3  7-6  mode (00 stereo, 01 joint, 10 dual, 11 single channel), 5-4 mode
//                extension, 3-0 flags and emphasis (ignored)

#include <cstddef>
#include <cstdint>

#include "mp3/Mp3BitReader.h"

// A frame header is 4 bytes.
constexpr int mp3HeaderBytes = 4;
// Most samples one frame yields per channel (MPEG-1 layers II and III).
constexpr int mp3MaxSamplesPerFrame = 1152;
// Main data a layer III decoder keeps from frame to frame.
constexpr int mp3MaxReservoirBytes = 511;
// Largest frame payload the scanner accepts (free-format frames are found below this).
constexpr int mp3MaxFrameBytes = 2304;

// State one decoder keeps between frames. Zero-initialise it (or leave header[0] at 0)
// before the first call: an unsynchronised decoder resets itself and rescans.
struct Mp3Decoder
{
    float overlap[2][288]; // second halves of the last layer III IMDCTs, per channel
    float history[960]; // polyphase synthesis history (15 x 64), channels interleaved
    int reservoirBytes; // valid bytes in reservoir, 0..511
    int freeFormatBytes; // free-format frame length without padding, 0 if unknown
    uint8_t header[4]; // header of the last decoded frame; [0] != 0xFF = unsynced
    uint8_t reservoir[mp3MaxReservoirBytes]; // layer III main data carried over
};

// Filled by mp3DecodeFrame.
struct Mp3FrameInfo
{
    int frameBytes; // bytes consumed: skipped bytes plus the frame with its padding;
        // when no frame was found, the bytes the caller may skip
    int frameOffset; // bytes skipped before the frame
    int channels; // 1 or 2
    int hz; // sampling rate
    int layer; // 1, 2 or 3
    int bitrateKbps; // 0 for free format
};

// ---- Header fields and derived values -----------------------------------------------

inline int mp3HeaderLayer (const uint8_t* h) { return 4 - ((h[1] >> 1) & 3); }
inline bool mp3HeaderIsMpeg1 (const uint8_t* h) { return (h[1] & 0x08) != 0; }
// MPEG 2.5: the second version bit is clear as well.
inline bool mp3HeaderIsMpeg25 (const uint8_t* h) { return (h[1] & 0x10) == 0; }
inline bool mp3HeaderHasCrc (const uint8_t* h) { return (h[1] & 0x01) == 0; }
inline int mp3HeaderBitrateIndex (const uint8_t* h) { return h[2] >> 4; }
inline bool mp3HeaderIsFreeFormat (const uint8_t* h) { return (h[2] & 0xF0) == 0; }
inline int mp3HeaderRateIndex (const uint8_t* h) { return (h[2] >> 2) & 3; }
inline int mp3HeaderMode (const uint8_t* h) { return h[3] >> 6; }
inline int mp3HeaderModeExtension (const uint8_t* h) { return (h[3] >> 4) & 3; }
inline int mp3HeaderChannels (const uint8_t* h) { return (h[3] & 0xC0) == 0xC0 ? 1 : 2; }
// Joint stereo with the mid/side bit of the mode extension.
inline bool mp3HeaderIsMsStereo (const uint8_t* h) { return (h[3] & 0xE0) == 0x60; }
// The intensity bit of the mode extension alone; it means intensity stereo only in a
// joint-stereo frame (see mp3HeaderIsJointIntensity).
inline bool mp3HeaderIsIntensityStereo (const uint8_t* h) { return (h[3] & 0x10) != 0; }
inline bool mp3HeaderIsJointIntensity (const uint8_t* h) { return (h[3] & 0xD0) == 0x50; }

// Sync, a known version/layer pair (MPEG 2.5 only with layer III), bit-rate index
// not 15, sampling-rate index not 3.
bool mp3HeaderValid (const uint8_t* h);
// h2 is valid and carries the same version, layer, sampling rate and free-format-ness as h1.
bool mp3HeadersCompatible (const uint8_t* h1, const uint8_t* h2);
// Sampling rate in Hz.
int mp3HeaderSampleRate (const uint8_t* h);
// Bit rate in kbps (0 for free format).
int mp3HeaderBitrateKbps (const uint8_t* h);
// Samples per channel: 384 (layer I), 576 (layer III below MPEG-1) or 1152.
int mp3FrameSamples (const uint8_t* h);
// Frame length in bytes without padding; freeFormatBytes when the header is free format.
int mp3FrameLength (const uint8_t* h, int freeFormatBytes);
// Padding bytes: 4 for layer I, 1 otherwise, when the padding bit is set.
int mp3HeaderPadding (const uint8_t* h);

// ---- Frame decoding -----------------------------------------------------------------

// Full reset: every field zero (unsynchronised, empty reservoir, silent history).
void mp3DecoderReset (Mp3Decoder* dec);

// Decodes the first frame in data[0..size). Writes samples-per-channel x channels 16-bit
// values (interleaved for stereo) at pcm, which needs room for 2304 values; a null pcm
// only parses the header. Returns the samples per channel written, 0 when nothing was
// decoded (see info->frameBytes for how far to move on).
int mp3DecodeFrame (Mp3Decoder* dec, const uint8_t* data, int size, int16_t* pcm, Mp3FrameInfo* info);

// Stream scanning (container level, defined in Mp3File.cpp): offset of the first
// confirmed frame, or size when there is none. *frameBytes gets its length with padding.
int mp3FindFrame (const uint8_t* data, int size, int* freeFormatBytes, int* frameBytes);

// ---- Layer III side information (also read by the VBR tag parser) -------------------

// One granule of one channel.
struct Mp3L3GranuleInfo
{
    const uint8_t* bandTable; // scale-factor band widths, 0-terminated; short bands once per window
    uint16_t part23Length; // bits of scale factors and Huffman data
    uint16_t bigValues; // big-value pairs, at most 288
    uint16_t scalefacCompress;
    uint8_t globalGain;
    uint8_t blockType; // 0 normal, 1 start, 2 short, 3 stop
    uint8_t mixedBlock;
    uint8_t longBandCount; // long bands in bandTable
    uint8_t shortBandCount; // short band entries in bandTable
    uint8_t tableSelect[3];
    uint8_t regionCount[3]; // bands per region minus one; 255 runs to the end
    uint8_t subblockGain[3];
    uint8_t preflag;
    uint8_t scalefacScale;
    uint8_t count1Table; // 1: count1 table B
    uint8_t scfsi; // second-granule reuse bits (MPEG-1)
};

// Reads the side information after header (and CRC) into gr[granule * channels + ch].
// gr needs room for 4 records. Returns main_data_begin, or -1 when the side information
// is out of range or asks for more bits than the frame and reservoir can hold.
int mp3ReadL3SideInfo (Mp3BitReader* br, Mp3L3GranuleInfo* gr, const uint8_t* header);
