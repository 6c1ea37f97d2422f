// Layers I and II: bit allocation, scale factors and dequantisation into the granule
// buffer (sub-band major, 18 slots per sub-band, of which each pass uses 12).
#include <cstring>

#include "mp3/Mp3Internal.h"

namespace
{

// Field widths of the layer I/II side information.
constexpr int selectorBits = 2; // layer II scale-factor selection
constexpr int scaleIndexBits = 6; // scale-factor index

const Mp3L12AllocSegment* chooseTable (const uint8_t* header, int* bands)
{
    if (mp3HeaderLayer (header) == 1)
    {
        *bands = 32;
        return mp3AllocLayer1;
    }
    if (! mp3HeaderIsMpeg1 (header))
    {
        *bands = 30;
        return mp3AllocLowerSampling;
    }
    const int kbps = mp3HeaderBitrateKbps (header);
    const int perChannel = mp3HeaderChannels (header) == 1 ? kbps : kbps / 2;
    const int hz = mp3HeaderSampleRate (header);
    if (perChannel >= 1 && perChannel <= 55)
    {
        *bands = hz == 32000 ? 12 : 8;
        return mp3AllocLowRate;
    }
    if (perChannel >= 56 && perChannel <= 95)
    {
        *bands = 27;
        return mp3AllocHighRate;
    }
    // 96 kbps per channel and above, or free format.
    *bands = hz == 48000 ? 27 : 30;
    return mp3AllocHighRate;
}

float scaleFactor (int index, int allocClass)
{
    // (2^21 >> index / 3) x 2^-20 x 2^(-(index mod 3) / 3) / D(class) = 2^(1 - index / 3) / D.
    return static_cast<float> (1 << (21 - index / 3)) * mp3L12Multipliers[allocClass - 2][index % 3];
}

// A reader for the side information and the sample codes: one unaligned 64-bit load per
// field instead of a byte loop, with the same rules as mp3GetBits (nothing at or past the limit is touched; a
// code that would cross the limit reads as 0 and still moves the position on).
struct SampleReader
{
    const uint8_t* data;
    int pos;
    int limit;
    int limitBytes;

    explicit SampleReader (const Mp3BitReader* br)
        : data (br->data), pos (br->pos), limit (br->limit), limitBytes ((br->limit + 7) >> 3)
    {
    }

    uint32_t get (int n) // 1..24 bits
    {
        const int start = pos;
        pos = start + n;
        if (start < 0 || start + n > limit)
            return 0;
        const int byte = start >> 3;
        uint64_t word = 0;
        if (byte + 8 <= limitBytes)
        {
            std::memcpy (&word, data + byte, 8);
            word = __builtin_bswap64 (word);
        }
        else
        {
            for (int i = 0; i < 8; ++i)
                word = (word << 8) | (byte + i < limitBytes ? data[byte + i] : 0u);
        }
        return static_cast<uint32_t> ((word << (start & 7)) >> (64 - n));
    }
};

} // namespace

void mp3ReadL12ScaleInfo (const uint8_t* header, Mp3BitReader* br, Mp3L12ScaleInfo* info)
{
    std::memset (info, 0, sizeof (*info));
    SampleReader r (br);
    const int mode = mp3HeaderMode (header);
    const int stereoBound = mode == 3 ? 0 : (mode == 1 ? 4 + 4 * mp3HeaderModeExtension (header) : 32);

    int totalBands = 0;
    const Mp3L12AllocSegment* segment = chooseTable (header, &totalBands);
    const int stereoBands = totalBands < stereoBound ? totalBands : stereoBound;
    info->totalBands = static_cast<uint8_t> (totalBands);
    info->stereoBands = static_cast<uint8_t> (stereoBands);

    // Allocation: the code width changes per segment; the table's band count may end
    // inside a segment (8 or 12 of the low-rate table, 27 of the high-rate one).
    int segmentLeft = segment->bands;
    for (int sb = 0; sb < totalBands; ++sb)
    {
        while (segmentLeft == 0)
        {
            ++segment;
            segmentLeft = segment->bands;
        }
        --segmentLeft;
        const uint8_t* map = segment->map;
        const int bits = segment->bits;
        const uint8_t first = map[r.get (bits)];
        info->allocClass[2 * sb] = first;
        if (sb < stereoBands)
            info->allocClass[2 * sb + 1] = map[r.get (bits)];
        else
            info->allocClass[2 * sb + 1] = stereoBands == 0 ? 0 : first;
    }

    const bool layer1 = mp3HeaderLayer (header) == 1;
    for (int i = 0; i < 2 * totalBands; ++i)
    {
        if (info->allocClass[i] == 0)
            info->selector[i] = 6;
        else
            info->selector[i] = layer1 ? 2 : static_cast<uint8_t> (r.get (selectorBits));
    }

    for (int i = 0; i < 2 * totalBands; ++i)
    {
        float* out = info->scale + 3 * i;
        const int allocClass = info->allocClass[i];
        if (allocClass == 0)
        {
            out[0] = out[1] = out[2] = 0.0f;
            continue;
        }
        // Bit 4: part 0 reads, bit 2: part 1, bit 1: part 2; a part that reads nothing
        // repeats the one before it.
        const int mask = 4 + ((19 >> info->selector[i]) & 3);
        float previous = 0.0f;
        for (int part = 0; part < 3; ++part)
        {
            if (mask & (4 >> part))
                previous = scaleFactor (static_cast<int> (r.get (scaleIndexBits)), allocClass);
            out[part] = previous;
        }
    }

    // The second channel above the stereo bound shares the first channel's samples.
    for (int sb = stereoBands; sb < totalBands; ++sb)
        info->allocClass[2 * sb + 1] = 0;
    br->pos = r.pos;
}

