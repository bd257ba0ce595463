/*
 * Builds the plugin's parameters from one static table of specs and derives from it the host
 * parameters, their value texts and the engine's settings. Each spec carries kind, range, default,
 * unit, decimals, items, a meta flag, a version and an optional route; all builds the table once,
 * createLayout makes one JUCE parameter per row, and textOf and valueOf format and parse every
 * kind. ParameterHandles keeps one raw value per row in the table's order, and chainSettings
 * passes each routed row's value through its route into a fresh PlateChainSettings, so that order
 * is shared state both sides depend on.
 */
#include "ParameterTable.h"

#include "PlatePresets.h"

namespace
{
using Kind = ParameterKind;

// The typographic minus sign that the value texts use; typed text may use either.
const juce::String minusSign = juce::String::charToString ((juce::juce_wchar) 0x2212);

juce::String withDecimals (float value, int decimals)
{
    // With no decimals the value is rounded, so 59.6 shows as 60; otherwise it is fixed to that
    // many places.
    return decimals > 0 ? juce::String (value, decimals) : juce::String (juce::roundToInt (value));
}

// The number a text starts with (after spaces, with an optional sign), and where it ends.
bool readLeadingNumber (const juce::String& text, double& number, int& end)
{
    // Leading whitespace is skipped; start stays on the sign so getDoubleValue reads it with the
    // digits.
    int i = 0;
    while (i < text.length() && juce::CharacterFunctions::isWhitespace (text[i]))
        ++i;
    const int start = i;
    if (i < text.length() && (text[i] == '-' || text[i] == '+'))
        ++i;

    // Digits and at most one decimal point are taken; a second point or any other character ends
    // the number, so "12.5.3 ms" yields 12.5 with end at the second point, and "1e3" yields 1 with
    // "e3" left over.
    int digits = 0;
    for (bool pointSeen = false; i < text.length(); ++i)
    {
        if (juce::CharacterFunctions::isDigit (text[i]))
            ++digits;
        else if (text[i] == '.' && ! pointSeen)
            pointSeen = true;
        else
            break;
    }

    // A lone sign or point, such as "+" or "-.", has no digits and is no number.
    if (digits == 0)
        return false;

    number = text.substring (start, i).getDoubleValue();
    end = i;
    return true;
}

// The pre-delay's note values when it follows the tempo, shortest first, and their lengths in
// quarter notes: a triplet is two thirds of the plain note, a dotted one half as long again.
struct NoteValue
{
    const char* name;
    float quarterNotes;
};
// Ordered by length, so the choice index grows with duration; noteBeats and the default index 5
// ("1/16") rely on this order. For example "1/8D" is 1/2 × 3/2 = 3/4 quarter notes and "1/4T" is
// 2/3.
constexpr NoteValue noteValues[] = {
    { "1/64", 1.0f / 16.0f },  { "1/32T", 1.0f / 12.0f }, { "1/32", 1.0f / 8.0f }, { "1/16T", 1.0f / 6.0f },
    { "1/32D", 3.0f / 16.0f }, { "1/16", 1.0f / 4.0f },   { "1/8T", 1.0f / 3.0f }, { "1/16D", 3.0f / 8.0f },
    { "1/8", 1.0f / 2.0f },    { "1/4T", 2.0f / 3.0f },   { "1/8D", 3.0f / 4.0f }, { "1/4", 1.0f },
    { "1/2T", 4.0f / 3.0f },   { "1/4D", 3.0f / 2.0f },   { "1/2", 2.0f },
};

juce::StringArray noteNames()
{
    // Item texts for the note choice, in the same order noteBeats indexes.
    juce::StringArray names;
    for (const auto& note : noteValues)
        names.add (note.name);
    return names;
}

float noteBeats (int index)
{
    // An index past either end takes the shortest or the longest note instead of reading outside
    // the array.
    return noteValues[juce::jlimit (0, (int) std::size (noteValues) - 1, index)].quarterNotes;
}

juce::StringArray presetNames()
{
    // One item per preset in PlatePresets order; the verbAlgo choice index is handed to
    // writeEngineSettings as the preset's number.
    juce::StringArray names;
    for (const auto& preset : PlatePresets::all())
        names.add (preset.name);
    return names;
}
} // namespace

