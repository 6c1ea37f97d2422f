#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

#include "MainComponentProbe.h"
#include "app/EffectTable.h"
#include "pipeline/SpyStage.h"
#include "support/FakeAudioDevice.h"
#include "support/LogCapture.h"
#include "support/TestFiles.h"

namespace
{
MainComponent::Options fakeDevices (juce::StringArray inputs, juce::Array<double> outputRates = { 44100.0, 48000.0 },
                                    juce::StringArray failing = {})
{
    MainComponent::Options o;
    o.setupCaptureDevices = FakeAudioDeviceType::installer (inputs, {}, { 48000.0 }, 2, failing);
    o.setupOutputDevices = FakeAudioDeviceType::installer ({}, { "Out" }, outputRates);
    return o;
}

juce::StringArray itemTexts (juce::ComboBox& box)
{
    juce::StringArray texts;
    for (int i = 0; i < box.getNumItems(); ++i)
        texts.add (box.getItemText (i) + "=" + juce::String (box.getItemId (i)));
    return texts;
}

struct Fixture : testing::Test
{
    void make (MainComponent::Options o, bool keepProcessingThread = false)
    {
        mc = std::make_unique<MainComponent> (std::move (o));
        probe = std::make_unique<MainComponentProbe> (MainComponentProbe { *mc });
        // Most tests drive processing steps themselves.
        if (! keepProcessingThread)
            probe->stopProcessingThread();
    }

    /** Puts a stand-in in place of an effect's stage, told the rate as the
        effect table says. */
    void useStage (int type, BlockStage* stage)
    {
        mc->getDispatcher().setStage ((ProcessType) type, stage, effectTable[(size_t) type].takesProcessRate);
    }

    FakeAudioDevice& captureDevice() { return *FakeAudioDevice::findOpen (true); }
    FakeAudioDevice& outputDevice() { return *FakeAudioDevice::findOpen (false); }

    std::unique_ptr<MainComponent> mc;
    std::unique_ptr<MainComponentProbe> probe;
};

using MainComponentTest = Fixture;
} // namespace

TEST_F (MainComponentTest, SourceListWithoutInputDevices)
{
    make (fakeDevices ({}));
    EXPECT_EQ (itemTexts (probe->sourceCombo()), juce::StringArray ({ "No Audio=1", "Local Audio File=2" }));
    EXPECT_EQ (probe->sourceCombo().getSelectedId(), 1);
}

TEST_F (MainComponentTest, SourceListWithTwoDevices)
{
    make (fakeDevices ({ "B", "A" }));
    EXPECT_EQ (itemTexts (probe->sourceCombo()),
               juce::StringArray ({ "No Audio=1", "A=2", "B=3", "Local Audio File=4" }));
}

TEST_F (MainComponentTest, InitialState)
{
    make (fakeDevices ({ "A" }));
    EXPECT_EQ (mc->getWidth(), 360);
    EXPECT_EQ (mc->getHeight(), 600);
    EXPECT_FALSE (mc->isTimerRunning());
    EXPECT_FALSE (probe->processToggle().getToggleState());
    EXPECT_EQ (probe->processToggle().getButtonText(), "Process Enable");
    EXPECT_EQ (probe->talkToggle().getButtonText(), "Talk to Remote Zunmerkvale");
    EXPECT_FALSE (probe->hostLabel().isEnabled());
    EXPECT_FALSE (probe->connectButton().isEnabled());
    EXPECT_EQ (probe->connectButton().getButtonText(), "Connect");
    EXPECT_EQ (probe->sourceLabel().getText(), "Audio Source :");
    EXPECT_EQ (probe->stageLabel().getText(), "Audio Process Type : ");
    EXPECT_EQ (probe->infoLabel().findColour (juce::Label::textColourId), juce::Colour (0xffadff2f));
    EXPECT_TRUE (probe->noticeLabel().getText().contains ("@example.org"));

    const char* buttons[] = { "Early Reverb", "Hall Reverb", "Plate Reverb", "Room Reverb",
                              "Mess Reverb", "EQ", "AEC", "Voice Morph" };
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ (probe->panelButton (i).getButtonText(), buttons[i]);

    for (int k = 0; k < 4; ++k)
    {
        auto& list = probe->stageCombo (k);
        EXPECT_EQ (list.getNumItems(), 9);
        EXPECT_EQ (list.getItemText (8), "VoiceMorph");
        EXPECT_EQ (list.getSelectedId(), 1);
        EXPECT_EQ (list.isVisible(), k < 2) << "only the first two slots are offered";
        EXPECT_EQ (probe->stageType (k), -1);
    }

    // Nothing queued: the device plays silence.
    const auto out = outputDevice().pump (512);
    for (auto& channel : out)
        for (auto s : channel)
            ASSERT_EQ (s, 0.0f);
}

