/*
 * Sets up Interruption before any work, turns the arguments after the program's own name into
 * UTF-8 strings, runs the command on standard output and error, and returns its exit code.
 */
#include "Interruption.h"
#include "RenderCommand.h"

#include <juce_events/juce_events.h>

#include <iostream>

int main (int argc, char* argv[])
{
    // The processor's parameter state uses JUCE's message-thread services.
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;

    Interruption::catchSignals();

    juce::StringArray arguments;
    for (int i = 1; i < argc; ++i)
        arguments.add (juce::CharPointer_UTF8 (argv[i]));

    const auto status = RenderCommand (std::cout, std::cerr).run (arguments);
    Interruption::endBySignalIfRequested();
    return status;
}
