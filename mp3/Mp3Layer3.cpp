// Layer III: side information, bit reservoir, scale factors, Huffman decoding with
// requantisation, stereo processing, reordering, alias reduction, IMDCT with overlap.
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "mp3/Mp3Internal.h"

namespace
{

// Side-information field widths.
constexpr int part23Bits = 12;
constexpr int bigValuesBits = 9;
constexpr int globalGainBits = 8;
constexpr int tableSelectBits = 5;
constexpr int subblockGainBits = 3;
constexpr int maxBigValues = 288; // 576 lines in pairs

constexpr int linesPerGranule = 576;
constexpr int maxBandEntries = 40;

// Scale factors and the per-band multipliers of one granule and channel.
struct BandFactors
{
    uint8_t raw[maxBandEntries]; // scale factors as read (intensity positions)
    uint8_t illegal[maxBandEntries]; // lower rates: value was the largest of its width
    float factor[maxBandEntries]; // gain x 2^(-(s << (scalefac_scale + 1)) / 4)
    int entries; // entries in the band table
};

int rateNumber (const uint8_t* h)
{
    const int index = mp3HeaderRateIndex (h);
    if (mp3HeaderIsMpeg1 (h))
        return 6 + index;
    return mp3HeaderIsMpeg25 (h) ? index : 3 + index;
}

int countEntries (const uint8_t* bandTable)
{
    int n = 0;
    while (n < maxBandEntries && bandTable[n] != 0)
        ++n;
    return n;
}

// ---- Huffman bit reader -------------------------------------------------------------
// Reads the main-data work area MSB first through a 64-bit cache. Bytes at or past
// `size` read as zero, so corrupt big-value data that asks for more bits than the
// granule (or the whole work area) holds decodes zeros instead of running off the
// buffer: the big-value pairs are decoded without looking at the granule's limit.
struct HuffReader
{
    const uint8_t* data;
    int size; // valid bytes
    int next; // index of the next byte to load
    uint64_t cache; // `bits` valid bits, left aligned
    int bits;

    void start (const uint8_t* d, int validBytes, int bitPos)
    {
        data = d;
        size = validBytes;
        next = bitPos >> 3;
        cache = 0;
        bits = 0;
        refill();
        skip (bitPos & 7);
    }
    void refill()
    {
        if (bits <= 56 && next >= 0 && next + 8 <= size)
        {
            // Whole bytes while the next eight are valid data.
            uint64_t word;
            std::memcpy (&word, data + next, 8);
            word = __builtin_bswap64 (word);
            const int take = (64 - bits) >> 3;
            const int total = bits + take * 8; // 57..64
            uint64_t fresh = word >> bits;
            if (total < 64)
                fresh &= ~(~uint64_t (0) >> total); // the cache stays zero below its valid bits
            cache |= fresh;
            next += take;
            bits = total;
            return;
        }
        while (bits <= 56)
        {
            const uint64_t byte = (next >= 0 && next < size) ? data[next] : 0u;
            ++next;
            cache |= byte << (56 - bits);
            bits += 8;
        }
    }
    uint32_t peek (int n) const { return static_cast<uint32_t> (cache >> (64 - n)); }
    void skip (int n)
    {
        cache <<= n;
        bits -= n;
    }
    uint32_t get (int n)
    {
        if (n == 0)
            return 0;
        const uint32_t v = peek (n);
        skip (n);
        return v;
    }
    int position() const { return next * 8 - bits; }
};

// The fields of a lookup leaf (see Mp3HuffmanTables.cpp).
inline int leafPair (int e) { return e & 0xFF; }
inline int leafSigns (int e) { return e >> 13; }
inline int leafCodeAndSigns (int e) { return (e >> 8) & 31; }
inline int leafCodeLength (int e) { return leafCodeAndSigns (e) - leafSigns (e); }

// Follows the sub-table pointer e of a root entry, consuming the bits of every level
// but the last, and returns the leaf: its code length counts the bits left at its level.
inline int walkSubTables (HuffReader& r, const Mp3HuffTable& t, int e)
{
    r.skip (t.rootBits);
    for (;;)
    {
        const int code = -e;
        const int subBits = code & 15;
        e = t.lookup[(code >> 4) + static_cast<int> (r.peek (subBits))];
        if (e >= 0)
            return e;
        r.skip (subBits);
    }
}

// ---- Count1 quadruples ----------------------------------------------------------------
// A quadruple v, w, x, y (bits 3..0 of its code) inside one band is written as four
// floats at once: lane c is +-factor when its bit is set, else 0, and the sign bits that
// follow the code word go to the set lanes in order. Indexed by the quadruple and the next
// four bits of the stream.
struct Count1Lanes
{
    uint32_t set[16][4]; // all ones in the set lanes
    uint32_t sign[16][16][4]; // [quad][next 4 bits]: the sign bit in each set lane
    uint8_t count[16]; // sign bits taken
    uint8_t last[16]; // lanes up to the last set one (0 for none)

