#pragma once

#include "core/LineWriter.h"

#include <cstdint>
#include <string>

/** Prints one line per processed block without ever making the processing
    thread wait for the output stream: the processing thread's shared line
    writer (LineWriter) with the room reverb's line.

    The line is fixedtext::roomTraceFormat ("kolvet DSP run : para - dryLevel=%f, earlyLevel=%f,
    early_send=%f, lateLevel=%f\n"). */
class BlockTrace
{
public:
    /** Receives each formatted line, newline included. [writer thread] */
    using Sink = LineWriter::Sink;

    static constexpr std::uint32_t capacity = LineWriter::capacity; // lines
    static constexpr int writePeriodMs = LineWriter::writePeriodMs;

    /** Lines go to sink, or to the standard output stream when it is empty. */
    explicit BlockTrace (Sink sink = {});

    /** Queues one line. [processing thread; one producer at a time] */
    void post (float dryLevel, float earlyLevel, float earlySend, float lateLevel) noexcept
    {
        writer.post ({ nullptr, { dryLevel, earlyLevel, earlySend, lateLevel } });
    }

    /** Lines dropped because the ring was full. [any thread] */
    std::uint64_t getDropped() const noexcept { return writer.getDropped(); }

    /** Waits until every line posted so far has been handed to the sink.
        [any thread but the processing thread; for tests and shutdown] */
    void flush() { writer.flush(); }

    static std::string format (float dryLevel, float earlyLevel, float earlySend, float lateLevel);

private:
    LineWriter writer;
};
