#pragma once

#include "AudioFileLayout.h"

#include <juce_audio_formats/juce_audio_formats.h>

// Reads the samples of a WAV or AIFF file at the place and for the length that AudioFileLayout
// found, converting them exactly as JUCE's own WAV and AIFF readers do. JUCE's readers are not
// used for these files because they trust every size in the header.
class PcmFileReader final : public juce::AudioFormatReader
{
public:
    PcmFileReader (juce::InputStream* source, const AudioFileLayout&);

    bool readSamples (int* const* destSamples, int numDestChannels, int startOffsetInDestBuffer,
                      juce::int64 startSampleInFile, int numSamples) override;

private:
    template <typename Endianness>
    void convert (const void* source, int* const* destSamples, int numDestChannels, int destOffset,
                  int numFrames) const;

    AudioFileLayout layout;
    int bytesPerFrame;
};
