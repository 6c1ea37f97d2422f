// Tables of the MPEG audio standards (ISO/IEC 11172-3, ISO/IEC 13818-3) that have no
// closed form. The formula-driven tables are in Mp3RuleTables.cpp.
#include "mp3/Mp3Internal.h"

// Bit rates in kbps / 2 (doubled on use), [MPEG-1 ? 1 : 0][layer - 1][bit-rate index].
const uint8_t mp3HalfBitrate[2][3][15] = {
    {
        { 0, 16, 24, 28, 32, 40, 48, 56, 64, 72, 80, 88, 96, 112, 128 }, // MPEG-2/2.5 layer I
        { 0, 4, 8, 12, 16, 20, 24, 28, 32, 40, 48, 56, 64, 72, 80 }, // layer II
        { 0, 4, 8, 12, 16, 20, 24, 28, 32, 40, 48, 56, 64, 72, 80 }, // layer III
    },
    {
        { 0, 16, 32, 48, 64, 80, 96, 112, 128, 144, 160, 176, 192, 208, 224 }, // MPEG-1 layer I
        { 0, 16, 24, 28, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192 }, // layer II
        { 0, 16, 20, 24, 28, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160 }, // layer III
    },
};

// Indexed by the sample-rate index, so only 0..2 have entries and an index of 3 must be turned
// away before lookup. The MPEG-2 rates listed with the band tables are these halved and the MPEG
// 2.5 rates quartered, so 48000 gives 24000 and then 12000.
const uint16_t mp3SampleRates[3] = { 44100, 48000, 32000 };

// ---- Layer I/II allocation ---------------------------------------------------------
// Quantisation classes: 0 nothing, 2..16 bits per sample, 17/18/19 grouped 3/5/9 levels.
namespace
{
const uint8_t mapA[16] = { 0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16 };
// Like mapA, except that code 1 selects the grouped 3-level class 17 instead of 2 bits. Codes
// 2..15 then give 3..16 bits.
const uint8_t mapB[16] = { 0, 17, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16 };
const uint8_t mapC[16] = { 0, 17, 18, 3, 19, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 16 };
// Has eight entries, so only codes 0..7 are valid. The grouped classes sit at codes 1, 2 and 4 as
// in mapC; code 3 gives 3 bits, codes 5 and 6 give 4 and 5 bits, and code 7 gives 16.
const uint8_t mapD[8] = { 0, 17, 18, 3, 19, 4, 5, 16 };
// Four entries, for codes 0..3: nothing, 3 levels, 5 levels, then 16 bits.
const uint8_t mapE[4] = { 0, 17, 18, 16 };
// Codes 1..3 select the three grouped classes in order, and each code from 4 to 15 gives that many
// bits per sample. The low-rate and lower-sampling lists both use this map.
const uint8_t mapF[16] = { 0, 17, 18, 19, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15 };
// Same as mapC for codes 0..14, but code 15 gives 14 bits instead of 16.
const uint8_t mapG[16] = { 0, 17, 18, 3, 19, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14 };
} // namespace

// Each list ends with a zero-band segment.
const Mp3L12AllocSegment mp3AllocLayer1[] = { { 32, 4, mapA }, { 0, 0, nullptr } };
// The segments hold 3 + 8 + 12 + 7 bands, 30 in all, before the zero-band terminator.
const Mp3L12AllocSegment mp3AllocHighRate[] = { { 3, 4, mapB }, { 8, 4, mapC }, { 12, 3, mapD }, { 7, 2, mapE }, { 0, 0, nullptr } };
// Two segments that share mapF cover 2 + 10 = 12 bands.
const Mp3L12AllocSegment mp3AllocLowRate[] = { { 2, 4, mapF }, { 10, 3, mapF }, { 0, 0, nullptr } };
// Segments of 4, 7 and 19 bands cover 30 bands: mapG applies to the first four and mapF to the
// rest.
const Mp3L12AllocSegment mp3AllocLowerSampling[] = { { 4, 4, mapG }, { 7, 3, mapF }, { 19, 2, mapF }, { 0, 0, nullptr } };

