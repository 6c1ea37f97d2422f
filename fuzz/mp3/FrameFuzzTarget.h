#pragma once
// Frame-level fuzz body, shared by the libFuzzer harness and the corpus replay test.
//
// One decoder persists across inputs, as it does across the frames of a file, so the
// reservoir, overlap and synthesis history a previous input left behind are part of
// the state under test. Every call checks the invariants a caller relies on.

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "mp3/Mp3Decoder.h"

namespace zun_fuzz
{

inline void frameCheck (bool ok)
{
    if (! ok)
        std::abort();
}

inline Mp3Decoder& persistentFrameDecoder()
{
    static Mp3Decoder decoder; // zero-initialised: unsynchronised
    return decoder;
}

// Decodes data frame by frame: the first byte picks whether the persistent decoder is
// kept (odd), marked unsynchronised (even), and whether a null destination is used.
inline void decodeFramesForFuzz (const uint8_t* data, size_t size)
{
    if (size < 1 || size > (1u << 20))
        return;
    Mp3Decoder& dec = persistentFrameDecoder();
    const uint8_t control = data[0];
    ++data;
    --size;
    if ((control & 1) == 0)
        dec.header[0] = 0;

    int16_t pcm[mp3MaxSamplesPerFrame * 2 + 16];
    const int16_t guard = 0x5A5A;
    for (int i = mp3MaxSamplesPerFrame * 2; i < mp3MaxSamplesPerFrame * 2 + 16; ++i)
        pcm[i] = guard;

    size_t pos = 0;
    int calls = 0;
    while (pos < size && calls++ < 4096)
    {
        Mp3FrameInfo info;
        const bool parseOnly = (control & 2) != 0 && (calls % 3) == 0;
        const int n = mp3DecodeFrame (&dec, data + pos, static_cast<int> (size - pos), parseOnly ? nullptr : pcm, &info);
        frameCheck (n >= 0 && n <= mp3MaxSamplesPerFrame);
        frameCheck (info.frameBytes >= 0 && static_cast<size_t> (info.frameBytes) <= size - pos);
        if (n > 0)
        {
            frameCheck (info.channels == 1 || info.channels == 2);
            frameCheck (info.layer >= 1 && info.layer <= 3);
            frameCheck (info.hz >= 8000 && info.hz <= 48000);
            frameCheck (info.frameOffset >= 0 && info.frameOffset < info.frameBytes);
        }
        for (int i = mp3MaxSamplesPerFrame * 2; i < mp3MaxSamplesPerFrame * 2 + 16; ++i)
            frameCheck (pcm[i] == guard);
        frameCheck (dec.reservoirBytes >= 0 && dec.reservoirBytes <= mp3MaxReservoirBytes);
        if (info.frameBytes == 0)
            break;
        pos += static_cast<size_t> (info.frameBytes);
    }
}

} // namespace zun_fuzz
