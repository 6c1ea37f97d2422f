// Replays the committed fuzzing corpus through the fuzz targets, so every build (with the
// ordinary compiler, with and without sanitizers) runs the inputs the fuzzers kept.

#include <gtest/gtest.h>

#include <filesystem>

#include "mp3/FileFuzzTargets.h"
#include "mp3/FileTestUtil.h"

namespace
{

namespace fs = std::filesystem;

std::vector<filetest::Bytes> corpus (const char* name)
{
    std::vector<filetest::Bytes> inputs;
    const fs::path dir = fs::path (ZUN_MP3_FILE_CORPUS) / name;
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator (dir))
        if (entry.is_regular_file())
            files.push_back (entry.path());
    std::sort (files.begin(), files.end());
    for (const fs::path& f : files)
    {
        std::ifstream in (f, std::ios::binary);
        if (! in)
            ADD_FAILURE() << "cannot read " << f;
        inputs.emplace_back (std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>());
    }
    return inputs;
}

// Runs fn on an exactly sized heap copy, as libFuzzer does.
template <typename Fn>
void replay (const filetest::Bytes& input, Fn fn)
{
    std::unique_ptr<uint8_t[]> copy (new uint8_t[input.size() + (input.empty() ? 1 : 0)]);
    if (! input.empty())
        std::memcpy (copy.get(), input.data(), input.size());
    fn (copy.get(), input.size());
}

TEST (FileCorpus, WholeBufferInputs)
{
    const auto inputs = corpus ("file_buffer");
    ASSERT_GT (inputs.size(), 10u);
    for (const auto& input : inputs)
        replay (input, filefuzz::decodeBuffer);
}

TEST (FileCorpus, TagAndScanInputs)
{
    const auto inputs = corpus ("file_tags");
    ASSERT_GT (inputs.size(), 10u);
    for (const auto& input : inputs)
        replay (input, filefuzz::tagsAndScan);
}

// Every corpus goes through both targets: an input kept by one fuzzer is still an odd
// input for the other. An empty or missing corpus is a failure, not a pass.
TEST (FileCorpus, CrossedInputs)
{
    const auto buffers = corpus ("file_buffer");
    const auto tags = corpus ("file_tags");
    ASSERT_GT (buffers.size(), 10u);
    ASSERT_GT (tags.size(), 10u);
    for (const auto& input : buffers)
        replay (input, filefuzz::tagsAndScan);
    for (const auto& input : tags)
        replay (input, filefuzz::decodeBuffer);
}

} // namespace
