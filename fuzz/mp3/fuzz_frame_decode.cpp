// libFuzzer harness: frame-by-frame decoding with a persistent decoder.
#include "mp3/FrameFuzzTarget.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    zun_fuzz::decodeFramesForFuzz (data, size);
    return 0;
}
