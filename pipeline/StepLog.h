#pragma once

#include "core/LineWriter.h"

/** The processing step's log lines ("------rewind music file!!!", the capture
    read error): handed to the program's shared line writer, which sends them
    through juce::Logger from a thread of its own, so the step never waits for
    the standard error stream.

    The program's main component owns one StepLog and hands it to what its
    step runs (the file source), so two components alive at once never share
    one queue. Without one (a source tested on its own) a line goes straight
    through juce::Logger on the calling thread. */
class StepLog
{
public:
    /** [message thread, before any step] */
    StepLog();

    /** [message thread, after the last step] Writes what is queued and stops. */
    ~StepLog();

    StepLog (const StepLog&) = delete;
    StepLog& operator= (const StepLog&) = delete;

    /** [processing thread] Queues a constant line (without a newline), which
        must live as long as the program. Never allocates, locks or writes. */
    void post (const char* line) noexcept { writer.post ({ line, {} }); }

    LineWriter& getWriter() noexcept { return writer; }

private:
    LineWriter writer;
};

namespace steplog
{
/** [processing thread] Posts a constant line to log, or without one writes
    it through juce::Logger on the calling thread. */
void post (StepLog* log, const char* line) noexcept;
} // namespace steplog
