/*
 * Writes a factory preset's values into the parameters as a host would set them, and keeps an
 * atomic count of loads that the chain reads through loads() to fade out the old tail. Both
 * loadPreset and soundReplaced add to the count; only loadPreset also writes values.
 */
#include "PresetHandOver.h"

#include "ParameterTable.h"
#include "PlatePresets.h"

#include <utility>

void PresetHandOver::loadPreset (int index, juce::AudioProcessorValueTreeState& parameters)
{
    // Counted first, so that the block that first sees any of the preset's values also fades the
    // old tail out.
    presetLoads.fetch_add (1);

    // An index outside the table is still counted, so it only silences the tails and changes no
    // parameter.
    if (index < 0 || index >= PlatePresets::count)
        return;

    const auto& preset = PlatePresets::all()[(size_t) index];
    // Room size, width, diffusion and mod depth are scaled by 100 for their parameters, so 0.5
    // becomes 50. High damping frequency and the early and late levels are the same for every
    // preset.
    const std::pair<Parameter, float> values[] = {
        { Parameter::preDelay, preset.preDelay },
        { Parameter::decay, preset.decay },
        { Parameter::roomSize, preset.roomSize * 100.0f },
        { Parameter::width, preset.width * 100.0f },
        { Parameter::diffusion, preset.diffusion * 100.0f },
        { Parameter::modRate, preset.modRate },
        { Parameter::modDepth, preset.modDepth * 100.0f },
        { Parameter::dampingHiMult, preset.dampingHiMult },
        { Parameter::dampingLoMult, preset.dampingLoMult },
        { Parameter::dampingLoFreq, preset.dampingLoFreq },
        { Parameter::dampingHiFreq, PlatePresets::dampingHiFreq },
        { Parameter::earlySend, PlatePresets::earlySend },
        { Parameter::earlyLvl, PlatePresets::earlyLvl },
        { Parameter::lateLvl, PlatePresets::lateLvl },
        { Parameter::inHiCut, preset.inHiCut },
        { Parameter::inLoCut, preset.inLoCut },
        { Parameter::eqHiCut, preset.eqHiCut },
        { Parameter::eqLoCut, preset.eqLoCut },
    };

    // A parameter the tree does not hold is skipped.
    for (const auto& [parameter, value] : values)
        if (auto* target = parameters.getParameter (ParameterTable::spec (parameter).id))
            target->setValueNotifyingHost (target->convertTo0to1 (value));
}

void PresetHandOver::soundReplaced()
{
    presetLoads.fetch_add (1);
}
