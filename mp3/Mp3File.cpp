// MPEG audio container level: tag trimming, stream scanning, the "Xing"/"Info" tag and the
// whole-buffer decoding loop. The file access itself is in Mp3FileAccess.cpp.

#include "mp3/Mp3File.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace
{

// Every frame may add up to 1152 samples per channel, so the block always keeps room for
// that many stereo values before the next frame is decoded.
constexpr size_t reserveValues = 2 * mp3MaxSamplesPerFrame;

// The first allocation is an estimate from the first frame. Bound it so that a stream with
// a bogus estimate (a lying VBR tag, odd first frame) cannot ask for gigabytes up front;
// longer files grow the block by doubling, which costs a handful of copies at most.
constexpr size_t firstBlockCapValues = size_t (32) << 20; // 64 MiB of samples

// A VBR tag only caps the final length; its frame count is not trusted further than this
// multiple of what the data itself suggests.
constexpr uint64_t tagEstimateSlack = 2;

// How far the free-format search looks for the next header.
constexpr int maxFreeFormatSearch = mp3MaxFrameBytes;

// Frames confirmed after the first one before a stream is accepted.
constexpr int framesToConfirm = 10;

uint32_t readLe32 (const uint8_t* p)
{
    return uint32_t (p[0]) | (uint32_t (p[1]) << 8) | (uint32_t (p[2]) << 16) | (uint32_t (p[3]) << 24);
}

uint32_t readBe32 (const uint8_t* p)
{
    return (uint32_t (p[0]) << 24) | (uint32_t (p[1]) << 16) | (uint32_t (p[2]) << 8) | uint32_t (p[3]);
}

// Layer III side information in bytes (after header and CRC).
int sideInfoBytes (const uint8_t* h)
{
    const bool mono = mp3HeaderChannels (h) == 1;
    if (mp3HeaderIsMpeg1 (h))
        return mono ? 17 : 32;
    return mono ? 9 : 17;
}

// The shortest free-format frame (without padding) taken as real. A frame has to hold at
// least its header, the CRC and the fixed side data of one channel (layer III side
// information; the bit allocation of the smallest layer II table, 75 bits; the 32 layer I
// allocation codes). Shorter candidates are stray sync patterns, and taking, say, a 4-byte
// "frame" would put the size estimate at about a thousand times the file.
int minFreeFormatBytes (const uint8_t* h)
{
    int bytes = mp3HeaderBytes + (mp3HeaderHasCrc (h) ? 2 : 0);
    switch (mp3HeaderLayer (h))
    {
        case 1:
            bytes += 16;
            break;
        case 2:
            bytes += 10;
            break;
        default:
            bytes += sideInfoBytes (h);
            break;
    }
    return bytes;
}

bool hasMagic (const uint8_t* p, const char* magic, size_t n) { return std::memcmp (p, magic, n) == 0; }

} // namespace

size_t mp3Id3v2Size (const uint8_t* data, size_t size)
{
    if (data == nullptr || size < 10 || ! hasMagic (data, "ID3", 3))
        return 0;
    // Unknown flag bits, or size bytes that are not sync-safe: not a tag this reader knows.
    if ((data[5] & 0x0F) != 0 || ((data[6] | data[7] | data[8] | data[9]) & 0x80) != 0)
        return 0;
    const size_t body = (size_t (data[6]) << 21) | (size_t (data[7]) << 14) | (size_t (data[8]) << 7) | size_t (data[9]);
    const bool footer = (data[5] & 0x10) != 0;
    return 10 + body + (footer ? 10 : 0);
}

