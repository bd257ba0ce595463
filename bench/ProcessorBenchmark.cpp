// The whole processor as a host runs it: cost per stereo frame and realtime factor for every
// factory preset, full warmth, full automation, a preset change in every block and silence after
// the tail has died, at the common sample rates and block sizes; next to them Debian's Dragonfly
// Plate LV2 at its defaults, run the same way, and our cost relative to its, also timed block by
// block side by side with each side's slowest blocks against the real-time budget. `solvane-bench
// --memory` reports the memory one instance of each adds.
#include "AutomationSweep.h"
#include "BlockTimes.h"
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
constexpr const char* idleCase = "idle";
// Noise long enough to reach every delay line, then silence long enough for the tail of the
// default preset (1.5 s decay) to die far below -140 dBFS: a plug-in left on a stopped track.
constexpr double idleNoiseSeconds = 2.0;
constexpr double idleSilenceSeconds = 30.0;
// Exact zeros at the output, which have no level in decibels.
constexpr float silentOutputDb = -1000.0f;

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

// Leaves the plug-in after the idle warm-up and returns the peak level, in dBFS, of its output
// over one more second of silence: the tail the timed silent blocks start from.
template <typename Load>
float settleIntoSilence (Load& load, double sampleRate, int blockSize)
{
    load.warmUp (idleNoiseSeconds);
    for (auto frames = (juce::int64) (idleSilenceSeconds * sampleRate); frames > 0; frames -= blockSize)
        load.processSilentBlock();

    float peak = 0;
    for (auto frames = (juce::int64) sampleRate; frames > 0; frames -= blockSize)
    {
        load.processSilentBlock();
        peak = std::max (peak, load.outputPeak());
    }
    return juce::Decibels::gainToDecibels (peak, silentOutputDb);
}

