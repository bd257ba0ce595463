/*
 * Splits the buffer into consecutive blocks of at most blockSize samples that point into its own
 * channel memory, so each processBlock call works in place; the last block takes the remainder.
 */
#include "HostBlocks.h"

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