void mp3SkipTags (const uint8_t** data, size_t* size)
{
    const uint8_t* d = *data;
    size_t n = *size;
    if (d == nullptr)
        return;

    const size_t id3v2 = std::min (mp3Id3v2Size (d, n), n);
    d += id3v2;
    n -= id3v2;

    if (n >= 128 && hasMagic (d + n - 128, "TAG", 3))
    {
        n -= 128;
        // The extended ID3v1 block sits right in front of the plain one.
        if (n >= 227 && hasMagic (d + n - 227, "TAG+", 4))
            n -= 227;
    }

    if (n > 32 && hasMagic (d + n - 32, "APETAGEX", 8))
    {
        const uint8_t* footer = d + n - 32;
        // The tag size counts the items and this footer but never the optional 32-byte
        // header; bit 31 of the flags says whether a header precedes the items. Trim only
        // what the tag says it holds, so a footer-only tag takes no audio with it.
        const uint32_t tagSize = readLe32 (footer + 12);
        const uint32_t flags = readLe32 (footer + 20);
        n -= 32;
        if (tagSize >= 32)
        {
            const uint64_t items = tagSize - 32u;
            if (items <= n)
            {
                uint64_t trim = items;
                const bool headerFlagged = (flags & 0x80000000u) != 0;
                if (headerFlagged && items + 32 <= n && hasMagic (d + n - items - 32, "APETAGEX", 8))
                    trim += 32;
                n -= size_t (trim);
            }
        }
    }

    *data = d;
    *size = n;
}

int mp3ReadVbrTag (const uint8_t* frame, int frameBytes, uint32_t* frames, int* delay, int* padding)
{
    *frames = 0;
    *delay = 0;
    *padding = 0;
    if (frame == nullptr || frameBytes <= mp3HeaderBytes || ! mp3HeaderValid (frame) || mp3HeaderLayer (frame) != 3)
        return 0;

    Mp3BitReader br;
    mp3BitReaderInit (&br, frame + mp3HeaderBytes, frameBytes - mp3HeaderBytes);
    if (mp3HeaderHasCrc (frame))
        mp3GetBits (&br, 16);
    Mp3L3GranuleInfo granules[4];
    if (mp3ReadL3SideInfo (&br, granules, frame) < 0 || mp3BitReaderOverrun (&br))
        return 0;

    // Every field is checked against the frame's own length: a short first frame at the
    // end of the data must not lead the reader past it.
    auto fits = [frameBytes] (int offset, int bytes)
    { return offset >= 0 && offset + bytes <= frameBytes; };
    auto isTagAt = [frame, &fits] (int offset)
    { return fits (offset, 4) && (hasMagic (frame + offset, "Xing", 4) || hasMagic (frame + offset, "Info", 4)); };
    int tag = mp3HeaderBytes + (br.pos + 7) / 8;
    // LAME writes the tag where it would sit without a CRC even when the frame announces
    // one (lame -p), 2 bytes inside what is read as side information here; other writers
    // may count the CRC. Either place is taken.
    if (! isTagAt (tag) && mp3HeaderHasCrc (frame))
        tag -= 2;
    if (! isTagAt (tag))
        return 0;
    if (! fits (tag + 4, 4))
        return 0;
    const uint8_t flags = frame[tag + 7];
    if ((flags & 1) == 0)
        return -1;
    if (! fits (tag + 8, 4))
        return 0;
    const uint32_t frameCount = readBe32 (frame + tag + 8);

    int p = tag + 12;
    if (flags & 2)
        p += 4; // byte count
    if (flags & 4)
        p += 100; // table of contents
    if (flags & 8)
        p += 4; // quality
    if (! fits (p, 1))
        return 0;
    *frames = frameCount;
    if (frame[p] == 0)
        return 1; // no encoder extension

    p += 21;
    if (p + 14 >= frameBytes)
    {
        *frames = 0;
        return 0;
    }
    // 12-bit encoder delay and padding. 529 samples of the decoder's own delay are
    // taken off the padding and put on the delay, so the output lines up with the input.
    *delay = ((frame[p] << 4) | (frame[p + 1] >> 4)) + 529;
    *padding = (((frame[p + 1] & 0x0F) << 8) | frame[p + 2]) - 529;
    return 1;
}

