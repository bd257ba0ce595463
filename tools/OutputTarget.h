#pragma once

#include <juce_core/juce_core.h>

#include <sys/stat.h>

// The file a render really replaces or creates: the output path with its symbolic links and '..'
// resolved by the file system, so "link/../x.wav" is the x.wav beside the link's target and an
// output that is a link is written through to the file it points at. Throws std::runtime_error
// with a one-line message when the path names something other than a regular file (a folder, a
// device, a FIFO, a link to nothing) or its folder does not exist.
struct OutputTarget
{
    juce::String named;  // as given, for messages
    juce::String path;   // the real path
    juce::String folder; // the real folder the file is in
    bool exists = false;
    struct stat identity = {}; // when it exists

    static OutputTarget resolve (const juce::String& path);
};
