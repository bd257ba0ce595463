/*
 * Implements HostedPlate for both formats: VST3 through JUCE's hosting of the bundle, LV2 through
 * HostedLv2. `load` builds the chosen format and returns null when the instance did not load.
 * `play` slices a buffer into in-place blocks and hands each to the format's `process`. A VST3
 * instance reads tempo from a play head object when it asks for a position, while LV2 receives
 * parameters and tempo as events queued for its next `run`.
 */
#include "HostedPlate.h"

#include "HostedLv2.h"
#include "HostedVst3.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
// VST3 hosts find parameters by the names the plug-in gives them; these are the ones tests set.
const std::map<std::string, juce::String> vst3Names {
    { "preDelay", "PreDelay" },
    { "eqHiCut", "HiCut" },
    { "eqLoCut", "LoCut" },
    { "lateLvl", "Late Lvl" },
    { "mix", "MIX" },
    { "freeze", "Freeze" },
    { "preDelaySync", "PreDelay Sync" },
    { "preDelayNote", "PreDelay Note" },
    { "gateOn", "Gate" },
    { "gateThreshold", "Gate Threshold" },
    { "gateHold", "Gate Hold" },
    { "gateRelease", "Gate Release" },
};

// A transport that rolls at the tempo last told, and tells none before that.
class RollingTransport : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        // Until a tempo is told, bpm stays 0 and no position is given at all.
        if (bpm <= 0.0)
            return {};
        PositionInfo position;
        position.setIsPlaying (true);
        position.setBpm (bpm);
        return position;
    }

    double bpm = 0.0;
};

class Vst3Plate : public HostedPlate
{
public:
    Vst3Plate (double sampleRate, int maxBlockSize) : instance (createHostedVst3 (sampleRate, maxBlockSize))
    {
        // Instance stays null when the bundle holds no single plug-in; isLoaded then reports false
        // and `load` discards this object.
        if (instance == nullptr)
            return;
        instance->setPlayHead (&transport);
        instance->prepareToPlay (sampleRate, maxBlockSize);
    }

    ~Vst3Plate() override
    {
        if (instance != nullptr)
            instance->releaseResources();
    }

    bool isLoaded() const { return instance != nullptr; }

    // The host turns a value in the parameter's units into its own 0 to 1 through the plug-in's
    // text conversion, as when a user types it.
    void set (const std::string& id, float plainValue) override
    {
        // `at` throws for an ID that is not in vst3Names.
        const auto& name = vst3Names.at (id);
        for (auto* parameter : instance->getParameters())
            if (parameter->getName (100) == name)
            {
                // The plain value goes in as text. For example, set("mix", 35) passes "35", and
                // the plug-in's own text parser turns that into the normalised value.
                parameter->setValueNotifyingHost (parameter->getValueForText (juce::String (plainValue)));
                return;
            }
        ADD_FAILURE() << "no parameter named " << name;
    }

    void loadProgram (int index) override { instance->setCurrentProgram (index); }
    // Read only when the instance asks the play head for a position.
    void tellTempo (double bpm) override { transport.bpm = bpm; }
    void process (juce::AudioBuffer<float>& block) override { instance->processBlock (block, midi); }

private:
    RollingTransport transport;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    juce::MidiBuffer midi;
};

class Lv2Plate : public HostedPlate
{
public:
    Lv2Plate (double sampleRate, int maxBlockSize) : plugin (sampleRate, maxBlockSize) {}

    bool isLoaded() const { return plugin.isLoaded(); }

    void set (const std::string& id, float plainValue) override
    {
        // The parameter's URID is the plug-in URI, a colon and the ID. The value goes unnormalised
        // into a patch:Set that is sent with the next block.
        plugin.setParameter (plugin.map (std::string (SOLVANE_LV2_URI) + ":" + id), plainValue);
    }

    void loadProgram (int index) override { plugin.restoreProgram (index); }
    void tellTempo (double bpm) override { plugin.tellTransport ((float) bpm); }

    void process (juce::AudioBuffer<float>& block) override
    {
        const auto numSamples = block.getNumSamples();
        // numSamples must not exceed the maxBlockSize that the port buffers were sized for.
        for (int channel = 0; channel < HostedLv2::numChannels; ++channel)
            std::copy_n (block.getReadPointer (channel), numSamples, plugin.input (channel).data());
        // Also sends the events queued since the last block and starts a new queue.
        plugin.run ((uint32_t) numSamples);
        for (int channel = 0; channel < HostedLv2::numChannels; ++channel)
            std::copy_n (plugin.output (channel).data(), numSamples, block.getWritePointer (channel));
    }

private:
    HostedLv2 plugin;
};

template <typename Plate>
std::unique_ptr<HostedPlate> loaded (std::unique_ptr<Plate> plate)
{
    if (! plate->isLoaded())
        return {};
    // Converts unique_ptr<Plate> to unique_ptr<HostedPlate>.
    return plate;
}
} // namespace

std::unique_ptr<HostedPlate> HostedPlate::load (Format format, double sampleRate, int maxBlockSize)
{
    if (format == Format::vst3)
        return loaded (std::make_unique<Vst3Plate> (sampleRate, maxBlockSize));
    return loaded (std::make_unique<Lv2Plate> (sampleRate, maxBlockSize));
}

juce::AudioBuffer<float> HostedPlate::play (juce::AudioBuffer<float> audio, int blockSize,
                                            const std::function<void (int start)>& beforeBlock)
{
    // For example, 1000 samples in blocks of 256 start at 0, 256, 512 and 768, and the last block
    // holds 232 samples.
    for (int start = 0; start < audio.getNumSamples(); start += blockSize)
    {
        if (beforeBlock)
            beforeBlock (start);
        // This buffer refers to audio's channel memory at offset `start` without copying, so
        // processing writes straight into `audio`. Because `audio` is taken by value, the caller's
        // buffer is left as it was.
        juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), audio.getNumChannels(), start,
                                        juce::jmin (blockSize, audio.getNumSamples() - start));
        process (block);
    }
    return audio;
}

const char* nameOf (HostedPlate::Format format)
{
    // Any format other than vst3 is named LV2.
    return format == HostedPlate::Format::vst3 ? "VST3" : "LV2";
}
