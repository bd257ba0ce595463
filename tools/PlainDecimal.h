#pragma once

#include <juce_core/juce_core.h>

#include <optional>

// Reads a number written as a plain decimal: an optional sign, digits and at most one decimal
// point ("48", "-6", "2.5", ".5"). Hexadecimal, exponents, "inf" and "nan" are refused, so that
// "0x100" or "1e1" is reported instead of being taken for a value the user may not have meant.
std::optional<double> parsePlainDecimal (const juce::String& text);
