#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cstdint>

// Factory presets as the audio thread learns of them. A preset's values go through the parameters,
// as a host would set them, and its own engine settings follow "verbAlgo"; what the chain needs
// besides is a count of the loads, which silences the tails even when the same preset is loaded
// again.
class PresetHandOver
{
public:
    // Writes the 18 parameter values of factory preset `index` through the parameters and counts
    // the load.
    void loadPreset (int index, juce::AudioProcessorValueTreeState& parameters);

    // Counts a load of values put in place some other way: a restored state, a user preset, the
    // other side of the comparison. The engine takes the preset's own settings that "verbAlgo"
    // then holds, and the tails are silenced.
    void soundReplaced();

    // How many presets have been loaded or restored; any thread may ask.
    std::int32_t loads() const { return presetLoads.load(); }

private:
    std::atomic<std::int32_t> presetLoads { 0 };
};
