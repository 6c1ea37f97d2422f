#pragma once

#include "core/Block.h"
#include "effects/EffectEngine.h"
#include "effects/ReverbParameter.h"
#include "effects/FarEndRing.h"
#include "effects/PreAecChain.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>

struct SpeexEchoState_;
struct SpeexPreprocessState_;

/** The two switches of the echo canceller, taken once per block. */
enum AecParameterIndex : std::uint32_t
{
    aecPreAecEnabled = 0, // 1 on, 0 off
    aecEchoCancelEnabled,
    numAecParameters
};

/** The two switches, on by default. */
extern const std::array<ReverbParameter, numAecParameters> aecParameters;

/** The "AEC" stage's processing: per channel an optional pre-AEC chain, then
    speexdsp's echo canceller and preprocessor on 512-sample 16-bit frames,
    against the far-end reference that the output device hands over.

    Threads: process on the processing thread; feedFarEnd on the output
    device's thread; setSampleRate, setRange and the flags on the message
    thread. The lock guards the speexdsp states and the chains; it is never
    taken by feedFarEnd. Nothing here allocates after construction except
    recreateEchoCancellers, which builds the new states outside the lock. */
class EchoCancellerEngine final : public EffectEngine<numAecParameters>
{
public:
    static constexpr int blockSize = processBlockSize;
    static constexpr int frameSize = 512;
    static constexpr int initialRange = 25;

    // The block being cancelled is matched with the reference played as it was
    // captured; a reader that drifts further than this from that place is
    // moved back to it, otherwise it advances a block at a time.
    static constexpr int resyncTolerance = 4096;

    explicit EchoCancellerEngine (double sampleRate = startRate);
    ~EchoCancellerEngine() override;

    EchoCancellerEngine (const EchoCancellerEngine&) = delete;
    EchoCancellerEngine& operator= (const EchoCancellerEngine&) = delete;

    //==============================================================================
    /** [message thread] Slider value 0..100: filter length (v x 4 + 100) ms. */
    void setRange (int sliderValue);
    int getRange() const noexcept { return range; }

    /** Filter length in samples for a slider value at a rate. */
    static int filterLengthFor (int sliderValue, double sampleRate) noexcept;
    int getFilterLength() const noexcept { return filterLength; }

    /** [message thread] New states for the current rate and range. Below
        8000 Hz the old states stay. */
    void recreateEchoCancellers();

    /** [message thread] Through the hand-over: the next block uses them. */
    void setPreAecEnabled (bool on) noexcept { setParameter (aecPreAecEnabled, on ? 1.0f : 0.0f); }
    void setAecEnabled (bool on) noexcept { setParameter (aecEchoCancelEnabled, on ? 1.0f : 0.0f); }
    bool isPreAecEnabled() const noexcept { return getPendingParameter (aecPreAecEnabled) != 0.0f; }
    bool isAecEnabled() const noexcept { return getPendingParameter (aecEchoCancelEnabled) != 0.0f; }

    //==============================================================================
    /** [output device thread] The samples just handed to the device, at its
        rate; stored at the processing rate. Any count; no allocation, no lock. */
    void feedFarEnd (const float* left, const float* right, int numSamples, double deviceRate) noexcept;

    /** [processing thread, before process] Frames that were queued from the
        capture device when this block was taken, this block included; 0 when
        the block does not come from a capture device.

        Called once per block before any stage runs, so it also marks a new
        block: the engine chosen in two slots runs twice on one block, and both
        runs cancel against that block's reference window. */
    void setCaptureBacklog (int frames) noexcept
    {
        captureBacklog = frames;
        announcedBlocks.store (announcedBlocks.load (std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    }

    /** [processing thread] One 1024-frame block (any other frame count
        copies the input through). A second run after the same
        setCaptureBacklog call reads the same reference window as the first;
        without those calls every run is a block of its own. */
    void process (const float* const* inputs, float* const* outputs, std::uint32_t numFrames) override;

    /** New canceller states and chains for the rate and range; the far-end
        rings keep their contents. [message thread, never while a block runs] */
    void reset() override;

    //==============================================================================
    /** [any thread] Times the reference was moved back into step. */
    int getReferenceResyncs() const noexcept { return resyncs.load(); }
    /** [processing thread] Reference samples of the last block that were real. */
    int getLastReferenceSamples() const noexcept { return lastReferenceSamples; }
    /** [processing thread] Absolute far-end index the last run's reference started at. */
    std::uint64_t getLastReferenceStart() const noexcept { return blockReferenceStart; }
    const FarEndRing& getFarEndRing (int channel) const noexcept { return rings[(size_t) channel]; }
    const preaec_chain& getChain (int channel) const noexcept { return chains[(size_t) channel]; }

    static std::int16_t toInt16 (float x) noexcept;

private:
    struct SpeexStates
    {
        SpeexEchoState_* echo[2] {};
        SpeexPreprocessState_* preprocess[2] {};
    };

    void applyParameter (std::uint32_t index, float value) override;
    /** New states and chains for the rate; the far-end rings keep their contents. */
    void rateChanged (double rate) override;

    static SpeexStates makeStates (int length, int rate);
    static void destroyStates (SpeexStates& s);
    void processPreAec (const float* const* inputs, float* const* outputs);

    std::atomic<double> processRate { 48000.0 }; // read by the output device's thread
    int range = initialRange;
    int filterLength = 0;
    SpeexStates states;
    std::array<FarEndRing, 2> rings;
    std::array<preaec_chain, 2> chains {};
    bool preAecOn = true; // applied values, processing thread
    bool aecOn = true;

    // Far-end rate conversion, device rate to processing rate (output thread).
    struct Resampler
    {
        float previous = 0.0f;
        double position = 0.0;
    };
    std::array<Resampler, 2> resamplers;

    // Reader side (processing thread).
    std::atomic<int> captureBacklog { 0 };
    bool readerPlaced = false;
    std::uint64_t readPosition = 0;
    std::uint64_t blockReferenceStart = 0; // where this block's window starts
    std::atomic<std::uint64_t> announcedBlocks { 0 }; // setCaptureBacklog calls
    std::uint64_t lastRunBlock = 0; // announcedBlocks at the last cancelling run
    int lastReferenceSamples = 0;
    std::atomic<int> resyncs { 0 };
    std::array<std::int16_t, blockSize + 16> nearFrame {};
    std::array<std::int16_t, blockSize + 16> outFrame {};
    std::array<std::int16_t, blockSize> farFrame {};

    std::mutex lock;
};
