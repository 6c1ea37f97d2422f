// The room engine never allocates on the processing thread: every parameter,
// Size and Predelay included, changes lengths inside lines reserved when the
// rate was set, and the trace line is only stored for the writer thread.
#include "effects/ReverbRoomDSP.h"
#include "support/AllocationCounter.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <thread>

namespace
{
void quiet (const char*) {}
} // namespace

TEST (ReverbRoomNoAllocation, EveryParameterAtBothEndsOnTheProcessingThread)
{
    if (! allocationcounter::available)
        GTEST_SKIP() << "this build owns operator new";
    using allocationcounter::allocations;
    using allocationcounter::countingHere;
    for (double rate : { 48000.0, 8000.0, 96000.0 })
    {
        ReverbRoomDSP engine (48000.0, quiet);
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
            for (int pass = 0; pass < 2; ++pass)
                for (std::uint32_t i = 0; i < numRoomParameters; ++i)
                    for (float v : { roomParameters[i].minimum, roomParameters[i].maximum, roomDefaults[i] })
                    {
                        engine.setParameter (i, v);
                        engine.process (ins, outs, 1024);
                    }
            // Size and Predelay together, to odd values.
            for (float size : { 8.0f, 32.0f, 17.3f, 29.9f })
                for (float predelay : { 0.0f, 100.0f, 0.05f, 63.7f })
                {
                    engine.setParameter (roomSize, size);
                    engine.setParameter (roomPredelay, predelay);
                    engine.process (ins, outs, 1024);
                }
            countingHere = false; });
        processing.join();

        EXPECT_EQ (allocations.load(), 0) << rate << " Hz";
        EXPECT_FLOAT_EQ (engine.getLate().sizefactor, 2.99f);
        EXPECT_EQ (engine.getLate().initialdelay, (int) (63.7f * (float) rate / 1000.0f)) << rate << " Hz";
    }
}

// Size above 32 m and Predelay above 100 ms come only through the engine's own
// interface; they are held to the room reserved when the rate was set instead
// of re-sizing the lines on the processing thread.
TEST (ReverbRoomNoAllocation, ValuesBeyondTheTableOnTheProcessingThread)
{
    if (! allocationcounter::available)
        GTEST_SKIP() << "this build owns operator new";
    for (double rate : { 48000.0, 8000.0, 192000.0 })
    {
        ReverbRoomDSP engine (rate, quiet);
        const auto in = signals::noise (1024, 4);
        auto out = signals::silence (1024);
        const float* ins[2] { in.l.data(), in.r.data() };
        float* outs[2] { out.l.data(), out.r.data() };
        engine.process (ins, outs, 1024);

        std::string allocating;
        std::thread processing ([&]
                                {
            for (std::uint32_t i = 0; i < numRoomParameters; ++i)
            {
                const auto& p = roomParameters[i];
                const float span = p.maximum - p.minimum;
                for (float v : { p.maximum + 10.0f * span, p.minimum - 10.0f * span, 1.0e9f, -1.0e9f, roomDefaults[i] })
                {
                    engine.setParameter (i, v);
                    if (allocationcounter::countIn ([&] { engine.process (ins, outs, 1024); }) > 0)
                        allocating += std::string (p.name) + " " + std::to_string (v) + "; ";
                }
            } });
        processing.join();
        EXPECT_EQ (allocating, "") << rate << " Hz";

        // Held to the reserved room, and in use as such.
        engine.setParameter (roomSize, 1000.0f);
        engine.setParameter (roomPredelay, 1000.0f);
        engine.process (ins, outs, 1024);
        EXPECT_FLOAT_EQ (engine.getLate().sizefactor, ReverbRoomDSP::largestSizeFactor);
        EXPECT_EQ (engine.getLate().initialdelay, (int) (ReverbRoomDSP::largestPredelayMs * (float) rate / 1000.0f)) << rate << " Hz";
    }
}
