#include "PlainXml.h"

#include <cmath>
#include <cstring>
#include <set>
#include <utility>

namespace
{
bool isXmlSpace (juce::juce_wchar c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool isXmlNameStart (juce::juce_wchar c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':';
}

bool isXmlNameChar (juce::juce_wchar c)
{
    return isXmlNameStart (c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

// The reader expands the five named entities and numeric ones; for anything else it looks ahead
// for a semicolon wherever that is, and a broken numeric one makes it skip the next character,
// so only the well-formed ones pass.
bool skipEntity (juce::CharPointer_UTF8& p)
{
    ++p;
    for (const auto* name : { "amp;", "quot;", "apos;", "lt;", "gt;" })
    {
        const auto length = (int) std::strlen (name);
        if (p.compareIgnoreCaseUpTo (juce::CharPointer_ASCII (name), length) == 0)
        {
            p += length;
            return true;
        }
    }

    if (*p != '#')
        return false;
    ++p;

    const bool hex = *p == 'x' || *p == 'X';
    if (hex)
        ++p;

    int digits = 0;
    while (hex ? juce::CharacterFunctions::getHexDigitValue (*p) >= 0 : (*p >= '0' && *p <= '9'))
    {
        if (++digits > (hex ? 8 : 12))
            return false;
        ++p;
    }

    if (digits == 0 || *p != ';')
        return false;
    ++p;
    return true;
}

// Follows the text as the XML reader will, counting how deeply its elements nest. Only the plain
// syntax of saved states passes: elements with quoted attributes, each named once (which copy a
// reader takes of a repeated one is a matter of chance), text, and processing instructions such
// as the declaration ahead of the root element. Everything else fails, because
// the reader's handling of it can nest deeper than the text shows (entities a document type
// defines, recovery from a broken tag) or never finish (a processing instruction followed by text
// inside an element), and a "/>" inside an attribute value must not count as the end of an element.
bool isPlainXmlNestedAtMost (const juce::String& xmlText, int limit)
{
    auto p = xmlText.getCharPointer();
    int depth = 0;

    const auto skipPast = [&p] (const char* terminator)
    {
        const auto found = p.indexOf (juce::CharPointer_ASCII (terminator));
        if (found < 0)
            return false;
        p += found + (int) std::strlen (terminator);
        return true;
    };

    while (! p.isEmpty())
    {
        if (*p != '<')
        {
            if (depth == 0 && ! isXmlSpace (*p))
                return false;
            if (*p != '&')
                ++p;
            else if (! skipEntity (p))
                return false;
            continue;
        }

        const auto next = p[1];
        if (next == '?')
        {
            if (depth > 0)
                return false;
            p += 2;
            if (! skipPast ("?>"))
                return false;
            continue;
        }

        if (next == '!')
            return false;

        if (next == '/')
        {
            if (depth == 0 || ! skipPast (">"))
                return false;
            if (--depth == 0)
                return true;
            continue;
        }

        ++p;
        if (! isXmlNameStart (*p))
            return false;
        while (isXmlNameChar (*p))
            ++p;

        std::set<juce::String> attributeNames;
        for (;;)
        {
            while (isXmlSpace (*p))
                ++p;

            if (*p == '/' && p[1] == '>')
            {
                p += 2;
                if (depth == 0)
                    return true;
                break;
            }

            if (*p == '>')
            {
                ++p;
                if (++depth > limit)
                    return false;
                break;
            }

            if (! isXmlNameStart (*p))
                return false;
            const auto nameStart = p;
            while (isXmlNameChar (*p))
                ++p;
            if (! attributeNames.insert (juce::String (nameStart, p)).second)
                return false;
            while (isXmlSpace (*p))
                ++p;
            if (*p != '=')
                return false;
            ++p;
            while (isXmlSpace (*p))
                ++p;

            const auto quote = *p;
            if (quote != '"' && quote != '\'')
                return false;
            ++p;
            while (! p.isEmpty() && *p != quote)
            {
                if (*p != '&')
                    ++p;
                else if (! skipEntity (p))
                    return false;
            }
            if (p.isEmpty())
                return false;
            ++p;
        }
    }

    return false;
}
} // namespace

std::unique_ptr<juce::XmlElement> PlainXml::parse (const juce::String& text, int maxNesting)
{
    if (! isPlainXmlNestedAtMost (text, maxNesting))
        return nullptr;
    return juce::parseXML (text);
}

// JUCE's number reader gathers an exponent's digits in an int without a bound, so a stored value
// such as "1e99999999999" overflows it. An exponent of more than four digits can only mean
// infinity or zero, so it is rewritten as 9999, which the reader takes safely and reads the same.
juce::String PlainXml::withBoundedExponent (const juce::String& text)
{
    auto p = text.getCharPointer();
    p.incrementToEndOfWhitespace();
    if (*p == '-' || *p == '+')
        ++p;

    bool pointSeen = false;
    while (p.isDigit() || (*p == '.' && ! std::exchange (pointSeen, true)))
        ++p;

    if (*p != 'e' && *p != 'E')
        return text;
    if (*++p == '-' || *p == '+')
        ++p;

    const auto digits = p;
    while (*p == '0')
        ++p;
    int significantDigits = 0;
    for (; p.isDigit(); ++p)
        ++significantDigits;

    if (significantDigits <= 4)
        return text;
    return juce::String (text.getCharPointer(), digits) + "9999" + juce::String (p);
}

// True when the text starts with a number as JUCE's reader takes it (it ignores what follows).
// "nan", "inf", "abc" and an empty text do not: the reader would make them NaN, infinity or 0.
bool PlainXml::startsWithANumber (const juce::String& text)
{
    auto p = text.getCharPointer();
    p.incrementToEndOfWhitespace();
    if (*p == '-' || *p == '+')
        ++p;
    if (*p == '.')
        ++p;
    return p.isDigit();
}

std::optional<double> PlainXml::numberIn (const juce::String& text)
{
    if (! startsWithANumber (text))
        return {};
    const auto value = withBoundedExponent (text).getDoubleValue();
    if (! std::isfinite (value))
        return {};
    return value;
}
