#pragma once

#include "effects/FarEndRing.h"
#include "effects/PreAecChain.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>

struct SpeexEchoState_;
struct SpeexPreprocessState_;

/** The "AEC" stage's processing: per channel an optional pre-AEC chain, then
    speexdsp's echo canceller and preprocessor on 512-sample 16-bit frames,
    against the far-end reference that the output device hands over.

    Threads: process on the processing thread; feedFarEnd on the output
    device's thread; setSampleRate, setRange and the flags on the message
    thread. The lock guards the speexdsp states; it is never taken by
    feedFarEnd. Nothing here allocates after construction except
    recreateEchoCancellers, which builds the new states outside the lock. */
class EchoCancellerEngine
{
public:
    static constexpr int blockSize = 1024;
    static constexpr int frameSize = 512;
    static constexpr int initialRange = 25;

    // The block being cancelled is matched with the reference played as it was
    // captured; a reader that drifts further than this from that place is
    // moved back to it, otherwise it advances a block at a time.
    static constexpr int resyncTolerance = 4096;

    explicit EchoCancellerEngine (double sampleRate = 48000.0);
    ~EchoCancellerEngine();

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

    /** [message thread] The processing rate: new states, chains re-initialised;
        the far-end rings keep their contents. */
    void setSampleRate (int rate);
    double getSampleRate() const noexcept { return sampleRate.load(); }

    void setPreAecEnabled (bool on) noexcept { preAecEnabled = on; }
    void setAecEnabled (bool on) noexcept { aecEnabled = on; }
    bool isPreAecEnabled() const noexcept { return preAecEnabled; }
    bool isAecEnabled() const noexcept { return aecEnabled; }

    //==============================================================================
    /** [output device thread] The samples just handed to the device, at its
        rate; stored at the processing rate. Any count; no allocation, no lock. */
    void feedFarEnd (const float* left, const float* right, int numSamples, double deviceRate) noexcept;

    /** [processing thread, before process] Frames that were queued from the
        capture device when this block was taken, this block included; 0 when
        the block does not come from a capture device. */
    void setCaptureBacklog (int frames) noexcept { captureBacklog = frames; }

    /** [processing thread] One 1024-frame block; may overwrite the inputs. */
    void process (float* const* inputs, float* const* outputs);

    //==============================================================================
    /** [any thread] Times the reference was moved back into step. */
    int getReferenceResyncs() const noexcept { return resyncs.load(); }
    /** [processing thread] Reference samples of the last block that were real. */
    int getLastReferenceSamples() const noexcept { return lastReferenceSamples; }
    const FarEndRing& getFarEndRing (int channel) const noexcept { return rings[(size_t) channel]; }
    const preaec_chain& getChain (int channel) const noexcept { return chains[(size_t) channel]; }

    static std::int16_t toInt16 (float x) noexcept;

private:
    struct SpeexStates
    {
        SpeexEchoState_* echo[2] {};
        SpeexPreprocessState_* preprocess[2] {};
    };

    static SpeexStates makeStates (int length, int rate);
    static void destroyStates (SpeexStates& s);
    void processPreAec (float* const* inputs, float* const* outputs);

    std::atomic<double> sampleRate;
    int range = initialRange;
    int filterLength = 0;
    SpeexStates states;
    std::array<FarEndRing, 2> rings;
    std::array<preaec_chain, 2> chains {};
    std::atomic<bool> preAecEnabled { true };
    std::atomic<bool> aecEnabled { true };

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
    int lastReferenceSamples = 0;
    std::atomic<int> resyncs { 0 };
    std::array<std::int16_t, blockSize + 16> nearFrame {};
    std::array<std::int16_t, blockSize + 16> outFrame {};
    std::array<std::int16_t, blockSize> farFrame {};

    std::mutex lock;
};
