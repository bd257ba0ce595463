#pragma once

#include "PluginProcessor.h"
#include "SignalSteps.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <functional>

// Plays `audio` through the processor as a host does, in blocks of `blockSize`, first calling
// `beforeBlock` with each block's first sample; returns what came out.
juce::AudioBuffer<float> playInBlocks (SolvanePlateAudioProcessor&, juce::AudioBuffer<float> audio, int blockSize,
                                       const std::function<void (int start)>& beforeBlock = nullptr);
