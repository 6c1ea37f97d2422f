/*
 * Sends step log lines into a StepLog's queued writer or, when no StepLog is given, straight to
 * juce::Logger on the caller's thread.
 */
#include "pipeline/StepLog.h"

#include <juce_core/juce_core.h>

namespace
{
void writeToLogger (const char* line)
{
    juce::Logger::writeToLog (juce::String (line));
}
} // namespace

StepLog::StepLog()
    : writer (&LineWriter::textOnly, writeToLogger)
{
}

StepLog::~StepLog() = default;

namespace steplog
{
void post (StepLog* log, const char* line) noexcept
{
    if (log != nullptr)
    {
        log->post (line);
        return;
    }

    writeToLogger (line);
}
} // namespace steplog
