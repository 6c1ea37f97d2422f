/*
 * Each FakeAudioDevice adds itself to a process-wide list when made and leaves it when destroyed,
 * so a test can reach whatever device a device manager opened through findOpen without holding a
 * pointer. FakeAudioDeviceType makes input-only or output-only devices by name and can be told to
 * fail for chosen names; installer wraps it in a function that makes it a manager's current type.
 * open trims the requested channel masks to what the device has and falls back to the first
 * offered rate. start, stop and pump share one lock, so a callback is never swapped out while pump
 * is running it.
 */
#pragma once

// A device type for tests: lists the names it is given, opens devices that
// never touch hardware, and lets the test drive the audio callback by hand
// (pump) so that every callback happens exactly when the test says.

#include <juce_audio_devices/juce_audio_devices.h>

#include <vector>

class FakeAudioDevice : public juce::AudioIODevice
{
public:
    FakeAudioDevice (const juce::String& deviceName, juce::Array<double> ratesToOffer, int numIns, int numOuts)
        : juce::AudioIODevice (deviceName, "Fake"), rates (std::move (ratesToOffer)), ins (numIns), outs (numOuts)
    {
        // This registration is what lets findOpen see the device; the destructor takes it out
        // again.
        live().push_back (this);
    }

    ~FakeAudioDevice() override
    {
        // close runs stop first, so a started callback gets audioDeviceStopped before the device
        // leaves the list.
        close();
        auto& all = live();
        all.erase (std::remove (all.begin(), all.end(), this), all.end());
    }

    static std::vector<FakeAudioDevice*>& live()
    {
        // A function-local static, built on first use and shared by every FakeAudioDevice in the
        // process.
        static std::vector<FakeAudioDevice*> devices;
        return devices;
    }

    /** The open device with this many input channels, if any. */
    static FakeAudioDevice* findOpen (bool wantInput)
    {
        // Returns the first match in creation order; a device that is alive but closed is skipped.
        for (auto* d : live())
            if (d->opened && (wantInput ? d->ins > 0 : d->outs > 0))
                return d;
        return nullptr;
    }

    juce::StringArray getOutputChannelNames() override { return names ("out", outs); }
    juce::StringArray getInputChannelNames() override { return names ("in", ins); }
    juce::Array<double> getAvailableSampleRates() override { return rates; }
    juce::Array<int> getAvailableBufferSizes() override { return { 256, 480, 512, 1024 }; }
    int getDefaultBufferSize() override { return 512; }

    juce::String open (const juce::BigInteger& inputChannels, const juce::BigInteger& outputChannels,
                       double sampleRate, int bufferSizeSamples) override
    {
        // Like real devices, only the channels the device has can be active.
        activeIns = inputChannels;
        // Clears the bits from index ins up to the highest requested bit. Example: ins 2 and
        // request bits 0 to 3 give setRange (2, 2, false), clearing bits 2 and 3 and leaving 0 and
        // 1; with nothing asked above ins the count is 0 and the mask stays as it is.
        activeIns.setRange (ins, juce::jmax (0, activeIns.getHighestBit() + 1 - ins), false);
        activeOuts = outputChannels;
        activeOuts.setRange (outs, juce::jmax (0, activeOuts.getHighestBit() + 1 - outs), false);
        // A rate the device does not offer becomes the first offered one, e.g. 96000 against
        // {44100, 48000} opens at 44100; open reports no error either way.
        rate = rates.contains (sampleRate) ? sampleRate : rates.getFirst();
        // A size of 0 or less falls back to 512, the same as getDefaultBufferSize.
        blockSize = bufferSizeSamples > 0 ? bufferSizeSamples : 512;
        opened = true;
        return {};
    }

    void close() override
    {
        stop();
        opened = false;
    }
    bool isOpen() override { return opened; }

    void start (juce::AudioIODeviceCallback* cb) override
    {
        // Before open, or with a null callback, start does nothing and isPlaying stays false.
        if (cb != nullptr && opened)
        {
            // audioDeviceAboutToStart runs before the callback is installed, so a pump during it
            // does not reach the callback yet.
            cb->audioDeviceAboutToStart (this);
            const juce::ScopedLock sl (lock);
            callback = cb;
        }
    }

    void stop() override
    {
        juce::AudioIODeviceCallback* old;
        {
            // Taking the callback out under the lock waits for any pump in progress;
            // audioDeviceStopped is then called after the lock is released.
            const juce::ScopedLock sl (lock);
            old = callback;
            callback = nullptr;
        }
        if (old != nullptr)
            old->audioDeviceStopped();
    }

