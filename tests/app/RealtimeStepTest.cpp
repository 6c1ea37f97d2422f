// The processing step and the two device callbacks, watched for what a
// real-time thread must not do: allocate, lock, wait, write to the standard
// streams or log. Every stage type runs in slots 1 and 2 with "Process Enable"
// on, from a file source, from a capture source and in talk mode, while the
// message thread moves every panel's controls between steps. The program's
// own logger and log writer are in place, as in the running program.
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
// - in talk mode, one try of the talk controller's send lock, never a wait
//   for it.
// The step's log lines (the file's wrap to its start) and the room reverb's
// trace line per block are written by writer threads: the step only queues
// them. The device callbacks are allowed nothing at all. No step waits on a
// condition or a socket, or writes to stdout or stderr.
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
#include "support/WaitFor.h"
#include "talk/TalkPacket.h"

#include <iostream>
#include <poll.h>
#include <sys/resource.h>
#include <time.h>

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

namespace
{
/** A component on fake devices, one input and one output at 48000 Hz (a
    file at another rate is bridged), whose clock the test moves. */
MainComponent::Options steppedByHand (std::atomic<juce::uint32>& clockMs)
{
    MainComponent::Options options;
    options.setupCaptureDevices = FakeAudioDeviceType::installer ({ "In" }, {}, { 48000.0 });
    options.setupOutputDevices = FakeAudioDeviceType::installer ({}, { "Out" }, { 48000.0 });
    options.millisecondCounter = [&clockMs]
    { return clockMs.load(); };
    return options;
}
} // namespace

TEST (ProcessingStepRealtime, StepsAndDeviceCallbacksDoOnlyWhatIsSpecified)
{
    std::atomic<juce::uint32> clockMs { 1000 };
    MainComponent mc (steppedByHand (clockMs));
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
        for (int a = 0; a < (int) effectTable.size(); ++a)
            for (int b = 0; b < (int) effectTable.size(); ++b)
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
            EXPECT_EQ (step.readinessWaits, 0) << where;
            EXPECT_EQ (step.streamWrites, 0) << where;

            if (! realtimeprobe::available)
                continue;

            EXPECT_EQ (step.allocations, post.allocations) << where;
            EXPECT_EQ (step.locksOf (probe.stepLockAddress()), 1) << where;
            EXPECT_EQ (step.locksWithin (probe.waveform()), 1) << where;
            EXPECT_EQ (step.locksWithin (aecPanel), runsOf (aec) * aecLocksPerRun) << where;
            EXPECT_EQ (step.locksWithin (probe.netTalk()), phase.talk ? 1 : 0) << where;
            EXPECT_EQ (step.waitingLocksWithin (&probe.netTalk(), sizeof (AudioNetTalk)), 0) << where;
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

    // Every wrap's line still reaches the log, from the writer's thread.
    probe.stepLog().flush();
    EXPECT_EQ ((int) (probe.stepLog().getWritten() + probe.stepLog().getDropped()), rewindCount);

    if (realtimeprobe::available)
    {
        EXPECT_GT (post.allocations, 0) << "the probe sees the framework's message";
        EXPECT_GT (post.locks, 0) << "the probe sees the framework's queue lock";
    }
}

// The probe itself: it sees what it is meant to see, on the probing thread only.
// Two components alive at once (as in tests) each log their steps' lines to
// their own log, also after the later one is gone: one shared log would have
// two processing threads feeding one single-producer queue.
TEST (ProcessingStepRealtime, EachComponentsStepsPostToItsOwnLog)
{
    auto options = []
    {
        MainComponent::Options o;
        o.setupCaptureDevices = FakeAudioDeviceType::installer ({}, {}, { 48000.0 });
        o.setupOutputDevices = FakeAudioDeviceType::installer ({}, { "Out" }, { 48000.0 });
        return o;
    };

    TestFiles files;
    const auto file = files.write ("loop.wav", 48000, 2, 20480); // 20 blocks
    juce::AudioBuffer<float> deviceBlock (2, 1024);
    const juce::AudioSourceChannelInfo deviceInfo (&deviceBlock, 0, 1024);

    MainComponent first (options());
    MainComponentProbe firstProbe { first };
    firstProbe.stopProcessingThread();
    firstProbe.selectSource (firstProbe.sourceCombo().getItemId (firstProbe.sourceCombo().getNumItems() - 1));
    firstProbe.chooseFile (file);
    ASSERT_TRUE (firstProbe.fileSourceActive());

    // Steps of the first component; the output ring is drained so none is skipped.
    auto stepFirst = [&] (int steps)
    {
        for (int i = 0; i < steps; ++i)
        {
            ASSERT_TRUE (first.processBlock());
            first.getNextAudioBlock (deviceInfo);
        }
        firstProbe.stepLog().flush();
    };
    // Up to the file's end: each 20 steps from here wrap round once.
    stepFirst (20);
    ASSERT_EQ (firstProbe.stepLog().getWritten() + firstProbe.stepLog().getDropped(), 0u);

    {
        auto second = std::make_unique<MainComponent> (options());
        MainComponentProbe secondProbe { *second };
        secondProbe.stopProcessingThread();

        stepFirst (20);
        EXPECT_EQ (firstProbe.stepLog().getWritten() + firstProbe.stepLog().getDropped(), 1u);
        secondProbe.stepLog().flush();
        EXPECT_EQ (secondProbe.stepLog().getWritten() + secondProbe.stepLog().getDropped(), 0u);
    }

    stepFirst (20);
    EXPECT_EQ (firstProbe.stepLog().getWritten() + firstProbe.stepLog().getDropped(), 2u)
        << "the first component's steps still post to its log";
}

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
            const juce::ScopedTryLock sl (section);
        }
        {
            std::unique_lock<std::mutex> l (mutex);
            condition.wait_for (l, std::chrono::microseconds (1));
        }
        ::poll (nullptr, 0, 0);
        std::fputs ("", stderr);
        juce::Logger::writeToLog ("line"); });

    EXPECT_GE (r.allocations, 1);
    EXPECT_EQ (r.locksOf (&section), 2);
    EXPECT_EQ (r.waitingLocksWithin (&section, sizeof (section)), 1) << "the try is told from the wait";
    EXPECT_EQ (r.readinessWaits, 1);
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

