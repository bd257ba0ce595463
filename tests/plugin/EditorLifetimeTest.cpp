#include "PluginProcessor.h"

#include <gtest/gtest.h>

// Hosts open and close the window many times in a session; each round must give back
// everything it took (the sanitizer build reports any leak when this binary exits).
TEST (EditorLifetime, OpeningAndClosingTheEditorRepeatedlyLeavesTheProcessorWorking)
{
    SolvanePlateAudioProcessor processor;
    processor.prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> block (2, 256);
    juce::MidiBuffer midi;

    for (int round = 0; round < 40; ++round)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        EXPECT_EQ (processor.getActiveEditor(), editor.get());
        EXPECT_EQ (editor->getWidth(), 800);
        EXPECT_EQ (editor->getHeight(), 400);

        auto* page = processor.valueTreeState.getParameter ("pageNum");
        page->setValueNotifyingHost ((float) (round % 2));
        juce::Image snapshot = editor->createComponentSnapshot (editor->getLocalBounds());
        EXPECT_TRUE (snapshot.isValid());

        block.clear();
        processor.processBlock (block, midi);

        editor.reset();
        EXPECT_EQ (processor.getActiveEditor(), nullptr);
    }
}
