/*
 * Checks the host-visible parameter set of the plate reverb processor against the literal table
 * expectedParameters, so any change to an ID, its order, range, default, unit, kind or meta flag
 * fails here. Small helpers read a parameter's ID, map its JUCE class to a ParameterKind, and
 * check that a switch or choice both shows and parses its items. The tests walk
 * ParameterTable::all(), the processor's getParameters() list and its valueTreeState, and compare
 * each against the expected rows by index. They also build parameters straight from ParameterSpec
 * rows to cover the table's construction path. Value text formatting and typed-text parsing come
 * last, including a show-then-type-back round trip for every parameter.
 */
#include "ParameterTable.h"
#include "PluginProcessor.h"

#include <gtest/gtest.h>

// Found by the test framework beside the enum, so that a wrong kind reads as its name.
static void PrintTo (ParameterKind kind, std::ostream* out)
{
    *out << (kind == ParameterKind::toggle ? "switch" : kind == ParameterKind::choice ? "choice" : "continuous");
}

namespace
{
// One expected parameter. The array position is the host order, so a row's index is compared both
// with the processor's parameter index and with the matching Parameter enumerator's value.
struct ParameterRow
{
    const char* id;
    // Host display name. Several rows share a name, such as the two "Freq" and the two "Mult"
    // rows, so only the ID tells those rows apart.
    const char* name;
    // Matched against the JUCE class the processor builds, as classified by kindOf.
    ParameterKind kind;
    // Plain range ends, compared with the NormalisableRange start and end.
    float minimum;
    float maximum;
    // Plain value, compared after the parameter's normalised default is converted back through its
    // range.
    float defaultValue;
    // Compared with getLabel(); an empty string means no unit label is shown.
    const char* unit;
    // Expected isMetaParameter() result: true for verbAlgo, pageNum and the seven rows from inDamp
    // to wander.
    bool isMeta;
};

using K = ParameterKind;

// The host-visible parameter list, in host order.
const ParameterRow expectedParameters[] = {
    { "verbAlgo", "Algorithm", K::choice, 0.0f, 26.0f, 0.0f, "", true },
    { "focusStrength", "Strength", K::continuous, 0.0f, 100.0f, 0.0f, "%", false },
    { "focusRecovery", "Recovery", K::continuous, 10.0f, 1200.0f, 150.0f, "ms", false },
    { "preDelay", "PreDelay", K::continuous, 0.0f, 250.0f, 0.0f, "ms", false },
    { "decay", "Decay", K::continuous, 0.1f, 12.0f, 1.5f, "s", false },
    { "diffusion", "Diffuse", K::continuous, 0.0f, 100.0f, 60.0f, "%", false },
    { "colorAir", "Air", K::continuous, 0.0f, 100.0f, 0.0f, "%", false },
    { "colorWarmth", "Warmth", K::continuous, 0.0f, 100.0f, 0.0f, "%", false },
    { "roomSize", "Space Size", K::continuous, 0.0f, 100.0f, 50.0f, "%", false },
    { "width", "Space Width", K::continuous, 0.0f, 100.0f, 100.0f, "%", false },
    { "dampingHiFreq", "Freq", K::continuous, 1000.0f, 20000.0f, 6000.0f, "Hz", false },
    { "dampingHiMult", "Mult", K::continuous, 0.0f, 1.0f, 0.5f, "", false },
    { "dampingLoFreq", "Freq", K::continuous, 20.0f, 1000.0f, 200.0f, "Hz", false },
    { "dampingLoMult", "Mult", K::continuous, 0.0f, 1.0f, 0.3f, "", false },
    { "modRate", "Rate", K::continuous, 0.02f, 5.0f, 0.2f, "Hz", false },
    { "modDepth", "Depth", K::continuous, 0.0f, 100.0f, 40.0f, "%", false },
    { "eqHiCut", "HiCut", K::continuous, 1000.0f, 20000.0f, 12000.0f, "Hz", false },
    { "eqLoCut", "LoCut", K::continuous, 20.0f, 1000.0f, 100.0f, "Hz", false },
    { "earlySend", "ER Send", K::continuous, 0.0f, 1.0f, 0.7f, "", false },
    { "earlyLvl", "ER Lvl", K::continuous, 0.0f, 1.0f, 0.7f, "", false },
    { "lateLvl", "Late Lvl", K::continuous, 0.0f, 1.0f, 0.9f, "", false },
    { "inHiCut", "In Hi-Cut", K::continuous, 1000.0f, 20000.0f, 20000.0f, "Hz", false },
    { "inLoCut", "In Lo-Cut", K::continuous, 20.0f, 1000.0f, 20.0f, "Hz", false },
    { "inputGain", "IN", K::continuous, -24.0f, 24.0f, 0.0f, "dB", false },
    { "mix", "MIX", K::continuous, 0.0f, 100.0f, 100.0f, "%", false },
    { "outputGain", "OUT", K::continuous, -24.0f, 24.0f, 0.0f, "dB", false },
    { "pageNum", "Page", K::choice, 0.0f, 1.0f, 0.0f, "", true },
    { "inDamp", "_i_0001", K::continuous, 0.0f, 1.0f, 1.0f, "", true },
    { "tankDamp", "_i_0002", K::continuous, 0.0f, 1.0f, 1.0f, "", true },
    { "outDamp", "_i_0003", K::continuous, 0.0f, 1.0f, 1.0f, "", true },
    { "dcCut", "_i_0004", K::continuous, 5.0f, 200.0f, 5.0f, "", true },
    { "spinDiff", "_i_0005", K::continuous, 0.0f, 0.5f, 0.1f, "", true },
    { "spinLim", "_i_0006", K::continuous, 0.0f, 10.0f, 2.5f, "", true },
    { "wander", "_i_0007", K::continuous, 0.0f, 1.0f, 0.0f, "", true },
    { "freeze", "Freeze", K::toggle, 0.0f, 1.0f, 0.0f, "", false },
    { "preDelaySync", "PreDelay Sync", K::toggle, 0.0f, 1.0f, 0.0f, "", false },
    { "preDelayNote", "PreDelay Note", K::choice, 0.0f, 14.0f, 5.0f, "", false },
    { "gateOn", "Gate", K::toggle, 0.0f, 1.0f, 0.0f, "", false },
    { "gateThreshold", "Gate Threshold", K::continuous, -80.0f, 0.0f, -40.0f, "dB", false },
    { "gateHold", "Gate Hold", K::continuous, 10.0f, 1000.0f, 250.0f, "ms", false },
    { "gateRelease", "Gate Release", K::continuous, 5.0f, 500.0f, 60.0f, "ms", false },
};

// Precondition: p is non-null and derives from AudioProcessorParameterWithID, as every parameter
// fetched from the value tree state by ID does.
juce::String idOf (juce::AudioProcessorParameter* p)
{
    return dynamic_cast<juce::AudioProcessorParameterWithID*> (p)->getParameterID();
}

// Classifies by the most specific JUCE class, testing Bool first, then Choice; anything else must
// be a Float. A parameter of another class records a failure naming its ID but still returns
// continuous, so the caller's own kind comparison reports it as well.
ParameterKind kindOf (const juce::RangedAudioParameter& p)
{
    if (dynamic_cast<const juce::AudioParameterBool*> (&p) != nullptr)
        return ParameterKind::toggle;
    if (dynamic_cast<const juce::AudioParameterChoice*> (&p) != nullptr)
        return ParameterKind::choice;
    EXPECT_NE (dynamic_cast<const juce::AudioParameterFloat*> (&p), nullptr) << p.getParameterID();
    return ParameterKind::continuous;
}

// A switch or a choice: one step per item, each index shown as its item, and each item typed
// back (in any case) as its index, even where it starts with a number, as "1/16" does.
void expectOffersItems (const juce::RangedAudioParameter& p, const juce::StringArray& items)
{
    // Only a choice carries an item list. Joining with "|" compares both order and count in one
    // readable string. A bool's "Off"/"On" texts are checked only through getText below.
    if (const auto* choice = dynamic_cast<const juce::AudioParameterChoice*> (&p))
    {
        EXPECT_EQ (choice->choices.joinIntoString ("|"), items.joinIntoString ("|"));
    }
    // The step count equals the item count, e.g. 2 for a switch and 6 for the six-note list.
    EXPECT_EQ (p.getNumSteps(), items.size());

    for (int index = 0; index < items.size(); ++index)
    {
        // The index goes through the 0...1 host form first. For example, index 2 of 6 items maps
        // to 2/5 = 0.4 and must read back as "1/16".
        EXPECT_EQ (p.getText (p.convertTo0to1 ((float) index), 100), items[index]) << index;
        // Upper-casing the item checks that parsing ignores case. An item such as "1/16" must
        // resolve to its own index rather than be read as a leading number.
        EXPECT_EQ (p.convertFrom0to1 (p.getValueForText (items[index].toUpperCase())), (float) index) << items[index];
    }
}
} // namespace

