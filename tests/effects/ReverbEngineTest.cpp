// The hand-over and chunking that every reverb engine inherits, seen through a
// probe engine that records what the base asks of it.
#include "effects/ReverbEngine.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cmath>
#include <limits>
#include <thread>
#include <utility>
#include <vector>

namespace
{
// Four parameters whose defaults are 1 to 4, so an applied pair shows its index by its value;
// every range is 0 to 10.
const std::array<ReverbParameter, 4> probeParameters { {
    { "A", "a", 0.0f, 10.0f, 1.0f, "" },
    { "B", "b", 0.0f, 10.0f, 2.0f, "" },
    { "C", "c", 0.0f, 10.0f, 3.0f, "" },
    { "D", "d", 0.0f, 10.0f, 4.0f, "" },
} };

// Renders nothing and records what the base asks for: each (index, value) handed to
// applyParameter, and each chunk's offset and length together with how many values had been
// applied by then.
class ProbeEngine final : public ReverbEngine<4>
{
public:
    ProbeEngine() : ReverbEngine (probeParameters) {}

    void reset() override {}
    // Makes the base's protected reapplyParameter callable from the tests.
    void reapply (std::uint32_t index) { reapplyParameter (index); }

    std::vector<std::pair<std::uint32_t, float>> applied;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> chunks; // offset, frames
    // One entry per chunk, holding the size of applied at that moment, so a test can tell whether
    // values reached the engine before rendering began.
    std::vector<std::size_t> appliedBeforeChunk;

private:
    void applyParameter (std::uint32_t index, float value) override { applied.emplace_back (index, value); }

    void renderChunk (const float* const*, float* const*, std::uint32_t offset, std::uint32_t n) override
    {
        chunks.emplace_back (offset, n);
        appliedBeforeChunk.push_back (applied.size());
    }
};

struct Block
{
    // Members initialise in declaration order, so in and out are set after the four vectors are
    // sized and point into their storage.
    explicit Block (std::uint32_t frames) : l (frames), r (frames), ol (frames), or_ (frames) {}
    std::vector<float> l, r, ol, or_;
    const float* in[2] { l.data(), r.data() };
    float* out[2] { ol.data(), or_.data() };
};

void run (ProbeEngine& e, std::uint32_t frames = 1024)
{
    // The buffers hold at least one frame, so data() has storage even when zero frames are
    // processed; process still receives the requested count.
    Block b (std::max (frames, 1u));
    e.process (b.in, b.out, frames);
}

using Applied = std::vector<std::pair<std::uint32_t, float>>;
} // namespace

TEST (ReverbEngine, FirstBlockAppliesEveryDefaultInIndexOrderBeforeRendering)
{
    ProbeEngine e;
    run (e);
    EXPECT_EQ (e.applied, (Applied { { 0, 1.0f }, { 1, 2.0f }, { 2, 3.0f }, { 3, 4.0f } }));
    ASSERT_FALSE (e.appliedBeforeChunk.empty());
    // The first chunk already saw all four values, so the defaults reach the engine before any
    // audio is rendered.
    EXPECT_EQ (e.appliedBeforeChunk.front(), 4u);

    e.applied.clear();
    run (e);
    EXPECT_TRUE (e.applied.empty()) << "nothing changed since the first block";
}

TEST (ReverbEngine, ChangesWaitForTheNextBlockAndApplyOnceInIndexOrder)
{
    ProbeEngine e;
    run (e);
    e.applied.clear();

    e.setParameter (3, 40.0f);
    e.setParameter (1, 20.0f);
    e.setParameter (1, 21.0f); // the last value written is the one applied
    e.setParameter (2, 3.0f); // equal to the applied value: no change
    EXPECT_TRUE (e.applied.empty()) << "setParameter never reaches the models";
    EXPECT_EQ (e.getPendingParameter (1), 21.0f);
    EXPECT_EQ (e.getAppliedParameter (1), 2.0f);

    run (e);
    // Only indices 1 and 3 differ from their applied values, and they arrive in index order, not
    // in the order they were written.
    EXPECT_EQ (e.applied, (Applied { { 1, 21.0f }, { 3, 40.0f } }));

    e.applied.clear();
    e.setParameter (3, 40.0f);
    run (e);
    EXPECT_TRUE (e.applied.empty()) << "the same value twice is applied once";
}