namespace
{

// The three samples of every grouped code (classes 17, 18, 19: 3, 5 or 9 levels in 5, 7 or
// 10 bits), so that splitting a code costs a load instead of two divisions per sample.
struct GroupedCode
{
    int8_t v[3];
};

template <int Levels, int Bits>
struct GroupedTable
{
    GroupedCode codes[1 << Bits];

    constexpr GroupedTable() : codes()
    {
        for (int c = 0; c < (1 << Bits); ++c)
        {
            int code = c;
            for (int k = 0; k < 3; ++k)
            {
                codes[c].v[k] = static_cast<int8_t> (code % Levels - Levels / 2);
                code /= Levels;
            }
        }
    }
};

constexpr GroupedTable<3, 5> grouped3;
constexpr GroupedTable<5, 7> grouped5;
constexpr GroupedTable<9, 10> grouped9;

const GroupedCode* groupedCodes (int allocClass)
{
    return allocClass == 17 ? grouped3.codes : (allocClass == 18 ? grouped5.codes : grouped9.codes);
}

// Reads the samples of one entry for one round (groupSize of them) into out[0..groupSize),
// each multiplied by factor; with Shared, out2 gets them multiplied by factor2 as well
// (the second channel above the stereo bound).
template <bool Shared>
inline void readEntry (SampleReader& r, int allocClass, int groupSize, float factor, float* out, float factor2,
                       float* out2)
{
    if (allocClass <= 16)
    {
        const int bias = (1 << (allocClass - 1)) - 1;
        const int start = r.pos;
        const int byte = start >> 3;
        if (groupSize == 3 && start + 3 * allocClass <= r.limit && byte + 8 <= r.limitBytes)
        {
            // All three codes of a layer II group (at most 7 + 48 bits) from one load.
            uint64_t word;
            std::memcpy (&word, r.data + byte, 8);
            word = __builtin_bswap64 (word) << (start & 7);
            const uint32_t mask = (1u << allocClass) - 1u;
            r.pos = start + 3 * allocClass;
            // Straight from the word to the samples: codes kept in an array here went
            // through memory, and the vector load that read them back waited on the stores.
            const float v0 = static_cast<float> (static_cast<int> (word >> (64 - allocClass)) - bias);
            const float v1 = static_cast<float> (static_cast<int> ((word >> (64 - 2 * allocClass)) & mask) - bias);
            const float v2 = static_cast<float> (static_cast<int> ((word >> (64 - 3 * allocClass)) & mask) - bias);
            out[0] = v0 * factor;
            out[1] = v1 * factor;
            out[2] = v2 * factor;
            if (Shared)
            {
                out2[0] = v0 * factor2;
                out2[1] = v1 * factor2;
                out2[2] = v2 * factor2;
            }
            return;
        }
        int codes[3];
        for (int k = 0; k < groupSize; ++k)
            codes[k] = static_cast<int> (r.get (allocClass));
        for (int k = 0; k < groupSize; ++k)
        {
            const float v = static_cast<float> (codes[k] - bias);
            out[k] = v * factor;
            if (Shared)
                out2[k] = v * factor2;
        }
        return;
    }
    static const uint8_t codeBits[3] = { 5, 7, 10 };
    const GroupedCode& g = groupedCodes (allocClass)[r.get (codeBits[allocClass - 17])];
    for (int k = 0; k < groupSize; ++k)
    {
        const float v = static_cast<float> (g.v[k]);
        out[k] = v * factor;
        if (Shared)
            out2[k] = v * factor2;
    }
}

// Zeroes the 4 (layer I) or 12 (layer II) slots of one pass in a row (no library call for
// so few bytes).
inline void zeroSlots (float* out, int slots)
{
    for (int k = 0; k < 12; k += 4)
    {
        if (k >= slots)
            break;
        out[k] = out[k + 1] = out[k + 2] = out[k + 3] = 0.0f;
    }
}

} // namespace

