#include "SavedState.h"

#include "PlainXml.h"

namespace
{
// Our own blobs nest three levels deep; anything much deeper is hostile and could exhaust the
// stack of the recursive XML reader.
constexpr int maxStateNesting = 32;

// Our states take a few kilobytes. Anything far larger is damaged, and reading it could keep the
// host busy for seconds.
constexpr int maxStateBytes = 1 << 20;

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

    return PlainXml::parse (juce::String::fromUTF8 (utf8, length), maxStateNesting);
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

void boundExponents (juce::ValueTree& restored)
{
    static const juce::Identifier valueProperty ("value");
    for (auto child : restored)
        if (child.hasProperty (valueProperty))
            if (const auto text = child[valueProperty].toString(), bounded = PlainXml::withBoundedExponent (text);
                bounded != text)
                child.setProperty (valueProperty, bounded, nullptr);
}

// A restored document may leave parameters out or hold values that are no numbers. Either way the
// parameter keeps its current value (one added since the first version takes its default
// instead): the value tree state would reset a parameter it finds no child for to its default, and
// would hand a NaN, or 0 for text, on to the parameter itself.
// Children that name no parameter are left behind: they belong to the state being replaced.
void keepCurrentValuesWhereTheStateHasNone (juce::ValueTree& restored, juce::AudioProcessorValueTreeState& parameters)
{
    static const juce::Identifier idProperty ("id"), valueProperty ("value");
    const auto current = parameters.copyState();

    for (const auto& currentChild : current)
    {
        auto* parameter = parameters.getParameter (currentChild[idProperty].toString());
        if (parameter == nullptr || restored.getChildWithProperty (idProperty, currentChild[idProperty]).isValid())
            continue;

        // A parameter added after the first version is missing from every project saved before it
        // existed, which played without it: at its default.
        auto kept = currentChild.createCopy();
        if (parameter->getVersionHint() > 1)
            kept.setProperty (valueProperty, parameter->convertFrom0to1 (parameter->getDefaultValue()), nullptr);
        restored.appendChild (kept, nullptr);
    }

    for (auto child : restored)
    {
        if (child.hasProperty (valueProperty) && PlainXml::startsWithANumber (child[valueProperty].toString()))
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
const char* const userPresetAttribute = "userPreset";
const char* const keepMixAttribute = "keepMix";
const char* const compareSideAttribute = "compareSide";
const char* const otherSideTag = "OTHER_SIDE";
} // namespace

void SavedState::write (juce::AudioProcessorValueTreeState& parameters, const Session& session,
                        juce::MemoryBlock& destination)
{
    const auto xml = parameters.copyState().createXml();
    if (xml == nullptr)
        return;

    // Each only where it differs from what a state without it means, so that a project that uses
    // none of them saves as it did before they existed.
    if (session.editorScale != 1.0f)
        xml->setAttribute (editorScaleAttribute, session.editorScale);
    if (session.userPresetName.isNotEmpty())
        xml->setAttribute (userPresetAttribute, session.userPresetName);
    if (! session.keepMix)
        xml->setAttribute (keepMixAttribute, 0);
    if (session.compareSide != 0)
        xml->setAttribute (compareSideAttribute, session.compareSide);
    if (session.otherSide.has_value())
    {
        auto* otherSide = xml->createNewChildElement (otherSideTag);
        if (session.otherSideUserPreset.isNotEmpty())
            otherSide->setAttribute (userPresetAttribute, session.otherSideUserPreset);
        session.otherSide->writeInto (*otherSide);
    }

    juce::AudioProcessor::copyXmlToBinary (*xml, destination);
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

    auto& session = restored.session;
    if (const auto scale = PlainXml::numberIn (xml->getStringAttribute (editorScaleAttribute)))
        session.editorScale = juce::jlimit (minimumEditorScale, maximumEditorScale, (float) *scale);
    session.userPresetName = xml->getStringAttribute (userPresetAttribute);
    if (const auto keep = PlainXml::numberIn (xml->getStringAttribute (keepMixAttribute)))
        session.keepMix = *keep != 0.0;
    if (const auto side = PlainXml::numberIn (xml->getStringAttribute (compareSideAttribute)))
        session.compareSide = *side == 1.0 ? 1 : 0;

    // A damaged other side is dropped rather than the whole state: the comparison starts over
    // from the sound the project plays.
    if (const auto* otherSide = xml->getChildByName (otherSideTag))
        if (ParameterSnapshot snapshot; ParameterSnapshot::readFrom (*otherSide, snapshot).wasOk())
        {
            session.otherSide = std::move (snapshot);
            session.otherSideUserPreset = otherSide->getStringAttribute (userPresetAttribute);
        }
    return restored;
}