TEST (ReverbEngine, IndicesPastTheTableAreIgnored)
{
    ProbeEngine e;
    run (e);
    e.applied.clear();

    for (std::uint32_t index : { 4u, 100u, std::numeric_limits<std::uint32_t>::max() })
        e.setParameter (index, 1.0f);

    run (e);
    EXPECT_TRUE (e.applied.empty());
    // An index past the table was never stored, and reading it gives 0.
    EXPECT_EQ (e.getPendingParameter (4), 0.0f);
}

TEST (ReverbEngine, NonFiniteValuesNeverReachTheEngine)
{
    ProbeEngine e;
    run (e);
    e.setParameter (2, 7.0f);
    run (e);

    for (float bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                       -std::numeric_limits<float>::infinity() })
    {
        e.setParameter (2, bad);
        e.applied.clear();
        run (e);
        EXPECT_TRUE (e.applied.empty()) << bad;
        // Non-finite writes are dropped when they are set, so the pending value stays at the last
        // finite one, 7.
        EXPECT_EQ (e.getPendingParameter (2), 7.0f) << bad;
    }
}

TEST (ReverbEngine, RendersInChunksOfAtMost256Frames)
{
    using Chunks = std::vector<std::pair<std::uint32_t, std::uint32_t>>;
    // Each case lists (offset, frames) for every chunk: 1000 frames give three full chunks and 232
    // at offset 768, and 0 frames give none.
    const std::pair<std::uint32_t, Chunks> cases[] = {
        { 1024, { { 0, 256 }, { 256, 256 }, { 512, 256 }, { 768, 256 } } },
        { 1000, { { 0, 256 }, { 256, 256 }, { 512, 256 }, { 768, 232 } } },
        { 300, { { 0, 256 }, { 256, 44 } } },
        { 256, { { 0, 256 } } },
        { 1, { { 0, 1 } } },
        { 0, {} },
    };

    for (auto& [frames, expected] : cases)
    {
        ProbeEngine e;
        run (e, frames);
        EXPECT_EQ (e.chunks, expected) << frames << " frames";
        EXPECT_EQ (e.applied.size(), 4u) << "parameters are applied even for " << frames << " frames";
    }
}

TEST (ReverbEngine, ReapplyPushesOnlyValuesThatABlockApplied)
{
    ProbeEngine e;
    e.reapply (1);
    EXPECT_TRUE (e.applied.empty()) << "before the first block there is nothing to re-apply";

    run (e);
    e.setParameter (1, 7.0f); // pending, not applied yet
    e.applied.clear();
    e.reapply (1);
    // Index 9 is past the table and adds nothing; index 1 re-sends its applied 2, not its pending
    // 7.
    e.reapply (9);
    EXPECT_EQ (e.applied, (Applied { { 1, 2.0f } }));
}

// The message thread writes while the processing thread reads: every value
// the writer stores arrives whole, and the last one written is applied.
TEST (ReverbEngineAcrossThreads, ConcurrentWritesArriveWhole)
{
    ProbeEngine e;
    std::atomic<bool> done { false };

    std::thread writer ([&]
                        {
        // i % 4 picks the index, so index k only ever receives values congruent to k modulo 4,
        // which lets each applied value be checked against its index.
        for (int i = 1; i <= 20000; ++i)
            e.setParameter ((std::uint32_t) (i % 4), (float) i);
        done = true; });

    Block b (64);
    while (! done)
        e.process (b.in, b.out, 64);
    writer.join();
    // A final block after join picks up whatever the writer stored last.
    e.process (b.in, b.out, 64);

    for (auto& [index, value] : e.applied)
    {
        ASSERT_LT (index, 4u);
        // An applied value must be either the default (index + 1) or one the writer stored for
        // that index; a torn value would match neither.
        ASSERT_TRUE (value == (float) index + 1.0f || ((int) value % 4 == (int) index && value >= 1.0f && value <= 20000.0f))
            << index << " got " << value;
    }

    for (std::uint32_t i = 0; i < 4; ++i)
        EXPECT_EQ (e.getAppliedParameter (i), (float) (20000 - ((20000 - i) % 4))) << i;
}