int mp3DequantizeL12Granule (float* granule, Mp3BitReader* br, const Mp3L12ScaleInfo* info, int groupSize)
{
    // granule points at the first free slot of channel 0; channel 1 is 576 floats on.
    SampleReader r (br);
    for (int round = 0; round < 4; ++round)
    {
        const int slot = round * groupSize;
        for (int i = 0; i < 2 * info->totalBands; ++i)
        {
            const int allocClass = info->allocClass[i];
            if (allocClass != 0)
                readEntry<false> (r, allocClass, groupSize, 1.0f, granule + (i & 1) * 576 + (i >> 1) * 18 + slot,
                                  0.0f, nullptr);
        }
    }
    br->pos = r.pos;
    return groupSize * 4;
}

void mp3DecodeL12Part (float* granule, Mp3BitReader* br, const Mp3L12ScaleInfo* info, int groupSize, int part,
                       int channels)
{
    // The entries that carry samples, in bitstream order, with where their samples go and
    // this part's factors; the slots of the others are zeroed once for the whole pass.
    struct Entry
    {
        float* out;
        float* shared; // the second channel above the stereo bound, or null
        float factor;
        float sharedFactor;
        int allocClass;
    };
    Entry entries[64];
    int count = 0;
    const int passSlots = 4 * groupSize;
    const int totalBands = info->totalBands;
    const int stereoBands = info->stereoBands;
    for (int sb = 0; sb < totalBands; ++sb)
    {
        float* left = granule + sb * 18;
        float* right = left + 576;
        const int leftClass = info->allocClass[2 * sb];
        const float leftFactor = info->scale[6 * sb + part];
        const float rightFactor = info->scale[6 * sb + 3 + part];
        // Above the stereo bound the second channel plays the first one's samples.
        const bool shared = sb >= stereoBands && channels == 2;
        if (leftClass != 0)
            entries[count++] = { left, shared ? right : nullptr, leftFactor, rightFactor, leftClass };
        else
        {
            zeroSlots (left, passSlots);
            if (shared)
                zeroSlots (right, passSlots);
        }
        if (sb < stereoBands)
        {
            const int rightClass = info->allocClass[2 * sb + 1];
            if (rightClass != 0)
                entries[count++] = { right, nullptr, rightFactor, 0.0f, rightClass };
            else
                zeroSlots (right, passSlots);
        }
    }

    SampleReader r (br);
    for (int round = 0; round < 4; ++round)
    {
        const int slot = round * groupSize;
        for (int i = 0; i < count; ++i)
        {
            const Entry& e = entries[i];
            if (e.shared != nullptr)
                readEntry<true> (r, e.allocClass, groupSize, e.factor, e.out + slot, e.sharedFactor, e.shared + slot);
            else
                readEntry<false> (r, e.allocClass, groupSize, e.factor, e.out + slot, 0.0f, nullptr);
        }
    }
    br->pos = r.pos;
}

void mp3ApplyL12ScaleFactors (const Mp3L12ScaleInfo* info, int part, float* granule)
{
    float* left = granule;
    float* right = granule + 576;
    for (int sb = info->stereoBands; sb < info->totalBands; ++sb)
        std::memcpy (right + sb * 18, left + sb * 18, 12 * sizeof (float));
    for (int sb = 0; sb < info->totalBands; ++sb)
    {
        const float leftFactor = info->scale[6 * sb + part];
        const float rightFactor = info->scale[6 * sb + 3 + part];
        for (int k = 0; k < 12; ++k)
        {
            left[sb * 18 + k] *= leftFactor;
            right[sb * 18 + k] *= rightFactor;
        }
    }
}
