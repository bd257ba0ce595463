#pragma once

#include <juce_core/juce_core.h>

// What a WAV (or RF64), AIFF (or AIFF-C) or FLAC file holds, read from its content rather than
// its name. Every chunk or block up to the audio must fit in the file, and the audio is bounded by
// the bytes really there. Reading it takes time in proportion to the file's size at most and
// allocates nothing that its header sizes decide.
struct AudioFileLayout
{
    enum class Container
    {
        wav,
        aiff,
        flac
    };

    enum class Encoding
    {
        signedInteger,
        unsignedInteger, // 8-bit WAV
        floatingPoint
    };

    Container container = Container::wav;
    juce::uint32 numChannels = 0;
    double sampleRate = 0;
    juce::uint32 bitsPerSample = 0;
    Encoding encoding = Encoding::signedInteger;
    bool littleEndian = true;

    // WAV and AIFF: where the first frame starts and how many whole frames the file really holds,
    // however many its header claims. FLAC: the count its STREAMINFO claims, 0 when unknown.
    juce::int64 dataStart = 0;
    juce::int64 numFrames = 0;

    // Throws std::runtime_error whose message says what is wrong ("it has no 'data' chunk") when
    // the stream is not a file of these formats that this program can decode.
    static AudioFileLayout read (juce::InputStream&);
};
