#pragma once

#include "PluginProcessor.h"
#include "RenderOptions.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <optional>

// Runs a configured processor over an audio file the way a host plays it back, block by block,
// followed by silence for the reverb tail, and writes the stereo result.
class OfflineRenderer
{
public:
    OfflineRenderer (SolvanePlateAudioProcessor&, int blockSize);

    // Returns the output's peak magnitude. Throws std::runtime_error; the output file is replaced
    // only when the render is complete.
    float render (const juce::File& input, const juce::File& output, RenderOptions::SampleFormat,
                    std::optional<double> tailSeconds);

    // Inputs at least this long show a progress bar when stderr is a terminal.
    static constexpr double progressThresholdSeconds = 5.0;

private:
    std::unique_ptr<juce::AudioFormatReader> openInput (const juce::File& input);

    SolvanePlateAudioProcessor& processor;
    int blockSize;
    juce::AudioFormatManager formats;
};
