#include "ParameterAccess.h"
#include "SolvanePlateAudioProcessorProbe.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
// What a host's play head may tell: nothing at all, a position without a tempo, or a tempo, which
// a broken host may give as zero or worse.
class ScriptedPlayHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        if (! hasPosition)
            return {};
        PositionInfo position;
        position.setBpm (bpm);
        return position;
    }

    bool hasPosition = false;
    juce::Optional<double> bpm;
};
} // namespace

// The processor reads the tempo from the play head every block, and while the host tells none, or
// none that is a tempo, the last one it told holds: 120 BPM before any, and through a new prepare.
// Heard as the engine's pre-delay of a quarter note.
TEST (HostTempo, ThePreDelayFollowsTheLastTempoTheHostTold)
{
    constexpr auto nan = std::numeric_limits<double>::quiet_NaN();
    constexpr auto infinity = std::numeric_limits<double>::infinity();
    enum class Told
    {
        noPlayHead,
        noPosition,
        noTempo,
        tempo,
    };
    struct Step
    {
        const char* what;
        Told told;
        double bpm;
        float expectedMs;
        bool preparedAgain = false;
    };
    const Step steps[] = {
        { "no play head", Told::noPlayHead, 0, 500 },
        { "a play head without a position", Told::noPosition, 0, 500 },
        { "a position without a tempo", Told::noTempo, 0, 500 },
        { "100 BPM", Told::tempo, 100, 600 },
        { "no position", Told::noPosition, 0, 600 },
        { "no tempo", Told::noTempo, 0, 600 },
        { "0 BPM", Told::tempo, 0, 600 },
        { "-90 BPM", Told::tempo, -90, 600 },
        { "NaN", Told::tempo, nan, 600 },
        { "infinity", Told::tempo, infinity, 600 },
        { "150 BPM", Told::tempo, 150, 400 },
        { "the play head removed", Told::noPlayHead, 0, 400 },
        { "prepared again without a play head", Told::noPlayHead, 0, 400, true },
        { "33.3 BPM", Told::tempo, 33.3, 1801.8f },
    };

    SolvanePlateAudioProcessor processor;
    setPlainValue (processor, "preDelay", 40.0f);
    setPlainValue (processor, "preDelaySync", 1.0f);
    setPlainValue (processor, "preDelayNote", 11.0f); // 1/4
    processor.prepareToPlay (48000.0, 512);
    SolvanePlateAudioProcessorProbe probe (processor);

    ScriptedPlayHead playHead;
    juce::AudioBuffer<float> block (2, 512);
    juce::MidiBuffer midi;
    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.what);
        if (step.preparedAgain)
            processor.prepareToPlay (44100.0, 256);
        processor.setPlayHead (step.told == Told::noPlayHead ? nullptr : &playHead);
        playHead.hasPosition = step.told == Told::noTempo || step.told == Told::tempo;
        playHead.bpm = step.told == Told::tempo ? juce::Optional<double> (step.bpm) : juce::Optional<double>();

        block.clear();
        processor.processBlock (block, midi);
        EXPECT_NEAR (probe.engineSettings().preDelay, step.expectedMs, 0.01f);
    }
}
