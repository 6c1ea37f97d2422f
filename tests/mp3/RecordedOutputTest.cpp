// The decoder's samples are fixed to the bit: every recorded stream and every input the
// fuzzers kept must decode, with the 256-bit forms off and on, to exactly the status,
// length and samples recorded in fixtures/decoded_checksums.tsv. The comparisons with
// mpg123 elsewhere allow a tolerance; this one allows none, so a faster loop that rounds
// one sample differently fails here.
//
// A deliberate change of the output records the table anew from the decoder as built:
//   ZUN_MP3_RECORD_CHECKSUMS=1 mp3_file_test --gtest_filter='Mp3RecordedOutput.*'

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>

#include "mp3/FileTestUtil.h"
#include "mp3/FixtureTable.h"
#include "mp3/Mp3Internal.h"

namespace
{

namespace fs = std::filesystem;

struct Decoding
{
    int status = 0;
    int channels = 0;
    uint64_t sampleCount = 0;
    uint64_t hash = 0;

    bool operator== (const Decoding& o) const
    {
        return status == o.status && channels == o.channels && sampleCount == o.sampleCount && hash == o.hash;
    }
};

std::ostream& operator<< (std::ostream& os, const Decoding& d)
{
    return os << "status " << d.status << ", " << d.channels << " channels, " << d.sampleCount << " samples, hash "
              << std::hex << d.hash << std::dec;
}

// FNV-1a over the samples' bytes, low byte first.
uint64_t hashSamples (const std::vector<int16_t>& samples)
{
    uint64_t h = 14695981039346656037ull;
    for (const int16_t s : samples)
        for (const int shift : { 0, 8 })
        {
            h ^= (static_cast<uint16_t> (s) >> shift) & 0xFFu;
            h *= 1099511628211ull;
        }
    return h;
}

Decoding decodeFile (const fs::path& path)
{
    std::ifstream in (path, std::ios::binary);
    const filetest::Bytes bytes ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char>());
    const filetest::Decoded d = filetest::decode (bytes);
    return { static_cast<int> (d.status), d.info.channels, d.samples.size(), hashSamples (d.samples) };
}

// The inputs, named relative to the folder above the fixtures (tests/mp3) or the corpus (fuzz/mp3).
std::vector<std::pair<std::string, fs::path>> inputs()
{
    std::vector<std::pair<std::string, fs::path>> named;
    for (const auto& entry : fs::directory_iterator (ZUN_MP3_FILE_FIXTURES))
    {
        const auto ext = entry.path().extension();
        if (ext == ".mp1" || ext == ".mp2" || ext == ".mp3")
            named.emplace_back ("fixtures/" + entry.path().filename().string(), entry.path());
    }
    for (const auto& entry : fs::recursive_directory_iterator (ZUN_MP3_FILE_CORPUS))
        if (entry.is_regular_file())
            named.emplace_back ("corpus/" + fs::relative (entry.path(), ZUN_MP3_FILE_CORPUS).generic_string(),
                                entry.path());
    std::sort (named.begin(), named.end());
    return named;
}

const fs::path tablePath = fs::path (ZUN_MP3_FILE_FIXTURES) / "decoded_checksums.tsv";

struct Row
{
    std::string name;
    Decoding decoding;
};

std::map<std::string, Decoding> recorded()
{
    std::map<std::string, Decoding> table;
    for (const Row& row : zun_test::loadFixtureTable<Row> (tablePath.string(), [] (std::istringstream&fields, Row&r)
                                                           {
                                                               fields >> r.name >> r.decoding.status >> r.decoding.channels
                                                                   >> r.decoding.sampleCount >> std::hex >> r.decoding.hash;
                                                               return ! fields.fail(); }))
        table[row.name] = row.decoding;
    return table;
}

struct WideRestored
{
    ~WideRestored() { mp3SetWide (true); }
};

} // namespace

TEST (Mp3RecordedOutput, EveryInputDecodesToTheRecordedSamples)
{
    const auto named = inputs();
    ASSERT_GE (named.size(), 100u);

    if (std::getenv ("ZUN_MP3_RECORD_CHECKSUMS") != nullptr)
    {
        std::ofstream out (tablePath);
        out << "input\tstatus\tchannels\tsamples\tfnv1a64\n";
        for (const auto& [name, path] : named)
        {
            const Decoding d = decodeFile (path);
            out << name << '\t' << d.status << '\t' << d.channels << '\t' << d.sampleCount << '\t' << std::hex << d.hash
                << std::dec << '\n';
        }
        GTEST_SKIP() << "recorded " << named.size() << " decodings in " << tablePath;
    }

    const auto table = recorded();
    ASSERT_FALSE (table.empty()) << "no table at " << tablePath;
    WideRestored restore;
    for (const bool wide : { false, true })
    {
        if (wide && ! mp3WideAvailable())
            continue;
        ASSERT_TRUE (mp3SetWide (wide));
        for (const auto& [name, path] : named)
        {
            const auto row = table.find (name);
            ASSERT_NE (row, table.end()) << name << " has no recorded decoding: record the table (see the top of this file)";
            EXPECT_EQ (decodeFile (path), row->second) << name << (wide ? ", 256-bit forms" : ", portable forms");
        }
    }
    EXPECT_EQ (table.size(), named.size()) << "the table records inputs that are gone";
}
