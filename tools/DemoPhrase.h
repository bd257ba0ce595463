#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// A few seconds of dry stereo material that shows off a plate: mallet notes over a soft kick and
// finger snaps, then a sustained chord that stops short so the tail is heard on its own.
class DemoPhrase
{
public:
    static constexpr double sampleRate = 48000.0;
    static constexpr double lengthSeconds = 4.0;

    static juce::AudioBuffer<float> create();
};
