#include "HostedVst3.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <utility>
#include <vector>

// The host's tempo reaches the built VST3 through the process context JUCE's host fills from its
// play head, and times the pre-delay synced to a note.
namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int impulseAt = 4800;

class HostTransport : public juce::AudioPlayHead
{
public:
    explicit HostTransport (double tempo) : bpm (tempo) {}

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo position;
        position.setIsPlaying (true);
        position.setBpm (bpm);
        return position;
    }

private:
    double bpm;
};

// Sets a parameter by its name, as the host lists it, to a value between 0 and 1.
void setByName (juce::AudioPluginInstance& instance, const juce::String& name, float normalised)
{
    for (auto* parameter : instance.getParameters())
        if (parameter->getName (100) == name)
        {
            parameter->setValueNotifyingHost (normalised);
            return;
        }
    ADD_FAILURE() << "no parameter named " << name;
}

// Samples from a left impulse to its first early reflection on the left, the first sample louder
// than a tenth of the direct part's peak once that has died away; -1 if there is none. The late
// sound is off, and the host tells the tempo, if any, with the settings given.
int firstReflection (std::optional<double> tempo, const std::vector<std::pair<const char*, float>>& settings)
{
    auto instance = createHostedVst3 (sampleRate, blockSize);
    if (instance == nullptr)
    {
        ADD_FAILURE() << "cannot load " << SOLVANE_VST3_BUNDLE;
        return -1;
    }
    setByName (*instance, "MIX", 1.0f);
    setByName (*instance, "Late Lvl", 0.0f);
    setByName (*instance, "HiCut", 1.0f);
    setByName (*instance, "LoCut", 0.0f);
    for (const auto& [name, value] : settings)
        setByName (*instance, name, value);
    std::optional<HostTransport> transport;
    if (tempo)
    {
        transport.emplace (*tempo);
        instance->setPlayHead (&*transport);
    }
    instance->prepareToPlay (sampleRate, blockSize);

    juce::AudioBuffer<float> audio (2, impulseAt + (int) (0.5 * sampleRate));
    audio.clear();
    audio.setSample (0, impulseAt, 1.0f);
    juce::MidiBuffer midi;
    for (int start = 0; start + blockSize <= audio.getNumSamples(); start += blockSize)
    {
        juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), 2, start, blockSize);
        instance->processBlock (block, midi);
    }
    instance->releaseResources();

    constexpr int directPart = 32;
    const auto direct = audio.getMagnitude (0, impulseAt, directPart);
    for (int i = impulseAt + directPart; i < audio.getNumSamples(); ++i)
        if (std::abs (audio.getSample (0, i)) > 0.1f * direct)
            return i - impulseAt;
    return -1;
}
} // namespace

// With the pre-delay synced to a 1/8 note, the first reflection comes the note's length at the
// host's tempo later than with no pre-delay at all, 120 BPM while the host tells no tempo; the
// longer times lie beyond PreDelay's own 250 ms.
TEST (Vst3Tempo, TheHostsTempoTimesTheSyncedPreDelay)
{
    constexpr float eighthNote = 8.0f / 14.0f; // item 8 of the 15 note values
    const auto unDelayed = firstReflection (100.0, { { "PreDelay", 0.0f } });
    ASSERT_GT (unDelayed, 0);

    struct Case
    {
        std::optional<double> tempo;
        double expectedMs;
    };
    for (const auto& c : { Case { 100.0, 300.0 }, Case { 75.0, 400.0 }, Case { std::nullopt, 250.0 } })
    {
        SCOPED_TRACE (c.tempo ? juce::String (*c.tempo) + " BPM" : juce::String ("no tempo"));
        const auto synced = firstReflection (c.tempo, { { "PreDelay Sync", 1.0f }, { "PreDelay Note", eighthNote } });
        EXPECT_NEAR (synced - unDelayed, c.expectedMs * sampleRate / 1000.0, 1.0);
    }
}
