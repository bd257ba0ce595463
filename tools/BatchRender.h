#pragma once

#include "OfflineRenderer.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <ostream>
#include <vector>

// Renders many files side by side, each from start to end on one of a few worker threads, and
// reports on the error stream: on a terminal one progress bar for the whole batch, otherwise a
// line as each file ends; then a summary with the reason for every file that failed. A file that
// fails does not stop the others. A signal (see Interruption) ends the renders under way, each
// without leaving a file behind, and starts no more.
class BatchRender
{
public:
    struct Item
    {
        juce::String input, output; // absolute paths
    };

    // Renders one item, telling its progress, and returns a warning to show with the summary, or
    // nothing. Throws std::runtime_error with the reason when the item fails. Runs on the workers,
    // several at once, so it may share nothing with them that it changes.
    using RenderOne = std::function<juce::String (const Item&, const OfflineRenderer::Progress&)>;

    BatchRender (std::vector<Item>, int jobs);

    // Throws std::runtime_error, before anything is written, when two items would be written to
    // the same file, which only the last to finish would keep, or an item's output is another
    // item's input, which would be read before or after the render replaces it.
    void refuseCollisions() const;

    // Returns whether every item was rendered.
    bool run (const RenderOne&, std::ostream& err);

    // The outputs written by run(), in the items' order.
    juce::StringArray rendered() const;

private:
    enum class State
    {
        waiting,
        rendered,
        failed
    };

    struct Outcome
    {
        State state = State::waiting;
        juce::String message; // the warning of a rendered item, the reason a failed one failed
    };

    void reportLine (size_t index, size_t finished, std::ostream& err) const;
    bool summarise (std::ostream& err) const;

    std::vector<Item> items;
    std::vector<Outcome> outcomes;
    int jobs;
};
