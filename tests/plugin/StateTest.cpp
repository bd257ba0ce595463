/*
 * Checks how the processor writes and restores its state blob: the layout of the bytes a fresh
 * instance writes, which parts of a restored blob are kept or dropped, exact round trips between
 * instances, survival of truncated, bit-flipped and deeply nested input, and states that lack
 * parameters added later. Helpers in the anonymous namespace copy a processor's state into a byte
 * vector, build blobs around hand-written XML, and parse a blob back into an XmlElement.
 * Engine-only settings are read through currentSettings, which reports what the engine takes at
 * the next block. For that reason, tests that play the processor run one silent block after a
 * restore before reading them.
 */
#include "ParameterAccess.h"
#include "PluginProcessor.h"
#include "SolvanePlateAudioProcessorProbe.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace
{
using Bytes = std::vector<juce::uint8>;

// Every parameter ID, in ascending byte order.
const char* const sortedIds[] = {
    "colorAir",      "colorWarmth", "dampingHiFreq", "dampingHiMult", "dampingLoFreq", "dampingLoMult", "dcCut",
    "decay",         "diffusion",   "earlyLvl",      "earlySend",     "eqHiCut",       "eqLoCut",       "focusRecovery",
    "focusStrength", "freeze",      "gateHold",      "gateOn",        "gateRelease",   "gateThreshold", "inDamp",
    "inHiCut",       "inLoCut",     "inputGain",     "lateLvl",       "mix",           "modDepth",      "modRate",
    "outDamp",       "outputGain",  "pageNum",       "preDelay",      "preDelayNote",  "preDelaySync",  "roomSize",
    "spinDiff",      "spinLim",     "tankDamp",      "verbAlgo",      "wander",        "width",
};
// Counts the ids, and so the PARAM children a full saved state must hold; the first test also
// expects the saved children in exactly this order.
constexpr int parameterCount = (int) std::size (sortedIds);

// Used both for prepareToPlay and as the length of each silent block, so a block never exceeds
// what the processor was prepared for.
constexpr int blockSize = 256;

// Copies the state into a plain byte vector, so blobs can be compared with == and edited byte by
// byte after the MemoryBlock is gone.
Bytes save (SolvanePlateAudioProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    const auto* data = static_cast<const juce::uint8*> (block.getData());
    return { data, data + block.getSize() };
}

void restore (SolvanePlateAudioProcessor& p, const Bytes& blob)
{
    // The size is cast to int because setStateInformation takes an int; the largest blob built
    // here, about 41 MB of digits, stays well below that limit.
    p.setStateInformation (blob.data(), (int) blob.size());
}

// Writes the low byte first: 0x80000000 becomes the bytes 00 00 00 80, as the wrapper's length
// field is read back with littleEndianInt.
void writeLittleEndian (juce::uint32 value, juce::uint8* destination)
{
    for (int i = 0; i < 4; ++i)
        destination[i] = (juce::uint8) (value >> (8 * i));
}

// The binary XML wrapper around the given text, with the length field set as a writer would,
// or to the given value.
Bytes wrap (const std::string& xml, std::optional<juce::uint32> lengthField = {})
{
    // Four magic bytes, then four zero bytes that hold the length until it is written at the end.
    Bytes blob { 'V', 'C', '2', '!', 0, 0, 0, 0 };
    blob.insert (blob.end(), xml.begin(), xml.end());
    // The terminating zero is not counted in the length: wrapping "mix=50" gives 8 + 6 + 1 = 15
    // bytes with a length field of 6.
    blob.push_back (0);
    // value_or lets a case write a length field that disagrees with the text, such as 0 or
    // 0x7fffffff, while every other byte stays the same.
    writeLittleEndian (lengthField.value_or ((juce::uint32) xml.size()), blob.data() + 4);
    return blob;
}

// Parses the text between the 8-byte header and the terminating zero, hence the offset 8 and the
// size minus 9. It ignores the length field, so it reads whatever text the blob holds, and it
// returns null when that text is not XML.
std::unique_ptr<juce::XmlElement> xmlOf (const Bytes& blob)
{
    return juce::parseXML (
        juce::String::fromUTF8 (reinterpret_cast<const char*> (blob.data()) + 8, (int) blob.size() - 9));
}

// Runs one block of stereo silence so the processor applies the settings it holds for the next
// block; callers prepare it first, as startPlaying does.
void playSilence (SolvanePlateAudioProcessor& p)
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    buffer.clear();
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);
}

