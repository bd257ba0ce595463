#include "RenderCommand.h"

#include "CommandLine.h"
#include "DemoPhrase.h"
#include "OfflineRenderer.h"
#include "PluginProcessor.h"
#include "ProcessorSettings.h"
#include "StereoWavWriter.h"

#include <stdexcept>

namespace
{
const char* const programName = "solvane-render";

juce::File outputFolder (const RenderOptions& options, const juce::File& fallback)
{
    if (options.outputDir == juce::File())
        return fallback;

    if (! options.outputDir.isDirectory() && ! options.outputDir.createDirectory())
        throw std::runtime_error ("cannot create the folder '" + options.outputDir.getFullPathName().toStdString() + "'");
    return options.outputDir;
}
} // namespace

RenderCommand::RenderCommand (std::ostream& o, std::ostream& e) : out (o), err (e) {}

int RenderCommand::run (const juce::StringArray& arguments)
{
    try
    {
        const auto options = CommandLine::parse (arguments);

        if (options.help)
        {
            out << CommandLine::usage();
        }
        else if (options.list)
        {
            SolvanePlateAudioProcessor processor;
            out << ProcessorSettings (processor).describe();
        }
        else if (options.input == juce::File())
        {
            renderDemo (options);
        }
        else
        {
            renderFile (options);
        }
        return 0;
    }
    catch (const std::exception& error)
    {
        err << programName << ": error: " << error.what() << std::endl;
        return 1;
    }
}

void RenderCommand::renderFile (const RenderOptions& options)
{
    auto output = options.output;
    if (output == juce::File())
        output = outputFolder (options, options.input.getParentDirectory())
                     .getChildFile (options.input.getFileNameWithoutExtension() + "-plate.wav");

    render (options.input, output, options);
    out << output.getFullPathName() << std::endl;
}

void RenderCommand::renderDemo (const RenderOptions& options)
{
    if (options.output != juce::File())
        throw std::runtime_error ("-o names the output of an input file; for the demo use --output-dir");

    const auto folder = outputFolder (options, juce::File::getCurrentWorkingDirectory());
    const auto dry = folder.getChildFile ("solvane-demo-dry.wav");
    const auto wet = folder.getChildFile ("solvane-demo-wet.wav");

    const auto phrase = DemoPhrase::create();
    StereoWavWriter dryWriter (dry, DemoPhrase::sampleRate, options.format);
    dryWriter.write (phrase, phrase.getNumSamples());
    dryWriter.commit();

    render (dry, wet, options);
    out << "Dry: " << dry.getFullPathName() << "\nWet: " << wet.getFullPathName() << std::endl;
}

void RenderCommand::render (const juce::File& input, const juce::File& output, const RenderOptions& options)
{
    SolvanePlateAudioProcessor processor;
    configure (processor, options);

    const auto peak = OfflineRenderer (processor, options.blockSize).render (input, output, options.format,
                                                                             options.tailSeconds);

    if (options.format == RenderOptions::SampleFormat::int24 && peak > 1.0f)
        err << programName << ": warning: the output peaks at +"
            << juce::String (juce::Decibels::gainToDecibels (peak), 1) << " dBFS and was clipped;"
            << " use --format float32 or lower outputGain" << std::endl;
}

void RenderCommand::configure (SolvanePlateAudioProcessor& processor, const RenderOptions& options)
{
    ProcessorSettings settings (processor);
    if (options.preset.isNotEmpty())
        settings.loadPreset (ProcessorSettings::findPreset (options.preset));

    for (const auto& [id, value] : options.settings)
        settings.set (id, value);
}
