#pragma once

#include "effects/BlockTrace.h"

#include <mutex>
#include <string>
#include <vector>

/** Collects the lines a block trace hands to its sink. */
struct TraceLines
{
    std::mutex mutex;
    std::vector<std::string> lines;

    BlockTrace::Sink sink()
    {
        return [this] (const char* line)
        {
            const std::lock_guard<std::mutex> lock (mutex);
            lines.emplace_back (line);
        };
    }
};
