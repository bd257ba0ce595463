#pragma once

#include <juce_core/juce_core.h>

// Every failure reaches the user as a single line, "solvane-render: error: MESSAGE", so the
// messages are built from these.

// The name every line the program reports on its own starts with.
inline constexpr const char* programName = "solvane-render";

// Throws std::runtime_error carrying the message in UTF-8; read what() back with
// juce::String::fromUTF8, as juce::String (const char*) would take each byte for a character.
[[noreturn]] void fail (const juce::String& message);

// A name as it appears inside a message: in single quotes.
juce::String quoted (const juce::String& name);

// The system's description of an errno value, starting in lower case like our own messages.
juce::String describeError (int errorNumber);

// "it is a folder", "it is a FIFO, not a regular file" … for a file whose st_mode is given.
juce::String describeFileKind (unsigned int mode);

// The text with its control characters written as escapes (\n, \t, \x1b …), so that a file name
// holding a line break cannot split a message over two lines.
juce::String escapeControlCharacters (const juce::String& text);
