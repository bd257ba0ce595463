#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

// Hands every result to the reporter that --benchmark_format asks for and, once all cases have
// run, divides each case's cost per frame by the peer's at the same sample rate and block size.
// Case names end in "/rate:R/block:B"; the peer's cases are named peerCase followed by the same.
// A case that times both sides itself, block by block, reports its own ratio in the counters
// named below; its line follows the others.
class PeerRatioReporter : public benchmark::BenchmarkReporter
{
public:
    // The counter, in seconds per stereo frame, that both sides of a ratio are read from.
    static constexpr const char* costCounter = "per_frame";
    static constexpr const char* sideBySideRatioCounter = "steady_ratio";
    static constexpr const char* sideBySideOursCounter = "ours_per_frame";
    static constexpr const char* sideBySidePeerCounter = "peer_per_frame";

    PeerRatioReporter (std::string peerCase, std::string peerName);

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

    struct SideBySide
    {
        double ratio = 0, oursSecondsPerFrame = 0, peerSecondsPerFrame = 0;
    };

    static void reportRatio (std::ostream& out, const std::string& name, const Cost& ours, const Cost& peer);
    void recordSideBySide (const Run& run);

    benchmark::BenchmarkReporter& display;
    std::string peerCase, peerName;
    std::vector<std::string> caseOrder;
    std::map<std::string, Cost> costs;
    std::vector<std::pair<std::string, SideBySide>> sideBySide;
};