ParameterSpec ParameterSpec::continuous (const char* id, const char* name, float minimum, float maximum,
                                         float defaultValue, const char* unit, int decimals)
{
    // The empty item list leaves textOf to format the number for a continuous row.
    return { id, name, Kind::continuous, minimum, maximum, defaultValue, unit, decimals, {} };
}

ParameterSpec ParameterSpec::toggle (const char* id, const char* name, bool defaultOn)
{
    // A toggle is 0 or 1 with items Off and On, so textOf shows the name and valueOf accepts the
    // name, in any case, or a number.
    return { id, name, Kind::toggle, 0.0f, 1.0f, defaultOn ? 1.0f : 0.0f, "", 0, { "Off", "On" } };
}

ParameterSpec ParameterSpec::choice (const char* id, const char* name, juce::StringArray items, int defaultIndex)
{
    // The plain value is the item index: with n items the range is 0 to n − 1.
    const auto last = (float) (items.size() - 1);
    return { id, name, Kind::choice, 0.0f, last, (float) defaultIndex, "", 0, std::move (items) };
}

ParameterSpec ParameterSpec::hiddenFromAutomation() const
{
    // Each of these modifiers returns a changed copy, which lets the table chain them on a
    // temporary spec.
    auto hidden = *this;
    hidden.meta = true;
    return hidden;
}

ParameterSpec ParameterSpec::since (int version) const
{
    auto later = *this;
    later.sinceVersion = version;
    return later;
}

ParameterSpec ParameterSpec::feeds (Route destination) const
{
    auto routed = *this;
    routed.route = destination;
    return routed;
}

