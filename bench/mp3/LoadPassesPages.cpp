// The page-memory calls for file_load_passes: the real ones, or (with --reused) a cache
// that keeps released blocks and hands them out again, already touched and not cleared.
// The program's loads write every value they later read, so the cache changes the cost
// of a load and nothing it stores; the printed checksum shows it.
//
// This file defines pagememory::allocate, release and mappedBytes itself, so the linker
// takes these and never the archive member of the core library that defines them; the
// real ones are compiled in here under another namespace.
#define pagememory realpagememory
#include "core/PageMemory.cpp"
#undef pagememory

#include <map>
#include <vector>

namespace
{
bool reusing = false;
std::map<size_t, std::vector<void*>> kept;
} // namespace

void setPageReuse (bool reuse) { reusing = reuse; }

namespace pagememory
{
size_t mappedBytes (size_t bytes) noexcept { return realpagememory::mappedBytes (bytes); }

void* allocate (size_t bytes) noexcept
{
    if (reusing)
    {
        auto& same = kept[realpagememory::mappedBytes (bytes)];
        if (! same.empty())
        {
            void* block = same.back();
            same.pop_back();
            return block;
        }
    }
    return realpagememory::allocate (bytes);
}

void release (void* block, size_t bytes) noexcept
{
    if (reusing && block != nullptr)
        kept[realpagememory::mappedBytes (bytes)].push_back (block);
    else
        realpagememory::release (block, bytes);
}
} // namespace pagememory
