/*
 * Applies command-line settings to a SolvanePlateAudioProcessor and describes them for a listing.
 * Factory presets can be given by name or index and are applied by setting verbAlgo. User presets
 * can be given by name from the processor's library, or by a file path, and are applied through
 * applyUserPreset. Single parameters are set by ID in plain units through their normalised setter,
 * so each call overwrites what the earlier ones set. Every refusal calls fail with a one-line
 * message naming the input and, for unknown names or IDs, listing the accepted ones.
 */
#include "ProcessorSettings.h"

#include "Errors.h"
#include "PlainDecimal.h"
#include "PlatePresets.h"
#include "UserPresetFile.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
juce::String formatValue (float value)
{
    // Four decimals, then trailing zeros and a trailing point are dropped: 20.0 gives "20.0000",
    // then "20.", then "20", and 0.1f gives "0.1".
    return juce::String (value, 4).trimCharactersAtEnd ("0").trimCharactersAtEnd (".");
}

bool takesWholeNumbers (const ParameterSpec& spec)
{
    // Switches and choices take only whole numbers, and their unit is shown as "index".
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
    // verbAlgo's indexes are the factory presets, which the listing already shows, so an item list
    // equal to verbAlgo's points back to them.
    if (spec.items == ParameterTable::spec (Parameter::verbAlgo).items)
        return "(the presets above)";

    juce::StringArray numbered;
    for (int i = 0; i < spec.items.size(); ++i)
        numbered.add (juce::String (i) + "=" + spec.items[i]);
    return "(" + numbered.joinIntoString (", ") + ")";
}

// juce::File resolves '..' in the text; the file system resolves it after the links before it,
// as for the audio files.
juce::File resolvedFile (const juce::String& path)
{
    std::error_code error;
    // weakly_canonical resolves the existing leading part through the file system and the rest by
    // text, so a file still to be created resolves too. On error the path is used as given.
    const auto resolved = std::filesystem::weakly_canonical (path.toStdString(), error);
    return juce::File (error ? path : juce::String::fromUTF8 (resolved.c_str()));
}
} // namespace

ProcessorSettings::ProcessorSettings (SolvanePlateAudioProcessor& p) : processor (p) {}

std::optional<int> ProcessorSettings::findFactoryPreset (const juce::String& nameOrIndex)
{
    const auto& presets = PlatePresets::all();
    // Names are tried first, trimmed and compared without case; only then is the text read as an
    // index.
    for (int index = 0; index < PlatePresets::count; ++index)
        if (nameOrIndex.trim().equalsIgnoreCase (presets[(size_t) index].name))
            return index;

    const auto index = parsePlainDecimal (nameOrIndex.trim());
    // Only whole numbers from 0 to count − 1 count: "2" and "2.0" give 2, while "2.5" and "-1"
    // give nothing.
    if (index && *index == std::floor (*index) && *index >= 0 && *index < PlatePresets::count)
        return (int) *index;
    return std::nullopt;
}

juce::String ProcessorSettings::presetName (int index)
{
    // index must lie in 0 to PlatePresets::count − 1.
    return PlatePresets::all()[(size_t) index].name;
}

void ProcessorSettings::loadPreset (const juce::String& nameOrIndex)
{
    // A factory name wins over a user preset of the same name, as the listing warns.
    if (const auto index = findFactoryPreset (nameOrIndex))
        return set ("verbAlgo", juce::String (*index));

    const auto& entry = findUserPreset (nameOrIndex.trim());
    loadUserPreset (entry.file, "cannot load the user preset " + quoted (entry.name) + " from "
                                    + quoted (entry.file.getFullPathName()) + ": ");
}

const UserPresetLibrary::Entry& ProcessorSettings::findUserPreset (const juce::String& name)
{
    auto& library = processor.userPresets();
    // An exact match, with only the entry's spaces trimmed, wins before any case-insensitive one.
    for (const auto& entry : library.entries())
        if (entry.name.trim() == name)
            return entry;

    // Presets of the same name in several files are one preset to the plug-in too, which loads
    // the first.
    const UserPresetLibrary::Entry* match = nullptr;
    for (const auto& entry : library.entries())
    {
        if (! entry.name.trim().equalsIgnoreCase (name))
            continue;
        // Two case-insensitive matches that differ in their spelling are ambiguous. Identical
        // names in several files are one preset, and the first found is kept.
        if (match != nullptr && match->name.trim() != entry.name.trim())
            fail ("preset " + quoted (name) + " could be the user preset " + quoted (match->name) + " or "
                  + quoted (entry.name) + "; give its name in the exact case");
        if (match == nullptr)
            match = &entry;
    }
    if (match != nullptr)
        return *match;

    // fail throws, so control never falls off the end of this function.
    fail ("unknown preset " + quoted (name) + "; the presets are " + allPresetNames() + " (or their index, 0 to "
          + juce::String (PlatePresets::count - 1) + "), or the name of a user preset in "
          + quoted (library.folder().getFullPathName()) + " (see --list)");
}

void ProcessorSettings::loadPresetFile (const juce::String& path)
{
    // Checked first: reading a FIFO would wait for a writer, and the file's own reasons say
    // nothing of a missing file or one the user may not read.
    const auto cannotLoad = "cannot load the preset " + quoted (path) + ": ";
    struct stat info = {};
    if (stat (path.toRawUTF8(), &info) != 0)
        fail (cannotLoad + (errno == ENOENT ? juce::String ("no such file") : describeError (errno)));
    if (! S_ISREG (info.st_mode))
        fail (cannotLoad + describeFileKind (info.st_mode));
    // access tests read permission here, so a file the user may not read gets the system's reason.
    if (access (path.toRawUTF8(), R_OK) != 0)
        fail (cannotLoad + describeError (errno));

    // The path is resolved through the file system before reading, the same way the audio paths
    // are.
    loadUserPreset (resolvedFile (path), cannotLoad);
}

