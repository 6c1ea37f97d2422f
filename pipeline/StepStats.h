#pragma once

#include <atomic>
#include <cstdint>

/** How many processing steps ran and how long the longest took, for one line
    in the log at shutdown.

    One writer (the processing thread) adds a step; any thread may read. The
    atomics are relaxed: the figures are a report, they order nothing. add()
    neither allocates nor locks, so it may sit inside the step loop. */
class StepStats
{
public:
    /** [processing thread] One step that took this long. */
    void add (std::int64_t nanoseconds) noexcept
    {
        steps.store (steps.load (std::memory_order_relaxed) + 1, std::memory_order_relaxed);
        if (nanoseconds > worst.load (std::memory_order_relaxed))
            worst.store (nanoseconds, std::memory_order_relaxed);
    }

    std::int64_t getSteps() const noexcept { return steps.load (std::memory_order_relaxed); }

    /** The longest step so far; 0 before any. */
    std::int64_t getWorstNanoseconds() const noexcept { return worst.load (std::memory_order_relaxed); }

private:
    std::atomic<std::int64_t> steps { 0 };
    std::atomic<std::int64_t> worst { 0 };

    static_assert (std::atomic<std::int64_t>::is_always_lock_free, "the step loop must not lock");
};
