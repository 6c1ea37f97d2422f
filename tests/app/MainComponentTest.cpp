/*
 * Tests the main component on fake capture and output devices. It checks the source list, the
 * initial widgets and layout, the stage lists and talk controls, processing steps and sample rate
 * bridging, file source states, effect dialogs, and behaviour across threads. Most tests stop the
 * processing thread and call processBlock directly. The MainComponentAcrossThreads tests keep that
 * thread running, wake it through the probe and wait with waitFor. Frames go in by pumping the
 * fake capture device, and what would be heard comes out by pumping the fake output device.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

#include "MainComponentFixture.h"
#include "app/MainWindowLayout.h"
#include "panels/PlateParaWnd.h"
#include "pipeline/SpyStage.h"
#include "support/AllocationCounter.h"
#include "support/LogCapture.h"
#include "support/LoopbackPeer.h"
#include "support/MessagePump.h"
#include "support/RefusedPort.h"
#include "support/TestFiles.h"
#include "support/WaitFor.h"

namespace
{
// Turns every item into "text=id", for example "No Audio=1", so that one expectation checks both
// the order of a list and its ids.
juce::StringArray itemTexts (juce::ComboBox& box)
{
    juce::StringArray texts;
    for (int i = 0; i < box.getNumItems(); ++i)
        texts.add (box.getItemText (i) + "=" + juce::String (box.getItemId (i)));
    return texts;
}

using MainComponentTest = MainComponentFixture;
using MainComponentAcrossThreads = MainComponentFixture;
} // namespace

TEST_F (MainComponentTest, SourceListWithoutInputDevices)
{
    make (fakeDevices ({}));
    // With no input devices the list holds only the two fixed entries, and "No Audio" starts out
    // selected.
    EXPECT_EQ (itemTexts (probe->sourceCombo()), juce::StringArray ({ "No Audio=1", "Local Audio File=2" }));
    EXPECT_EQ (probe->sourceCombo().getSelectedId(), 1);
}

TEST_F (MainComponentTest, SourceListWithTwoDevices)
{
    // The devices are given as B then A, but the expected list shows them sorted between the fixed
    // entries, with ids counting up from 1.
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

    for (int i = 0; i < numEffects; ++i)
        EXPECT_EQ (probe->panelButton (i).getButtonText(), effectOfButton (i).buttonText);

    // There are four stage lists and each holds every entry of the effect table. Their slots start
    // at -1, meaning nothing is chosen, even though item id 1 shows as selected.
    for (int k = 0; k < 4; ++k)
    {
        auto& list = probe->stageCombo (k);
        EXPECT_EQ (list.getNumItems(), (int) effectTable.size());
        EXPECT_EQ (list.getItemText (voiceMorph), "VoiceMorph");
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

/** Where the window's layout puts a box below the effect buttons, for the
    effect table's number of effects (the pixels for eight are in
    MainWindowLayoutTest). */
juce::Rectangle<int> belowTheButtons (mainwindow::Box b) { return { b.x, b.y, b.w, b.h }; }

