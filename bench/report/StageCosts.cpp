// Per-block cost of every stage type, for bench/report.sh.
//
//   stage_costs blocks BLOCKS WARMUP        one row per stage (and preset), then the
//                                           two heaviest default stages chained
//   stage_costs file PATH PASSES            every reverb stage over a whole file of
//                                           interleaved stereo 32-bit floats at 48 kHz
//
// Output is tab-separated, one line per row, for the report script to lay out.
//
// blocks: a row per engine of the engine list (effects/EngineList.h), a fresh engine at its
// defaults (the echo canceller without its pre-AEC chain), each followed by a row per heavy
// preset from its Google Benchmark program. Each row runs WARMUP blocks untimed (first touch
// of its delay lines, parameter ramps, the vocoder's start), then BLOCKS blocks, each timed on
// its own with the thread's CPU-time clock, so time the core gave to other processes is not
// charged.
// The input is 10 s of pink-ish noise under a slow sweep, cycled block by block. Line:
//   block <TAB> name <TAB> mean_us <TAB> worst_us <TAB> p99_us <TAB> blocks <TAB> warmup
//
// file: every reverb at its defaults renders the whole file in 1024-frame blocks, a fresh
// engine per pass; the least CPU time of PASSES passes. Line:
//   file <TAB> name <TAB> seconds_of_cpu <TAB> seconds_of_audio
#include "effects/EchoCancellerEngine.h"
#include "effects/EngineList.h"
#include "effects/EqualiserDSP.h"
#include "effects/MessReverbDSP.h"
#include "effects/ReverbEarefDSP.h"
#include "effects/ReverbHallDSP.h"
#include "effects/ReverbPlateDSP.h"
#include "effects/ReverbRoomDSP.h"
#include "effects/VoiceMorphEngine.h"
#include "support/StereoFile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>
#include <xmmintrin.h>

namespace
{
constexpr std::uint32_t kBlock = 1024;
constexpr double kRate = 48000.0;

double threadSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + 1.0e-9 * (double) t.tv_nsec;
}

/** One stage as the dispatcher runs it: reads the inputs, writes the outputs. */
using Stage = std::function<void (float* const* in, float* const* out)>;

struct Entry
{
    std::string name;
    std::function<Stage()> make; // a fresh engine, already set up
};

// "Great Hall", as in the hall's benchmark.
void greatHall (AbstractDSP& e)
{
    const float values[numHallParameters] = { 80, 10, 20, 50, 90, 20, 95, 4, 750, 2.5f, 5500, 4000, 0.3f, 2.6f, 22, 3.8f, 20, 15 };
    for (std::uint32_t i = 0; i < numHallParameters; ++i)
        e.setParameter (i, values[i]);
}

/** A row's set-up of a listed engine, after it is made at its defaults. */
struct Setup
{
    const char* engine; // its name in the engine list
    const char* preset; // the row is "engine, preset"; nullptr: the engine's default row
    std::function<void (AbstractDSP&)> apply;
};

/** The heavy presets, each from its stage's benchmark, in the order they are
    printed after their engine's default row; and the set-up of a default row
    that is not the engine at its defaults. */
std::vector<Setup> setups()
{
    return {
        { "Early Reverb", "concert venue size 60", [] (AbstractDSP& e)
          {
              e.setParameter (earefProgram, 2.0f);
              e.setParameter (earefSize, 60.0f);
          } },
        { "Hall Reverb", "Great Hall", greatHall },
        { "Plate Reverb", "tank algorithm", [] (AbstractDSP& e)
          { e.setParameter (plateAlgorithm, (float) plateTank); } },
        { "Room Reverb", "long tunnel", [] (AbstractDSP& e)
          {
              e.setParameter (roomSize, 25.0f);
              e.setParameter (roomDecay, 8.0f);
              e.setParameter (roomDiffuse, 90.0f);
          } },
        { "Mess Reverb", "size 1", [] (AbstractDSP& e)
          { e.setParameter (messSize, 1.0f); } },
        { "EQ", "three bands boosted and cut", [] (AbstractDSP& e)
          {
              auto& eq = dynamic_cast<EqualiserDSP&> (e);
              eq.setBand (0, 125.0, 6.0, 0.8);
              eq.setBand (1, 1000.0, -6.0, 1.0);
              eq.setBand (2, 4165.0, 12.0, 0.5);
          } },
        // The default row is the canceller alone; the preset adds the pre-AEC chain.
        { "AEC", nullptr, [] (AbstractDSP& e)
          { e.setParameter (aecPreAecEnabled, 0.0f); } },
        { "AEC", "pre-AEC chain on", [] (AbstractDSP& e)
          { e.setParameter (aecPreAecEnabled, 1.0f); } },
        { "VoiceMorph", "export mode -12 st, robot, echo", [] (AbstractDSP& e)
          {
              e.setParameter (morphSimpleMode, 0.0f);
              e.setParameter (morphPitchShift, -12.0f);
              e.setParameter (morphRobotLevel, 1.0f);
              e.setParameter (morphEchoLevel, 0.5f);
          } },
    };
}

