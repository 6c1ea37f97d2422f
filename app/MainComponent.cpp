#include "app/MainComponent.h"

#include "core/FixedTexts.h"
#include "app/EffectTable.h"
#include "app/MainWindowLayout.h"
#include "core/Palette.h"

#include "pipeline/OutputPath.h"
#include "pipeline/ProcessGate.h"

const char* const MainComponent::defaultRemoteHost = "192.168.1.100";
const char* const MainComponent::purchaseNotice =
    "To purchase a licence for Zunmerkvale or to ask about it, write to sales@example.org";

namespace
{
constexpr int timerIntervalMs = 20;

void place (juce::Component& c, mainwindow::Box b) { c.setBounds (b.x, b.y, b.w, b.h); }
} // namespace

MainComponent::MainComponent() : MainComponent (Options {}) {}

MainComponent::MainComponent (Options opts)
    : options (std::move (opts))
{
    for (auto& t : stageTypes)
        t = -1;

    // One button per effect, there before the first layout.
    for (int i = 0; i < numPanels; ++i)
        panelButtons.push_back (std::make_unique<juce::TextButton>());

    setSize (360, 600);

    // The effect panels, from the effect table in button order; each builds
    // its engine at its own default rate.
    for (int i = 0; i < numPanels; ++i)
    {
        const auto& entry = effectOfButton (i);
        auto panel = entry.makePanel();
        dispatcher.setStage (effectTable.typeOf (entry), panel.stage, entry.takesProcessRate);

        if (panel.farEndSink != nullptr)
            setFarEndSink (panel.farEndSink);

        panels.push_back (std::move (panel.component));
    }

    netTalk = std::make_unique<AudioNetTalk>();
    netTalk->owner = this;
    processThread = std::make_unique<ZunmerkThread> (static_cast<ZunmerkThread::Owner*> (this));
    outputFifo = std::make_unique<FloatRingBuffer>();

    fileSource = std::make_unique<AudioFileSource> (&stepLog);
    fileSource->formatManager.registerBasicFormats();

    capture = std::make_unique<CAudioCapture> (options.setupCaptureDevices);

    if (options.setupOutputDevices)
        options.setupOutputDevices (deviceManager);
    setAudioChannels (0, 2);

    juce::Desktop::setScreenSaverEnabled (false);

    sourceLabel.setText ("Audio Source :", juce::dontSendNotification);
    addAndMakeVisible (sourceLabel);

    sourceCombo.addItem ("No Audio", 1);
    const auto deviceNames = capture->getInputDeviceNames();
    for (int i = 0; i < deviceNames.size(); ++i)
        sourceCombo.addItem (deviceNames[i], 2 + i);
    sourceCombo.addItem ("Local Audio File", 2 + deviceNames.size());
    sourceCombo.setSelectedId (1, juce::dontSendNotification);
    sourceCombo.onItemSelected = [this] (int)
    { audioSourceChanged(); };
    addAndMakeVisible (sourceCombo);

    infoLabel.setColour (juce::Label::textColourId, juce::Colour (palette::yellowGreen));
    addAndMakeVisible (infoLabel);

    talkToggle.onClick = [this]
    { talkToggled(); };
    addAndMakeVisible (talkToggle);

    statusLabel.setColour (juce::Label::textColourId, juce::Colour (palette::yellowGreen));
    addAndMakeVisible (statusLabel);

    hostLabel.setText (defaultRemoteHost, juce::dontSendNotification);
    hostLabel.setEditable (true, false, false);
    hostLabel.setColour (juce::Label::outlineColourId, juce::Colour (palette::lightBlue));
    hostLabel.setColour (juce::Label::outlineWhenEditingColourId, juce::Colour (palette::lightBlue));
    hostLabel.setEnabled (false);
    addAndMakeVisible (hostLabel);

    connectButton.onClick = [this]
    { connectClicked(); };
    connectButton.setEnabled (false);
    connectButton.setLookAndFeel (&connectButtonLook);
    addAndMakeVisible (connectButton);

    addAndMakeVisible (waveform);
    // The processing thread posts the waveform's repaint command, which takes a
    // weak reference to it; the reference's shared part is made here, on the
    // message thread, so the two threads never race to create it.
    waveformReference = &waveform;

    stageLabel.setText ("Audio Process Type : ", juce::dontSendNotification);
    addAndMakeVisible (stageLabel);

    for (int i = 0; i < numPanels; ++i)
    {
        panelButtons[(size_t) i]->setButtonText (effectOfButton (i).buttonText);
        panelButtons[(size_t) i]->onClick = [this, i]
        { openPanel (i); };
        addAndMakeVisible (*panelButtons[(size_t) i]);
    }

    processToggle.onClick = [this]
    { processEnabled = processToggle.getToggleState(); };
    addAndMakeVisible (processToggle);

    for (size_t k = 0; k < stageCombos.size(); ++k)
    {
        auto& list = stageCombos[k];
        for (const auto& row : effectTable)
            list.addItem (row.listText, (int) effectTable.typeOf (row) + 1);
        list.setSelectedId (1, juce::dontSendNotification);
        list.addListener (this);

        // Only the first two slots are offered; the others keep "no stage".
        if (k < 2)
            addAndMakeVisible (list);
    }

    noticeLabel.setColour (juce::Label::textColourId, juce::Colour (palette::yellowGreen));
    noticeLabel.setColour (juce::Label::backgroundColourId,
                           getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
    noticeLabel.setText (purchaseNotice, juce::dontSendNotification);
    addAndMakeVisible (noticeLabel);

    processThread->startThread();
}

MainComponent::~MainComponent()
{
    fileChooser.reset();
    finishedChooser.reset();
    shutdownAudio();
    stopTimer();
    processThread.reset();

    // Nothing runs a stage or feeds a sink any more: the panels and their
    // engines can go.
    farEndSink = nullptr;
    dispatcher = StageDispatcher();
    for (auto& panel : panels)
        panel.reset();

    netTalk.reset();
    connectButton.setLookAndFeel (nullptr);
    outputFifo.reset();
    fileSource.reset();
    capture.reset();
}

//==============================================================================
void MainComponent::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
}