const std::vector<ParameterSpec>& ParameterTable::all()
{
    using P = ParameterSpec;
    using S = PlateChainSettings;
    // Set only by the presets; the names keep them anonymous in hosts that show meta parameters.
    // The engine takes the current preset's own values instead, through "verbAlgo".
    const auto engineOnly = [] (const char* id, const char* name, float minimum, float maximum, float defaultValue)
    { return P::continuous (id, name, minimum, maximum, defaultValue, "", 3).hiddenFromAutomation(); };

    // A function-local static, built on first call and never changed, so pointers from find stay
    // valid and row indices stay stable. Hosts list parameters in this order, and ParameterHandles
    // pairs its values with these rows by index, so inserting a row shifts both together.
    static const std::vector<ParameterSpec> table {
        P::choice ("verbAlgo", "Algorithm", presetNames(), 0)
            .hiddenFromAutomation()
            .feeds ([] (S& s, float v) { PlatePresets::writeEngineSettings ((int) v, s.plate); }),
        P::continuous ("focusStrength", "Strength", 0.0f, 100.0f, 0.0f, "%", 0)
            .feeds ([] (S& s, float v) { s.focusStrengthPercent = v; }),
        P::continuous ("focusRecovery", "Recovery", 10.0f, 1200.0f, 150.0f, "ms", 0)
            .feeds ([] (S& s, float v) { s.focusRecoveryMs = v; }),
        P::continuous ("preDelay", "PreDelay", 0.0f, 250.0f, 0.0f, "ms", 1)
            .feeds ([] (S& s, float v) { s.plate.preDelay = v; }),
        P::continuous ("decay", "Decay", 0.1f, 12.0f, 1.5f, "s", 2) //
            .feeds ([] (S& s, float v) { s.plate.decay = v; }),
        // 100 % is an all-pass feedback of 0.85 x 0.05 in the tank, never quite none.
        P::continuous ("diffusion", "Diffuse", 0.0f, 100.0f, 60.0f, "%", 0)
            .feeds ([] (S& s, float v) { s.plate.diffusion = v * 0.0095f; }),
        P::continuous ("colorAir", "Air", 0.0f, 100.0f, 0.0f, "%", 0) //
            .feeds ([] (S& s, float v) { s.airPercent = v; }),
        P::continuous ("colorWarmth", "Warmth", 0.0f, 100.0f, 0.0f, "%", 0)
            .feeds ([] (S& s, float v) { s.warmthPercent = v; }),
        P::continuous ("roomSize", "Space Size", 0.0f, 100.0f, 50.0f, "%", 0)
            .feeds ([] (S& s, float v) { s.plate.roomSize = v * 0.01f; }),
        P::continuous ("width", "Space Width", 0.0f, 100.0f, 100.0f, "%", 0)
            .feeds ([] (S& s, float v) { s.plate.width = v * 0.01f; }),
        P::continuous ("dampingHiFreq", "Freq", 1000.0f, 20000.0f, 6000.0f, "Hz", 0)
            .feeds ([] (S& s, float v) { s.plate.dampingHiFreq = v; }),
        P::continuous ("dampingHiMult", "Mult", 0.0f, 1.0f, 0.5f, "", 2)
            .feeds ([] (S& s, float v) { s.plate.dampingHiMult = v; }),
        P::continuous ("dampingLoFreq", "Freq", 20.0f, 1000.0f, 200.0f, "Hz", 0)
            .feeds ([] (S& s, float v) { s.plate.dampingLoFreq = v; }),
        P::continuous ("dampingLoMult", "Mult", 0.0f, 1.0f, 0.3f, "", 2)
            .feeds ([] (S& s, float v) { s.plate.dampingLoMult = v; }),
        P::continuous ("modRate", "Rate", 0.02f, 5.0f, 0.2f, "Hz", 2) //
            .feeds ([] (S& s, float v) { s.plate.modRate = v; }),
        P::continuous ("modDepth", "Depth", 0.0f, 100.0f, 40.0f, "%", 0)
            .feeds ([] (S& s, float v) { s.plate.modDepth = v * 0.01f; }),
        P::continuous ("eqHiCut", "HiCut", 1000.0f, 20000.0f, 12000.0f, "Hz", 0)
            .feeds ([] (S& s, float v) { s.cutoffs[PlateChain::eqHiCut] = v; }),
        P::continuous ("eqLoCut", "LoCut", 20.0f, 1000.0f, 100.0f, "Hz", 0)
            .feeds ([] (S& s, float v) { s.cutoffs[PlateChain::eqLoCut] = v; }),
        P::continuous ("earlySend", "ER Send", 0.0f, 1.0f, 0.7f, "", 2)
            .feeds ([] (S& s, float v) { s.plate.earlySend = v; }),
        P::continuous ("earlyLvl", "ER Lvl", 0.0f, 1.0f, 0.7f, "", 2)
            .feeds ([] (S& s, float v) { s.plate.earlyLvl = v; }),
        P::continuous ("lateLvl", "Late Lvl", 0.0f, 1.0f, 0.9f, "", 2)
            .feeds ([] (S& s, float v) { s.plate.lateLvl = v; }),
        P::continuous ("inHiCut", "In Hi-Cut", 1000.0f, 20000.0f, 20000.0f, "Hz", 0)
            .feeds ([] (S& s, float v) { s.cutoffs[PlateChain::inHiCut] = v; }),
        P::continuous ("inLoCut", "In Lo-Cut", 20.0f, 1000.0f, 20.0f, "Hz", 0)
            .feeds ([] (S& s, float v) { s.cutoffs[PlateChain::inLoCut] = v; }),
        P::continuous ("inputGain", "IN", -24.0f, 24.0f, 0.0f, "dB", 1)
            .feeds ([] (S& s, float v) { s.inputGain = juce::Decibels::decibelsToGain (v); }),
        P::continuous ("mix", "MIX", 0.0f, 100.0f, 100.0f, "%", 0) //
            .feeds ([] (S& s, float v) { s.wetWeight = v * 0.01f; }),
        P::continuous ("outputGain", "OUT", -24.0f, 24.0f, 0.0f, "dB", 1)
            .feeds ([] (S& s, float v) { s.outputGain = juce::Decibels::decibelsToGain (v); }),
        P::choice ("pageNum", "Page", { "Front", "Advanced" }, 0).hiddenFromAutomation(),
        engineOnly ("inDamp", "_i_0001", 0.0f, 1.0f, 1.0f),
        engineOnly ("tankDamp", "_i_0002", 0.0f, 1.0f, 1.0f),
        engineOnly ("outDamp", "_i_0003", 0.0f, 1.0f, 1.0f),
        engineOnly ("dcCut", "_i_0004", 5.0f, 200.0f, 5.0f),
        engineOnly ("spinDiff", "_i_0005", 0.0f, 0.5f, 0.1f),
        engineOnly ("spinLim", "_i_0006", 0.0f, 10.0f, 2.5f),
        engineOnly ("wander", "_i_0007", 0.0f, 1.0f, 0.0f),
        P::toggle ("freeze", "Freeze", false).since (2).feeds ([] (S& s, float v) { s.freeze = v >= 0.5f; }),
        P::toggle ("preDelaySync", "PreDelay Sync", false)
            .since (2)
            .feeds ([] (S& s, float v) { s.preDelaySync = v >= 0.5f; }),
        P::choice ("preDelayNote", "PreDelay Note", noteNames(), 5)
            .since (2)
            .feeds ([] (S& s, float v) { s.preDelayBeats = noteBeats ((int) v); }),
        P::toggle ("gateOn", "Gate", false).since (2).feeds ([] (S& s, float v) { s.gateOn = v >= 0.5f; }),
        P::continuous ("gateThreshold", "Gate Threshold", -80.0f, 0.0f, -40.0f, "dB", 1)
            .since (2)
            .feeds ([] (S& s, float v) { s.gateThresholdDb = v; }),
        P::continuous ("gateHold", "Gate Hold", 10.0f, 1000.0f, 250.0f, "ms", 0)
            .since (2)
            .feeds ([] (S& s, float v) { s.gateHoldMs = v; }),
        P::continuous ("gateRelease", "Gate Release", 5.0f, 500.0f, 60.0f, "ms", 0)
            .since (2)
            .feeds ([] (S& s, float v) { s.gateReleaseMs = v; }),
    };
    return table;
}