// Code reaches a parameter by its enumerator, hosts and saved projects by its ID: each enumerator
// must name the row at its own index. A row that no code names needs none.
TEST (ParameterSet, EachEnumeratorIndexesTheRowOfItsOwnId)
{
    // Pairs each Parameter enumerator with its own spelling through the stringising macro, so a
    // renamed or reordered enumerator shows up as an ID mismatch.
    struct Enumerator
    {
        Parameter parameter;
        const char* id;
    };
#define ENUMERATOR(name)       \
    {                          \
        Parameter::name, #name \
    }
    const Enumerator enumerators[] = {
        ENUMERATOR (verbAlgo),      ENUMERATOR (focusStrength), ENUMERATOR (focusRecovery), ENUMERATOR (preDelay),
        ENUMERATOR (decay),         ENUMERATOR (diffusion),     ENUMERATOR (colorAir),      ENUMERATOR (colorWarmth),
        ENUMERATOR (roomSize),      ENUMERATOR (width),         ENUMERATOR (dampingHiFreq), ENUMERATOR (dampingHiMult),
        ENUMERATOR (dampingLoFreq), ENUMERATOR (dampingLoMult), ENUMERATOR (modRate),       ENUMERATOR (modDepth),
        ENUMERATOR (eqHiCut),       ENUMERATOR (eqLoCut),       ENUMERATOR (earlySend),     ENUMERATOR (earlyLvl),
        ENUMERATOR (lateLvl),       ENUMERATOR (inHiCut),       ENUMERATOR (inLoCut),       ENUMERATOR (inputGain),
        ENUMERATOR (mix),           ENUMERATOR (outputGain),    ENUMERATOR (pageNum),       ENUMERATOR (inDamp),
        ENUMERATOR (tankDamp),      ENUMERATOR (outDamp),       ENUMERATOR (dcCut),         ENUMERATOR (spinDiff),
        ENUMERATOR (spinLim),       ENUMERATOR (wander),        ENUMERATOR (freeze),        ENUMERATOR (preDelaySync),
        ENUMERATOR (preDelayNote),  ENUMERATOR (gateOn),        ENUMERATOR (gateThreshold), ENUMERATOR (gateHold),
        ENUMERATOR (gateRelease),
    };
#undef ENUMERATOR
    // There may be fewer enumerators than table rows, since a row no code names needs no
    // enumerator. There may not be more than the table holds.
    ASSERT_LE ((int) std::size (enumerators), ParameterTable::count());

    for (const auto& e : enumerators)
    {
        SCOPED_TRACE (e.id);
        // The enumerator's underlying value is the row index into both ParameterTable::all() and
        // expectedParameters.
        const auto index = (size_t) e.parameter;
        ASSERT_LT (index, ParameterTable::all().size());
        EXPECT_STREQ (ParameterTable::all()[index].id, e.id);
        // Also ties each enumerator to the host order fixed in this file, not only to the table.
        EXPECT_STREQ (expectedParameters[index].id, e.id);
    }
}