void startPlaying (SolvanePlateAudioProcessor& p)
{
    // 48 kHz with blockSize announced before the first block, so every processBlock call gets no
    // more samples than prepared.
    p.prepareToPlay (48000.0, blockSize);
    playSilence (p);
}

// Seven plate settings the engine takes from the loaded preset. In the round-trip test, a source
// whose dcCut parameter is set to 77 still expects 5 here, so these values do not follow the
// parameters of the same names.
struct EngineOnly
{
    float inDamp, tankDamp, outDamp, dcCut, spinDiff, spinLim, wander;
};

// EXPECT_FLOAT_EQ allows a few units in the last place, so settings computed in float still match
// the literal constants below.
void expectEngineOnly (SolvanePlateAudioProcessor& p, const EngineOnly& e)
{
    // What the engine takes at the next block.
    const auto s = p.currentSettings().plate;
    EXPECT_FLOAT_EQ (s.inDamp, e.inDamp);
    EXPECT_FLOAT_EQ (s.tankDamp, e.tankDamp);
    EXPECT_FLOAT_EQ (s.outDamp, e.outDamp);
    EXPECT_FLOAT_EQ (s.dcCut, e.dcCut);
    EXPECT_FLOAT_EQ (s.spinDiff, e.spinDiff);
    EXPECT_FLOAT_EQ (s.spinLim, e.spinLim);
    EXPECT_FLOAT_EQ (s.wander, e.wander);
}

// The engine's own settings and its count of preset loads, as the engine takes them at the next block.
std::array<float, 8> engineOnlyOf (SolvanePlateAudioProcessor& p)
{
    const auto s = p.currentSettings().plate;
    // changeCounter is appended as the eighth float, so one array comparison shows whether a
    // restore counted as a preset load.
    return { s.inDamp, s.tankDamp, s.outDamp, s.dcCut, s.spinDiff, s.spinLim, s.wander, (float) s.changeCounter };
}

// What the engine holds for the default preset; the round-trip cases expect it whenever the stored
// verbAlgo is the default.
const EngineOnly classicPlate { 0.9f, 0.9f, 0.9f, 5, 0.1f, 2.5f, 0.05f };
// What the engine holds once verbAlgo 24 is stored; only the three damping values and dcCut differ
// from classicPlate.
const EngineOnly loFiPlate { 0.3f, 0.6f, 0.3f, 40, 0.1f, 2.5f, 0.05f };

// The values in which two sets of the same names differ, one per line; empty when they agree.
std::string differencesBetween (const std::map<juce::String, float>& actual,
                                const std::map<juce::String, float>& expected)
{
    std::string text;
    // Walks expected only, so a name present only in actual is never reported; at() throws
    // std::out_of_range if actual lacks a name that expected has. The comparison is exact, because
    // a round trip must give back the very same float.
    for (const auto& [name, value] : expected)
        if (actual.at (name) != value)
            text += (name + " is " + juce::String (actual.at (name)) + ", expected " + juce::String (value) + "\n")
                        .toStdString();
    return text;
}

// The first parameter that is not a finite value inside its range, or an empty string.
std::string firstParameterOutOfRange (SolvanePlateAudioProcessor& p)
{
    for (auto* param : p.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param);
        // Reads the value through plainValue by ID, so a parameter fails here if its plain value
        // is NaN or infinite, as well as when it is past either end.
        const auto value = plainValue (p, ranged->getParameterID());
        const auto range = ranged->getNormalisableRange();
        // The negated form also catches NaN, for which both range comparisons are false.
        if (! (std::isfinite (value) && value >= range.start && value <= range.end))
            return (ranged->getParameterID() + " = " + juce::String (value)).toStdString();
    }
    return {};
}
} // namespace

