// libFuzzer harness: tag trimming, ID3v2 size, VBR tag reader and frame scanner.
#include "mp3/FileFuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    filefuzz::tagsAndScan (data, size);
    return 0;
}
