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

} // namespace

void mp3ReadL12ScaleInfo (const uint8_t* header, Mp3BitReader* br, Mp3L12ScaleInfo* info)
{
    std::memset (info, 0, sizeof (*info));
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
        const uint8_t first = map[mp3GetBits (br, bits)];
        info->allocClass[2 * sb] = first;
        if (sb < stereoBands)
            info->allocClass[2 * sb + 1] = map[mp3GetBits (br, bits)];
        else
            info->allocClass[2 * sb + 1] = stereoBands == 0 ? 0 : first;
    }

    const bool layer1 = mp3HeaderLayer (header) == 1;
    for (int i = 0; i < 2 * totalBands; ++i)
    {
        if (info->allocClass[i] == 0)
            info->selector[i] = 6;
        else
            info->selector[i] = layer1 ? 2 : static_cast<uint8_t> (mp3GetBits (br, selectorBits));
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
                previous = scaleFactor (static_cast<int> (mp3GetBits (br, scaleIndexBits)), allocClass);
            out[part] = previous;
        }
    }

    // The second channel above the stereo bound shares the first channel's samples.
    for (int sb = stereoBands; sb < totalBands; ++sb)
        info->allocClass[2 * sb + 1] = 0;
}

int mp3DequantizeL12Granule (float* granule, Mp3BitReader* br, const Mp3L12ScaleInfo* info, int groupSize)
{
    // granule points at the first free slot of channel 0; channel 1 is 576 floats on.
    for (int round = 0; round < 4; ++round)
    {
        const int slot = round * groupSize;
        for (int i = 0; i < 2 * info->totalBands; ++i)
        {
            const int allocClass = info->allocClass[i];
            if (allocClass == 0)
                continue;
            float* out = granule + (i & 1) * 576 + (i >> 1) * 18 + slot;
            if (allocClass <= 16)
            {
                const int bias = (1 << (allocClass - 1)) - 1;
                for (int k = 0; k < groupSize; ++k)
                    out[k] = static_cast<float> (static_cast<int> (mp3GetBits (br, allocClass)) - bias);
            }
            else
            {
                // Three samples share one code of 5, 7 or 10 bits (3, 5 or 9 levels).
                static const uint8_t codeBits[3] = { 5, 7, 10 };
                static const uint8_t levels[3] = { 3, 5, 9 };
                const int levelCount = levels[allocClass - 17];
                unsigned code = mp3GetBits (br, codeBits[allocClass - 17]);
                for (int k = 0; k < groupSize; ++k)
                {
                    out[k] = static_cast<float> (static_cast<int> (code % levelCount) - levelCount / 2);
                    code /= levelCount;
                }
            }
        }
    }
    return groupSize * 4;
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
