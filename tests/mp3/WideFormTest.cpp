// The 256-bit forms of the decoder's hottest loops must give the same samples to the bit
// as the portable forms: every recorded stream and every input the fuzzers kept is
// decoded both ways and compared sample by sample.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "mp3/FileTestUtil.h"
#include "mp3/Mp3Internal.h"

namespace
{

namespace fs = std::filesystem;

std::vector<fs::path> filesIn (const fs::path& dir)
{
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator (dir))
        if (entry.is_regular_file())
            files.push_back (entry.path());
    std::sort (files.begin(), files.end());
    return files;
}

filetest::Bytes readAll (const fs::path& path)
{
    std::ifstream in (path, std::ios::binary);
    return filetest::Bytes (std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>());
}

// Switches the wide forms back on however the test ends.
struct WideRestored
{
    ~WideRestored() { mp3SetWide (true); }
};

void expectBothFormsAgree (const std::vector<fs::path>& files, size_t& samplesCompared)
{
    WideRestored restore;
    for (const fs::path& file : files)
    {
        const filetest::Bytes bytes = readAll (file);
        ASSERT_TRUE (mp3SetWide (false));
        const filetest::Decoded portable = filetest::decode (bytes);
        ASSERT_TRUE (mp3SetWide (true));
        const filetest::Decoded wide = filetest::decode (bytes);

        EXPECT_EQ (portable.status, wide.status) << file;
        ASSERT_EQ (portable.samples.size(), wide.samples.size()) << file;
        const auto mismatch = std::mismatch (portable.samples.begin(), portable.samples.end(), wide.samples.begin());
        EXPECT_TRUE (mismatch.first == portable.samples.end())
            << file << ": sample " << (mismatch.first - portable.samples.begin()) << " is " << *mismatch.first
            << " portable, " << *mismatch.second << " wide";
        samplesCompared += portable.samples.size();
    }
}

} // namespace

TEST (Mp3WideForms, GiveThePortableSamplesToTheBit)
{
    if (! mp3WideAvailable())
        GTEST_SKIP() << "this processor has no AVX: only the portable forms run";

    size_t fixtureSamples = 0;
    std::vector<fs::path> streams;
    for (const fs::path& f : filesIn (ZUN_MP3_FILE_FIXTURES))
        if (f.extension() == ".mp1" || f.extension() == ".mp2" || f.extension() == ".mp3")
            streams.push_back (f);
    ASSERT_GE (streams.size(), 20u);
    expectBothFormsAgree (streams, fixtureSamples);
    EXPECT_GT (fixtureSamples, 1000000u);

    // Corrupt and crafted inputs reach the loops with values no encoder writes.
    size_t corpusSamples = 0;
    const std::vector<fs::path> corpus = filesIn (ZUN_MP3_FILE_CORPUS);
    ASSERT_GE (corpus.size(), 100u);
    expectBothFormsAgree (corpus, corpusSamples);
    EXPECT_GT (corpusSamples, 0u);
}

TEST (Mp3WideForms, CanBeSwitchedOffAndOn)
{
    WideRestored restore;
    EXPECT_TRUE (mp3SetWide (false));
    EXPECT_FALSE (mp3UseWide());
    EXPECT_EQ (mp3SetWide (true), mp3WideAvailable());
    EXPECT_EQ (mp3UseWide(), mp3WideAvailable());
}
