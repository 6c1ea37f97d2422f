#include "pipeline/AudioFileSource.h"

#include "mp3/Mp3Decoder.h"
#include "mp3/Mp3File.h"
#include "pipeline/StepLog.h"

#include <climits>
#include <cstdlib>
#include <new>

namespace
{
// Logged by the processing step, through the step's log.
constexpr const char* rewindLine = "------rewind music file!!!";

std::unique_ptr<juce::AudioBuffer<float>> allocateStereo (juce::int64 frames)
{
    if (! AudioFileSource::isPlausibleLength (frames))
        return {};

    try
    {
        auto buffer = std::make_unique<juce::AudioBuffer<float>> (2, (int) frames);
        if (buffer->getWritePointer (0) == nullptr || buffer->getWritePointer (1) == nullptr)
            return {};
        // A short or failing read must leave silence, never stale memory.
        buffer->clear();
        return buffer;
    }
    catch (const std::bad_alloc&)
    {
        return {};
    }
}
} // namespace

bool AudioFileSource::isPlausibleLength (juce::int64 frames)
{
    if (frames <= 0 || frames > (juce::int64) INT_MAX)
        return false;

    // A header can ask for anything; a buffer larger than half the machine's
    // memory would only end in the allocator or the out-of-memory killer.
    const auto bytes = (double) frames * 2.0 * sizeof (float);
    const auto memoryBytes = (double) juce::SystemStats::getMemorySizeInMegabytes() * 1024.0 * 1024.0;
    return memoryBytes <= 0.0 || bytes <= memoryBytes / 2.0;
}

bool AudioFileSource::canRead (juce::File file)
{
    for (int i = 0; i < formatManager.getNumKnownFormats(); ++i)
        if (formatManager.getKnownFormat (i)->canHandleFile (file))
            return true;

    return false;
}

juce::String AudioFileSource::extensionOf (const juce::String& fullPath)
{
    const auto dot = fullPath.lastIndexOfChar ('.');
    const auto separator = juce::jmax (fullPath.lastIndexOfChar ('/'), fullPath.lastIndexOfChar ('\\'));

    if (dot < 0 || dot < separator)
        return {};

    return fullPath.substring (dot);
}

std::unique_ptr<juce::AudioBuffer<float>> AudioFileSource::unload() noexcept
{
    playPosition = 0;
    return std::move (fileBuffer);
}

double AudioFileSource::load (juce::File file)
{
    playPosition = 0;
    auto decoded = decode (file);
    const auto rate = decoded.rate;

    if (rate > 0.0)
        install (std::move (decoded));

    return rate;
}

double AudioFileSource::loadMp3 (juce::File file)
{
    playPosition = 0;
    auto decoded = decodeMp3 (file);
    const auto rate = decoded.rate;

    if (rate > 0.0)
        install (std::move (decoded));

    return rate;
}

std::unique_ptr<juce::AudioBuffer<float>> AudioFileSource::install (Decoded&& decoded) noexcept
{
    auto previous = std::move (fileBuffer);
    fileBuffer = std::move (decoded.buffer);
    playPosition = 0;
    return previous;
}

AudioFileSource::Decoded AudioFileSource::decode (juce::File file)
{
    juce::Logger::writeToLog (file.getFullPathName());

    if (! canRead (file))
        if (extensionOf (file.getFullPathName()).equalsIgnoreCase (".mp3"))
            return decodeMp3 (file);

    std::unique_ptr<juce::AudioFormatReader> reader (formatManager.createReaderFor (file));

    if (reader == nullptr)
        return {};

    const auto rate = reader->sampleRate;
    const auto channels = (int) reader->numChannels;
    const auto frames = reader->lengthInSamples;

    juce::Logger::writeToLog ("\nsampleRate = " + juce::String (rate) + " chnum = " + juce::String (channels)
                              + " numSamples = " + juce::String (frames) + "\n");

    if (rate < minimumRate || channels != 2 || frames < minimumFrames)
        return {};

    // Uncompressed data cannot be longer than the file that holds it: a header
    // claiming more is truncated or crafted, and is refused before anything
    // is allocated for it.
    // Compressed data is bounded too: even digital silence does not shrink
    // 16-bit audio by more than a few thousand to one in these formats.
    const auto format = reader->getFormatName();
    if ((format == "WAV file" || format == "AIFF file") && reader->bitsPerSample > 0)
    {
        const auto dataBytes = (double) frames * channels * (reader->bitsPerSample / 8);
        if (dataBytes > (double) file.getSize())
            return {};
    }
    else if ((double) frames * channels * 2.0 > (double) file.getSize() * maximumCompressionRatio)
    {
        return {};
    }

    auto buffer = allocateStereo (frames);

    if (buffer == nullptr)
        return {};

    // A reader that fails part-way (a corrupt or truncated file) is not loaded.
    if (! reader->read (buffer.get(), 0, (int) frames, 0, true, true))
        return {};

    return { rate, std::move (buffer) };
}

AudioFileSource::Decoded AudioFileSource::decodeMp3 (juce::File file)
{
    // A fresh, all-zero decoder state needs no other preparation.
    auto decoder = std::make_unique<Mp3Decoder>();
    *decoder = {};
    Mp3FileInfo info;

    const auto status = mp3DecodeFile (decoder.get(), file.getFullPathName().toRawUTF8(), &info);

    // The decoder's samples come from malloc and go back with free.
    std::unique_ptr<int16_t, decltype (&std::free)> samples (info.samples, &std::free);

    if (samples == nullptr || status != mp3StatusOk)
        return {};

    const auto frames = (juce::int64) (info.sampleCount / 2);
    juce::Logger::writeToLog ("\nsampleRate = " + juce::String (info.hz) + " chnum = " + juce::String (info.channels)
                              + " numSamples = " + juce::String (frames) + "\n");

    if (info.hz < minimumRate || info.channels != 2 || frames < minimumFrames)
        return {};

    auto buffer = allocateStereo (frames);

    if (buffer == nullptr)
        return {};

    auto* left = buffer->getWritePointer (0);
    auto* right = buffer->getWritePointer (1);
    const auto* s = samples.get();

    for (juce::int64 i = 0; i < frames; ++i)
    {
        left[i] = (float) (s[2 * i] / 32767.0);
        right[i] = (float) (s[2 * i + 1] / 32767.0);
    }

    return { (double) info.hz, std::move (buffer) };
}

bool AudioFileSource::readNextBlock (float* const* channels)
{
    if (fileBuffer == nullptr || fileBuffer->getNumSamples() < blockFrames)
        return false;

    if (playPosition + blockFrames > fileBuffer->getNumSamples())
    {
        playPosition = 0;
        steplog::post (rewindLine);
    }

    std::copy_n (fileBuffer->getReadPointer (0, playPosition), blockFrames, channels[0]);
    std::copy_n (fileBuffer->getReadPointer (1, playPosition), blockFrames, channels[1]);
    playPosition += blockFrames;
    return true;
}

std::unique_ptr<juce::FileChooser> makeAudioFileChooser (const juce::File& startFolder)
{
    return std::make_unique<juce::FileChooser> ("Please select an audio file...", startFolder,
                                                "*.mp3;*.wav;*.flac;*.aif;*.ogg", true, false, nullptr);
}