bool mp3FramesMatch (const uint8_t* data, int available, int freeFormatBytes)
{
    if (data == nullptr || available < mp3HeaderBytes || ! mp3HeaderValid (data))
        return false;
    int64_t pos = 0;
    int matched = 0;
    for (int n = 0; n < framesToConfirm; ++n)
    {
        const int length = mp3FrameLength (data + pos, freeFormatBytes) + mp3HeaderPadding (data + pos);
        if (length <= mp3HeaderBytes)
            return false;
        pos += length;
        if (pos + mp3HeaderBytes > available)
            return matched > 0;
        // Always against the first header: a drifting chain of near-matches is no stream.
        if (! mp3HeadersCompatible (data, data + pos))
            return false;
        ++matched;
    }
    return true;
}

int mp3FindFrame (const uint8_t* data, int size, int* freeFormatBytes, int* frameBytes)
{
    *frameBytes = 0;
    if (data == nullptr || size <= 0)
        return 0;

    for (int i = 0; i < size - mp3HeaderBytes; ++i)
    {
        const uint8_t* h = data + i;
        if (! mp3HeaderValid (h))
            continue;

        int fb = mp3FrameLength (h, *freeFormatBytes);
        int frameAndPadding = fb + mp3HeaderPadding (h);

        if (fb == 0)
        {
            // Free format: the frame length is the distance to the next compatible header,
            // confirmed by one more compatible header right after that frame.
            const int minBytes = minFreeFormatBytes (h);
            for (int k = mp3HeaderBytes; fb == 0 && k < maxFreeFormatSearch
                                         && int64_t (i) + 2 * int64_t (k) < int64_t (size) - mp3HeaderBytes;
                 ++k)
            {
                if (! mp3HeadersCompatible (h, h + k))
                    continue;
                const int candidate = k - mp3HeaderPadding (h);
                if (candidate < minBytes)
                    continue;
                const int next = candidate + mp3HeaderPadding (h + k);
                if (int64_t (i) + k + next + mp3HeaderBytes <= size && mp3HeadersCompatible (h, h + k + next))
                {
                    frameAndPadding = k;
                    *freeFormatBytes = candidate;
                    fb = candidate;
                }
            }
        }

        const bool confirmed = fb != 0 && int64_t (i) + frameAndPadding <= size && mp3FramesMatch (h, size - i, fb);
        const bool wholeBuffer = i == 0 && frameAndPadding == size;
        if (confirmed || wholeBuffer)
        {
            *frameBytes = frameAndPadding;
            return i;
        }
        *freeFormatBytes = 0;
    }
    return size;
}

namespace
{

// Where the decoding loop puts its samples: one growing block of interleaved 16-bit values
// in the result (mp3DecodeBuffer), or a caller's sink. An output is asked for room for
// the next frame, then told how many values the frame wrote there and how many of them,
// at the front, belong to the encoder's delay.

// The result's own block: malloc'd, grown by doubling, shrunk once at the end.
class BlockOutput
{
public:
    explicit BlockOutput (Mp3FileInfo* result) : info (result) {}

    bool begin (int, size_t estimate, size_t limit)
    {
        blockLimit = limit;
        capacity = std::min (estimate, firstBlockCapValues) + reserveValues;
        info->samples = static_cast<int16_t*> (std::malloc (capacity * sizeof (int16_t)));
        return info->samples != nullptr;
    }

    int16_t* frameSpace()
    {
        if (capacity - info->sampleCount < reserveValues && ! grow())
            return nullptr;
        return info->samples + info->sampleCount;
    }

    bool commit (int16_t* out, size_t values, size_t dropped)
    {
        if (dropped != 0)
            std::memmove (out, out + dropped, (values - dropped) * sizeof (int16_t));
        return true;
    }