struct LayoutCase
{
    const char* name;
    int w, h;
    std::function<juce::Component&(MainComponentProbe&)> child;
    juce::Rectangle<int> bounds;
};

TEST_F (MainComponentTest, LayoutTable)
{
    make (fakeDevices ({}));

    const LayoutCase cases[] = {
        { "source label", 360, 600, [] (auto& p) -> juce::Component&
          { return p.sourceLabel(); },
          { 2, 32, 100, 26 } },
        { "info label", 360, 600, [] (auto& p) -> juce::Component&
          { return p.infoLabel(); },
          { 106, 32, 252, 26 } },
        { "source list", 360, 600, [] (auto& p) -> juce::Component&
          { return p.sourceCombo(); },
          { 6, 72, 330, 26 } },
        { "stage label", 360, 600, [] (auto& p) -> juce::Component&
          { return p.stageLabel(); },
          { 2, 116, 150, 26 } },
        { "Early Reverb", 360, 600, [] (auto& p) -> juce::Component&
          { return p.panelButton (0); },
          { 6, 156, 80, 26 } },
        { "Room Reverb", 360, 600, [] (auto& p) -> juce::Component&
          { return p.panelButton (3); },
          { 270, 156, 80, 26 } },
        { "Mess Reverb", 360, 600, [] (auto& p) -> juce::Component&
          { return p.panelButton (4); },
          { 6, 193, 80, 26 } },
        { "Voice Morph", 360, 600, [] (auto& p) -> juce::Component&
          { return p.panelButton (7); },
          { 270, 193, 80, 26 } },
        { "process toggle", 360, 600, [] (auto& p) -> juce::Component&
          { return p.processToggle(); },
          { 2, 237, 100, 26 } },
        { "stage list 1", 360, 600, [] (auto& p) -> juce::Component&
          { return p.stageCombo (0); },
          { 6, 277, 130, 26 } },
        { "stage list 2", 360, 600, [] (auto& p) -> juce::Component&
          { return p.stageCombo (1); },
          { 141, 277, 130, 26 } },
        { "waveform", 360, 600, [] (auto& p) -> juce::Component&
          { return p.waveform(); },
          { 6, 321, 347, 100 } },
        { "notice", 360, 600, [] (auto& p) -> juce::Component&
          { return p.noticeLabel(); },
          { 10, 441, 340, 149 } },
        // Widening moves nothing but the waveform's width and the notice's size.
        { "source list, wide", 800, 700, [] (auto& p) -> juce::Component&
          { return p.sourceCombo(); },
          { 6, 72, 330, 26 } },
        { "Voice Morph, wide", 800, 700, [] (auto& p) -> juce::Component&
          { return p.panelButton (7); },
          { 270, 193, 80, 26 } },
        { "waveform, wide", 800, 700, [] (auto& p) -> juce::Component&
          { return p.waveform(); },
          { 6, 321, 787, 100 } },
        { "notice, wide", 800, 700, [] (auto& p) -> juce::Component&
          { return p.noticeLabel(); },
          { 10, 441, 780, 249 } },
        { "notice, short", 360, 440, [] (auto& p) -> juce::Component&
          { return p.noticeLabel(); },
          { 10, 441, 340, 0 } },
    };

    for (auto& c : cases)
    {
        mc->setSize (c.w, c.h);
        EXPECT_EQ (c.child (*probe).getBounds(), c.bounds) << c.name;
    }

    // The talk controls are shown clear of every fixed box.
    mc->setSize (360, 600);
    juce::Component* fixed[] = { &probe->sourceLabel(), &probe->infoLabel(), &probe->sourceCombo(), &probe->stageLabel(),
                                 &probe->processToggle(), &probe->stageCombo (0), &probe->stageCombo (1),
                                 &probe->waveform(), &probe->noticeLabel() };
    juce::Component* talk[] = { &probe->talkToggle(), &probe->hostLabel(), &probe->connectButton(), &probe->statusLabel() };
    for (auto* t : talk)
    {
        EXPECT_TRUE (t->isVisible());
        EXPECT_TRUE (mc->getLocalBounds().contains (t->getBounds()));
        for (auto* f : fixed)
            EXPECT_FALSE (t->getBounds().intersects (f->getBounds())) << t->getBounds().toString() << " vs " << f->getBounds().toString();
        for (int i = 0; i < 8; ++i)
            EXPECT_FALSE (t->getBounds().intersects (probe->panelButton (i).getBounds()));
    }
}

