/*
 * A juce::AudioFormatReader over the raw sample bytes of a WAV or AIFF file, driven entirely by an
 * AudioFileLayout. The constructor copies rate, bit depth, length, channel count and float flag
 * from the layout into the base class fields. readSamples seeks to dataStart plus the frame offset
 * and converts fixed-size chunks with convert, which picks a JUCE ReadHelper from the bit depth,
 * encoding and byte order. Requests past lengthInSamples are zeroed, bytes the file no longer
 * holds read as zeros, and readSamples always returns true.
 */
#include "PcmFileReader.h"

// Samples fill whole bytes: stereo at 24 bits gives 2 × 24 / 8 = 6 bytes per frame.
PcmFileReader::PcmFileReader (juce::InputStream* source, const AudioFileLayout& fileLayout)
    : AudioFormatReader (source, fileLayout.container == AudioFileLayout::Container::wav ? "WAV file" : "AIFF file"),
      layout (fileLayout),
      bytesPerFrame ((int) (fileLayout.numChannels * fileLayout.bitsPerSample / 8))
{
    sampleRate = layout.sampleRate;
    bitsPerSample = layout.bitsPerSample;
    lengthInSamples = layout.numFrames;
    numChannels = layout.numChannels;
    usesFloatingPointData = layout.encoding == AudioFileLayout::Encoding::floatingPoint;
}

bool PcmFileReader::readSamples (int* const* destSamples, int numDestChannels, int startOffsetInDestBuffer,
                                 juce::int64 startSampleInFile, int numSamples)
{
    // The base helper zeroes the part of the request past lengthInSamples and shrinks numSamples,
    // taken by reference, to what lies within it.
    clearSamplesBeyondAvailableLength (destSamples, numDestChannels, startOffsetInDestBuffer, startSampleInFile,
                                       numSamples, lengthInSamples);
    if (numSamples <= 0)
        return true;

    // The offset is computed in int64, so positions beyond 2 GB still fit.
    input->setPosition (layout.dataStart + startSampleInFile * bytesPerFrame);

    // 5760 bytes hold 960 stereo 24-bit frames, or 720 stereo 32-bit frames, with no partial frame
    // left over.
    constexpr int bufferBytes = 480 * 3 * 4; // a multiple of every frame size of one or two channels
    char buffer[bufferBytes];
    while (numSamples > 0)
    {
        // Stereo 24-bit gives 5760 / 6 = 960 frames per pass, so a 2000-frame request reads 960,
        // 960 and then 80.
        const auto numFrames = std::min (bufferBytes / bytesPerFrame, numSamples);
        const auto wanted = numFrames * bytesPerFrame;
        // read may return fewer bytes than asked, or -1; max makes a failed read count as zero
        // bytes.
        const auto got = std::max (0, input->read (buffer, wanted));
        // A file cut short after it was opened reads as silence from there on.
        std::fill (buffer + got, buffer + wanted, 0);

        // The layout's byte order chooses the template instance once per chunk, not once per
        // sample.
        if (layout.littleEndian)
            convert<juce::AudioData::LittleEndian> (buffer, destSamples, numDestChannels, startOffsetInDestBuffer,
                                                    numFrames);
        else
            convert<juce::AudioData::BigEndian> (buffer, destSamples, numDestChannels, startOffsetInDestBuffer,
                                                 numFrames);

        startOffsetInDestBuffer += numFrames;
        numSamples -= numFrames;
    }
    return true;
}

template <typename Endianness>
void PcmFileReader::convert (const void* source, int* const* dest, int numDest, int offset, int numFrames) const
{
    using Data = juce::AudioData;
    const auto channels = (int) numChannels;
    switch (bitsPerSample)
    {
        case 8:
            // 8-bit samples are read as signed or unsigned according to the layout's encoding.
            if (layout.encoding == AudioFileLayout::Encoding::unsignedInteger)
                ReadHelper<Data::Int32, Data::UInt8, Endianness>::read (dest, offset, numDest, source, channels,
                                                                        numFrames);
            else
                ReadHelper<Data::Int32, Data::Int8, Endianness>::read (dest, offset, numDest, source, channels,
                                                                       numFrames);
            break;
        case 16:
            ReadHelper<Data::Int32, Data::Int16, Endianness>::read (dest, offset, numDest, source, channels, numFrames);
            break;
        case 24:
            ReadHelper<Data::Int32, Data::Int24, Endianness>::read (dest, offset, numDest, source, channels, numFrames);
            break;
        case 32:
            // Float data is written as floats into the int arrays, which JUCE reads back as floats
            // because usesFloatingPointData is set.
            if (usesFloatingPointData)
                ReadHelper<Data::Float32, Data::Float32, Endianness>::read (dest, offset, numDest, source, channels,
                                                                            numFrames);
            else
                ReadHelper<Data::Int32, Data::Int32, Endianness>::read (dest, offset, numDest, source, channels,
                                                                        numFrames);
            break;
        // Any other depth converts nothing, and only a debug build asserts.
        default: jassertfalse; break;
    }
}
