/*
 * Walks the arguments once, left to right, turning each option into a field of RenderOptions and
 * each bare argument into an absolute input path. Then it checks the combinations that can only be
 * judged once every argument has been seen. The lambdas inside parse share the running index and
 * the pending inline value, so an option's value comes either from its own "--name=VALUE" text or
 * from the next argument, which it then consumes. Every problem goes through fail, so parsing
 * stops at the first bad argument with a single message.
 */
#include "CommandLine.h"

#include "Errors.h"
#include "PlainDecimal.h"
#include "UserPresetFile.h"

#include <cmath>
#include <optional>
#include <utility>

namespace
{
// Not File::getChildFile, which resolves '..' in the text: "link/../x.wav" must be the x.wav the
// file system finds there, beside the link's target.
juce::String absolutePath (const juce::String& path)
{
    // An absolute path is returned as typed. A relative one is only joined to the working folder,
    // so "a/../b.wav" run in /work becomes "/work/a/../b.wav".
    if (path.startsWithChar ('/'))
        return path;
    return juce::File::getCurrentWorkingDirectory().getFullPathName() + "/" + path;
}

double parseNumber (const juce::String& option, const juce::String& text)
{
    // Trimmed first, so " 12" and "12 " are accepted; an empty result from parsePlainDecimal
    // becomes an error that names the option and the text as given.
    const auto value = parsePlainDecimal (text.trim());
    if (! value)
        fail (option + " expects a plain decimal number, not " + quoted (text));
    return *value;
}

// The plug-in lists only such files, and names each preset after its file.
bool isListedPresetFileName (const juce::String& fileName)
{
    const juce::String extension (UserPresetFile::extension);
    // Needs a name before the extension and no leading dot: for an extension E, "x" followed by E
    // passes, E alone fails on length, and "." then "x" then E fails on the dot.
    return fileName.endsWith (extension) && fileName.length() > extension.length() && ! fileName.startsWithChar ('.');
}
} // namespace

RenderOptions CommandLine::parse (const juce::StringArray& arguments)
{
    RenderOptions options;
    int index = 0;
    std::optional<juce::String> inlineValue; // the VALUE of "--name=VALUE"

    // Uses the inline value once and clears it. Otherwise it consumes the next argument whatever
    // it looks like, so "--preset -x" takes "-x" as the name.
    const auto valueFor = [&] (const juce::String& option)
    {
        if (inlineValue.has_value())
            return *std::exchange (inlineValue, std::nullopt);
        if (index >= arguments.size())
            fail (option + " needs a value");
        return arguments[index++];
    };

    // A path that is never empty: "" would name the working folder with a trailing '/', and as a
    // folder for outputs would put "//" in every path.
    const auto pathFor = [&] (const juce::String& option, const char* what)
    {
        const auto path = valueFor (option);
        if (path.isEmpty())
            fail (option + " needs " + what + ", not an empty name");
        return absolutePath (path);
    };

    // Only an inline value can be refused here: a flag never consumes the next argument, so
    // "--list=yes" fails while "--list yes" takes "yes" as an input file.
    const auto takesNoValue = [&] (const juce::String& option)
    {
        if (inlineValue.has_value())
            fail (option + " takes no value");
    };

    bool optionsEnded = false; // after "--", so that a file named "-x.wav" can be given
    while (index < arguments.size())
    {
        auto option = arguments[index++];
        // Only the first "--" is special; a second one becomes an input file.
        if (option == "--" && ! optionsEnded)
        {
            optionsEnded = true;
            continue;
        }
        // A lone "-" is taken as an input name, not as an option.
        if (optionsEnded || ! option.startsWithChar ('-') || option == "-")
        {
            options.inputs.push_back (absolutePath (option));
            continue;
        }

        // Cleared for each option, so an inline value is only ever seen by the option it was
        // written with.
        inlineValue.reset();
        // Only long options split at '='. "-o=x.wav" stays whole and is refused as unknown, while
        // "--output=a=b.wav" splits at the first '=' and takes the value "a=b.wav".
        if (option.startsWith ("--") && option.containsChar ('='))
        {
            inlineValue = option.fromFirstOccurrenceOf ("=", false, false);
            option = option.upToFirstOccurrenceOf ("=", false, false);
        }

        // Help and list share one branch; the ternary picks which flag to set.
        if (option == "-h" || option == "--help" || option == "--list")
        {
            takesNoValue (option);
            (option == "--list" ? options.list : options.help) = true;
        }
        else if (option == "--version")
        {
            takesNoValue (option);
            options.version = true;
        }
        else if (option == "-o" || option == "--output")
        {
            options.output = pathFor (option, "a file name");
        }
        else if (option == "--output-dir")
        {
            options.outputDir = pathFor (option, "a folder (. for the current one)");
        }
        else if (option == "--preset")
        {
            // Trimmed, so a name made only of spaces counts as empty.
            options.preset = valueFor (option).trim();
            if (options.preset.isEmpty())
                fail ("--preset needs a preset name or index, not an empty name (see --list)");
        }
        else if (option == "--preset-file")
        {
            options.presetFile = pathFor (option, "a preset file");
        }
        else if (option == "--preset-levels")
        {
            takesNoValue (option);
            options.presetLevels = true;
        }
        else if (option == "--save-preset")
        {
            options.savePreset = pathFor (option, "a file name");
            // Checks only the part after the last '/', since pathFor has already made the path
            // absolute.
            const auto fileName = options.savePreset.fromLastOccurrenceOf ("/", false, false);
            if (! isListedPresetFileName (fileName))
                fail ("--save-preset needs a file name like 'NAME" + juce::String (UserPresetFile::extension)
                      + "', which the plug-in lists as NAME, not " + quoted (fileName));
        }
        else if (option == "--set")
        {
            const auto assignment = valueFor (option);
            if (! assignment.containsChar ('='))
                fail ("--set expects ID=VALUE, not " + quoted (assignment));
            // Splits at the first '=', so "ID=a=b" sets ID to "a=b". Both sides are trimmed, an
            // empty side is let through here, and repeated IDs are all kept in order.
            options.settings.emplace_back (assignment.upToFirstOccurrenceOf ("=", false, false).trim(),
                                           assignment.fromFirstOccurrenceOf ("=", false, false).trim());
        }
        else if (option == "--block")
        {
            const auto value = parseNumber (option, valueFor (option));
            // Must be a whole number in range: 512 passes, 512.5 fails the floor test, and 0 and
            // 65537 fail the bounds. After these checks the int cast fits.
            if (value != std::floor (value) || value < 1 || value > maxBlockSize)
                fail ("--block expects a whole number of samples from 1 to " + juce::String (maxBlockSize));
            options.blockSize = (int) value;
        }
        else if (option == "--tail")
        {
            // Fractions are allowed, for example 2.5 seconds, and 0 is within range.
            const auto value = parseNumber (option, valueFor (option));
            if (value < 0 || value > maxTailSeconds)
                fail ("--tail expects a length in seconds from 0 to " + juce::String (maxTailSeconds));
            options.tailSeconds = value;
        }
        else if (option == "--bpm")
        {
            const auto value = parseNumber (option, valueFor (option));
            if (value < minTempoBpm || value > maxTempoBpm)
                fail ("--bpm expects a tempo in beats per minute from " + juce::String (minTempoBpm) + " to "
                      + juce::String (maxTempoBpm));
            options.tempoBpm = value;
        }
        else if (option == "-j" || option == "--jobs")
        {
            // The same whole-number test as --block; the message names whichever spelling was
            // used, -j or --jobs.
            const auto value = parseNumber (option, valueFor (option));
            if (value != std::floor (value) || value < 1 || value > maxJobs)
                fail (option + " expects a whole number of files to render at once, from 1 to "
                      + juce::String (maxJobs));
            options.jobs = (int) value;
        }
        else if (option == "--format")
        {
            const auto format = valueFor (option);
            // Matched exactly, so case matters and "INT24" is refused.
            if (format == "int24")
                options.format = RenderOptions::SampleFormat::int24;
            else if (format == "float32")
                options.format = RenderOptions::SampleFormat::float32;
            else
                fail ("--format expects int24 or float32, not " + quoted (format));
        }
        else
        {
            fail ("unknown option " + quoted (option) + " (see --help; put -- before a file name that starts with -)");
        }
    }

    // These checks run after the loop, so option order doesn't matter: "--preset-levels --preset
    // X" is accepted.
    if (options.preset.isNotEmpty() && options.presetFile.isNotEmpty())
        fail ("--preset and --preset-file both choose the sound to start from; give one of them");
    if (options.presetLevels && options.preset.isEmpty() && options.presetFile.isEmpty())
        fail ("--preset-levels takes MIX, IN and OUT from a user preset; choose one with --preset or --preset-file");
    // Every input would be written to that one file, each over the last.
    if (options.output.isNotEmpty() && options.inputs.size() > 1)
        fail ("-o names the output of a single input; for " + juce::String ((int) options.inputs.size())
              + " inputs use --output-dir, where each is written as NAME-plate.wav");

    return options;
}

