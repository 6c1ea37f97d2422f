// The processing thread never allocates: the early engine's Program and Size
// changes, applied at the start of a block, only move tap lengths in lines
// sized when the rate was set.
#include "effects/ReverbEarefDSP.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <thread>

namespace
{
// Counts allocations made by a thread while it has counting switched on.
thread_local bool countingHere = false;
std::atomic<int> allocations { 0 };

void* allocate (std::size_t size)
{
    if (countingHere)
        allocations.fetch_add (1, std::memory_order_relaxed);

    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;

    throw std::bad_alloc();
}
} // namespace

void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }

TEST (NoAllocation, TheCounterSeesAnAllocation)
{
    allocations = 0;
    countingHere = true;
    auto* p = new std::vector<float> (100);
    countingHere = false;
    delete p;
    EXPECT_GE (allocations.load(), 1);
}

TEST (NoAllocation, ProgramAndSizeChangesOnTheProcessingThread)
{
    for (double rate : { 48000.0, 8000.0, 96000.0 })
    {
        ReverbEarefDSP engine (48000.0);
        engine.setSampleRate (rate); // the message thread: may allocate

        const auto in = signals::noise (1024, 4);
        auto out = signals::silence (1024);
        const float* ins[2] { in.l.data(), in.r.data() };
        float* outs[2] { out.l.data(), out.r.data() };
        engine.process (ins, outs, 1024);

        allocations = 0;
        std::thread processing ([&]
                                {
            countingHere = true;
            const float sizes[] = { 10.0f, 60.0f, 35.0f, 47.5f, 20.0f, 59.9f };
            for (int program = 0; program < 8; ++program)
                for (float size : sizes)
                {
                    engine.setParameter (earefProgram, (float) program);
                    engine.setParameter (earefSize, size);
                    engine.process (ins, outs, 1024);
                }
            engine.setParameter (earefProgram, 2.0f);
            engine.setParameter (earefSize, 20.0f);
            engine.process (ins, outs, 1024);
            countingHere = false; });
        processing.join();

        EXPECT_EQ (allocations.load(), 0) << rate << " Hz";
        EXPECT_EQ (engine.getModel().getpresetnumber(), 0) << "the last program (Concert Venue) is in place";
        EXPECT_EQ (engine.getModel().sizefactor, 2.0f);
    }
}
