#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

// Undo and redo for the changes a user makes in the editor. Every control there changes its
// parameter inside a gesture (a whole drag, a typed value, a preset chosen); each gesture becomes
// one step. Host automation sets values without gestures and is not recorded. A preset choice
// writes many parameters at once, so its step restores every value as it was before.
class ParameterUndo : private juce::AudioProcessorParameter::Listener
{
public:
    explicit ParameterUndo (juce::AudioProcessor&);
    ~ParameterUndo() override;

    bool undo() { return undoManager.undo(); }
    bool redo() { return undoManager.redo(); }

private:
    void parameterValueChanged (int, float) override {}
    void parameterGestureChanged (int parameterIndex, bool gestureIsStarting) override;

    std::vector<float> currentValues() const;

    juce::AudioProcessor& processor;
    juce::UndoManager undoManager;
    std::vector<float> valuesAtGestureStart;
    int gestureParameter = -1;
};
