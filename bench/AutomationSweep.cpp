#include "AutomationSweep.h"

#include <cmath>

AutomationSweep::AutomationSweep (ProcessorUnderLoad& load)
    : step (juce::MathConstants<float>::twoPi * (float) load.getBlockSize() / (float) load.getSampleRate())
{
    for (auto* parameter : load.plugin().getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
            ranged->getParameterID() != "verbAlgo")
            automated.push_back (ranged);
}

void AutomationSweep::advance()
{
    for (size_t i = 0; i < automated.size(); ++i)
        automated[i]->setValueNotifyingHost (0.5f + 0.5f * std::sin (phase + (float) i));
    phase = std::fmod (phase + step, juce::MathConstants<float>::twoPi);
}