void runIdle (benchmark::State& state, double sampleRate, int blockSize)
{
    ProcessorUnderLoad load (sampleRate, blockSize);
    state.counters["tail_dbfs"] = settleIntoSilence (load, sampleRate, blockSize);

    for (auto _ : state)
        load.processSilentBlock();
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

// What our side of a side-by-side case does before each block; the peer stays at its defaults,
// the fixed yardstick, and hears the same input.
struct OurSide
{
    enum class Sweep
    {
        nothing,
        everything,
        oneParameter
    };

    Sweep sweep = Sweep::nothing;
    juce::String sweptParameter {}; // for Sweep::oneParameter
    float warmth = 0;
    bool silent = false;
};

// Each side's slow blocks as a host meets them: the median, 99th and 99.9th percentile block time
// against the time the block lasts, and how far the 99.9th percentile stands above the median.
void reportTailLatency (benchmark::State& state, const BlockTimes& times, const std::string& prefix, double budget)
{
    const auto median = times.quantile (0.5), p99 = times.quantile (0.99), p999 = times.quantile (0.999);
    state.counters[prefix + PeerRatioReporter::medianBudgetCounter] = median / budget;
    state.counters[prefix + PeerRatioReporter::p99BudgetCounter] = p99 / budget;
    state.counters[prefix + PeerRatioReporter::p999BudgetCounter] = p999 / budget;
    state.counters[prefix + PeerRatioReporter::p999OverMedianCounter] = p999 / median;
}

// Our side and the peer, block by block in turn and each block timed on its own. Each side's cost
// is the sum over the block positions of one second of audio of the fastest time seen at that
// position, which leaves out what the machine did meanwhile (preemption, a neighbour's load): the
// ratio then holds still on a busy machine, where two cases run one after the other drift apart.
// The tail latency counters take every block as it came, since a host's deadline counts those.
void runSideBySide (benchmark::State& state, const OurSide& side, double sampleRate, int blockSize)
{
    const auto peer = loadPeer (state, sampleRate, blockSize);
    if (peer == nullptr)
        return;
    ProcessorUnderLoad load (sampleRate, blockSize);
    load.set ("verbAlgo", 0.0f);
    load.set ("colorWarmth", side.warmth);
    std::optional<AutomationSweep> sweep;
    if (side.sweep == OurSide::Sweep::everything)
        sweep.emplace (load);
    else if (side.sweep == OurSide::Sweep::oneParameter)
        sweep.emplace (load, juce::StringArray { side.sweptParameter });
    const auto runOurBlock = [&]
    {
        if (sweep)
            sweep->advance();
        if (side.silent)
            load.processSilentBlock();
        else
            load.processBlock();
    };
    const auto runPeerBlock = [&]
    {
        if (side.silent)
            peer->processSilentBlock();
        else
            peer->processBlock();
    };
    if (side.silent)
    {
        state.counters["ours_tail_dbfs"] = settleIntoSilence (load, sampleRate, blockSize);
        state.counters["peer_tail_dbfs"] = settleIntoSilence (*peer, sampleRate, blockSize);
    }
    else
    {
        load.warmUp (warmUpSeconds);
        peer->warmUp (warmUpSeconds);
    }

    const auto positions = (size_t) std::ceil (sampleRate / blockSize);
    BlockTimes oursTimes (positions, (size_t) state.max_iterations),
        peerTimes (positions, (size_t) state.max_iterations);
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
            theirs = timed (runPeerBlock);
        }
        else
        {
            theirs = timed (runPeerBlock);
            ours = timed (runOurBlock);
        }
        oursTimes.add (position, ours);
        peerTimes.add (position, theirs);
        position = (position + 1) % positions;
        oursFirst = ! oursFirst;
    }

    const auto oursTotal = oursTimes.steadyTotal(), peerTotal = peerTimes.steadyTotal();
    const auto frames = (double) positions * blockSize;
    state.counters[PeerRatioReporter::sideBySideOursCounter] = oursTotal / frames;
    state.counters[PeerRatioReporter::sideBySidePeerCounter] = peerTotal / frames;
    state.counters[PeerRatioReporter::sideBySideRatioCounter] = oursTotal / peerTotal;
    const auto budget = blockSize / sampleRate;
    reportTailLatency (state, oursTimes, PeerRatioReporter::oursPrefix, budget);
    reportTailLatency (state, peerTimes, PeerRatioReporter::peerPrefix, budget);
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
    benchmark::RegisterBenchmark (caseName (idleCase, 48000, 256).c_str(),
                                  [] (benchmark::State& s) { runIdle (s, 48000, 256); });

    using Sweep = OurSide::Sweep;
    std::vector<std::pair<std::string, OurSide>> sideBySideCases {
        { "sideBySide:default", {} },
        { "sideBySide:warmth100", { Sweep::nothing, {}, 100.0f } },
        { "sideBySide:automation", { Sweep::everything } },
    };
    for (const auto* parameter : { "mix", "decay", "roomSize", "eqHiCut" })
        sideBySideCases.push_back (
            { std::string ("sideBySide:automation:") + parameter, { Sweep::oneParameter, parameter } });
    sideBySideCases.push_back ({ "sideBySide:idle", { Sweep::nothing, {}, 0.0f, true } });
    for (const auto& [name, side] : sideBySideCases)
        benchmark::RegisterBenchmark (caseName (name, 48000, 256).c_str(),
                                      [side = side] (benchmark::State& s) { runSideBySide (s, side, 48000, 256); });
    // The default preset's cost at other rates: some of its work grows with the sample rate and
    // some does not, so the ratio at 48 kHz need not hold there.
    for (const auto rate : { 44100.0, 96000.0, 192000.0 })
        benchmark::RegisterBenchmark (caseName ("sideBySide:default", rate, 256).c_str(),
                                      [=] (benchmark::State& s) { runSideBySide (s, {}, rate, 256); });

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

    // The peer's instances come after ours, so the first of them does not carry the memory the
    // process needs whatever it hosts.
    std::printf (
        "Resident memory added per Dragonfly Plate instance (its defaults, each in a lilv world of its own):\n");
    try
    {
        for (const auto rate : { 48000.0, 192000.0 })
        {
            const auto first = memory.addPeerInstance (rate, blockSize);
            const auto second = memory.addPeerInstance (rate, blockSize);
            std::printf ("  %6.0f Hz: first instance %7.2f MB, each further instance %5.2f MB\n", rate,
                         (double) first / (1024.0 * 1024.0), (double) second / (1024.0 * 1024.0));
        }
    }
    catch (const std::runtime_error& failure)
    {
        std::printf ("  not measured: %s\n", failure.what());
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
    PeerRatioReporter reporter (peerCase, "Dragonfly Plate", { idleCase });
    benchmark::RunSpecifiedBenchmarks (&reporter);
    benchmark::Shutdown();
    return 0;
}