// One expected box for one child at one component size; child picks the widget out of the probe.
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

    // The top boxes and the first and last button of each row have fixed pixels: buttons are 80
    // wide at x 6 and 270, with rows at y 156 and 193. Boxes below the buttons come from the
    // mainwindow functions for numEffects, so they follow the effect table's size.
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
          belowTheButtons (mainwindow::processToggle (numEffects)) },
        { "stage list 1", 360, 600, [] (auto& p) -> juce::Component&
          { return p.stageCombo (0); },
          belowTheButtons (mainwindow::stageCombo (numEffects, 0)) },
        { "stage list 2", 360, 600, [] (auto& p) -> juce::Component&
          { return p.stageCombo (1); },
          belowTheButtons (mainwindow::stageCombo (numEffects, 1)) },
        { "waveform", 360, 600, [] (auto& p) -> juce::Component&
          { return p.waveform(); },
          belowTheButtons (mainwindow::waveform (numEffects, 360)) },
        { "notice", 360, 600, [] (auto& p) -> juce::Component&
          { return p.noticeLabel(); },
          belowTheButtons (mainwindow::notice (numEffects, 360, 600)) },
        // Widening moves nothing but the waveform's width and the notice's size.
        { "source list, wide", 800, 700, [] (auto& p) -> juce::Component&
          { return p.sourceCombo(); },
          { 6, 72, 330, 26 } },
        { "Voice Morph, wide", 800, 700, [] (auto& p) -> juce::Component&
          { return p.panelButton (7); },
          { 270, 193, 80, 26 } },
        { "waveform, wide", 800, 700, [] (auto& p) -> juce::Component&
          { return p.waveform(); },
          belowTheButtons (mainwindow::waveform (numEffects, 800)) },
        { "notice, wide", 800, 700, [] (auto& p) -> juce::Component&
          { return p.noticeLabel(); },
          belowTheButtons (mainwindow::notice (numEffects, 800, 700)) },
        { "notice, short", 360, 440, [] (auto& p) -> juce::Component&
          { return p.noticeLabel(); },
          belowTheButtons (mainwindow::notice (numEffects, 360, 440)) },
    };

    // Each case sets its own size first, so no case relies on the size left by the one before it.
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
    // Each talk control must be visible, lie inside the component, and overlap neither a fixed box
    // nor any effect button.
    for (auto* t : talk)
    {
        EXPECT_TRUE (t->isVisible());
        EXPECT_TRUE (mc->getLocalBounds().contains (t->getBounds()));
        for (auto* f : fixed)
            EXPECT_FALSE (t->getBounds().intersects (f->getBounds())) << t->getBounds().toString() << " vs " << f->getBounds().toString();
        for (int i = 0; i < numEffects; ++i)
            EXPECT_FALSE (t->getBounds().intersects (probe->panelButton (i).getBounds()));
    }
}

TEST_F (MainComponentTest, StageListsSetTheirSlotAndLog)
{
    // In place before the component and gone after it: the step log's writer
    // thread writes through the current logger while the component lives.
    LogCapture log;
    // Declared after the LogCapture, so it runs first when the test ends and destroys the probe
    // and the component while the capture still exists.
    const juce::ScopeGuard componentFirst { [this]
                                            { probe.reset(); mc.reset(); } };
    make (fakeDevices ({}));

    // The log numbers the lists from 1: slot index 1 logs "combobox = 2", and item index 3 logs
    // "value = 3" and sets that slot's type to 3.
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
    // The toggle's state is set first, then its handler is called directly, so the handler reads
    // the new state.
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
    // A port on which connecting is refused; get gives a positive port number when one was found.
    RefusedPort refused;
    ASSERT_GT (refused.get(), 0);
    probe->netTalk().setPeerPort (refused.get());
    probe->hostLabel().setText ("127.0.0.1", juce::dontSendNotification);
    // The connection fails, so the button keeps its "Connect" text and an alert window is expected
    // among the top-level windows.
    mc->connectClicked();
    EXPECT_EQ (probe->connectButton().getButtonText(), "Connect");

    juce::AlertWindow* alert = nullptr;
    for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
        if (auto* w = dynamic_cast<juce::AlertWindow*> (juce::TopLevelWindow::getTopLevelWindow (i)))
            alert = w;

    ASSERT_NE (alert, nullptr) << "the failure is shown in a message box";
    EXPECT_EQ (alert->getName(), "");
    // The failure text is built from the error code, for example -2 gives "Failed to connect,
    // err=-2".
    EXPECT_EQ (MainComponent::connectFailureMessage (-2), "Failed to connect, err=-2");
    // Closes the alert so that no window is left for later tests, which expect no dialogs at their
    // start.
    delete alert;
}

//==============================================================================
// Processing steps

namespace
{
// A sine of the given frequency at the given sample rate; for 440 Hz at 48000 Hz one period is
// about 109 samples.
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
    // Id 2 is device "A", just after "No Audio". Choosing it starts the timer and takes the
    // device's 48000 Hz as the processing rate.
    probe->selectSource (2);
    ASSERT_TRUE (mc->isTimerRunning());
    EXPECT_EQ (probe->infoLabel().getText(), "Audio Input Device...");
    EXPECT_EQ (probe->processSampleRate(), 48000.0);

    auto left = tone (4095, 440.0f, 48000.0f, 0.5f), right = tone (4095, 1000.0f, 48000.0f, 0.25f);
    // 4095 stereo frames are 8190 samples, two short of the 8192 needed to start a step, so
    // processBlock queues nothing.
    captureDevice().pump (4095, { left, right });
    mc->processBlock();
    EXPECT_EQ (probe->outputFifo().getNumQueued(), 0) << "8190 samples: not yet";

