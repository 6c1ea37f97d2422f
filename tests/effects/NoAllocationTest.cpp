// The processing thread never allocates: every engine's parameter changes,
// applied at the start of a block, only move lengths inside lines and states
// sized when the rate was set. Every listed engine gets the same work from its
// table; some get more work that reaches their own corners, and checks of what
// must hold after it, by name.
#include "effects/EchoCancellerEngine.h"
#include "effects/EngineList.h"
#include "effects/EqualiserDSP.h"
#include "effects/MessReverbDSP.h"
#include "effects/ReverbEarefDSP.h"
#include "effects/ReverbHallDSP.h"
#include "effects/ReverbPlateDSP.h"
#include "effects/ReverbRoomDSP.h"
#include "effects/VoiceMorphEngine.h"
#include "support/AllocationCounter.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

using allocationcounter::allocations;
using allocationcounter::countingHere;

namespace
{
void quiet (const char*) {}

/** One block of noise in, one block out, as the dispatcher hands them over. */
struct Blocks
{
    explicit Blocks (unsigned seed) : in (signals::noise (1024, seed)), out (signals::silence (1024)) {}

    void run (AbstractDSP& engine) { engine.process (ins, outs, 1024); }

    signals::Stereo in, out;
    const float* ins[2] { in.l.data(), in.r.data() };
    float* outs[2] { out.l.data(), out.r.data() };
};

/** What one engine gets beyond its list entry. An empty rate list keeps the
    default rates. */
struct Extras
{
    const char* engine; // its name in the engine list
    std::vector<double> rates;
    std::function<void (AbstractDSP&, Blocks&)> extra; // more changes on the processing thread
    std::function<void (AbstractDSP&, double rate)> check; // after the work
};

/** The work on one engine: its table swept (every row to its minimum, its
    maximum and its default) at each rate, then its extra work. */
struct EngineCase
{
    const ListedEngine* engine;
    std::vector<double> rates; // re-rated to each from 48000 Hz, on the message thread
    std::function<void (AbstractDSP&, Blocks&)> extra;
    std::function<void (AbstractDSP&, double rate)> check;
    std::vector<double> ratesBeyondTheTable;
};

// The common rate, and the lowest and highest a device is likely to run at:
// lines and states are sized for the rate, so both ends are worth a sweep.
const std::vector<double> defaultRates { 48000.0, 8000.0, 192000.0 };

template <typename Engine>
Engine& as (AbstractDSP& e)
{
    return dynamic_cast<Engine&> (e);
}

std::vector<Extras> engineExtras()
{
    std::vector<Extras> extras;

    // The early engine's Program and Size changes only move tap lengths.
    Extras early { "Early Reverb", { 48000.0, 8000.0, 96000.0 }, {}, {} };
    early.extra = [] (AbstractDSP& e, Blocks& b)
    {
        const float sizes[] = { 10.0f, 60.0f, 35.0f, 47.5f, 20.0f, 59.9f };
        for (int program = 0; program < 8; ++program)
            for (float size : sizes)
            {
                e.setParameter (earefProgram, (float) program);
                e.setParameter (earefSize, size);
                b.run (e);
            }
        e.setParameter (earefProgram, 2.0f);
        e.setParameter (earefSize, 20.0f);
        b.run (e);
    };
    early.check = [] (AbstractDSP& e, double)
    {
        EXPECT_EQ (as<ReverbEarefDSP> (e).getModel().getpresetnumber(), 0) << "the last program (Concert Venue) is in place";
        EXPECT_EQ (as<ReverbEarefDSP> (e).getModel().sizefactor, 2.0f);
    };
    extras.push_back (early);

    // (At 8000 Hz a hall Predelay of 0 is less than one sample: the late
    // model's predelay lines are emptied, and the next Predelay reuses them.)
    Extras hall { "Hall Reverb", { 48000.0, 44100.0, 96000.0, 8000.0 }, {}, {} };
    hall.extra = [] (AbstractDSP& e, Blocks& b)
    {
        for (float size : { 10.0f, 60.0f, 33.0f, 47.5f, 24.0f })
        {
            e.setParameter (hallSize, size);
            e.setParameter (hallWander, size * 0.6f);
            e.setParameter (hallPredelay, size);
            b.run (e);
        }
    };
    hall.check = [] (AbstractDSP& e, double)
    {
        EXPECT_FLOAT_EQ (as<ReverbHallDSP> (e).getLateModel().sizefactor, 0.3f);
        EXPECT_FLOAT_EQ (as<ReverbHallDSP> (e).getEarlyModel().sizefactor, 2.4f);
    };
    extras.push_back (hall);

    // The plate: every parameter moved across its range, the algorithm switched
    // (which mutes the model left).
    Extras plate { "Plate Reverb", { 48000.0, 8000.0, 44100.0 }, {}, {} };
    plate.extra = [] (AbstractDSP& e, Blocks& b)
    {
        for (int step = 0; step < 12; ++step)
        {
            for (std::uint32_t i = 0; i < numPlateParameters; ++i)
            {
                const auto& p = plateParameters[i];
                const float t = (float) ((step * 5 + (int) i) % 12) / 11.0f;
                e.setParameter (i, p.minimum + t * (p.maximum - p.minimum));
            }
            b.run (e);
        }
        e.setParameter (platePredelay, 250.0f); // beyond the table
        e.setParameter (plateAlgorithm, 2.0f);
        b.run (e);
    };
    plate.check = [] (AbstractDSP& e, double)
    { EXPECT_EQ (as<ReverbPlateDSP> (e).getModel(), &as<ReverbPlateDSP> (e).getStrev()); };
    extras.push_back (plate);

    // The room: Size and Predelay together, to odd values, after the sweep of
    // its table; the trace line is only stored for the writer thread.
    Extras room { "Room Reverb", { 48000.0, 8000.0, 96000.0 }, {}, {} };
    room.extra = [] (AbstractDSP& e, Blocks& b)
    {
        for (float size : { 8.0f, 32.0f, 17.3f, 29.9f })
            for (float predelay : { 0.0f, 100.0f, 0.05f, 63.7f })
            {
                e.setParameter (roomSize, size);
                e.setParameter (roomPredelay, predelay);
                b.run (e);
            }
    };
    room.check = [] (AbstractDSP& e, double rate)
    {
        EXPECT_FLOAT_EQ (as<ReverbRoomDSP> (e).getLate().sizefactor, 2.99f);
        EXPECT_EQ (as<ReverbRoomDSP> (e).getLate().initialdelay, (int) (63.7f * (float) rate / 1000.0f)) << rate << " Hz";
    };
    extras.push_back (room);

    // The Mess reverb keeps every line inside its record.
    Extras mess { "Mess Reverb", {}, {}, {} };
    mess.extra = [] (AbstractDSP& e, Blocks& b)
    {
        for (int k = 0; k < 20; ++k)
        {
            for (std::uint32_t i = 0; i < numMessParameters; ++i)
                e.setParameter (i, (float) k / 19.0f);
            b.run (e);
        }
    };
    mess.check = [] (AbstractDSP& e, double)
    { EXPECT_EQ (as<MessReverbDSP> (e).getState().size, 1.0f); };
    extras.push_back (mess);

    // The equaliser re-designs its bands in place.
    Extras eq { "EQ", {}, {}, {} };
    eq.extra = [] (AbstractDSP& e, Blocks& b)
    {
        for (int k = 0; k < 20; ++k)
        {
            as<EqualiserDSP> (e).setBand (k % 3, 20.0 + 1000.0 * k, -30.0 + 2.0 * k, 0.1 + 0.2 * k);
            b.run (e);
        }
    };
    extras.push_back (eq);

    // The voice morph converts each block to 16 bits in work buffers it keeps,
    // whatever the mode and parameters, changed on every block.
    Extras morph { "VoiceMorph", {}, {}, {} };
    morph.extra = [] (AbstractDSP& e, Blocks& b)
    {
        const float shifts[] = { 0.0f, 12.0f, -12.0f, 0.05f, 3.3f };
        for (float simple : { 1.0f, 0.0f })
            for (float shift : shifts)
            {
                e.setParameter (morphSimpleMode, simple);
                e.setParameter (morphPitchShift, shift);
                e.setParameter (morphFormant, 0.2f + shift / 10.0f);
                e.setParameter (morphRobotLevel, shift > 0.0f ? 1.0f : 0.0f);
                e.setParameter (morphEchoLevel, shift < 0.0f ? 0.8f : 0.3f);
                b.run (e);
                b.run (e);
            }
    };
    morph.check = [] (AbstractDSP& e, double)
    { EXPECT_FALSE (as<VoiceMorphEngine> (e).isSimpleMode()); };
    extras.push_back (morph);

    // The echo canceller's switches, flipped block by block.
    Extras aec { "AEC", { 48000.0, 16000.0 }, {}, {} };
    aec.extra = [] (AbstractDSP& e, Blocks& b)
    {
        for (int k = 0; k < 8; ++k)
        {
            e.setParameter (aecPreAecEnabled, (float) (k & 1));
            e.setParameter (aecEchoCancelEnabled, (float) ((k >> 1) & 1));
            b.run (e);
        }
    };
    extras.push_back (aec);

    return extras;
}

/** Every listed engine, with its extras where it has them. */
std::vector<EngineCase> engineCases()
{
    const auto extras = engineExtras();
    std::vector<EngineCase> cases;
    for (const auto& engine : engineList())
    {
        EngineCase c { &engine, defaultRates, {}, {}, defaultRates };
        for (const auto& x : extras)
            if (std::strcmp (x.engine, engine.name) == 0)
            {
                if (! x.rates.empty())
                    c.rates = x.rates;
                c.extra = x.extra;
                c.check = x.check;
            }
        cases.push_back (c);
    }
    return cases;
}

/** Far past both ends of a range, and past any length a line could hold. */
std::vector<float> outOfTable (const ReverbParameter& p)
{
    const float span = p.maximum - p.minimum;
    return { p.maximum + 10.0f * span, p.minimum - 10.0f * span, 1.0e9f, -1.0e9f, p.maximum };
}
} // namespace