const ParameterSpec* ParameterTable::find (const juce::String& id)
{
    // Linear search by exact ID; nullptr when no row has it, which readFrom uses to skip unknown
    // IDs.
    for (const auto& spec : all())
        if (id == spec.id)
            return &spec;
    return nullptr;
}

juce::AudioProcessorValueTreeState::ParameterLayout ParameterTable::createLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    for (const auto& spec : all())
        layout.add (createParameter (spec));
    return layout;
}

std::unique_ptr<juce::RangedAudioParameter> ParameterTable::createParameter (const ParameterSpec& spec)
{
    // Both lambdas copy the spec, so each parameter keeps its own formatting rules.
    const auto toText = [spec] (float value, int) { return textOf (spec, value); };
    const auto fromText = [spec] (const juce::String& text) { return valueOf (spec, text); };
    // The row's sinceVersion becomes the ParameterID's version hint.
    const juce::ParameterID id { spec.id, spec.sinceVersion };

    switch (spec.kind)
    {
        case Kind::toggle:
            // Typed text turns the toggle on when valueOf gives at least 0.5, so "On", "on" and
            // "1" all do.
            return std::make_unique<juce::AudioParameterBool> (
                id, spec.name, spec.defaultValue >= 0.5f,
                juce::AudioParameterBoolAttributes()
                    .withMeta (spec.meta)
                    .withStringFromValueFunction ([toText] (bool on, int length)
                                                  { return toText (on ? 1.0f : 0.0f, length); })
                    .withValueFromStringFunction ([fromText] (const juce::String& text)
                                                  { return fromText (text) >= 0.5f; }));

        case Kind::choice:
            // A choice parses to the item index, truncated: "2.7" gives 2, and text that is
            // neither an item nor a number gives 0, the first item.
            return std::make_unique<juce::AudioParameterChoice> (
                id, spec.name, spec.items, (int) spec.defaultValue,
                juce::AudioParameterChoiceAttributes()
                    .withMeta (spec.meta)
                    .withStringFromValueFunction ([toText] (int index, int length)
                                                  { return toText ((float) index, length); })
                    .withValueFromStringFunction ([fromText] (const juce::String& text)
                                                  { return (int) fromText (text); }));

        // Continuous rows leave the switch and become a float parameter with a linear range from
        // minimum to maximum.
        case Kind::continuous: break;
    }

    return std::make_unique<juce::AudioParameterFloat> (
        id, spec.name, juce::NormalisableRange<float> (spec.minimum, spec.maximum), spec.defaultValue,
        juce::AudioParameterFloatAttributes()
            .withLabel (spec.unit)
            .withMeta (spec.meta)
            .withStringFromValueFunction (toText)
            .withValueFromStringFunction (fromText));
}

