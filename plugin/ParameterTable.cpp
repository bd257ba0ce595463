#include "ParameterTable.h"

#include "PlatePresets.h"

namespace
{
using Kind = ParameterKind;

// The typographic minus sign that the value texts use; typed text may use either.
const juce::String minusSign = juce::String::charToString ((juce::juce_wchar) 0x2212);

juce::String withDecimals (float value, int decimals)
{
    return decimals > 0 ? juce::String (value, decimals) : juce::String (juce::roundToInt (value));
}

// The number a text starts with (after spaces, with an optional sign), and where it ends.
bool readLeadingNumber (const juce::String& text, double& number, int& end)
{
    int i = 0;
    while (i < text.length() && juce::CharacterFunctions::isWhitespace (text[i]))
        ++i;
    const int start = i;
    if (i < text.length() && (text[i] == '-' || text[i] == '+'))
        ++i;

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

    if (digits == 0)
        return false;

    number = text.substring (start, i).getDoubleValue();
    end = i;
    return true;
}
} // namespace

const std::array<ParameterSpec, ParameterTable::count>& ParameterTable::all()
{
    static const std::array<ParameterSpec, count> table { {
        { "verbAlgo", "Algorithm", Kind::choice, 0.0f, 26.0f, 0.0f, "", 0 },
        { "focusStrength", "Strength", Kind::continuous, 0.0f, 100.0f, 0.0f, "%", 0 },
        { "focusRecovery", "Recovery", Kind::continuous, 10.0f, 1200.0f, 150.0f, "ms", 0 },
        { "preDelay", "PreDelay", Kind::continuous, 0.0f, 250.0f, 0.0f, "ms", 1 },
        { "decay", "Decay", Kind::continuous, 0.1f, 12.0f, 1.5f, "s", 2 },
        { "diffusion", "Diffuse", Kind::continuous, 0.0f, 100.0f, 60.0f, "%", 0 },
        { "colorAir", "Air", Kind::continuous, 0.0f, 100.0f, 0.0f, "%", 0 },
        { "colorWarmth", "Warmth", Kind::continuous, 0.0f, 100.0f, 0.0f, "%", 0 },
        { "roomSize", "Space Size", Kind::continuous, 0.0f, 100.0f, 50.0f, "%", 0 },
        { "width", "Space Width", Kind::continuous, 0.0f, 100.0f, 100.0f, "%", 0 },
        { "dampingHiFreq", "Freq", Kind::continuous, 1000.0f, 20000.0f, 6000.0f, "Hz", 0 },
        { "dampingHiMult", "Mult", Kind::continuous, 0.0f, 1.0f, 0.5f, "", 2 },
        { "dampingLoFreq", "Freq", Kind::continuous, 20.0f, 1000.0f, 200.0f, "Hz", 0 },
        { "dampingLoMult", "Mult", Kind::continuous, 0.0f, 1.0f, 0.3f, "", 2 },
        { "modRate", "Rate", Kind::continuous, 0.02f, 5.0f, 0.2f, "Hz", 2 },
        { "modDepth", "Depth", Kind::continuous, 0.0f, 100.0f, 40.0f, "%", 0 },
        { "eqHiCut", "HiCut", Kind::continuous, 1000.0f, 20000.0f, 12000.0f, "Hz", 0 },
        { "eqLoCut", "LoCut", Kind::continuous, 20.0f, 1000.0f, 100.0f, "Hz", 0 },
        { "earlySend", "ER Send", Kind::continuous, 0.0f, 1.0f, 0.7f, "", 2 },
        { "earlyLvl", "ER Lvl", Kind::continuous, 0.0f, 1.0f, 0.7f, "", 2 },
        { "lateLvl", "Late Lvl", Kind::continuous, 0.0f, 1.0f, 0.9f, "", 2 },
        { "inHiCut", "In Hi-Cut", Kind::continuous, 1000.0f, 20000.0f, 20000.0f, "Hz", 0 },
        { "inLoCut", "In Lo-Cut", Kind::continuous, 20.0f, 1000.0f, 20.0f, "Hz", 0 },
        { "inputGain", "IN", Kind::continuous, -24.0f, 24.0f, 0.0f, "dB", 1 },
        { "mix", "MIX", Kind::continuous, 0.0f, 100.0f, 100.0f, "%", 0 },
        { "outputGain", "OUT", Kind::continuous, -24.0f, 24.0f, 0.0f, "dB", 1 },
        { "pageNum", "Page", Kind::choice, 0.0f, 1.0f, 0.0f, "", 0 },
        { "inDamp", "_i_0001", Kind::engineOnly, 0.0f, 1.0f, 1.0f, "", 3 },
        { "tankDamp", "_i_0002", Kind::engineOnly, 0.0f, 1.0f, 1.0f, "", 3 },
        { "outDamp", "_i_0003", Kind::engineOnly, 0.0f, 1.0f, 1.0f, "", 3 },
        { "dcCut", "_i_0004", Kind::engineOnly, 5.0f, 200.0f, 5.0f, "", 3 },
        { "spinDiff", "_i_0005", Kind::engineOnly, 0.0f, 0.5f, 0.1f, "", 3 },
        { "spinLim", "_i_0006", Kind::engineOnly, 0.0f, 10.0f, 2.5f, "", 3 },
        { "wander", "_i_0007", Kind::engineOnly, 0.0f, 1.0f, 0.0f, "", 3 },
    } };
    return table;
}

