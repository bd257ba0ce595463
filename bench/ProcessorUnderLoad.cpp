/*
 * Drives the plugin processor as a host would, one prepared stereo block at a time, processed in
 * place so that the last output can be measured.
 */
#include "ProcessorUnderLoad.h"

ProcessorUnderLoad::ProcessorUnderLoad (double rate, int size)
    : sampleRate (rate), blockSize (size), noise (rate), block (2, size)
{
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);
}

void ProcessorUnderLoad::set (const juce::String& parameterId, float value)
{
    auto* parameter = processor.valueTreeState.getParameter (parameterId);
    jassert (parameter != nullptr);
    // Plain values are mapped to the parameter's 0 to 1 range before being set.
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

void ProcessorUnderLoad::processBlock()
{
    noise.fill (block);
    processor.processBlock (block, midi);
}

void ProcessorUnderLoad::processSilentBlock()
{
    block.clear();
    processor.processBlock (block, midi);
}

void ProcessorUnderLoad::warmUp (double seconds)
{
    // Rounds up to whole blocks: 1 s at 48 kHz in 256-sample blocks runs 188 of them.
    for (auto frames = (juce::int64) (seconds * sampleRate); frames > 0; frames -= blockSize)
        processBlock();
}

float ProcessorUnderLoad::outputPeak() const
{
    return block.getMagnitude (0, blockSize);
}
