#include "RenderCommand.h"

#include "BatchRender.h"
#include "CommandLine.h"
#include "DemoPhrase.h"
#include "Errors.h"
#include "OfflineRenderer.h"
#include "OutputTarget.h"
#include "PluginProcessor.h"
#include "ProcessorSettings.h"
#include "StereoWavWriter.h"

#include <cerrno>
#include <cmath>
#include <filesystem>
#include <stdexcept>
#include <thread>

namespace
{
juce::String outputFolder (const RenderOptions& options, const juce::String& fallback)
{
    if (options.outputDir.isEmpty())
        return fallback;

    // std::filesystem, unlike juce::File, hands the path to the system with its '..' unresolved.
    std::error_code error;
    std::filesystem::create_directories (options.outputDir.toStdString(), error);
    if (error || ! std::filesystem::is_directory (options.outputDir.toStdString()))
        fail ("cannot create the folder " + quoted (options.outputDir)
              + (error ? ": " + describeError (error.value()) : juce::String (": a file of that name is in the way")));
    return options.outputDir;
}

juce::String withoutExtension (const juce::String& fileName)
{
    return fileName.containsChar ('.') && ! fileName.startsWithChar ('.')
               ? fileName.upToLastOccurrenceOf (".", false, false)
               : fileName;
}

juce::String folderOf (const juce::String& path)
{
    return path.upToLastOccurrenceOf ("/", false, false);
}

// The output's name without -o, in --output-dir or beside the input.
juce::String defaultOutputName (const juce::String& input)
{
    return withoutExtension (input.fromLastOccurrenceOf ("/", false, false)) + "-plate.wav";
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
            print (CommandLine::usage());
        }
        else if (options.version)
        {
            print (juce::String (programName) + " " + SOLVANE_VERSION + "\n");
        }
        else if (options.list)
        {
            SolvanePlateAudioProcessor processor;
            print (ProcessorSettings (processor).describe());
        }
        else if (options.inputs.empty() && options.savePreset.isNotEmpty())
        {
            savePresetOnly (options);
        }
        else if (options.inputs.empty())
        {
            renderDemo (options);
        }
        else if (options.inputs.size() == 1)
        {
            renderFile (options);
        }
        else if (! renderBatch (options))
        {
            return 1;
        }
        return 0;
    }
    catch (const std::exception& error)
    {
        err << programName << ": error: " << escapeControlCharacters (juce::String::fromUTF8 (error.what()))
            << std::endl;
        return 1;
    }
}

void RenderCommand::print (const juce::String& text)
{
    // A full disk or a closed pipe on stdout must not pass for success.
    errno = 0;
    out << text << std::flush;
    if (! out)
        fail ("cannot write to standard output: " + describeError (errno != 0 ? errno : EIO));
}

void RenderCommand::renderFile (const RenderOptions& options)
{
    const auto& input = options.inputs.front();
    auto output = options.output;
    if (output.isEmpty())
        output = outputFolder (options, folderOf (input)) + "/" + defaultOutputName (input);

    SolvanePlateAudioProcessor processor;
    configure (processor, options);
    refuseEndlessTail (processor, options);
    render (processor, input, output, options);
    print (output + "\n");

    // After the render, so that a mistake in the input or the output leaves no preset behind.
    if (options.savePreset.isNotEmpty())
    {
        ProcessorSettings (processor).savePreset (options.savePreset);
        print (options.savePreset + "\n");
    }
}