void MainComponent::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();

    place (sourceLabel, mainwindow::sourceLabel);
    place (infoLabel, mainwindow::infoLabel);
    place (sourceCombo, mainwindow::sourceCombo);
    place (stageLabel, mainwindow::stageLabel);

    for (int i = 0; i < numPanels; ++i)
        place (*panelButtons[(size_t) i], mainwindow::panelButton (i));

    place (processToggle, mainwindow::processToggle (numPanels));

    for (size_t i = 0; i < stageCombos.size(); ++i)
        place (stageCombos[i], mainwindow::stageCombo (numPanels, (int) i));

    place (waveform, mainwindow::waveform (numPanels, w));
    place (noticeLabel, mainwindow::notice (numPanels, w, h));

    place (talkToggle, mainwindow::talkToggle);
    place (hostLabel, mainwindow::hostLabel);
    place (connectButton, mainwindow::connectButton);
    place (statusLabel, mainwindow::statusLabel (numPanels));
}

//==============================================================================
void MainComponent::prepareToPlay (int samplesPerBlockExpected, double sampleRate)
{
    deviceSampleRate = sampleRate;
    deviceBlockSize = samplesPerBlockExpected;
    juce::Logger::writeToLog (fixedtext::playRatePrefix + juce::String ((int) sampleRate)
                              + fixedtext::bufferSizeInfix + juce::String (samplesPerBlockExpected));
}

void MainComponent::releaseResources()
{
    deviceSampleRate = 0.0;
}

