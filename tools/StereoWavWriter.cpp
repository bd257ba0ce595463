#include "StereoWavWriter.h"

#include <stdexcept>

namespace
{
[[noreturn]] void fail (const juce::String& message)
{
    throw std::runtime_error (message.toStdString());
}
} // namespace

StereoWavWriter::StereoWavWriter (const juce::File& targetFile, double sampleRate, RenderOptions::SampleFormat format)
    : target (targetFile), temporary (targetFile, juce::TemporaryFile::useHiddenFile)
{
    if (! target.getParentDirectory().isDirectory())
        fail ("cannot write '" + target.getFullPathName() + "': the folder does not exist");
    if (target.isDirectory())
        fail ("cannot write '" + target.getFullPathName() + "': it is a folder");

    auto stream = std::make_unique<juce::FileOutputStream> (temporary.getFile());
    if (stream->failedToOpen())
        fail ("cannot write into '" + target.getParentDirectory().getFullPathName() + "': "
              + stream->getStatus().getErrorMessage());

    // JUCE writes 32-bit WAV data as IEEE float, so float32 output keeps every bit of the processor's output.
    const auto bits = format == RenderOptions::SampleFormat::float32 ? 32 : 24;
    writer.reset (juce::WavAudioFormat().createWriterFor (stream.get(), sampleRate, 2, bits, {}, 0));
    if (writer == nullptr)
        fail ("cannot write a " + juce::String (bits) + "-bit WAV at " + juce::String (sampleRate) + " Hz");
    stream.release();
}

void StereoWavWriter::write (const juce::AudioBuffer<float>& buffer, int numSamples)
{
    if (! writer->writeFromAudioSampleBuffer (buffer, 0, numSamples))
        fail ("writing '" + target.getFullPathName() + "' failed (is the disk full?)");
}

void StereoWavWriter::commit()
{
    // Deleting the writer completes the header and closes the file.
    writer.reset();
    if (! temporary.overwriteTargetFileWithTemporary())
        fail ("cannot move the finished file to '" + target.getFullPathName() + "'");
}
