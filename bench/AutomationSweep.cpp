#include "AutomationSweep.h"

#include <cmath>

namespace
{
juce::StringArray everyParameterButPresetChoice (ProcessorUnderLoad& load)
{
    juce::StringArray ids;
    for (auto* parameter : load.plugin().getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
            ranged->getParameterID() != "verbAlgo")
            ids.add (ranged->getParameterID());
    return ids;
}
} // namespace

AutomationSweep::AutomationSweep (ProcessorUnderLoad& load)
    : AutomationSweep (load, everyParameterButPresetChoice (load))
{}

AutomationSweep::AutomationSweep (ProcessorUnderLoad& load, const juce::StringArray& parameterIds)
    : step (juce::MathConstants<float>::twoPi * (float) load.getBlockSize() / (float) load.getSampleRate())
{
    for (const auto& id : parameterIds)
    {
        auto* parameter = load.plugin().valueTreeState.getParameter (id);
        jassert (parameter != nullptr);
        automated.push_back (parameter);
    }
}

void AutomationSweep::advance()
{
    for (size_t i = 0; i < automated.size(); ++i)
        automated[i]->setValueNotifyingHost (0.5f + 0.5f * std::sin (phase + (float) i));
    phase = std::fmod (phase + step, juce::MathConstants<float>::twoPi);
}