TEST_F (MainComponentTest, StageListsSetTheirSlotAndLog)
{
    make (fakeDevices ({}));
    LogCapture log;

    probe->stageCombo (1).setSelectedItemIndex (3, juce::sendNotificationSync);
    EXPECT_TRUE (log.contains ("combobox = 2,value = 3"));
    EXPECT_EQ (probe->stageType (1), 3);
    EXPECT_EQ (probe->stageType (0), -1);

    probe->stageCombo (0).setSelectedItemIndex (1, juce::sendNotificationSync);
    EXPECT_TRUE (log.contains ("combobox = 1,value = 1"));
    EXPECT_EQ (probe->stageType (0), 1);
}

TEST_F (MainComponentTest, TalkToggleEnablesHostAndConnect)
{
    make (fakeDevices ({}));
    probe->talkToggle().setToggleState (true, juce::sendNotificationSync);
    probe->talkToggle().onClick();
    EXPECT_TRUE (probe->hostLabel().isEnabled());
    EXPECT_TRUE (probe->connectButton().isEnabled());

    probe->talkToggle().setToggleState (false, juce::sendNotificationSync);
    probe->talkToggle().onClick();
    EXPECT_FALSE (probe->hostLabel().isEnabled());
    EXPECT_FALSE (probe->connectButton().isEnabled());
}

TEST_F (MainComponentTest, FailedConnectionIsReported)
{
    make (fakeDevices ({}));
    probe->hostLabel().setText ("127.0.0.1", juce::dontSendNotification); // nothing listens here in tests
    mc->connectClicked();
    EXPECT_EQ (probe->connectButton().getButtonText(), "Connect");

    juce::AlertWindow* alert = nullptr;
    for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
        if (auto* w = dynamic_cast<juce::AlertWindow*> (juce::TopLevelWindow::getTopLevelWindow (i)))
            alert = w;

    ASSERT_NE (alert, nullptr) << "the failure is shown in a message box";
    EXPECT_EQ (alert->getName(), "");
    EXPECT_EQ (MainComponent::connectFailureMessage (-2), "Failed to connect, err=-2");
    delete alert;
}

//==============================================================================
// Processing steps

namespace
{
std::vector<float> tone (int n, float frequency, float rate, float amplitude)
{
    std::vector<float> v ((size_t) n);
    for (int i = 0; i < n; ++i)
        v[(size_t) i] = amplitude * std::sin (2.0f * juce::MathConstants<float>::pi * frequency * (float) i / rate);
    return v;
}
} // namespace

