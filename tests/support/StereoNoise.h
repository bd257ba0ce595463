#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// Reproducible stereo white noise, uniform in [-level, level], for tests.
juce::AudioBuffer<float> stereoNoise (int numSamples, float level, unsigned seed = 1);