// Extras are found by the engine's name: one whose engine was renamed or
// dropped from the list would otherwise be skipped without a word.
TEST (NoAllocation, EveryExtraNamesOneListedEngine)
{
    std::set<std::string> seen;
    for (const auto& x : engineExtras())
    {
        EXPECT_NE (findListedEngine (x.engine), nullptr) << x.engine << " is not in the engine list";
        EXPECT_TRUE (seen.insert (x.engine).second) << x.engine << " has two sets of extras";
    }
}

TEST (NoAllocation, TheCounterSeesAnAllocation)
{
    if (! allocationcounter::available)
        GTEST_SKIP() << "this build owns operator new";
    allocations = 0;
    countingHere = true;
    auto* p = new std::vector<float> (100);
    countingHere = false;
    delete p;
    EXPECT_GE (allocations.load(), 1);
}

TEST (NoAllocation, ParameterChangesOnTheProcessingThread)
{
    if (! allocationcounter::available)
        GTEST_SKIP() << "this build owns operator new";
    for (const auto& c : engineCases())
        for (double rate : c.rates)
        {
            auto engine = c.engine->make (48000.0);
            engine->setSampleRate (rate); // the message thread: may allocate
            Blocks blocks (5);
            blocks.run (*engine);

            allocations = 0;
            std::thread processing ([&]
                                    {
                countingHere = true;
                for (std::uint32_t i = 0; i < c.engine->numParameters; ++i)
                {
                    const auto& row = c.engine->parameters[i];
                    for (float v : { row.minimum, row.maximum, row.defaultValue })
                    {
                        engine->setParameter (i, v);
                        blocks.run (*engine);
                    }
                }
                if (c.extra)
                    c.extra (*engine, blocks);
                countingHere = false; });
            processing.join();

            EXPECT_EQ (allocations.load(), 0) << c.engine->name << ", " << rate << " Hz";
            if (c.check)
                c.check (*engine, rate);
        }
}

