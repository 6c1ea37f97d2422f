#pragma once

#include <cstdio>
#include <vector>

/** Reads a file of interleaved 32-bit float stereo frames (as `sox -t f32 -c 2`
    writes them) into two channels; a trailing half frame is dropped. Leaves both
    empty when the file cannot be opened. */
inline void readStereoFloats (const char* path, std::vector<float>& left, std::vector<float>& right)
{
    left.clear();
    right.clear();
    if (FILE* f = std::fopen (path, "rb"))
    {
        float frame[2];
        while (std::fread (frame, sizeof (float), 2, f) == 2)
        {
            left.push_back (frame[0]);
            right.push_back (frame[1]);
        }
        std::fclose (f);
    }
}