    constexpr Count1Lanes() : set(), sign(), count(), last()
    {
        for (int q = 0; q < 16; ++q)
        {
            int n = 0;
            for (int c = 0; c < 4; ++c)
            {
                if (q & (8 >> c))
                {
                    set[q][c] = 0xFFFFFFFFu;
                    for (int t = 0; t < 16; ++t)
                        sign[q][t][c] = ((t >> (3 - n)) & 1) != 0 ? 0x80000000u : 0u;
                    ++n;
                    last[q] = static_cast<uint8_t> (c + 1);
                }
            }
            count[q] = static_cast<uint8_t> (n);
        }
    }
};

constexpr Count1Lanes count1Lanes;

// ---- Scale factors ------------------------------------------------------------------

void readScaleFactors (Mp3Scratch* s, const Mp3L3GranuleInfo* gi, const uint8_t* header, int ch, int granuleIndex,
                       bool intensityChannel, BandFactors* bf)
{
    Mp3BitReader* br = &s->mainReader;
    std::memset (bf->raw, 0, sizeof (bf->raw));
    std::memset (bf->illegal, 0, sizeof (bf->illegal));
    bf->entries = countEntries (gi->bandTable);

    const bool shortBlock = gi->blockType == 2;
    const bool mixed = shortBlock && gi->mixedBlock;
    int counts[4];
    int slen[4];

    if (mp3HeaderIsMpeg1 (header))
    {
        static const uint8_t layouts[3][4] = { { 6, 5, 5, 5 }, { 9, 9, 9, 9 }, { 8, 9, 9, 9 } };
        const int kind = shortBlock ? (mixed ? 2 : 1) : 0;
        const int slen1 = mp3Mpeg1Slen[0][gi->scalefacCompress & 15];
        const int slen2 = mp3Mpeg1Slen[1][gi->scalefacCompress & 15];
        int e = 0;
        for (int p = 0; p < 4; ++p)
        {
            const int count = layouts[kind][p];
            const int width = p < 2 ? slen1 : slen2;
            // scfsi: the second granule of a long-block channel may reuse partitions.
            if (granuleIndex == 1 && ! shortBlock && (gi->scfsi & (8 >> p)))
            {
                std::memcpy (bf->raw + e, s->firstGranuleScf[ch] + e, static_cast<size_t> (count));
            }
            else
            {
                for (int k = 0; k < count; ++k)
                    bf->raw[e + k] = static_cast<uint8_t> (mp3GetBits (br, width));
            }
            e += count;
        }
        if (granuleIndex == 0)
            std::memcpy (s->firstGranuleScf[ch], bf->raw, sizeof (bf->raw));
        return;
    }

    // Lower sampling rates: scalefac_compress encodes four widths and a partition layout.
    int layout;
    const int sfc = gi->scalefacCompress;
    if (intensityChannel)
    {
        int isc = sfc >> 1;
        if (isc < 180)
        {
            slen[0] = isc / 36;
            slen[1] = (isc % 36) / 6;
            slen[2] = (isc % 36) % 6;
            slen[3] = 0;
            layout = 3;
        }
        else if (isc < 244)
        {
            isc -= 180;
            slen[0] = (isc % 64) >> 4;
            slen[1] = (isc % 16) >> 2;
            slen[2] = isc % 4;
            slen[3] = 0;
            layout = 4;
        }
        else
        {
            isc -= 244;
            slen[0] = isc / 3;
            slen[1] = isc % 3;
            slen[2] = 0;
            slen[3] = 0;
            layout = 5;
        }
    }
    else if (sfc < 400)
    {
        slen[0] = (sfc >> 4) / 5;
        slen[1] = (sfc >> 4) % 5;
        slen[2] = (sfc & 15) >> 2;
        slen[3] = sfc & 3;
        layout = 0;
    }
    else if (sfc < 500)
    {
        const int v = sfc - 400;
        slen[0] = (v >> 2) / 5;
        slen[1] = (v >> 2) % 5;
        slen[2] = v & 3;
        slen[3] = 0;
        layout = 1;
    }
    else
    {
        const int v = sfc - 500; // 9 bits: at most 11, so slen[0] <= 3
        slen[0] = v / 3;
        slen[1] = v % 3;
        slen[2] = 0;
        slen[3] = 0;
        layout = 2;
    }
    const int kind = shortBlock ? (mixed ? 2 : 1) : 0;
    for (int p = 0; p < 4; ++p)
        counts[p] = mp3LsfPartitions[layout][kind][p];

    int e = 0;
    for (int p = 0; p < 4; ++p)
    {
        const int width = slen[p];
        const unsigned largest = (1u << width) - 1u;
        for (int k = 0; k < counts[p] && e < maxBandEntries; ++k, ++e)
        {
            const unsigned v = mp3GetBits (br, width);
            bf->raw[e] = static_cast<uint8_t> (v);
            bf->illegal[e] = v == largest ? 1 : 0;
        }
    }
}

void computeFactors (const Mp3L3GranuleInfo* gi, const uint8_t* header, BandFactors* bf)
{
    const int msBoost = mp3HeaderIsMsStereo (header) ? 2 : 0;
    // 2048 x 2^(-(258 + ms - global_gain) / 4): 0.5 x the standard's 2^((gain - 210) / 4),
    // the other factor of 2 being in the synthesis window's scale. 258 - 255 keeps it positive.
    const float gain = 2048.0f * mp3QuarterPowerScale (258 + msBoost - gi->globalGain);
    const int shift = gi->scalefacScale + 1;
    const bool shortBlock = gi->blockType == 2;
    const int firstShort = shortBlock ? (gi->mixedBlock ? gi->longBandCount : 0) : bf->entries;
    for (int e = 0; e < bf->entries; ++e)
    {
        int sum = bf->raw[e];
        if (e >= firstShort)
            sum += gi->subblockGain[(e - firstShort) % 3] << (2 - gi->scalefacScale);
        else if (gi->preflag && e < 22)
            sum += mp3Pretab[e];
        bf->factor[e] = gain * mp3QuarterPowerScale (sum << shift);
    }
}

// ---- Huffman decoding and requantisation --------------------------------------------

// Returns the number of lines up to the last non-zero value.
int decodeSpectrum (Mp3Scratch* s, const Mp3L3GranuleInfo* gi, const BandFactors* bf, int limit, float* out)
{
    HuffReader r;
    r.start (s->mainData, s->mainDataBytes, s->mainReader.pos);

    const uint8_t* bands = gi->bandTable;
    const int bigLines = gi->bigValues * 2;
    const int region0End = gi->regionCount[0] + 1;
    const int region1End = region0End + gi->regionCount[1] + 1;

    int line = 0;
    int entry = 0;
    int nonzeroEnd = 0;
    while (line < bigLines && entry < bf->entries)
    {
        const int width = bands[entry];
        const int region = entry < region0End ? 0 : (entry < region1End ? 1 : 2);
        const Mp3HuffTable& table = mp3HuffTables[gi->tableSelect[region]];
        const float factor = bf->factor[entry];
        int n = bigLines - line;
        if (n > width)
            n = width;
        if (table.lookup != nullptr)
        {
            // The buffer starts zeroed: pairs of zeros store nothing.
            float* dst = out + line;
            const int linbits = table.linbits;
            for (int k = 0; k < n; k += 2)
            {
                // A pair takes at most 19 + 2 x (13 + 1) = 47 bits.
                if (r.bits < 48)
                    r.refill();
                // The leaf's code word is not consumed yet (codeLength bits, what is left
                // of it after any sub-table prefixes), so that its sign bits can be read
                // from the same cache word and one shift, whose size the leaf holds, steps
                // over both.
                int e = table.lookup[r.peek (table.rootBits)];
                if (e < 0)
                    e = walkSubTables (r, table, e);
                const int xy = leafPair (e);
                const int codeLength = leafCodeLength (e);
                if (xy == 0)
                {
                    r.skip (codeLength);
                    continue;
                }
                nonzeroEnd = line + k + 2;
                const int x = xy >> 4;
                const int y = xy & 15;
                if (linbits == 0 || (x < 15 && y < 15))
                {
                    // One sign bit per non-zero value; the table holds sign(v) |v|^(4/3)
                    // for v in -16..128. Branch-free, since which values are zero is close
                    // to random.
                    const int nx = x != 0;
                    const int ny = y != 0;
                    const int signs = static_cast<int> (r.cache >> (62 - codeLength)) & 3;
                    r.skip (leafCodeAndSigns (e));
                    const int sx = nx & (signs >> 1);
                    const int sy = ny & (nx ? signs : signs >> 1);
                    dst[k] = mp3Pow43Table[16 + ((x ^ -sx) + sx)] * factor;
                    dst[k + 1] = mp3Pow43Table[16 + ((y ^ -sy) + sy)] * factor;
                    continue;
                }
                // An escape (15 with linbits): linbits, then the sign, value by value.
                r.skip (codeLength);
                const int v[2] = { x, y };
                for (int c = 0; c < 2; ++c)
                {
                    int value = v[c];
                    if (value == 0)
                        continue;
                    float magnitude;
                    if (value == 15)
                    {
                        value += static_cast<int> (r.get (linbits));
                        magnitude = mp3Pow43 (value);
                    }
                    else
                    {
                        magnitude = mp3Pow43Table[16 + value];
                    }
                    if (r.get (1))
                        magnitude = -magnitude;
                    dst[k + c] = magnitude * factor;
                }
            }
        }
        line += n;
        if (n == width)
            ++entry;
    }

    // Count1 region: quadruples of -1/0/+1 until the granule's bits run out.
    if (entry < bf->entries)
    {
        int bandEnd = line;
        {
            int start = 0;
            for (int e = 0; e <= entry; ++e)
                start += bands[e];
            bandEnd = start;
        }
        while (line < linesPerGranule)
        {
            r.refill();
            int quad;
            if (gi->count1Table)
            {
                quad = static_cast<int> (r.get (4)) ^ 15;
            }
            else
            {
                const int e = mp3Count1A[r.peek (6)];
                r.skip (e >> 4);
                quad = e & 15;
            }
            if (r.position() > limit)
                break; // the code word ran past the granule: drop it
#if defined(__SSE2__)
            while (line >= bandEnd && entry + 1 < bf->entries)
                bandEnd += bands[++entry];
            if (line + 4 <= bandEnd && line + 4 <= linesPerGranule)
            {
                const int next4 = static_cast<int> (r.cache >> 60);
                const __m128i magnitude = _mm_and_si128 (
                    _mm_castps_si128 (_mm_set1_ps (bf->factor[entry])),
                    _mm_loadu_si128 (reinterpret_cast<const __m128i*> (count1Lanes.set[quad])));
                const __m128i value = _mm_xor_si128 (
                    magnitude, _mm_loadu_si128 (reinterpret_cast<const __m128i*> (count1Lanes.sign[quad][next4])));
                _mm_storeu_si128 (reinterpret_cast<__m128i*> (out + line), value);
                const int taken = count1Lanes.count[quad];
                r.cache <<= taken;
                r.bits -= taken;
                nonzeroEnd = quad != 0 ? line + count1Lanes.last[quad] : nonzeroEnd;
                line += 4;
                continue;
            }
#endif
            // Which of the four values are non-zero is close to random, so each value is
            // built without a branch: a set bit takes the next bit of the cache as its sign
            // and gives +-factor, a clear one takes no bit and gives 0 (the line is zero
            // already). The refill above left at least 57 bits for the code and 4 signs.
            for (int c = 0; c < 4 && line < linesPerGranule; ++c, ++line)
            {
                while (line >= bandEnd && entry + 1 < bf->entries)
                    bandEnd += bands[++entry];
                const uint32_t set = static_cast<uint32_t> (quad >> (3 - c)) & 1u;
                const uint32_t sign = static_cast<uint32_t> (r.cache >> 63) & set;
                r.cache <<= set;
                r.bits -= static_cast<int> (set);
                uint32_t word;
                std::memcpy (&word, &bf->factor[entry], sizeof (word));
                word = (word & (0u - set)) ^ (sign << 31);
                std::memcpy (&out[line], &word, sizeof (word));
                nonzeroEnd = set != 0 ? line + 1 : nonzeroEnd;
            }
        }
    }
    return nonzeroEnd;
}

// ---- Stereo -------------------------------------------------------------------------

void midSide (float* left, float* right, int from, int to)
{
    for (int i = from; i < to; ++i)
    {
        const float m = left[i];
        const float sd = right[i];
        left[i] = m + sd;
        right[i] = m - sd;
    }
}

// Intensity stereo of one granule; only called for joint-stereo frames with two channels.
void intensityStereo (float* left, float* right, const Mp3L3GranuleInfo* gi1, const BandFactors* bf1,
                      const uint8_t* header)
{
    const bool mpeg1 = mp3HeaderIsMpeg1 (header);
    const bool ms = mp3HeaderIsMsStereo (header);
    const uint8_t* bands = gi1->bandTable;
    const int entries = bf1->entries;
    const bool shortBlock = gi1->blockType == 2;
    const int firstShort = shortBlock ? (gi1->mixedBlock ? gi1->longBandCount : 0) : entries;

    // Band number of an entry: long bands count 0, 1, ...; short entries continue with
    // one number per band, shared by its three windows.
    int bandNumber[maxBandEntries];
    int window[maxBandEntries];
    int start[maxBandEntries + 1];
    start[0] = 0;
    for (int e = 0; e < entries; ++e)
    {
        start[e + 1] = start[e] + bands[e];
        if (e < firstShort)
        {
            bandNumber[e] = e;
            window[e] = -1;
        }
        else
        {
            bandNumber[e] = firstShort + (e - firstShort) / 3;
            window[e] = (e - firstShort) % 3;
        }
    }

    // Last band of the second channel with anything in it, per window.
    int windowLimit[3] = { -1, -1, -1 };
    for (int e = 0; e < entries; ++e)
    {
        bool nonzero = false;
        for (int i = start[e]; i < start[e + 1] && ! nonzero; ++i)
            nonzero = right[i] != 0.0f;
        if (! nonzero)
            continue;
        for (int w = 0; w < 3; ++w)
            if (window[e] < 0 || window[e] == w)
                if (bandNumber[e] > windowLimit[w])
                    windowLimit[w] = bandNumber[e];
    }
    if (! shortBlock || gi1->mixedBlock)
    {
        int largest = windowLimit[0];
        if (windowLimit[1] > largest)
            largest = windowLimit[1];
        if (windowLimit[2] > largest)
            largest = windowLimit[2];
        windowLimit[0] = windowLimit[1] = windowLimit[2] = largest;
    }

    const int lastBand = entries > 0 ? bandNumber[entries - 1] : 0;
    const int defaultPosition = mpeg1 ? 3 : 0;
    const float base = mp3IsLsfBase[gi1->scalefacCompress & 1];
    for (int e = 0; e < entries; ++e)
    {
        const int w = window[e] < 0 ? 0 : window[e];
        const bool isBand = bandNumber[e] > windowLimit[w];
        int position = bf1->raw[e];
        bool illegal = ! mpeg1 && bf1->illegal[e];
        if (isBand && bandNumber[e] == lastBand)
        {
            // The last band carries no scale factor: it follows the band before it in the
            // same window when that one is an intensity band too.
            const int previous = window[e] < 0 ? e - 1 : e - 3;
            if (previous >= 0 && windowLimit[w] < bandNumber[previous])
            {
                position = bf1->raw[previous];
                illegal = ! mpeg1 && bf1->illegal[previous];
            }
            else
            {
                position = defaultPosition;
                illegal = false;
            }
        }
        const bool legal = mpeg1 ? position < 7 : (position < 64 && ! illegal);
        if (isBand && legal)
        {
            float kl;
            float kr;
            if (mpeg1)
            {
                kl = mp3IsRatioMpeg1[position][0];
                kr = mp3IsRatioMpeg1[position][1];
            }
            else
            {
                float k = 1.0f;
                for (int i = 0; i < (position + 1) / 2; ++i)
                    k *= base;
                kl = (position & 1) ? k : 1.0f;
                kr = (position & 1) ? 1.0f : k;
            }
            if (ms)
            {
                // The mid/side gain took 1/sqrt(2) off the coded channel; give it back.
                kl *= 1.41421356f;
                kr *= 1.41421356f;
            }
            for (int i = start[e]; i < start[e + 1]; ++i)
            {
                const float v = left[i];
                left[i] = v * kl;
                right[i] = v * kr;
            }
        }
        else if (ms)
        {
            midSide (left, right, start[e], start[e + 1]);
        }
    }
}

// ---- Reorder, alias reduction, IMDCT ------------------------------------------------

void reorderShort (float* x, const uint8_t* bands, int firstShort, int entries)
{
    int line = 0;
    for (int e = 0; e < firstShort; ++e)
        line += bands[e];
    float tmp[3 * 256];
    for (int e = firstShort; e + 2 < entries; e += 3)
    {
        const int width = bands[e];
        for (int w = 0; w < 3; ++w)
            for (int i = 0; i < width; ++i)
                tmp[3 * i + w] = x[line + w * width + i];
        std::memcpy (x + line, tmp, static_cast<size_t> (3 * width) * sizeof (float));
        line += 3 * width;
    }
}

#if defined(__SSE2__)
inline __m128 reversed (__m128 v)
{
    return _mm_shuffle_ps (v, v, _MM_SHUFFLE (0, 1, 2, 3));
}
#endif

void aliasReduce (float* x, int boundaries)
{
#if defined(__SSE2__)
    // Four butterflies at a time; the lines below the boundary run downwards, so they are
    // loaded and stored in reverse lane order. Boundaries never share a line.
    for (int sb = 1; sb <= boundaries; ++sb)
    {
        float* boundary = x + 18 * sb;
        for (int i = 0; i < 8; i += 4)
        {
            const __m128 a = reversed (_mm_loadu_ps (boundary - 4 - i));
            const __m128 b = _mm_loadu_ps (boundary + i);
            const __m128 cs = _mm_loadu_ps (mp3AliasCs + i);
            const __m128 ca = _mm_loadu_ps (mp3AliasCa + i);
            _mm_storeu_ps (boundary - 4 - i, reversed (_mm_sub_ps (_mm_mul_ps (a, cs), _mm_mul_ps (b, ca))));
            _mm_storeu_ps (boundary + i, _mm_add_ps (_mm_mul_ps (b, cs), _mm_mul_ps (a, ca)));
        }
    }
#else
    for (int sb = 1; sb <= boundaries; ++sb)
    {
        float* lo = x + 18 * sb - 1;
        float* hi = x + 18 * sb;
        for (int i = 0; i < 8; ++i)
        {
            const float a = lo[-i];
            const float b = hi[i];
            lo[-i] = a * mp3AliasCs[i] - b * mp3AliasCa[i];
            hi[i] = b * mp3AliasCs[i] + a * mp3AliasCa[i];
        }
    }
#endif
}

// The overlap keeps 9 values per sub-band. After a long block (types 0, 1, 3) they are
// the unwindowed x[18..26] of the 36-point IMDCT, whose second half is symmetric
// (x[35 - i] = x[18 + i]). After a short block they are the already windowed and
// overlapped z[18..23] followed by the unwindowed y2[6..8] of the last short window.
// Which reading applies is chosen by the current block's type: long types 0 and 1 follow
// normal or stop blocks, short and stop blocks follow start or short blocks.
void previousHalf (const float* ov, int blockType, float* prev)
{
    if (blockType == 0 || blockType == 1)
    {
        const float* w = mp3WindowLong[0] + 18;
        for (int i = 0; i < 9; ++i)
        {
            prev[i] = ov[i] * w[i];
            prev[17 - i] = ov[i] * w[17 - i];
        }
        return;
    }
    for (int i = 0; i < 6; ++i)
        prev[i] = ov[i];
    for (int j = 0; j < 6; ++j)
    {
        const int m = j < 3 ? j : 5 - j;
        prev[6 + j] = ov[6 + m] * mp3WindowShort[6 + j];
    }
    for (int i = 12; i < 18; ++i)
        prev[i] = 0.0f;
}

// The IMDCT's sums for the first `bands` sub-bands of x, before any of them is
// overwritten: sums[sb][i] = sum over the 18 lines k, in order, of x[18 sb + k] c[k][i],
// with c = mp3ImdctLongHalf. Each sum is a chain of 18 dependent additions, so one
// sub-band at a time waits on the adder; the 256-bit form runs two sub-bands side by side.
#if MP3_WIDE
MP3_WIDE_TARGET void imdctLongSumsWide (const float* x, int bands, float (*sums)[20])
{
    int sb = 0;
    for (; sb + 2 <= bands; sb += 2)
    {
        const float* xa = x + 18 * sb;
        const float* xb = xa + 18;
        __m256 a0 = _mm256_setzero_ps();
        __m256 a1 = _mm256_setzero_ps();
        __m128 a2 = _mm_setzero_ps();
        __m256 b0 = _mm256_setzero_ps();
        __m256 b1 = _mm256_setzero_ps();
        __m128 b2 = _mm_setzero_ps();
        for (int k = 0; k < 18; ++k)
        {
            const float* c = mp3ImdctLongHalf[k];
            const __m256 c0 = _mm256_loadu_ps (c);
            const __m256 c1 = _mm256_loadu_ps (c + 8);
            const __m128 c2 = _mm_loadu_ps (c + 16);
            const __m256 va = _mm256_set1_ps (xa[k]);
            const __m256 vb = _mm256_set1_ps (xb[k]);
            a0 = _mm256_add_ps (a0, _mm256_mul_ps (va, c0));
            a1 = _mm256_add_ps (a1, _mm256_mul_ps (va, c1));
            a2 = _mm_add_ps (a2, _mm_mul_ps (_mm256_castps256_ps128 (va), c2));
            b0 = _mm256_add_ps (b0, _mm256_mul_ps (vb, c0));
            b1 = _mm256_add_ps (b1, _mm256_mul_ps (vb, c1));
            b2 = _mm_add_ps (b2, _mm_mul_ps (_mm256_castps256_ps128 (vb), c2));
        }
        _mm256_storeu_ps (sums[sb], a0);
        _mm256_storeu_ps (sums[sb] + 8, a1);
        _mm_storeu_ps (sums[sb] + 16, a2);
        _mm256_storeu_ps (sums[sb + 1], b0);
        _mm256_storeu_ps (sums[sb + 1] + 8, b1);
        _mm_storeu_ps (sums[sb + 1] + 16, b2);
    }
    for (; sb < bands; ++sb)
    {
        const float* xa = x + 18 * sb;
        __m256 a0 = _mm256_setzero_ps();
        __m256 a1 = _mm256_setzero_ps();
        __m128 a2 = _mm_setzero_ps();
        for (int k = 0; k < 18; ++k)
        {
            const float* c = mp3ImdctLongHalf[k];
            const __m256 va = _mm256_set1_ps (xa[k]);
            a0 = _mm256_add_ps (a0, _mm256_mul_ps (va, _mm256_loadu_ps (c)));
            a1 = _mm256_add_ps (a1, _mm256_mul_ps (va, _mm256_loadu_ps (c + 8)));
            a2 = _mm_add_ps (a2, _mm_mul_ps (_mm256_castps256_ps128 (va), _mm_loadu_ps (c + 16)));
        }
        _mm256_storeu_ps (sums[sb], a0);
        _mm256_storeu_ps (sums[sb] + 8, a1);
        _mm_storeu_ps (sums[sb] + 16, a2);
    }
}
#endif

void imdctLongSums (const float* x, int bands, float (*sums)[20], bool wide)
{
#if MP3_WIDE
    if (wide)
    {
        imdctLongSumsWide (x, bands, sums);
        return;
    }
#endif
    (void) wide;
    for (int sb = 0; sb < bands; ++sb)
    {
        float* acc = sums[sb];
        for (int i = 0; i < 20; ++i)
            acc[i] = 0.0f;
        for (int k = 0; k < 18; ++k)
        {
            const float v = x[18 * sb + k];
            const float* c = mp3ImdctLongHalf[k];
            for (int i = 0; i < 20; ++i)
                acc[i] += v * c[i];
        }
    }
}

#if defined(__SSE2__)
// imdctLong below for a long block of type 0 or 1 with input, whose previous half comes
// from a long block too, four lines at a time: x[i] = ov[i] w0[18 + i] + first[i] w[i] and
// x[17 - i] = ov[i] w0[35 - i] - first[i] w[17 - i], each product and sum rounded as in
// the scalar form. The mirrored half is computed in reverse lane order and reversed on the
// store. Nothing goes through a scalar array that vector loads would wait on. With
// negateOdd the odd lines come out negated (the frequency inversion of odd sub-bands).
void imdctLongAfterLong (float* x, float* ov, const float* w, const float* first, const float* second, bool negateOdd)
{
    const float* w0 = mp3WindowLong[0];
    const __m128 oddSigns = negateOdd ? _mm_setr_ps (0.0f, -0.0f, 0.0f, -0.0f) : _mm_setzero_ps();
    for (int i = 0; i < 8; i += 4)
    {
        const __m128 o = _mm_loadu_ps (ov + i);
        const __m128 f = _mm_loadu_ps (first + i);
        const __m128 up = _mm_add_ps (_mm_mul_ps (o, _mm_loadu_ps (w0 + 18 + i)), _mm_mul_ps (f, _mm_loadu_ps (w + i)));
        const __m128 down = _mm_sub_ps (_mm_mul_ps (o, reversed (_mm_loadu_ps (w0 + 32 - i))),
                                        _mm_mul_ps (f, reversed (_mm_loadu_ps (w + 14 - i))));
        _mm_storeu_ps (x + i, _mm_xor_ps (up, oddSigns));
        _mm_storeu_ps (x + 14 - i, _mm_xor_ps (reversed (down), oddSigns));
    }
    x[8] = ov[8] * w0[26] + first[8] * w[8];
    const float x9 = ov[8] * w0[27] - first[8] * w[9];
    x[9] = negateOdd ? -x9 : x9;
    for (int i = 0; i < 8; i += 4)
        _mm_storeu_ps (ov + i, _mm_loadu_ps (second + i));
    ov[8] = second[8];
}
#endif

// One long block's IMDCT from its sums (imdctLongSums), windowed and overlapped. The odd
// lines of an odd sub-band are to be negated (negateOdd); returns whether that is still
// to be done.
bool imdctLong (float* x, float* ov, int blockType, const float* sums, bool negateOdd)
{
#if defined(__SSE2__)
    if (sums != nullptr && (blockType == 0 || blockType == 1))
    {
        imdctLongAfterLong (x, ov, mp3WindowLong[blockType], sums, sums + 9, negateOdd);
        return false;
    }
#endif
    float prev[18];
    previousHalf (ov, blockType, prev);
    if (sums == nullptr)
    {
        std::memcpy (x, prev, sizeof (prev));
        for (int i = 0; i < 9; ++i)
            ov[i] = 0.0f;
        return negateOdd;
    }
    const float* first = sums;
    const float* second = sums + 9;
    // First half is antisymmetric: x[17 - i] = -x[i].
    const float* w = mp3WindowLong[blockType];
    for (int i = 0; i < 9; ++i)
    {
        x[i] = prev[i] + first[i] * w[i];
        x[17 - i] = prev[17 - i] - first[i] * w[17 - i];
    }
    for (int i = 0; i < 9; ++i)
        ov[i] = second[i];
    return negateOdd;
}

void imdctShort (float* x, float* ov, bool zeroInput)
{
    float prev[18];
    previousHalf (ov, 2, prev);
    if (zeroInput)
    {
        std::memcpy (x, prev, sizeof (prev));
        for (int i = 0; i < 9; ++i)
            ov[i] = 0.0f;
        return;
    }
    float z[36] = {};
    float lastSecond[3] = {};
    for (int w = 0; w < 3; ++w)
    {
        float y[12];
        float a[3] = {};
        float b[3] = {};
        for (int k = 0; k < 6; ++k)
        {
            const float v = x[3 * k + w];
            for (int i = 0; i < 3; ++i)
            {
                a[i] += v * mp3ImdctShort[k][i];
                b[i] += v * mp3ImdctShort[k][6 + i];
            }
        }
        // 12-point symmetries: y[5 - i] = -y[i], y[11 - i] = y[6 + i].
        for (int i = 0; i < 3; ++i)
        {
            y[i] = a[i];
            y[5 - i] = -a[i];
            y[6 + i] = b[i];
            y[11 - i] = b[i];
        }
        for (int i = 0; i < 12; ++i)
            z[6 + 6 * w + i] += y[i] * mp3WindowShort[i];
        if (w == 2)
            for (int i = 0; i < 3; ++i)
                lastSecond[i] = b[i];
    }
    for (int i = 0; i < 18; ++i)
        x[i] = prev[i] + z[i];
    for (int i = 0; i < 6; ++i)
        ov[i] = z[18 + i];
    for (int i = 0; i < 3; ++i)
        ov[6 + i] = lastSecond[i];
}

void hybrid (float* x, float* overlap, const Mp3L3GranuleInfo* gi, int rate, int nonzeroEnd)
{
    const bool shortBlock = gi->blockType == 2;
    const bool mixed = shortBlock && gi->mixedBlock;
    const int longSubbands = shortBlock ? (mixed ? (rate == 2 ? 4 : 2) : 0) : 32;

    if (shortBlock)
    {
        reorderShort (x, gi->bandTable, mixed ? gi->longBandCount : 0, countEntries (gi->bandTable));
        // Hazard: reordering moves values of the first windows to higher lines, so the
        // bound found in bitstream order no longer holds.
        if (nonzeroEnd > 0)
            nonzeroEnd = linesPerGranule;
        while (nonzeroEnd > 0 && x[nonzeroEnd - 1] == 0.0f)
            --nonzeroEnd;
    }

    // Sub-bands past the last non-zero line (plus the one alias reduction spills into)
    // hold zeros and only play out their overlap.
    int active = nonzeroEnd > 0 ? (nonzeroEnd - 1) / 18 + 2 : 0;
    if (active > 32)
        active = 32;

    int boundaries = longSubbands == 32 ? 31 : (longSubbands > 0 ? longSubbands - 1 : 0);
    if (boundaries > active - 1)
        boundaries = active > 0 ? active - 1 : 0;
    aliasReduce (x, boundaries);

    const int longActive = longSubbands < active ? longSubbands : active;
    alignas (32) float sums[32][20];
    imdctLongSums (x, longActive, sums, mp3UseWide());

    for (int sb = 0; sb < 32; ++sb)
    {
        float* band = x + 18 * sb;
        float* ov = overlap + 9 * sb;
        const bool zero = sb >= active;
        bool negateOdd = (sb & 1) != 0;
        if (sb < longSubbands)
            negateOdd = imdctLong (band, ov, shortBlock ? 0 : gi->blockType, zero ? nullptr : sums[sb], negateOdd);
        else
            imdctShort (band, ov, zero);
        if (negateOdd)
            for (int i = 1; i < 18; i += 2)
                band[i] = -band[i];
    }
}

} // namespace

