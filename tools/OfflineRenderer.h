#pragma once

#include "PluginProcessor.h"
#include "RenderOptions.h"
#include "SteadyTempoPlayHead.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <optional>

// Runs a configured processor over an audio file the way a host plays it back, block by block at
// a steady tempo, followed by silence for the reverb tail, and writes the stereo result.
class OfflineRenderer
{
public:
    OfflineRenderer (SolvanePlateAudioProcessor&, int blockSize, double tempoBpm);
    // The processor is left without a play head, as it was found.
    ~OfflineRenderer();

    // Told after each block how much of the render is done, from 0 to 1.
    using Progress = std::function<void (double fraction)>;

    // Takes absolute paths and returns the output's peak magnitude. Throws std::runtime_error;
    // the output file is replaced only when the render is complete. Without a Progress to tell,
    // it shows its own progress bar.
    float render (const juce::String& input, const juce::String& output, RenderOptions::SampleFormat,
                  std::optional<double> tailSeconds, const Progress& = {});

    // Inputs at least this long show the progress bar when stderr is a terminal.
    static constexpr double progressThresholdSeconds = 5.0;

private:
    void settle (double sampleRate, const juce::String& outputPath);

    SolvanePlateAudioProcessor& processor;
    int blockSize;
    SteadyTempoPlayHead playHead;
};