void ProcessorSettings::loadUserPreset (const juce::File& file, const juce::String& cannotLoad)
{
    UserPreset preset;
    if (const auto result = UserPresetFile::read (file, preset); result.failed())
        fail (cannotLoad + result.getErrorMessage());
    processor.applyUserPreset (preset);
}

void ProcessorSettings::savePreset (const juce::String& path)
{
    const auto fileName = path.fromLastOccurrenceOf ("/", false, false);
    // The preset's name is the file name with as many characters dropped from its end as the
    // extension holds. Its values are a snapshot of the tree state.
    const UserPreset preset { fileName.dropLastCharacters ((int) std::strlen (UserPresetFile::extension)),
                              ParameterSnapshot::capture (processor.valueTreeState) };
    if (const auto result = UserPresetFile::write (preset, resolvedFile (path)); result.failed())
        fail ("cannot save the preset " + quoted (path) + ": " + result.getErrorMessage());
}

void ProcessorSettings::set (const juce::String& parameterId, const juce::String& valueText)
{
    const auto& spec = specOf (parameterId);
    const auto isWhole = takesWholeNumbers (spec);

    // Only plain decimals pass, so "1e1" or "0x10" is refused here, before any range test.
    const auto parsed = parsePlainDecimal (valueText);
    if (! parsed)
        fail (parameterId + "=" + valueText + ": the value is not a number; write it in plain decimals, like 2.5");
    // The range's ends are floats, and the parameter holds the value as a float, so the value is
    // compared as the float it becomes: as a double, 0.1 lies just below 0.1f, the lowest decay.
    // Beyond the float's range that conversion is undefined, and the value plainly out of range.
    const auto value = std::abs (*parsed) <= std::numeric_limits<float>::max()
                           ? (float) *parsed
                           : (*parsed < 0 ? -1.0f : 1.0f) * std::numeric_limits<float>::infinity();

    // Whole-number parameters also refuse fractions: 1.5 fails even when it lies between the
    // minimum and the maximum. An infinite value always fails here.
    if (value < spec.minimum || value > spec.maximum || (isWhole && value != std::floor (value)))
        fail (parameterId + "=" + valueText + " is out of range: " + parameterId + " takes "
              + (isWhole ? "a whole number from " : "") + formatValue (spec.minimum) + " to "
              + formatValue (spec.maximum) + (unitOf (spec).isEmpty() || isWhole ? "" : " " + unitOf (spec)));

    auto& target = *processor.valueTreeState.getParameter (spec.id);
    // The plain value is mapped to the parameter's 0-to-1 form before it is set.
    target.setValueNotifyingHost (target.convertTo0to1 (value));
}

juce::String ProcessorSettings::describe()
{
    juce::String text;
    text << "Presets (--preset NAME or INDEX):\n";
    for (int index = 0; index < PlatePresets::count; ++index)
        text << juce::String (index).paddedLeft (' ', 4) << "  " << presetName (index) << "\n";

    auto& library = processor.userPresets();
    text << "\nUser presets (--preset NAME, or --preset-file PATH) in " << quoted (library.folder().getFullPathName())
         << ":\n";
    if (library.entries().empty())
        text << "      none\n";
    for (const auto& entry : library.entries())
    {
        text << "      " << entry.name;
        // An unusable entry shows its problem. A usable one named like a factory preset gets a
        // hint, since --preset would load the factory one.
        if (! entry.isUsable())
            text << "  (unusable: " << entry.problem << ")";
        else if (findFactoryPreset (entry.name))
            text << "  (--preset NAME loads the factory preset; use --preset-file " << quoted (entry.file.getFileName())
                 << ")";
        text << "\n";
    }

    text << "\nParameters (--set ID=VALUE, plain units):\n";
    text << "  " << juce::String ("ID").paddedRight (' ', 15) << juce::String ("Name").paddedRight (' ', 13)
         << juce::String ("Range").paddedRight (' ', 18) << juce::String ("Default").paddedRight (' ', 10)
         << juce::String ("Start").paddedRight (' ', 10) << "Unit\n";

    for (const auto& spec : ParameterTable::all())
    {
        // Start reads each parameter's current value in plain units, so it reflects any presets or
        // --set values applied before this call.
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

    // The processor's current program is named in the text as the preset a render starts from.
    const auto startingPreset = processor.getCurrentProgram();
    text << "\nDefault is the parameter's own default, the value a host resets it to. Start is the value\n"
         << "a render starts from: the default preset, " << startingPreset << " " << presetName (startingPreset)
         << ", applied over the defaults.\n"
            "A preset sets preDelay, decay, roomSize, width, diffusion, the modulation, damping and cut\n"
            "parameters, and earlySend, earlyLvl and lateLvl. A user preset sets every parameter from\n"
            "verbAlgo to outputGain, but leaves mix, inputGain and outputGain at their start values\n"
            "unless --preset-levels is given. --set values are applied after the preset.\n";
    return text;
}

const ParameterSpec& ProcessorSettings::specOf (const juce::String& id)
{
    // An unknown ID fails with every known ID listed.
    if (const auto* spec = ParameterTable::find (id))
        return *spec;

    juce::StringArray ids;
    for (const auto& spec : ParameterTable::all())
        ids.add (spec.id);
    fail ("unknown parameter ID " + quoted (id) + "; the IDs are " + ids.joinIntoString (", "));
}
