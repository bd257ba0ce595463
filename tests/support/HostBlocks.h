#pragma once

#include "PluginProcessor.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <functional>

// Plays `audio` through the processor as a host does, in blocks of `blockSize`, first calling
// `beforeBlock` with each block's first sample; returns what came out.
juce::AudioBuffer<float> playInBlocks (SolvanePlateAudioProcessor&, juce::AudioBuffer<float> audio, int blockSize,
                                       const std::function<void (int start)>& beforeBlock = nullptr);

// The largest difference between neighbouring samples of one channel from `from` up to `to`:
// a click stands out from the steps of the sound around it.
float largestStep (const juce::AudioBuffer<float>& audio, int channel, int from, int to);

// A sine at `hz` and half of full scale on both channels: a held sound whose own steps are small.
juce::AudioBuffer<float> heldTone (double sampleRate, int numSamples, double hz);
