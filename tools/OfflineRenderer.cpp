#include "OfflineRenderer.h"

#include "Errors.h"
#include "InputFile.h"
#include "Interruption.h"
#include "OutputTarget.h"
#include "ProgressBar.h"
#include "StereoWavWriter.h"

#include <cmath>

namespace
{
void clearWithoutMarking (juce::AudioBuffer<float>& buffer, int numSamples)
{
    // A host hands over silence as ordinary zeros, not as a buffer flagged clear, and stages may
    // take a shortcut on the flag; the tail is rendered the way a host would feed it.
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        juce::FloatVectorOperations::clear (buffer.getWritePointer (channel), numSamples);
}
} // namespace

OfflineRenderer::OfflineRenderer (SolvanePlateAudioProcessor& p, int size, double tempoBpm)
    : processor (p), blockSize (size), playHead (tempoBpm)
{
    processor.setPlayHead (&playHead);
}

OfflineRenderer::~OfflineRenderer()
{
    processor.setPlayHead (nullptr);
}

// A freshly prepared processor glides to its settings over its first seconds; a host's track has
// long passed them when the music starts. Running it on silence first makes a render sound
// settled from its first sample.
void OfflineRenderer::settle (double sampleRate, const juce::String& outputPath)
{
    const auto settlingFrames = (juce::int64) std::ceil (SolvanePlateDSP::settlingSeconds * sampleRate);
    juce::AudioBuffer<float> silence (2, blockSize);
    juce::MidiBuffer midi;

    for (juce::int64 position = 0; position < settlingFrames; position += blockSize)
    {
        if (Interruption::requested())
            fail ("interrupted; " + quoted (outputPath) + " was not written");

        clearWithoutMarking (silence, blockSize);
        processor.processBlock (silence, midi);
    }
}

float OfflineRenderer::render (const juce::String& inputPath, const juce::String& outputPath,
                               RenderOptions::SampleFormat format, std::optional<double> tailSeconds,
                               const Progress& tell)
{
    const InputFile input (inputPath);
    auto& reader = input.reader();

    // The same file under another name or through a link would be read while it is replaced.
    const auto target = OutputTarget::resolve (outputPath);
    if (target.exists && input.isSameFileAs (target.identity))
        fail ("the output " + quoted (outputPath) + " is the same file as the input");

    const auto sampleRate = reader.sampleRate;
    StereoWavWriter writer (target, sampleRate, format);

    processor.setNonRealtime (true);
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);
    settle (sampleRate, outputPath);

    const auto inputFrames = reader.lengthInSamples;
    const auto tailFrames =
        (juce::int64) std::ceil (tailSeconds.value_or (processor.getTailLengthSeconds()) * sampleRate);
    const auto totalFrames = inputFrames + tailFrames;

    ProgressBar progress (stderr, juce::File (inputPath).getFileName(),
                          tell == nullptr && ProgressBar::isTerminal (stderr)
                              && (double) inputFrames >= progressThresholdSeconds * sampleRate);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    float peak = 0.0f;

    for (juce::int64 position = 0;; position += blockSize)
    {
        // Checked once more after the last block too: a signal then still means no output.
        if (Interruption::requested())
            fail ("interrupted; " + quoted (outputPath) + " was not written");
        if (position >= totalFrames)
            break;

        const auto numSamples = (int) std::min<juce::int64> (blockSize, totalFrames - position);
        buffer.setSize (2, numSamples, false, false, true);

        // A mono file is read into both channels. Past its end the reader supplies zeros.
        if (position < inputFrames)
        {
            if (! reader.read (&buffer, 0, numSamples, position, true, true))
                fail ("reading " + quoted (inputPath) + " failed");
        }
        else
        {
            clearWithoutMarking (buffer, numSamples);
        }

        processor.processBlock (buffer, midi);
        peak = juce::jmax (peak, buffer.getMagnitude (0, numSamples));
        writer.write (buffer, numSamples);
        const auto done = (double) (position + numSamples) / (double) totalFrames;
        progress.update (done);
        if (tell != nullptr)
            tell (done);
    }

    writer.commit();
    progress.finish();
    processor.releaseResources();
    return peak;
}
