#pragma once

#include "OutputTarget.h"
#include "RenderOptions.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

// Writes a stereo WAV into a hidden temporary file beside the target and moves it over the target
// only in commit(), once every write, the final flush, the sync and the close have succeeded, so
// a failed or interrupted render never leaves a truncated file behind, nor its temporary file.
// A file it replaces passes on its permissions (and its owner and group where the system allows),
// but not its inode: the rename gives the name a new one, so any other hard link to the old file
// keeps the earlier content. Writing in place into a linked file would give up the guarantee
// that a failed render leaves the output as it was, for every name of it.
class StereoWavWriter
{
public:
    StereoWavWriter (const OutputTarget&, double sampleRate, RenderOptions::SampleFormat);

    void write (const juce::AudioBuffer<float>& buffer, int numSamples);
    void commit();

private:
    [[noreturn]] void failWriting() const;

    // Removes the temporary file unless the render was committed; it is the last member to go, after
    // the writer has closed the file.
    struct Temporary
    {
        ~Temporary();
        juce::String path;
        bool kept = false;
    };

    OutputTarget target;
    Temporary temporary;
    int error = 0; // the first errno of the writes; it outlives the writer's stream
    std::unique_ptr<juce::AudioFormatWriter> writer;

    JUCE_DECLARE_NON_COPYABLE (StereoWavWriter)
};
