#include "ParameterUndo.h"
#include "PluginProcessor.h"
#include "TemporaryPresetFolder.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
struct Move
{
    juce::RangedAudioParameter& parameter;
    float from, to;
};

// Moves parameters one after another, each inside a gesture of its own, as an action that writes
// a sound through the parameters would.
class GesturesAction : public juce::UndoableAction
{
public:
    explicit GesturesAction (std::vector<Move> movesToMake) : moves (std::move (movesToMake)) {}

    bool perform() override { return apply (true); }
    bool undo() override { return apply (false); }

private:
    bool apply (bool forwards)
    {
        for (auto& move : moves)
        {
            move.parameter.beginChangeGesture();
            move.parameter.setValueNotifyingHost (move.parameter.convertTo0to1 (forwards ? move.to : move.from));
            move.parameter.endChangeGesture();
        }
        return true;
    }

    std::vector<Move> moves;
};

float plainValue (const juce::RangedAudioParameter& parameter)
{
    return parameter.convertFrom0to1 (parameter.getValue());
}
} // namespace

// An action is one step, however many gestures it makes; the step before it stays the one before.
TEST (EditorUndo, AnActionIsOneStepWhateverGesturesItMakes)
{
    const TemporaryPresetFolder presetFolder;
    SolvanePlateAudioProcessor processor;
    ParameterUndo undo (processor);
    auto& decay = *processor.valueTreeState.getParameter ("decay");
    auto& preDelay = *processor.valueTreeState.getParameter ("preDelay");
    const auto initialDecay = plainValue (decay), initialPreDelay = plainValue (preDelay);
    ASSERT_NE (juce::roundToInt (initialDecay), 2);
    ASSERT_NE (juce::roundToInt (initialPreDelay), 80);

    // A step of its own before the action.
    decay.beginChangeGesture();
    decay.setValueNotifyingHost (decay.convertTo0to1 (2.0f));
    decay.endChangeGesture();

    undo.perform (std::make_unique<GesturesAction> (
        std::vector<Move> { { decay, 2.0f, 5.0f }, { preDelay, initialPreDelay, 80.0f } }));

    struct State
    {
        float decay, preDelay;
    };
    const auto expectState = [&] (State expected)
    {
        EXPECT_NEAR (plainValue (decay), expected.decay, 1.0e-3f);
        EXPECT_NEAR (plainValue (preDelay), expected.preDelay, 1.0e-3f);
    };
    const State initial { initialDecay, initialPreDelay }, afterStep { 2.0f, initialPreDelay },
        afterAction { 5.0f, 80.0f };

    expectState (afterAction);
    ASSERT_TRUE (undo.undo());
    expectState (afterStep);
    ASSERT_TRUE (undo.undo());
    expectState (initial);
    EXPECT_FALSE (undo.undo());

    ASSERT_TRUE (undo.redo());
    expectState (afterStep);
    ASSERT_TRUE (undo.redo());
    expectState (afterAction);
    EXPECT_FALSE (undo.redo());
}
