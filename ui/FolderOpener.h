#pragma once

#include <juce_events/juce_events.h>

#include <functional>
#include <memory>
#include <vector>

// Shows a folder in the desktop's file manager, creating it first if need be. On Linux that is
// xdg-open with the path as its one argument: no shell reads the path, so no character in it can
// do harm. Each opener is watched until it ends, so that none is left as a zombie, and one that
// fails is reported with the path, which the user can then open by hand.
class FolderOpener : private juce::Timer
{
public:
    // The program and any arguments the folder's path follows; empty for the system's own way,
    // which elsewhere than Linux is the only one.
    static juce::StringArray defaultCommand();

    explicit FolderOpener (juce::StringArray command = defaultCommand());

    // Fails when the folder cannot be created or the opener cannot be started.
    juce::Result open (const juce::File& folder);

    // An opener that started but did not succeed, with what to tell the user.
    std::function<void (const juce::String& message)> onFailure;

private:
    struct Running
    {
        juce::File folder;
        std::unique_ptr<juce::ChildProcess> process;
    };

    void timerCallback() override;

    juce::StringArray command;
    std::vector<Running> running;
};
