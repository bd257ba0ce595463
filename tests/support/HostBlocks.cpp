#include "HostBlocks.h"

#include <cmath>

juce::AudioBuffer<float> playInBlocks (SolvanePlateAudioProcessor& processor, juce::AudioBuffer<float> audio,
                                       int blockSize, const std::function<void (int start)>& beforeBlock)
{
    juce::MidiBuffer midi;
    for (int start = 0; start < audio.getNumSamples(); start += blockSize)
    {
        if (beforeBlock)
            beforeBlock (start);
        juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), audio.getNumChannels(), start,
                                        juce::jmin (blockSize, audio.getNumSamples() - start));
        processor.processBlock (block, midi);
    }
    return audio;
}

float largestStep (const juce::AudioBuffer<float>& audio, int channel, int from, int to)
{
    float largest = 0.0f;
    for (int i = from + 1; i < to; ++i)
        largest = juce::jmax (largest, std::abs (audio.getSample (channel, i) - audio.getSample (channel, i - 1)));
    return largest;
}

juce::AudioBuffer<float> heldTone (double sampleRate, int numSamples, double hz)
{
    juce::AudioBuffer<float> audio (2, numSamples);
    for (int i = 0; i < numSamples; ++i)
        for (int channel = 0; channel < 2; ++channel)
            audio.setSample (channel, i,
                             0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * hz * i / sampleRate));
    return audio;
}
