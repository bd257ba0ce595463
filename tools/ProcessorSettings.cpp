#include "ProcessorSettings.h"

#include "Errors.h"
#include "PlainDecimal.h"
#include "PlatePresets.h"

#include <cmath>
#include <limits>

namespace
{
juce::String formatValue (float value)
{
    return juce::String (value, 4).trimCharactersAtEnd ("0").trimCharactersAtEnd (".");
}

bool takesWholeNumbers (const ParameterSpec& spec)
{
    return spec.kind != ParameterKind::continuous;
}

juce::String unitOf (const ParameterSpec& spec)
{
    return takesWholeNumbers (spec) ? "index" : spec.unit;
}

juce::String allPresetNames()
{
    juce::StringArray names;
    for (const auto& preset : PlatePresets::all())
        names.add (preset.name);
    return names.joinIntoString (", ");
}

// What each index of a switch or a choice stands for.
juce::String itemsOf (const ParameterSpec& spec)
{
    if (spec.items == ParameterTable::spec (Parameter::verbAlgo).items)
        return "(the presets above)";

    juce::StringArray numbered;
    for (int i = 0; i < spec.items.size(); ++i)
        numbered.add (juce::String (i) + "=" + spec.items[i]);
    return "(" + numbered.joinIntoString (", ") + ")";
}
} // namespace

ProcessorSettings::ProcessorSettings (SolvanePlateAudioProcessor& p) : processor (p) {}

int ProcessorSettings::findPreset (const juce::String& nameOrIndex)
{
    const auto& presets = PlatePresets::all();
    for (int index = 0; index < PlatePresets::count; ++index)
        if (nameOrIndex.trim().equalsIgnoreCase (presets[(size_t) index].name))
            return index;

    const auto index = parsePlainDecimal (nameOrIndex.trim());
    if (index && *index == std::floor (*index) && *index >= 0 && *index < PlatePresets::count)
        return (int) *index;

    fail ("unknown preset " + quoted (nameOrIndex) + "; the presets are " + allPresetNames() + " (or their index, 0 to "
          + juce::String (PlatePresets::count - 1) + ")");
}

juce::String ProcessorSettings::presetName (int index)
{
    return PlatePresets::all()[(size_t) index].name;
}

void ProcessorSettings::loadPreset (int index)
{
    set ("verbAlgo", juce::String (index));
}

void ProcessorSettings::set (const juce::String& parameterId, const juce::String& valueText)
{
    const auto& spec = specOf (parameterId);
    const auto isWhole = takesWholeNumbers (spec);

    const auto parsed = parsePlainDecimal (valueText);
    if (! parsed)
        fail (parameterId + "=" + valueText + ": the value is not a number; write it in plain decimals, like 2.5");
    // The range's ends are floats, and the parameter holds the value as a float, so the value is
    // compared as the float it becomes: as a double, 0.1 lies just below 0.1f, the lowest decay.
    // Beyond the float's range that conversion is undefined, and the value plainly out of range.
    const auto value = std::abs (*parsed) <= std::numeric_limits<float>::max()
                           ? (float) *parsed
                           : (*parsed < 0 ? -1.0f : 1.0f) * std::numeric_limits<float>::infinity();

    if (value < spec.minimum || value > spec.maximum || (isWhole && value != std::floor (value)))
        fail (parameterId + "=" + valueText + " is out of range: " + parameterId + " takes "
              + (isWhole ? "a whole number from " : "") + formatValue (spec.minimum) + " to "
              + formatValue (spec.maximum) + (unitOf (spec).isEmpty() || isWhole ? "" : " " + unitOf (spec)));

    auto& target = *processor.valueTreeState.getParameter (spec.id);
    target.setValueNotifyingHost (target.convertTo0to1 (value));
}

juce::String ProcessorSettings::describe() const
{
    juce::String text;
    text << "Presets (--preset NAME or INDEX):\n";
    for (int index = 0; index < PlatePresets::count; ++index)
        text << juce::String (index).paddedLeft (' ', 4) << "  " << presetName (index) << "\n";

    text << "\nParameters (--set ID=VALUE, plain units):\n";
    text << "  " << juce::String ("ID").paddedRight (' ', 15) << juce::String ("Name").paddedRight (' ', 13)
         << juce::String ("Range").paddedRight (' ', 18) << juce::String ("Default").paddedRight (' ', 10)
         << juce::String ("Start").paddedRight (' ', 10) << "Unit\n";

    for (const auto& spec : ParameterTable::all())
    {
        const auto* p = processor.valueTreeState.getParameter (spec.id);
        juce::String line;
        line << "  " << juce::String (spec.id).paddedRight (' ', 15) << juce::String (spec.name).paddedRight (' ', 13)
             << (formatValue (spec.minimum) + " .. " + formatValue (spec.maximum)).paddedRight (' ', 18)
             << formatValue (spec.defaultValue).paddedRight (' ', 10)
             << formatValue (p->convertFrom0to1 (p->getValue())).paddedRight (' ', 10) << unitOf (spec);
        if (takesWholeNumbers (spec))
            line << " " << itemsOf (spec);
        text << line.trimEnd() << "\n";
    }

    const auto startingPreset = processor.getCurrentProgram();
    text << "\nDefault is the parameter's own default, the value a host resets it to. Start is the value\n"
         << "a render starts from: the default preset, " << startingPreset << " " << presetName (startingPreset)
         << ", applied over the defaults.\n"
            "A preset sets preDelay, decay, roomSize, width, diffusion, the modulation, damping and cut\n"
            "parameters, and earlySend, earlyLvl and lateLvl; --set values are applied after it.\n";
    return text;
}

const ParameterSpec& ProcessorSettings::specOf (const juce::String& id)
{
    if (const auto* spec = ParameterTable::find (id))
        return *spec;

    juce::StringArray ids;
    for (const auto& spec : ParameterTable::all())
        ids.add (spec.id);
    fail ("unknown parameter ID " + quoted (id) + "; the IDs are " + ids.joinIntoString (", "));
}
