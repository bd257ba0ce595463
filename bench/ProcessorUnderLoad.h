#pragma once

#include "LoopingStereoNoise.h"
#include "PluginProcessor.h"

#include <juce_audio_basics/juce_audio_basics.h>

// A prepared processor fed with looping stereo noise one block at a time, as a host drives it.
class ProcessorUnderLoad
{
public:
    ProcessorUnderLoad (double sampleRate, int blockSize);

    // Plain values, as the processor's parameters take them.
    void set (const juce::String& parameterId, float value);

    void processBlock();
    // A block of exact zeros, as a host sends once the track has stopped playing.
    void processSilentBlock();
    // Runs the given amount of audio, so that delay lines and smoothers are in use when measured.
    void warmUp (double seconds);
    // The largest magnitude in either channel of the last block's output.
    float outputPeak() const;

    SolvanePlateAudioProcessor& plugin() { return processor; }
    double getSampleRate() const { return sampleRate; }
    int getBlockSize() const { return blockSize; }

private:
    double sampleRate;
    int blockSize;
    SolvanePlateAudioProcessor processor;
    LoopingStereoNoise noise;
    juce::AudioBuffer<float> block;
    juce::MidiBuffer midi;
};
