// Frame level: header rules, decoder reset, resynchronisation and dispatch to the layers.
#include <cstring>

#include "mp3/Mp3Internal.h"

bool mp3HeaderValid (const uint8_t* h)
{
    if (h[0] != 0xFF)
        return false;
    // High nibble 0xF: MPEG-1 or MPEG-2, any layer. 0xE2/0xE3: MPEG 2.5 layer III only.
    const bool knownVersion = (h[1] & 0xF0) == 0xF0 || (h[1] & 0xFE) == 0xE2;
    if (! knownVersion)
        return false;
    if ((h[1] & 0x06) == 0) // layer 00 is reserved
        return false;
    if ((h[2] >> 4) == 15)
        return false;
    if (((h[2] >> 2) & 3) == 3)
        return false;
    return true;
}

bool mp3HeadersCompatible (const uint8_t* h1, const uint8_t* h2)
{
    return mp3HeaderValid (h2)
           && ((h1[1] ^ h2[1]) & 0xFE) == 0 // version and layer; the CRC bit may differ
           && ((h1[2] ^ h2[2]) & 0x0C) == 0 // sampling-rate index
           && mp3HeaderIsFreeFormat (h1) == mp3HeaderIsFreeFormat (h2);
}

int mp3HeaderSampleRate (const uint8_t* h)
{
    int hz = mp3SampleRates[mp3HeaderRateIndex (h)];
    if (! (h[1] & 0x08))
        hz >>= 1;
    if (! (h[1] & 0x10))
        hz >>= 1;
    return hz;
}

int mp3HeaderBitrateKbps (const uint8_t* h)
{
    const int layer = mp3HeaderLayer (h);
    if (layer < 1 || layer > 3)
        return 0;
    const int index = mp3HeaderBitrateIndex (h);
    if (index >= 15)
        return 0;
    return 2 * mp3HalfBitrate[mp3HeaderIsMpeg1 (h) ? 1 : 0][layer - 1][index];
}

int mp3FrameSamples (const uint8_t* h)
{
    const int layer = mp3HeaderLayer (h);
    if (layer == 1)
        return 384;
    if (layer == 3 && ! mp3HeaderIsMpeg1 (h))
        return 576;
    return 1152;
}

int mp3FrameLength (const uint8_t* h, int freeFormatBytes)
{
    const int hz = mp3HeaderSampleRate (h);
    int length = hz > 0 ? mp3FrameSamples (h) * mp3HeaderBitrateKbps (h) * 125 / hz : 0;
    if (mp3HeaderLayer (h) == 1)
        length &= ~3; // layer I counts in 4-byte slots
    return length != 0 ? length : freeFormatBytes;
}

int mp3HeaderPadding (const uint8_t* h)
{
    if (! (h[2] & 0x02))
        return 0;
    return mp3HeaderLayer (h) == 1 ? 4 : 1;
}

void mp3DecoderReset (Mp3Decoder* dec)
{
    std::memset (dec, 0, sizeof (*dec));
}

