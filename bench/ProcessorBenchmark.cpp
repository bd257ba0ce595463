// The whole processor as a host runs it: cost per stereo frame and realtime factor for every
// factory preset, full warmth, full automation and a preset change in every block, at the common
// sample rates and block sizes; next to them Debian's Dragonfly Plate LV2 at its defaults, run the
// same way, and our cost relative to its. `solvane-bench --memory` reports the memory one instance adds.
#include "InstanceMemory.h"
#include "LoopingStereoNoise.h"
#include "PeerPlate.h"
#include "PeerRatioReporter.h"
#include "PlatePresets.h"
#include "ProcessorUnderLoad.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
constexpr double sampleRates[] = { 44100, 48000, 96000 };
constexpr int blockSizes[] = { 64, 512 };
constexpr double warmUpSeconds = 1.0;
constexpr const char* peerCase = "peer:dragonfly_plate";

// Audio seconds per CPU second is the realtime factor; CPU seconds per frame, shown with an "n"
// prefix, the cost per stereo frame in nanoseconds.
void reportThroughput (benchmark::State& state, double sampleRate, int blockSize)
{
    const auto frames = (double) state.iterations() * blockSize;
    state.counters[PeerRatioReporter::costCounter] =
        benchmark::Counter (frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["realtime"] = benchmark::Counter (frames / sampleRate, benchmark::Counter::kIsRate);
}

void reportThroughput (benchmark::State& state, const ProcessorUnderLoad& load)
{
    reportThroughput (state, load.getSampleRate(), load.getBlockSize());
}

void runPreset (benchmark::State& state, int preset, double sampleRate, int blockSize, float warmth)
{
    ProcessorUnderLoad load (sampleRate, blockSize);
    load.set ("verbAlgo", (float) preset);
    load.set ("colorWarmth", warmth);
    load.warmUp (warmUpSeconds);

    for (auto _ : state)
        load.processBlock();
    reportThroughput (state, load);
}

// Every parameter but the preset choice gets a new value before every block, each on its own
// slow sweep across its whole range, the way dense host automation arrives.
void runAutomation (benchmark::State& state, double sampleRate, int blockSize)
{
    ProcessorUnderLoad load (sampleRate, blockSize);
    std::vector<juce::RangedAudioParameter*> automated;
    for (auto* parameter : load.plugin().getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
            ranged->getParameterID() != "verbAlgo")
            automated.push_back (ranged);
    load.warmUp (warmUpSeconds);

    const auto step =
        juce::MathConstants<float>::twoPi * (float) blockSize / (float) sampleRate; // one sweep per second
    float phase = 0;
    for (auto _ : state)
    {
        for (size_t i = 0; i < automated.size(); ++i)
            automated[i]->setValueNotifyingHost (0.5f + 0.5f * std::sin (phase + (float) i));
        phase = std::fmod (phase + step, juce::MathConstants<float>::twoPi);
        load.processBlock();
    }
    reportThroughput (state, load);
}

void runPresetChanges (benchmark::State& state, double sampleRate, int blockSize)
{
    ProcessorUnderLoad load (sampleRate, blockSize);
    auto& choice = *load.plugin().valueTreeState.getParameter ("verbAlgo");
    load.warmUp (warmUpSeconds);

    int preset = 0;
    for (auto _ : state)
    {
        preset = (preset + 1) % PlatePresets::count;
        choice.setValueNotifyingHost (choice.convertTo0to1 ((float) preset));
        load.processBlock();
    }
    reportThroughput (state, load);
}

// The peer hears the same noise in blocks of the same size after the same warm-up.
void runPeer (benchmark::State& state, double sampleRate, int blockSize)
{
    std::unique_ptr<PeerPlate> peer;
    try
    {
        peer = std::make_unique<PeerPlate> (sampleRate, blockSize);
    }
    catch (const std::runtime_error& failure)
    {
        state.SkipWithError (failure.what());
        return;
    }
    float* inputs[] = { peer->getInput (0), peer->getInput (1) };
    juce::AudioBuffer<float> input (inputs, 2, blockSize);
    LoopingStereoNoise noise (sampleRate);
    const auto runBlock = [&]
    {
        noise.fill (input);
        peer->run();
    };
    for (auto frames = (juce::int64) (warmUpSeconds * sampleRate); frames > 0; frames -= blockSize)
        runBlock();

    for (auto _ : state)
        runBlock();
    reportThroughput (state, sampleRate, blockSize);
}

std::string caseName (const std::string& what, double sampleRate, int blockSize)
{
    return what + "/rate:" + std::to_string ((int) sampleRate) + "/block:" + std::to_string (blockSize);
}

void registerAll()
{
    benchmark::RegisterBenchmark ("default/rate:48000/block:256",
                                  [] (benchmark::State& s) { runPreset (s, 0, 48000, 256, 0.0f); });
    benchmark::RegisterBenchmark (caseName (peerCase, 48000, 256).c_str(),
                                  [] (benchmark::State& s) { runPeer (s, 48000, 256); });
    benchmark::RegisterBenchmark ("warmth100/rate:48000/block:256",
                                  [] (benchmark::State& s) { runPreset (s, 0, 48000, 256, 100.0f); });
    benchmark::RegisterBenchmark ("automation/rate:48000/block:256",
                                  [] (benchmark::State& s) { runAutomation (s, 48000, 256); });

    for (const auto rate : sampleRates)
    {
        for (const auto block : blockSizes)
        {
            benchmark::RegisterBenchmark (caseName (peerCase, rate, block).c_str(),
                                          [=] (benchmark::State& s) { runPeer (s, rate, block); });
            benchmark::RegisterBenchmark (caseName ("warmth100", rate, block).c_str(),
                                          [=] (benchmark::State& s) { runPreset (s, 0, rate, block, 100.0f); });
            benchmark::RegisterBenchmark (caseName ("automation", rate, block).c_str(),
                                          [=] (benchmark::State& s) { runAutomation (s, rate, block); });
            benchmark::RegisterBenchmark (caseName ("presetChange", rate, block).c_str(),
                                          [=] (benchmark::State& s) { runPresetChanges (s, rate, block); });

            for (int preset = 0; preset < PlatePresets::count; ++preset)
            {
                const auto name = juce::String (PlatePresets::all()[(size_t) preset].name).replaceCharacter (' ', '_');
                benchmark::RegisterBenchmark (caseName ("preset:" + name.toStdString(), rate, block).c_str(),
                                              [=] (benchmark::State& s) { runPreset (s, preset, rate, block, 0.0f); });
            }
        }
    }
}

int reportMemory()
{
    constexpr int blockSize = 512;
    InstanceMemory memory;
    std::printf (
        "Resident memory added per processor instance (largest room, 250 ms pre-delay, 12 s decay, warmth on):\n");
    for (const auto rate : { 48000.0, 192000.0 })
    {
        const auto first = memory.addInstance (rate, blockSize);
        const auto second = memory.addInstance (rate, blockSize);
        std::printf ("  %6.0f Hz: first instance %7.2f MB, each further instance %5.2f MB\n", rate,
                     (double) first / (1024.0 * 1024.0), (double) second / (1024.0 * 1024.0));
    }
    std::printf ("  resident in total: %.2f MB\n", (double) InstanceMemory::residentBytes() / (1024.0 * 1024.0));
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    // The processor's parameter state uses JUCE's message-thread services.
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;

    if (argc == 2 && std::strcmp (argv[1], "--memory") == 0)
        return reportMemory();

    registerAll();
    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    PeerRatioReporter reporter (peerCase, "Dragonfly Plate");
    benchmark::RunSpecifiedBenchmarks (&reporter);
    benchmark::Shutdown();
    return 0;
}
