#include "PeerRatioReporter.h"

#include <algorithm>
#include <iomanip>

namespace
{
constexpr const char* settingsStart = "/rate:";
constexpr int usualNameWidth = 44;
} // namespace

PeerRatioReporter::PeerRatioReporter (std::string peer, std::string name, std::set<std::string> unpaired)
    : display (*benchmark::CreateDefaultDisplayReporter()),
      peerCase (std::move (peer)),
      peerName (std::move (name)),
      unpairedCases (std::move (unpaired))
{}

bool PeerRatioReporter::ReportContext (const Context& context)
{
    return display.ReportContext (context);
}

void PeerRatioReporter::ReportRuns (const std::vector<Run>& runs)
{
    for (const auto& run : runs)
    {
        recordSideBySide (run);
        const auto counter = run.counters.find (costCounter);
        const bool summary = run.run_type == Run::RT_Aggregate;
        if (! run.error_occurred && (counter == run.counters.end() || (summary && run.aggregate_name != "median")))
            continue;

        const auto& name = run.run_name.function_name;
        if (costs.count (name) == 0)
            caseOrder.push_back (name);
        auto& cost = costs[name];
        if (run.error_occurred)
            cost.error = run.error_message;
        else // a case's median comes after all its repetitions
            cost.secondsPerFrame = counter->second.value;
    }
    display.ReportRuns (runs);
}

void PeerRatioReporter::recordSideBySide (const Run& run)
{
    const auto ratio = run.counters.find (sideBySideRatioCounter);
    const bool summary = run.run_type == Run::RT_Aggregate;
    if (run.error_occurred || ratio == run.counters.end() || (summary && run.aggregate_name != "median"))
        return;

    const auto& name = run.run_name.function_name;
    const SideBySide result { ratio->second.value, run.counters.at (sideBySideOursCounter).value,
                              run.counters.at (sideBySidePeerCounter).value, tailLatency (run, oursPrefix),
                              tailLatency (run, peerPrefix) };
    // A case's median comes after all its repetitions and takes their place.
    const auto earlier = std::find_if (sideBySide.begin(), sideBySide.end(),
                                       [&name] (const auto& entry) { return entry.first == name; });
    if (earlier != sideBySide.end())
        earlier->second = result;
    else
        sideBySide.emplace_back (name, result);
}

void PeerRatioReporter::Finalize()
{
    display.Finalize();

    // The table's own stream takes the lines only when it is the console table, so that JSON or
    // CSV on standard output stays machine-readable.
    auto& out = dynamic_cast<benchmark::ConsoleReporter*> (&display) != nullptr ? display.GetOutputStream()
                                                                                : display.GetErrorStream();
    std::vector<std::pair<std::string, const Cost*>> paired;
    for (const auto& name : caseOrder)
    {
        const auto settings = name.find (settingsStart);
        if (settings == std::string::npos || name.compare (0, settings, peerCase) == 0
            || unpairedCases.count (name.substr (0, settings)) != 0)
            continue;
        const auto peer = costs.find (peerCase + name.substr (settings));
        if (peer != costs.end())
            paired.emplace_back (name, &peer->second);
    }

    // A name longer than the usual column widens it, so that the figures below one another still
    // line up.
    auto nameWidth = usualNameWidth;
    for (const auto& [name, peer] : paired)
        nameWidth = std::max (nameWidth, (int) name.size());
    for (const auto& [name, result] : sideBySide)
        nameWidth = std::max (nameWidth, (int) name.size());

    if (! paired.empty())
        out << "\nCost per frame, ours / " << peerName
            << "'s at the same sample rate, block size and input (below 1: ours is cheaper):\n";
    for (const auto& [name, peer] : paired)
        reportRatio (out, nameWidth, name, costs.at (name), *peer);

    if (sideBySide.empty())
        return;
    out << "\nThe same, timed block by block in turn, fastest time at each block position:\n";
    for (const auto& [name, result] : sideBySide)
        out << "  " << std::left << std::setw (nameWidth) << name << ' ' << std::fixed << std::setprecision (2)
            << result.ratio << std::setprecision (1) << "  (" << result.oursSecondsPerFrame * 1e9 << " ns / "
            << result.peerSecondsPerFrame * 1e9 << " ns per frame)\n";

    out << "\nThe same blocks, every one as it came, against the real-time budget (block size / sample rate):\n";
    for (const auto& [name, result] : sideBySide)
    {
        out << "  " << std::left << std::setw (nameWidth) << name << " ours: ";
        reportTailLatency (out, result.ours);
        out << "; " << peerName << ": ";
        reportTailLatency (out, result.peer);
        out << '\n';
    }
}

PeerRatioReporter::TailLatency PeerRatioReporter::tailLatency (const Run& run, const std::string& prefix)
{
    const auto counter = [&] (const char* name) { return run.counters.at (prefix + name).value; };
    return { counter (medianBudgetCounter), counter (p99BudgetCounter), counter (p999BudgetCounter),
             counter (p999OverMedianCounter) };
}

void PeerRatioReporter::reportTailLatency (std::ostream& out, const TailLatency& tail)
{
    out << std::fixed << std::setprecision (2) << "median " << tail.median * 100 << " %, p99 " << tail.p99 * 100
        << " %, p99.9 " << tail.p999 * 100 << " %, p99.9/median " << tail.p999OverMedian;
}

void PeerRatioReporter::reportRatio (std::ostream& out, int nameWidth, const std::string& name, const Cost& ours,
                                     const Cost& peer)
{
    out << "  " << std::left << std::setw (nameWidth) << name << ' ';
    if (! peer.error.empty())
        out << "not computed: " << peer.error << '\n';
    else if (! ours.error.empty())
        out << "not computed: " << ours.error << '\n';
    else
    {
        const auto oursNs = ours.secondsPerFrame * 1e9, peerNs = peer.secondsPerFrame * 1e9;
        out << std::fixed << std::setprecision (2) << oursNs / peerNs << std::setprecision (1) << "  (" << oursNs
            << " ns / " << peerNs << " ns per frame)\n";
    }
}