// ---- Layer III scale-factor bands ------------------------------------------------------
// Rate numbers: 0..2 MPEG 2.5 (11025, 12000, 8000), 3..5 MPEG-2 (22050, 24000, 16000),
// 6..8 MPEG-1 (44100, 48000, 32000). Widths sum to 576.
const uint8_t mp3BandsLong[9][23] = {
    { 6, 6, 6, 6, 6, 6, 8, 10, 12, 14, 16, 20, 24, 28, 32, 38, 46, 52, 60, 68, 58, 54, 0 },
    { 6, 6, 6, 6, 6, 6, 8, 10, 12, 14, 16, 20, 24, 28, 32, 38, 46, 52, 60, 68, 58, 54, 0 },
    { 12, 12, 12, 12, 12, 12, 16, 20, 24, 28, 32, 40, 48, 56, 64, 76, 90, 2, 2, 2, 2, 2, 0 },
    { 6, 6, 6, 6, 6, 6, 8, 10, 12, 14, 16, 20, 24, 28, 32, 38, 46, 52, 60, 68, 58, 54, 0 },
    { 6, 6, 6, 6, 6, 6, 8, 10, 12, 14, 16, 18, 22, 26, 32, 38, 46, 54, 62, 70, 76, 36, 0 },
    { 6, 6, 6, 6, 6, 6, 8, 10, 12, 14, 16, 20, 24, 28, 32, 38, 46, 52, 60, 68, 58, 54, 0 },
    { 4, 4, 4, 4, 4, 4, 6, 6, 8, 8, 10, 12, 16, 20, 24, 28, 34, 42, 50, 54, 76, 158, 0 },
    { 4, 4, 4, 4, 4, 4, 6, 6, 6, 8, 10, 12, 16, 18, 22, 28, 34, 40, 46, 54, 54, 192, 0 },
    { 4, 4, 4, 4, 4, 4, 6, 6, 8, 10, 12, 16, 20, 24, 30, 38, 46, 56, 68, 84, 102, 26, 0 },
};

// Expands to three copies of a width, one per window. Each short row therefore holds 39 widths and
// a 0 terminator in its 40 slots; at 32000 Hz the widths 4+4+4+4+6+8+12+16+20+26+34+42+12 make 192
// per window, and 3 × 192 = 576. In the mixed rows the leading long widths cover 36 lines (4×6+6+6
// at the MPEG-1 rates) or 72 lines at 8000 Hz (12×6), and the short bands supply the other 540 or
// 504.
#define MP3_S3(a) a, a, a
// Short bands, each width listed once per window (13 bands x 3 windows).
const uint8_t mp3BandsShort[9][40] = {
    { MP3_S3 (4), MP3_S3 (4), MP3_S3 (4), MP3_S3 (6), MP3_S3 (8), MP3_S3 (10), MP3_S3 (12), MP3_S3 (14), MP3_S3 (18), MP3_S3 (24), MP3_S3 (30), MP3_S3 (40), MP3_S3 (18), 0 },
    { MP3_S3 (4), MP3_S3 (4), MP3_S3 (4), MP3_S3 (6), MP3_S3 (8), MP3_S3 (10), MP3_S3 (12), MP3_S3 (14), MP3_S3 (18), MP3_S3 (24), MP3_S3 (30), MP3_S3 (40), MP3_S3 (18), 0 },
    { MP3_S3 (8), MP3_S3 (8), MP3_S3 (8), MP3_S3 (12), MP3_S3 (16), MP3_S3 (20), MP3_S3 (24), MP3_S3 (28), MP3_S3 (36), MP3_S3 (2), MP3_S3 (2), MP3_S3 (2), MP3_S3 (26), 0 },
    { MP3_S3 (4), MP3_S3 (4), MP3_S3 (4), MP3_S3 (6), MP3_S3 (6), MP3_S3 (8), MP3_S3 (10), MP3_S3 (14), MP3_S3 (18), MP3_S3 (26), MP3_S3 (32), MP3_S3 (42), MP3_S3 (18), 0 },
    { MP3_S3 (4), MP3_S3 (4), MP3_S3 (4), MP3_S3 (6), MP3_S3 (8), MP3_S3 (10), MP3_S3 (12), MP3_S3 (14), MP3_S3 (18), MP3_S3 (24), MP3_S3 (32), MP3_S3 (44), MP3_S3 (12), 0 },
    { MP3_S3 (4), MP3_S3 (4), MP3_S3 (4), MP3_S3 (6), MP3_S3 (8), MP3_S3 (10), MP3_S3 (12), MP3_S3 (14), MP3_S3 (18), MP3_S3 (24), MP3_S3 (30), MP3_S3 (40), MP3_S3 (18), 0 },
    { MP3_S3 (4), MP3_S3 (4), MP3_S3 (4), MP3_S3 (4), MP3_S3 (6), MP3_S3 (8), MP3_S3 (10), MP3_S3 (12), MP3_S3 (14), MP3_S3 (18), MP3_S3 (22), MP3_S3 (30), MP3_S3 (56), 0 },
    { MP3_S3 (4), MP3_S3 (4), MP3_S3 (4), MP3_S3 (4), MP3_S3 (6), MP3_S3 (6), MP3_S3 (10), MP3_S3 (12), MP3_S3 (14), MP3_S3 (16), MP3_S3 (20), MP3_S3 (26), MP3_S3 (66), 0 },
    { MP3_S3 (4), MP3_S3 (4), MP3_S3 (4), MP3_S3 (4), MP3_S3 (6), MP3_S3 (8), MP3_S3 (12), MP3_S3 (16), MP3_S3 (20), MP3_S3 (26), MP3_S3 (34), MP3_S3 (42), MP3_S3 (12), 0 },
};

