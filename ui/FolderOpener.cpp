/*
 * Opens a folder in the desktop's file manager, either through the system's own handler or by
 * starting the configured command as a child process with the path as its last argument. Started
 * processes are kept in running and polled on a timer until they end, and a non-zero exit is
 * passed to onFailure.
 */
#include "FolderOpener.h"

namespace
{
constexpr int pollMilliseconds = 250;

juce::String couldNotOpen (const juce::File& folder)
{
    return "Could not open a file manager. The folder is " + folder.getFullPathName();
}
} // namespace

juce::StringArray FolderOpener::defaultCommand()
{
#if JUCE_LINUX || JUCE_BSD
    return { "xdg-open" };
#else
    return {};
#endif
}

FolderOpener::FolderOpener (juce::StringArray commandToRun) : command (std::move (commandToRun)) {}

juce::Result FolderOpener::open (const juce::File& folder)
{
    // createDirectory succeeds for a folder that already exists, so only a real failure stops
    // here.
    if (const auto created = folder.createDirectory(); created.failed())
        return juce::Result::fail ("Could not create the folder " + folder.getFullPathName() + ": "
                                   + created.getErrorMessage());

    // With no command the system opener is used, and nothing is watched.
    if (command.isEmpty())
        return folder.startAsProcess() ? juce::Result::ok() : juce::Result::fail (couldNotOpen (folder));

    auto arguments = command;
    arguments.add (folder.getFullPathName());
    auto process = std::make_unique<juce::ChildProcess>();
    if (! process->start (arguments, 0))
        return juce::Result::fail (couldNotOpen (folder));

    // Keeping the process in running lets the timer collect its exit. startTimer restarts the
    // timer on each open.
    running.push_back ({ folder, std::move (process) });
    startTimer (pollMilliseconds);
    return juce::Result::ok();
}

void FolderOpener::timerCallback()
{
    // Asking whether a process still runs also collects the exit of one that has ended.
    std::vector<juce::File> failed;
    for (auto it = running.begin(); it != running.end();)
    {
        if (it->process->isRunning())
        {
            ++it;
            continue;
        }

        if (it->process->getExitCode() != 0)
            failed.push_back (it->folder);
        it = running.erase (it);
    }

    if (running.empty())
        stopTimer();

    // Told last: what the owner does about it may open another folder.
    for (const auto& folder : failed)
        if (onFailure != nullptr)
            onFailure (couldNotOpen (folder));
}
