// The processing step and the two device callbacks, watched for what a
// real-time thread must not do: allocate, lock, wait, write to the standard
// streams or log. Every stage type runs in slots 1 and 2 with "Process Enable"
// on, from a file source, from a capture source and in talk mode, while the
// message thread moves every panel's controls between steps.
//
// What the program is allowed in a step, and nothing more:
// - one lock of the step lock, which keeps a source or rate change on the
//   message thread from meeting a running step;
// - one lock of the waveform view's column lock, which hands the columns to
//   the painting thread (one lock shared by adding, clearing and painting);
// - the repaint request posted to the waveform view after every block: what
//   one juce::Component::postCommandMessage costs (the framework allocates the
//   message and locks its queue), measured here on the same thread;
// - per run of the echo canceller, one lock of its own lock around the
//   cancelling part when "AEC" is on, and one around the pre-AEC chain when
//   "Pre-AEC" is on (which keeps the chain apart from its re-initialisation
//   at a rate change);
// - in talk mode, one lock of the talk controller's send lock, held while the
//   packet is written.
// - when a file source wraps round to its start, the one log line that says
//   so (through the logger, which may allocate as it likes; the program's
//   part allocates nothing).
// The room reverb's trace line per block is printed by a writer thread of
// its own: the step only queues its values. The device callbacks are allowed
// nothing at all. No step waits on a condition or writes to stdout or stderr.
#include "support/RealtimeProbe.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <random>
#include <thread>

#include "MainComponentProbe.h"
#include "app/EffectTable.h"
#include "effects/ReverbRoomDSP.h"
#include "panels/AecParaWnd.h"
#include "panels/RoomParaWnd.h"
#include "support/FakeAudioDevice.h"
#include "support/LoopbackPeer.h"
#include "support/MessagePump.h"
#include "support/TestFiles.h"

namespace
{
/** Stands in for the processing and device threads: runs one job at a time
    on a thread of its own, which lives as long as the test, while the
    message thread waits. */
class WorkerThread
{
public:
    WorkerThread() : thread ([this]
                             { loop(); }) {}

    ~WorkerThread()
    {
        {
            const std::lock_guard<std::mutex> l (mutex);
            quit = true;
        }
        wake.notify_all();
        thread.join();
    }

    void run (const std::function<void()>& job)
    {
        std::unique_lock<std::mutex> l (mutex);
        pending = &job;
        wake.notify_all();
        wake.wait (l, [this]
                   { return pending == nullptr; });
    }

private:
    void loop()
    {
        std::unique_lock<std::mutex> l (mutex);
        for (;;)
        {
            wake.wait (l, [this]
                       { return quit || pending != nullptr; });
            if (quit)
                return;
            (*pending)();
            pending = nullptr;
            wake.notify_all();
        }
    }

