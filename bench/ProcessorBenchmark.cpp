// The whole processor as a host runs it: cost per stereo frame and realtime factor for every
// factory preset, full warmth, full automation and a preset change in every block, at the common
// sample rates and block sizes; next to them Debian's Dragonfly Plate LV2 at its defaults, run the
// same way, and our cost relative to its, also timed block by block side by side. `solvane-bench
// --memory` reports the memory one instance adds.
#include "AutomationSweep.h"
#include "InstanceMemory.h"
#include "LoopingStereoNoise.h"
#include "PeerRatioReporter.h"
#include "PeerUnderLoad.h"
#include "PlatePresets.h"
#include "ProcessorUnderLoad.h"
#include "UserPresetFolder.h"
#include "UserPresetLibrary.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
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

void runAutomation (benchmark::State& state, double sampleRate, int blockSize)
{
    ProcessorUnderLoad load (sampleRate, blockSize);
    AutomationSweep sweep (load);
    load.warmUp (warmUpSeconds);

    for (auto _ : state)
    {
        sweep.advance();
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

// The peer, or nothing and the case skipped with the reason when it cannot be loaded.
std::unique_ptr<PeerUnderLoad> loadPeer (benchmark::State& state, double sampleRate, int blockSize)
{
    try
    {
        return std::make_unique<PeerUnderLoad> (sampleRate, blockSize);
    }
    catch (const std::runtime_error& failure)
    {
        state.SkipWithError (failure.what());
        return nullptr;
    }
}

// The peer hears the same noise in blocks of the same size after the same warm-up.
void runPeer (benchmark::State& state, double sampleRate, int blockSize)
{
    const auto peer = loadPeer (state, sampleRate, blockSize);
    if (peer == nullptr)
        return;
    peer->warmUp (warmUpSeconds);

    for (auto _ : state)
        peer->processBlock();
    reportThroughput (state, sampleRate, blockSize);
}

enum class Headline
{
    defaultPreset,
    warmth100,
    automation
};

// One of the headline cases and the peer, block by block in turn and each block timed on its own.
// Each side's cost is the sum over the block positions of one second of audio of the fastest time
// seen at that position, which leaves out what the machine did meanwhile (preemption, a neighbour's load): the
// ratio then holds still on a busy machine, where two cases run one after the other drift apart.
void runSideBySide (benchmark::State& state, Headline headline, double sampleRate, int blockSize)
{
    const auto peer = loadPeer (state, sampleRate, blockSize);
    if (peer == nullptr)
        return;
    ProcessorUnderLoad load (sampleRate, blockSize);
    load.set ("verbAlgo", 0.0f);
    load.set ("colorWarmth", headline == Headline::warmth100 ? 100.0f : 0.0f);
    std::optional<AutomationSweep> sweep;
    if (headline == Headline::automation)
        sweep.emplace (load);
    const auto runOurBlock = [&]
    {
        if (sweep)
            sweep->advance();
        load.processBlock();
    };
    load.warmUp (warmUpSeconds);
    peer->warmUp (warmUpSeconds);

    const auto positions = (size_t) std::ceil (sampleRate / blockSize);
    std::vector<double> fastestOurs (positions, std::numeric_limits<double>::max());
    std::vector<double> fastestPeer (positions, std::numeric_limits<double>::max());
    const auto timed = [] (auto&& run)
    {
        const auto start = std::chrono::steady_clock::now();
        run();
        return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
    };
    size_t position = 0;
    bool oursFirst = true;
    for (auto _ : state)
    {
        // Which side goes first alternates, so neither always runs on the other's warm cache.
        double ours = 0, theirs = 0;
        if (oursFirst)
        {
            ours = timed (runOurBlock);
            theirs = timed ([&] { peer->processBlock(); });
        }
        else
        {
            theirs = timed ([&] { peer->processBlock(); });
            ours = timed (runOurBlock);
        }
        fastestOurs[position] = std::min (fastestOurs[position], ours);
        fastestPeer[position] = std::min (fastestPeer[position], theirs);
        position = (position + 1) % positions;
        oursFirst = ! oursFirst;
    }

    double oursTotal = 0, peerTotal = 0;
    for (size_t i = 0; i < positions; ++i)
    {
        oursTotal += fastestOurs[i];
        peerTotal += fastestPeer[i];
    }
    const auto frames = (double) positions * blockSize;
    state.counters[PeerRatioReporter::sideBySideOursCounter] = oursTotal / frames;
    state.counters[PeerRatioReporter::sideBySidePeerCounter] = peerTotal / frames;
    state.counters[PeerRatioReporter::sideBySideRatioCounter] = oursTotal / peerTotal;
}

std::string caseName (const std::string& what, double sampleRate, int blockSize)
{
    return what + "/rate:" + std::to_string ((int) sampleRate) + "/block:" + std::to_string (blockSize);
}

// Listing the user's presets as the preset menu does when it opens: the first time, when every
// file is read, and again with nothing changed, when only the folder is listed.
void runPresetListing (benchmark::State& state, int numPresets, bool again)
{
    const UserPresetFolder presets (numPresets);
    UserPresetLibrary listedBefore (presets.folder());
    if (again)
        listedBefore.entries();

    for (auto _ : state)
    {
        UserPresetLibrary firstTime (presets.folder());
        benchmark::DoNotOptimize ((again ? listedBefore : firstTime).entries().size());
    }
}

void registerAll()
{
    for (const auto& [name, again] :
         { std::pair { "presetMenu:first/presets:3000", false }, std::pair { "presetMenu:again/presets:3000", true } })
        benchmark::RegisterBenchmark (name,
                                      [again = again] (benchmark::State& s) { runPresetListing (s, 3000, again); })
            ->Unit (benchmark::kMillisecond);

    benchmark::RegisterBenchmark ("default/rate:48000/block:256",
                                  [] (benchmark::State& s) { runPreset (s, 0, 48000, 256, 0.0f); });
    benchmark::RegisterBenchmark (caseName (peerCase, 48000, 256).c_str(),
                                  [] (benchmark::State& s) { runPeer (s, 48000, 256); });
    benchmark::RegisterBenchmark ("warmth100/rate:48000/block:256",
                                  [] (benchmark::State& s) { runPreset (s, 0, 48000, 256, 100.0f); });
    benchmark::RegisterBenchmark ("automation/rate:48000/block:256",
                                  [] (benchmark::State& s) { runAutomation (s, 48000, 256); });
    for (const auto& [name, headline] : { std::pair { "sideBySide:default", Headline::defaultPreset },
                                          std::pair { "sideBySide:warmth100", Headline::warmth100 },
                                          std::pair { "sideBySide:automation", Headline::automation } })
        benchmark::RegisterBenchmark (caseName (name, 48000, 256).c_str(), [headline = headline] (benchmark::State& s)
                                      { runSideBySide (s, headline, 48000, 256); });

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