    struct BacklogSink : FarEndSink
    {
        void feedFarEnd (const float*, const float*, int, double) override {}
        void captureBacklog (int frames) override { backlog = frames; }
        int backlog = -1;
    } sink;
    mc->setFarEndSink (&sink);

    // One more frame brings the capture ring to 4096 frames, or 8192 samples. The step then takes
    // one 1024-frame block and queues 2 × 1024 samples, and the sink is told the backlog of 4096
    // frames.
    captureDevice().pump (1, { { 0.0f }, { 0.0f } });
    mc->processBlock();
    ASSERT_EQ (probe->outputFifo().getNumQueued(), 2048);
    EXPECT_EQ (sink.backlog, 4096) << "the block was the oldest of 4096 queued frames";
    mc->setFarEndSink (nullptr);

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
    // Its first output from silent input shows whether it ran: no pass gives (0, 0), and two
    // passes give (0.25, -0.25).
    SpyStage spy (0.125f);
    useStage (earlyReverb, &spy);
    probe->selectSource (2);

    // Feeds one step's 4096 frames, runs the step, then pumps 1024 output frames, which drains the
    // block it queued so the next run starts clean.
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
    // The spy ran once for each of the two slots, which shows both slots are run in order on the
    // same block.
    EXPECT_EQ (spy.calls, 2);

    // Disabled: passes unchanged whatever the lists say.
    probe->processToggle().setToggleState (false, juce::dontSendNotification);
    probe->processToggle().onClick();
    // With processing disabled the spy is not called again, so its call count stays at 2.
    EXPECT_EQ (run(), std::make_pair (0.0f, 0.0f));
    EXPECT_EQ (spy.calls, 2);
}

TEST_F (MainComponentTest, FractionalRateReachesEnginesTruncated)
{
    make (fakeDevices ({}));
    std::array<SpyStage, numProcessTypes> spies;
    // Puts a spy on every effect type from earlyReverb on, each told the rate only if the effect
    // table says so.
    for (int t = earlyReverb; t < numProcessTypes; ++t)
        useStage (t, &spies[(size_t) t]);

    // The component keeps 44100.7 as it is, but each stage from earlyReverb through aec receives
    // the truncated integer 44100. voiceMorph's stage receives no rate at all.
    mc->setProcessSampleRate (44100.7);
    EXPECT_EQ (probe->processSampleRate(), 44100.7);
    for (int t = earlyReverb; t <= aec; ++t)
        EXPECT_EQ (spies[(size_t) t].rates, std::vector<int> { 44100 });
    EXPECT_TRUE (spies[voiceMorph].rates.empty());
}

TEST_F (MainComponentTest, OutputDeviceFollowsAListedSourceRate)
{
    LogCapture log; // before the component and gone after it, as above
    const juce::ScopeGuard componentFirst { [this]
                                            { probe.reset(); mc.reset(); } };
    make (fakeDevices ({}, { 44100.0, 48000.0 }));
    // At start the output device opens at 44100, the first rate in its list.
    ASSERT_EQ (probe->deviceSampleRate(), 44100.0);
    // 48000 is in the device's list, so changing the player rate reopens the device at 48000 with
    // a 512-frame block and logs the change.
    mc->setProcessSampleRate (48000.0);
    mc->changePlayerSampleRate();
    EXPECT_EQ (probe->deviceSampleRate(), 48000.0);
    EXPECT_EQ (outputDevice().blockSize, 512);
    EXPECT_TRUE (log.contains ("Change Player sample rate success! to : 48000"));
}

TEST_F (MainComponentTest, UnlistedSourceRateIsBridged)
{
    make (fakeDevices ({}, { 48000.0 }));
    // 44100 is not listed, so the device stays at 48000 and queued blocks are resampled.
    mc->setProcessSampleRate (44100.0);
    mc->changePlayerSampleRate();
    EXPECT_EQ (probe->deviceSampleRate(), 48000.0);

    std::vector<float> l (1024, 0.5f), r (1024, -0.5f);
    const float* block[2] = { l.data(), r.data() };
    // 1024 frames at 44100 become 1024 × 48000 / 44100 ≈ 1114.6, queued as 1114 frames per
    // channel, or 2 × 1114 samples.
    mc->queuePlayback (block, 1024, 44100);
    EXPECT_EQ (probe->outputFifo().getNumQueued(), 2 * 1114);
    mc->queuePlayback (block, 1024, 0);
    EXPECT_EQ (probe->outputFifo().getNumQueued(), 2 * 1114) << "a rate of 0 queues nothing";
}