    std::mutex mutex;
    std::condition_variable wake;
    const std::function<void()>* pending = nullptr;
    bool quit = false;
    std::thread thread;
};

/** Moves about a third of the controls under parent, chosen by rng, the way
    a user does: sliders to a value in range, toggles flipped, list rows and
    combo items chosen, buttons clicked. Message thread. */
void moveControls (juce::Component& parent, std::mt19937& rng)
{
    auto pick = [&rng]
    { return rng() % 3 == 0; };
    auto below = [&rng] (int n)
    { return (int) (rng() % (unsigned) n); };

    for (auto* child : parent.getChildren())
    {
        if (auto* slider = dynamic_cast<juce::Slider*> (child))
        {
            if (pick())
            {
                const auto range = slider->getRange();
                std::uniform_real_distribution<double> value (range.getStart(), range.getEnd());
                slider->setValue (value (rng), juce::sendNotificationSync);
            }
        }
        else if (auto* toggle = dynamic_cast<juce::ToggleButton*> (child))
        {
            if (pick())
                toggle->setToggleState (! toggle->getToggleState(), juce::sendNotificationSync);
        }
        else if (auto* button = dynamic_cast<juce::Button*> (child))
        {
            if (pick() && button->onClick)
                button->onClick();
        }
        else if (auto* list = dynamic_cast<juce::ListBox*> (child))
        {
            auto* model = list->getModel();
            if (pick() && model != nullptr && model->getNumRows() > 0)
                list->selectRow (below (model->getNumRows()));
        }
        else if (auto* myCombo = dynamic_cast<MyComboBox*> (child))
        {
            if (pick() && myCombo->getNumItems() > 0)
                myCombo->handleMenuResult (myCombo->getItemId (below (myCombo->getNumItems())));
        }
        else if (auto* combo = dynamic_cast<juce::ComboBox*> (child))
        {
            if (pick() && combo->getNumItems() > 0)
                combo->setSelectedItemIndex (below (combo->getNumItems()), juce::sendNotificationSync);
        }
        else
        {
            moveControls (*child, rng);
        }
    }
}

/** Locks in r whose address is among the first `count` of calibration's. */
int locksAmong (const realtimeprobe::Record& r, const realtimeprobe::Record& calibration)
{
    int n = 0;
    for (int i = 0; i < r.locks && i < realtimeprobe::maxLockAddresses; ++i)
        for (int j = 0; j < calibration.locks && j < realtimeprobe::maxLockAddresses; ++j)
            if (r.lockAddresses[(size_t) i] == calibration.lockAddresses[(size_t) j])
            {
                ++n;
                break;
            }
    return n;
}

/** Nothing at all: what a device callback may do. */
void expectNothing (const realtimeprobe::Record& r, const std::string& where)
{
    EXPECT_EQ (r.allocations, 0) << where;
    EXPECT_EQ (r.locks, 0) << where;
    EXPECT_EQ (r.waits, 0) << where;
    EXPECT_EQ (r.streamWrites, 0) << where;
    EXPECT_EQ (r.logLines, 0) << where;
}

enum class Source
{
    file,
    capture
};

struct Phase
{
    const char* name;
    Source source;
    bool talk;
};
} // namespace