void MainComponent::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    info.clearActiveBufferRegion();

    if (outputFifo == nullptr || info.buffer == nullptr || info.buffer->getNumChannels() < 2)
        return;

    auto* left = info.buffer->getWritePointer (0, info.startSample);
    auto* right = info.buffer->getWritePointer (1, info.startSample);
    outputpath::drainFrames (*outputFifo, left, right, info.numSamples);

    // The far-end reference is exactly what the device is about to play, silence included.
    if (auto* sink = farEndSink.load())
        sink->feedFarEnd (left, right, info.numSamples, deviceSampleRate.load());
}

void MainComponent::queuePlayback (const float* const* channels, int numFrames, int sourceSampleRate)
{
    if (outputFifo == nullptr)
        return;

    // Converted straight into the ring: nothing is allocated on the caller's
    // thread. What the ring has no room for is dropped, never written over
    // audio the device has not played yet.
    const auto rate = deviceSampleRate.load();
    const auto queued = outputpath::bridgeIntoRing (*outputFifo, channels, numFrames, sourceSampleRate, rate);
    droppedPlaybackFrames += outputpath::bridgedFrameCount (numFrames, rate, sourceSampleRate) - queued;
}

void MainComponent::changePlayerSampleRate()
{
    const double rate = processSampleRate;

    if (rate == deviceSampleRate.load())
        return;

    auto* device = deviceManager.getCurrentAudioDevice();
    if (device == nullptr)
        return;

    for (auto available : device->getAvailableSampleRates())
    {
        if (available != rate)
            continue;

        auto setup = deviceManager.getAudioDeviceSetup();
        setup.sampleRate = rate;
        setup.bufferSize = 512;
        const auto error = deviceManager.setAudioDeviceSetup (setup, false);

        juce::Logger::writeToLog (juce::String (error.isEmpty() ? fixedtext::playerRateChanged : fixedtext::playerRateFailed)
                                  + juce::String (rate));
        return;
    }
}

//==============================================================================
juce::uint32 MainComponent::now() const
{
    return options.millisecondCounter ? options.millisecondCounter() : juce::Time::getMillisecondCounter();
}

void MainComponent::timerCallback()
{
    statusLabel.setText (juce::String::formatted ("rcv=%lld, snd=%lld",
                                                  (long long) receivedBlocks.load(),
                                                  (long long) sentBlocks.load()),
                         juce::dontSendNotification);
    processThread->signal();
}

void MainComponent::resetPacing()
{
    sentBlocks = 0;
    pacingStartMs = now();
}

bool MainComponent::processBlock()
{
    const juce::ScopedLock sl (stepLock);

    auto* captureRing = capture != nullptr ? capture->captureFifo.get() : nullptr;

    // One reading of the modes for the whole step.
    const bool talk = talkEnabled;
    const bool fromFile = fileSourceActive;

    if (talk)
    {
        if (! processgate::talkStepDue (now(), pacingStartMs, sentBlocks, processSampleRate))
            return false;
    }
    else if (fromFile)
    {
        if (! processgate::fileStepDue (deviceBlockSize, outputFifo->getNumQueued(), fileSource->getNumFrames()))
            return false;
    }
    else if (! processgate::captureStepDue (captureRing != nullptr, captureRing != nullptr ? captureRing->available() : 0))
    {
        return false;
    }

    float* inputs[2] = { blockArrays[0].data(), blockArrays[2].data() };
    float* outputs[2] = { blockArrays[1].data(), blockArrays[3].data() };

    if (fromFile)
    {
        if (! fileSource->readNextBlock (inputs))
            return false;
    }
    else
    {
        if (captureRing == nullptr || captureRing->available() < processgate::captureReadSamples)
            return false;

        captureBacklogFrames = captureRing->available() / 2;

        for (int i = 0; i < processBlockSize; ++i)
        {
            if (! captureRing->readFrame (inputs[0][i], inputs[1][i]))
            {
                stepLog.post (fixedtext::captureReadError);
                return false;
            }
        }
    }

    // The echo canceller lines its far-end reference up with this block: how
    // long ago the block was captured is told by what was still queued.
    if (auto* sink = farEndSink.load())
        sink->captureBacklog (fromFile ? 0 : captureBacklogFrames);

    if (processEnabled)
        for (auto& type : stageTypes)
            applyStage (type, inputs, outputs);

    updateWaveform (inputs[0], inputs[1]);

    if (talk)
    {
        if (netTalk != nullptr)
            netTalk->sendAudio (inputs[0], inputs[1], (int) processSampleRate.load());
        ++sentBlocks;
    }
    else
    {
        const auto rate = (int) processSampleRate.load();
        queuePlayback (inputs, processBlockSize, rate);

        // A file never runs dry: while nothing reaches the device (stopped, or
        // no rate) its gate stays open, and no further block is due.
        if (fromFile && outputpath::bridgedFrameCount (processBlockSize, deviceSampleRate.load(), rate) <= 0)
            return false;
    }

    return true;
}