namespace
{

// Layer I/II frame body: three passes of 4 rounds, each filling 4 (layer I) or 12
// (layer II) slots, scaled with the pass's factors as they are read; every 12 slots are
// transformed, and the frame's 12 or 36 slots are windowed together.
bool decodeLayer12 (Mp3Decoder* dec, Mp3Scratch* s, Mp3BitReader* br, const uint8_t* header, int16_t* pcm)
{
    static_assert (sizeof (Mp3L12ScaleInfo) < 1024, "scale info lives on the stack");
    Mp3L12ScaleInfo info;
    mp3ReadL12ScaleInfo (header, br, &info);
    const int channels = mp3HeaderChannels (header);
    const int groupSize = mp3HeaderLayer (header) == 1 ? 1 : 3;

    // The passes write every slot below totalBands; the sub-bands above stay silent.
    float* granule = &s->granule[0][0];
    for (int ch = 0; ch < channels; ++ch)
        for (int sb = info.totalBands; sb < 32; ++sb)
            std::memset (granule + ch * 576 + sb * 18, 0, 12 * sizeof (float));

    mp3SynthLoadHistory (dec->history, s->synthWork);
    int slots = 0;
    int transformed = 0;
    for (int pass = 0; pass < 3; ++pass)
    {
        mp3DecodeL12Part (granule + slots, br, &info, groupSize, pass, channels);
        slots += 4 * groupSize;
        if (slots == 12)
        {
            mp3SynthTransform (granule, 12, channels, s->synthWork, transformed);
            transformed += 12;
            slots = 0;
        }
        if (mp3BitReaderOverrun (br))
            return false;
    }
    mp3SynthWindow (s->synthWork, transformed, channels, pcm);
    mp3SynthStoreHistory (dec->history, s->synthWork, transformed, channels);
    return true;
}

// Layer III: side information, reservoir, granules. Returns samples per channel, 0 when
// the reservoir was short, -1 on corrupt side information.
int decodeLayer3 (Mp3Decoder* dec, Mp3Scratch* s, Mp3BitReader* br, const uint8_t* header, int16_t* pcm)
{
    const int mainDataBegin = mp3ReadL3SideInfo (br, s->gr, header);
    if (mainDataBegin < 0 || mp3BitReaderOverrun (br))
        return -1;

    const int channels = mp3HeaderChannels (header);
    const int granules = mp3HeaderIsMpeg1 (header) ? 2 : 1;
    int produced = 0;
    if (mp3RestoreReservoir (dec, s, br, mainDataBegin))
    {
        mp3SynthLoadHistory (dec->history, s->synthWork);
        for (int g = 0; g < granules; ++g)
        {
            std::memset (s->granule, 0, sizeof (s->granule));
            mp3DecodeL3Granule (dec, s, s->gr + g * channels, channels, header, g);
            mp3SynthTransform (&s->granule[0][0], 18, channels, s->synthWork, 18 * g);
        }
        mp3SynthWindow (s->synthWork, 18 * granules, channels, pcm);
        mp3SynthStoreHistory (dec->history, s->synthWork, 18 * granules, channels);
        produced = 576 * granules;
    }
    mp3SaveReservoir (dec, &s->mainReader);
    return produced;
}

} // namespace

int mp3DecodeFrame (Mp3Decoder* dec, const uint8_t* data, int size, int16_t* pcm, Mp3FrameInfo* info)
{
    std::memset (info, 0, sizeof (*info));
    if (dec == nullptr || data == nullptr || size <= 0)
        return 0;

    int offset = 0;
    int length = 0;
    // Fast path: the frame continues the stream we are in. Its length is taken from its
    // header as long as the whole frame is there: what follows it (the next frame, the
    // first frame of another stream, trailing bytes or nothing) is the next call's
    // business, so the last frame of a stream is kept whatever comes after it.
    if (size > mp3HeaderBytes && dec->header[0] == 0xFF && mp3HeadersCompatible (dec->header, data))
    {
        length = mp3FrameLength (data, dec->freeFormatBytes) + mp3HeaderPadding (data);
        if (length > size)
            length = 0;
    }
    if (length == 0)
    {
        // A full reset clears the free-format size too; the scan finds it again.
        mp3DecoderReset (dec);
        offset = mp3FindFrame (data, size, &dec->freeFormatBytes, &length);
        // Hazard: a scan that found nothing reports length 0 and offset == size.
        if (length <= 0 || offset < 0 || offset > size || length > size - offset)
        {
            info->frameBytes = offset < 0 ? 0 : (offset > size ? size : offset);
            return 0;
        }
    }

    const uint8_t* frame = data + offset;
    std::memcpy (dec->header, frame, mp3HeaderBytes);
    info->frameBytes = offset + length;
    info->frameOffset = offset;
    info->channels = mp3HeaderChannels (frame);
    info->hz = mp3HeaderSampleRate (frame);
    info->layer = mp3HeaderLayer (frame);
    info->bitrateKbps = mp3HeaderBitrateKbps (frame);

    const int samples = mp3FrameSamples (frame);
    if (pcm == nullptr)
        return samples;

    // A frame shorter than its header (a hostile free-format size) carries nothing.
    if (length <= mp3HeaderBytes)
    {
        dec->header[0] = 0;
        return 0;
    }

    Mp3BitReader br;
    mp3BitReaderInit (&br, frame + mp3HeaderBytes, length - mp3HeaderBytes);
    if (mp3HeaderHasCrc (frame))
        mp3GetBits (&br, 16); // the CRC is not verified

    Mp3Scratch scratch;
    if (info->layer == 3)
    {
        const int produced = decodeLayer3 (dec, &scratch, &br, frame, pcm);
        if (produced < 0)
        {
            dec->header[0] = 0;
            return 0;
        }
        return produced;
    }
    if (! decodeLayer12 (dec, &scratch, &br, frame, pcm))
    {
        dec->header[0] = 0;
        return 0;
    }
    return samples;
}
