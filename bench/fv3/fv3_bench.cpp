// Cost per stereo frame of each object at 48 kHz in 256-sample blocks over 60 s of stereo noise
// (median block), with the spread of per-block times: a reverb that is cheap on average but spikes
// now and then still drops out on the audio thread.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "fv3/earlyref_f.h"
#include "fv3/strev_f.h"

namespace {

constexpr float kRate = 48000.0f;
constexpr std::size_t kBlock = 256;
constexpr std::size_t kBlocks = 60 * 48000 / kBlock;
constexpr std::size_t kPasses = 5;
constexpr auto kIterations = static_cast<benchmark::IterationCount>(kPasses * kBlocks);

std::vector<float> noise(std::size_t length, std::uint32_t seed)
{
    std::vector<float> x(length);
    for (float& v : x) {
        seed = seed * 1664525u + 1013904223u;
        v = static_cast<float>(seed >> 8) / 16777216.0f - 0.5f;
    }
    return x;
}

// Settings the plate engine typically uses.
void configure(fv3::earlyref_f& early)
{
    early.setRSFactor(0.99f);
    early.setPreDelay(20.0f);
}

void configure(fv3::strev_f& tank)
{
    tank.setRSFactor(0.99f);
    tank.setrt60(2.0f);
    tank.setidiffusion1(0.3655f);
    tank.setidiffusion2(0.3655f);
    tank.setdiffusion1(0.3655f);
    tank.setdiffusion2(0.3655f);
}

// Each pass plays the same 60 s into a fresh object. A block counts as slow for the spread figures
// only if it is slow in every pass, which separates the object's own spikes (they recur at the same
// block) from interrupts and other load on the machine; the raw spread is reported beside them.
template <class Reverb>
void stereoNoise(benchmark::State& state)
{
    const std::vector<float> inL = noise(kBlocks * kBlock, 1), inR = noise(kBlocks * kBlock, 2);
    std::vector<float> outL(kBlock), outR(kBlock);
    std::vector<double> raw;
    raw.reserve(kPasses * kBlocks);
    std::unique_ptr<Reverb> reverb;

    std::size_t block = 0;
    for (auto _ : state) {
        if (block == 0) {
            state.PauseTiming();
            reverb = std::make_unique<Reverb>();
            reverb->setSampleRate(kRate);
            configure(*reverb);
            state.ResumeTiming();
        }
        const float* l = inL.data() + block * kBlock;
        const float* r = inR.data() + block * kBlock;
        const auto start = std::chrono::steady_clock::now();
        reverb->processreplace(l, r, outL.data(), outR.data(), static_cast<long>(kBlock));
        const auto stop = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(outL.data());
        benchmark::DoNotOptimize(outR.data());
        benchmark::ClobberMemory();
        raw.push_back(std::chrono::duration<double, std::nano>(stop - start).count());
        block = (block + 1) % kBlocks;
    }

    std::vector<double> steady(kBlocks, std::numeric_limits<double>::max());
    for (std::size_t i = 0; i < raw.size(); ++i)
        steady[i % kBlocks] = std::min(steady[i % kBlocks], raw[i]);
    const auto quantile = [](std::vector<double> x, double q) {
        std::sort(x.begin(), x.end());
        return x[std::min(x.size() - 1, static_cast<std::size_t>(q * static_cast<double>(x.size())))];
    };
    const double rawMedian = quantile(raw, 0.5);
    const double steadyMedian = quantile(steady, 0.5);
    state.counters["ns_per_frame"] = rawMedian / static_cast<double>(kBlock);
    state.counters["steady_ns_per_frame"] = steadyMedian / static_cast<double>(kBlock);
    state.counters["p999_over_median"] = quantile(steady, 0.999) / steadyMedian;
    state.counters["worst_over_median"] = quantile(steady, 1.0) / steadyMedian;
    state.counters["raw_p999_over_median"] = quantile(raw, 0.999) / rawMedian;
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kBlock));
}

} // namespace

BENCHMARK_TEMPLATE(stereoNoise, fv3::earlyref_f)
    ->Name("earlyref_f/48kHz/256")
    ->Iterations(kIterations)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(stereoNoise, fv3::strev_f)
    ->Name("strev_f/48kHz/256")
    ->Iterations(kIterations)
    ->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
