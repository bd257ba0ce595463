#include "PluginProcessor.h"

#include "PlatePresets.h"
#include "PluginEditor.h"

#include <cstring>
#include <limits>
#include <set>
#include <utility>

namespace
{
constexpr float inputPadGain = 0.251188643f;  // -12 dB into the engine
constexpr float wetPadGain = 0.354813389f;    // -9 dB out of it

// Far above any real send level (+24 dB input gain into the -12 dB pad stays below 4), yet low
// enough that a runaway upstream plug-in cannot load the tank with a tail that rings for minutes.
constexpr float maxSendMagnitude = 64.0f;

// Our own blobs nest two levels deep; anything much deeper is hostile and could exhaust the
// stack of the recursive XML reader.
constexpr int maxStateNesting = 32;

// Our states take a few kilobytes. Anything far larger is damaged, and reading it could keep the
// host busy for seconds.
constexpr int maxStateBytes = 1 << 20;

constexpr int presetWrittenParameterCount = 18;

const char* const cutParameterIds[] = { "inHiCut", "inLoCut", "eqHiCut", "eqLoCut" };

float clampCutoff (float frequency)
{
    return juce::jlimit (20.0f, 20000.0f, frequency);
}

// Non-finite samples become silence and finite ones are bounded, so one bad block upstream
// cannot leave the filters and the tank stuck.
void sanitiseSend (juce::AudioBuffer<float>& send)
{
    for (int channel = 0; channel < send.getNumChannels(); ++channel)
    {
        auto* samples = send.getWritePointer (channel);
        for (int i = 0; i < send.getNumSamples(); ++i)
        {
            const float x = samples[i];
            if (! (std::abs (x) <= maxSendMagnitude))
                samples[i] = std::isnan (x) ? 0.0f : std::copysign (maxSendMagnitude, x);
        }
    }
}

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
            if (const auto text = child[valueProperty].toString(), bounded = withBoundedExponent (text); bounded != text)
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

SolvanePlateAudioProcessor::ParameterValues::ParameterValues (juce::AudioProcessorValueTreeState& s)
    : state (s),
      inputGain (get ("inputGain")),
      roomSize (get ("roomSize")),
      width (get ("width")),
      decay (get ("decay")),
      diffusion (get ("diffusion")),
      preDelay (get ("preDelay")),
      modRate (get ("modRate")),
      modDepth (get ("modDepth")),
      earlySend (get ("earlySend")),
      earlyLvl (get ("earlyLvl")),
      lateLvl (get ("lateLvl")),
      dampingHiMult (get ("dampingHiMult")),
      dampingLoMult (get ("dampingLoMult")),
      dampingHiFreq (get ("dampingHiFreq")),
      dampingLoFreq (get ("dampingLoFreq")),
      focusStrength (get ("focusStrength")),
      focusRecovery (get ("focusRecovery")),
      colorAir (get ("colorAir")),
      colorWarmth (get ("colorWarmth")),
      mix (get ("mix")),
      outputGain (get ("outputGain")),
      verbAlgo (get ("verbAlgo"))
{
}

std::atomic<float>& SolvanePlateAudioProcessor::ParameterValues::get (const char* id) const
{
    auto* value = state.getRawParameterValue (id);
    jassert (value != nullptr);
    return *value;
}

SolvanePlateAudioProcessor::SolvanePlateAudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      valueTreeState (*this, nullptr, "PARAMS", createParameterLayout())
{
    for (int filter = 0; filter < numCutFilters; ++filter)
        cutTargets[(size_t) filter] = CutEQ<float, true>::maximumCutoff;

    for (const auto* id : { "verbAlgo", "pageNum", "inHiCut", "inLoCut", "eqHiCut", "eqLoCut" })
        valueTreeState.addParameterListener (id, this);

    loadPreset ((int) parameters.verbAlgo.load());
}

SolvanePlateAudioProcessor::~SolvanePlateAudioProcessor() = default;

juce::AudioProcessorValueTreeState::ParameterLayout SolvanePlateAudioProcessor::createParameterLayout()
{
    static const juce::StringArray platePresetNames = []
    {
        juce::StringArray names;
        for (const auto& preset : PlatePresets::all())
            names.add (preset.name);
        return names;
    }();

    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    const auto choiceAttributes = juce::AudioParameterChoiceAttributes().withMeta (true);

    layout.add (std::make_unique<juce::AudioParameterChoice> (
        juce::ParameterID { "verbAlgo", 1 }, "Algorithm", platePresetNames, 0, choiceAttributes));

    const auto addFloat = [&layout] (const char* id, const char* name, float minimum, float maximum,
                                     float defaultValue, const char* unit)
    {
        layout.add (std::make_unique<juce::AudioParameterFloat> (
            juce::ParameterID { id, 1 }, name, juce::NormalisableRange<float> (minimum, maximum), defaultValue,
            juce::AudioParameterFloatAttributes().withLabel (unit)));
    };

    addFloat ("focusStrength", "Strength", 0.0f, 100.0f, 0.0f, "%");
    addFloat ("focusRecovery", "Recovery", 10.0f, 1200.0f, 150.0f, "ms");
    addFloat ("preDelay", "PreDelay", 0.0f, 250.0f, 0.0f, "ms");
    addFloat ("decay", "Decay", 0.1f, 12.0f, 1.5f, "s");
    addFloat ("diffusion", "Diffuse", 0.0f, 100.0f, 60.0f, "%");
    addFloat ("colorAir", "Air", 0.0f, 100.0f, 0.0f, "%");
    addFloat ("colorWarmth", "Warmth", 0.0f, 100.0f, 0.0f, "%");
    addFloat ("roomSize", "Space Size", 0.0f, 100.0f, 50.0f, "%");
    addFloat ("width", "Space Width", 0.0f, 100.0f, 100.0f, "%");
    addFloat ("dampingHiFreq", "Freq", 1000.0f, 20000.0f, 6000.0f, "Hz");
    addFloat ("dampingHiMult", "Mult", 0.0f, 1.0f, 0.5f, "");
    addFloat ("dampingLoFreq", "Freq", 20.0f, 1000.0f, 200.0f, "Hz");
    addFloat ("dampingLoMult", "Mult", 0.0f, 1.0f, 0.3f, "");
    addFloat ("modRate", "Rate", 0.02f, 5.0f, 0.2f, "Hz");
    addFloat ("modDepth", "Depth", 0.0f, 100.0f, 40.0f, "%");
    addFloat ("eqHiCut", "HiCut", 1000.0f, 20000.0f, 12000.0f, "Hz");
    addFloat ("eqLoCut", "LoCut", 20.0f, 1000.0f, 100.0f, "Hz");
    addFloat ("earlySend", "ER Send", 0.0f, 1.0f, 0.7f, "");
    addFloat ("earlyLvl", "ER Lvl", 0.0f, 1.0f, 0.7f, "");
    addFloat ("lateLvl", "Late Lvl", 0.0f, 1.0f, 0.9f, "");
    addFloat ("inHiCut", "In Hi-Cut", 1000.0f, 20000.0f, 20000.0f, "Hz");
    addFloat ("inLoCut", "In Lo-Cut", 20.0f, 1000.0f, 20.0f, "Hz");
    addFloat ("inputGain", "IN", -24.0f, 24.0f, 0.0f, "dB");
    addFloat ("mix", "MIX", 0.0f, 100.0f, 100.0f, "%");
    addFloat ("outputGain", "OUT", -24.0f, 24.0f, 0.0f, "dB");

    layout.add (std::make_unique<juce::AudioParameterChoice> (
        juce::ParameterID { "pageNum", 1 }, "Page", juce::StringArray { "Front", "Advanced" }, 0, choiceAttributes));

    const auto addInternal = [&layout] (const char* id, const char* name, float minimum, float maximum,
                                        float defaultValue)
    {
        layout.add (std::make_unique<juce::AudioParameterFloat> (
            juce::ParameterID { id, 1 }, name, juce::NormalisableRange<float> (minimum, maximum), defaultValue,
            juce::AudioParameterFloatAttributes().withMeta (true)));
    };

    addInternal ("inDamp", "_i_0001", 0.0f, 1.0f, 1.0f);
    addInternal ("tankDamp", "_i_0002", 0.0f, 1.0f, 1.0f);
    addInternal ("outDamp", "_i_0003", 0.0f, 1.0f, 1.0f);
    addInternal ("dcCut", "_i_0004", 5.0f, 200.0f, 5.0f);
    addInternal ("spinDiff", "_i_0005", 0.0f, 0.5f, 0.1f);
    addInternal ("spinLim", "_i_0006", 0.0f, 10.0f, 2.5f);
    addInternal ("wander", "_i_0007", 0.0f, 1.0f, 0.0f);

    return layout;
}

const juce::String SolvanePlateAudioProcessor::getName() const { return "Solvane Plate Reverb"; }

void SolvanePlateAudioProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    const auto outs = getTotalNumOutputChannels();
    preparedBlockSize = juce::jmax (1, samplesPerBlock);