TEST_F (MainComponentTest, CaptureStepTakesOneBlockAtEightThousandSamples)
{
    make (fakeDevices ({ "A" }));
    probe->selectSource (2);
    ASSERT_TRUE (mc->isTimerRunning());
    EXPECT_EQ (probe->infoLabel().getText(), "Audio Input Device...");
    EXPECT_EQ (probe->processSampleRate(), 48000.0);

    auto left = tone (4095, 440.0f, 48000.0f, 0.5f), right = tone (4095, 1000.0f, 48000.0f, 0.25f);
    captureDevice().pump (4095, { left, right });
    mc->processBlock();
    EXPECT_EQ (probe->outputFifo().getNumQueued(), 0) << "8190 samples: not yet";

    captureDevice().pump (1, { { 0.0f }, { 0.0f } });
    mc->processBlock();
    ASSERT_EQ (probe->outputFifo().getNumQueued(), 2048);

    // The device plays the first block, channels in place.
    const auto out = outputDevice().pump (512);
    for (int i = 0; i < 512; ++i)
    {
        ASSERT_EQ (out[0][(size_t) i], left[(size_t) i]);
        ASSERT_EQ (out[1][(size_t) i], right[(size_t) i]);
    }
}

TEST_F (MainComponentTest, StagesRunOnlyWhenEnabled)
{
    make (fakeDevices ({ "A" }));
    SpyStage spy (0.125f);
    useStage (earlyReverb, &spy);
    probe->selectSource (2);

    auto run = [&]
    {
        captureDevice().pump (4096);
        mc->processBlock();
        float l = 0, r = 0;
        probe->outputFifo(); // what the step queued, first frame
        auto out = outputDevice().pump (1024);
        l = out[0][0];
        r = out[1][0];
        return std::make_pair (l, r);
    };

    // Enabled, but no slot chosen: unchanged.
    probe->processToggle().setToggleState (true, juce::dontSendNotification);
    probe->processToggle().onClick();
    EXPECT_EQ (run(), std::make_pair (0.0f, 0.0f));

    // The same effect in slots 1 and 2 runs twice.
    probe->stageCombo (0).setSelectedItemIndex (earlyReverb, juce::sendNotificationSync);
    probe->stageCombo (1).setSelectedItemIndex (earlyReverb, juce::sendNotificationSync);
    EXPECT_EQ (run(), std::make_pair (0.25f, -0.25f));
    EXPECT_EQ (spy.calls, 2);

    // Disabled: passes unchanged whatever the lists say.
    probe->processToggle().setToggleState (false, juce::dontSendNotification);
    probe->processToggle().onClick();
    EXPECT_EQ (run(), std::make_pair (0.0f, 0.0f));
    EXPECT_EQ (spy.calls, 2);
}

TEST_F (MainComponentTest, FractionalRateReachesEnginesTruncated)
{
    make (fakeDevices ({}));
    std::array<SpyStage, numProcessTypes> spies;
    for (int t = earlyReverb; t < numProcessTypes; ++t)
        useStage (t, &spies[(size_t) t]);

    mc->setProcessSampleRate (44100.7);
    EXPECT_EQ (probe->processSampleRate(), 44100.7);
    for (int t = earlyReverb; t <= aec; ++t)
        EXPECT_EQ (spies[(size_t) t].rates, std::vector<int> { 44100 });
    EXPECT_TRUE (spies[voiceMorph].rates.empty());
}

TEST_F (MainComponentTest, OutputDeviceFollowsAListedSourceRate)
{
    make (fakeDevices ({}, { 44100.0, 48000.0 }));
    ASSERT_EQ (probe->deviceSampleRate(), 44100.0);
    LogCapture log;
    mc->setProcessSampleRate (48000.0);
    mc->changePlayerSampleRate();
    EXPECT_EQ (probe->deviceSampleRate(), 48000.0);
    EXPECT_EQ (outputDevice().blockSize, 512);
    EXPECT_TRUE (log.contains ("Change Player sample rate success! to : 48000"));
}

TEST_F (MainComponentTest, UnlistedSourceRateIsBridged)
{
    make (fakeDevices ({}, { 48000.0 }));
    mc->setProcessSampleRate (44100.0);
    mc->changePlayerSampleRate();
    EXPECT_EQ (probe->deviceSampleRate(), 48000.0);

    std::vector<float> l (1024, 0.5f), r (1024, -0.5f);
    const float* block[2] = { l.data(), r.data() };
    mc->queuePlayback (block, 1024, 44100);
    EXPECT_EQ (probe->outputFifo().getNumQueued(), 2 * 1114);
    mc->queuePlayback (block, 1024, 0);
    EXPECT_EQ (probe->outputFifo().getNumQueued(), 2 * 1114) << "a rate of 0 queues nothing";
}