    // After the final cut: the block is made exactly as long as what it holds.
    bool finish()
    {
        if (info->sampleCount == capacity)
            return true;
        if (info->sampleCount == 0)
        {
            std::free (info->samples);
            info->samples = nullptr;
            return true;
        }
        void* shrunk = std::realloc (info->samples, info->sampleCount * sizeof (int16_t));
        if (shrunk == nullptr)
            return false;
        info->samples = static_cast<int16_t*> (shrunk);
        return true;
    }

private:
    // Grows the block to at least twice its capacity, never beyond the limit.
    bool grow()
    {
        const size_t wanted = capacity > blockLimit / 2 ? blockLimit : capacity * 2;
        if (wanted <= capacity)
            return false;
        void* grown = std::realloc (info->samples, wanted * sizeof (int16_t));
        if (grown == nullptr)
            return false;
        info->samples = static_cast<int16_t*> (grown);
        capacity = wanted;
        return true;
    }

    Mp3FileInfo* info;
    size_t capacity = 0;
    size_t blockLimit = 0;
};

// A caller's sink: each frame is decoded into a buffer of one frame and handed over.
class SinkOutput
{
public:
    explicit SinkOutput (Mp3SampleSink* s) : sink (s) {}

    bool begin (int channels, size_t estimate, size_t) { return sink->begin (channels, estimate); }

    int16_t* frameSpace() { return frame; }

    bool commit (int16_t* out, size_t values, size_t dropped)
    {
        return values == dropped || sink->write (out + dropped, values - dropped);
    }

    bool finish() { return true; }

private:
    Mp3SampleSink* sink;
    int16_t frame[reserveValues];
};

// The whole-buffer decoding loop, the same for every output.
template <class Output>
Mp3Status decodeStream (Mp3Decoder* decoder, const uint8_t* data, size_t size, Mp3FileInfo* info,
                        size_t maxFramesPerChannel, Output& output)
{
    *info = Mp3FileInfo {};
    // Offsets inside the buffer are ints from here on; a larger buffer would wrap them.
    if (uint64_t (size) >= mp3MaxInputBytes)
        return mp3StatusBadArgument;

    mp3SkipTags (&data, &size);
    if (size == 0)
        return mp3StatusOk;

    decoder->header[0] = 0; // unsynchronised: the first frame starts from a full reset

    int left = int (size);
    int freeFormat = 0;
    int firstFrameBytes = 0;
    for (;;)
    {
        const int offset = mp3FindFrame (data, left, &freeFormat, &firstFrameBytes);
        data += offset;
        left -= offset;
        if (firstFrameBytes != 0)
            break;
        if (offset == 0)
            return mp3StatusOk;
    }

    const uint8_t* first = data;
    const int channels = mp3HeaderChannels (first);
    const int hz = mp3HeaderSampleRate (first);
    const int layer = mp3HeaderLayer (first);
    const size_t samplesPerFrame = size_t (mp3FrameSamples (first)) * size_t (channels);

    bool haveExpected = false;
    uint64_t expected = 0;
    uint64_t expectedPadding = 0; // decoded before the final cut, so the block needs room for it
    int delay = 0;
    if (layer == 3)
    {
        uint32_t tagFrames = 0;
        int tagDelay = 0;
        int tagPadding = 0;
        const int tag = mp3ReadVbrTag (first, firstFrameBytes, &tagFrames, &tagDelay, &tagPadding);
        if (tag == 1)
        {
            // 64-bit: a tag may claim up to 2^32 frames of 2304 values each.
            expected = uint64_t (tagFrames) * samplesPerFrame;
            const uint64_t delayValues = uint64_t (tagDelay) * uint64_t (channels);
            if (expected >= delayValues)
                expected -= delayValues;
            if (tagPadding > 0)
            {
                const uint64_t paddingValues = uint64_t (tagPadding) * uint64_t (channels);
                if (expected >= paddingValues)
                {
                    expected -= paddingValues;
                    expectedPadding = paddingValues;
                }
            }
            if (expected == 0)
                return mp3StatusOk;
            haveExpected = true;
            delay = tagDelay;
        }
        if (tag != 0)
        {
            // The tag frame carries no audio.
            data += firstFrameBytes;
            left -= firstFrameBytes;
        }
    }

    // The most values a result may hold, plus room for one more frame.
    const size_t maxValues = std::min (maxFramesPerChannel, mp3MaxFramesPerChannel) * size_t (channels);
    const size_t blockLimit = maxValues + reserveValues;

    // First estimate from the data: as many frames as the first frame's length fits into
    // what is left. The tag's count refines it but is trusted only as far as the data goes.
    const uint64_t dataEstimate = uint64_t (left / firstFrameBytes) * samplesPerFrame;
    const uint64_t estimate =
        haveExpected ? std::min (expected + expectedPadding, tagEstimateSlack * dataEstimate) : dataEstimate;

    if (! output.begin (channels, size_t (std::min<uint64_t> (estimate, maxValues)), blockLimit))
        return mp3StatusOutOfMemory;
    info->channels = channels;
    info->hz = hz;
    info->layer = layer;

    Mp3Status status = mp3StatusOk;
    size_t toSkip = size_t (delay) * size_t (channels);
    uint64_t bitrateSum = 0;
    uint64_t countedFrames = 0;
    Mp3FrameInfo frame {};
    do
    {
        int16_t* out = output.frameSpace();
        if (out == nullptr)
            return mp3StatusOutOfMemory;

        frame = Mp3FrameInfo {};
        const int n = mp3DecodeFrame (decoder, data, left, out, &frame);
        if (frame.frameBytes < 0 || frame.frameBytes > left)
            break; // the frame decoder never claims more than it was given; do not trust it blindly
        data += frame.frameBytes;
        left -= frame.frameBytes;

        if (n > 0)
        {
            if (frame.hz != info->hz || frame.layer != info->layer
                || (info->channels != 0 && frame.channels != info->channels))
            {
                status = mp3StatusFormatChanged;
                break;
            }
            const size_t written = size_t (n) * size_t (frame.channels);
            const size_t dropped = std::min (written, toSkip);
            toSkip -= dropped;
            const size_t values = written - dropped;
            if (info->sampleCount + values > maxValues)
            {
                // Longer than any int-indexed audio buffer downstream can take.
                status = mp3StatusOutOfMemory;
                break;
            }
            if (! output.commit (out, written, dropped))
                return mp3StatusOutOfMemory;
            info->sampleCount += values;
            bitrateSum += uint64_t (frame.bitrateKbps);
            ++countedFrames;
        }
    } while (frame.frameBytes != 0);

    if (haveExpected && info->sampleCount > expected)
        info->sampleCount = size_t (expected); // the encoder's padding at the end

    if (! output.finish())
        return mp3StatusOutOfMemory;

    if (countedFrames != 0)
        info->avgBitrateKbps = int (bitrateSum / countedFrames);
    return status;
}

} // namespace