    settingsSnapshot = PlateParams {};
    focus.prepare (sampleRate, outs);
    juce::FloatVectorOperations::disableDenormalisedNumberSupport();
    airEQ.prepare (sampleRate, outs);
    warmth.prepare (sampleRate, preparedBlockSize, outs);
    engine.prepare (sampleRate);
    inHiCutFilter.prepare (sampleRate, outs);
    inLoCutFilter.prepare (sampleRate, outs);
    eqHiCutFilter.prepare (sampleRate, outs);
    eqLoCutFilter.prepare (sampleRate, outs);
    sendBuffer.setSize (outs, preparedBlockSize);
    wetBuffer.setSize (outs, preparedBlockSize);

    for (int filter = 0; filter < numCutFilters; ++filter)
    {
        const auto target = clampCutoff (valueTreeState.getRawParameterValue (cutParameterIds[filter])->load());
        cutTargets[(size_t) filter] = target;
        applyCutTarget ((CutFilter) filter, target);
    }

    audioThreadMayRun = true;
}

void SolvanePlateAudioProcessor::releaseResources() {}

void SolvanePlateAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    if (preparedBlockSize == 0)
        return;

    feedOutputOnlyChannelsFromInput (buffer);
    silenceNonFiniteSamples (buffer);

    const auto numSamples = buffer.getNumSamples();
    if (numSamples <= preparedBlockSize)
    {
        processSlice (buffer);
        return;
    }

    // Hosts may exceed the block size they announced; the work buffers and the oversampler are
    // sized for it, so such a block is processed in slices of that size.
    for (int start = 0; start < numSamples; start += preparedBlockSize)
    {
        juce::AudioBuffer<float> slice (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start,
                                        juce::jmin (preparedBlockSize, numSamples - start));
        processSlice (slice);
    }
}

