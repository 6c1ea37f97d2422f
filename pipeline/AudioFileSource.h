#pragma once

#include "core/Block.h"
#include "core/PageMemory.h"

#include <climits>
#include <memory>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_gui_basics/juce_gui_basics.h>

class StepLog;

/** The "Local Audio File" source: a whole stereo file held in memory as
    floats and handed out 1024 frames at a time, looping forever.

    The buffer is replaced and dropped on the message thread and read on the
    processing thread; the owner keeps the two apart (see MainComponent's step
    lock), so this class takes no lock of its own. Decoding touches nothing
    the processing thread reads: only install and unload need the steps kept
    out. */
class AudioFileSource
{
public:
    static constexpr int blockFrames = processBlockSize;
    static constexpr int minimumFrames = 20480;
    static constexpr double minimumRate = 8000.0;
    static constexpr double maximumCompressionRatio = 16384.0; // 16-bit PCM bytes per file byte

    /** log: where the processing step's lines go (see StepLog); null writes
        them through juce::Logger on the processing thread. */
    explicit AudioFileSource (StepLog* log = nullptr) : stepLog (log) {}

    /** Whether a registered reader claims the file by its extension. */
    bool canRead (juce::File file);

    /** Deletes a play buffer and gives back the page memory its channels
        live in (see pagememory: a whole file is written into fresh memory,
        which faults in huge pages where the system grants them). */
    struct PlayMemoryRelease
    {
        pagememory::Block memory;

        void operator() (juce::AudioBuffer<float>* buffer) noexcept
        {
            delete buffer;
            memory = {};
        }
    };

    /** A whole file as floats: 2 channels in memory of their own. Freeing it
        unmaps that memory, so let it go where a step may wait, never inside one. */
    using PlayBuffer = std::unique_ptr<juce::AudioBuffer<float>, PlayMemoryRelease>;

    /** A whole file read into memory: its rate in Hz and both channels, or a
        rate of 0 and no buffer when the file is rejected. */
    struct Decoded
    {
        double rate = 0.0;
        PlayBuffer buffer;
    };

    /** [message thread] Reads and decodes the whole file without touching
        what the processing thread reads, so no step has to wait for it. */
    Decoded decode (juce::File file);

    /** [message thread] The same through the program's own MP3 decoder, which
        writes its samples straight into the play buffer. */
    Decoded decodeMp3 (juce::File file);

    /** [message thread, no step running] Makes a decoded file the loaded one
        and rewinds. Only swaps pointers; returns the previous buffer so the
        caller frees it once steps may run again. */
    PlayBuffer install (Decoded&& decoded) noexcept;

    /** [message thread, no step running] Drops the loaded file and rewinds;
        returns the buffer so the caller can free it once steps may run again. */
    PlayBuffer unload() noexcept;

    /** [processing thread] Copies the next 1024 frames of each channel;
        false when nothing usable is loaded. */
    bool readNextBlock (float* const* channels);

    /** Frames held, 0 when nothing is loaded. */
    int getNumFrames() const noexcept { return fileBuffer != nullptr ? fileBuffer->getNumSamples() : 0; }
    int getPlayPosition() const noexcept { return playPosition; }
    const juce::AudioBuffer<float>* getBuffer() const noexcept { return fileBuffer.get(); }

    /** The extension as the loader sees it: from the last '.' of the full path,
        dot included, empty when that dot is not in the file's own name. */
    static juce::String extensionOf (const juce::String& fullPath);

    /** Whether frames x 2 channels of floats may be allocated at all: beyond an
        int-sized buffer, or beyond what this machine could hold, is refused. */
    static bool isPlausibleLength (juce::int64 frames);
    /** The most frames isPlausibleLength accepts. */
    static juce::int64 plausibleFrameLimit();

    /** The longest play buffer decodeMp3 grows while it decodes, in frames; a
        test may set a tighter one than the machine's. */
    juce::int64 mp3FrameLimit = plausibleFrameLimit();

    juce::AudioFormatManager formatManager;

private:
    StepLog* stepLog;
    PlayBuffer fileBuffer;
    int playPosition = 0;

    JUCE_DECLARE_NON_COPYABLE (AudioFileSource)
};

/** The chooser of "Local Audio File". */
std::unique_ptr<juce::FileChooser> makeAudioFileChooser (const juce::File& startFolder);

/** Open mode with files selectable. */
constexpr int audioFileChooserFlags = juce::FileBrowserComponent::openMode
                                      | juce::FileBrowserComponent::canSelectFiles;