    bool isPlaying() override { return callback != nullptr; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return blockSize; }
    double getCurrentSampleRate() override { return rate; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return activeOuts; }
    juce::BigInteger getActiveInputChannels() const override { return activeIns; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

    /** Runs one callback of numSamples with the given input channels (may be
        empty) and returns what the callback wrote to the outputs. */
    std::vector<std::vector<float>> pump (int numSamples, const std::vector<std::vector<float>>& inputs = {})
    {
        // One zero-filled buffer per active input channel; the given inputs fill them in order,
        // shorter ones leaving trailing zeros and extra ones ignored. Example: two active inputs,
        // one given vector of 100 samples and numSamples 256 give channel 0 those 100 samples then
        // zeros, and channel 1 all zeros.
        std::vector<std::vector<float>> in ((size_t) activeIns.countNumberOfSetBits(), std::vector<float> ((size_t) numSamples));
        for (size_t c = 0; c < in.size() && c < inputs.size(); ++c)
            std::copy_n (inputs[c].begin(), std::min ((size_t) numSamples, inputs[c].size()), in[c].begin());

        // Outputs start at 99, so a channel the callback never writes shows up in the result
        // instead of passing for silence.
        std::vector<std::vector<float>> out ((size_t) activeOuts.countNumberOfSetBits(), std::vector<float> ((size_t) numSamples, 99.0f));

        std::vector<const float*> inPtrs;
        for (auto& c : in)
            inPtrs.push_back (c.data());
        std::vector<float*> outPtrs;
        for (auto& c : out)
            outPtrs.push_back (c.data());

        // Held for the whole callback; with no callback installed every output comes back as 99.
        const juce::ScopedLock sl (lock);
        if (callback != nullptr)
            callback->audioDeviceIOCallbackWithContext (inPtrs.data(), (int) inPtrs.size(), outPtrs.data(),
                                                        (int) outPtrs.size(), numSamples, {});
        return out;
    }

    // Public so tests can read back which rate and block size the last open chose.
    const juce::Array<double> rates;
    const int ins, outs;
    double rate = 0.0;
    int blockSize = 0;

private:
    static juce::StringArray names (const char* prefix, int n)
    {
        juce::StringArray s;
        for (int i = 0; i < n; ++i)
            s.add (juce::String (prefix) + juce::String (i + 1));
        return s;
    }

    juce::BigInteger activeIns, activeOuts;
    bool opened = false;
    juce::CriticalSection lock;
    juce::AudioIODeviceCallback* callback = nullptr;
};

class FakeAudioDeviceType : public juce::AudioIODeviceType
{
public:
    FakeAudioDeviceType (juce::StringArray inputNamesToList, juce::StringArray outputNamesToList,
                         juce::Array<double> ratesToOffer = { 44100.0, 48000.0 }, int inputChannels = 2)
        : juce::AudioIODeviceType ("Fake"),
          inputNames (std::move (inputNamesToList)), outputNames (std::move (outputNamesToList)),
          rates (std::move (ratesToOffer)), numInputChannels (inputChannels)
    {
    }

    void scanForDevices() override {}
    juce::StringArray getDeviceNames (bool wantInputNames) const override { return wantInputNames ? inputNames : outputNames; }
    int getDefaultDeviceIndex (bool) const override { return 0; }
    int getIndexOfDevice (juce::AudioIODevice* d, bool asInput) const override
    {
        // Looks the device's name up in the list for the asked direction; -1 for a null device or
        // a name not listed.
        return d == nullptr ? -1 : (asInput ? inputNames : outputNames).indexOf (d->getName());
    }
    bool hasSeparateInputsAndOutputs() const override { return true; }

    juce::AudioIODevice* createDevice (const juce::String& outputName, const juce::String& inputName) override
    {
        // A name in failingNames makes creation fail even when the other name is fine. When both
        // names are given only an input device is made; input devices get numInputChannels and no
        // outputs, output devices 2 outputs and no inputs.
        if (failingNames.contains (inputName) || failingNames.contains (outputName))
            return nullptr;
        if (inputName.isNotEmpty())
            return new FakeAudioDevice (inputName, rates, numInputChannels, 0);
        if (outputName.isNotEmpty())
            return new FakeAudioDevice (outputName, rates, 0, 2);
        return nullptr;
    }

    /** Installs a fake type as the only type of a device manager. */
    static auto installer (juce::StringArray ins, juce::StringArray outs, juce::Array<double> rates = { 44100.0, 48000.0 },
                           int inputChannels = 2, juce::StringArray failing = {})
    {
        // Every argument is captured by value, so the returned function can be called later, on
        // any manager.
        return [=] (juce::AudioDeviceManager& manager)
        {
            auto type = std::make_unique<FakeAudioDeviceType> (ins, outs, rates, inputChannels);
            type->failingNames = failing;
            manager.addAudioDeviceType (std::move (type));
            manager.setCurrentAudioDeviceType ("Fake", false);
        };
    }

    juce::StringArray inputNames, outputNames, failingNames;
    juce::Array<double> rates;
    int numInputChannels;
};
