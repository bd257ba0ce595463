#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// Counts what a host would see of one parameter: value changes and gesture begins and ends.
class ParameterEventCounter : private juce::AudioProcessorParameter::Listener
{
public:
    explicit ParameterEventCounter (juce::AudioProcessorParameter&);
    ~ParameterEventCounter() override;

    int valueChanges = 0;
    int gestureBegins = 0;
    int gestureEnds = 0;

private:
    void parameterValueChanged (int parameterIndex, float newValue) override;
    void parameterGestureChanged (int parameterIndex, bool gestureIsStarting) override;

    juce::AudioProcessorParameter& parameter;
};
