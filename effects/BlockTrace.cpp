/*
 * Turns a queued entry's four values into the room reverb's trace line and hands it to the shared
 * line writer, which does the printing on its own thread.
 */
#include "effects/BlockTrace.h"

#include "core/FixedTexts.h"

#include <cstdio>

namespace
{
void writeToStdout (const char* line)
{
    std::fputs (line, stdout);
}

std::string formatEntry (const LineWriter::Entry& e)
{
    return BlockTrace::format (e.values[0], e.values[1], e.values[2], e.values[3]);
}
} // namespace

// An empty sink falls back to writing each line to stdout with fputs.
BlockTrace::BlockTrace (Sink s)
    : writer (&formatEntry, s ? std::move (s) : Sink (writeToStdout))
{
}

std::string BlockTrace::format (float dryLevel, float earlyLevel, float earlySend, float lateLevel)
{
    char text[512];
    std::snprintf (text, sizeof (text),
                   fixedtext::roomTraceFormat,
                   (double) dryLevel, (double) earlyLevel, (double) earlySend, (double) lateLevel);
    return text;
}
