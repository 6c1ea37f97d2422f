#include "pipeline/AudioFileSource.h"

#include "core/FixedTexts.h"

#include "mp3/Mp3Decoder.h"
#include "mp3/Mp3File.h"
#include "pipeline/StepLog.h"

#include <algorithm>
#include <climits>
#include <new>

namespace
{
// The MP3 decoder's samples, frame by frame, straight into the play buffer's
// two channels: no block of 16-bit samples is kept in between.
class PlayBufferSink final : public Mp3SampleSink
{
public:
    /** frameLimit: the longest buffer it may grow to, in frames. */
    explicit PlayBufferSink (juce::int64 frameLimit) noexcept : limit (frameLimit) {}

    bool begin (int channels, size_t estimatedValues) override
    {
        // Anything but stereo is refused once its length is known; the decoder
        // counts the samples, nothing has to be kept.
        stereo = channels == 2;
        if (! stereo)
            return true;

        auto frames = (juce::int64) std::min<size_t> (estimatedValues / 2, (size_t) INT_MAX);
        frames = juce::jmin (frames + mp3MaxSamplesPerFrame, (juce::int64) INT_MAX);
        // An estimate from a bogus header may be far off; the buffer grows when it is short.
        if (frames > limit)
            frames = juce::jmin (initialFramesWithoutEstimate, limit);
        return reserve (frames);
    }

    bool write (const int16_t* values, size_t count) override
    {
        if (! stereo)
            return true;

        const auto frames = (juce::int64) (count / 2);
        if (written + frames > capacity)
        {
            // Doubling may go past the limit while the stream itself still fits.
            if (written + frames > limit || ! reserve (juce::jmin (juce::jmax (capacity * 2, written + frames), limit)))
                return false;
        }

        if (prefaultedTo < capacity && written + frames > prefaultedTo - prefaultFrames)
            prefaultAhead (prefaultFrames);

        auto* left = channel (0) + written;
        auto* right = channel (1) + written;
        // In single precision the division gives, for every 16-bit value, the
        // same float as the double-precision division rounded to float
        // (int16ToFloat; the tests check all 65536), and it vectorises.
        for (juce::int64 i = 0; i < frames; ++i)
        {
            left[i] = (float) values[2 * i] / 32767.0f;
            right[i] = (float) values[2 * i + 1] / 32767.0f;
        }
        written += frames;
        return true;
    }

    /** The first frames frames as a play buffer; this sink is empty afterwards. */
    AudioFileSource::PlayBuffer take (juce::int64 frames)
    {
        if (! stereo || frames <= 0 || frames > written)
            return {};

        prefault.reset();
        float* channels[2] = { channel (0), channel (1) };
        auto buffer = AudioFileSource::PlayBuffer (nullptr, AudioFileSource::PlayMemoryRelease { std::move (memory) });
        buffer.reset (new (std::nothrow) juce::AudioBuffer<float> (channels, 2, (int) frames));
        capacity = written = 0;
        return buffer;
    }

private:
    static constexpr juce::int64 initialFramesWithoutEstimate = juce::int64 (1) << 22;
    // 4 MiB of each channel.
    static constexpr juce::int64 prefaultFrames = juce::int64 (1) << 20;

    float* base() const noexcept { return static_cast<float*> (memory.get()); }
    float* channel (int ch) const noexcept { return base() + ch * capacity; }

    // Moves what is written so far into a block of room for frames frames per channel.
    bool reserve (juce::int64 frames)
    {
        if (frames <= 0 || frames > limit)
            return false;
        pagememory::Block grown ((size_t) frames * 2 * sizeof (float));
        if (! grown)
            return false;
        auto* to = static_cast<float*> (grown.get());
        if (written > 0)
        {
            std::copy_n (channel (0), written, to);
            std::copy_n (channel (1), written, to + frames);
        }
        prefault.reset();
        memory = std::move (grown);
        capacity = frames;
        prefaultedTo = written;
        prefaultAhead (2 * prefaultFrames);
        return true;
    }

    // Starts faulting in the next frames frames of both channels, once the
    // writer is in the last stretch faulted in before. A stretch at a time:
    // the estimate may be far above what the stream holds, and pages faulted
    // in stay with the buffer while it plays.
    void prefaultAhead (juce::int64 frames)
    {
        prefault.reset();
        frames = juce::jmin (frames, capacity - prefaultedTo);
        prefault = std::make_unique<pagememory::Prefault> (channel (0) + prefaultedTo, (size_t) frames * sizeof (float),
                                                           (size_t) capacity * sizeof (float), 2);
        prefaultedTo += frames;
    }