namespace
{
/** The far end of a talk connection that reads slowly, a little at a time,
    so that the program's send buffer fills and sends are cut short. Keeps
    every byte for the stream check. */
class SlowReader
{
public:
    explicit SlowReader (int socket) : fd (socket), thread ([this]
                                                            { loop(); }) {}

    ~SlowReader() { finish(); }

    /** Reads on, without pausing, to the end of the stream, and returns every
        byte read. */
    std::vector<std::uint8_t> finish()
    {
        quit = true;
        if (thread.joinable())
            thread.join();
        return bytes;
    }

private:
    void loop()
    {
        std::uint8_t buffer[512];
        for (;;)
        {
            pollfd p { fd, POLLIN, 0 };
            if (::poll (&p, 1, 5) != 1)
                continue;
            const auto n = ::recv (fd, buffer, sizeof (buffer), 0);
            if (n <= 0)
                return;
            bytes.insert (bytes.end(), buffer, buffer + n);
            if (! quit)
                std::this_thread::sleep_for (std::chrono::microseconds (500)); // the peer's own slowness
        }
    }

    int fd;
    std::vector<std::uint8_t> bytes;
    std::atomic<bool> quit { false };
    std::thread thread;
};

// Only the figures checked below: a whole probe record per step would take
// gigabytes over a run of this length.
struct TimedStep
{
    int talkLockWaits = 0; // waiting acquisitions of the talk link's locks
    int readinessWaits = 0;
    int waits = 0;
    std::int64_t nanoseconds = 0; // on the wall clock
    std::int64_t cpuNanoseconds = 0; // on the thread's own clock: what preemption does not add
    long voluntarySwitches = 0; // times the thread gave up the processor inside the step
    bool stepped = false;
    bool duringDisconnect = false;
};
} // namespace