juce::String ParameterTable::textOf (const ParameterSpec& spec, float plainValue)
{
    if (spec.kind != Kind::continuous)
        return spec.items[juce::roundToInt (plainValue)];

    const juce::String unit (spec.unit);
    // From 1 kHz up a frequency switches to kHz with one decimal: 6000 shows as "6.0 kHz", 12500
    // as "12.5 kHz".
    if (unit == "Hz" && plainValue >= 1000.0f)
        return withDecimals (plainValue * 0.001f, 1) + " kHz";

    // The magnitude is formatted and the sign added apart, so a value rounding to zero, such as
    // −0.04 dB at one decimal ("0.0"), shows no minus; −3.5 dB becomes "−3.5 dB" with the
    // typographic minus.
    auto text = withDecimals (std::abs (plainValue), spec.decimals);
    if (plainValue < 0.0f && text.containsAnyOf ("123456789"))
        text = minusSign + text;
    // Unitless rows, such as the damping multipliers, show the bare number.
    return unit.isEmpty() ? text : text + " " + unit;
}

float ParameterTable::valueOf (const ParameterSpec& spec, const juce::String& typed)
{
    // The typographic minus is mapped back to '-', so text that textOf produced parses again.
    const auto text = typed.replace (minusSign, "-").trim();

    if (spec.kind != Kind::continuous)
    {
        // Item names match regardless of case; text naming no item falls through to the number
        // parse, so an index typed as a number also works.
        const auto index = spec.items.indexOf (text, true);
        if (index >= 0)
            return (float) index;
    }

    double number = 0.0;
    int end = 0;
    if (! readLeadingNumber (text, number, end))
        return 0.0f;

    // A leading 'k' after the number multiplies by 1000, so "6k" or "6 kHz" gives 6000; other
    // trailing text such as "Hz" or "%" is ignored.
    auto rest = text.substring (end).trim().toLowerCase();
    if (rest.startsWithChar ('k'))
    {
        number *= 1000.0;
        rest = rest.substring (1);
    }

    // A time typed in the other unit of time.
    const juce::String unit (spec.unit);
    // Converts only when what remains is exactly the other time unit: "250 ms" on Decay (s) gives
    // 0.25, "0.1 s" on PreDelay (ms) gives 100.
    if (unit == "s" && rest == "ms")
        number *= 0.001;
    else if (unit == "ms" && rest == "s")
        number *= 1000.0;

    return (float) number;
}

ParameterHandles::ParameterHandles (juce::AudioProcessorValueTreeState& state)
{
    for (const auto& spec : ParameterTable::all())
    {
        // One value per row in the table's order, so chainSettings can pair values[i] with
        // rows[i]; the assertion catches an ID the state lacks.
        values.push_back (state.getRawParameterValue (spec.id));
        jassert (values.back() != nullptr);
    }
}

PlateChainSettings ParameterHandles::chainSettings() const
{
    PlateChainSettings settings;
    const auto& rows = ParameterTable::all();
    // Routed rows run in table order, so the verbAlgo row's write into s.plate comes before every
    // later row that sets a field of s.plate, and a field both write ends with the later row's
    // value.
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].route != nullptr)
            rows[i].route (settings, values[i]->load());
    return settings;
}
