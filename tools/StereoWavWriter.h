#pragma once

#include "RenderOptions.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

// Writes a stereo WAV into a hidden temporary file beside the target and moves it over the target
// only in commit(), so a failed or interrupted render never leaves a truncated file behind.
class StereoWavWriter
{
public:
    StereoWavWriter (const juce::File& target, double sampleRate, RenderOptions::SampleFormat);

    void write (const juce::AudioBuffer<float>& buffer, int numSamples);
    void commit();

private:
    juce::File target;
    juce::TemporaryFile temporary;
    std::unique_ptr<juce::AudioFormatWriter> writer;

    JUCE_DECLARE_NON_COPYABLE (StereoWavWriter)
};