TEST_F (MainComponentTest, FailedDeviceSwitchLeavesNoSource)
{
    make (fakeDevices ({ "A", "Broken" }, { 48000.0 }, { "Broken" }));
    probe->selectSource (3);
    EXPECT_FALSE (mc->isTimerRunning());
    EXPECT_EQ (probe->infoLabel().getText(), "Can not open the input device");
}

TEST_F (MainComponentTest, TimerTickUpdatesTheStatusLine)
{
    make (fakeDevices ({}));
    mc->timerCallback();
    EXPECT_EQ (probe->statusLabel().getText(), "rcv=0, snd=0");
}

//==============================================================================
// Source states

TEST_F (MainComponentTest, CancelledChooserLeavesNoSource)
{
    make (fakeDevices ({}));
    probe->selectSource (2); // "Local Audio File"
    EXPECT_NE (probe->pendingChooser(), nullptr);
    probe->chooseFile ({});
    EXPECT_EQ (probe->infoLabel().getText(), "Can not support this file");
    EXPECT_FALSE (mc->isTimerRunning());
    EXPECT_FALSE (probe->fileSourceActive());
    mc->processBlock();
    EXPECT_EQ (probe->outputFifo().getNumQueued(), 0);
}

TEST_F (MainComponentTest, FileSourceStatesAndReplacement)
{
    TestFiles files;
    const auto first = files.write (
        "first.wav", 44100, 2, 20480, [] (int, int)
        { return 0.25f; },
        16);
    const auto second = files.write (
        "second.wav", 48000, 2, 30720, [] (int, int)
        { return -0.5f; },
        16);
    const auto mono = files.write ("mono.wav", 48000, 1, 30720);
    make (fakeDevices ({}, { 48000.0 }));
    std::array<SpyStage, numProcessTypes> spies;
    useStage (earlyReverb, &spies[earlyReverb]);

    // A stereo file plays: its path shows, engines get its rate, the timer runs.
    probe->selectSource (2);
    probe->chooseFile (first);
    EXPECT_EQ (probe->infoLabel().getText(), first.getFullPathName());
    EXPECT_TRUE (mc->isTimerRunning());
    EXPECT_TRUE (probe->fileSourceActive());
    EXPECT_EQ (spies[earlyReverb].rates, std::vector<int> { 44100 });

    mc->processBlock();
    EXPECT_EQ (probe->outputFifo().getNumQueued(), 2 * 1114) << "44.1 kHz bridged to the 48 kHz device";
    juce::Array<WaveformComponent::Column> left, right;
    probe->waveform().getColumns (left, right);
    EXPECT_EQ (left.size(), 1);

    // "No Audio" while playing: the waveform clears and the timer stops at once;
    // what is queued still plays.
    probe->selectSource (1);
    EXPECT_FALSE (mc->isTimerRunning());
    EXPECT_FALSE (probe->fileSourceActive());
    probe->waveform().getColumns (left, right);
    EXPECT_TRUE (left.isEmpty());
    EXPECT_EQ (probe->outputFifo().getNumQueued(), 2 * 1114);
    EXPECT_EQ (probe->fileSource().getBuffer(), nullptr);

    // A new file replaces the old one.
    probe->selectSource (2);
    probe->chooseFile (second);
    EXPECT_EQ (probe->fileSource().getNumFrames(), 30720);
    outputDevice().pump (1114);
    mc->processBlock();
    const auto out = outputDevice().pump (1024);
    EXPECT_EQ (out[0][0], -0.5f);

    // A mono file is claimed but refused: nothing shows and nothing plays.
    probe->selectSource (2);
    probe->chooseFile (mono);
    EXPECT_EQ (probe->infoLabel().getText(), "");
    EXPECT_FALSE (mc->isTimerRunning());
}