void SolvanePlateAudioProcessor::feedOutputOnlyChannelsFromInput (juce::AudioBuffer<float>& buffer) const
{
    // Channels beyond the input bus's are output-only: hosts leave anything in them, often the
    // previous block's output, which the chain would feed back into itself. A mono input plays
    // on both sides, as a mono source into a stereo reverb should; no input at all is silence.
    const auto inputChannels = juce::jmin (getTotalNumInputChannels(), buffer.getNumChannels());
    for (int channel = inputChannels; channel < buffer.getNumChannels(); ++channel)
    {
        if (inputChannels == 0)
            buffer.clear (channel, 0, buffer.getNumSamples());
        else
            buffer.copyFrom (channel, 0, buffer, 0, 0, buffer.getNumSamples());
    }
}

void SolvanePlateAudioProcessor::silenceNonFiniteSamples (juce::AudioBuffer<float>& buffer)
{
    // The dry path takes a non-finite sample as silence, as the send does: scaled by any mix
    // weight, even zero, it would stay non-finite. Written as a comparison so that it vectorises.
    if (buffer.hasBeenCleared())
        return;

    constexpr auto largest = std::numeric_limits<float>::max();
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
    {
        auto* samples = buffer.getWritePointer (channel);
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            samples[i] = std::abs (samples[i]) <= largest ? samples[i] : 0.0f;
    }
}