/** A fresh engine of the list, set up, run as the dispatcher runs it. */
Stage stageOf (const ListedEngine& listed, const std::function<void (AbstractDSP&)>& setUp)
{
    std::shared_ptr<AbstractDSP> e = listed.make (kRate);
    if (setUp)
        setUp (*e);
    // The far end is what was played: the block itself, handed over as the output
    // device would, just before the block is cancelled; and each block is
    // announced, as the processing step does before any stage.
    if (auto aec = std::dynamic_pointer_cast<EchoCancellerEngine> (e))
        return [aec] (float* const* in, float* const* out)
        {
            aec->feedFarEnd (in[0], in[1], (int) kBlock, kRate);
            aec->setCaptureBacklog (0);
            aec->process (in, out, kBlock);
        };
    return [e] (float* const* in, float* const* out)
    { e->process (in, out, kBlock); };
}

/** Every listed engine at its defaults, each followed by its presets. A set-up
    whose engine is not listed stops the program, so that a renamed engine
    cannot lose its rows without a word. */
std::vector<Entry> stages()
{
    const auto all = setups();
    for (const auto& s : all)
        if (findListedEngine (s.engine) == nullptr)
        {
            std::fprintf (stderr, "stage_costs: \"%s\" has a set-up but is not in the engine list\n", s.engine);
            std::exit (1);
        }

    std::vector<Entry> list;
    list.push_back ({ "No Process (block copy)", []
                      {
                          return Stage ([] (float* const* in, float* const* out)
                                        {
                                            std::memcpy (out[0], in[0], kBlock * sizeof (float));
                                            std::memcpy (out[1], in[1], kBlock * sizeof (float)); });
                      } });
    for (const auto& listed : engineList())
    {
        std::function<void (AbstractDSP&)> defaults;
        for (const auto& s : all)
            if (s.preset == nullptr && std::strcmp (s.engine, listed.name) == 0)
                defaults = s.apply;
        const ListedEngine* engine = &listed;
        list.push_back ({ listed.name, [engine, defaults]
                          { return stageOf (*engine, defaults); } });
        for (const auto& s : all)
            if (s.preset != nullptr && std::strcmp (s.engine, listed.name) == 0)
                list.push_back ({ std::string (listed.name) + ", " + s.preset, [engine, apply = s.apply]
                                  { return stageOf (*engine, apply); } });
    }
    return list;
}

/** 10 s of stereo input: noise with a falling spectrum under a slow sweep, -10 dBFS or so. */
struct Input
{
    std::vector<float> l, r;
    Input() : l ((std::size_t) kBlock * 469), r (l.size())
    {
        std::mt19937 gen (5);
        std::uniform_real_distribution<float> d (-1.0f, 1.0f);
        float pl = 0.0f, pr = 0.0f, phase = 0.0f;
        for (std::size_t i = 0; i < l.size(); ++i)
        {
            pl = 0.97f * pl + 0.03f * d (gen);
            pr = 0.97f * pr + 0.03f * d (gen);
            phase += 2.0f * 3.14159265f * (200.0f + 2800.0f * (float) i / (float) l.size()) / (float) kRate;
            if (phase > 6.2831853f)
                phase -= 6.2831853f;
            l[i] = 0.25f * std::sin (phase) + 1.5f * pl;
            r[i] = 0.25f * std::sin (phase + 1.0f) + 1.5f * pr;
        }
    }
    std::size_t blocks() const { return l.size() / kBlock; }
};

/** The dispatcher's working arrays: a stage reads the inputs and writes the
    outputs, which are then copied back over the inputs. */
struct Arrays
{
    std::vector<float> a { std::vector<float> (4 * kBlock) };
    float* in[2] { a.data(), a.data() + kBlock };
    float* out[2] { a.data() + 2 * kBlock, a.data() + 3 * kBlock };

    void load (const Input& x, std::size_t block)
    {
        std::memcpy (in[0], x.l.data() + block * kBlock, kBlock * sizeof (float));
        std::memcpy (in[1], x.r.data() + block * kBlock, kBlock * sizeof (float));
    }
    void copyBack()
    {
        std::memcpy (in[0], out[0], kBlock * sizeof (float));
        std::memcpy (in[1], out[1], kBlock * sizeof (float));
    }
};

struct Cost
{
    double mean = 0.0, worst = 0.0, p99 = 0.0; // seconds per block
};

/** The loading of a block and the copy-back are outside the timing, as they are not
    the stage's: they are the dispatcher's and cost the same for every stage. */
