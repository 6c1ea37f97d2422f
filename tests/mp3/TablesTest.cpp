// The decoder's tables against their rules (recomputed the slow way), and the Huffman
// lookups against the code lists they are built from.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "mp3/Mp3Internal.h"

namespace
{

// π to double precision, computed without relying on a library constant.
const double pi = std::acos (-1.0);

void expectClose (float actual, double expected, const std::string& what)
{
    // A relative 1e-6 plus an absolute 1e-7, so expected values of zero, such as pow43 of 0, still
    // have a margin.
    EXPECT_NEAR (actual, expected, 1e-6 * std::fabs (expected) + 1e-7) << what;
}

TEST (Mp3Tables, PowerLaw)
{
    // The table is offset by 16, so index 0 holds v = -16. The sign is carried through: v = -8
    // expects -(8^(4/3)) = -16.
    for (int v = -16; v <= 128; ++v)
        expectClose (mp3Pow43Table[16 + v], (v < 0 ? -1 : 1) * std::pow (std::fabs (double (v)), 4.0 / 3.0), "pow43 " + std::to_string (v));
    // Four quarter steps of the global gain: 2^-30, 2^-30.25, 2^-30.5, 2^-30.75.
    for (int k = 0; k < 4; ++k)
        expectClose (mp3QuarterPow[k], std::pow (2.0, -30 - k / 4.0), "quarter");
}

TEST (Mp3Tables, Layer12Multipliers)
{
    // Classes 2..19 sit in rows 0..17. Classes 17, 18 and 19 divide by 3, 5 and 9, and the rest
    // divide by 2^c - 1, so class 4 divides by 15. Each row holds three scale steps of 2^(-1/3).
    for (int c = 2; c <= 19; ++c)
    {
        const double d = c == 17 ? 3 : c == 18 ? 5
                                   : c == 19   ? 9
                                               : std::pow (2.0, c) - 1;
        for (int k = 0; k < 3; ++k)
            expectClose (mp3L12Multipliers[c - 2][k], std::pow (2.0, -20 - k / 3.0) / d, "class " + std::to_string (c));
    }
}

TEST (Mp3Tables, StereoAndAlias)
{
    for (int p = 0; p < 7; ++p)
    {
        // The ratio is tan(pπ/12). At p = 6 it is infinite, so that position is set to left 1 and
        // right 0 outright. At p = 3 the ratio is 1, giving 0.5 and 0.5.
        const double ratio = std::tan (p * pi / 12);
        const double left = p == 6 ? 1.0 : ratio / (1 + ratio);
        const double right = p == 6 ? 0.0 : 1 / (1 + ratio);
        expectClose (mp3IsRatioMpeg1[p][0], left, "is left");
        expectClose (mp3IsRatioMpeg1[p][1], right, "is right");
    }
    expectClose (mp3IsLsfBase[0], std::pow (2.0, -0.25), "lsf base");
    expectClose (mp3IsLsfBase[1], std::sqrt (0.5), "lsf base");
    // The eight alias-reduction coefficients. Each table entry is c normalised by sqrt(1 + c²),
    // with cs the cosine-like part and ca the sine-like part.
    const double c[8] = { -0.6, -0.535, -0.33, -0.185, -0.095, -0.041, -0.0142, -0.0037 };
    for (int i = 0; i < 8; ++i)
    {
        expectClose (mp3AliasCs[i], 1 / std::sqrt (1 + c[i] * c[i]), "cs");
        expectClose (mp3AliasCa[i], c[i] / std::sqrt (1 + c[i] * c[i]), "ca");
    }
}

TEST (Mp3Tables, TransformsAndWindows)
{
    for (int k = 0; k < 18; ++k)
        for (int i = 0; i < 36; ++i)
            EXPECT_NEAR (mp3ImdctLong[k][i], std::cos (pi / 72 * (2 * i + 19) * (2 * k + 1)), 1e-7);
    for (int k = 0; k < 6; ++k)
        for (int i = 0; i < 12; ++i)
            EXPECT_NEAR (mp3ImdctShort[k][i], std::cos (pi / 24 * (2 * i + 7) * (2 * k + 1)), 1e-7);
    for (int i = 0; i < 36; ++i)
    {
        const double sine = std::sin (pi / 36 * (i + 0.5));
        EXPECT_NEAR (mp3WindowLong[0][i], sine, 1e-7);
        // Window 1 (start): the long sine for 0..17, ones for 18..23, the short sine's falling
        // half for 24..29, then zeros. Window 3 (stop) is its mirror. Window 2 is not checked
        // here.
        const double start = i < 18 ? sine : i < 24 ? 1.0
                                         : i < 30   ? std::sin (pi / 12 * (i - 18 + 0.5))
                                                    : 0.0;
        const double stop = i < 6 ? 0.0 : i < 12 ? std::sin (pi / 12 * (i - 6 + 0.5))
                                      : i < 18   ? 1.0
                                                 : sine;
        EXPECT_NEAR (mp3WindowLong[1][i], start, 1e-7) << i;
        EXPECT_NEAR (mp3WindowLong[3][i], stop, 1e-7) << i;
    }
    for (int i = 0; i < 12; ++i)
        EXPECT_NEAR (mp3WindowShort[i], std::sin (pi / 12 * (i + 0.5)), 1e-7);
    for (int r = 0; r < 32; ++r)
    {
        // Rows below 16 use m = 16 + r, and the others count down with m = 31 - r. So r = 16 gives
        // 15 and r = 31 gives 0.
        const int m = r < 16 ? 16 + r : 31 - r;
        for (int k = 0; k < 32; ++k)
            EXPECT_NEAR (mp3SynthDct[r][k], std::cos ((2 * k + 1) * m * pi / 64), 1e-7);
    }
}

TEST (Mp3Tables, SynthesisWindowFolding)
{
    // The same full-window rebuild as the synthesis test, with zeros past 512 so the folded rows
    // can read one step beyond the end.
    auto d = [] (int i) -> double
    {
        if (i >= 512)
            return 0.0;
        if (i <= 256)
            return mp3SynthWindowD[i];
        return (i % 64 == 0 ? 1.0 : -1.0) * mp3SynthWindowD[512 - i];
    };
    // Spot values at the two ends of the stored half, pinning its integer scale.
    EXPECT_EQ (mp3SynthWindowD[1], -1);
    EXPECT_EQ (mp3SynthWindowD[256], 75038);
    // For each group t there are four rows of 16 taps, with tap j stored at j - 1. They run
    // forward from 64t + 1, forward from 64t + 33, backward from 64t + 31 and backward from 64t +
    // 63. At t = 0, j = 1 they read d(1), d(33), d(31) and d(63).
    for (int t = 0; t < 8; ++t)
        for (int j = 1; j <= 16; ++j)
        {
            EXPECT_EQ (mp3SynthWin[t][0][j - 1], d (64 * t + j));
            EXPECT_EQ (mp3SynthWin[t][1][j - 1], d (64 * t + 32 + j));
            EXPECT_EQ (mp3SynthWin[t][2][j - 1], d (64 * t + 32 - j));
            EXPECT_EQ (mp3SynthWin[t][3][j - 1], d (64 * t + 64 - j));
        }
    for (int k = 0; k < 18; ++k)
        for (int i = 0; i < 9; ++i)
        {
            // The half table keeps columns 0..8 and 18..26 of each long IMDCT row, 18 of the 36.
            EXPECT_EQ (mp3ImdctLongHalf[k][i], mp3ImdctLong[k][i]);
            EXPECT_EQ (mp3ImdctLongHalf[k][9 + i], mp3ImdctLong[k][18 + i]);
        }
}

TEST (Mp3Tables, BandTablesCoverTheGranule)
{
    // Nine sample-rate indices. Each list ends at a zero width, and its widths must add up to the
    // 576 lines of a granule.
    for (int rate = 0; rate < 9; ++rate)
    {
        int sum = 0;
        for (int i = 0; mp3BandsLong[rate][i]; ++i)
            sum += mp3BandsLong[rate][i];
        EXPECT_EQ (sum, 576) << "long " << rate;
        sum = 0;
        int entries = 0;
        // Short bands list each width three times, once per window: 13 bands make 39 entries,
        // checked by comparing each entry with the one before inside every group of three.
        for (int i = 0; mp3BandsShort[rate][i]; ++i, ++entries)
        {
            sum += mp3BandsShort[rate][i];
            if (i % 3)
            {
                EXPECT_EQ (mp3BandsShort[rate][i], mp3BandsShort[rate][i - 1]);
            }
        }
        EXPECT_EQ (sum, 576) << "short " << rate;
        EXPECT_EQ (entries, 39);
        sum = 0;
        entries = 0;
        for (int i = 0; mp3BandsMixed[rate][i]; ++i, ++entries)
            sum += mp3BandsMixed[rate][i];
        EXPECT_EQ (sum, 576) << "mixed " << rate;
        // The long part has 6 bands, or 8 for rate indices 6 and up. It is followed by 30 short
        // entries, that is 10 short bands of three windows each.
        EXPECT_EQ (entries, (rate >= 6 ? 8 : 6) + 30);
        // The mixed table's short part is the short table from band 3 on.
        const int longBands = rate >= 6 ? 8 : 6;
        for (int i = 0; i < 30; ++i)
            EXPECT_EQ (mp3BandsMixed[rate][longBands + i], mp3BandsShort[rate][9 + i]);
    }
}

// A leaf: (signs << 13) | ((length + signs) << 8) | (x << 4) | y, with signs the count
// of non-zero values in the pair.
int leafLength (int e, int xy)
{
    // Bits 13 and up hold the sign count, and bits 8..12 hold length + signs, so subtracting gives
    // the code word length. Example: xy = 0x12 has two non-zero values, so signs = 2. A 3-bit code
    // stores 5 and the function returns 3.
    const int signs = e >> 13;
    EXPECT_EQ (signs, ((xy >> 4) != 0) + ((xy & 15) != 0)) << "leaf " << e;
    return ((e >> 8) & 31) - signs;
}

// Walks a lookup the way the decoder does.
int lookupDecode (const Mp3HuffTable& t, uint32_t bits32, int* consumed)
{
    int used = 0;
    // The root level indexes on the top rootBits bits of the 32-bit window.
    int e = t.lookup[bits32 >> (32 - t.rootBits)];
    // A non-negative entry is a leaf whose low byte is the pair. A negative entry points to a
    // subtable.
    if (e >= 0)
    {
        *consumed = leafLength (e, e & 0xFF);
        return e & 0xFF;
    }
    used = t.rootBits;
    for (;;)
    {
        // Negating the entry gives the subtable's offset in bits 4 and up, and the number of bits
        // it peeks in the low 4 bits.
        const int code = -e;
        const int sub = code & 15;
        // Shifts in 64 bits, so removing all 32 used bits stays defined. The mask then keeps sub
        // bits. Example: used = 8 and sub = 4 take bits 8..11 counted from the top.
        const uint32_t peek = static_cast<uint32_t> ((uint64_t (bits32) << used) >> (32 - sub)) & ((1u << sub) - 1u);
        e = t.lookup[(code >> 4) + static_cast<int> (peek)];
        if (e >= 0)
        {
            *consumed = used + leafLength (e, e & 0xFF);
            return e & 0xFF;
        }
        // Only a non-leaf advances used. A leaf adds its own remaining length through leafLength.
        used += sub;
    }
}

TEST (Mp3Tables, HuffmanLookupsDecodeEveryCodeWord)
{
    for (int select = 0; select < 32; ++select)
    {
        const Mp3HuffCodeList& list = mp3HuffCodeLists[select];
        const Mp3HuffTable& table = mp3HuffTables[select];
        // A selector with an empty code list must have no lookup at all.
        if (list.size == 0)
        {
            EXPECT_EQ (table.lookup, nullptr);
            continue;
        }
        // A complete prefix code: the lengths fill the code space exactly.
        double kraft = 0.0;
        // size × size entries, with pair (x, y) at index x · size + y. Lengths whose 2^-len sum to
        // exactly 1 leave no unused code and no overlap.
        for (int i = 0; i < list.size * list.size; ++i)
            kraft += std::ldexp (1.0, -list.lengths[i]);
        EXPECT_DOUBLE_EQ (kraft, 1.0) << select;
        for (int i = 0; i < list.size * list.size; ++i)
        {
            const int len = list.lengths[i];
            // The code word followed by ones, then by zeros: the tail must not matter.
            for (uint32_t tail : { 0u, 0xFFFFFFFFu })
            {
                // The code word is left-aligned in 32 bits and followed by all-zero or all-one
                // tail bits. The len < 32 guard avoids shifting a 32-bit value by 32.
                const uint32_t bits = (uint32_t (list.codes[i]) << (32 - len)) | (len < 32 ? (tail >> len) : 0u);
                int consumed = 0;
                const int xy = lookupDecode (table, bits, &consumed);
                ASSERT_EQ (consumed, len) << "table " << select << " entry " << i;
                // The decoded pair must map back to the entry it came from, through the same x ·
                // size + y indexing.
                ASSERT_EQ ((xy >> 4) * list.size + (xy & 15), i) << "table " << select;
            }
        }
    }
    // Selectors 16..31 share code lists in pairs but differ in the number of extra bits read for
    // large values.
    const int linbits[32] = { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                              1, 2, 3, 4, 6, 8, 10, 13, 4, 5, 6, 7, 8, 9, 11, 13 };
    for (int select = 0; select < 32; ++select)
        EXPECT_EQ (mp3HuffTables[select].linbits, linbits[select]);
}

TEST (Mp3Tables, Count1TableA)
{
    double kraft = 0.0;
    for (int v = 0; v < 16; ++v)
    {
        kraft += std::ldexp (1.0, -mp3Count1ALengths[v]);
        const int len = mp3Count1ALengths[v];
        // The count1 lookup is 6 bits wide. Every padding of a short code must reach the same
        // entry, which holds the length above bit 4 and the value in the low 4 bits.
        for (int tail = 0; tail < (1 << (6 - len)); ++tail)
        {
            const int e = mp3Count1A[(mp3Count1ACodes[v] << (6 - len)) | tail];
            EXPECT_EQ (e >> 4, len);
            EXPECT_EQ (e & 15, v);
        }
    }
    EXPECT_DOUBLE_EQ (kraft, 1.0);
}

} // namespace
