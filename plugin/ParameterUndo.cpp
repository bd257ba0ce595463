#include "ParameterUndo.h"

namespace
{
// Puts the parameters a step changed at the given normalised values, the one the gesture was on
// first: when that is the preset choice, it loads its preset before the others take their
// values. Parameters the step left alone keep whatever they have now.
class RestoreValues : public juce::UndoableAction
{
public:
    RestoreValues (juce::AudioProcessor& p, int changed, std::vector<float> valuesBefore,
                   std::vector<float> valuesAfter)
        : processor (p), changedParameter (changed), before (std::move (valuesBefore)), after (std::move (valuesAfter))
    {}

    bool perform() override { return apply (after); }
    bool undo() override { return apply (before); }

private:
    bool apply (const std::vector<float>& values)
    {
        const auto& parameters = processor.getParameters();
        const auto set = [&] (int index)
        {
            auto* parameter = parameters[index];
            if (parameter->getValue() != values[(size_t) index])
            {
                parameter->beginChangeGesture();
                parameter->setValueNotifyingHost (values[(size_t) index]);
                parameter->endChangeGesture();
            }
        };

        set (changedParameter);
        for (int index = 0; index < parameters.size(); ++index)
            if (index != changedParameter && before[(size_t) index] != after[(size_t) index])
                set (index);
        return true;
    }

    juce::AudioProcessor& processor;
    int changedParameter;
    std::vector<float> before, after;
};
} // namespace

ParameterUndo::ParameterUndo (juce::AudioProcessor& p) : processor (p)
{
    for (auto* parameter : processor.getParameters())
        parameter->addListener (this);
}

ParameterUndo::~ParameterUndo()
{
    for (auto* parameter : processor.getParameters())
        parameter->removeListener (this);
}

std::vector<float> ParameterUndo::currentValues() const
{
    std::vector<float> values;
    for (auto* parameter : processor.getParameters())
        values.push_back (parameter->getValue());
    return values;
}

void ParameterUndo::perform (std::unique_ptr<juce::UndoableAction> action)
{
    const juce::ScopedValueSetter<bool> performing (performingAction, true);
    undoManager.beginNewTransaction();
    undoManager.perform (action.release());
}

void ParameterUndo::parameterGestureChanged (int parameterIndex, bool gestureIsStarting)
{
    // Restoring a step or performing an action sets values inside gestures of its own; those are
    // not new steps. Gestures from other threads are the host's own.
    if (performingAction || undoManager.isPerformingUndoRedo() || ! juce::MessageManager::existsAndIsCurrentThread())
        return;

    if (gestureIsStarting)
    {
        if (gestureParameter < 0)
        {
            gestureParameter = parameterIndex;
            valuesAtGestureStart = currentValues();
        }
        return;
    }

    if (parameterIndex != gestureParameter)
        return;

    gestureParameter = -1;
    auto valuesNow = currentValues();
    if (valuesNow == valuesAtGestureStart)
        return;

    undoManager.beginNewTransaction();
    undoManager.perform (
        new RestoreValues (processor, parameterIndex, std::move (valuesAtGestureStart), std::move (valuesNow)));
}
