// File access for the MPEG audio loader (POSIX).
//
// The file is copied into memory with read() instead of being mapped: a mapping of a file
// that another process truncates raises SIGBUS on the next access of a vanished page,
// which no amount of bounds checking in the decoder can catch. Audio files are small next
// to the decoded samples, so the copy costs little.

#include "mp3/Mp3File.h"

#include "core/PageMemory.h"

#include <cerrno>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// Opens path for reading without ever blocking: O_NONBLOCK makes opening a FIFO with no
// writer return at once (it is then refused as not regular), and has no effect on regular
// files. Returns -1 on failure.
int openForReading (const char* path)
{
    return ::open (path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
}

} // namespace

Mp3Status mp3MapFile (int fd, Mp3MappedFile* map)
{
    // A view still holding a copy is refused rather than overwritten (it would leak).
    if (map == nullptr || map->data != nullptr)
    {
        if (fd >= 0)
            ::close (fd);
        return mp3StatusBadArgument;
    }
    *map = Mp3MappedFile {};
    if (fd < 0)
        return mp3StatusFileError;

    struct stat st
    {
    };
    if (::fstat (fd, &st) != 0 || ! S_ISREG (st.st_mode) || st.st_size <= 0
        || uint64_t (st.st_size) > uint64_t (SIZE_MAX))
    {
        ::close (fd);
        return mp3StatusFileError;
    }

    const size_t size = size_t (st.st_size);
    // Fresh pages for every file: huge pages make one fault of what would be hundreds.
    auto* buffer = static_cast<uint8_t*> (pagememory::allocate (size));
    if (buffer == nullptr)
    {
        ::close (fd);
        return mp3StatusFileError;
    }

    size_t got = 0;
    while (got < size)
    {
        // Linux transfers at most about 2 GiB per call; ask for less than that.
        const size_t chunk = std::min<size_t> (size - got, size_t (1) << 30);
        const ssize_t n = ::read (fd, buffer + got, chunk);
        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            pagememory::release (buffer, size);
            ::close (fd);
            return mp3StatusFileError;
        }
        if (n == 0)
            break; // shortened since fstat: what is there is the file now
        got += size_t (n);
    }
    ::close (fd);

    if (got == 0)
    {
        pagememory::release (buffer, size);
        return mp3StatusFileError;
    }
    if (got != size)
    {
        // Shortened since fstat: the view is released by its own size, so it gets a block
        // of exactly that size.
        auto* exact = static_cast<uint8_t*> (pagememory::allocate (got));
        if (exact != nullptr)
            std::memcpy (exact, buffer, got);
        pagememory::release (buffer, size);
        if (exact == nullptr)
            return mp3StatusFileError;
        buffer = exact;
    }
    map->data = buffer;
    map->size = got;
    return mp3StatusOk;
}

void mp3UnmapFile (Mp3MappedFile* map)
{
    if (map == nullptr)
        return;
    pagememory::release (const_cast<uint8_t*> (map->data), size_t (map->size));
    *map = Mp3MappedFile {};
}

namespace
{

// Opens, checks and reads the file at path for one of the whole-file calls; info is
// cleared where the file is refused as too large.
Mp3Status readWholeFile (const char* path, Mp3FileInfo* info, Mp3MappedFile* view)
{
    const int fd = openForReading (path);
    if (fd < 0)
        return mp3StatusFileError;

    // Refuse what cannot be decoded before reading it: a FIFO or device would never end,
    // and a file the scanner cannot address would be read whole only to be rejected.
    struct stat st
    {
    };
    if (::fstat (fd, &st) != 0 || ! S_ISREG (st.st_mode))
    {
        ::close (fd);
        return mp3StatusFileError;
    }
    if (st.st_size > 0 && uint64_t (st.st_size) >= mp3MaxInputBytes)
    {
        ::close (fd);
        *info = Mp3FileInfo {};
        return mp3StatusBadArgument;
    }

    return mp3MapFile (fd, view);
}

} // namespace

Mp3Status mp3DecodeFile (Mp3Decoder* decoder, const char* path, Mp3FileInfo* info)
{
    if (decoder == nullptr || path == nullptr || info == nullptr || info->samples != nullptr)
        return mp3StatusBadArgument;

    Mp3MappedFile view;
    const Mp3Status mapped = readWholeFile (path, info, &view);
    if (mapped != mp3StatusOk)
        return mapped;

    const Mp3Status status = mp3DecodeBuffer (decoder, view.data, size_t (view.size), info);
    mp3UnmapFile (&view);
    return status;
}

Mp3Status mp3DecodeFileToSink (Mp3Decoder* decoder, const char* path, Mp3SampleSink* sink, Mp3FileInfo* info)
{
    if (decoder == nullptr || path == nullptr || sink == nullptr || info == nullptr || info->samples != nullptr)
        return mp3StatusBadArgument;

    Mp3MappedFile view;
    const Mp3Status mapped = readWholeFile (path, info, &view);
    if (mapped != mp3StatusOk)
        return mapped;

    const Mp3Status status = mp3DecodeBufferToSink (decoder, view.data, size_t (view.size), sink, info);
    mp3UnmapFile (&view);
    return status;
}
