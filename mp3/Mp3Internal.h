#pragma once
// Internals shared by the decoder's translation units: the per-call scratch storage,
// the layer entry points and the constant tables. Not part of the public interface.

#include <atomic>
#include <cstdint>

#include "mp3/Mp3Decoder.h"

// Where the compiler can target AVX function by function, the hottest loops (the IMDCT's
// sums and the synthesis) also have 256-bit forms, used when the processor has AVX. They
// do the same multiplications and additions in the same order on every lane, so the
// samples are the same to the bit. Never FMA, which rounds once where these round twice:
// the decoder is built with -ffp-contract=off (mp3/CMakeLists.txt), so that no
// multiplication and addition are fused even where the target has FMA.
#if defined(__SSE2__) && defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define MP3_WIDE 1
#include <immintrin.h>
#define MP3_WIDE_TARGET __attribute__ ((target ("avx")))
#else
#define MP3_WIDE 0
#endif

// Whether the 256-bit forms run. mp3WideAvailable says whether the processor has them;
// mp3SetWide switches them off (false) or back on (true) for the whole process, so that
// tests can compare both forms, and says whether that could be done.
extern std::atomic<bool> mp3WideInUse;
inline bool mp3UseWide() { return MP3_WIDE && mp3WideInUse.load (std::memory_order_relaxed); }
bool mp3WideAvailable();
bool mp3SetWide (bool wide);

// Main-data work area: the reservoir bytes carried in, plus the largest frame payload,
// plus a zero tail so the Huffman reader's look-ahead never needs a bounds test per bit.
constexpr int mp3MainDataTail = 16;
constexpr int mp3MainDataBytes = mp3MaxReservoirBytes + mp3MaxFrameBytes + mp3MainDataTail;

// Synthesis work area: 15 history slots plus the new slots of a whole frame (36 for
// layers II and III, 12 for layer I), 64 values each.
constexpr int mp3SynthWorkFloats = (15 + 36) * 64;

// Everything one mp3DecodeFrame call needs besides the decoder record; lives on the stack.
struct Mp3Scratch
{
    Mp3BitReader mainReader; // layer III main data (reservoir + this frame)
    int mainDataBytes; // valid bytes in mainData
    Mp3L3GranuleInfo gr[4]; // [granule * channels + channel]
    uint8_t firstGranuleScf[2][40]; // granule 0 scale factors, reused through scfsi
    float granule[2][576]; // sub-band samples, 18 per sub-band
    float synthWork[mp3SynthWorkFloats];
    alignas (16) uint8_t mainData[mp3MainDataBytes];
};

// ---- Layers I and II --------------------------------------------------------------

struct Mp3L12ScaleInfo
{
    float scale[192]; // per sub-band: 3 factors of channel 0, then 3 of channel 1
    uint8_t totalBands; // sub-bands carried by the frame
    uint8_t stereoBands; // sub-bands carried separately for the second channel
    uint8_t allocClass[64]; // quantisation class per sub-band, channels interleaved
    uint8_t selector[64]; // scale-factor selector per sub-band and channel; 6 for class 0
};

void mp3ReadL12ScaleInfo (const uint8_t* header, Mp3BitReader* br, Mp3L12ScaleInfo* info);
int mp3DequantizeL12Granule (float* granule, Mp3BitReader* br, const Mp3L12ScaleInfo* info, int groupSize);
void mp3ApplyL12ScaleFactors (const Mp3L12ScaleInfo* info, int part, float* granule);
// One pass of the frame decoder in one step: mp3DequantizeL12Granule's four rounds at
// granule (the pass's first slot) followed by mp3ApplyL12ScaleFactors' scaling with the
// given part's factors, the same products with no second pass over the buffer. Every slot
// of the pass below totalBands is written (zeros where no samples are coded), for the
// second channel only when channels is 2; sub-bands from totalBands on are not touched.
void mp3DecodeL12Part (float* granule, Mp3BitReader* br, const Mp3L12ScaleInfo* info, int groupSize, int part,
                       int channels);

// ---- Layer III --------------------------------------------------------------------

// Returns true when the reservoir holds all the main data this frame reaches back to.
bool mp3RestoreReservoir (Mp3Decoder* dec, Mp3Scratch* s, Mp3BitReader* frameReader, int mainDataBegin);
// Keeps the main data after the last granule (at most 511 bytes) for the next frames.
void mp3SaveReservoir (Mp3Decoder* dec, const Mp3BitReader* mainReader);
void mp3DecodeL3Granule (Mp3Decoder* dec, Mp3Scratch* s, const Mp3L3GranuleInfo* gr, int channels,
                         const uint8_t* header, int granuleIndex);

// 2^(-n/4) for n >= 0, as a product of table constants.
float mp3QuarterPowerScale (int n);
// |v|^(4/3) for a Huffman value v >= 0 (exact table up to 128, expansion above).
float mp3Pow43 (int v);

