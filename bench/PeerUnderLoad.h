#pragma once

#include "LoopingStereoNoise.h"
#include "PeerPlate.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>

// The peer fed with the same looping stereo noise as ProcessorUnderLoad, one block at a time.
class PeerUnderLoad
{
public:
    // Throws std::runtime_error, as PeerPlate does, when the peer cannot be loaded.
    PeerUnderLoad (double sampleRate, int blockSize);

    void processBlock();
    // A block of exact zeros, as a host sends once the track has stopped playing.
    void processSilentBlock();
    void warmUp (double seconds);
    // The largest magnitude in either channel of the last block's output.
    float outputPeak() const;

private:
    double sampleRate;
    int blockSize;
    std::unique_ptr<PeerPlate> peer;
    LoopingStereoNoise noise;
    float* inputs[2];
    juce::AudioBuffer<float> input;
};
