#pragma once

// The timed loop every stage benchmark runs: engine.process on one prepared
// 1024-frame stereo block per iteration, the cost reported as a multiple of
// real time.
//
//   EngineBench::timeSteadyBlocks (state, engine, 48000.0);
//   EngineBench::timeBlocks (state, engine, 48000.0, [&] { engine.setParameter (0, next()); });

#include "support/BlockBench.h"

#include <benchmark/benchmark.h>

namespace EngineBench
{
// before() runs inside the timing ahead of each block: a parameter changed on
// every block, whose hand-over is then part of the cost.
template <typename Engine, typename Before>
void timeBlocks (benchmark::State& state, Engine& engine, double rate, Before before)
{
    BlockBench::Block b;
    for (auto _ : state)
    {
        before();
        engine.process (b.in, b.out, BlockBench::frames);
        b.keep();
    }
    BlockBench::report (state, rate);
}

// Nothing changes while timed; warmUp blocks run untimed first, so parameters
// set beforehand are applied (and any ramp or silent start is over) outside
// the timing.
template <typename Engine>
void timeSteadyBlocks (benchmark::State& state, Engine& engine, double rate, int warmUp = 1)
{
    BlockBench::Block b;
    for (int i = 0; i < warmUp; ++i)
        engine.process (b.in, b.out, BlockBench::frames);
    for (auto _ : state)
    {
        engine.process (b.in, b.out, BlockBench::frames);
        b.keep();
    }
    BlockBench::report (state, rate);
}
} // namespace EngineBench
