#pragma once

#include "PlateChainProbe.h"
#include "PluginProcessor.h"

// Access to the processor's audio chain for tests.
class SolvanePlateAudioProcessorProbe
{
public:
    explicit SolvanePlateAudioProcessorProbe (SolvanePlateAudioProcessor& p) : processor (p), chain (p.chain) {}

    PlateParams& engineSettings() { return chain.engineSettings(); }
    const PlateParams& settingsSnapshot() const { return chain.settingsSnapshot(); }
    SolvanePlateDSP& engine() { return chain.engine(); }
    CutEQ<float, false>& inHiCutFilter() { return chain.inHiCutFilter(); }
    CutEQ<float, true>& inLoCutFilter() { return chain.inLoCutFilter(); }
    CutEQ<float, false>& eqHiCutFilter() { return chain.eqHiCutFilter(); }
    CutEQ<float, true>& eqLoCutFilter() { return chain.eqLoCutFilter(); }

    // The smoothed cutoff of the cut filter that the given parameter drives.
    const juce::SmoothedValue<float>& cutFrequency (const juce::String& parameterId)
    {
        for (int filter = 0; filter < PlateChain::numCutFilters; ++filter)
            if (parameterId == PresetHandOver::cutParameterId ((PlateChain::CutFilter) filter))
                return processor.chain.cutoff ((PlateChain::CutFilter) filter);
        jassertfalse;
        return processor.chain.cutoff (PlateChain::eqLoCut);
    }

private:
    SolvanePlateAudioProcessor& processor;
    PlateChainProbe chain;
};
