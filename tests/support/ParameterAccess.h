#pragma once

#include "PluginProcessor.h"

#include <gtest/gtest.h>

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
