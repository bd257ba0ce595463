#pragma once

#include "ParameterTable.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <map>

// The plain values of the parameters that make the sound, by ID: what a user preset and each side
// of the A/B comparison recall. The editor's page and the values the engine takes from the preset
// itself are not among them.
class ParameterSnapshot
{
public:
    static bool holds (const ParameterSpec&);
    static ParameterSnapshot capture (juce::AudioProcessorValueTreeState&);

    // One PARAM element per value, as the saved state writes the parameters.
    void writeInto (juce::XmlElement& parent) const;

    // Reads the PARAM elements of `parent`; IDs no parameter has are left out, and a value that is
    // no finite number fails the whole read, with the reason.
    static juce::Result readFrom (const juce::XmlElement& parent, ParameterSnapshot& snapshot);

    bool operator== (const ParameterSnapshot& other) const { return values == other.values; }
    bool operator!= (const ParameterSnapshot& other) const { return values != other.values; }

    std::map<juce::String, float> values;
};
