#include "PlainDecimal.h"

#include <cmath>
#include <cstdlib>

std::optional<double> parsePlainDecimal (const juce::String& text)
{
    const auto utf8 = text.toStdString();
    auto digits = 0;
    auto points = 0;
    for (size_t i = 0; i < utf8.size(); ++i)
    {
        const auto c = utf8[i];
        if (c >= '0' && c <= '9')
            ++digits;
        else if (c == '.')
            ++points;
        else if (! ((c == '-' || c == '+') && i == 0))
            return std::nullopt;
    }
    if (digits == 0 || points > 1)
        return std::nullopt;

    // The C locale is never changed here, so strtod reads '.' as the decimal point.
    const auto value = std::strtod (utf8.c_str(), nullptr);
    if (! std::isfinite (value))
        return std::nullopt;
    return value;
}