// A peer that reads slowly and the user's disconnects race a run of talk-mode
// processing steps: no step waits for the link's send lock (which the
// disconnect holds while it takes the connection away) or for a socket to
// become writable. Each step's time is reported, not asserted.
TEST (ProcessingStepRealtime, SlowPeerAndDisconnectsNeverHoldTheStep)
{
    std::atomic<juce::uint32> clockMs { 1000 };
    MainComponent mc (steppedByHand (clockMs));
    MainComponentProbe probe { mc };
    probe.stopProcessingThread();

    TestFiles files;
    probe.selectSource (probe.sourceCombo().getItemId (probe.sourceCombo().getNumItems() - 1));
    probe.chooseFile (files.write ("talk.wav", 48000, 2, 48000));
    ASSERT_TRUE (probe.fileSourceActive());

    LoopbackPeer peer;
    ASSERT_GT (peer.port, 0);
    probe.netTalk().setPeerPort (peer.port);
    probe.hostLabel().setText ("127.0.0.1", juce::dontSendNotification);
    probe.talkToggle().setToggleState (true, juce::sendNotificationSync);
    clockMs = 2000000000u; // from here on every talk step is due

    constexpr int disconnects = 6;
    constexpr int stepsPerConnection = 400;
    std::vector<TimedStep> steps (200000);
    std::atomic<int> done { 0 };
    std::atomic<bool> stop { false }, disconnecting { false };
    const AudioNetTalk* const talk = &probe.netTalk();

    std::thread runner ([&]
                        {
        for (auto& s : steps)
        {
            if (stop)
                break;
            s.duringDisconnect = disconnecting;
            rusage usageBefore {}, usageAfter {};
            timespec cpuBefore {}, cpuAfter {};
            ::getrusage (RUSAGE_THREAD, &usageBefore);
            ::clock_gettime (CLOCK_THREAD_CPUTIME_ID, &cpuBefore);
            const auto start = std::chrono::steady_clock::now();
            const auto record = realtimeprobe::probe ([&]
                                                      { s.stepped = mc.processBlock(); });
            s.nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds> (std::chrono::steady_clock::now() - start).count();
            ::clock_gettime (CLOCK_THREAD_CPUTIME_ID, &cpuAfter);
            ::getrusage (RUSAGE_THREAD, &usageAfter);
            s.cpuNanoseconds = (std::int64_t) (cpuAfter.tv_sec - cpuBefore.tv_sec) * 1000000000 + (cpuAfter.tv_nsec - cpuBefore.tv_nsec);
            s.voluntarySwitches = usageAfter.ru_nvcsw - usageBefore.ru_nvcsw;
            s.talkLockWaits = record.waitingLocksWithin (talk, sizeof (AudioNetTalk));
            s.readinessWaits = record.readinessWaits;
            s.waits = record.waits;
            ++done;
            // A step every fraction of a millisecond: faster than the real
            // pacing, so the slow peer falls behind.
            std::this_thread::sleep_for (std::chrono::microseconds (250));
        } });

    std::vector<std::vector<std::uint8_t>> streams;
    for (int k = 0; k < disconnects; ++k)
    {
        mc.connectClicked();
        ASSERT_TRUE (peer.accept()) << "connection " << k;
        ASSERT_TRUE (probe.netTalk().isConnected());
        auto reader = std::make_unique<SlowReader> (peer.fd);

        const int target = done + stepsPerConnection;
        ASSERT_TRUE (waitFor ([&]
                              { return done >= target || done >= (int) steps.size(); },
                              60000));

        disconnecting = true;
        mc.connectClicked(); // disconnects while the steps keep sending
        disconnecting = false;
        testsupport::dispatchPendingMessages();

        // The program closed its end: the reader gets the rest, then the end.
        streams.push_back (reader->finish());
        peer.closeConnection();
    }

    stop = true;
    runner.join();
    testsupport::dispatchPendingMessages();
    probe.talkToggle().setToggleState (false, juce::sendNotificationSync);

    const int ran = done;
    ASSERT_GT (ran, disconnects * stepsPerConnection);

    std::int64_t worst = 0, worstCpu = 0, worstDuringDisconnect = 0;
    int duringDisconnect = 0, over5ms = 0, switched = 0;
    for (int i = 0; i < ran; ++i)
    {
        const auto& s = steps[(size_t) i];
        ASSERT_TRUE (s.stepped) << "step " << i;
        worst = std::max (worst, s.nanoseconds);
        worstCpu = std::max (worstCpu, s.cpuNanoseconds);
        if (s.duringDisconnect)
            worstDuringDisconnect = std::max (worstDuringDisconnect, s.nanoseconds);
        duringDisconnect += s.duringDisconnect ? 1 : 0;
        over5ms += s.nanoseconds > 5000000 ? 1 : 0;
        switched += s.voluntarySwitches > 0 ? 1 : 0;

        if (! realtimeprobe::available)
            continue;

        EXPECT_EQ (s.talkLockWaits, 0) << "step " << i << " waited for the talk link's lock";
        EXPECT_EQ (s.readinessWaits, 0) << "step " << i << " waited for a socket";
        EXPECT_EQ (s.waits, 0) << "step " << i;
        if (HasFailure())
            break;
    }

    // The peer only ever sees whole packets, one after another; a connection
    // may end inside the last one.
    for (size_t k = 0; k < streams.size(); ++k)
    {
        const auto& bytes = streams[k];
        EXPECT_GT (bytes.size(), 0u) << "connection " << k;
        for (size_t at = 0; at + 4104 <= bytes.size(); at += 4104)
        {
            const auto header = talkpacket::readHeader (bytes.data() + at);
            ASSERT_EQ (header.magic, talkpacket::magic) << "connection " << k << ", packet " << at / 4104;
            ASSERT_EQ (header.payloadBytes, 4096) << "connection " << k << ", packet " << at / 4104;
        }
    }

    // The figures: a step that waited would show as a long wall-clock time
    // with a voluntary switch; a long one without is the machine's scheduling.
    std::cout << "[ figure   ] " << ran << " talk steps, " << duringDisconnect << " begun during a disconnect: worst step "
              << (double) worst / 1.0e6 << " ms (" << over5ms << " over 5 ms), worst begun during a disconnect "
              << (double) worstDuringDisconnect / 1.0e6 << " ms, worst on the thread's own clock " << (double) worstCpu / 1.0e6
              << " ms; " << switched << " steps gave up the processor; blocks not sent: " << probe.netTalk().getDroppedSends()
              << std::endl;
    RecordProperty ("worstStepMicroseconds", (int) (worst / 1000));
    RecordProperty ("worstStepDuringDisconnectMicroseconds", (int) (worstDuringDisconnect / 1000));
    RecordProperty ("worstStepCpuMicroseconds", (int) (worstCpu / 1000));
    EXPECT_GT (probe.netTalk().getDroppedSends(), 0) << "the slow peer never filled the send buffer";
}
