/*
 * Gives tests access to the processor's audio chain by wrapping it in a PlateChainProbe and
 * passing each accessor through. cutFrequency finds the chain's smoothed cutoff for a cut-filter
 * parameter ID.
 */
#pragma once

#include "PlateChainProbe.h"
#include "PluginProcessor.h"

// Access to the processor's audio chain for tests.
class SolvanePlateAudioProcessorProbe
{
public:
    explicit SolvanePlateAudioProcessorProbe (SolvanePlateAudioProcessor& p) : processor (p), chain (p.chain) {}

    PlateParams& engineSettings() { return chain.engineSettings(); }
    SolvanePlateDSP& engine() { return chain.engine(); }
    CutEQ<float, false>& inHiCutFilter() { return chain.inHiCutFilter(); }
    CutEQ<float, true>& inLoCutFilter() { return chain.inLoCutFilter(); }
    CutEQ<float, false>& eqHiCutFilter() { return chain.eqHiCutFilter(); }
    CutEQ<float, true>& eqLoCutFilter() { return chain.eqLoCutFilter(); }
    bool chainIdles() const { return chain.idles(); }

    // The smoothed cutoff of the cut filter that the given parameter drives.
    const juce::SmoothedValue<float>& cutFrequency (const juce::String& parameterId)
    {
        // The array's position is cast straight to PlateChain::CutFilter, so cutParameterIds must
        // keep the order of that enum's values.
        for (int filter = 0; filter < PlateChain::numCutFilters; ++filter)
            if (parameterId == cutParameterIds[filter])
                return processor.chain.cutoff ((PlateChain::CutFilter) filter);
        // An unknown ID trips the assertion in debug builds and falls back to the eqLoCut cutoff,
        // so a reference is still returned.
        jassertfalse;
        return processor.chain.cutoff (PlateChain::eqLoCut);
    }

private:
    static constexpr const char* cutParameterIds[] = { "inHiCut", "inLoCut", "eqHiCut", "eqLoCut" };

    SolvanePlateAudioProcessor& processor;
    PlateChainProbe chain;
};