juce::String CommandLine::usage()
{
    // The ranges in this text are written out as numbers and match maxBlockSize, maxTailSeconds,
    // the tempo bounds and maxJobs in CommandLine.h, so changing one of them means changing both.
    return "Usage: solvane-render [INPUT...] [options]\n"
           "       solvane-render [options] -- INPUT...\n"
           "\n"
           "Runs Solvane Plate Reverb offline over a WAV, AIFF or FLAC file (mono or stereo, 8 to\n"
           "768 kHz, at the file's own sample rate) and writes a stereo WAV. Several inputs are\n"
           "rendered with the same settings, a few at once, and a failed one does not stop the others.\n"
           "Without INPUT it renders a built-in demo phrase and writes both the dry and the\n"
           "reverberated file, or, with --save-preset, only saves the preset.\n"
           "\n"
           "Options:\n"
           "  -o, --output PATH        output file of a single input (default: INPUT-plate.wav beside\n"
           "                           the input)\n"
           "  --output-dir DIR         folder for default-named output (created if missing)\n"
           "  --preset NAME|INDEX      factory preset by name (any case) or index, else a user preset\n"
           "                           by name, exact case first (see --list)\n"
           "  --preset-file PATH       user preset file to start from, instead of --preset\n"
           "  --preset-levels          take MIX, IN and OUT from the user preset too (default: keep\n"
           "                           them at their start values, as the plug-in does)\n"
           "  --set ID=VALUE           set a parameter in plain units, after the preset; repeatable\n"
           "  --save-preset PATH       save the sound, levels included, as the user preset file PATH\n"
           "                           (NAME.solvanepreset, named NAME), after the render\n"
           "  --block N                processing block size, 1 to 65536 samples (default 512)\n"
           "  --tail SECONDS           silence rendered after the input, 0 to 600 (default: the\n"
           "                           plug-in's tail)\n"
           "  --bpm N                  the host's tempo, 20 to 999 beats per minute, which a pre-delay\n"
           "                           synced to a note follows (default 120)\n"
           "  --format int24|float32   output sample format (default int24)\n"
           "  -j, --jobs N             files rendered at once, 1 to 1024 (default: one per core)\n"
           "  --list                   list the factory and user presets and the parameters, then exit\n"
           "  -h, --help               show this help\n"
           "  --version                show the version\n"
           "  --                       end of the options: what follows are input files, even\n"
           "                           names that start with -\n";
}