TEST (ProcessingStepRealtime, StepsAndDeviceCallbacksDoOnlyWhatIsSpecified)
{
    realtimeprobe::CountingLogger logger;
    std::atomic<juce::uint32> clockMs { 1000 };

    MainComponent::Options options;
    options.setupCaptureDevices = FakeAudioDeviceType::installer ({ "In" }, {}, { 48000.0 });
    // The device does not list the file's rate: its blocks are bridged.
    options.setupOutputDevices = FakeAudioDeviceType::installer ({}, { "Out" }, { 48000.0 });
    options.millisecondCounter = [&clockMs]
    { return clockMs.load(); };

    MainComponent mc (options);
    MainComponentProbe probe { mc };
    probe.stopProcessingThread(); // the worker below runs the steps

    TestFiles files;
    const auto file = files.write ("loop.wav", 44100, 2, 20480);

    auto& aecPanel = dynamic_cast<AecParaWnd&> (*probe.panel (aec - 1));
    auto& roomPanel = dynamic_cast<RoomParaWnd&> (*probe.panel (roomReverb - 1));

    // The room engine prints its trace line into a counter instead of the
    // test's output; the line is still written by the engine's writer thread.
    std::atomic<int> traceLines { 0 };
    roomPanel.dsp = std::make_unique<ReverbRoomDSP> (48000.0, [&traceLines] (const char* line)
                                                     {
        if (juce::String (line).startsWith ("kolvet DSP run : para - dryLevel="))
            ++traceLines; });

    probe.processToggle().setToggleState (true, juce::sendNotificationSync);
    ASSERT_TRUE (probe.processToggle().getToggleState());

    WorkerThread worker;

    // What the specified repaint request costs on this thread, once the
    // thread has posted before (the steps below all follow it).
    realtimeprobe::Record post;
    for (int i = 0; i < 2; ++i)
    {
        worker.run ([&]
                    { post = realtimeprobe::probe ([&]
                                                   { probe.waveform().postCommandMessage (WaveformComponent::waveformRepaintCommandId); }); });
        testsupport::dispatchPendingMessages();
    }

    juce::AudioBuffer<float> captureBlock (2, 1024), deviceBlock (2, 1200);
    for (int i = 0; i < 1024; ++i)
    {
        captureBlock.setSample (0, i, 0.3f * std::sin (0.05f * (float) i));
        captureBlock.setSample (1, i, 0.2f * std::sin (0.031f * (float) i));
    }
    const juce::AudioSourceChannelInfo captureInfo (&captureBlock, 0, 1024);
    const juce::AudioSourceChannelInfo deviceInfo (&deviceBlock, 0, 1200);

    std::mt19937 rng (20240611);
    LoopbackPeer peer;
    ASSERT_GT (peer.port, 0);
    int roomRuns = 0, talkSteps = 0, rewindCount = 0;

    const Phase phases[] = {
        { "file", Source::file, false },
        { "capture", Source::capture, false },
        { "talk", Source::file, true },
    };

    for (const auto& phase : phases)
    {
        // Sources and modes change on the message thread, between steps.
        if (phase.source == Source::file)
        {
            probe.selectSource (probe.sourceCombo().getItemId (probe.sourceCombo().getNumItems() - 1));
            probe.chooseFile (file);
            ASSERT_TRUE (probe.fileSourceActive()) << phase.name;
        }
        else
        {
            probe.selectSource (2); // the input device
            ASSERT_EQ (probe.processSampleRate(), 48000.0) << phase.name;
            // Enough captured for the first step: 4096 frames.
            worker.run ([&]
                        {
                for (int i = 0; i < 4; ++i)
                    probe.capture().getNextAudioBlock (captureInfo); });
        }

        if (phase.talk)
        {
            probe.netTalk().setPeerPort (peer.port);
            probe.hostLabel().setText ("127.0.0.1", juce::dontSendNotification);
            probe.talkToggle().setToggleState (true, juce::sendNotificationSync);
            mc.connectClicked();
            ASSERT_TRUE (peer.accept()) << phase.name;
            ASSERT_TRUE (probe.netTalk().isConnected());
        }

        // Every pair of stage types in slots 1 and 2; in talk mode, whose
        // packets wait in the peer's socket, each type twice in a row.
        std::vector<std::pair<int, int>> pairs;
        for (int a = 0; a < numProcessTypes; ++a)
            for (int b = 0; b < numProcessTypes; ++b)
                if (! phase.talk || a == b)
                    pairs.emplace_back (a, b);

        for (const auto& [a, b] : pairs)
        {
            probe.stageCombo (0).setSelectedItemIndex (a, juce::sendNotificationSync);
            probe.stageCombo (1).setSelectedItemIndex (b, juce::sendNotificationSync);
            for (int i = 0; i < numEffects; ++i)
                moveControls (*probe.panel (i), rng);
            testsupport::dispatchPendingMessages();
            clockMs += 50;

            const auto runsOf = [&] (int type)
            { return (a == type ? 1 : 0) + (b == type ? 1 : 0); };
            const bool rewinds = phase.source == Source::file
                                 && probe.fileSource().getPlayPosition() + 1024 > probe.fileSource().getNumFrames();
            const int aecLocksPerRun = (aecPanel.engine.isPreAecEnabled() ? 1 : 0) + (aecPanel.engine.isAecEnabled() ? 1 : 0);

            realtimeprobe::Record captured, step, played;
            bool stepped = false;
            worker.run ([&]
                        {
                if (phase.source == Source::capture)
                    captured = realtimeprobe::probe ([&]
                                                     { probe.capture().getNextAudioBlock (captureInfo); });
                step = realtimeprobe::probe ([&]
                                             { stepped = mc.processBlock(); });
                played = realtimeprobe::probe ([&]
                                               { mc.getNextAudioBlock (deviceInfo); }); });

            roomRuns += runsOf (roomReverb);
            rewindCount += rewinds ? 1 : 0;
            talkSteps += phase.talk ? 1 : 0;

            const auto where = std::string (phase.name) + " source, slots " + effectTable[(size_t) a].listText
                               + " / " + effectTable[(size_t) b].listText;
            ASSERT_TRUE (stepped) << where << ": the step must run a block";
            expectNothing (captured, where + ", capture callback");
            expectNothing (played, where + ", output callback");

            EXPECT_EQ (step.waits, 0) << where;
            EXPECT_EQ (step.streamWrites, 0) << where;
            EXPECT_EQ (step.logLines, rewinds ? 1 : 0) << where;

            if (! realtimeprobe::available)
                continue;

            EXPECT_EQ (step.allocations, post.allocations) << where;
            EXPECT_EQ (step.locksOf (probe.stepLockAddress()), 1) << where;
            EXPECT_EQ (step.locksWithin (probe.waveform()), 1) << where;
            EXPECT_EQ (step.locksWithin (aecPanel), runsOf (aec) * aecLocksPerRun) << where;
            EXPECT_EQ (step.locksWithin (probe.netTalk()), phase.talk ? 1 : 0) << where;
            EXPECT_EQ (locksAmong (step, post), post.locks) << where;
            EXPECT_EQ (step.locks, 2 + post.locks + runsOf (aec) * aecLocksPerRun + (phase.talk ? 1 : 0))
                << where << ": a lock nobody allowed";
        }

        if (phase.talk)
        {
            const auto received = peer.receiveAll (300);
            EXPECT_EQ (received.size(), (size_t) talkSteps * 4104) << "every talk step sent its packet";
            mc.connectClicked(); // disconnects
            probe.talkToggle().setToggleState (false, juce::sendNotificationSync);
        }
    }

    // The trace still reports every room block, from its own thread.
    roomPanel.dsp->getTrace().flush();
    EXPECT_EQ (traceLines.load() + (int) roomPanel.dsp->getTrace().getDropped(), roomRuns);
    EXPECT_GT (roomRuns, 0);
    EXPECT_GT (rewindCount, 0) << "the file wrapped round on some step";

    if (realtimeprobe::available)
    {
        EXPECT_GT (post.allocations, 0) << "the probe sees the framework's message";
        EXPECT_GT (post.locks, 0) << "the probe sees the framework's queue lock";
    }
}

