#pragma once

#include "PluginProcessor.h"

#include <gtest/gtest.h>

#include <map>

// Reads and writes parameters in plain units, as the host's automation lane shows them.
inline float plainValue (SolvanePlateAudioProcessor& processor, const juce::String& id)
{
    return processor.valueTreeState.getRawParameterValue (id)->load();
}

inline void setPlainValue (SolvanePlateAudioProcessor& processor, const juce::String& id, float value)
{
    auto* parameter = processor.valueTreeState.getParameter (id);
    ASSERT_NE (parameter, nullptr) << id;
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

// Every parameter's plain value by its ID.
inline std::map<juce::String, float> allPlainValues (SolvanePlateAudioProcessor& processor)
{
    std::map<juce::String, float> values;
    for (auto* parameter : processor.getParameters())
        if (auto* withId = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            values[withId->getParameterID()] = plainValue (processor, withId->getParameterID());
    return values;
}