float mp3QuarterPowerScale (int n)
{
    float r = 1.0f;
    while (n > 0)
    {
        const int c = n < 120 ? n : 120;
        r *= static_cast<float> ((1 << 30) >> (c / 4)) * mp3QuarterPow[c % 4];
        n -= c;
    }
    return r;
}

float mp3Pow43 (int v)
{
    if (v <= 128)
        return mp3Pow43Table[16 + v];
    // Second-order expansion around the nearest multiple of 64 of w (w = 8v below 1024).
    const bool small = v < 1024;
    const int w = small ? 8 * v : v;
    const int h = (w & 32) ? 64 : 0;
    const int m = (w + h) / 64;
    const float f = static_cast<float> ((w % 64) - h) / static_cast<float> ((w - w % 64) + h);
    return mp3Pow43Table[16 + m] * (1.0f + f * (4.0f / 3.0f + f * (2.0f / 9.0f))) * (small ? 16.0f : 256.0f);
}

int mp3ReadL3SideInfo (Mp3BitReader* br, Mp3L3GranuleInfo* gr, const uint8_t* header)
{
    const int channels = mp3HeaderChannels (header);
    const bool mpeg1 = mp3HeaderIsMpeg1 (header);
    const int rate = rateNumber (header);

    int mainDataBegin;
    int granules;
    unsigned scfsiBits = 0;
    if (mpeg1)
    {
        mainDataBegin = static_cast<int> (mp3GetBits (br, 9));
        // Private bits (5 mono, 3 stereo) with 4 scfsi bits per channel, read at once.
        scfsiBits = mp3GetBits (br, channels == 1 ? 9 : 11) & (channels == 1 ? 0xFu : 0xFFu);
        granules = 2;
    }
    else
    {
        // 8 bits of main_data_begin, then 1 or 2 private bits.
        mainDataBegin = static_cast<int> (mp3GetBits (br, channels == 1 ? 9 : 10) >> (channels == 1 ? 1 : 2));
        granules = 1;
    }

    bool shortInChannel[2] = { false, false };
    int part23Sum = 0;
    for (int g = 0; g < granules; ++g)
    {
        for (int ch = 0; ch < channels; ++ch)
        {
            Mp3L3GranuleInfo* gi = gr + g * channels + ch;
            std::memset (gi, 0, sizeof (*gi));
            gi->bandTable = mp3BandsLong[rate];
            gi->part23Length = static_cast<uint16_t> (mp3GetBits (br, part23Bits));
            part23Sum += gi->part23Length;
            gi->bigValues = static_cast<uint16_t> (mp3GetBits (br, bigValuesBits));
            if (gi->bigValues > maxBigValues)
                return -1;
            gi->globalGain = static_cast<uint8_t> (mp3GetBits (br, globalGainBits));
            gi->scalefacCompress = static_cast<uint16_t> (mp3GetBits (br, mpeg1 ? 4 : 9));
            gi->longBandCount = 22;
            if (mp3GetBits (br, 1))
            {
                gi->blockType = static_cast<uint8_t> (mp3GetBits (br, 2));
                if (gi->blockType == 0)
                    return -1;
                gi->mixedBlock = static_cast<uint8_t> (mp3GetBits (br, 1));
                gi->regionCount[0] = 7;
                gi->regionCount[1] = 255;
                if (gi->blockType == 2)
                {
                    shortInChannel[ch] = true;
                    if (gi->mixedBlock)
                    {
                        gi->bandTable = mp3BandsMixed[rate];
                        gi->longBandCount = mpeg1 ? 8 : 6;
                        gi->shortBandCount = 30;
                    }
                    else
                    {
                        gi->bandTable = mp3BandsShort[rate];
                        gi->regionCount[0] = 8;
                        gi->longBandCount = 0;
                        gi->shortBandCount = 39;
                    }
                }
                for (int i = 0; i < 2; ++i)
                    gi->tableSelect[i] = static_cast<uint8_t> (mp3GetBits (br, tableSelectBits));
                for (int i = 0; i < 3; ++i)
                    gi->subblockGain[i] = static_cast<uint8_t> (mp3GetBits (br, subblockGainBits));
            }
            else
            {
                for (int i = 0; i < 3; ++i)
                    gi->tableSelect[i] = static_cast<uint8_t> (mp3GetBits (br, tableSelectBits));
                gi->regionCount[0] = static_cast<uint8_t> (mp3GetBits (br, 4));
                gi->regionCount[1] = static_cast<uint8_t> (mp3GetBits (br, 3));
                gi->regionCount[2] = 255;
            }
            gi->preflag = mpeg1 ? static_cast<uint8_t> (mp3GetBits (br, 1)) : (gi->scalefacCompress >= 500 ? 1 : 0);
            gi->scalefacScale = static_cast<uint8_t> (mp3GetBits (br, 1));
            gi->count1Table = static_cast<uint8_t> (mp3GetBits (br, 1));
        }
    }
    // scfsi belongs to the second granule, and only when neither granule of the channel
    // uses short blocks.
    if (mpeg1)
    {
        for (int ch = 0; ch < channels; ++ch)
        {
            const unsigned bits = (scfsiBits >> (4 * (channels - 1 - ch))) & 15u;
            gr[channels + ch].scfsi = shortInChannel[ch] ? 0 : static_cast<uint8_t> (bits);
        }
    }

    if (part23Sum + br->pos > br->limit + mainDataBegin * 8)
        return -1;
    return mainDataBegin;
}

