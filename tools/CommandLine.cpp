#include "CommandLine.h"

#include "Errors.h"
#include "PlainDecimal.h"

#include <cmath>
#include <optional>
#include <utility>

namespace
{
// Not File::getChildFile, which resolves '..' in the text: "link/../x.wav" must be the x.wav the
// file system finds there, beside the link's target.
juce::String absolutePath (const juce::String& path)
{
    if (path.startsWithChar ('/'))
        return path;
    return juce::File::getCurrentWorkingDirectory().getFullPathName() + "/" + path;
}

double parseNumber (const juce::String& option, const juce::String& text)
{
    const auto value = parsePlainDecimal (text.trim());
    if (! value)
        fail (option + " expects a plain decimal number, not " + quoted (text));
    return *value;
}
} // namespace

RenderOptions CommandLine::parse (const juce::StringArray& arguments)
{
    RenderOptions options;
    int index = 0;
    std::optional<juce::String> inlineValue; // the VALUE of "--name=VALUE"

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

    bool optionsEnded = false; // after "--", so that a file named "-x.wav" can be given
    while (index < arguments.size())
    {
        auto option = arguments[index++];
        if (option == "--" && ! optionsEnded)
        {
            optionsEnded = true;
            continue;
        }
        if (optionsEnded || ! option.startsWithChar ('-') || option == "-")
        {
            if (options.input.isNotEmpty())
                fail ("only one input file can be rendered at a time");
            options.input = absolutePath (option);
            continue;
        }

        inlineValue.reset();
        if (option.startsWith ("--") && option.containsChar ('='))
        {
            inlineValue = option.fromFirstOccurrenceOf ("=", false, false);
            option = option.upToFirstOccurrenceOf ("=", false, false);
        }

        if (option == "-h" || option == "--help" || option == "--list")
        {
            if (inlineValue.has_value())
                fail (option + " takes no value");
            (option == "--list" ? options.list : options.help) = true;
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
            options.preset = valueFor (option).trim();
            if (options.preset.isEmpty())
                fail ("--preset needs a preset name or index, not an empty name (see --list)");
        }
        else if (option == "--set")
        {
            const auto assignment = valueFor (option);
            if (! assignment.containsChar ('='))
                fail ("--set expects ID=VALUE, not " + quoted (assignment));
            options.settings.emplace_back (assignment.upToFirstOccurrenceOf ("=", false, false).trim(),
                                           assignment.fromFirstOccurrenceOf ("=", false, false).trim());
        }
        else if (option == "--block")
        {
            const auto value = parseNumber (option, valueFor (option));
            if (value != std::floor (value) || value < 1 || value > maxBlockSize)
                fail ("--block expects a whole number of samples from 1 to " + juce::String (maxBlockSize));
            options.blockSize = (int) value;
        }
        else if (option == "--tail")
        {
            const auto value = parseNumber (option, valueFor (option));
            if (value < 0 || value > maxTailSeconds)
                fail ("--tail expects a length in seconds from 0 to " + juce::String (maxTailSeconds));
            options.tailSeconds = value;
        }
        else if (option == "--format")
        {
            const auto format = valueFor (option);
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

    return options;
}

juce::String CommandLine::usage()
{
    return "Usage: solvane-render [INPUT] [options]\n"
           "       solvane-render [options] -- INPUT\n"
           "\n"
           "Runs Solvane Plate Reverb offline over a WAV, AIFF or FLAC file (mono or stereo, 8 to\n"
           "768 kHz, at the file's own sample rate) and writes a stereo WAV. Without INPUT it renders\n"
           "a built-in demo phrase and writes both the dry and the reverberated file.\n"
           "\n"
           "Options:\n"
           "  -o, --output PATH        output file (default: INPUT-plate.wav beside the input)\n"
           "  --output-dir DIR         folder for default-named output (created if missing)\n"
           "  --preset NAME|INDEX      factory preset by name (any case) or index (see --list)\n"
           "  --set ID=VALUE           set a parameter in plain units, after the preset; repeatable\n"
           "  --block N                processing block size, 1 to 65536 samples (default 512)\n"
           "  --tail SECONDS           silence rendered after the input, 0 to 600 (default: the\n"
           "                           plug-in's tail)\n"
           "  --format int24|float32   output sample format (default int24)\n"
           "  --list                   list the presets and parameters, then exit\n"
           "  -h, --help               show this help\n"
           "  --                       end of the options: what follows is the input file, even\n"
           "                           a name that starts with -\n";
}
