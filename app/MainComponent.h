#pragma once

#include <array>
#include <vector>
#include <atomic>
#include <functional>
#include <memory>
#include <juce_audio_utils/juce_audio_utils.h>

#include "app/EffectTable.h"
#include "core/Block.h"
#include "core/ProcessType.h"
#include "panels/MyComboBox.h"
#include "pipeline/AudioFileSource.h"
#include "pipeline/CAudioCapture.h"
#include "core/FloatRingBuffer.h"
#include "pipeline/OutputPath.h"
#include "pipeline/StageDispatcher.h"
#include "pipeline/StepLog.h"
#include "pipeline/WaveformComponent.h"
#include "pipeline/ZunmerkThread.h"
#include "talk/AudioNetTalk.h"

/** The main window's content and the owner of the running system: output
    device, capture source, file source, both sample rings, the effect panels,
    the talk controller, the waveform view and the processing thread.

    Threads: every handler runs on the message thread; processBlock runs on the
    processing thread; getNextAudioBlock on the output device's thread. A
    processing step and a source or rate change never overlap: both hold
    stepLock, which no device callback ever takes. */
class MainComponent : public juce::AudioAppComponent,
                      public juce::Timer,
                      public juce::ComboBox::Listener,
                      private ZunmerkThread::Owner,
                      private AudioNetTalk::Owner
{
public:
    /** Seams for tests; the program uses the defaults. */
    struct Options
    {
        CAudioCapture::DeviceSetupHook setupCaptureDevices;
        CAudioCapture::DeviceSetupHook setupOutputDevices;
        std::function<juce::uint32()> millisecondCounter; // default: juce::Time::getMillisecondCounter
    };

    static constexpr int processBlockSize = ::processBlockSize;

    /** Draws a button's text in one line at the largest size (up to the
        usual one) that fits the button whole: the Connect button's fixed
        bounds must show "Disconnect" in full. */
    struct FittedButtonText : juce::LookAndFeel_V4
    {
        static constexpr int margin = 2; // pixels each side
        static juce::Font fittedFont (const juce::String& text, int width, int height);
        void drawButtonText (juce::Graphics&, juce::TextButton&, bool isMouseOver, bool isButtonDown) override;
    };
    static constexpr int blockBufferSamples = ::blockBufferSamples;
    static const char* const defaultRemoteHost;
    static const char* const purchaseNotice;

    MainComponent();
    explicit MainComponent (Options options);
    ~MainComponent() override;

    //==============================================================================
    void paint (juce::Graphics&) override;
    void resized() override;

    //==============================================================================
    void prepareToPlay (int samplesPerBlockExpected, double sampleRate) override;
    void releaseResources() override;
    /** [output device thread] Drains the output ring, a whole frame at a time. */
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& bufferToFill) override;

    //==============================================================================
    void timerCallback() override;
    void comboBoxChanged (juce::ComboBox* list) override;

    //==============================================================================
    /** [processing thread] One processing step; true when a block went
        through and was handed on, so the thread may try the next one. */
    bool processBlock() override;

    /** [processing thread] Runs one stage slot. */
    void applyStage (int type, float* const* inputs, float* const* outputs);

    /** [message thread] Sets the processing rate and passes it, in whole hertz,
        to every effect but the voice morph. */
    void setProcessSampleRate (double rate);

    /** [processing thread, or message thread for received talk audio]
        Converts one block to the device rate and queues what fits the output
        ring; the rest is dropped and counted. */
    void queuePlayback (const float* const* channels, int numFrames, int sourceSampleRate);

    /** [message thread] Tries to run the output device at the processing rate. */
    void changePlayerSampleRate();

    /** [message thread] */
    void resetPacing();
    void audioSourceChanged();
    void connectClicked();

    /** The text of the warning shown when a connection attempt fails. */
    static juce::String connectFailureMessage (int code);

    StageDispatcher& getDispatcher() noexcept { return dispatcher; }

    /** [message thread, before the effect is used] Where the output callback
        hands what it plays; null for nobody. */
    void setFarEndSink (FarEndSink* sink) noexcept { farEndSink = sink; }

private:
    friend struct MainComponentProbe;

    void updateWaveform (const float* left, const float* right);
    /** The chooser's first result (an empty file when cancelled), for the
        source choice numbered generation. */
    void audioFileChosen (const juce::File& file, int generation);
    void talkToggled();

    // AudioNetTalk::Owner [message thread]
    bool isTalkModeOn() const override;
    void playReceivedBlock (const float* const* channels, int numFrames, int sampleRate) override;
    void talkConnectionLost() override;
    void openPanel (int index);
    juce::uint32 now() const;

    Options options;
    StepLog stepLog; // outlives the processing thread, which posts to it

    std::atomic<double> processSampleRate { 0.0 };
    std::atomic<double> deviceSampleRate { 0.0 };
    std::atomic<int> deviceBlockSize { 0 };
    std::unique_ptr<FloatRingBuffer> outputFifo;
    std::unique_ptr<AudioFileSource> fileSource;
    std::unique_ptr<CAudioCapture> capture;
    std::unique_ptr<juce::FileChooser> fileChooser;
    std::unique_ptr<juce::FileChooser> finishedChooser;
    std::atomic<bool> fileSourceActive { false };
    std::atomic<int> receivedBlocks { 0 };
    std::atomic<int> sentBlocks { 0 };
    std::atomic<juce::int64> droppedPlaybackFrames { 0 }; // did not fit the output ring
    std::atomic<juce::uint32> pacingStartMs { 0 };

    juce::Label sourceLabel;
    MyComboBox sourceCombo;
    juce::Label infoLabel;
    juce::ToggleButton talkToggle { "Talk to Remote Zunmerkvale" };
    juce::Label hostLabel;
    juce::Label statusLabel;
    FittedButtonText connectButtonLook; // outlives the button that uses it
    juce::TextButton connectButton { "Connect" };
    WaveformComponent waveform;
    juce::WeakReference<juce::Component> waveformReference;
    juce::Label stageLabel;
    const int numPanels = numEffects; // one per effect, in effect-table order
    std::vector<std::unique_ptr<juce::TextButton>> panelButtons;
    juce::ToggleButton processToggle { "Process Enable" };
    std::array<juce::ComboBox, StageDispatcher::numSlots> stageCombos;
    juce::Label noticeLabel;

    // The effect panels, made from the effect table, each owning its engine
    // and settings for the whole run; in button order.
    std::vector<std::unique_ptr<juce::Component>> panels;

    std::unique_ptr<AudioNetTalk> netTalk;
    std::unique_ptr<ZunmerkThread> processThread;
    std::atomic<bool> processEnabled { false };
    std::atomic<bool> talkEnabled { false };
    std::array<std::atomic<int>, StageDispatcher::numSlots> stageTypes;

    StageDispatcher dispatcher;
    std::atomic<FarEndSink*> farEndSink { nullptr };
    int captureBacklogFrames = 0; // processing thread: capture frames queued when the block was taken
    juce::CriticalSection stepLock;
    int sourceGeneration = 0; // message thread: tells a late chooser result from a current one

    // The four block arrays: input left, output left, input right, output right.
    std::array<std::array<float, blockBufferSamples>, 4> blockArrays {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainComponent)
};
