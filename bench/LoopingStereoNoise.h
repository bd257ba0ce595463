#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// One second of stereo white noise at about -18 dBFS RMS, a typical send level, handed out block
// by block and looping, so that every plug-in under load hears the same input.
class LoopingStereoNoise
{
public:
    explicit LoopingStereoNoise (double sampleRate);

    // Fills both channels of the block with the next samples.
    void fill (juce::AudioBuffer<float>& block);

private:
    juce::AudioBuffer<float> source;
    int position = 0;
};