void SolvanePlateAudioProcessor::processSlice (juce::AudioBuffer<float>& buffer)
{
    applyChangesFromOtherThreads();

    const auto numChannels = buffer.getNumChannels();
    const auto numSamples = buffer.getNumSamples();

    if (! buffer.hasBeenCleared())
        buffer.applyGain (juce::Decibels::decibelsToGain (parameters.inputGain.load()));

    sendBuffer.setSize (numChannels, numSamples, false, false, true);
    wetBuffer.setSize (numChannels, numSamples, false, false, true);
    sendBuffer.makeCopyOf (buffer, true);
    if (! sendBuffer.hasBeenCleared())
    {
        sendBuffer.applyGain (inputPadGain);
        sanitiseSend (sendBuffer);
    }

    inLoCutFilter.processBlock (sendBuffer);
    inHiCutFilter.processBlock (sendBuffer);

    writeEngineSettings();
    stampSettingsChange();

    wetBuffer.setNotClear();
    {
        const juce::ScopedNoDenormals noDenormals;
        engine.applySettings();
        engine.render (sendBuffer, wetBuffer, numSamples);
    }

    if (! wetBuffer.hasBeenCleared())
        wetBuffer.applyGain (wetPadGain);

    eqLoCutFilter.processBlock (wetBuffer);
    eqHiCutFilter.processBlock (wetBuffer);

    focus.setParameters (parameters.focusStrength.load(), parameters.focusRecovery.load());
    focus.process (wetBuffer, buffer);

    airEQ.setAmount (parameters.colorAir.load());
    warmth.setAmount (parameters.colorWarmth.load());
    airEQ.processBlock (wetBuffer);
    warmth.processBlock (wetBuffer);

    const float wetWeight = parameters.mix.load() * 0.01f;
    const float dryWeight = 1.0f - wetWeight;
    const float outputGain = juce::Decibels::decibelsToGain (parameters.outputGain.load());
    for (int channel = 0; channel < numChannels; ++channel)
    {
        auto* out = buffer.getWritePointer (channel);
        const auto* wet = wetBuffer.getReadPointer (channel);
        for (int i = 0; i < numSamples; ++i)
            out[i] = (out[i] * dryWeight + wet[i] * wetWeight) * outputGain;
    }
}

void SolvanePlateAudioProcessor::writeEngineSettings()
{
    auto& s = engine.settings;
    s.roomSize = parameters.roomSize.load() * 0.01f;
    s.width = parameters.width.load() * 0.01f;
    s.decay = parameters.decay.load();
    s.diffusion = parameters.diffusion.load() * 0.0095f;
    s.preDelay = parameters.preDelay.load();
    s.modRate = parameters.modRate.load();
    s.modDepth = parameters.modDepth.load() * 0.01f;
    s.earlySend = parameters.earlySend.load();
    s.earlyLvl = parameters.earlyLvl.load();
    s.lateLvl = parameters.lateLvl.load();
    s.dampingHiMult = parameters.dampingHiMult.load();
    s.dampingLoMult = parameters.dampingLoMult.load();
    s.dampingHiFreq = parameters.dampingHiFreq.load();
    s.dampingLoFreq = parameters.dampingLoFreq.load();
}

void SolvanePlateAudioProcessor::stampSettingsChange()
{
    auto& s = engine.settings;
    if (std::memcmp (&s, &settingsSnapshot, sizeof (PlateParams)) == 0)
        return;

    // The counter runs 1 ... 99998, so a changed record never carries 0, the value of a
    // freshly reset snapshot.
    s.changeCounter = s.changeCounter + 1 == 99999 ? 1 : s.changeCounter + 1;
    settingsSnapshot = s;
}

void SolvanePlateAudioProcessor::applyChangesFromOtherThreads()
{
    if (tailClearRequested.exchange (false))
        engine.clearTails();

    if (const auto loads = pendingPresetLoads.exchange (0); loads > 0)
        applyEngineOnlySettings (pendingPreset.load(), loads);

    for (int filter = 0; filter < numCutFilters; ++filter)
        applyCutTarget ((CutFilter) filter, cutTargets[(size_t) filter].load());
}