Mp3Status mp3DecodeBuffer (Mp3Decoder* decoder, const uint8_t* data, size_t size, Mp3FileInfo* info)
{
    return mp3detail::decodeBufferLimited (decoder, data, size, info, mp3MaxFramesPerChannel);
}

Mp3Status mp3detail::decodeBufferLimited (Mp3Decoder* decoder, const uint8_t* data, size_t size, Mp3FileInfo* info,
                                          size_t maxFramesPerChannel)
{
    // A result that still holds samples is the caller's to free; overwriting it would leak
    // them, and freeing it here would free twice for a caller who already did.
    if (decoder == nullptr || data == nullptr || info == nullptr || info->samples != nullptr || size == SIZE_MAX)
        return mp3StatusBadArgument;
    BlockOutput output (info);
    return decodeStream (decoder, data, size, info, maxFramesPerChannel, output);
}

Mp3Status mp3DecodeBufferToSink (Mp3Decoder* decoder, const uint8_t* data, size_t size, Mp3SampleSink* sink,
                                 Mp3FileInfo* info)
{
    if (decoder == nullptr || data == nullptr || sink == nullptr || info == nullptr || info->samples != nullptr
        || size == SIZE_MAX)
        return mp3StatusBadArgument;
    SinkOutput output (sink);
    return decodeStream (decoder, data, size, info, mp3MaxFramesPerChannel, output);
}
