/*
 * Opens an input audio file for rendering and refuses anything unsuitable. The path is checked
 * with stat to be a regular file, opened without blocking, checked again on the descriptor, and
 * that descriptor's identity is kept for isSameFileAs. The layout is then read from the content
 * and must have one or two channels and a rate within the class's limits. A PcmFileReader is built
 * for WAV and AIFF. A FLAC file instead gets JUCE's reader, with its length capped at the frames
 * that decoding really finds. A std::runtime_error raised in the try block is thrown again,
 * prefixed with "cannot read" and the quoted path.
 */
#include "InputFile.h"

#include "AudioFileLayout.h"
#include "Errors.h"
#include "FileDescriptorStreams.h"
#include "FlacLength.h"
#include "PcmFileReader.h"

#include <cerrno>
#include <cmath>
#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>

namespace
{
juce::String formatRate (double rate)
{
    // Whole rates print without a fraction, so 44100.0 gives "44100". The 1e15 bound keeps the
    // cast to int64 in range. Larger values, and fractions such as 22050.5, use juce::String's
    // double form.
    if (rate == std::floor (rate) && std::abs (rate) < 1e15)
        return juce::String ((juce::int64) rate);
    return juce::String (rate);
}

// NaN and infinity both fail the constructor's range test, and this text names them in words in
// that message.
juce::String describeRate (double rate)
{
    if (std::isnan (rate))
        return "not a number";
    if (std::isinf (rate))
        return "infinite";
    return formatRate (rate) + " Hz";
}

std::unique_ptr<juce::AudioFormatReader> createReader (std::unique_ptr<juce::InputStream> stream,
                                                       const AudioFileLayout& layout)
{
    // Every container other than FLAC goes to PcmFileReader, which takes over the released stream
    // as a juce::AudioFormatReader does.
    if (layout.container != AudioFileLayout::Container::flac)
        return std::make_unique<PcmFileReader> (stream.release(), layout);

    // countFlacFrames decodes to the end and leaves the stream there, so the stream is rewound
    // before JUCE's reader parses the header.
    const auto framesHeld = countFlacFrames (*stream);
    stream->setPosition (0);
    std::unique_ptr<juce::AudioFormatReader> reader (juce::FlacAudioFormat().createReaderFor (stream.release(), true));
    if (reader == nullptr)
        fail ("libFLAC could not decode it");
    // The length is the smaller of the layout's frame count and the decoded count, or the decoded
    // count when the layout gives 0. For example, a layout of 480000 with 441000 decoded frames
    // gives 441000.
    reader->lengthInSamples = layout.numFrames > 0 ? std::min (layout.numFrames, framesHeld) : framesHeld;
    return reader;
}
} // namespace

InputFile::InputFile (const juce::String& path)
{
    const auto cannotRead = "cannot read " + quoted (path) + ": ";

    // A FIFO or a device would block in open() or never end, so the kind of file is checked first
    // and checked again on the descriptor, in case the path was replaced in between.
    struct stat info = {};
    if (stat (path.toRawUTF8(), &info) != 0)
        fail (cannotRead + (errno == ENOENT ? juce::String ("no such file") : describeError (errno)));
    if (! S_ISREG (info.st_mode))
        fail (cannotRead + describeFileKind (info.st_mode));

    // O_NONBLOCK keeps open() from waiting if the path became a FIFO after stat. O_CLOEXEC keeps
    // the descriptor out of any child process.
    const auto descriptor = open (path.toRawUTF8(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0)
        fail (cannotRead + describeError (errno));
    auto stream = std::make_unique<FileDescriptorInput> (descriptor);
    // identity comes from the opened descriptor rather than the path, so isSameFileAs compares the
    // file actually being read.
    if (fstat (descriptor, &identity) != 0)
        fail (cannotRead + describeError (errno));
    if (! S_ISREG (identity.st_mode))
        fail (cannotRead + describeFileKind (identity.st_mode));

    try
    {
        const auto layout = AudioFileLayout::read (*stream);
        // Channels and rate are checked before createReader, so a refused FLAC file is never
        // decoded in full.
        if (layout.numChannels < 1 || layout.numChannels > 2)
            fail ("it has " + juce::String (layout.numChannels) + " channels; mono or stereo input is needed");
        // The negated range form also refuses NaN, which fails every comparison.
        if (! (layout.sampleRate >= minSampleRate && layout.sampleRate <= maxSampleRate))
            fail ("its sample rate is " + describeRate (layout.sampleRate) + "; rates from "
                  + formatRate (minSampleRate) + " to " + formatRate (maxSampleRate) + " Hz can be rendered");
        formatReader = createReader (std::move (stream), layout);
    }
    catch (const std::runtime_error& reason)
    {
        fail (cannotRead + juce::String::fromUTF8 (reason.what()));
    }
}

// Device and inode together identify a file whatever path, hard link or symbolic link reaches it.
bool InputFile::isSameFileAs (const struct stat& other) const
{
    return identity.st_dev == other.st_dev && identity.st_ino == other.st_ino;
}
