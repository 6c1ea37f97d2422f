/*
 * Cancels echo per channel with speexdsp on 16-bit frames, against a far-end reference that the
 * output device feeds in. feedFarEnd converts the device's samples to the processing rate, as
 * int16, and writes them into one ring per channel. process optionally runs the pre-AEC chain,
 * finds the ring window that matches the block, and runs the canceller and preprocessor on two
 * frameSize halves before converting back to float. A change of rate or range rebuilds the speex
 * states: the new ones are built outside the lock, swapped in under it, and the old ones destroyed
 * outside it.
 */
#include "effects/EchoCancellerEngine.h"

#include "core/Int16Samples.h"

#include <speex/speex_echo.h>
#include <speex/speex_preprocess.h>

#include <algorithm>
#include <cstring>

namespace
{
constexpr int echoSuppressDb = -10;
constexpr int minimumRate = 8000;
constexpr int resampleChunk = 256;
} // namespace

std::int16_t EchoCancellerEngine::toInt16 (float x) noexcept
{
    return floatToInt16 (x);
}

int EchoCancellerEngine::filterLengthFor (int sliderValue, double rate) noexcept
{
    // Example: slider 25 at 48000 Hz gives 25 x 4 + 100 = 200 ms, which is 200 x 48000 / 1000 =
    // 9600 samples; slider 0 gives 4800.
    const int milliseconds = sliderValue * 4 + 100;
    return (int) ((double) milliseconds * rate / 1000.0);
}

EchoCancellerEngine::SpeexStates EchoCancellerEngine::makeStates (int length, int rate)
{
    SpeexStates s;

    for (int c = 0; c < 2; ++c)
    {
        // Each channel gets its own mono echo state, one microphone and one speaker. Its
        // preprocessor is tied to that state, with echo suppression at echoSuppressDb and
        // denoising on.
        s.echo[c] = speex_echo_state_init_mc (frameSize, length, 1, 1);
        s.preprocess[c] = speex_preprocess_state_init (frameSize, rate);
        speex_preprocess_ctl (s.preprocess[c], SPEEX_PREPROCESS_SET_ECHO_STATE, s.echo[c]);
        int suppress = echoSuppressDb;
        speex_preprocess_ctl (s.preprocess[c], SPEEX_PREPROCESS_SET_ECHO_SUPPRESS, &suppress);
        int denoise = 1;
        speex_preprocess_ctl (s.preprocess[c], SPEEX_PREPROCESS_SET_DENOISE, &denoise);
    }

    return s;
}

void EchoCancellerEngine::destroyStates (SpeexStates& s)
{
    for (int c = 0; c < 2; ++c)
    {
        // Pointers are nulled after destruction, so a default or already destroyed set passes
        // through harmlessly.
        if (s.preprocess[c] != nullptr)
            speex_preprocess_state_destroy (s.preprocess[c]);
        if (s.echo[c] != nullptr)
            speex_echo_state_destroy (s.echo[c]);
        s.preprocess[c] = nullptr;
        s.echo[c] = nullptr;
    }
}

const std::array<ReverbParameter, numAecParameters> aecParameters { {
    { "Pre-AEC", "pre_aec", 0.0f, 1.0f, 1.0f, "" },
    { "AEC", "aec", 0.0f, 1.0f, 1.0f, "" },
} };

EchoCancellerEngine::EchoCancellerEngine (double rate)
    : EffectEngine (aecParameters)
{
    setSampleRate (rate);
}

void EchoCancellerEngine::applyParameter (std::uint32_t index, float value)
{
    // Any nonzero value switches a stage on; other indices are ignored.
    if (index == aecPreAecEnabled)
        preAecOn = value != 0.0f;
    else if (index == aecEchoCancelEnabled)
        aecOn = value != 0.0f;
}

EchoCancellerEngine::~EchoCancellerEngine()
{
    const std::lock_guard<std::mutex> sl (lock);
    destroyStates (states);
}

void EchoCancellerEngine::setRange (int sliderValue)
{
    range = sliderValue;
    recreateEchoCancellers();
}

void EchoCancellerEngine::recreateEchoCancellers()
{
    const double rate = processRate.load();
    // If the rate is below 8000 Hz, the old states and filterLength stay, and the range is kept
    // for the next rebuild.
    const int length = filterLengthFor (range, rate);

    if (rate < minimumRate)
        return;

    // Built and destroyed outside the lock: a block in progress finishes with
    // the old states and waits only for the swap.
    auto fresh = makeStates (length, (int) rate);
    {
        const std::lock_guard<std::mutex> sl (lock);
        std::swap (states, fresh);
        filterLength = length;
    }
    destroyStates (fresh);
}

void EchoCancellerEngine::rateChanged (double rate)
{
    // The rate is stored first, so the rebuild and feedFarEnd's resampler both use the new one.
    processRate = rate;
    recreateEchoCancellers();

    // The chains run on the processing thread without the lock otherwise;
    // re-initialising them takes it so the two never meet.
    const std::lock_guard<std::mutex> sl (lock);
    for (auto& chain : chains)
        preaec_chain_init (chain, (float) rate);
    // Makes the next cancelling run place the reader afresh, without counting a resync.
    readerPlaced = false;
}

