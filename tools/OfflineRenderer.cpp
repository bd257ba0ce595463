#include "OfflineRenderer.h"

#include "Interruption.h"
#include "ProgressBar.h"
#include "StereoWavWriter.h"

#include <cmath>
#include <filesystem>
#include <stdexcept>

namespace
{
[[noreturn]] void fail (const juce::String& message)
{
    throw std::runtime_error (message.toStdString());
}

// Two spellings of one file (relative parts, symbolic or hard links) must count as the same file,
// or the render would read a file while replacing it.
bool isSameFile (const juce::File& a, const juce::File& b)
{
    namespace fs = std::filesystem;
    const fs::path pathA (a.getFullPathName().toStdString());
    const fs::path pathB (b.getFullPathName().toStdString());

    std::error_code error;
    if (fs::equivalent (pathA, pathB, error))
        return true;

    const auto canonicalA = fs::weakly_canonical (pathA, error);
    const auto canonicalB = fs::weakly_canonical (pathB, error);
    return ! error && canonicalA == canonicalB;
}

void clearWithoutMarking (juce::AudioBuffer<float>& buffer, int numSamples)
{
    // A host hands over silence as ordinary zeros, not as a buffer flagged clear, and stages may
    // take a shortcut on the flag; the tail is rendered the way a host would feed it.
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        juce::FloatVectorOperations::clear (buffer.getWritePointer (channel), numSamples);
}
} // namespace

OfflineRenderer::OfflineRenderer (SolvanePlateAudioProcessor& p, int size) : processor (p), blockSize (size)
{
    formats.registerBasicFormats();
}

std::unique_ptr<juce::AudioFormatReader> OfflineRenderer::openInput (const juce::File& input)
{
    if (! input.existsAsFile())
        fail ("cannot read '" + input.getFullPathName() + "': "
              + (input.isDirectory() ? "it is a folder" : "no such file"));

    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (input));
    if (reader == nullptr)
        fail ("cannot read '" + input.getFullPathName() + "': not a readable WAV, AIFF or FLAC file");
    if (reader->numChannels < 1 || reader->numChannels > 2)
        fail ("cannot read '" + input.getFullPathName() + "': it has " + juce::String (reader->numChannels)
              + " channels; mono or stereo input is needed");
    if (! (reader->sampleRate > 0))
        fail ("cannot read '" + input.getFullPathName() + "': it has no valid sample rate");
    return reader;
}

float OfflineRenderer::render (const juce::File& input, const juce::File& output,
                              RenderOptions::SampleFormat format, std::optional<double> tailSeconds)
{
    const auto reader = openInput (input);
    if (isSameFile (input, output))
        fail ("the output '" + output.getFullPathName() + "' is the same file as the input");

    const auto sampleRate = reader->sampleRate;
    StereoWavWriter writer (output, sampleRate, format);

    processor.setNonRealtime (true);
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);

    const auto inputFrames = reader->lengthInSamples;
    const auto tailFrames = (juce::int64) std::ceil (tailSeconds.value_or (processor.getTailLengthSeconds()) * sampleRate);
    const auto totalFrames = inputFrames + tailFrames;

    ProgressBar progress (stderr, input.getFileName(),
                          ProgressBar::isTerminal (stderr) && (double) inputFrames >= progressThresholdSeconds * sampleRate);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    float peak = 0.0f;

    for (juce::int64 position = 0; position < totalFrames; position += blockSize)
    {
        if (Interruption::requested())
            fail ("interrupted; '" + output.getFullPathName() + "' was not written");

        const auto numSamples = (int) std::min<juce::int64> (blockSize, totalFrames - position);
        buffer.setSize (2, numSamples, false, false, true);

        // A mono file is read into both channels. Past its end the reader supplies zeros.
        if (position < inputFrames)
        {
            if (! reader->read (&buffer, 0, numSamples, position, true, true))
                fail ("reading '" + input.getFullPathName() + "' failed");
        }
        else
        {
            clearWithoutMarking (buffer, numSamples);
        }

        processor.processBlock (buffer, midi);
        peak = juce::jmax (peak, buffer.getMagnitude (0, numSamples));
        writer.write (buffer, numSamples);
        progress.update ((double) (position + numSamples) / (double) totalFrames);
    }

    writer.commit();
    progress.finish();
    processor.releaseResources();
    return peak;
}