// Each row becomes the host parameter of its kind, and a switch or a choice offers its own row's
// items, not another row's.
TEST (ParameterSet, EveryRowBecomesAHostParameterOfItsKindOfferingItsOwnItems)
{
    // A whole processor is built so parameters are read from its valueTreeState as a host would
    // see them, rather than from the table.
    SolvanePlateAudioProcessor processor;
    for (const auto& spec : ParameterTable::all())
    {
        SCOPED_TRACE (spec.id);
        const auto* p = processor.valueTreeState.getParameter (spec.id);
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (kindOf (*p), spec.kind);
        EXPECT_EQ (p->isMetaParameter(), spec.meta);
        // Continuous rows carry no items. Switch and choice rows must offer exactly their own
        // spec.items, which catches a row built with another row's list.
        if (spec.kind != ParameterKind::continuous)
            expectOffersItems (*p, spec.items);
    }
}

// Rows of the kinds the coming controls take, built the way the table builds its own.
TEST (ParameterSet, SwitchAndChoiceRowsBecomeBoolAndChoiceParametersWithTheirTexts)
{
    // Six items, several starting with digits, to check that text like "1/2" is parsed as an item
    // and not as a number.
    const juce::StringArray notes { "1/64", "1/32", "1/16", "1/8", "1/4", "1/2" };
    struct Typed
    {
        const char* text;
        float plain;
    };
    struct Case
    {
        const char* label;
        // Built with the same ParameterSpec factories the table uses, so these cases cover the
        // construction path without a processor.
        ParameterSpec spec;
        ParameterKind kind;
        juce::StringArray texts;
        float defaultValue;
        bool meta;
        std::vector<Typed> typed;
    };
    // The second case shows hiddenFromAutomation() turning into isMetaParameter() true, with a
    // default of on giving plain 1. In the note case, default index 3 is "1/8", and a bare "4"
    // typed in is taken as index 4.
    const Case cases[] = {
        { "switch, off",
          ParameterSpec::toggle ("freezeTest", "Freeze", false),
          ParameterKind::toggle,
          { "Off", "On" },
          0.0f,
          false,
          { { "on", 1.0f }, { "1", 1.0f }, { "0", 0.0f } } },
        { "switch, on, hidden",
          ParameterSpec::toggle ("syncTest", "Sync", true).hiddenFromAutomation(),
          ParameterKind::toggle,
          { "Off", "On" },
          1.0f,
          true,
          { { "off", 0.0f }, { "On", 1.0f } } },
        { "note choice",
          ParameterSpec::choice ("noteTest", "Note", notes, 3),
          ParameterKind::choice,
          notes,
          3.0f,
          false,
          { { "1/2", 5.0f }, { "1/64", 0.0f }, { "4", 4.0f } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        // Builds one parameter straight from its spec, outside any processor.
        const auto p = ParameterTable::createParameter (c.spec);
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (kindOf (*p), c.kind);
        EXPECT_EQ (p->getParameterID(), c.spec.id);
        EXPECT_EQ (p->getName (100), c.spec.name);
        EXPECT_EQ (p->isMetaParameter(), c.meta);
        // The default is compared in plain units: 0 for off, 1 for on, 3 for the note choice.
        EXPECT_EQ (p->convertFrom0to1 (p->getDefaultValue()), c.defaultValue);
        expectOffersItems (*p, c.texts);
        // Typed text is matched without regard to case and also accepts numbers, e.g. "on" and "1"
        // both give 1 for a switch.
        for (const auto& t : c.typed)
            EXPECT_EQ (p->convertFrom0to1 (p->getValueForText (t.text)), t.plain) << t.text;
    }
}

TEST (ParameterSet, EveryParameterIsListedInHostOrderWithItsRangeDefaultAndUnit)
{
    SolvanePlateAudioProcessor processor;
    const auto& parameters = processor.getParameters();
    // The count must match exactly, so an added or removed parameter fails before any per-row
    // check.
    ASSERT_EQ (parameters.size(), (int) std::size (expectedParameters));

    for (int index = 0; index < parameters.size(); ++index)
    {
        const auto& expected = expectedParameters[index];
        auto* parameter = parameters[index];
        SCOPED_TRACE (expected.id);

        const auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter);
        ASSERT_NE (withId, nullptr);
        EXPECT_EQ (withId->getParameterID(), expected.id);
        // The first 34 came with the first version, Freeze, the synced pre-delay and the gate later.
        EXPECT_EQ (withId->getVersionHint(), index < 34 ? 1 : 2);
        EXPECT_EQ (parameter->getName (100), expected.name);
        EXPECT_EQ (parameter->getLabel(), expected.unit);
        EXPECT_EQ (parameter->isMetaParameter(), expected.isMeta);
        // Every parameter stays automatable, the meta ones included.
        EXPECT_TRUE (parameter->isAutomatable());
        EXPECT_EQ (parameter->getCategory(), juce::AudioProcessorParameter::genericParameter);

        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        ASSERT_NE (ranged, nullptr);
        const auto& range = ranged->getNormalisableRange();
        EXPECT_FLOAT_EQ (range.start, expected.minimum);
        EXPECT_FLOAT_EQ (range.end, expected.maximum);
        // The default is read back in plain units through the range, e.g. decay's stored default
        // maps back to 1.5.
        EXPECT_FLOAT_EQ (ranged->convertFrom0to1 (parameter->getDefaultValue()), expected.defaultValue);

        EXPECT_EQ (kindOf (*ranged), expected.kind);
        // Continuous parameters must be linear and unquantised: interval 0, skew 1, no symmetric
        // skew. The linear-mapping test below relies on exactly this.
        if (expected.kind == ParameterKind::continuous)
        {
            ASSERT_NE (dynamic_cast<juce::AudioParameterFloat*> (parameter), nullptr);
            EXPECT_EQ (range.interval, 0.0f);
            EXPECT_EQ (range.skew, 1.0f);
            EXPECT_FALSE (range.symmetricSkew);
        }
    }
}

TEST (ParameterSet, ChoiceParametersOfferThePresetNamesAndThePages)
{
    SolvanePlateAudioProcessor processor;
    auto* presets = dynamic_cast<juce::AudioParameterChoice*> (processor.valueTreeState.getParameter ("verbAlgo"));
    auto* pages = dynamic_cast<juce::AudioParameterChoice*> (processor.valueTreeState.getParameter ("pageNum"));
    ASSERT_NE (presets, nullptr);
    ASSERT_NE (pages, nullptr);

    const juce::StringArray families { "Classic", "Bright", "Dark",   "Vintage", "Modern",
                                       "Drum",    "Vocal",  "Guitar", "Lo-Fi" };
    const juce::StringArray sizes { "S", "M", "L" };
    // 27 presets: nine families times three sizes.
    ASSERT_EQ (presets->choices.size(), 27);
    // Index i names families[i / 3] and sizes[i % 3]; for example, i = 16 gives "Drum Plate M".
    for (int i = 0; i < 27; ++i)
        EXPECT_EQ (presets->choices[i], families[i / 3] + " Plate " + sizes[i % 3]);

    EXPECT_EQ (pages->choices, (juce::StringArray { "Front", "Advanced" }));
    // A new processor starts at the first item of each choice.
    EXPECT_EQ (presets->getCurrentValueAsText(), "Classic Plate S");
    EXPECT_EQ (pages->getCurrentValueAsText(), "Front");
}

TEST (ParameterSet, HostNormalisedValuesMapLinearlyOntoEachRange)
{
    SolvanePlateAudioProcessor processor;

    struct Case
    {
        const char* id;
        float normalised;
        float plain;
    };
    // Plain = start + normalised × (end − start). So decay gives 0.1 + 0.5 × 11.9 = 6.05,
    // dampingHiFreq gives 1000 + 0.25 × 19000 = 5750, and verbAlgo gives 0.5 × 26 = 13.
    const Case cases[] = {
        { "decay", 0.5f, 6.05f },    { "inputGain", 0.5f, 0.0f }, { "verbAlgo", 0.5f, 13.0f },
        { "verbAlgo", 1.0f, 26.0f }, { "pageNum", 1.0f, 1.0f },   { "dampingHiFreq", 0.25f, 5750.0f },
        { "dcCut", 1.0f, 200.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        auto* parameter = processor.valueTreeState.getParameter (c.id);
        ASSERT_NE (parameter, nullptr);
        // The inverse is checked too, with a tighter tolerance because normalised values lie
        // within 0...1.
        EXPECT_NEAR (parameter->convertFrom0to1 (c.normalised), c.plain, 1.0e-4f);
        EXPECT_NEAR (parameter->convertTo0to1 (c.plain), c.normalised, 1.0e-6f);
    }

    auto* presets = dynamic_cast<juce::AudioParameterChoice*> (processor.valueTreeState.getParameter ("verbAlgo"));
    // Setting 0.5 through the host path selects index 13, which is families[4] with sizes[1].
    presets->setValueNotifyingHost (0.5f);
    EXPECT_EQ (presets->getCurrentChoiceName(), "Modern Plate M");
}

TEST (ParameterSet, EveryParameterIsReachableByIdThroughTheValueTreeState)
{
    SolvanePlateAudioProcessor processor;
    EXPECT_EQ (processor.valueTreeState.state.getType().toString(), "PARAMS");

    for (const auto& expected : expectedParameters)
    {
        SCOPED_TRACE (expected.id);
        // getRawParameterValue gives the plain value the audio code reads. A non-null result
        // proves the ID is registered with the state.
        auto* raw = processor.valueTreeState.getRawParameterValue (expected.id);
        ASSERT_NE (raw, nullptr);
        EXPECT_EQ (idOf (processor.valueTreeState.getParameter (expected.id)), expected.id);
    }
}

// Hosts show each value with its unit and read typed text back with or without it; stored state
// and automation keep their plain and normalised values.
TEST (ParameterSet, HostsShowReadableValuesAndReadTextBack)
{
    SolvanePlateAudioProcessor processor;
    const auto parameter = [&processor] (const char* id) { return processor.valueTreeState.getParameter (id); };
    // U+2212, the minus sign the displayed text uses for negative gains. Typed input accepts both
    // this sign and an ASCII hyphen.
    const juce::String minus = juce::String::charToString ((juce::juce_wchar) 0x2212);

    struct Shown
    {
        const char* id;
        float plain;
        juce::String text;
    };
    // In these cases, precision follows size and unit: Hz below 1 kHz shows whole numbers, and
    // 12000 switches to kHz with one decimal. Seconds show two decimals. Milliseconds show one
    // decimal at 10 but none at 150.
    const Shown shown[] = {
        { "eqLoCut", 150.0f, "150 Hz" },
        { "eqHiCut", 12000.0f, "12.0 kHz" },
        { "modRate", 0.2f, "0.20 Hz" },
        { "decay", 2.4f, "2.40 s" },
        { "preDelay", 10.0f, "10.0 ms" },
        { "focusRecovery", 150.0f, "150 ms" },
        { "mix", 30.0f, "30 %" },
        { "outputGain", -3.0f, minus + "3.0 dB" },
        { "inputGain", 0.0f, "0.0 dB" },
        { "dampingHiMult", 0.5f, "0.50" },
        { "verbAlgo", 0.0f, "Classic Plate S" },
        { "verbAlgo", 16.0f, "Drum Plate M" },
        { "pageNum", 1.0f, "Advanced" },
    };
    for (const auto& c : shown)
        EXPECT_EQ (parameter (c.id)->getText (parameter (c.id)->convertTo0to1 (c.plain), 100), c.text) << c.id;

    struct Typed
    {
        const char* id;
        juce::String text;
        float plain;
    };
    // Typed units are converted into the parameter's own unit. "12k" and "12 kHz" both give 12000.
    // "150 ms" into the seconds-based decay gives 0.15, and "0.1 s" into the millisecond preDelay
    // gives 100. Choice text is matched without regard to case, and a bare number is taken as the
    // index.
    const Typed typed[] = {
        { "eqHiCut", "12k", 12000.0f },
        { "eqHiCut", "12 kHz", 12000.0f },
        { "eqHiCut", "12000", 12000.0f },
        { "eqLoCut", "150 Hz", 150.0f },
        { "outputGain", minus + "3 dB", -3.0f },
        { "outputGain", "-3", -3.0f },
        { "decay", "2.4 s", 2.4f },
        { "decay", "150 ms", 0.15f },
        { "preDelay", "0.1 s", 100.0f },
        { "mix", "30 %", 30.0f },
        { "verbAlgo", "drum plate m", 16.0f },
        { "verbAlgo", "5", 5.0f },
    };
    for (const auto& c : typed)
    {
        auto* p = parameter (c.id);
        EXPECT_NEAR (p->convertFrom0to1 (p->getValueForText (c.text)), c.plain, 1.0e-3f) << c.id << " <- " << c.text;
    }

    // What a host shows, typed back, gives the value to the precision shown.
    for (auto* p : processor.getParameters())
    {
        // Every parameter is a RangedAudioParameter, as the host-order test asserts, so this cast
        // is not checked here.
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);
        // Both range ends and one interior point.
        for (const float normalised : { 0.0f, 0.37f, 1.0f })
        {
            const auto text = p->getText (normalised, 100);
            const auto range = ranged->getNormalisableRange();
            // The tolerance is 0.6 % of the range, the rounding the display allows. For eqHiCut
            // that is 0.006 × 19000 = 114 Hz; for decay it is about 0.071.
            EXPECT_NEAR (ranged->convertFrom0to1 (p->getValueForText (text)), ranged->convertFrom0to1 (normalised),
                         0.006f * (range.end - range.start))
                << ranged->getParameterID() << " shown as " << text;
        }
    }
}
