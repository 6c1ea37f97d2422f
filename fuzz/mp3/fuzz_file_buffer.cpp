// libFuzzer harness: whole-buffer decoding (tags, scan, VBR tag, frame loop).
#include "mp3/FileFuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    filefuzz::decodeBuffer (data, size);
    return 0;
}