    const juce::int64 limit;
    pagememory::Block memory;
    std::unique_ptr<pagememory::Prefault> prefault; // ends before the memory it faults in
    juce::int64 capacity = 0;
    juce::int64 written = 0;
    juce::int64 prefaultedTo = 0;
    bool stereo = false;
};

// A zero-filled play buffer, or null when the length is implausible or the
// memory is refused.
AudioFileSource::PlayBuffer allocateStereo (juce::int64 frames)
{
    if (! AudioFileSource::isPlausibleLength (frames))
        return {};

    // Fresh mappings are zero-filled: a short or failing read leaves silence,
    // never stale memory, without a pass over the buffer to clear it.
    pagememory::Block memory ((size_t) frames * 2 * sizeof (float));
    if (! memory)
        return {};

    auto* base = static_cast<float*> (memory.get());
    float* channels[2] = { base, base + frames };
    AudioFileSource::PlayBuffer buffer (nullptr, AudioFileSource::PlayMemoryRelease { std::move (memory) });
    buffer.reset (new (std::nothrow) juce::AudioBuffer<float> (channels, 2, (int) frames));
    return buffer;
}

} // namespace

bool AudioFileSource::isPlausibleLength (juce::int64 frames)
{
    return frames > 0 && frames <= plausibleFrameLimit();
}

juce::int64 AudioFileSource::plausibleFrameLimit()
{
    // A header can ask for anything; a buffer larger than half the machine's
    // memory would only end in the allocator or the out-of-memory killer.
    const auto memoryBytes = (double) juce::SystemStats::getMemorySizeInMegabytes() * 1024.0 * 1024.0;
    if (memoryBytes <= 0.0)
        return (juce::int64) INT_MAX;
    return juce::jmin ((juce::int64) INT_MAX, (juce::int64) (memoryBytes / 2.0 / (2.0 * sizeof (float))));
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

AudioFileSource::PlayBuffer AudioFileSource::unload() noexcept
{
    playPosition = 0;
    return std::move (fileBuffer);
}

AudioFileSource::PlayBuffer AudioFileSource::install (Decoded&& decoded) noexcept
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

    juce::Logger::writeToLog (fixedtext::fileRatePrefix + juce::String (rate) + fixedtext::fileChannelsInfix + juce::String (channels)
                              + fixedtext::fileFramesInfix + juce::String (frames) + fixedtext::fileInfoEnd);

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

    {
        const auto& memory = buffer.get_deleter().memory;
        const auto channelBytes = (size_t) frames * sizeof (float);
        const pagememory::Prefault prefault (memory.get(), channelBytes, channelBytes, 2);

        // A reader that fails part-way (a corrupt or truncated file) is not loaded.
        if (! reader->read (buffer.get(), 0, (int) frames, 0, true, true))
            return {};
    }

    return { rate, std::move (buffer) };
}

AudioFileSource::Decoded AudioFileSource::decodeMp3 (juce::File file)
{
    // A fresh, all-zero decoder state needs no other preparation.
    auto decoder = std::make_unique<Mp3Decoder>();
    *decoder = {};
    Mp3FileInfo info;
    PlayBufferSink sink (mp3FrameLimit);

    const auto status = mp3DecodeFileToSink (decoder.get(), file.getFullPathName().toRawUTF8(), &sink, &info);

    if (info.sampleCount == 0 || status != mp3StatusOk)
        return {};

    const auto frames = (juce::int64) (info.sampleCount / 2);
    juce::Logger::writeToLog (fixedtext::fileRatePrefix + juce::String (info.hz) + fixedtext::fileChannelsInfix + juce::String (info.channels)
                              + fixedtext::fileFramesInfix + juce::String (frames) + fixedtext::fileInfoEnd);

    if (info.hz < minimumRate || info.channels != 2 || frames < minimumFrames)
        return {};

    auto buffer = sink.take (frames);

    if (buffer == nullptr)
        return {};

    return { (double) info.hz, std::move (buffer) };
}

bool AudioFileSource::readNextBlock (float* const* channels)
{
    if (fileBuffer == nullptr || fileBuffer->getNumSamples() < blockFrames)
        return false;

    if (playPosition + blockFrames > fileBuffer->getNumSamples())
    {
        playPosition = 0;
        steplog::post (stepLog, fixedtext::rewindMusicFile);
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