// The header must be the magic text, then a little-endian length equal to the blob size less 9 (8
// header bytes and the terminating zero), and the blob must end in a zero byte.
TEST (State, FreshInstanceWritesTheBinaryXmlWrapperWithEveryParameterInIdOrder)
{
    SolvanePlateAudioProcessor processor;
    const auto blob = save (processor);
    ASSERT_GT (blob.size(), 9u);

    EXPECT_EQ (std::string (blob.begin(), blob.begin() + 4), "VC2!");
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (blob.data() + 4), blob.size() - 9);
    EXPECT_EQ (blob.back(), 0);

    // The text without header and terminator. The three-character search set is built with an
    // explicit length so that its zero byte counts.
    const std::string text (blob.begin() + 8, blob.end() - 1);
    EXPECT_EQ (text.find_first_of (std::string ("\r\n\0", 3)), std::string::npos) << "one line, one terminator";
    EXPECT_EQ (text.rfind ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", 0), 0u) << text.substr (0, 60);

    const auto xml = xmlOf (blob);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "PARAMS");
    // A fresh root carries no attributes, only one PARAM child per parameter.
    EXPECT_EQ (xml->getNumAttributes(), 0);
    ASSERT_EQ (xml->getNumChildElements(), parameterCount);

    // Children are matched to sortedIds by position, so this fails if the writer orders the ids
    // any other way or skips one.
    int i = 0;
    for (auto* child : xml->getChildIterator())
    {
        const auto* id = sortedIds[i++];
        EXPECT_EQ (child->getTagName(), "PARAM") << id;
        // ASSERT rather than EXPECT stops before attributes are read by index when the count is
        // wrong; the order is checked too, id first and then value.
        ASSERT_EQ (child->getNumAttributes(), 2) << id;
        EXPECT_EQ (child->getAttributeName (0), "id");
        EXPECT_EQ (child->getAttributeName (1), "value");
        EXPECT_EQ (child->getStringAttribute ("id"), id);
        // Parsed as double and narrowed to float. Exact equality means the written text keeps
        // enough digits for the float to come back unchanged.
        EXPECT_EQ ((float) child->getDoubleAttribute ("value"), plainValue (processor, id)) << id;
    }
}

