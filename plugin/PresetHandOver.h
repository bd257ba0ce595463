#pragma once

#include "dsp/PlateChain.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>

// Factory presets and everything other threads hand to the audio thread: a preset's own engine
// settings, the request to silence the tails, and the cut filters' targets. Until the audio thread
// first runs, changes are applied at once; from then on they travel through atomics and are
// applied at the start of the next block, before the engine reads its settings.
class PresetHandOver
{
public:
    using CutFilter = PlateChain::CutFilter;
    static constexpr int numCutFilters = PlateChain::numCutFilters;

    // The cut filter's parameter ID.
    static const char* cutParameterId (CutFilter);

    explicit PresetHandOver (PlateChain& chain);

    // Writes the 18 parameter values of factory preset `index` through the parameters, as a host
    // would, and hands over its engine settings, its cuts and the silencing of the tails.
    void loadPreset (int index, juce::AudioProcessorValueTreeState& parameters);

    // A restored state keeps its stored parameter values; the engine takes the stored preset's own
    // settings, and the tails are silenced.
    void takeEngineSettingsOf (int presetIndex);

    void setCutTarget (CutFilter, float frequency);

    // From prepareToPlay: every cut starts gliding to its target, and from now on changes wait for
    // the audio thread.
    void prepare (const juce::AudioProcessorValueTreeState& parameters);

    // At the start of every block, on the audio thread.
    void applyPending();

private:
    void requestTailClear();
    void postEngineSettings (int presetIndex);
    void applyEngineSettings (int presetIndex, int loads);

    PlateChain& chain;

    std::atomic<bool> audioThreadMayRun { false };
    std::array<std::atomic<float>, numCutFilters> cutTargets;
    std::atomic<int> pendingPreset { 0 };
    std::atomic<int> pendingPresetLoads { 0 };
    std::atomic<bool> tailClearRequested { false };
};
