/*
 * Drives one processor from three threads at once: an audio thread playing blocks of noise, an
 * automation thread moving the preset choice and the four cut parameters, and a session thread
 * saving and restoring state. A shared counter holds all three at a start line, and the audio
 * thread's finish flag ends the other two loops. The counters each thread keeps are read only
 * after every join.
 */
#include "PluginProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

// Hosts call processBlock on the audio thread while automation, the editor and state saves run
// on others. Built with ThreadSanitizer this shows any unsynchronised hand-over between them;
// in any build it shows that the audio stays finite while presets and cuts change under it.
TEST (Concurrency, AudioStaysFiniteWhilePresetsCutsAndStateChangeOnOtherThreads)
{
    constexpr int blockSize = 128;
    constexpr int blocksToPlay = 3000;

    SolvanePlateAudioProcessor processor;
    processor.prepareToPlay (48000.0, blockSize);

    auto& state = processor.valueTreeState;
    auto* algorithm = state.getParameter ("verbAlgo");
    juce::RangedAudioParameter* cuts[] = {
        state.getParameter ("inHiCut"),
        state.getParameter ("inLoCut"),
        state.getParameter ("eqHiCut"),
        state.getParameter ("eqLoCut"),
    };

    // Each thread adds one on arrival; the 3 in waitForEveryone must match the number of threads
    // started, or the start line never opens.
    std::atomic<int> threadsReady { 0 };
    std::atomic<bool> audioFinished { false };
    std::atomic<int> presetChanges { 0 }, restores { 0 }, nonFiniteSamples { 0 };

    const auto waitForEveryone = [&threadsReady]
    {
        ++threadsReady;
        while (threadsReady.load() < 3)
            std::this_thread::yield();
    };

    std::thread audio (
        [&]
        {
            waitForEveryone();
            juce::Random random (11);
            juce::AudioBuffer<float> buffer (2, blockSize);
            juce::MidiBuffer midi;
            for (int block = 0; block < blocksToPlay; ++block)
            {
                // Fresh noise from -0.5 up to 0.5 for each block, because processBlock overwrote
                // the last one in place.
                for (int channel = 0; channel < 2; ++channel)
                    for (int i = 0; i < blockSize; ++i)
                        buffer.setSample (channel, i, random.nextFloat() - 0.5f);

                processor.processBlock (buffer, midi);

                for (int channel = 0; channel < 2; ++channel)
                    for (int i = 0; i < blockSize; ++i)
                        if (! std::isfinite (buffer.getSample (channel, i)))
                            ++nonFiniteSamples;
            }
            audioFinished = true;
        });

    std::thread automation (
        [&]
        {
            waitForEveryone();
            juce::Random random (12);
            while (! audioFinished)
            {
                // nextInt (27) gives a whole number from 0 to 26, converted to normalised form
                // before it is set; each cut gets a normalised value from 0 up to 1.
                algorithm->setValueNotifyingHost (algorithm->convertTo0to1 ((float) random.nextInt (27)));
                ++presetChanges;
                for (auto* cut : cuts)
                    cut->setValueNotifyingHost (random.nextFloat());
                std::this_thread::yield();
            }
        });

    std::thread session (
        [&]
        {
            waitForEveryone();
            juce::MemoryBlock previous;
            processor.getStateInformation (previous);
            while (! audioFinished)
            {
                juce::MemoryBlock current;
                processor.getStateInformation (current);
                // Restores the snapshot taken one pass earlier, so the state swings between two
                // recent saves; the first pass restores the state from before playback.
                processor.setStateInformation (previous.getData(), (int) previous.getSize());
                previous = current;
                ++restores;
                std::this_thread::yield();
            }
        });

    // The lambdas capture locals by reference, so every thread is joined before the checks read
    // them.
    audio.join();
    automation.join();
    session.join();

    EXPECT_EQ (nonFiniteSamples.load(), 0);
    // Both other threads really ran alongside the audio.
    EXPECT_GT (presetChanges.load(), 0);
    EXPECT_GT (restores.load(), 0);
}