Cost measure (std::vector<Stage>& chain, const Input& x, int blocks, int warmup)
{
    Arrays arrays;
    Cost c;
    double total = 0.0;
    std::vector<double> times;
    times.reserve ((std::size_t) blocks);
    for (int b = 0; b < warmup + blocks; ++b)
    {
        arrays.load (x, (std::size_t) b % x.blocks());
        const double t0 = threadSeconds();
        for (std::size_t s = 0; s < chain.size(); ++s)
        {
            chain[s](arrays.in, arrays.out);
            if (s + 1 < chain.size())
                arrays.copyBack(); // the next stage reads what this one wrote
        }
        const double t = threadSeconds() - t0;
        if (b >= warmup)
        {
            total += t;
            times.push_back (t);
        }
        asm volatile(""
                     :
                     : "r"(arrays.out[0])
                     : "memory");
    }
    c.mean = total / blocks;
    std::sort (times.begin(), times.end());
    c.worst = times.back();
    c.p99 = times[(std::size_t) ((double) (times.size() - 1) * 0.99)];
    return c;
}

int runBlocks (int blocks, int warmup)
{
    const Input x;
    const auto list = stages();
    struct Result
    {
        std::string name;
        Cost cost;
    };
    std::vector<Result> defaults;
    for (const auto& e : list)
    {
        std::vector<Stage> chain { e.make() };
        const auto c = measure (chain, x, blocks, warmup);
        std::printf ("block\t%s\t%.3f\t%.3f\t%.3f\t%d\t%d\n", e.name.c_str(), c.mean * 1e6, c.worst * 1e6, c.p99 * 1e6,
                     blocks, warmup);
        std::fflush (stdout);
        if (e.name.find (',') == std::string::npos && e.name.rfind ("No Process", 0) != 0)
            defaults.push_back ({ e.name, c });
    }

    // The two heaviest at their defaults, as two slots run them: slot 1 then slot 2.
    std::sort (defaults.begin(), defaults.end(), [] (const Result& a, const Result& b)
               { return a.cost.mean > b.cost.mean; });
    if (defaults.size() >= 2)
    {
        std::vector<Stage> chain;
        for (int k = 0; k < 2; ++k)
            for (const auto& e : list)
                if (e.name == defaults[(size_t) k].name)
                    chain.push_back (e.make());
        const auto c = measure (chain, x, blocks, warmup);
        std::printf ("block\t%s then %s\t%.3f\t%.3f\t%.3f\t%d\t%d\n", defaults[0].name.c_str(),
                     defaults[1].name.c_str(), c.mean * 1e6, c.worst * 1e6, c.p99 * 1e6, blocks, warmup);
    }
    return 0;
}

int runFile (const char* path, int passes)
{
    std::vector<float> l, r;
    readStereoFloats (path, l, r);
    const std::size_t frames = l.size() - l.size() % kBlock;
    if (frames == 0)
    {
        std::fprintf (stderr, "no samples in %s\n", path);
        return 1;
    }
    std::vector<float> outL (kBlock), outR (kBlock);
    float* out[2] { outL.data(), outR.data() };

    for (const auto& e : stages())
    {
        const bool reverb = e.name.find ("Reverb") != std::string::npos && e.name.find (',') == std::string::npos;
        if (! reverb)
            continue;
        double best = 1e30;
        for (int p = 0; p < passes; ++p)
        {
            auto stage = e.make();
            std::vector<float> inL (kBlock), inR (kBlock);
            float* in[2] { inL.data(), inR.data() };
            const double t0 = threadSeconds();
            for (std::size_t off = 0; off < frames; off += kBlock)
            {
                // A stage may use its inputs as scratch: each block is copied in first,
                // as the dispatcher's arrays are filled from the source.
                std::memcpy (inL.data(), l.data() + off, kBlock * sizeof (float));
                std::memcpy (inR.data(), r.data() + off, kBlock * sizeof (float));
                stage (in, out);
                asm volatile(""
                             :
                             : "r"(outL.data())
                             : "memory");
            }
            best = std::min (best, threadSeconds() - t0);
        }
        std::printf ("file\t%s\t%.6f\t%.3f\n", e.name.c_str(), best, (double) frames / kRate);
        std::fflush (stdout);
    }
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    // As on the processing thread: reverb tails decay into subnormals, flushed there.
    _mm_setcsr (_mm_getcsr() | 0x8040);

    if (argc == 4 && std::strcmp (argv[1], "blocks") == 0)
        return runBlocks (std::max (1, std::atoi (argv[2])), std::max (0, std::atoi (argv[3])));
    if (argc == 4 && std::strcmp (argv[1], "file") == 0)
        return runFile (argv[2], std::max (1, std::atoi (argv[3])));
    std::fprintf (stderr, "usage: %s blocks BLOCKS WARMUP | file PATH PASSES\n", argv[0]);
    return 2;
}