double SolvanePlateAudioProcessor::getTailLengthSeconds() const
{
    // Long enough for the tail to fall 120 dB, twice the decay time, after the pre-delay and the
    // last early reflection.
    constexpr double lastReflectionSeconds = 0.1;
    return 2.0 * parameters.decay.load() + parameters.preDelay.load() * 0.001 + lastReflectionSeconds;
}

bool SolvanePlateAudioProcessor::acceptsMidi() const { return false; }

bool SolvanePlateAudioProcessor::producesMidi() const { return false; }

juce::AudioProcessorEditor* SolvanePlateAudioProcessor::createEditor()
{
    return new SolvanePlateAudioProcessorEditor (*this, valueTreeState);
}

bool SolvanePlateAudioProcessor::hasEditor() const { return true; }

// The factory presets are the host's programs, chosen through "verbAlgo" as the preset box
// chooses them, so automation, the editor and the saved state always agree on the current one.
int SolvanePlateAudioProcessor::getNumPrograms() { return PlatePresets::count; }

int SolvanePlateAudioProcessor::getCurrentProgram()
{
    return juce::jlimit (0, PlatePresets::count - 1, (int) parameters.verbAlgo.load());
}

void SolvanePlateAudioProcessor::setCurrentProgram (int index)
{
    if (index < 0 || index >= PlatePresets::count)
        return;

    // Choosing the current program again loads it afresh, as hosts' preset menus expect.
    if (index == getCurrentProgram())
    {
        loadPreset (index);
        return;
    }

    auto* presetChoice = valueTreeState.getParameter ("verbAlgo");
    presetChoice->beginChangeGesture();
    presetChoice->setValueNotifyingHost (presetChoice->convertTo0to1 ((float) index));
    presetChoice->endChangeGesture();
}

const juce::String SolvanePlateAudioProcessor::getProgramName (int index)
{
    if (index < 0 || index >= PlatePresets::count)
        return {};
    return PlatePresets::all()[(size_t) index].name;
}

void SolvanePlateAudioProcessor::changeProgramName (int, const juce::String&) {}

bool SolvanePlateAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    if (layouts.getMainOutputChannelSet() != juce::AudioChannelSet::stereo())
        return false;

    const auto input = layouts.getMainInputChannelSet();
    return input == juce::AudioChannelSet::stereo() || input == juce::AudioChannelSet::mono();
}

void SolvanePlateAudioProcessor::parameterChanged (const juce::String& parameterID, float newValue)
{
    if (parameterID == "verbAlgo")
    {
        // A restore sets every stored value itself; a preset load in the middle of it would
        // overwrite the values stored after the preset was chosen.
        if (restoringThread.load() != std::this_thread::get_id())
            loadPreset ((int) newValue);
        return;
    }

    for (int filter = 0; filter < numCutFilters; ++filter)
    {
        if (parameterID == cutParameterIds[filter])
        {
            setCutTarget ((CutFilter) filter, clampCutoff (newValue));
            return;
        }
    }
}

