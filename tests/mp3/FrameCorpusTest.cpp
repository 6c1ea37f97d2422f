// Replays the frame fuzzer's corpus (fuzz/mp3/corpus/frame) through the same body the
// libFuzzer harness runs, so the ordinary and sanitizer builds both check every input.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "mp3/FrameFuzzTarget.h"
#include "mp3/FrameTestUtil.h"

namespace
{

TEST (Mp3FrameCorpus, EveryInputDecodesWithinBounds)
{
    const std::filesystem::path dir (ZUN_MP3_FRAME_CORPUS);
    ASSERT_TRUE (std::filesystem::is_directory (dir)) << dir;
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator (dir))
        if (entry.is_regular_file())
            files.push_back (entry.path());
    std::sort (files.begin(), files.end()); // the persistent decoder makes order matter
    ASSERT_FALSE (files.empty());
    for (const auto& file : files)
    {
        const std::vector<uint8_t> data = zun_test::readBinary (file.string());
        zun_fuzz::decodeFramesForFuzz (data.data(), data.size());
    }
}

} // namespace