void MainComponent::applyStage (int type, float* const* inputs, float* const* outputs)
{
    dispatcher.applyStage (type, inputs, outputs);
}

void MainComponent::updateWaveform (const float* left, const float* right)
{
    waveform.addBlock (left, right);
    waveform.postCommandMessage (WaveformComponent::waveformRepaintCommandId);
}

void MainComponent::setProcessSampleRate (double rate)
{
    // Engines re-size their buffers here; never while a step is using them.
    const juce::ScopedLock sl (stepLock);
    processSampleRate = rate;
    dispatcher.setProcessRate ((int) rate);
}

//==============================================================================
void MainComponent::audioSourceChanged()
{
    infoLabel.setText ({}, juce::dontSendNotification);
    stopTimer();

    AudioFileSource::PlayBuffer dropped;
    {
        const juce::ScopedLock sl (stepLock);
        dropped = fileSource->unload();
        capture->captureFifo->requestFlush();
        fileSourceActive = false;
    }
    dropped.reset(); // freed with the steps free to run

    waveform.clear();
    resetPacing();
    ++sourceGeneration;

    const auto index = sourceCombo.getSelectedItemIndex();
    const auto count = sourceCombo.getNumItems();

    if (index == 0)
        return;

    if (index == count - 1)
    {
        const auto startFolder = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
        finishedChooser.reset();
        fileChooser = makeAudioFileChooser (startFolder);
        fileChooser->launchAsync (audioFileChooserFlags,
                                  [this, generation = sourceGeneration] (const juce::FileChooser& chooser)
                                  {
                                      audioFileChosen (chooser.getResult(), generation);
                                  });
        return;
    }

    // An input device. Its rate is read from the device actually running after
    // the switch; a failed switch leaves no source.
    const auto name = sourceCombo.getItemText (index);
    const auto switched = capture->switchInputDevice (name);
    processSampleRate = capture->sampleRate.load();

    if (! switched || processSampleRate <= 0.0)
    {
        infoLabel.setText ("Can not open the input device", juce::dontSendNotification);
        return;
    }

    capture->captureFifo->requestFlush();

    infoLabel.setText ("Audio Input Device...", juce::dontSendNotification);
    setProcessSampleRate (processSampleRate);
    changePlayerSampleRate();
    resetPacing();
    startTimer (timerIntervalMs);
}

void MainComponent::audioFileChosen (const juce::File& file, int generation)
{
    // A chooser that closes after the source was changed again speaks for a
    // choice the user has already left.
    if (generation != sourceGeneration)
        return;

    if (! fileSource->canRead (file))
        infoLabel.setText ("Can not support this file", juce::dontSendNotification);

    // The whole file is read and decoded while steps keep running on the old
    // buffer; the step lock is taken only to swap the new one in, and the old
    // one is freed after the lock is let go.
    auto decoded = fileSource->decode (file);
    const auto rate = decoded.rate;

    if (rate > 0.0)
    {
        AudioFileSource::PlayBuffer previous;
        {
            const juce::ScopedLock sl (stepLock);
            previous = fileSource->install (std::move (decoded));
            processSampleRate = rate; // the new buffer's blocks are bridged at its own rate
        }
    }
    else
    {
        processSampleRate = rate;
    }

    if (rate > 0.0)
    {
        infoLabel.setText (file.getFullPathName(), juce::dontSendNotification);
        setProcessSampleRate (rate);
        changePlayerSampleRate();
        fileSourceActive = true;
        resetPacing();
        startTimer (timerIntervalMs);
    }

    // The chooser is still on the call stack: it is let go at the next choice
    // or with this component, never inside its own callback.
    finishedChooser = std::move (fileChooser);
}