juce::StringArray ParameterTable::choicesOf (const ParameterSpec& spec)
{
    if (juce::String (spec.id) == "pageNum")
        return { "Front", "Advanced" };

    juce::StringArray names;
    for (const auto& preset : PlatePresets::all())
        names.add (preset.name);
    return names;
}

juce::AudioProcessorValueTreeState::ParameterLayout ParameterTable::createLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    for (const auto& spec : all())
    {
        const auto toText = [&spec] (float value, int) { return textOf (spec, value); };
        const auto fromText = [&spec] (const juce::String& text) { return valueOf (spec, text); };
        const juce::ParameterID id { spec.id, 1 };

        if (spec.kind == Kind::choice)
        {
            layout.add (std::make_unique<juce::AudioParameterChoice> (
                id, spec.name, choicesOf (spec), (int) spec.defaultValue,
                juce::AudioParameterChoiceAttributes()
                    .withMeta (true)
                    .withStringFromValueFunction ([toText] (int index, int length)
                                                  { return toText ((float) index, length); })
                    .withValueFromStringFunction ([fromText] (const juce::String& text)
                                                  { return (int) fromText (text); })));
            continue;
        }

        auto attributes = juce::AudioParameterFloatAttributes()
                              .withLabel (spec.unit)
                              .withStringFromValueFunction (toText)
                              .withValueFromStringFunction (fromText);
        if (spec.kind == Kind::engineOnly)
            attributes = attributes.withMeta (true);

        layout.add (std::make_unique<juce::AudioParameterFloat> (
            id, spec.name, juce::NormalisableRange<float> (spec.minimum, spec.maximum), spec.defaultValue, attributes));
    }

    return layout;
}

juce::String ParameterTable::textOf (const ParameterSpec& spec, float plainValue)
{
    if (spec.kind == Kind::choice)
        return choicesOf (spec)[juce::roundToInt (plainValue)];

    const juce::String unit (spec.unit);
    if (unit == "Hz" && plainValue >= 1000.0f)
        return withDecimals (plainValue * 0.001f, 1) + " kHz";

    auto text = withDecimals (std::abs (plainValue), spec.decimals);
    if (plainValue < 0.0f && text.containsAnyOf ("123456789"))
        text = minusSign + text;
    return unit.isEmpty() ? text : text + " " + unit;
}

float ParameterTable::valueOf (const ParameterSpec& spec, const juce::String& typed)
{
    const auto text = typed.replace (minusSign, "-").trim();

    if (spec.kind == Kind::choice)
    {
        const auto choices = choicesOf (spec);
        for (int i = 0; i < choices.size(); ++i)
            if (text.equalsIgnoreCase (choices[i]))
                return (float) i;
    }

    double number = 0.0;
    int end = 0;
    if (! readLeadingNumber (text, number, end))
        return 0.0f;

    auto rest = text.substring (end).trim().toLowerCase();
    if (rest.startsWithChar ('k'))
    {
        number *= 1000.0;
        rest = rest.substring (1);
    }

    // A time typed in the other unit of time.
    const juce::String unit (spec.unit);
    if (unit == "s" && rest == "ms")
        number *= 0.001;
    else if (unit == "ms" && rest == "s")
        number *= 1000.0;

    return (float) number;
}

ParameterHandles::ParameterHandles (juce::AudioProcessorValueTreeState& state)
{
    for (size_t i = 0; i < values.size(); ++i)
    {
        values[i] = state.getRawParameterValue (ParameterTable::all()[i].id);
        jassert (values[i] != nullptr);
    }
}