TEST_F (MainComponentTest, LateChooserResultIsIgnored)
{
    TestFiles files;
    const auto file = files.write ("late.wav", 48000, 2, 20480);
    make (fakeDevices ({}));

    probe->selectSource (2); // a chooser opens...
    probe->selectSource (1); // ...and the user moves on before it closes
    probe->chooseFileLate (file);
    EXPECT_FALSE (mc->isTimerRunning());
    EXPECT_FALSE (probe->fileSourceActive());
    EXPECT_EQ (probe->fileSource().getBuffer(), nullptr);
    EXPECT_EQ (probe->infoLabel().getText(), "");
}

TEST_F (MainComponentTest, OutputCallbackPlaysWhatIsQueuedAndHandsItOn)
{
    struct Sink : FarEndSink
    {
        void feedFarEnd (const float* l, const float* r, int n) override
        {
            left.assign (l, l + n);
            right.assign (r, r + n);
        }
        std::vector<float> left, right;
    } sink;

    make (fakeDevices ({}, { 48000.0 }));
    mc->setFarEndSink (&sink);

    std::vector<float> l (300), r (300);
    for (int i = 0; i < 300; ++i)
    {
        l[(size_t) i] = 0.001f * (float) (i + 1);
        r[(size_t) i] = -l[(size_t) i];
    }
    outputpath::queueFrames (probe->outputFifo(), l.data(), r.data(), 300);

    const auto out = outputDevice().pump (480);
    ASSERT_EQ (sink.left.size(), 480u);
    for (size_t i = 0; i < 480; ++i)
    {
        const auto expectedLeft = i < 300 ? l[i] : 0.0f;
        const auto expectedRight = i < 300 ? r[i] : 0.0f;
        ASSERT_EQ (out[0][i], expectedLeft) << i;
        ASSERT_EQ (out[1][i], expectedRight) << i;
        ASSERT_EQ (sink.left[i], expectedLeft) << i;
        ASSERT_EQ (sink.right[i], expectedRight) << i;
    }
    mc->setFarEndSink (nullptr);
}

//==============================================================================
// Effect dialogs

namespace
{
std::vector<juce::DialogWindow*> openDialogs()
{
    std::vector<juce::DialogWindow*> dialogs;
    for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
        if (auto* d = dynamic_cast<juce::DialogWindow*> (juce::TopLevelWindow::getTopLevelWindow (i)))
            dialogs.push_back (d);
    return dialogs;
}
} // namespace

TEST_F (MainComponentTest, PanelButtonsOpenTheirDialogs)
{
    make (fakeDevices ({}));
    ASSERT_TRUE (openDialogs().empty());

    // Effects not built yet open nothing.
    for (int i = 0; i < 8; ++i)
        if (probe->panel (i) == nullptr)
            probe->panelButton (i).onClick();
    EXPECT_TRUE (openDialogs().empty());

    // "Early Reverb" shows its panel in a dialog that does not own it.
    ASSERT_NE (probe->panel (0), nullptr);
    for (int opening = 0; opening < 2; ++opening)
    {
        probe->panelButton (0).onClick();
        const auto dialogs = openDialogs();
        ASSERT_EQ (dialogs.size(), 1u);
        auto* dialog = dialogs.front();
        EXPECT_EQ (dialog->getName(), "EarlyReg Parameter");
        EXPECT_EQ (dialog->getContentComponent(), probe->panel (0));
        EXPECT_EQ (dialog->getBackgroundColour(), juce::Colour (0xff000000));
        EXPECT_FALSE (dialog->isUsingNativeTitleBar());
        EXPECT_FALSE (dialog->isResizable());
        EXPECT_TRUE (dialog->isCurrentlyModal());
        delete dialog; // as its close button does; the panel stays
        EXPECT_EQ (probe->panel (0), &probe->earefPanel());
    }
}

