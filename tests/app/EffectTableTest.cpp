// The effect table: its rows, the panels its factory makes, and the window
// built from it.
#include "MainComponentFixture.h"
#include "effects/EngineList.h"
#include "pipeline/SpyStage.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace
{
using EffectTableInTheWindow = MainComponentFixture;
} // namespace

// The effects as the window has always named them; rows added after these
// are not the business of this test.
TEST (EffectTable, NamesTheEffectsAsTheWindowShowsThem)
{
    struct Row
    {
        ProcessType type;
        const char* listText;
        const char* buttonText;
        const char* dialogTitle;
        bool takesProcessRate;
    };
    const Row rows[] = {
        { noProcess, "No Process", nullptr, nullptr, false },
        { earlyReverb, "Early Reverb", "Early Reverb", "EarlyReg Parameter", true },
        { hallReverb, "Hall Reverb", "Hall Reverb", "Hall Parameters", true },
        { plateReverb, "Plate Reverb", "Plate Reverb", "Plate Parameters", true },
        { roomReverb, "Room Reverb", "Room Reverb", "Room Parameters", true },
        { messReverb, "Mess Reverb", "Mess Reverb", "Mess Parameters", true },
        { eq, "EQ", "EQ", "EQ Parameters", true },
        { aec, "AEC", "AEC", "AEC Parameters", true },
        { voiceMorph, "VoiceMorph", "Voice Morph", "Voice Morph Parameters", false },
    };

    ASSERT_GE (effectTable.size(), std::size (rows));
    for (const auto& row : rows)
    {
        const auto& entry = effectTable[(size_t) row.type];
        EXPECT_EQ (effectTable.typeOf (entry), row.type) << row.listText << ": the table is in ProcessType order";
        EXPECT_STREQ (entry.listText, row.listText);
        EXPECT_STREQ (entry.buttonText, row.buttonText) << row.listText;
        EXPECT_STREQ (entry.dialogTitle, row.dialogTitle) << row.listText;
        EXPECT_EQ (entry.takesProcessRate, row.takesProcessRate) << row.listText;
        EXPECT_EQ (entry.makePanel != nullptr, row.type != noProcess) << row.listText;
    }
}

// The engine list (effects/EngineList.h) is what the allocation and boundary
// tests and the stage-cost benchmark cover: an effect whose engine is not
// listed there, under the effect's list text, would escape all three.
TEST (EffectTable, EveryEffectsEngineIsInTheEngineList)
{
    std::set<std::string> effects;
    for (const auto& effect : effectTable)
        if (effect.makePanel != nullptr)
        {
            effects.insert (effect.listText);
            EXPECT_NE (findListedEngine (effect.listText), nullptr)
                << "\"" << effect.listText << "\" has no engine in effects/EngineList.cpp";
        }
    for (const auto& engine : engineList())
        EXPECT_EQ (effects.count (engine.name), 1u) << "the listed engine \"" << engine.name << "\" is no effect of the table";
}

// The effect table is the one source of the effects' names and wiring: what
// the running window offers is read back and compared with it.
TEST_F (EffectTableInTheWindow, IsTheOneSourceOfTheEffects)
{
    make (fakeDevices ({}));

    for (int k = 0; k < 4; ++k)
    {
        auto& list = probe->stageCombo (k);
        ASSERT_EQ (list.getNumItems(), (int) effectTable.size());
        for (const auto& effect : effectTable)
        {
            const int type = (int) effectTable.typeOf (effect);
            EXPECT_EQ (list.getItemText (type), effect.listText);
            EXPECT_EQ (list.getItemId (type), type + 1);
        }
    }

    EXPECT_EQ (effectTable.typeOf (effectTable[0]), noProcess);
    for (int i = 0; i < numEffects; ++i)
    {
        const auto& effect = effectOfButton (i);
        EXPECT_EQ ((int) effectTable.typeOf (effect), i + 1);
        EXPECT_EQ (probe->panelButton (i).getButtonText(), effect.buttonText);
        ASSERT_NE (probe->panel (i), nullptr) << effect.listText;
        EXPECT_EQ (dynamic_cast<BlockStage*> (probe->panel (i)), mc->getDispatcher().getStage (effectTable.typeOf (effect)));
        probe->panelButton (i).onClick();
        const auto dialogs = openDialogs();
        ASSERT_EQ (dialogs.size(), 1u) << effect.listText;
        EXPECT_EQ (dialogs.front()->getName(), effect.dialogTitle);
        delete dialogs.front();
    }

    // Only the effects the table marks are told the rate.
    std::vector<SpyStage> spies (effectTable.size());
    for (const auto& effect : effectTable)
        if (effectTable.typeOf (effect) != noProcess)
            useStage (effectTable.typeOf (effect), &spies[(size_t) effectTable.typeOf (effect)]);
    mc->setProcessSampleRate (32000.0);
    for (const auto& effect : effectTable)
        EXPECT_EQ (spies[(size_t) effectTable.typeOf (effect)].rates.size(), effect.takesProcessRate ? 1u : 0u) << effect.listText;
    EXPECT_FALSE (effectTable[voiceMorph].takesProcessRate);
}

// A panel that also takes the far-end reference (the echo canceller) is
// handed to the output callback by the effect table's factory.
TEST (EffectTable, FactoryFindsAFarEndSinkPanel)
{
    struct StagePanel : juce::Component, BlockStage
    {
        void processStage (float* const*, float* const*) override {}
    };
    struct SinkPanel : StagePanel, FarEndSink
    {
        void feedFarEnd (const float*, const float*, int, double) override {}
    };

    const auto plain = makeEffectPanel<StagePanel>();
    EXPECT_EQ (plain.stage, dynamic_cast<BlockStage*> (plain.component.get()));
    EXPECT_EQ (plain.farEndSink, nullptr);

    const auto sink = makeEffectPanel<SinkPanel>();
    EXPECT_EQ (sink.farEndSink, dynamic_cast<FarEndSink*> (sink.component.get()));
    EXPECT_NE (sink.farEndSink, nullptr);
}