void MainComponent::comboBoxChanged (juce::ComboBox* list)
{
    for (size_t k = 0; k < stageCombos.size(); ++k)
    {
        if (&stageCombos[k] != list)
            continue;

        const auto index = list->getSelectedItemIndex();
        stageTypes[k] = index;
        juce::Logger::writeToLog (fixedtext::stageListPrefix + juce::String ((int) k + 1) + fixedtext::stageListValueInfix
                                  + juce::String (index));
        return;
    }
}

void MainComponent::talkToggled()
{
    talkEnabled = talkToggle.getToggleState();
    hostLabel.setEnabled (talkEnabled);
    connectButton.setEnabled (talkEnabled);
    resetPacing();
}

void MainComponent::connectClicked()
{
    if (netTalk == nullptr)
        return;

    if (connectButton.getButtonText() == "Connect")
    {
        const auto code = netTalk->connect (hostLabel.getText());

        if (code == 0)
        {
            connectButton.setButtonText ("Disconnect");
            return;
        }

        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, {},
                                                connectFailureMessage (code), "OK");
        return;
    }

    netTalk->disconnect();
    connectButton.setButtonText ("Connect");
}

bool MainComponent::isTalkModeOn() const
{
    return talkToggle.getToggleState();
}

void MainComponent::playReceivedBlock (const float* const* channels, int numFrames, int sampleRate)
{
    // The output ring has one producer: a step that began before talk mode
    // was switched on may still be queuing, so received audio waits for it.
    {
        const juce::ScopedLock sl (stepLock);
        queuePlayback (channels, numFrames, sampleRate);
    }
    ++receivedBlocks;
}

void MainComponent::talkConnectionLost()
{
    receivedBlocks = 0;
    connectButton.setButtonText ("Connect");
}

juce::Font MainComponent::FittedButtonText::fittedFont (const juce::String& text, int width, int height)
{
    const float available = (float) (width - 2 * margin);
    juce::Font font (juce::jmin (15.0f, (float) height * 0.6f));

    while (font.getHeight() > 6.0f && font.getStringWidthFloat (text) > available)
        font.setHeight (font.getHeight() - 0.5f);

    return font;
}

void MainComponent::FittedButtonText::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    const auto text = button.getButtonText();
    g.setFont (fittedFont (text, button.getWidth(), button.getHeight()));
    g.setColour (button.findColour (button.getToggleState() ? juce::TextButton::textColourOnId : juce::TextButton::textColourOffId)
                     .withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.5f));
    g.drawFittedText (text, button.getLocalBounds().reduced (margin, 0), juce::Justification::centred, 1, 1.0f);
}

juce::String MainComponent::connectFailureMessage (int code)
{
    return juce::String::formatted ("Failed to connect, err=%d", code);
}

void MainComponent::openPanel (int index)
{
    auto* panel = panels[(size_t) index].get();
    jassert (panel != nullptr);

    juce::DialogWindow::LaunchOptions o;
    o.content.setNonOwned (panel);
    o.dialogTitle = effectOfButton (index).dialogTitle;
    o.componentToCentreAround = this;
    o.dialogBackgroundColour = juce::Colour (palette::black);
    o.escapeKeyTriggersCloseButton = false;
    o.useNativeTitleBar = false;
    o.resizable = false;
    o.launchAsync();
}