// Values beyond a parameter's table come only through an engine's own
// interface (the panels keep to the tables), but must not allocate either:
// each engine holds them to the room it reserved when the rate was set.
TEST (NoAllocation, ValuesBeyondTheTablesOnTheProcessingThread)
{
    if (! allocationcounter::available)
        GTEST_SKIP() << "this build owns operator new";
    for (const auto& c : engineCases())
        for (double rate : c.ratesBeyondTheTable)
        {
            auto engine = c.engine->make (rate);
            Blocks blocks (7);
            blocks.run (*engine);

            std::string allocating;
            std::thread processing ([&]
                                    {
                for (std::uint32_t i = 0; i < c.engine->numParameters; ++i)
                {
                    const auto& row = c.engine->parameters[i];
                    for (float v : outOfTable (row))
                    {
                        engine->setParameter (i, v);
                        if (allocationcounter::countIn ([&] { blocks.run (*engine); }) > 0)
                            allocating += std::string (row.name) + " " + std::to_string (v) + "; ";
                    }
                    engine->setParameter (i, row.defaultValue);
                    if (allocationcounter::countIn ([&] { blocks.run (*engine); }) > 0)
                        allocating += std::string (row.name) + " back to its default; ";
                } });
            processing.join();
            EXPECT_EQ (allocating, "") << c.engine->name << ", " << rate << " Hz";
        }
}

// Size above 32 m and Predelay above 100 ms are held to the room the room
// engine reserved, and in use as such.
TEST (NoAllocation, TheRoomHoldsValuesBeyondItsTableToItsReservedRoom)
{
    for (double rate : { 48000.0, 8000.0, 192000.0 })
    {
        ReverbRoomDSP engine (rate, quiet);
        Blocks blocks (4);
        engine.setParameter (roomSize, 1000.0f);
        engine.setParameter (roomPredelay, 1000.0f);
        blocks.run (engine);
        EXPECT_FLOAT_EQ (engine.getLate().sizefactor, ReverbRoomDSP::largestSizeFactor);
        EXPECT_EQ (engine.getLate().initialdelay, (int) (ReverbRoomDSP::largestPredelayMs * (float) rate / 1000.0f)) << rate << " Hz";
    }
}