// Each case restores one blob into a fresh instance and compares every parameter with its own
// default, overridden by the case's changes. It then checks that no preset load was counted, and
// what root tag and child count the next save holds.
TEST (State, RestoreTakesWhatAWellFormedBlobHoldsAndIgnoresTheRest)
{
    // A state holding only mix at 50; the cases below wrap it under broken headers and length
    // fields.
    const std::string mixOnly =
        R"(<?xml version="1.0" encoding="UTF-8"?><PARAMS><PARAM id="mix" value="50.0"/></PARAMS>)";
    const auto mixBlob = wrap (mixOnly);
    auto wrongMagic = mixBlob;
    // Changes only the fourth magic byte, so every other byte still matches mixBlob.
    wrongMagic[3] = '?';

    SolvanePlateAudioProcessor longerDecaySource;
    // Gives the last case a real saved state that differs from a fresh one in decay alone.
    setPlainValue (longerDecaySource, "decay", 5);

    struct Case
    {
        const char* what;
        Bytes blob;
        std::map<juce::String, float> changes;
        // Defaults for cases that do not state what the later save holds: the usual root and one
        // child per parameter.
        juce::String savedRoot = "PARAMS";
        int savedChildren = parameterCount;
    };
    // A header alone, a wrong magic number, a zero or negative length field, text that is not XML,
    // or an attribute given twice leave every value unchanged. A length field past the end of the
    // data still yields mix 50. Out-of-range values land at a range end (decay 99 and
    // 1e99999999999 give 12, eqHiCut -5 gives 1000), and a tiny negative mix gives 0. An unknown
    // child is skipped but kept in the next save. A foreign root supplies its children and keeps
    // its tag.
    const Case cases[] = {
        { "eight bytes", Bytes (mixBlob.begin(), mixBlob.begin() + 8), {} },
        { "another magic number", wrongMagic, {} },
        { "length field zero", wrap (mixOnly, 0u), {} },
        { "negative length field", wrap (mixOnly, 0x80000000u), {} },
        { "text that is no XML", wrap ("mix=50"), {} },
        { "an attribute given twice", wrap (R"(<PARAMS><PARAM id="mix" value="" value="50"/></PARAMS>)"), {} },
        { "length field beyond the data", wrap (mixOnly, 0x7fffffffu), { { "mix", 50 } } },
        { "foreign root with one child",
          wrap (R"(<Other><PARAM id="mix" value="50"/></Other>)"),
          { { "mix", 50 } },
          "Other" },
        { "value above the range", wrap (R"(<PARAMS><PARAM id="decay" value="99"/></PARAMS>)"), { { "decay", 12 } } },
        { "value below the range",
          wrap (R"(<PARAMS><PARAM id="eqHiCut" value="-5"/></PARAMS>)"),
          { { "eqHiCut", 1000 } } },
        { "exponents past any int",
          wrap (
              R"(<PARAMS><PARAM id="decay" value="1e99999999999"/><PARAM id="mix" value=" -2.5E-0000099999999999x"/></PARAMS>)"),
          { { "decay", 12 }, { "mix", 0 } } },
        { "child with an unknown id",
          wrap (R"(<PARAMS><PARAM id="gone" value="&lt;3 &amp; &#x41;&#66;"/><PARAM id="mix" value="50"/></PARAMS>)"),
          { { "mix", 50 } },
          "PARAMS",
          parameterCount + 1 },
        { "the current preset with its decay edited", save (longerDecaySource), { { "decay", 5 } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        SolvanePlateAudioProcessor processor;
        // Expected values start from this fresh instance's own values, so each case lists only
        // what the restore should change.
        auto expected = allPlainValues (processor);
        for (const auto& [id, value] : c.changes)
            expected[id] = value;
        // Captured before the restore; an equal array afterwards means the restore neither counted
        // as a preset load nor changed the engine-only settings.
        const auto engineOnlyBefore = engineOnlyOf (processor);

        restore (processor, c.blob);

        EXPECT_EQ (allPlainValues (processor), expected);
        EXPECT_EQ (engineOnlyOf (processor), engineOnlyBefore) << "no preset loaded";

        // Saving after the restore shows what the restore kept beyond the parameter values, such
        // as a foreign root tag or an unknown child.
        const auto saved = xmlOf (save (processor));
        ASSERT_NE (saved, nullptr);
        EXPECT_EQ (saved->getTagName(), c.savedRoot);
        EXPECT_EQ (saved->getNumChildElements(), c.savedChildren);
    }
}

// A restore keeps only what the plug-in writes itself, so whatever a damaged or foreign state
// carries does not travel on into every later save; values that are no numbers, and states far
// beyond any size the plug-in writes, leave the parameters as they are.
TEST (State, RestoreKeepsOnlyEachParametersIdAndValue)
{
    // 40000 well-formed attributes named a0 to a39999, which make a tag of several hundred
    // kilobytes.
    std::string manyAttributes;
    for (int i = 0; i < 40000; ++i)
        manyAttributes += " a" + std::to_string (i) + "=\"" + std::to_string (i) + "\"";

    struct Case
    {
        const char* what;
        std::string xml;
        float mix;
    };
    // The first four cases surround a valid mix of 50 with extra attributes, text or elements, and
    // must still set it. The others carry no usable number or exceed a megabyte, and must leave
    // mix at the 35 set before the restore.
    const Case cases[] = {
        { "attributes on the root and on a parameter",
          R"(<PARAMS junk="1"><PARAM id="mix" value="50" extra="x"/></PARAMS>)", 50 },
        { "40000 attributes on a parameter", "<PARAMS><PARAM id=\"mix\" value=\"50\"" + manyAttributes + "/></PARAMS>",
          50 },
        { "40000 attributes on the root", "<PARAMS" + manyAttributes + R"(><PARAM id="mix" value="50"/></PARAMS>)",
          50 },
        { "text and elements inside a parameter",
          R"(<PARAMS><PARAM id="mix" value="50">text<deep a="1"/></PARAM></PARAMS>)", 50 },
        { "a value that is letters", R"(<PARAMS><PARAM id="mix" value="abc"/></PARAMS>)", 35 },
        { "an empty value", R"(<PARAMS><PARAM id="mix" value=""/></PARAMS>)", 35 },
        { "no value", R"(<PARAMS><PARAM id="mix"/></PARAMS>)", 35 },
        { "infinity written out", R"(<PARAMS><PARAM id="mix" value="inf"/></PARAMS>)", 35 },
        { "a state of more than a megabyte",
          "<PARAMS>" + std::string (1 << 20, ' ') + R"(<PARAM id="mix" value="50"/></PARAMS>)", 35 },
        { "an entity flood of more than a megabyte",
          R"(<PARAMS><PARAM id="mix" value="50" a=")" +
              []
              {
                  std::string t;
                  // 250000 references of five bytes each make 1,250,000 bytes of attribute text.
                  for (int i = 0; i < 250000; ++i)
                      t += "&amp;";
                  return t;
              }()
              + R"("/></PARAMS>)",
          35 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        SolvanePlateAudioProcessor processor;
        // A known value that no case writes, so a refused restore shows as mix staying at 35.
        setPlainValue (processor, "mix", 35);
        restore (processor, wrap (c.xml));
        EXPECT_EQ (plainValue (processor, "mix"), c.mix);

        // Whether the restore took the value or refused it, the next save must hold only PARAM
        // children with exactly id and value and nothing inside them.
        const auto saved = xmlOf (save (processor));
        ASSERT_NE (saved, nullptr);
        EXPECT_EQ (saved->getNumAttributes(), 0);
        for (const auto* child : saved->getChildIterator())
        {
            EXPECT_EQ (child->getTagName(), "PARAM");
            EXPECT_EQ (child->getNumAttributes(), 2) << child->toString();
            EXPECT_EQ (child->getNumChildElements(), 0);
            EXPECT_TRUE (child->hasAttribute ("id") && child->hasAttribute ("value"));
        }
    }
}

TEST (State, RoundTripRestoresEveryStoredValueAndTheStoredPresetsEngineSettings)
{
    using Setup = std::function<void (SolvanePlateAudioProcessor&)>;
    // A setup that leaves the instance as constructed.
    const Setup nothing = [] (auto&) {};

    struct Case
    {
        const char* what;
        Setup source;
        Setup receiver;
        bool receiverPlaying;
        EngineOnly engine;
    };
    // The expected engine settings follow the stored verbAlgo alone. A source with 24 gives
    // loFiPlate. A receiver set to 24 that is given a default-preset state gives classicPlate. The
    // dcCut edit to 77 in the second case does not reach the engine.
    const Case cases[] = {
        { "a new instance into an edited one", nothing,
          [] (auto& p)
          {
              setPlainValue (p, "decay", 7);
              setPlainValue (p, "mix", 20);
              setPlainValue (p, "inHiCut", 3000);
          },
          false, classicPlate },
        { "an edited instance into a new one",
          [] (auto& p)
          {
              for (const auto& [id, value] : { std::pair { "decay", 3.3f },
                                               { "mix", 42.0f },
                                               { "eqLoCut", 250.0f },
                                               { "pageNum", 1.0f },
                                               { "dcCut", 77.0f },
                                               { "inputGain", -6.5f },
                                               { "colorAir", 12.5f },
                                               { "width", 61.0f } })
                  setPlainValue (p, id, value);
          },
          nothing, false, classicPlate },
        { "another preset, edited, into a playing instance",
          [] (auto& p)
          {
              setPlainValue (p, "verbAlgo", 24);
              setPlainValue (p, "decay", 6);
              setPlainValue (p, "inLoCut", 300);
              setPlainValue (p, "width", 12);
          },
          nothing, true, loFiPlate },
        { "the first preset into an instance playing another", [] (auto& p) { setPlainValue (p, "decay", 2.2f); },
          [] (auto& p) { setPlainValue (p, "verbAlgo", 24); }, true, classicPlate },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        SolvanePlateAudioProcessor source, receiver;
        c.source (source);
        c.receiver (receiver);
        // Preparing and running one block before the restore means the state arrives while the
        // receiver is already playing.
        if (c.receiverPlaying)
            startPlaying (receiver);
        const auto blob = save (source);

        // A playing receiver applies the restored preset at its next block, so one silent block
        // runs before currentSettings is read.
        restore (receiver, blob);
        if (c.receiverPlaying)
            playSilence (receiver);

        EXPECT_EQ (allPlainValues (receiver), allPlainValues (source));
        // Re-saving must reproduce the source's bytes exactly, which also pins down id order and
        // number formatting.
        EXPECT_EQ (save (receiver), blob);
        expectEngineOnly (receiver, c.engine);

        // Unlike the engine-only settings, the filter cutoffs must follow the stored parameters.
        const auto cutoffs = receiver.currentSettings().cutoffs;
        // ids is indexed by the enumerator, so its order has to match PlateChain's values for
        // these four filters.
        for (const auto filter : { PlateChain::inHiCut, PlateChain::inLoCut, PlateChain::eqHiCut, PlateChain::eqLoCut })
        {
            const char* ids[] = { "inHiCut", "inLoCut", "eqHiCut", "eqLoCut" };
            EXPECT_EQ (cutoffs[filter], plainValue (source, ids[filter])) << ids[filter];
        }
    }
}

// Every value the state keeps comes back on either side of its default: each parameter moved from
// its default most of the way towards either end of its range, where the range leaves room (a
// choice to the next item at least), and the editor smaller and larger than its design size. The
// receiving instance holds the default, so that the restore has to change it.
TEST (State, EverySavedValueRoundTripsOnBothSidesOfItsDefault)
{
    using Setter = std::function<void (SolvanePlateAudioProcessor&, float)>;
    struct Case
    {
        std::string what;
        Setter set;
        float defaultValue, value;
    };
    std::vector<Case> cases;

    SolvanePlateAudioProcessor reference;
    for (auto* param : reference.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param);
        ASSERT_NE (ranged, nullptr);
        const auto id = ranged->getParameterID();
        const auto range = ranged->getNormalisableRange();
        // The default is held normalised, so it is mapped back to the plain range before it is
        // compared with the range ends.
        const auto defaultValue = range.convertFrom0to1 (ranged->getDefaultValue());
        for (const auto end : { range.start, range.end })
        {
            // An end that equals the default leaves no room on that side, and that side gets no
            // case.
            if (end == defaultValue)
                continue;
            // Moves 70 % of the way from the default toward the end, then snaps to a legal value.
            // A default of 0 on 0..100 gives 70. A choice going from 0 toward 1 with an interval
            // of 1 snaps 0.7 up to 1, the next item.
            const auto value = range.snapToLegalValue (defaultValue + 0.7f * (end - defaultValue));
            cases.push_back ({ (id + (end < defaultValue ? " below" : " above") + " its default").toStdString(),
                               [id] (auto& p, float v) { setPlainValue (p, id, v); }, defaultValue, value });
        }
    }
    // 0.75 and 1.5 put the editor below and above its design scale of 1; the labels read 75 % and
    // 150 %.
    for (const auto scale : { 0.75f, 1.5f })
        cases.push_back ({ "the editor at " + std::to_string ((int) (scale * 100.0f)) + " %",
                           [] (auto& p, float v) { p.setEditorScale (v); }, 1.0f, scale });

    // The editor scale is kept in the state next to the parameters, so it joins the compared map
    // under its own key.
    const auto savedValues = [] (SolvanePlateAudioProcessor& p)
    {
        auto values = allPlainValues (p);
        values["editor scale"] = p.getEditorScale();
        return values;
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        SolvanePlateAudioProcessor source, receiver;
        c.set (source, c.value);
        c.set (receiver, c.defaultValue);
        // Guards the test itself: if source and receiver already agreed, a restore that did
        // nothing would still pass.
        ASSERT_NE (differencesBetween (savedValues (receiver), savedValues (source)), "");

        restore (receiver, save (source));

        // differencesBetween lists every name that differs, so a failure reports all the values
        // that did not come back, not just the first.
        EXPECT_EQ (differencesBetween (savedValues (receiver), savedValues (source)), "");
    }
}

// Every blob is restored into the same instance in turn, so each one meets whatever the previous
// ones left. After each restore, every parameter must be finite and in range, and one block of
// noise must give finite output.
TEST (State, HostileBlobsNeitherCrashNorLeaveAParameterOutsideItsRange)
{
    SolvanePlateAudioProcessor source;
    // A non-default preset and decay make the valid blob differ from a fresh state, so the final
    // check can tell whether it still applies.
    setPlainValue (source, "verbAlgo", 24);
    setPlainValue (source, "decay", 6);
    const auto valid = save (source);

    std::vector<std::pair<std::string, Bytes>> blobs;
    // Every prefix of the valid blob, from no bytes through the whole blob.
    for (size_t length = 0; length <= valid.size(); ++length)
        blobs.emplace_back ("first " + std::to_string (length) + " bytes",
                            Bytes (valid.begin(), valid.begin() + (long) length));

    // A fixed seed makes the flipped bits, and the noise fed in below, the same on every run.
    juce::Random random (2024);
    for (int i = 0; i < 2000; ++i)
    {
        auto flipped = valid;
        // 1 + nextInt(4) gives one to four flips. Each flip inverts one random bit of one random
        // byte, header included.
        for (int flips = 1 + random.nextInt (4); --flips >= 0;)
            flipped[(size_t) random.nextInt ((int) flipped.size())] ^= (juce::uint8) (1 << random.nextInt (8));
        blobs.emplace_back ("bit flips, round " + std::to_string (i), flipped);
    }

    // Tiny lengths, exactly the header size, the largest positive int, and values that read as
    // negative when taken as signed ints; 0xfffffff7, for example, reads as -9.
    for (const auto length : { 1u, 8u, 0x7fffffffu, 0x80000000u, 0xfffffff7u, 0xffffffffu })
    {
        auto withLength = valid;
        writeLittleEndian (length, withLength.data() + 4);
        blobs.emplace_back ("length field " + std::to_string (length), withLength);
    }

    // Builds a document in which every parameter gets the same value text, and optionally one
    // shared id in place of each parameter's own.
    const auto document = [] (const std::string& value, const std::string& id = {})
    {
        std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><PARAMS>";
        for (const auto* parameterId : sortedIds)
            xml += "<PARAM id=\"" + (id.empty() ? std::string (parameterId) : id) + "\" value=\"" + value + "\"/>";
        return xml + "</PARAMS>";
    };
    // Value texts that a number parser may take as overflow, underflow, NaN, infinity, hex or
    // negative zero, plus strings of raw high bytes.
    for (const auto* value : { "1e999", "-1e999", "1e-999", "nan", "NaN", "-nan", "inf", "-inf", "Infinity", "", "abc",
                               "0x7f", "-0", "1e38", "-3.4e38", "\xff\xfe", "\xc0\x80", "5\x80\x80", "\xe2\x82" })
        blobs.emplace_back (std::string ("every value ") + value, wrap (document (value)));
    // All 41 parameters get a million nines each, about 41 MB of text.
    blobs.emplace_back ("a million digits", wrap (document (std::string (1000000, '9'))));
    blobs.emplace_back ("an id of 100000 characters", wrap (document ("1", std::string (100000, 'd'))));
    blobs.emplace_back ("ids with bytes that are no UTF-8", wrap (document ("1", "mi\xffx")));

    const auto repeated = [] (const std::string& piece, int count)
    {
        std::string text;
        for (int i = 0; i < count; ++i)
            text += piece;
        return text;
    };
    // Places depth opening pieces and as many closing ones before a valid mix child, so a parser
    // that recursed once per level would go 200000 levels deep.
    const auto nested = [&repeated] (const std::string& open, const std::string& close, int depth)
    {
        return wrap ("<PARAMS>" + repeated (open, depth) + repeated (close, depth)
                     + R"(<PARAM id="mix" value="1"/></PARAMS>)");
    };
    blobs.emplace_back ("nested 200000 deep", nested ("<a>", "</a>", 200000));
    blobs.emplace_back ("nested under attributes that close tags", nested ("<a v=\"/>\">", "</a>", 200000));
    blobs.emplace_back ("nested under single-quoted closing tags", nested ("<a v='</a>'>", "</a>", 200000));
    blobs.emplace_back ("nested under text that closes tags", nested ("<a>/>", "</a>", 200000));
    blobs.emplace_back ("nested behind processing instructions", nested ("<a><? /> ?>", "</a>", 200000));
    blobs.emplace_back ("nested behind a broken character reference",
                        wrap ("<PARAMS><b v=\"&#x\" w=\"" + repeated ("<a>", 200000) + "\"/></PARAMS>"));
    blobs.emplace_back ("nested behind an entity that ends far away",
                        wrap ("<PARAMS><b v=\"&x\" w=\"" + repeated ("<a>", 200000) + ";\"/></PARAMS>"));
    blobs.emplace_back ("broken UTF-8 sequences at the end", wrap ("<?xml " + repeated ("\xff", 64) + "?>"));
    blobs.emplace_back ("text after a processing instruction inside an element",
                        wrap (R"(<PARAMS><?pi?>text<PARAM id="mix" value="1"/></PARAMS>)"));
    // An entity whose replacement text refers to itself, so unlimited expansion would never end.
    blobs.emplace_back (
        "an entity that contains itself",
        wrap (R"(<?xml version="1.0"?><!DOCTYPE PARAMS [<!ENTITY e "<a>&e;</a>">]><PARAMS>&e;</PARAMS>)"));

    // Prepared once; the same 32-sample buffer is refilled with noise in -0.5..0.5 for each blob.
    source.prepareToPlay (48000.0, blockSize);
    juce::AudioBuffer<float> buffer (2, 32);
    juce::MidiBuffer midi;
    for (const auto& [what, blob] : blobs)
    {
        restore (source, blob);
        // ASSERT stops at the first failure, so the streamed label names the blob that broke the
        // range.
        ASSERT_EQ (firstParameterOutOfRange (source), "") << what;

        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                buffer.setSample (channel, i, random.nextFloat() - 0.5f);
        // The noise runs the engine with whatever settings the blob left, and every output sample
        // must be finite.
        source.processBlock (buffer, midi);
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                ASSERT_TRUE (std::isfinite (buffer.getSample (channel, i))) << what;
    }

    // After all that, a valid blob still restores exactly.
    SolvanePlateAudioProcessor reference;
    // A fresh instance restoring the same bytes supplies the expected values, so source must match
    // it despite every blob before.
    restore (reference, valid);
    restore (source, valid);
    EXPECT_EQ (allPlainValues (source), allPlainValues (reference));
}

// A project saved before Freeze, the synced pre-delay and the gate existed holds none of them and
// played without them: it opens with them at their defaults, whatever the instance had, while a
// first-version parameter a state leaves out keeps its value as before.
TEST (State, AProjectFromBeforeTheNewerParametersOpensWithThemAtTheirDefaults)
{
    SolvanePlateAudioProcessor saved;
    setPlainValue (saved, "decay", 5.0f);
    auto xml = juce::AudioProcessor::getXmlFromBinary (save (saved).data(), (int) save (saved).size());
    ASSERT_NE (xml, nullptr);
    // Removing these children produces a state as an older version wrote it: the newer parameters
    // are absent, and so is mix, a first-version parameter.
    for (const auto* id :
         { "freeze", "preDelaySync", "preDelayNote", "gateOn", "gateThreshold", "gateHold", "gateRelease", "mix" })
        xml->removeChildElement (xml->getChildByAttribute ("id", id), true);
    juce::MemoryBlock older;
    juce::AudioProcessor::copyXmlToBinary (*xml, older);

    SolvanePlateAudioProcessor reopened;
    // Every removed parameter is first moved off its default, so the restore has to reset the
    // newer ones and must leave mix alone.
    const std::map<juce::String, float> edited = { { "freeze", 1 },          { "preDelaySync", 1 },
                                                   { "preDelayNote", 11 },   { "gateOn", 1 },
                                                   { "gateThreshold", -20 }, { "gateHold", 800 },
                                                   { "gateRelease", 300 },   { "mix", 42 } };
    for (const auto& [id, value] : edited)
        setPlainValue (reopened, id, value);
    // older lacks all of these ids but still carries decay at 5.
    reopened.setStateInformation (older.getData(), (int) older.getSize());

    EXPECT_EQ (plainValue (reopened, "decay"), 5.0f);
    EXPECT_EQ (plainValue (reopened, "mix"), 42.0f) << "a first-version parameter the state lacks keeps its value";
    for (const auto& [id, value] : edited)
    {
        if (id != "mix")
        {
            // ParameterTable's default is in plain units, the same units plainValue returns.
            EXPECT_EQ (plainValue (reopened, id), ParameterTable::find (id)->defaultValue) << id;
        }
    }
}
