#include "SavedState.h"

#include <cmath>
#include <cstring>
#include <set>
#include <utility>

namespace
{
// Our own blobs nest two levels deep; anything much deeper is hostile and could exhaust the
// stack of the recursive XML reader.
constexpr int maxStateNesting = 32;

// Our states take a few kilobytes. Anything far larger is damaged, and reading it could keep the
// host busy for seconds.
constexpr int maxStateBytes = 1 << 20;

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

// JUCE's binary XML wrapper: magic, length, the text, a zero byte. Anything malformed gives null.
std::unique_ptr<juce::XmlElement> readStateXml (const void* data, int sizeInBytes)
{
    constexpr juce::uint32 magic = 0x21324356;
    if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != magic)
        return nullptr;

    const auto declaredLength = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
    if (declaredLength <= 0)
        return nullptr;

    const auto* utf8 = static_cast<const char*> (data) + 8;
    const auto length = juce::jmin (declaredLength, sizeInBytes - 8);

    // JUCE steps over a broken UTF-8 sequence by its lead byte alone, which can carry the XML
    // reader past the end of the text.
    if (! juce::CharPointer_UTF8::isValidString (utf8, length))
        return nullptr;

    const auto text = juce::String::fromUTF8 (utf8, length);
    if (! isPlainXmlNestedAtMost (text, maxStateNesting))
        return nullptr;

    return juce::parseXML (text);
}

// The tree that a restore hands on holds only what this plug-in writes: the root, named as the
// document names it, and one PARAM element per parameter with its id and value. Other attributes,
// text and elements are left out: kept, each later save would write them again, and the value
// tree's handling of many attributes takes time that grows with the square of their number.
juce::ValueTree parameterTreeOf (const juce::XmlElement& root)
{
    static const juce::Identifier param ("PARAM"), idProperty ("id"), valueProperty ("value");

    juce::ValueTree tree (root.getTagName());
    for (const auto* child : root.getChildWithTagNameIterator (param.toString()))
    {
        if (! child->hasAttribute (idProperty.toString()))
            continue;

        juce::ValueTree parameter (param);
        parameter.setProperty (idProperty, child->getStringAttribute (idProperty.toString()), nullptr);
        if (child->hasAttribute (valueProperty.toString()))
            parameter.setProperty (valueProperty, child->getStringAttribute (valueProperty.toString()), nullptr);
        tree.appendChild (parameter, nullptr);
    }
    return tree;
}

// JUCE's number reader gathers an exponent's digits in an int without a bound, so a stored value
// such as "1e99999999999" overflows it. An exponent of more than four digits can only mean
// infinity or zero, so it is rewritten as 9999, which the reader takes safely and reads the same.
juce::String withBoundedExponent (const juce::String& text)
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

void boundExponents (juce::ValueTree& restored)
{
    static const juce::Identifier valueProperty ("value");
    for (auto child : restored)
        if (child.hasProperty (valueProperty))
            if (const auto text = child[valueProperty].toString(), bounded = withBoundedExponent (text);
                bounded != text)
                child.setProperty (valueProperty, bounded, nullptr);
}

// True when the text starts with a number as JUCE's reader takes it (it ignores what follows).
// "nan", "inf", "abc" and an empty text do not: the reader would make them NaN, infinity or 0.
bool startsWithANumber (const juce::String& text)
{
    auto p = text.getCharPointer();
    p.incrementToEndOfWhitespace();
    if (*p == '-' || *p == '+')
        ++p;
    if (*p == '.')
        ++p;
    return p.isDigit();
}

// A restored document may leave parameters out or hold values that are no numbers. Either way the
// parameter keeps its current value: the value tree state would reset a parameter it finds no
// child for to its default, and would hand a NaN, or 0 for text, on to the parameter itself.
// Children that name no parameter are left behind: they belong to the state being replaced.
void keepCurrentValuesWhereTheStateHasNone (juce::ValueTree& restored, juce::AudioProcessorValueTreeState& parameters)
{
    static const juce::Identifier idProperty ("id"), valueProperty ("value");
    const auto current = parameters.copyState();

    for (const auto& currentChild : current)
        if (parameters.getParameter (currentChild[idProperty].toString()) != nullptr
            && ! restored.getChildWithProperty (idProperty, currentChild[idProperty]).isValid())
            restored.appendChild (currentChild.createCopy(), nullptr);

    for (auto child : restored)
    {
        if (child.hasProperty (valueProperty) && startsWithANumber (child[valueProperty].toString()))
            continue;

        const auto currentChild = current.getChildWithProperty (idProperty, child[idProperty]);
        if (currentChild.isValid())
            child.setProperty (valueProperty, currentChild[valueProperty], nullptr);
    }
}
} // namespace

namespace
{
const char* const editorScaleAttribute = "editorScale";
} // namespace

void SavedState::write (juce::AudioProcessorValueTreeState& parameters, float editorScale,
                        juce::MemoryBlock& destination)
{
    if (const auto xml = parameters.copyState().createXml())
    {
        if (editorScale != 1.0f)
            xml->setAttribute (editorScaleAttribute, editorScale);
        juce::AudioProcessor::copyXmlToBinary (*xml, destination);
    }
}

std::optional<SavedState::Restored> SavedState::read (const void* data, int sizeInBytes,
                                                      juce::AudioProcessorValueTreeState& current)
{
    if (sizeInBytes > maxStateBytes)
        return {};

    const auto xml = readStateXml (data, sizeInBytes);
    if (xml == nullptr)
        return {};

    Restored restored;
    restored.parameters = parameterTreeOf (*xml);
    boundExponents (restored.parameters);
    keepCurrentValuesWhereTheStateHasNone (restored.parameters, current);

    const auto scaleText = xml->getStringAttribute (editorScaleAttribute);
    if (startsWithANumber (scaleText))
        restored.editorScale =
            juce::jlimit (minimumEditorScale, maximumEditorScale, (float) scaleText.getDoubleValue());
    return restored;
}
