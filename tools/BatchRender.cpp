/*
 * Renders a list of input/output items on a pool of worker threads and reports how far the batch
 * has got. refuseCollisions compares resolved paths so that no two items write one file and no
 * item writes another's input. run hands out indices through an atomic counter; each worker
 * records its item's outcome under a mutex and queues its index. Meanwhile the calling thread
 * waits on a condition variable, printing lines or driving a progress bar, then joins the workers
 * and summarises. rendered and summarise read the outcomes that run fills in.
 */
#include "BatchRender.h"

#include "Errors.h"
#include "Interruption.h"
#include "OutputTarget.h"
#include "ProgressBar.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <thread>

namespace
{
// The file that a path names once links and '..' are resolved, as a render would write it. A
// path that cannot be resolved yet, in an --output-dir still to be created, is compared as it is
// written; one that cannot be resolved at all fails its own render anyway.
juce::String placeOf (const juce::String& path)
{
    try
    {
        return OutputTarget::resolve (path).path;
    }
    catch (const std::runtime_error&)
    {
        return path;
    }
}

juce::String count (size_t number)
{
    return juce::String ((juce::int64) number);
}
} // namespace

BatchRender::BatchRender (std::vector<Item> toRender, int numJobs) : items (std::move (toRender)), jobs (numJobs) {}

void BatchRender::refuseCollisions() const
{
    // emplace keeps the first index when two items share an input.
    std::map<juce::String, size_t> readFrom;
    for (size_t index = 0; index < items.size(); ++index)
        readFrom.emplace (placeOf (items[index].input), index);

    std::map<juce::String, size_t> writtenTo;
    for (size_t index = 0; index < items.size(); ++index)
    {
        const auto& item = items[index];
        const auto place = placeOf (item.output);
        // When the place is already taken, earlier points at the first item that writes there.
        const auto [earlier, isNew] = writtenTo.emplace (place, index);
        if (! isNew)
            fail (quoted (items[earlier->second].input) + " and " + quoted (item.input) + " would both be written to "
                  + quoted (item.output) + "; render one of them on its own with -o");

        // Which of the two came first would decide what the other reads.
        const auto input = readFrom.find (place);
        // An item whose output resolves to its own input is not refused by this check.
        if (input != readFrom.end() && input->second != index)
            fail (quoted (item.input) + " would be written to " + quoted (item.output) + ", which is the input "
                  + quoted (items[input->second].input) + "; give another --output-dir");
    }
}

