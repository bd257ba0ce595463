#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// What an offline render tells the plug-in of the host's transport: one tempo all along.
class SteadyTempoPlayHead : public juce::AudioPlayHead
{
public:
    explicit SteadyTempoPlayHead (double bpm);

    juce::Optional<PositionInfo> getPosition() const override;

private:
    double bpm;
};