void EchoCancellerEngine::feedFarEnd (const float* left, const float* right, int numSamples, double deviceRate) noexcept
{
    const double rate = processRate.load();
    const float* channels[2] = { left, right };

    // Negated comparisons also reject NaN rates.
    if (! (deviceRate > 0.0) || ! (rate > 0.0) || numSamples <= 0)
        return;

    // Example: device 44100 Hz, processing 48000 Hz gives a step of 0.91875. From position 0, one
    // input yields outputs at 0 and 0.91875. The position then reaches 1.8375 and carries over as
    // 0.8375.
    const double step = deviceRate / rate;
    std::int16_t chunk[resampleChunk + 4];

    for (int c = 0; c < 2; ++c)
    {
        const float* in = channels[c];
        auto& rs = resamplers[(size_t) c];
        int filled = 0;

        // Equal rates convert directly and leave the resampler's phase and previous sample
        // untouched.
        if (deviceRate == rate)
        {
            for (int i = 0; i < numSamples; ++i)
            {
                chunk[filled++] = toInt16 (in[i]);
                if (filled == resampleChunk)
                {
                    rings[(size_t) c].write (chunk, filled);
                    filled = 0;
                }
            }
        }
        else
        {
            // Linear interpolation between the previous and the current device
            // sample, the phase carried from one call to the next.
            for (int i = 0; i < numSamples; ++i)
            {
                const float current = in[i];
                while (rs.position <= 1.0)
                {
                    const float y = rs.previous + (current - rs.previous) * (float) rs.position;
                    chunk[filled++] = toInt16 (y);
                    rs.position += step;
                    if (filled >= resampleChunk)
                    {
                        rings[(size_t) c].write (chunk, filled);
                        filled = 0;
                    }
                }
                rs.position -= 1.0;
                rs.previous = current;
            }
        }

        // Writes whatever is left in the chunk, which may be nothing.
        rings[(size_t) c].write (chunk, filled);
    }
}

void EchoCancellerEngine::reset()
{
    // Rebuilds the states and chains at the current rate; the rings keep their contents.
    rateChanged (getSampleRate());
}

void EchoCancellerEngine::processPreAec (const float* const* inputs, float* const* outputs)
{
    for (int c = 0; c < 2; ++c)
        preaec_chain_process (chains[(size_t) c], inputs[c], outputs[c]);
}

void EchoCancellerEngine::process (const float* const* inputs, float* const* outputs, std::uint32_t numFrames)
{
    // Other frame counts pass through. When input and output are the same array the copy is
    // skipped; memmove allows overlap.
    if (numFrames != (std::uint32_t) blockSize)
    {
        for (int c = 0; c < 2; ++c)
            if (outputs[c] != inputs[c])
                std::memmove (outputs[c], inputs[c], sizeof (float) * numFrames);
        return;
    }

    // Parameters are applied once per block and then snapshotted, so both stages see one
    // consistent pair.
    applyChangedParameters();
    const bool preAec = preAecOn;
    const bool aec = aecOn;

    if (preAec)
    {
        // The lock keeps rateChanged from re-initialising the chains mid-block.
        const std::lock_guard<std::mutex> sl (lock);
        processPreAec (inputs, outputs);
    }

    if (! aec)
    {
        // With both stages off, the block is copied straight through.
        if (! preAec)
            for (int c = 0; c < 2; ++c)
                if (outputs[c] != inputs[c])
                    std::memcpy (outputs[c], inputs[c], sizeof (float) * blockSize);
        return;
    }

    // The canceller's near end: the pre-AEC chain's output when it ran.
    const float* const* nearEnd = preAec ? outputs : inputs;

    // The same block a second time (the stage chosen in both slots): its
    // reference window again, not the next one.
    const auto block = announcedBlocks.load (std::memory_order_relaxed);
    // block == 0 means setCaptureBacklog was never called, so every run then counts as a new
    // block.
    const bool sameBlock = readerPlaced && block != 0 && block == lastRunBlock;
    lastRunBlock = block;

    if (sameBlock)
    {
        // The first run advanced readPosition by blockSize; rewinding gives the repeat the same
        // window.
        readPosition = blockReferenceStart;
    }
    else
    {
        // Where the reference for this block starts: the far-end sample that
        // was played while the block's first frame was captured. Echoes arrive
        // later than that, which the canceller's filter covers.
        const auto written = rings[0].written();
        // The lag is at least one block. Example: written 100000 with backlog 2048 gives expected
        // 97952; with backlog 0 the lag is 1024, so expected is 98976.
        const auto lag = (std::uint64_t) std::max (captureBacklog.load(), blockSize);
        const auto expected = written > lag ? written - lag : 0;
        // Example: readPosition 93000 against expected 97952 is a drift of 4952, over
        // resyncTolerance, so the reader jumps and resyncs grows.
        const auto drift = readPosition > expected ? readPosition - expected : expected - readPosition;

        if (! readerPlaced || drift > (std::uint64_t) resyncTolerance)
        {
            if (readerPlaced)
                ++resyncs;
            readPosition = expected;
            readerPlaced = true;
        }
        // Stored so a repeat run on this block can rewind here.
        blockReferenceStart = readPosition;
    }

    const std::lock_guard<std::mutex> sl (lock);
    // Summed over both channels, from what readAt reports as real samples.
    lastReferenceSamples = 0;

    for (int c = 0; c < 2; ++c)
    {
        for (int i = 0; i < blockSize; ++i)
            nearFrame[(size_t) i] = toInt16 (nearEnd[c][i]);

        lastReferenceSamples += rings[(size_t) c].readAt (readPosition, farFrame.data(), blockSize);

        for (int h = 0; h < 2; ++h)
        {
            const int offset = h * frameSize;
            // Each channel's own echo state cancels each half; the preprocessor then works on
            // outFrame in place.
            speex_echo_cancellation (states.echo[c], nearFrame.data() + offset, farFrame.data() + offset, outFrame.data() + offset);
            speex_preprocess_run (states.preprocess[c], outFrame.data() + offset);
        }

        for (int i = 0; i < blockSize; ++i)
            outputs[c][i] = int16ToFloat (outFrame[(size_t) i]);
    }

    // Both channels read from the same position, so it advances once per run, after both.
    readPosition += blockSize;
}
