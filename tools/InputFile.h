#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>
#include <sys/stat.h>

// An input audio file, opened for reading: only a regular file (a FIFO or a device could block or
// never end), recognised by its content, mono or stereo, at a rate the processor can run at, with
// a reader that ends where the file's audio really ends. Every refusal throws std::runtime_error
// with a one-line message that names the file and says what is wrong.
class InputFile
{
public:
    explicit InputFile (const juce::String& path);

    juce::AudioFormatReader& reader() const { return *formatReader; }

    // Whether the given file is this one, under any name or link.
    bool isSameFileAs (const struct stat&) const;

    static constexpr double minSampleRate = 8000.0;
    static constexpr double maxSampleRate = 768000.0;

private:
    struct stat identity = {};
    std::unique_ptr<juce::AudioFormatReader> formatReader;
};
