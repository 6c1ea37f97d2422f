// Reading files: regular files only, never blocking, every failure a status.

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "mp3/FileTestUtil.h"

using namespace filetest;

namespace
{

class FileAccessTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string pattern = ::testing::TempDir() + "zun_mp3_file_XXXXXX";
        ASSERT_NE (::mkdtemp (pattern.data()), nullptr);
        dir = pattern;
    }

    void TearDown() override
    {
        for (const std::string& p : created)
            ::unlink (p.c_str());
        ::rmdir ((dir + "/subdir").c_str());
        ::rmdir (dir.c_str());
    }

    std::string file (const std::string& name, const Bytes& content)
    {
        const std::string path = dir + "/" + name;
        std::ofstream (path, std::ios::binary).write (reinterpret_cast<const char*> (content.data()), std::streamsize (content.size()));
        created.push_back (path);
        return path;
    }

    // Runs mp3DecodeFile on path and fails if it does not return within seconds.
    Mp3Status decodeWithin (const std::string& path, Mp3FileInfo* info)
    {
        auto task = std::async (std::launch::async, [path, info]
                                {
            Mp3Decoder decoder{};
            return mp3DecodeFile(&decoder, path.c_str(), info); });
        if (task.wait_for (std::chrono::seconds (5)) != std::future_status::ready)
        {
            ADD_FAILURE() << path << " blocked";
            // Release a reader stuck on a FIFO so the test can end.
            const int fd = ::open (path.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0)
                ::close (fd);
        }
        return task.get();
    }

    std::string dir;
    std::vector<std::string> created;
};

TEST_F (FileAccessTest, DecodesARegularFileLikeItsBytes)
{
    const Bytes bytes = readFixture ("file_l3_44100.mp3");
    // A non-ASCII UTF-8 name: paths are passed through as bytes.
    const std::string path = file ("fr\xc3\xbch \xe9\x9f\xb3.mp3", bytes);
    Mp3FileInfo info;
    const Mp3Status status = decodeWithin (path, &info);
    const Decoded fromFile = take (status, info);
    const Decoded fromBytes = decode (bytes);
    EXPECT_EQ (fromFile.status, mp3StatusOk);
    EXPECT_EQ (fromFile.info.hz, 44100);
    EXPECT_EQ (fromFile.samples, fromBytes.samples);
}

TEST_F (FileAccessTest, FifoDirectoryMissingAndEmptyAreFileErrors)
{
    const std::string fifo = dir + "/pipe.mp3";
    ASSERT_EQ (::mkfifo (fifo.c_str(), 0600), 0);
    created.push_back (fifo);
    const std::string subdir = dir + "/subdir";
    ASSERT_EQ (::mkdir (subdir.c_str(), 0700), 0);
    const std::string empty = file ("empty.mp3", {});

    for (const std::string& path : { fifo, subdir, dir + "/missing.mp3", empty, std::string ("/dev/null") })
    {
        Mp3FileInfo info;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ (decodeWithin (path, &info), mp3StatusFileError) << path;
        // Generous for sanitizer builds on a busy machine; a reader stuck on the
        // FIFO is caught by decodeWithin.
        EXPECT_LT (std::chrono::steady_clock::now() - start, std::chrono::seconds (5)) << path;
        EXPECT_EQ (info.samples, nullptr);
    }
}

TEST_F (FileAccessTest, NullArguments)
{
    Mp3Decoder decoder {};
    Mp3FileInfo info;
    EXPECT_EQ (mp3DecodeFile (&decoder, nullptr, &info), mp3StatusBadArgument);
    EXPECT_EQ (mp3DecodeFile (nullptr, "x.mp3", &info), mp3StatusBadArgument);
    EXPECT_EQ (mp3DecodeFile (&decoder, "x.mp3", nullptr), mp3StatusBadArgument);
}

// A sparse file of 2 GiB is refused from its size, without reading it.
TEST_F (FileAccessTest, TwoGigabyteFileIsRefusedUnread)
{
    const std::string path = file ("huge.mp3", readFixture ("file_l3_44100.mp3"));
    ASSERT_EQ (::truncate (path.c_str(), off_t (1) << 31), 0);
    Mp3FileInfo info;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ (decodeWithin (path, &info), mp3StatusBadArgument);
    // The refusal needs no reading; the bound is generous for sanitizer builds on a busy machine.
    EXPECT_LT (std::chrono::steady_clock::now() - start, std::chrono::seconds (5));
    EXPECT_EQ (info.samples, nullptr);
}

TEST_F (FileAccessTest, MapFileReadsEverythingAndClosesTheHandle)
{
    const Bytes bytes = readFixture ("file_l2_48000.mp2");
    const std::string path = file ("a.mp2", bytes);
    const int fd = ::open (path.c_str(), O_RDONLY);
    ASSERT_GE (fd, 0);
    Mp3MappedFile map;
    ASSERT_EQ (mp3MapFile (fd, &map), mp3StatusOk);
    EXPECT_EQ (::fcntl (fd, F_GETFD), -1); // closed
    ASSERT_EQ (map.size, bytes.size());
    EXPECT_TRUE (std::equal (bytes.begin(), bytes.end(), map.data));
    mp3UnmapFile (&map);
    EXPECT_EQ (map.data, nullptr);
    EXPECT_EQ (map.size, 0u);
    mp3UnmapFile (&map); // harmless twice
}

TEST_F (FileAccessTest, MapFileFailuresCloseTheHandleToo)
{
    const int dirFd = ::open (dir.c_str(), O_RDONLY);
    ASSERT_GE (dirFd, 0);
    Mp3MappedFile map;
    EXPECT_EQ (mp3MapFile (dirFd, &map), mp3StatusFileError);
    EXPECT_EQ (::fcntl (dirFd, F_GETFD), -1);
    EXPECT_EQ (map.data, nullptr);
    EXPECT_EQ (map.size, 0u);
    EXPECT_EQ (mp3MapFile (-1, &map), mp3StatusFileError);
}

// A view still holding a copy is not overwritten (that would leak it); the handle is closed
// all the same.
TEST_F (FileAccessTest, MapFileRefusesAViewStillHoldingData)
{
    const std::string path = file ("b.mp2", readFixture ("file_l2_48000.mp2"));
    Mp3MappedFile map;
    ASSERT_EQ (mp3MapFile (::open (path.c_str(), O_RDONLY), &map), mp3StatusOk);
    const Mp3MappedFile held = map;
    const int fd = ::open (path.c_str(), O_RDONLY);
    ASSERT_GE (fd, 0);
    EXPECT_EQ (mp3MapFile (fd, &map), mp3StatusBadArgument);
    EXPECT_EQ (::fcntl (fd, F_GETFD), -1);
    EXPECT_EQ (map.data, held.data);
    EXPECT_EQ (map.size, held.size);
    mp3UnmapFile (&map);
}

} // namespace
