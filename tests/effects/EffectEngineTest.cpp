// The rate in the effect base: a rate change re-sizes the engine, then applies
// again exactly the applied values that depend on the rate.
#include "effects/EffectEngine.h"

#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace
{
/** A plain-field engine, as the Mess, EQ, echo-canceller and voice-morph
    engines are: parameters 1 and 3 depend on the rate. */
const std::array<ReverbParameter, 4> plainParameters { {
    { "A", "a", 0.0f, 100.0f, 10.0f, "" },
    { "B", "b", 0.0f, 100.0f, 20.0f, "" },
    { "C", "c", 0.0f, 100.0f, 30.0f, "" },
    { "D", "d", 0.0f, 100.0f, 40.0f, "" },
} };

class PlainEngine final : public EffectEngine<4>
{
public:
    PlainEngine() : EffectEngine (plainParameters) { setSampleRate (44100.0); }

    void processBlock() { process (nullptr, nullptr, 0); }

    void process (const float* const*, float* const*, std::uint32_t) override { applyChangedParameters(); }
    void reset() override {}

    std::vector<std::string> events;

private:
    void applyParameter (std::uint32_t index, float value) override
    {
        events.push_back ("apply " + std::to_string (index) + "=" + std::to_string ((int) value));
    }

    void rateChanged (double rate) override { events.push_back ("rate " + std::to_string ((int) rate)); }

    bool dependsOnRate (std::uint32_t index) const override { return index == 1 || index == 3; }
};

using Events = std::vector<std::string>;
} // namespace

TEST (EffectEngine, RateChangeReappliesOnlyRateDependentValuesAfterResizing)
{
    PlainEngine e;
    EXPECT_EQ (e.events, (Events { "rate 44100" })) << "nothing applied yet, so nothing re-applied";
    EXPECT_EQ (e.getSampleRate(), 44100.0);

    e.processBlock();
    e.setParameter (3, 41.0f); // pending only: the next block applies it, not the rate change
    e.events.clear();

    e.setSampleRate (48000.0);
    EXPECT_EQ (e.events, (Events { "rate 48000", "apply 1=20", "apply 3=40" }));

    e.events.clear();
    e.processBlock();
    EXPECT_EQ (e.events, (Events { "apply 3=41" }));
}

TEST (EffectEngine, NonPositiveRatesAreIgnored)
{
    PlainEngine e;
    e.processBlock();
    e.events.clear();

    for (double bad : { 0.0, -1.0, std::numeric_limits<double>::quiet_NaN() })
        e.setSampleRate (bad);

    EXPECT_TRUE (e.events.empty());
    EXPECT_EQ (e.getSampleRate(), 44100.0);
}

TEST (EffectEngine, PlainFieldEnginesTakeTheSameHandOver)
{
    PlainEngine e;
    e.events.clear();
    EXPECT_EQ (e.getAppliedParameter (0), -1.0f);

    e.setParameter (2, std::numeric_limits<float>::quiet_NaN());
    e.setParameter (4, 1.0f); // past the table
    e.processBlock();
    ASSERT_EQ (e.events.size(), 4u) << "every default, once, in index order";
    EXPECT_EQ (e.events[0], "apply 0=10");
    EXPECT_EQ (e.events[3], "apply 3=40");

    e.events.clear();
    e.processBlock();
    EXPECT_TRUE (e.events.empty()) << "a NaN is refused: the default stays, applied once";
    EXPECT_EQ (e.getPendingParameter (2), 30.0f);
}