bool mp3RestoreReservoir (Mp3Decoder* dec, Mp3Scratch* s, Mp3BitReader* frameReader, int mainDataBegin)
{
    const int startByte = frameReader->pos >> 3;
    int frameBytes = (frameReader->limit - frameReader->pos) / 8;
    if (frameBytes < 0)
        frameBytes = 0;
    if (frameBytes > mp3MaxFrameBytes)
        frameBytes = mp3MaxFrameBytes; // hazard: a free-format size beyond the scan's bound

    int reservoirBytes = dec->reservoirBytes;
    if (reservoirBytes < 0 || reservoirBytes > mp3MaxReservoirBytes)
        reservoirBytes = 0;
    const int have = reservoirBytes < mainDataBegin ? reservoirBytes : mainDataBegin;
    std::memcpy (s->mainData, dec->reservoir + (reservoirBytes - have), static_cast<size_t> (have));
    std::memcpy (s->mainData + have, frameReader->data + startByte, static_cast<size_t> (frameBytes));
    s->mainDataBytes = have + frameBytes;
    std::memset (s->mainData + s->mainDataBytes, 0, mp3MainDataTail);
    mp3BitReaderInit (&s->mainReader, s->mainData, s->mainDataBytes);
    return reservoirBytes >= mainDataBegin;
}

