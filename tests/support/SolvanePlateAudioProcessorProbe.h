#pragma once

#include "PluginProcessor.h"

// Access to the processor's audio members for tests.
class SolvanePlateAudioProcessorProbe
{
public:
    explicit SolvanePlateAudioProcessorProbe (SolvanePlateAudioProcessor& p) : processor (p) {}

    PlateParams& engineSettings() { return processor.engine.settings; }
    const PlateParams& settingsSnapshot() const { return processor.settingsSnapshot; }
    SolvanePlateDSP& engine() { return processor.engine; }
    CutEQ<float, false>& inHiCutFilter() { return processor.inHiCutFilter; }
    CutEQ<float, true>& inLoCutFilter() { return processor.inLoCutFilter; }
    CutEQ<float, false>& eqHiCutFilter() { return processor.eqHiCutFilter; }
    CutEQ<float, true>& eqLoCutFilter() { return processor.eqLoCutFilter; }

    // The smoothed cutoff of the cut filter that the given parameter drives.
    juce::SmoothedValue<float>& cutFrequency (const juce::String& parameterId)
    {
        if (parameterId == "inHiCut") return processor.inHiCutFilter.frequency;
        if (parameterId == "inLoCut") return processor.inLoCutFilter.frequency;
        if (parameterId == "eqHiCut") return processor.eqHiCutFilter.frequency;
        jassert (parameterId == "eqLoCut");
        return processor.eqLoCutFilter.frequency;
    }

private:
    SolvanePlateAudioProcessor& processor;
};
