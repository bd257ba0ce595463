#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <vector>

// Undo and redo for the changes a user makes in the editor. Every control there changes its
// parameter inside a gesture (a whole drag, a typed value, a preset chosen); each gesture becomes
// one step. Host automation sets values without gestures and is not recorded. A preset choice
// writes many parameters at once, so its step restores every value as it was before. Changes that
// are more than parameter values (a user preset loaded, a side of the comparison chosen) are
// actions of their own, each one step.
class ParameterUndo : private juce::AudioProcessorParameter::Listener
{
public:
    explicit ParameterUndo (juce::AudioProcessor&);
    ~ParameterUndo() override;

    bool undo() { return undoManager.undo(); }
    bool redo() { return undoManager.redo(); }

    // Performs `action` as a step of its own. The parameter changes and gestures it causes belong
    // to it: they make no steps besides.
    void perform (std::unique_ptr<juce::UndoableAction> action);

private:
    void parameterValueChanged (int, float) override {}
    void parameterGestureChanged (int parameterIndex, bool gestureIsStarting) override;

    std::vector<float> currentValues() const;

    juce::AudioProcessor& processor;
    juce::UndoManager undoManager;
    std::vector<float> valuesAtGestureStart;
    int gestureParameter = -1;
    bool performingAction = false;
};
