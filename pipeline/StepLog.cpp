#include "pipeline/StepLog.h"

#include <atomic>
#include <juce_core/juce_core.h>

namespace
{
std::atomic<StepLog*> current { nullptr };

void writeToLogger (const char* line)
{
    juce::Logger::writeToLog (juce::String (line));
}
} // namespace

StepLog::StepLog()
    : writer (&LineWriter::textOnly, writeToLogger)
{
    current.store (this, std::memory_order_release);
}

StepLog::~StepLog()
{
    auto* self = this;
    current.compare_exchange_strong (self, nullptr, std::memory_order_acq_rel);
}

namespace steplog
{
void post (const char* line) noexcept
{
    if (auto* log = current.load (std::memory_order_acquire))
    {
        log->getWriter().post ({ line, {} });
        return;
    }

    writeToLogger (line);
}
} // namespace steplog