// Mixed blocks: the long bands covering the first 36 lines (72 at 8000 Hz), then the
// short bands from band 3 on, once per window (30 entries).
const uint8_t mp3BandsMixed[9][40] = {
    { 6, 6, 6, 6, 6, 6, MP3_S3 (6), MP3_S3 (8), MP3_S3 (10), MP3_S3 (12), MP3_S3 (14), MP3_S3 (18), MP3_S3 (24), MP3_S3 (30), MP3_S3 (40), MP3_S3 (18), 0 },
    { 6, 6, 6, 6, 6, 6, MP3_S3 (6), MP3_S3 (8), MP3_S3 (10), MP3_S3 (12), MP3_S3 (14), MP3_S3 (18), MP3_S3 (24), MP3_S3 (30), MP3_S3 (40), MP3_S3 (18), 0 },
    { 12, 12, 12, 12, 12, 12, MP3_S3 (12), MP3_S3 (16), MP3_S3 (20), MP3_S3 (24), MP3_S3 (28), MP3_S3 (36), MP3_S3 (2), MP3_S3 (2), MP3_S3 (2), MP3_S3 (26), 0 },
    { 6, 6, 6, 6, 6, 6, MP3_S3 (6), MP3_S3 (6), MP3_S3 (8), MP3_S3 (10), MP3_S3 (14), MP3_S3 (18), MP3_S3 (26), MP3_S3 (32), MP3_S3 (42), MP3_S3 (18), 0 },
    { 6, 6, 6, 6, 6, 6, MP3_S3 (6), MP3_S3 (8), MP3_S3 (10), MP3_S3 (12), MP3_S3 (14), MP3_S3 (18), MP3_S3 (24), MP3_S3 (32), MP3_S3 (44), MP3_S3 (12), 0 },
    { 6, 6, 6, 6, 6, 6, MP3_S3 (6), MP3_S3 (8), MP3_S3 (10), MP3_S3 (12), MP3_S3 (14), MP3_S3 (18), MP3_S3 (24), MP3_S3 (30), MP3_S3 (40), MP3_S3 (18), 0 },
    { 4, 4, 4, 4, 4, 4, 6, 6, MP3_S3 (4), MP3_S3 (6), MP3_S3 (8), MP3_S3 (10), MP3_S3 (12), MP3_S3 (14), MP3_S3 (18), MP3_S3 (22), MP3_S3 (30), MP3_S3 (56), 0 },
    { 4, 4, 4, 4, 4, 4, 6, 6, MP3_S3 (4), MP3_S3 (6), MP3_S3 (6), MP3_S3 (10), MP3_S3 (12), MP3_S3 (14), MP3_S3 (16), MP3_S3 (20), MP3_S3 (26), MP3_S3 (66), 0 },
    { 4, 4, 4, 4, 4, 4, 6, 6, MP3_S3 (4), MP3_S3 (6), MP3_S3 (8), MP3_S3 (12), MP3_S3 (16), MP3_S3 (20), MP3_S3 (26), MP3_S3 (34), MP3_S3 (42), MP3_S3 (12), 0 },
};
#undef MP3_S3

// MPEG-1 scale-factor lengths (slen1, slen2) by scalefac_compress.
const uint8_t mp3Mpeg1Slen[2][16] = {
    { 0, 0, 0, 0, 3, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4 },
    { 0, 1, 2, 3, 0, 1, 2, 3, 1, 2, 3, 1, 2, 3, 2, 3 },
};

// Lower sampling rates: scale-factor entries per partition, [layout][long, short, mixed][4].
// Layouts 0..2 plain, 3..5 the intensity-stereo channel.
const uint8_t mp3LsfPartitions[6][3][4] = {
    { { 6, 5, 5, 5 }, { 9, 9, 9, 9 }, { 6, 9, 9, 9 } },
    { { 6, 5, 7, 3 }, { 9, 9, 12, 6 }, { 6, 9, 12, 6 } },
    { { 11, 10, 0, 0 }, { 18, 18, 0, 0 }, { 15, 18, 0, 0 } },
    { { 7, 7, 7, 0 }, { 12, 12, 12, 0 }, { 6, 15, 12, 0 } },
    { { 6, 6, 6, 3 }, { 12, 9, 9, 6 }, { 6, 12, 9, 6 } },
    { { 8, 8, 5, 0 }, { 15, 12, 9, 0 }, { 6, 18, 9, 0 } },
};

// Holds one value per long band, 22 in all, matching the 22 widths in each mp3BandsLong row. Only
// bands 11 to 20 are nonzero, rising from 1 to 3 and falling back to 2.
const uint8_t mp3Pretab[22] = { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 3, 3, 3, 2, 0 };
