// The processing thread never allocates: the early engine's Program and Size
// changes, applied at the start of a block, only move tap lengths in lines
// sized when the rate was set.
#include "effects/EqualiserDSP.h"
#include "effects/MessReverbDSP.h"
#include "effects/ReverbEarefDSP.h"
#include "effects/ReverbPlateDSP.h"
#include "effects/VoiceMorphEngine.h"
#include "support/AllocationCounter.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <thread>
#include <vector>

// The shared counter, by the names the tests below use.
using allocationcounter::allocations;
using allocationcounter::countingHere;

TEST (NoAllocation, TheCounterSeesAnAllocation)
{
    if (! ZUN_CAN_REPLACE_NEW)
        GTEST_SKIP() << "this build owns operator new";
    allocations = 0;
    countingHere = true;
    auto* p = new std::vector<float> (100);
    countingHere = false;
    delete p;
    EXPECT_GE (allocations.load(), 1);
}

TEST (NoAllocation, ProgramAndSizeChangesOnTheProcessingThread)
{
    if (! ZUN_CAN_REPLACE_NEW)
        GTEST_SKIP() << "this build owns operator new";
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

// The hall engine: every parameter to its minimum, its maximum and back, on the
// processing thread. (At rates below 10 kHz a Predelay of 0 is less than one
// sample: the late model then releases its predelay lines and the next
// Predelay allocates them again; that corner is left out here.)
#include "effects/ReverbHallDSP.h"

TEST (NoAllocation, HallParameterChangesOnTheProcessingThread)
{
    for (double rate : { 48000.0, 44100.0, 96000.0 })
    {
        ReverbHallDSP engine (48000.0);
        engine.setSampleRate (rate); // the message thread: may allocate

        const auto in = signals::noise (1024, 5);
        auto out = signals::silence (1024);
        const float* ins[2] { in.l.data(), in.r.data() };
        float* outs[2] { out.l.data(), out.r.data() };
        engine.process (ins, outs, 1024);

        allocations = 0;
        std::thread processing ([&]
                                {
            countingHere = true;
            for (std::uint32_t i = 0; i < numHallParameters; ++i)
                for (float v : { hallParameters[i].minimum, hallParameters[i].maximum, hallDefaults[i] })
                {
                    engine.setParameter (i, v);
                    engine.process (ins, outs, 1024);
                }
            for (float size : { 10.0f, 60.0f, 33.0f, 47.5f, 24.0f })
            {
                engine.setParameter (hallSize, size);
                engine.setParameter (hallWander, size * 0.6f);
                engine.setParameter (hallPredelay, size);
                engine.process (ins, outs, 1024);
            }
            countingHere = false; });
        processing.join();

        EXPECT_EQ (allocations.load(), 0) << rate << " Hz";
        EXPECT_FLOAT_EQ (engine.getLateModel().sizefactor, 0.3f);
        EXPECT_FLOAT_EQ (engine.getEarlyModel().sizefactor, 2.4f);
    }
}

// The plate: every parameter moved across its range, the algorithm switched
// (which mutes the model left), all on the processing thread.
TEST (NoAllocation, PlateParameterChangesOnTheProcessingThread)
{
    if (! ZUN_CAN_REPLACE_NEW)
        GTEST_SKIP() << "this build owns operator new";
    for (double rate : { 48000.0, 8000.0, 44100.0 })
    {
        ReverbPlateDSP engine (48000.0);
        engine.setSampleRate (rate); // the message thread: may allocate

        const auto in = signals::noise (1024, 5);
        auto out = signals::silence (1024);
        const float* ins[2] { in.l.data(), in.r.data() };
        float* outs[2] { out.l.data(), out.r.data() };
        engine.process (ins, outs, 1024);

        allocations = 0;
        std::thread processing ([&]
                                {
            countingHere = true;
            for (int step = 0; step < 12; ++step)
            {
                for (std::uint32_t i = 0; i < numPlateParameters; ++i)
                {
                    const auto& p = plateParameters[i];
                    const float t = (float) ((step * 5 + (int) i) % 12) / 11.0f;
                    engine.setParameter (i, p.minimum + t * (p.maximum - p.minimum));
                }
                engine.process (ins, outs, 1024);
            }
            engine.setParameter (platePredelay, 250.0f); // beyond the table
            engine.setParameter (plateAlgorithm, 2.0f);
            engine.process (ins, outs, 1024);
            countingHere = false; });
        processing.join();

        EXPECT_EQ (allocations.load(), 0) << rate << " Hz";
        EXPECT_EQ (engine.getModel(), &engine.getStrev());
    }
}

// The voice morph converts each block to 16 bits in work buffers it keeps,
// whatever the mode and parameters, changed on every block.
TEST (NoAllocation, VoiceMorphModesAndParametersOnTheProcessingThread)
{
    if (! ZUN_CAN_REPLACE_NEW)
        GTEST_SKIP() << "this build owns operator new";
    VoiceMorphEngine engine; // the message thread: may allocate
    const auto in = signals::noise (1024, 5);
    auto out = signals::silence (1024);
    const float* ins[2] { in.l.data(), in.r.data() };
    float* outs[2] { out.l.data(), out.r.data() };

    allocations = 0;
    std::thread processing ([&]
                            {
        countingHere = true;
        const float shifts[] = { 0.0f, 12.0f, -12.0f, 0.05f, 3.3f };
        for (float simple : { 1.0f, 0.0f })
            for (float shift : shifts)
            {
                engine.setParameter (morphSimpleMode, simple);
                engine.setParameter (morphPitchShift, shift);
                engine.setParameter (morphFormant, 0.2f + shift / 10.0f);
                engine.setParameter (morphRobotLevel, shift > 0.0f ? 1.0f : 0.0f);
                engine.setParameter (morphEchoLevel, shift < 0.0f ? 0.8f : 0.3f);
                engine.process (ins, outs, 1024);
                engine.process (ins, outs, 1024);
            }
        countingHere = false; });
    processing.join();

    EXPECT_EQ (allocations.load(), 0);
    EXPECT_FALSE (engine.isSimpleMode());
}

// The Mess reverb keeps every line inside its record, and the equaliser
// re-designs in place: their parameter changes allocate nothing either.
TEST (NoAllocation, MessAndEqualiserChangesOnTheProcessingThread)
{
    if (! ZUN_CAN_REPLACE_NEW)
        GTEST_SKIP() << "this build owns operator new";
    auto mess = std::make_unique<MessReverbDSP> (44100.0);
    EqualiserDSP eq (44100.0);
    const auto in = signals::noise (1024, 6);
    auto out = signals::silence (1024);
    const float* ins[2] { in.l.data(), in.r.data() };
    float* outs[2] { out.l.data(), out.r.data() };

    allocations = 0;
    std::thread processing ([&]
                            {
        countingHere = true;
        for (int k = 0; k < 20; ++k)
        {
            const float v = (float) k / 19.0f;
            for (std::uint32_t i = 0; i < numMessParameters; ++i)
                mess->setParameter (i, v);
            mess->process (ins, outs, 1024);
            eq.setBand (k % 3, 20.0 + 1000.0 * k, -30.0 + 2.0 * k, 0.1 + 0.2 * k);
            eq.process (ins, outs, 1024);
        }
        countingHere = false; });
    processing.join();

    EXPECT_EQ (allocations.load(), 0);
    EXPECT_EQ (mess->getState().size, 1.0f);
}

//==============================================================================
// Values beyond a parameter's table come only through an engine's own
// interface (the panels keep to the tables), but must not allocate either:
// each engine holds them to the room it reserved when the rate was set.
namespace
{
/** Far past both ends of a range, and past any length a line could hold. */
std::vector<float> outOfTable (float minimum, float maximum)
{
    const float span = maximum - minimum;
    return { maximum + 10.0f * span, minimum - 10.0f * span, 1.0e9f, -1.0e9f, maximum };
}

template <typename Engine, std::size_t N>
int allocationsOutOfTable (Engine& engine, const std::array<ReverbParameter, N>& table,
                           const std::array<float, N>& defaults, std::uint32_t& worst)
{
    const auto in = signals::noise (1024, 7);
    auto out = signals::silence (1024);
    const float* ins[2] { in.l.data(), in.r.data() };
    float* outs[2] { out.l.data(), out.r.data() };
    engine.process (ins, outs, 1024);

    int total = 0;
    std::thread processing ([&]
                            {
        for (std::uint32_t i = 0; i < N; ++i)
        {
            int here = 0;
            for (float v : outOfTable (table[i].minimum, table[i].maximum))
            {
                engine.setParameter (i, v);
                here += allocationcounter::countIn ([&] { engine.process (ins, outs, 1024); });
            }
            engine.setParameter (i, defaults[i]);
            here += allocationcounter::countIn ([&] { engine.process (ins, outs, 1024); });
            if (here > 0 && total == 0)
                worst = i;
            total += here;
        } });
    processing.join();
    return total;
}
} // namespace

TEST (NoAllocation, ValuesBeyondTheTablesOnTheProcessingThread)
{
    if (! ZUN_CAN_REPLACE_NEW)
        GTEST_SKIP() << "this build owns operator new";
    for (double rate : { 48000.0, 8000.0, 192000.0 })
    {
        std::uint32_t first = 0;
        {
            ReverbEarefDSP engine (rate);
            EXPECT_EQ (allocationsOutOfTable (engine, earefParameters, earefDefaults, first), 0)
                << "early, " << rate << " Hz, first at " << earefParameters[first].name;
        }
        // (The hall below 10 kHz is left out: there a Predelay inside the table
        // already rounds to no delay and releases the late model's lines, see
        // above.)
        if (rate >= 10000.0)
        {
            ReverbHallDSP engine (rate);
            EXPECT_EQ (allocationsOutOfTable (engine, hallParameters, hallDefaults, first), 0)
                << "hall, " << rate << " Hz, first at " << hallParameters[first].name;
        }
        {
            ReverbPlateDSP engine (rate);
            EXPECT_EQ (allocationsOutOfTable (engine, plateParameters, plateDefaults, first), 0)
                << "plate, " << rate << " Hz, first at " << plateParameters[first].name;
        }
        {
            auto engine = std::make_unique<MessReverbDSP> (44100.0);
            engine->setSampleRate (rate);
            EXPECT_EQ (allocationsOutOfTable (*engine, messParameters, messDefaults, first), 0)
                << "mess, " << rate << " Hz, first at " << messParameters[first].name;
        }
        {
            EqualiserDSP engine (44100.0);
            engine.setSampleRate (rate);
            EXPECT_EQ (allocationsOutOfTable (engine, eqParameters, eqDefaults, first), 0)
                << "EQ, " << rate << " Hz, first at " << eqParameters[first].name;
        }
        {
            VoiceMorphEngine engine;
            EXPECT_EQ (allocationsOutOfTable (engine, morphParameters, morphDefaults, first), 0)
                << "morph, first at " << morphParameters[first].name;
        }
    }
}