// The effect table is the one source of the effects' names and wiring: what
// the running window offers is read back and compared with it.
TEST_F (MainComponentTest, EffectTableIsTheOneSourceOfTheEffects)
{
    make (fakeDevices ({}));

    for (int k = 0; k < 4; ++k)
    {
        auto& list = probe->stageCombo (k);
        ASSERT_EQ (list.getNumItems(), (int) effectTable.size());
        for (const auto& effect : effectTable)
        {
            EXPECT_EQ (list.getItemText ((int) effect.type), effect.listText);
            EXPECT_EQ (list.getItemId ((int) effect.type), (int) effect.type + 1);
        }
    }

    EXPECT_EQ (effectTable[0].type, noProcess);
    for (int i = 0; i < numEffects; ++i)
    {
        const auto& effect = effectOfButton (i);
        EXPECT_EQ ((int) effect.type, i + 1);
        EXPECT_EQ (probe->panelButton (i).getButtonText(), effect.buttonText);
        EXPECT_EQ (probe->panel (i) != nullptr, effect.makePanel != nullptr) << effect.listText;
        EXPECT_EQ (mc->getDispatcher().getStage (effect.type) != nullptr, effect.makePanel != nullptr) << effect.listText;

        if (probe->panel (i) == nullptr)
            continue;

        EXPECT_EQ (dynamic_cast<BlockStage*> (probe->panel (i)), mc->getDispatcher().getStage (effect.type));
        probe->panelButton (i).onClick();
        const auto dialogs = openDialogs();
        ASSERT_EQ (dialogs.size(), 1u) << effect.listText;
        EXPECT_EQ (dialogs.front()->getName(), effect.dialogTitle);
        delete dialogs.front();
    }

    // Only the effects the table marks are told the rate.
    std::array<SpyStage, numProcessTypes> spies;
    for (const auto& effect : effectTable)
        if (effect.type != noProcess)
            useStage (effect.type, &spies[(size_t) effect.type]);
    mc->setProcessSampleRate (32000.0);
    for (const auto& effect : effectTable)
        EXPECT_EQ (spies[(size_t) effect.type].rates.size(), effect.takesProcessRate ? 1u : 0u) << effect.listText;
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
        void feedFarEnd (const float*, const float*, int) override {}
    };

    const auto plain = makeEffectPanel<StagePanel>();
    EXPECT_EQ (plain.stage, dynamic_cast<BlockStage*> (plain.component.get()));
    EXPECT_EQ (plain.farEndSink, nullptr);

    const auto sink = makeEffectPanel<SinkPanel>();
    EXPECT_EQ (sink.farEndSink, dynamic_cast<FarEndSink*> (sink.component.get()));
    EXPECT_NE (sink.farEndSink, nullptr);
}

//==============================================================================
// Across threads

TEST_F (MainComponentTest, SourceAndRateChangesNeverMeetARunningStep)
{
    // A stage that notices when the rate is set, or its state rebuilt, while
    // it is inside a block.
    struct Watchful : BlockStage
    {
        void processStage (float* const* in, float* const* out) override
        {
            inStep = true;
            ++steps;
            std::this_thread::sleep_for (std::chrono::microseconds (300));
            std::copy (in[0], in[0] + 1024, out[0]);
            std::copy (in[1], in[1] + 1024, out[1]);
            inStep = false;
        }
        void setProcessRate (int) override
        {
            if (inStep)
                ++overlaps;
        }
        std::atomic<bool> inStep { false };
        std::atomic<int> steps { 0 }, overlaps { 0 };
    } stage;

    TestFiles files;
    const auto file = files.write ("loop.wav", 48000, 2, 20480, TestFiles::pattern, 16);
    make (fakeDevices ({}, { 48000.0 }), true);
    useStage (earlyReverb, &stage);
    probe->processToggle().setToggleState (true, juce::dontSendNotification);
    probe->processToggle().onClick();
    probe->stageCombo (0).setSelectedItemIndex (earlyReverb, juce::sendNotificationSync);

    for (int i = 0; i < 150; ++i)
    {
        probe->selectSource (2);
        probe->chooseFile (file);
        for (int tick = 0; tick < 3; ++tick)
        {
            mc->timerCallback();
            outputDevice().pump (2048);
            std::this_thread::sleep_for (std::chrono::microseconds (400));
        }
        mc->setProcessSampleRate (i % 2 ? 44100.0 : 48000.0);
        probe->selectSource (1);
    }

    EXPECT_GT (stage.steps, 0) << "the processing thread never ran a step";
    EXPECT_EQ (stage.overlaps, 0);
}
