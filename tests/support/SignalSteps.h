#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// The largest difference between neighbouring samples of one channel from `from` up to `to`:
// a click stands out from the steps of the sound around it.
float largestStep (const juce::AudioBuffer<float>& audio, int channel, int from, int to);

// A sine at `hz` and half of full scale on both channels: a held sound whose own steps are small.
juce::AudioBuffer<float> heldTone (double sampleRate, int numSamples, double hz);
