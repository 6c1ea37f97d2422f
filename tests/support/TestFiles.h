/*
 * Writes short test audio files into a private folder made when a TestFiles is built and deleted
 * with it, so each test starts from an empty folder. The file's extension picks FLAC, AIFF or WAV,
 * and a sample function fills every channel and frame.
 */
#pragma once

// Small audio files written by JUCE's own writers, in a folder that is
// removed when the test ends.

#include <juce_audio_formats/juce_audio_formats.h>

#include <functional>

class TestFiles
{
public:
    // The temp-file call only yields an unused name in the system temp folder; the constructor
    // then turns that name into the folder.
    TestFiles() : folder (juce::File::createTempFile ("zun-files"))
    {
        folder.createDirectory();
    }

    ~TestFiles() { folder.deleteRecursively(); }

    /** Sample i of channel ch, a pattern that tells every frame and channel apart. */
    static float pattern (int ch, int i) { return (ch == 0 ? 1.0f : -1.0f) * (float) ((i % 1000) + 1) / 2000.0f; }

    juce::File write (const juce::String& name, double rate, int channels, int frames,
                      const std::function<float (int, int)>& sample = pattern, int bits = 24)
    {
        auto file = folder.getChildFile (name);
        // Names may hold subfolders, so the parent is made first.
        file.getParentDirectory().createDirectory();
        // Removed first so the stream starts an empty file instead of adding to an old one.
        file.deleteFile();

        std::unique_ptr<juce::AudioFormat> format;
        if (name.endsWithIgnoreCase (".flac"))
            format = std::make_unique<juce::FlacAudioFormat>();
        else if (name.endsWithIgnoreCase (".aif") || name.endsWithIgnoreCase (".aiff"))
            format = std::make_unique<juce::AiffAudioFormat>();
        else
            format = std::make_unique<juce::WavAudioFormat>();

        juce::AudioBuffer<float> buffer (channels, frames);
        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < frames; ++i)
                buffer.setSample (ch, i, sample (ch, i));

        std::unique_ptr<juce::OutputStream> out (file.createOutputStream());
        std::unique_ptr<juce::AudioFormatWriter> writer (
            format->createWriterFor (out.get(), rate, (unsigned) channels, bits, {}, 0));
        // On failure the writer never took the stream, so out still deletes it.
        if (writer == nullptr)
            return {};
        // The writer now owns the stream; keeping out's ownership too would delete it twice.
        out.release();
        writer->writeFromAudioSampleBuffer (buffer, 0, frames);
        return file;
    }

    juce::File child (const juce::String& name) const { return folder.getChildFile (name); }

    juce::File folder;
};