bool RenderCommand::renderBatch (const RenderOptions& options)
{
    // Checked once, before any file is touched, rather than failing every file for the same reason.
    SolvanePlateAudioProcessor checked;
    configure (checked, options);
    refuseEndlessTail (checked, options);

    std::vector<BatchRender::Item> items;
    for (const auto& input : options.inputs)
        items.push_back ({ input, (options.outputDir.isNotEmpty() ? options.outputDir : folderOf (input)) + "/"
                                      + defaultOutputName (input) });
    BatchRender batch (std::move (items),
                       options.jobs.value_or ((int) std::max (1u, std::thread::hardware_concurrency())));
    batch.refuseCollisions();
    // Created only now, so that a batch refused for its names leaves no folder behind.
    outputFolder (options, {});

    // Each file gets a processor of its own, set up as a single render sets up its one, so that
    // it renders the same bits whichever worker renders it, and whatever else runs beside it.
    const auto allRendered = batch.run (
        [&options] (const BatchRender::Item& item, const OfflineRenderer::Progress& progress)
        {
            SolvanePlateAudioProcessor processor;
            configure (processor, options);
            const auto peak = OfflineRenderer (processor, options.blockSize, options.tempoBpm)
                                  .render (item.input, item.output, options.format, options.tailSeconds, progress);
            return clippingWarning (peak, options);
        },
        err);

    for (const auto& output : batch.rendered())
        print (output + "\n");

    // Saved only once the renders have succeeded, as after a single one.
    if (options.savePreset.isNotEmpty())
    {
        if (! allRendered)
        {
            err << programName << ": " << escapeControlCharacters (quoted (options.savePreset))
                << " was not saved, since not every file was rendered" << std::endl;
            return false;
        }
        ProcessorSettings (checked).savePreset (options.savePreset);
        print (options.savePreset + "\n");
    }
    return allRendered;
}

void RenderCommand::savePresetOnly (const RenderOptions& options)
{
    // A script that makes presets wants no demo files in its folder.
    if (options.output.isNotEmpty() || options.outputDir.isNotEmpty())
        fail ("without an input --save-preset only saves the preset; -o and --output-dir name rendered files");

    SolvanePlateAudioProcessor processor;
    configure (processor, options);
    ProcessorSettings (processor).savePreset (options.savePreset);
    print (options.savePreset + "\n");
}

void RenderCommand::renderDemo (const RenderOptions& options)
{
    if (options.output.isNotEmpty())
        fail ("-o names the output of an input file; for the demo use --output-dir");

    const auto folder = outputFolder (options, juce::File::getCurrentWorkingDirectory().getFullPathName());
    const auto dry = folder + "/solvane-demo-dry.wav";
    const auto wet = folder + "/solvane-demo-wet.wav";

    // The settings are checked before the dry phrase is written, so that a mistake in them leaves
    // no file behind.
    SolvanePlateAudioProcessor processor;
    configure (processor, options);
    refuseEndlessTail (processor, options);

    const auto phrase = DemoPhrase::create();
    StereoWavWriter dryWriter (OutputTarget::resolve (dry), DemoPhrase::sampleRate, options.format);
    dryWriter.write (phrase, phrase.getNumSamples());
    dryWriter.commit();

    render (processor, dry, wet, options);
    print ("Dry: " + dry + "\nWet: " + wet + "\n");
}

void RenderCommand::render (SolvanePlateAudioProcessor& processor, const juce::String& input,
                            const juce::String& output, const RenderOptions& options)
{
    const auto peak = OfflineRenderer (processor, options.blockSize, options.tempoBpm)
                          .render (input, output, options.format, options.tailSeconds);

    const auto warning = clippingWarning (peak, options);
    if (warning.isNotEmpty())
        err << programName << ": warning: " << warning << std::endl;
}

juce::String RenderCommand::clippingWarning (float peak, const RenderOptions& options)
{
    if (options.format != RenderOptions::SampleFormat::int24 || peak <= 1.0f)
        return {};
    return "the output peaks at +" + juce::String (juce::Decibels::gainToDecibels (peak), 1)
           + " dBFS and was clipped; use --format float32 or lower outputGain";
}

void RenderCommand::refuseEndlessTail (const SolvanePlateAudioProcessor& processor, const RenderOptions& options)
{
    if (! options.tailSeconds.has_value() && std::isinf (processor.getTailLengthSeconds()))
        fail ("freeze=1 holds the tail forever; say how much of it to render with --tail SECONDS");
}

void RenderCommand::configure (SolvanePlateAudioProcessor& processor, const RenderOptions& options)
{
    processor.setKeepsMix (! options.presetLevels);

    ProcessorSettings settings (processor);
    if (options.preset.isNotEmpty())
        settings.loadPreset (options.preset);
    if (options.presetFile.isNotEmpty())
        settings.loadPresetFile (options.presetFile);

    for (const auto& [id, value] : options.settings)
        settings.set (id, value);
}