TEST_F (MainComponentTest, QueuingABlockAllocatesNothing)
{
    // Allocations can be counted only when the test support supplies its own operator new;
    // otherwise the test is skipped.
    if (! allocationcounter::available)
        GTEST_SKIP() << "this build owns operator new";

    make (fakeDevices ({}, { 48000.0 }));
    std::vector<float> l (1024, 0.5f), r (1024, -0.5f);
    const float* block[2] = { l.data(), r.data() };

    // A fresh thread, as the processing thread is at its first block: no
    // scratch of any size is there yet.
    int allocations = -1;
    // A fresh thread has no scratch buffers of any size yet, so any allocation needed for
    // resampling would show up in the count.
    std::thread producer ([&]
                          { allocations = allocationcounter::countIn ([&]
                                                                      {
                                for (int rate : { 48000, 44100, 8000, 96000 })
                                    mc->queuePlayback (block, 1024, rate); }); });
    producer.join();

    EXPECT_EQ (allocations, 0);
    // Onto the 48000 Hz device, 1024 frames stay 1024 at 48000, become 1114 from 44100, 6144 (six
    // times as many) from 8000 and 512 from 96000.
    EXPECT_EQ (probe->outputFifo().getNumQueued(), 2 * (1024 + 1114 + 6144 + 512));
}

TEST_F (MainComponentTest, FailedDeviceSwitchLeavesNoSource)
{
    make (fakeDevices ({ "A", "Broken" }, { 48000.0 }, { "Broken" }));
    // Id 3 is "Broken", listed after "A". Opening it fails, so the timer stays off and the info
    // label reports the failure.
    probe->selectSource (3);
    EXPECT_FALSE (mc->isTimerRunning());
    EXPECT_EQ (probe->infoLabel().getText(), "Can not open the input device");
}

TEST_F (MainComponentTest, TimerTickUpdatesTheStatusLine)
{
    make (fakeDevices ({}));
    // One tick with no network traffic shows zero received and sent blocks.
    mc->timerCallback();
    EXPECT_EQ (probe->statusLabel().getText(), "rcv=0, snd=0");
}

//==============================================================================
// Source states

TEST_F (MainComponentTest, CancelledChooserLeavesNoSource)
{
    make (fakeDevices ({}));
    // With no input devices, id 2 is "Local Audio File", and choosing it opens a file chooser.
    probe->selectSource (2); // "Local Audio File"
    EXPECT_NE (probe->pendingChooser(), nullptr);
    // An empty file stands for a cancelled chooser: no source is set, and a step queues nothing.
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
    // The stereo file becomes the source: its path shows, the timer runs, and the reverb stage
    // receives the file's 44100 Hz.
    probe->chooseFile (first);
    EXPECT_EQ (probe->infoLabel().getText(), first.getFullPathName());
    EXPECT_TRUE (mc->isTimerRunning());
    EXPECT_TRUE (probe->fileSourceActive());
    EXPECT_EQ (spies[earlyReverb].rates, std::vector<int> { 44100 });

    mc->processBlock();
    // One step takes one 1024-frame block at 44100 Hz and bridges it to 1114 frames on the 48000
    // Hz device. The waveform gains one column per channel.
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
    // Pumping 1114 frames drains what the first file queued, so the next pump plays the second
    // file's first block, whose left value is -0.5.
    outputDevice().pump (1114);
    mc->processBlock();
    const auto out = outputDevice().pump (1024);
    EXPECT_EQ (out[0][0], -0.5f);

    // A mono file is claimed but refused: nothing shows and nothing plays.
    probe->selectSource (2);
    // A mono file leaves the info label empty and the timer off.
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
    // Moving to "No Audio" before the chooser closes makes its later result stale; chooseFileLate
    // delivers it with the older generation, and it changes nothing.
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
        void feedFarEnd (const float* l, const float* r, int n, double deviceRate) override
        {
            left.assign (l, l + n);
            right.assign (r, r + n);
            rate = deviceRate;
        }
        std::vector<float> left, right;
        double rate = 0.0;
    } sink;

    make (fakeDevices ({}, { 48000.0 }));
    mc->setFarEndSink (&sink);

    std::vector<float> l (300), r (300);
    for (int i = 0; i < 300; ++i)
    {
        l[(size_t) i] = 0.001f * (float) (i + 1);
        r[(size_t) i] = -l[(size_t) i];
    }
    // Queues 300 frames, fewer than the 480 that the device pumps (10 ms at 48 kHz).
    outputpath::queueFrames (probe->outputFifo(), l.data(), r.data(), 300);

    // The device plays the 300 queued frames and then silence. The sink receives the same 480
    // frames, silence included, together with the device's rate.
    const auto out = outputDevice().pump (480);
    ASSERT_EQ (sink.left.size(), 480u);
    EXPECT_EQ (sink.rate, 48000.0) << "the far end comes with the device's rate";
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