// The probe itself: it sees what it is meant to see, on the probing thread only.
TEST (ProcessingStepRealtime, TheProbeSeesEachKindOfEvent)
{
    if (! realtimeprobe::available)
        GTEST_SKIP() << "the sanitizer runtime owns these functions";

    realtimeprobe::CountingLogger logger;
    juce::CriticalSection section;
    std::mutex mutex;
    std::condition_variable condition;

    const auto r = realtimeprobe::probe ([&]
                                         {
        delete new int (1);
        {
            const juce::ScopedLock sl (section);
        }
        {
            std::unique_lock<std::mutex> l (mutex);
            condition.wait_for (l, std::chrono::microseconds (1));
        }
        std::fputs ("", stderr);
        juce::Logger::writeToLog ("line"); });

    EXPECT_GE (r.allocations, 1);
    EXPECT_EQ (r.locksOf (&section), 1);
    EXPECT_GE (r.locksOf (&mutex), 1);
    EXPECT_EQ (r.waits, 1);
    EXPECT_EQ (r.streamWrites, 1);
    EXPECT_EQ (r.logLines, 1);

    // Another thread's events are not counted.
    realtimeprobe::Record quiet;
    std::thread other ([&]
                       {
        {
            const juce::ScopedLock sl (section);
        }
        quiet = realtimeprobe::record; });
    other.join();
    EXPECT_EQ (quiet.locks, 0);
}
