#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

// JUCE objects such as the parameter state start timers and post messages, so every test
// binary that touches them runs with JUCE initialised on the main thread.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    return RUN_ALL_TESTS();
}