TEST_F (MainComponentTest, PanelButtonsOpenTheirDialogs)
{
    make (fakeDevices ({}));
    ASSERT_TRUE (openDialogs().empty());

    // "Early Reverb" shows its panel in a dialog that does not own it.
    ASSERT_NE (probe->panel (0), nullptr);
    // Opens the dialog twice, deleting it each time, to show the panel survives the dialog and can
    // be shown again.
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
        // Deleting the dialog does not delete the panel: the slot still holds the same Early
        // Reverb panel.
        delete dialog; // as its close button does; the panel stays
        EXPECT_EQ (probe->panel (0), &probe->earefPanel());
    }

    // "Plate Reverb" likewise, with the plate panel.
    ASSERT_NE (dynamic_cast<PlateParaWnd*> (probe->panel (2)), nullptr);
    probe->panelButton (2).onClick();
    const auto dialogs = openDialogs();
    ASSERT_EQ (dialogs.size(), 1u);
    EXPECT_EQ (dialogs.front()->getName(), "Plate Parameters");
    EXPECT_EQ (dialogs.front()->getContentComponent(), probe->panel (2));
    delete dialogs.front();
}

//==============================================================================
// Across threads

TEST_F (MainComponentAcrossThreads, SourceAndRateChangesNeverMeetARunningStep)
{
    // A stage that notices when the rate is set, or its state rebuilt, while
    // it is inside a block.
    struct Watchful : BlockStage
    {
        // Each step sleeps 300 µs while inStep is true, which widens the window in which a rate
        // call from another thread would be counted.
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
            // A rate call that arrives while a block is in progress counts as an overlap.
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

    // 150 rounds of choosing the file, three ticks that each pump 2048 output frames, a rate
    // change that alternates between 48000 and 44100, and a return to "No Audio", all on the
    // message thread while the processing thread runs.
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
    // No rate call ever landed inside a step, so source and rate changes waited until no step was
    // running.
    EXPECT_EQ (stage.overlaps, 0);
}

TEST_F (MainComponentAcrossThreads, ALateTickOnACaptureSourceLosesNoBlock)
{
    make (fakeDevices ({ "A" }, { 48000.0 }), true);
    probe->selectSource (2);
    ASSERT_TRUE (mc->isTimerRunning());

    // The 4096 frames that start a step, then 100 ms more while the tick is held back.
    constexpr int frames = 4096 + 4800;
    std::vector<float> left (frames), right (frames);
    for (int i = 0; i < frames; ++i)
    {
        left[(size_t) i] = (float) (i + 1);
        right[(size_t) i] = -(float) (i + 1);
    }
    captureDevice().pump (frames, { left, right });

    // The late tick takes every block that is due, not just one: five blocks
    // bring the ring below the 8192 samples that start a step.
    probe->wakeProcessing();
    // After 5 blocks, 8896 - 5120 = 3776 frames remain, or 7552 samples, which is below 8192.
    // After only 4 blocks, 4800 frames (9600 samples) would still be enough for another step.
    constexpr int blocks = 5;
    auto& ring = *probe->capture().captureFifo;
    ASSERT_TRUE (waitFor ([&]
                          { return ring.getNumQueued() == 2 * (frames - blocks * 1024); }))
        << "left in the capture ring: " << ring.getNumQueued();
    ASSERT_TRUE (waitFor ([&]
                          { return probe->outputFifo().getNumQueued() == 2 * blocks * 1024; }));

    // In order, nothing dropped, channels in place.
    const auto out = outputDevice().pump (blocks * 1024);
    for (int i = 0; i < blocks * 1024; ++i)
    {
        ASSERT_EQ (out[0][(size_t) i], (float) (i + 1)) << i;
        ASSERT_EQ (out[1][(size_t) i], -(float) (i + 1)) << i;
    }
}

TEST_F (MainComponentAcrossThreads, AFileFasterThanOneBlockPerTickPlaysWhole)
{
    // 96 kHz on a 48 kHz device: every 20 ms tick needs 1.875 blocks.
    TestFiles files;
    constexpr int fileFrames = 40960;
    const auto file = files.write ("fast.wav", 96000, 2, fileFrames, TestFiles::pattern, 24);
    make (fakeDevices ({}, { 48000.0 }), true);
    probe->selectSource (2);
    probe->chooseFile (file);
    ASSERT_EQ (probe->processSampleRate(), 96000.0);
    ASSERT_EQ (probe->deviceSampleRate(), 48000.0);

    // A tick is done once the file's gate has closed: the output ring holds
    // more than ten device blocks.
    const auto gate = 10 * outputDevice().blockSize;
    auto tick = [&]
    {
        probe->wakeProcessing();
        return waitFor ([&]
                        { return probe->outputFifo().getNumQueued() > gate; });
    };

    std::vector<float> played;
    ASSERT_TRUE (tick());
    for (int t = 0; t < 100; ++t)
    {
        // Each tick needs 960 device frames, or 1920 file frames: 1.875 blocks of 1024.
        const auto out = outputDevice().pump (960); // the device's 20 ms
        played.insert (played.end(), out[0].begin(), out[0].end());
        ASSERT_TRUE (tick()) << "tick " << t;
    }

    // Every other frame of the file, without a gap, across the loop point.
    const auto& buffer = *probe->fileSource().getBuffer();
    // At a 2:1 ratio, device frame k holds file frame 2k. Over 100 ticks, 96000 device frames span
    // 192000 file frames, so the index wraps past 40960 several times.
    for (size_t k = 0; k < played.size(); ++k)
        ASSERT_EQ (played[k], buffer.getSample (0, (int) ((2 * k) % fileFrames))) << "device frame " << k;

    // A tick held back for 100 ms: the device runs dry meanwhile, and the late
    // tick alone refills it, so the next 20 ms play whole.
    outputDevice().pump (4800);
    ASSERT_TRUE (tick());
    const auto out = outputDevice().pump (960);
    for (size_t k = 0; k < out[0].size(); ++k)
        ASSERT_NE (out[0][k], 0.0f) << "silence at " << k << " after the late tick";
}

namespace
{
/** Tells apart the blocks of two files: the first holds one value in every
    left sample, the second (an MP3) never does. */
struct BlockWatch : BlockStage
{
    // The value that every left sample of the first file holds; for the file used below that value
    // is 0.25.
    explicit BlockWatch (float firstFileValue) : firstValue (firstFileValue) {}

    void processStage (float* const* in, float* const* out) override
    {
        int matches = 0;
        for (int i = 0; i < 1024; ++i)
            matches += in[0][i] == firstValue ? 1 : 0;

        // All 1024 samples matching means a block from the first file, none matching means one
        // from the second, and anything else is a block mixed from both.
        if (matches == 1024)
        {
            // A first-file block after any second-file block means the old file came back once the
            // new one had played.
            if (fromSecond > 0)
                ++firstAfterSecond;
            ++fromFirst;
        }
        else if (matches == 0)
        {
            // Keeps only the second file's first block, to check later that playback started at
            // its first frame.
            if (fromSecond == 0)
                firstSecondBlock.assign (in[0], in[0] + 1024);
            ++fromSecond;
        }
        else
        {
            ++mixed;
        }

        std::copy (in[0], in[0] + 1024, out[0]);
        std::copy (in[1], in[1] + 1024, out[1]);
    }

    const float firstValue;
    std::atomic<int> fromFirst { 0 }, fromSecond { 0 }, mixed { 0 }, firstAfterSecond { 0 };
    std::vector<float> firstSecondBlock;
};

/** Plays the device and ticks the processing thread from a thread of its own
    until it goes out of scope. */
struct Ticker
{
    // tick and stop are declared before thread, so both are set before the thread starts running.
    // The loop calls tick every 2 ms until stop is set.
    explicit Ticker (std::function<void()> tickToRun)
        : tick (std::move (tickToRun)), thread ([this]
                                                {
            while (! stop)
            {
                tick();
                std::this_thread::sleep_for (std::chrono::milliseconds (2));
            } })
    {
    }

    ~Ticker()
    {
        // The destructor stops and joins the thread, so anything tick captures must outlive the
        // Ticker.
        stop = true;
        thread.join();
    }

    std::function<void()> tick;
    std::atomic<bool> stop { false };
    std::thread thread;
};

/** Runs a callback on the message thread when the loader reports a decoded
    file, which it does after decoding and before the new buffer is swapped in. */
struct DecodedHook : juce::Logger
{
    // Becomes the current logger for its lifetime and puts the previous logger back when
    // destroyed.
    DecodedHook() : previous (juce::Logger::getCurrentLogger()) { juce::Logger::setCurrentLogger (this); }
    ~DecodedHook() override { juce::Logger::setCurrentLogger (previous); }

    void logMessage (const juce::String& message) override
    {
        // Reacts only while armed, only to the decoded-file message, and only on the message
        // thread, so messages logged from other threads never run the callback.
        if (armed && message.startsWith ("\nsampleRate = ") && juce::MessageManager::getInstance()->isThisTheMessageThread())
            onDecoded();
    }

    juce::Logger* previous;
    std::atomic<bool> armed { false };
    std::function<void()> onDecoded;
};
} // namespace

TEST_F (MainComponentAcrossThreads, StepsContinueWhileAnMp3Loads)
{
    // The hook outlives the component, so the processing thread never logs
    // through a logger that is being taken down.
    DecodedHook hook;

    TestFiles files;
    const auto first = files.write (
        "first.wav", 48000, 2, 30720, [] (int ch, int)
        { return ch == 0 ? 0.25f : -0.25f; },
        16);

    // A long MP3: the fixture's audio frames sixteen times over, without its
    // leading Info frame, whose frame count would end the stream after one pass.
    juce::MemoryBlock song;
    ASSERT_TRUE (juce::File (ZUN_SONG_MP3).loadFileAsData (song));
    // Skips this many leading bytes of the fixture in each of the 16 copies written.
    constexpr size_t infoFrameBytes = 417;
    const auto second = files.child ("second.mp3");
    {
        juce::FileOutputStream out (second);
        ASSERT_TRUE (out.openedOk());
        for (int copy = 0; copy < 16; ++copy)
            out.write (static_cast<const char*> (song.getData()) + infoFrameBytes, song.getSize() - infoFrameBytes);
    }

    make (fakeDevices ({}, { 48000.0 }), true);
    probe->selectSource (2);
    probe->chooseFile (first);
    ASSERT_EQ (probe->processSampleRate(), 48000.0);

    // Reads the first file's constant left value from its loaded buffer.
    BlockWatch watch (probe->fileSource().getBuffer()->getSample (0, 0));
    useStage (earlyReverb, &watch);
    probe->processToggle().setToggleState (true, juce::dontSendNotification);
    probe->processToggle().onClick();
    probe->stageCombo (0).setSelectedItemIndex (earlyReverb, juce::sendNotificationSync);

    auto ticker = std::make_unique<Ticker> ([this]
                                            {
        outputDevice().pump (1024);
        probe->wakeProcessing(); });

    ASSERT_TRUE (waitFor ([&]
                          { return watch.fromFirst >= 3; }));

    // With the second file decoded but not yet swapped in, the first keeps playing.
    bool steppedDuringLoad = false;
    // Runs inside chooseFile, after decoding and before the swap. It waits for three more
    // first-file blocks, which shows steps keep running while the load is still in progress.
    hook.onDecoded = [&]
    {
        const int before = watch.fromFirst;
        steppedDuringLoad = waitFor ([&]
                                     { return watch.fromFirst >= before + 3; });
    };
    hook.armed = true;
    probe->chooseFile (second);
    hook.armed = false;

    EXPECT_TRUE (steppedDuringLoad) << "no step ran while the file was loading";
    // After the swap the processing rate is the MP3's 44100 Hz.
    EXPECT_EQ (probe->processSampleRate(), 44100.0);
    const bool secondPlays = waitFor ([&]
                                      { return watch.fromSecond >= 5; });
    // Stops the ticking thread before any assertion can return early, and before the checks that
    // read the watch's counts.
    ticker.reset();
    ASSERT_TRUE (secondPlays);

    EXPECT_EQ (watch.mixed, 0) << "a block is never part old file, part new";
    EXPECT_EQ (watch.firstAfterSecond, 0) << "once swapped in, the new file plays on";

    // The new file starts at its first frame.
    const auto* buffer = probe->fileSource().getBuffer();
    ASSERT_NE (buffer, nullptr);
    // The 16 copies give a buffer of more than 1,600,000 samples per channel.
    EXPECT_GT (buffer->getNumSamples(), 16 * 100000);
    ASSERT_EQ (watch.firstSecondBlock.size(), 1024u);
    for (int i = 0; i < 1024; ++i)
        ASSERT_EQ (watch.firstSecondBlock[(size_t) i], buffer->getSample (0, i)) << i;

    // Destroys the component, and with it the processing thread, inside the test body; otherwise
    // it would last until fixture teardown, after the hook has already put the previous logger
    // back.
    mc.reset();
}

//==============================================================================
// Talk mode against a peer on 127.0.0.1 that sends back what it receives:
// every block sent returns, is queued for playback and counted; the button
// reads "Disconnect" in full; a peer that goes away returns the controls.
TEST_F (MainComponentTest, TalkModeExchangesBlocksWithALoopbackPeer)
{
    make (fakeDevices ({}));
    LoopbackPeer peer;
    ASSERT_GT (peer.port, 0);
    // The connection will go to the loopback peer's port.
    probe->netTalk().setPeerPort (peer.port);
    probe->talkToggle().setToggleState (true, juce::sendNotificationSync);
    probe->talkToggle().onClick();
    probe->hostLabel().setText ("127.0.0.1", juce::dontSendNotification);

    mc->connectClicked();
    // The peer accepts, and the button changes to "Disconnect".
    ASSERT_TRUE (peer.accept());
    EXPECT_EQ (probe->connectButton().getButtonText(), "Disconnect");

    auto& button = probe->connectButton();
    // The font chosen for "Disconnect" must fit inside the 56-pixel button less a margin on each
    // side, while staying at least 8 pixels high.
    const auto font = MainComponent::FittedButtonText::fittedFont ("Disconnect", button.getWidth(), button.getHeight());
    EXPECT_EQ (button.getWidth(), 56);
    EXPECT_LE (font.getStringWidthFloat ("Disconnect"), (float) (button.getWidth() - 2 * MainComponent::FittedButtonText::margin));
    EXPECT_GE (font.getHeight(), 8.0f) << "still readable";

    std::vector<float> left (1024, 0.25f), right (1024, -0.25f);
    const int queuedBefore = probe->outputFifo().getNumQueued();
    // Each send reports 1024 frames. The peer then collects up to 300 of what arrived and sends it
    // back.
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ (probe->netTalk().sendAudio (left.data(), right.data(), 48000), 1024);
    peer.send (peer.receiveAll (300));

    // Pumps messages for up to 5000 ms until all three echoed blocks have been counted and queued
    // for playback.
    ASSERT_TRUE (testsupport::pumpMessagesUntil ([&]
                                                 { return probe->receivedBlocks() == 3; },
                                                 5000));
    EXPECT_GT (probe->outputFifo().getNumQueued(), queuedBefore);

    // When the peer closes, the button returns to "Connect" within 9000 ms, the received count
    // goes back to 0 and the talk link reports that it is disconnected.
    peer.closeConnection();
    ASSERT_TRUE (testsupport::pumpMessagesUntil ([&]
                                                 { return button.getButtonText() == "Connect"; },
                                                 9000));
    EXPECT_EQ (probe->receivedBlocks(), 0);
    EXPECT_FALSE (probe->netTalk().isConnected());
}