// ---- Synthesis --------------------------------------------------------------------

// granule: 2 x 576 floats (sub-band major, 18 slots each); writes slots x 32 samples per
// channel, interleaved for stereo, and updates history.
void mp3SynthesizeGranule (float* history, const float* granule, int slots, int channels, int16_t* pcm, float* work);
// The same in steps, so that the granules of one frame share one pass over the history:
// load the history into work, transform each granule's slots into work (firstSlot counts
// the slots of the frame's granules before it), window all slots into pcm, store the last
// 15 slots back as the history. mp3SynthesizeGranule is these four for one granule. A
// granule has 12 slots (layers I and II) or 18 (layer III).
void mp3SynthLoadHistory (const float* history, float* work);
void mp3SynthTransform (const float* granule, int slots, int channels, float* work, int firstSlot);
void mp3SynthWindow (const float* work, int slots, int channels, int16_t* pcm);
void mp3SynthStoreHistory (float* history, const float* work, int slots, int channels);
// The single-sample rounding used for slot positions 0 and 16.
int16_t mp3ScalePcm (float x);

// ---- Tables (Mp3Tables.cpp, Mp3HuffmanTables.cpp) ---------------------------------

extern const uint8_t mp3HalfBitrate[2][3][15]; // [mpeg1 ? 1 : 0][layer - 1][index], kbps / 2
extern const uint16_t mp3SampleRates[3]; // MPEG-1 rates by index

// Layer I/II allocation: segments of (sub-band count, code bits, map).
struct Mp3L12AllocSegment
{
    uint8_t bands;
    uint8_t bits;
    const uint8_t* map;
};
extern const Mp3L12AllocSegment mp3AllocLayer1[];
extern const Mp3L12AllocSegment mp3AllocHighRate[];
extern const Mp3L12AllocSegment mp3AllocLowRate[];
extern const Mp3L12AllocSegment mp3AllocLowerSampling[];
extern const float mp3L12Multipliers[18][3]; // classes 2..19 -> rows 0..17

// Scale-factor band widths per rate number (0..8: 11025, 12000, 8000, 22050, 24000,
// 16000, 44100, 48000, 32000), 0-terminated.
extern const uint8_t mp3BandsLong[9][23];
extern const uint8_t mp3BandsShort[9][40];
extern const uint8_t mp3BandsMixed[9][40];

extern const uint8_t mp3Mpeg1Slen[2][16];
extern const uint8_t mp3LsfPartitions[6][3][4];
extern const uint8_t mp3Pretab[22];

extern const float mp3Pow43Table[145]; // [16 + v] = v^(4/3) for v in 0..128, [16 - v] = -v^(4/3)
extern const float mp3QuarterPow[4]; // 2^(-30 - k/4)
extern const float mp3IsRatioMpeg1[7][2]; // intensity pan (left, right) by position
extern const float mp3IsLsfBase[2]; // 2^(-1/4), 2^(-1/2)
extern const float mp3AliasCs[8];
extern const float mp3AliasCa[8];
extern const float mp3ImdctLong[18][36]; // cos(pi/72 (2i + 19)(2k + 1)), [k][i]
extern const float mp3ImdctLongHalf[18][20]; // the same for i = 0..8 and 18..26, padded
extern const float mp3ImdctShort[6][12]; // cos(pi/24 (2i + 7)(2k + 1)), [k][i]
extern const float mp3WindowLong[4][36]; // by block type (type 2 unused)
extern const float mp3WindowShort[12];
extern const float mp3SynthDct[32][32]; // cos((2k + 1) m pi / 64) in history order
extern const float mp3DctTwiddle[31]; // fast DCT butterflies, see Mp3Synth.cpp
extern const int32_t mp3SynthWindowD[257]; // the standard's D[0..256] x 65536
alignas (16) extern const float mp3SynthWin[8][4][16]; // D rearranged for the folded windowing (j = 1..16)

// Huffman decoding (Mp3HuffmanTables.cpp). An entry >= 0 is a leaf:
// (length << 8) | (x << 4) | y; an entry < 0 points to a sub-table: -((offset << 4) | bits).
struct Mp3HuffTable
{
    const int16_t* lookup; // root table at offset 0
    uint8_t rootBits;
    uint8_t linbits;
};
extern const Mp3HuffTable mp3HuffTables[32]; // by table_select; empty lookup for 0, 4, 14
extern const uint8_t mp3Count1A[64]; // 6-bit peek -> (length << 4) | vwxy
extern const uint8_t mp3Count1ACodes[16];
extern const uint8_t mp3Count1ALengths[16];

// The code lists the lookups are built from: size x size pairs, x-major.
struct Mp3HuffCodeList
{
    uint8_t size;
    const uint16_t* codes;
    const uint8_t* lengths;
};
extern const Mp3HuffCodeList mp3HuffCodeLists[32];
