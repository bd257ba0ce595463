#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <optional>

// XML that comes from outside, a host's saved state or a preset file someone shared, read without
// trusting it: JUCE's reader is recursive and lenient in ways that damaged or hostile text can
// turn against it, so only the plain syntax that this plug-in writes gets that far.
class PlainXml
{
public:
    // Nothing unless the text is one element of plain XML nesting at most `maxNesting` deep.
    static std::unique_ptr<juce::XmlElement> parse (const juce::String& text, int maxNesting);

    // True when the text starts with a number as JUCE's reader takes it (it ignores what follows).
    static bool startsWithANumber (const juce::String& text);

    // The text with an exponent JUCE's number reader can take safely and that reads the same.
    static juce::String withBoundedExponent (const juce::String& text);

    // The finite number a text starts with, or nothing.
    static std::optional<double> numberIn (const juce::String& text);
};
