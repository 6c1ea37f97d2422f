#pragma once

#include <atomic>
#include <cstddef>
#include <thread>

/** Large blocks straight from the kernel, for data that is written once whole
    (a decoded file, the file read for decoding).

    The first write to fresh memory costs a page fault per page; with 4 KiB
    pages that is some hundred faults per megabyte, which for a minute of
    decoded audio takes longer than the decoding. Blocks from here are
    anonymous mappings whose 2 MiB-aligned parts are offered to the kernel for
    transparent huge pages (madvise), so one fault fills 2 MiB where the system
    grants them. Where it does not (transparent huge pages "never", or the
    advice refused) the same block simply faults in ordinary pages: what is
    stored never depends on it.

    Memory comes zero-filled and is never handed out twice: a released block
    goes back to the kernel at once. No JUCE; safe to call from any thread
    except a real-time one (it maps and unmaps memory). */
namespace pagememory
{
/** The size of a transparent huge page on x86-64 and arm64 with 4 KiB pages. */
constexpr size_t hugePageBytes = size_t (2) << 20;

/** Blocks from this size up are rounded to whole huge pages and aligned to
    them; a smaller block is given whole ordinary pages. Here a 4 KiB fault
    costs about 13 us and a 2 MiB one about 250 us, so a 256 KiB block (64
    ordinary faults) already fills faster as one huge page; below that the
    unused part of the huge page would be most of it. */
constexpr size_t hugePageThreshold = size_t (256) << 10;

/** The bytes actually mapped for a block of the given size; 0 for 0 bytes or
    for a size that cannot be rounded up without overflowing. */
size_t mappedBytes (size_t bytes) noexcept;

/** A zero-filled block of at least bytes bytes, or null when bytes is 0 or
    the kernel refuses. Release it with release() and the same size. */
void* allocate (size_t bytes) noexcept;

/** Gives a block from allocate() back; bytes must be the size it was
    allocated with. Does nothing for null. */
void release (void* block, size_t bytes) noexcept;

/** Owns one block: move-only, released on destruction. */
class Block
{
public:
    Block() noexcept = default;
    explicit Block (size_t bytes) noexcept : data (allocate (bytes)), size (data != nullptr ? bytes : 0) {}
    ~Block() { release (data, size); }

    Block (Block&& other) noexcept : data (other.data), size (other.size)
    {
        other.data = nullptr;
        other.size = 0;
    }

    Block& operator= (Block&& other) noexcept
    {
        if (this != &other)
        {
            release (data, size);
            data = other.data;
            size = other.size;
            other.data = nullptr;
            other.size = 0;
        }
        return *this;
    }

    Block (const Block&) = delete;
    Block& operator= (const Block&) = delete;

    void* get() const noexcept { return data; }
    size_t bytes() const noexcept { return size; }
    explicit operator bool() const noexcept { return data != nullptr; }

private:
    void* data = nullptr;
    size_t size = 0;
};
/** Faults fresh pages in on a thread of its own while the caller fills
    them, so that the kernel clears them on another core and the caller,
    writing behind it, finds them ready. The range is parts equal parts of
    partBytes each, part p starting at first + p * stride, filled from their
    starts in step (a stereo play buffer: its two channels); the parts are
    faulted in that order, a huge page of each in turn.

    Uses MADV_POPULATE_WRITE, which never changes what a page holds, so it may
    race the writer freely; where the kernel lacks it, or no thread can be
    started, nothing happens and the writer faults as it goes. The destructor
    stops the thread and waits for it: destroy this before the memory. */
class Prefault
{
public:
    Prefault (void* first, size_t partBytes, size_t stride, int parts) noexcept;
    ~Prefault();

    Prefault (const Prefault&) = delete;
    Prefault& operator= (const Prefault&) = delete;

private:
    void run (unsigned char* first, size_t partBytes, size_t stride, int parts) noexcept;

    std::atomic<bool> stop { false };
    std::thread worker;
};
} // namespace pagememory