bool BatchRender::run (const RenderOne& renderOne, std::ostream& err)
{
    const auto total = items.size();
    // Resetting every outcome means items never taken keep the value assigned here, which
    // summarise counts as neither rendered nor failed.
    outcomes.assign (total, {});
    // Atomics let workers publish progress and the main thread sum it without the mutex; the
    // vector's size is fixed here because atomics cannot be moved.
    std::vector<std::atomic<double>> progress (total);
    std::atomic<size_t> next { 0 };

    std::mutex mutex;
    std::condition_variable changed;
    std::vector<size_t> finishedInOrder; // these three are guarded by the mutex
    size_t running = 0;

    const auto work = [&]
    {
        while (! Interruption::requested())
        {
            // fetch_add gives each index to exactly one worker, and any index past the end stops
            // that worker.
            const auto index = next.fetch_add (1);
            if (index >= total)
                break;

            Outcome outcome;
            try
            {
                outcome.message = renderOne (items[index], [&progress, index] (double done)
                                             { progress[index].store (done, std::memory_order_relaxed); });
                outcome.state = State::rendered;
            }
            catch (const std::exception& error)
            {
                outcome.state = State::failed;
                outcome.message = juce::String::fromUTF8 (error.what());
            }
            // A failed item also counts as whole, so the bar still reaches its end.
            progress[index] = 1.0;

            // The lock is taken only after rendering, so renders run in parallel.
            const std::lock_guard<std::mutex> hold (mutex);
            outcomes[index] = std::move (outcome);
            finishedInOrder.push_back (index);
            changed.notify_one();
        }
        const std::lock_guard<std::mutex> hold (mutex);
        // The main loop ends only when this count reaches zero, so each exiting worker must wake
        // it.
        --running;
        changed.notify_one();
    };

    const auto numWorkers = std::min ((size_t) jobs, total);
    std::vector<std::thread> workers;
    workers.reserve (numWorkers);
    for (size_t worker = 0; worker < numWorkers; ++worker)
    {
        try
        {
            // Counting under the lock before the thread starts ensures the thread's own decrement,
            // which needs the same lock, can never come first and wrap the unsigned count.
            const std::lock_guard<std::mutex> hold (mutex);
            ++running;
            workers.emplace_back (work);
        }
        catch (const std::system_error&)
        {
            // The system allows fewer threads than asked for: those started take on every file.
            const std::lock_guard<std::mutex> hold (mutex);
            --running;
            // With no thread started at all there is nobody to render, so the error goes to the
            // caller.
            if (workers.empty())
                throw;
            break;
        }
    }

    {
        // On a terminal only the bar shows; otherwise one line is printed per finished file.
        const auto onTerminal = ProgressBar::isTerminal (stderr);
        ProgressBar bar (stderr, {}, onTerminal);
        size_t reported = 0, failed = 0;
        std::unique_lock<std::mutex> lock (mutex);
        for (;;)
        {
            // Woken as each file ends; in between the bar moves on as the files under way do.
            changed.wait_for (lock, std::chrono::milliseconds (100),
                              [&] { return reported < finishedInOrder.size() || running == 0; });
            // Lines appear in the order files finish, numbered 1, 2, 3 by that order, not by item
            // position.
            for (; reported < finishedInOrder.size(); ++reported)
            {
                const auto index = finishedInOrder[reported];
                failed += outcomes[index].state == State::failed ? 1u : 0u;
                if (! onTerminal)
                    reportLine (index, reported + 1, err);
            }

            double done = 0;
            for (const auto& part : progress)
                done += part.load (std::memory_order_relaxed);
            bar.setLabel (count (reported) + " of " + count (total) + " files done"
                          + (failed > 0 ? ", " + count (failed) + " failed" : juce::String()));
            // Example: with 4 files, one finished and one halfway, done is 1.5 and the bar shows
            // 0.375.
            bar.update (done / (double) total);

            // Each worker queues its last index before its decrement under the same lock, so when
            // running is zero every finished file has been reported above.
            if (running == 0)
                break;
        }
    }

    // Joined only after the bar has gone out of scope.
    for (auto& worker : workers)
        worker.join();
    return summarise (err);
}

juce::StringArray BatchRender::rendered() const
{
    // Outputs are listed in item order, whatever order they finished in.
    juce::StringArray outputs;
    for (size_t index = 0; index < outcomes.size(); ++index)
        if (outcomes[index].state == State::rendered)
            outputs.add (items[index].output);
    return outputs;
}

void BatchRender::reportLine (size_t index, size_t finished, std::ostream& err) const
{
    const auto& item = items[index];
    const auto& outcome = outcomes[index];
    const auto line =
        "[" + count (finished) + "/" + count (items.size()) + "] "
        + (outcome.state == State::rendered ? "rendered " + quoted (item.input) + " as " + quoted (item.output)
                                            : "failed " + quoted (item.input) + ": " + outcome.message);
    err << programName << ": " << escapeControlCharacters (line) << std::endl;
}

bool BatchRender::summarise (std::ostream& err) const
{
    size_t rendered = 0, failed = 0;
    for (size_t index = 0; index < items.size(); ++index)
    {
        const auto& outcome = outcomes[index];
        if (outcome.state == State::rendered)
        {
            ++rendered;
            // A message on a rendered item is shown as a warning about its output.
            if (outcome.message.isNotEmpty())
                err << programName
                    << ": warning: " << escapeControlCharacters (quoted (items[index].output) + ": " + outcome.message)
                    << std::endl;
        }
        failed += outcome.state == State::failed ? 1u : 0u;
    }

    const auto total = items.size();
    // Example: 10 items with 7 rendered, 2 failed and 1 never taken give "7 of 10 files rendered,
    // 2 failed, 1 not started after the interruption:".
    auto summary = (rendered == total ? count (total) : count (rendered) + " of " + count (total)) + " files rendered";
    if (failed > 0)
        summary << ", " << count (failed) << " failed";
    if (rendered + failed < total)
        summary << ", " << count (total - rendered - failed) << " not started after the interruption";
    // The colon appears only when the list of failures follows.
    err << programName << ": " << summary << (failed > 0 ? ":" : "") << std::endl;

    for (size_t index = 0; index < items.size(); ++index)
        if (outcomes[index].state == State::failed)
            err << "  " << escapeControlCharacters (quoted (items[index].input) + ": " + outcomes[index].message)
                << std::endl;
    // True only when every item rendered, so an interruption or any failure makes it false.
    return rendered == total;
}
