#pragma once

#include <juce_core/juce_core.h>

// The number of frames a FLAC stream really holds, found by decoding it from its start: its
// STREAMINFO may claim any count, and JUCE's reader would render that many, as silence past the
// last real frame. Takes time in proportion to the stream's length and leaves it at its end.
// Throws std::runtime_error, saying where, when a frame is damaged or bytes that are not a frame
// lie among the frames; a last frame that the end of the file cuts short, and bytes after every
// sample STREAMINFO announces, are not damage.
juce::int64 countFlacFrames (juce::InputStream&);