void mp3SaveReservoir (Mp3Decoder* dec, const Mp3BitReader* mainReader)
{
    const int start = (mainReader->pos + 7) / 8;
    int remaining = mainReader->limit / 8 - start;
    if (remaining <= 0)
    {
        dec->reservoirBytes = 0;
        return;
    }
    int from = start;
    if (remaining > mp3MaxReservoirBytes)
    {
        from += remaining - mp3MaxReservoirBytes;
        remaining = mp3MaxReservoirBytes;
    }
    std::memmove (dec->reservoir, mainReader->data + from, static_cast<size_t> (remaining));
    dec->reservoirBytes = remaining;
}

void mp3DecodeL3Granule (Mp3Decoder* dec, Mp3Scratch* s, const Mp3L3GranuleInfo* gr, int channels,
                         const uint8_t* header, int granuleIndex)
{
    const bool intensity = channels == 2 && mp3HeaderIsJointIntensity (header);
    const bool ms = channels == 2 && mp3HeaderIsMsStereo (header);
    BandFactors factors[2];
    int nonzeroEnd[2] = { 0, 0 };

    for (int ch = 0; ch < channels; ++ch)
    {
        const Mp3L3GranuleInfo* gi = gr + ch;
        const int limit = s->mainReader.pos + gi->part23Length;
        readScaleFactors (s, gi, header, ch, granuleIndex, intensity && ch == 1, &factors[ch]);
        computeFactors (gi, header, &factors[ch]);
        nonzeroEnd[ch] = decodeSpectrum (s, gi, &factors[ch], limit, s->granule[ch]);
        // The next channel or granule starts exactly at this one's limit.
        s->mainReader.pos = limit;
    }

    if (intensity)
        intensityStereo (s->granule[0], s->granule[1], gr + 1, &factors[1], header);
    else if (ms)
        midSide (s->granule[0], s->granule[1], 0, linesPerGranule);
    if (intensity || ms)
    {
        const int both = nonzeroEnd[0] > nonzeroEnd[1] ? nonzeroEnd[0] : nonzeroEnd[1];
        nonzeroEnd[0] = nonzeroEnd[1] = both;
    }

    const int rate = rateNumber (header);
    for (int ch = 0; ch < channels; ++ch)
        hybrid (s->granule[ch], dec->overlap[ch], gr + ch, rate, nonzeroEnd[ch]);
}
