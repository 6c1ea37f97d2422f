#pragma once

// Waits on a condition that another thread makes true, polling, up to a
// bound generous enough for sanitizer builds on a busy two-core machine.

#include <chrono>
#include <functional>
#include <thread>

inline bool waitFor (const std::function<bool()>& condition, int timeoutMs = 10000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);
    while (! condition())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for (std::chrono::microseconds (200));
    }
    return true;
}
