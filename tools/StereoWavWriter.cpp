#include "StereoWavWriter.h"

#include "Errors.h"
#include "FileDescriptorStreams.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

StereoWavWriter::StereoWavWriter (const OutputTarget& outputTarget, double sampleRate,
                                  RenderOptions::SampleFormat format)
    : target (outputTarget)
{
    const auto name = target.path.fromLastOccurrenceOf ("/", false, false);
    // Not juce::Random's shared generator, which writers working side by side would race on.
    std::random_device random;
    int descriptor = -1;
    for (int attempt = 0; descriptor < 0; ++attempt)
    {
        // O_EXCL: a name that appeared meanwhile, even as a link planted there, is never written through.
        temporary.path = target.folder + "/." + name + "." + juce::String::toHexString ((int) random()) + ".partial";
        descriptor = open (temporary.path.toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (descriptor < 0 && (errno != EEXIST || attempt == 100))
        {
            const auto reason = describeError (errno);
            temporary.path.clear();
            fail ("cannot write into " + quoted (target.folder) + ": " + reason);
        }
    }

    if (target.exists)
    {
        // The render takes the place of the file it replaces, so it keeps that file's permissions
        // (a private render stays private) and, where the system allows it, its owner and group:
        // only root may give a file away, anyone else only to a group they belong to. The group's
        // permissions are not handed to another group. A file system without Unix permissions
        // (FAT) refuses both, and the render is then written as any new file.
        const auto& replaced = target.identity;
        const auto owner = geteuid() == 0 ? replaced.st_uid : (uid_t) -1;
        const auto groupKept = fchown (descriptor, owner, replaced.st_gid) == 0;
        fchmod (descriptor, replaced.st_mode & (groupKept ? 0777 : 0707));
    }

    auto stream = std::make_unique<CheckedFileOutput> (descriptor, error);
    // JUCE writes 32-bit WAV data as IEEE float, so float32 output keeps every bit of the processor's output.
    const auto bits = format == RenderOptions::SampleFormat::float32 ? 32 : 24;
    writer.reset (juce::WavAudioFormat().createWriterFor (stream.get(), sampleRate, 2, bits, {}, 0));
    if (writer == nullptr)
        fail ("cannot write a " + juce::String (bits) + "-bit WAV at " + juce::String (sampleRate) + " Hz");
    stream.release();
}

void StereoWavWriter::write (const juce::AudioBuffer<float>& buffer, int numSamples)
{
    if (! writer->writeFromAudioSampleBuffer (buffer, 0, numSamples) || error != 0)
        failWriting();
}

void StereoWavWriter::commit()
{
    // Deleting the writer completes the header, then its stream flushes, syncs and closes the file.
    writer.reset();
    if (error != 0)
        failWriting();
    if (std::rename (temporary.path.toRawUTF8(), target.path.toRawUTF8()) != 0)
        fail ("cannot move the finished file to " + quoted (target.named) + ": " + describeError (errno));
    temporary.kept = true;
}

void StereoWavWriter::failWriting() const
{
    fail ("writing " + quoted (target.named) + " failed: " + describeError (error != 0 ? error : EIO));
}

StereoWavWriter::Temporary::~Temporary()
{
    if (path.isNotEmpty() && ! kept)
        unlink (path.toRawUTF8());
}
