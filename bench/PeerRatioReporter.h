#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

// Hands every result to the reporter that --benchmark_format asks for and, once all cases have
// run, divides each case's cost per frame by the peer's at the same sample rate and block size.
// Case names end in "/rate:R/block:B"; the peer's cases are named peerCase followed by the same.
// A case that times both sides itself, block by block, reports its own ratio and each side's
// block-time percentiles in the counters named below; its lines follow the others.
class PeerRatioReporter : public benchmark::BenchmarkReporter
{
public:
    // The counter, in seconds per stereo frame, that both sides of a ratio are read from.
    static constexpr const char* costCounter = "per_frame";
    static constexpr const char* sideBySideRatioCounter = "steady_ratio";
    static constexpr const char* sideBySideOursCounter = "ours_per_frame";
    static constexpr const char* sideBySidePeerCounter = "peer_per_frame";
    // A side's block times, every block as it came, against the block's real-time budget (block
    // size / sample rate), and their 99.9th percentile against their median. Each name follows
    // the side's prefix, as in "ours_p999_budget".
    static constexpr const char* oursPrefix = "ours_";
    static constexpr const char* peerPrefix = "peer_";
    static constexpr const char* medianBudgetCounter = "median_budget";
    static constexpr const char* p99BudgetCounter = "p99_budget";
    static constexpr const char* p999BudgetCounter = "p999_budget";
    static constexpr const char* p999OverMedianCounter = "p999_over_median";

    // unpairedCases: cases, named as before "/rate:", that hear an input the peer's cases do not,
    // so that no ratio is drawn for them.
    PeerRatioReporter (std::string peerCase, std::string peerName, std::set<std::string> unpairedCases);

    bool ReportContext (const Context& context) override;
    void ReportRuns (const std::vector<Run>& runs) override;
    void Finalize() override;

private:
    struct Cost
    {
        // The median of the repetitions when a case is repeated, else its one run.
        double secondsPerFrame = 0;
        std::string error;
    };

    // Fractions of the block's real-time budget, and the 99.9th percentile over the median.
    struct TailLatency
    {
        double median = 0, p99 = 0, p999 = 0, p999OverMedian = 0;
    };

    struct SideBySide
    {
        double ratio = 0, oursSecondsPerFrame = 0, peerSecondsPerFrame = 0;
        TailLatency ours, peer;
    };

    static void reportRatio (std::ostream& out, int nameWidth, const std::string& name, const Cost& ours,
                             const Cost& peer);
    static TailLatency tailLatency (const Run& run, const std::string& prefix);
    static void reportTailLatency (std::ostream& out, const TailLatency& tail);
    void recordSideBySide (const Run& run);

    benchmark::BenchmarkReporter& display;
    std::string peerCase, peerName;
    std::set<std::string> unpairedCases;
    std::vector<std::string> caseOrder;
    std::map<std::string, Cost> costs;
    std::vector<std::pair<std::string, SideBySide>> sideBySide;
};