void SolvanePlateAudioProcessor::loadPreset (int index)
{
    requestTailClear();

    if (index < 0 || index >= PlatePresets::count)
        return;

    const auto& preset = PlatePresets::all()[(size_t) index];
    const std::pair<const char*, float> values[presetWrittenParameterCount] = {
        { "preDelay", preset.preDelay },
        { "decay", preset.decay },
        { "roomSize", preset.roomSize * 100.0f },
        { "width", preset.width * 100.0f },
        { "diffusion", preset.diffusion * 100.0f },
        { "modRate", preset.modRate },
        { "modDepth", preset.modDepth * 100.0f },
        { "dampingHiMult", preset.dampingHiMult },
        { "dampingLoMult", preset.dampingLoMult },
        { "dampingLoFreq", preset.dampingLoFreq },
        { "dampingHiFreq", PlatePresets::dampingHiFreq },
        { "earlySend", PlatePresets::earlySend },
        { "earlyLvl", PlatePresets::earlyLvl },
        { "lateLvl", PlatePresets::lateLvl },
        { "inHiCut", preset.inHiCut },
        { "inLoCut", preset.inLoCut },
        { "eqHiCut", preset.eqHiCut },
        { "eqLoCut", preset.eqLoCut },
    };

    for (const auto& [id, value] : values)
        if (auto* parameter = valueTreeState.getParameter (id))
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));

    postEngineOnlySettings (index);

    setCutTarget (inHiCut, clampCutoff (preset.inHiCut));
    setCutTarget (inLoCut, clampCutoff (preset.inLoCut));
    setCutTarget (eqHiCut, clampCutoff (preset.eqHiCut));
    setCutTarget (eqLoCut, clampCutoff (preset.eqLoCut));

    // Hosts that show the current program learn of the change; the audio thread must not call
    // into the host, and a host that changed "verbAlgo" there knows it already.
    if (juce::MessageManager::existsAndIsCurrentThread())
        updateHostDisplay (ChangeDetails().withProgramChanged (true));
}

void SolvanePlateAudioProcessor::requestTailClear()
{
    if (audioThreadMayRun)
        tailClearRequested = true;
    else
        engine.clearTails();
}

void SolvanePlateAudioProcessor::postEngineOnlySettings (int presetIndex)
{
    if (audioThreadMayRun)
    {
        pendingPreset = presetIndex;
        pendingPresetLoads.fetch_add (1);
    }
    else
    {
        applyEngineOnlySettings (presetIndex, 1);
    }
}

void SolvanePlateAudioProcessor::applyEngineOnlySettings (int presetIndex, int loads)
{
    const auto& preset = PlatePresets::all()[(size_t) presetIndex];
    auto& s = engine.settings;
    s.inDamp = preset.inDamp;
    s.tankDamp = preset.tankDamp;
    s.outDamp = preset.outDamp;
    s.dcCut = preset.dcCut;
    s.spinDiff = preset.spinDiff;
    s.spinLim = preset.spinLim;
    s.wander = PlatePresets::wander;

    // A plain increment: the block chain re-applies everything at its next block even when no
    // value differs, and it wraps the counter itself when it stamps a change.
    s.changeCounter += loads;
    engine.clearTails();
}

void SolvanePlateAudioProcessor::setCutTarget (CutFilter filter, float frequency)
{
    cutTargets[(size_t) filter] = frequency;
    if (! audioThreadMayRun)
        applyCutTarget (filter, frequency);
}

void SolvanePlateAudioProcessor::applyCutTarget (CutFilter filter, float frequency)
{
    switch (filter)
    {
        case inHiCut: inHiCutFilter.frequency.setTargetValue (frequency); break;
        case inLoCut: inLoCutFilter.frequency.setTargetValue (frequency); break;
        case eqHiCut: eqHiCutFilter.frequency.setTargetValue (frequency); break;
        case eqLoCut: eqLoCutFilter.frequency.setTargetValue (frequency); break;
        case numCutFilters: break;
    }
}

void SolvanePlateAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    const auto state = valueTreeState.copyState();
    if (const auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void SolvanePlateAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (sizeInBytes > maxStateBytes)
        return;

    const auto xml = readStateXml (data, sizeInBytes);
    if (xml == nullptr)
        return;

    auto restored = parameterTreeOf (*xml);

    boundExponents (restored);
    keepCurrentValuesWhereTheStateHasNone (restored, valueTreeState);

    const auto presetBefore = (int) parameters.verbAlgo.load();

    restoringThread = std::this_thread::get_id();
    valueTreeState.replaceState (restored);
    restoringThread = std::thread::id();

    // The stored parameter values stand; the engine takes the stored preset's own settings.
    const auto presetAfter = (int) parameters.verbAlgo.load();
    if (presetAfter != presetBefore)
    {
        requestTailClear();
        postEngineOnlySettings (presetAfter);
    }
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new SolvanePlateAudioProcessor();
}
