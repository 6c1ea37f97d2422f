/*
 * Gives tests named access to the main component's private widgets, buffers, counters and handlers
 * through a reference held by the probe. The probe owns nothing, so it must not outlive the
 * component; the fixture builds it right after the component and resets it first. Accessors that
 * dereference owned pointers, such as outputFifo, capture or panel, need those objects to exist.
 * earefPanel casts the first panel to a reference type, so it throws std::bad_cast if that panel
 * is of another type.
 */
#pragma once

// Reaches the main component's private parts for tests.

#include "app/MainComponent.h"
#include "panels/EarefParaWnd.h"

struct MainComponentProbe
{
    MainComponent& mc;

    MyComboBox& sourceCombo() { return mc.sourceCombo; }
    juce::Label& infoLabel() { return mc.infoLabel; }
    juce::Label& hostLabel() { return mc.hostLabel; }
    juce::Label& statusLabel() { return mc.statusLabel; }
    juce::Label& noticeLabel() { return mc.noticeLabel; }
    juce::Label& sourceLabel() { return mc.sourceLabel; }
    juce::Label& stageLabel() { return mc.stageLabel; }
    juce::ToggleButton& talkToggle() { return mc.talkToggle; }
    juce::ToggleButton& processToggle() { return mc.processToggle; }
    juce::TextButton& connectButton() { return mc.connectButton; }
    juce::TextButton& panelButton (int i) { return *mc.panelButtons[(size_t) i]; }
    juce::ComboBox& stageCombo (int i) { return mc.stageCombos[(size_t) i]; }
    WaveformComponent& waveform() { return mc.waveform; }
    FloatRingBuffer& outputFifo() { return *mc.outputFifo; }
    AudioFileSource& fileSource() { return *mc.fileSource; }
    CAudioCapture& capture() { return *mc.capture; }
    AudioNetTalk& netTalk() { return *mc.netTalk; }
    juce::Component* panel (int i) { return mc.panels[(size_t) i].get(); }
    EarefParaWnd& earefPanel() { return dynamic_cast<EarefParaWnd&> (*mc.panels[0]); }
    int stageType (int slot) { return mc.stageTypes[(size_t) slot]; }
    bool fileSourceActive() { return mc.fileSourceActive; }
    double processSampleRate() { return mc.processSampleRate; }
    double deviceSampleRate() { return mc.deviceSampleRate; }
    int sentBlocks() { return mc.sentBlocks; }
    int receivedBlocks() { return mc.receivedBlocks; }
    juce::int64 droppedPlaybackFrames() { return mc.droppedPlaybackFrames; }
    LineWriter& stepLog() { return mc.stepLog.getWriter(); }
    /** The lock a processing step and a source or rate change share. */
    const void* stepLockAddress() { return &mc.stepLock; }
    // Waits up to 1000 ms for the processing thread to stop, so steps run only when a test calls
    // processBlock itself.
    void stopProcessingThread() { mc.processThread->stopThread (1000); }
    /** A timer tick's wake-up of the processing thread, without the status line. */
    void wakeProcessing() { mc.processThread->signal(); }
    // Hands the chooser's result over with the current source generation, as a result that arrives
    // for the present source choice would.
    void chooseFile (const juce::File& f) { mc.audioFileChosen (f, mc.sourceGeneration); }
    // Passes a generation one behind the current one, so the result looks as if it belongs to an
    // earlier source choice; LateChooserResultIsIgnored expects such a result to change nothing.
    void chooseFileLate (const juce::File& f) { mc.audioFileChosen (f, mc.sourceGeneration - 1); }
    juce::FileChooser* pendingChooser() { return mc.fileChooser.get(); }

    /** Picks a source list entry the way the pop-up does. */
    void selectSource (int itemId) { mc.sourceCombo.handleMenuResult (itemId); }
};
