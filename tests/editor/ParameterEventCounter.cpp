/*
 * Registers as a listener on construction and unregisters in the destructor, so it must not
 * outlive the parameter it watches. Each callback only bumps a counter.
 */
#include "ParameterEventCounter.h"

ParameterEventCounter::ParameterEventCounter (juce::AudioProcessorParameter& parameterToWatch)
    : parameter (parameterToWatch)
{
    parameter.addListener (this);
}

ParameterEventCounter::~ParameterEventCounter()
{
    parameter.removeListener (this);
}

void ParameterEventCounter::parameterValueChanged (int, float)
{
    ++valueChanges;
}

void ParameterEventCounter::parameterGestureChanged (int, bool gestureIsStarting)
{
    // One counter is chosen by the flag: a begin or an end.
    ++(gestureIsStarting ? gestureBegins : gestureEnds);
}
