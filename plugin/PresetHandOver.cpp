#include "PresetHandOver.h"

#include "ParameterTable.h"
#include "PlatePresets.h"

#include <utility>

namespace
{
float clampCutoff (float frequency)
{
    return juce::jlimit (20.0f, 20000.0f, frequency);
}
} // namespace

const char* PresetHandOver::cutParameterId (CutFilter filter)
{
    static const Parameter parameters[] = { Parameter::inHiCut, Parameter::inLoCut, Parameter::eqHiCut,
                                            Parameter::eqLoCut };
    return ParameterTable::spec (parameters[filter]).id;
}

PresetHandOver::PresetHandOver (PlateChain& chainToFeed) : chain (chainToFeed)
{
    for (auto& target : cutTargets)
        target = 20000.0f;
}

void PresetHandOver::loadPreset (int index, juce::AudioProcessorValueTreeState& parameters)
{
    requestTailClear();

    if (index < 0 || index >= PlatePresets::count)
        return;

    const auto& preset = PlatePresets::all()[(size_t) index];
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

    for (const auto& [parameter, value] : values)
        if (auto* target = parameters.getParameter (ParameterTable::spec (parameter).id))
            target->setValueNotifyingHost (target->convertTo0to1 (value));

    postEngineSettings (index);

    setCutTarget (PlateChain::inHiCut, preset.inHiCut);
    setCutTarget (PlateChain::inLoCut, preset.inLoCut);
    setCutTarget (PlateChain::eqHiCut, preset.eqHiCut);
    setCutTarget (PlateChain::eqLoCut, preset.eqLoCut);
}

void PresetHandOver::takeEngineSettingsOf (int presetIndex)
{
    requestTailClear();
    postEngineSettings (presetIndex);
}

void PresetHandOver::setCutTarget (CutFilter filter, float frequency)
{
    const auto target = clampCutoff (frequency);
    cutTargets[(size_t) filter] = target;
    if (! audioThreadMayRun)
        chain.setCutoff (filter, target);
}

void PresetHandOver::prepare (const juce::AudioProcessorValueTreeState& parameters)
{
    for (int filter = 0; filter < numCutFilters; ++filter)
    {
        const auto target = clampCutoff (parameters.getRawParameterValue (cutParameterId ((CutFilter) filter))->load());
        cutTargets[(size_t) filter] = target;
        chain.setCutoff ((CutFilter) filter, target);
    }

    audioThreadMayRun = true;
}

void PresetHandOver::applyPending()
{
    // During playback the tails fade out before they are silenced, so a preset change does not
    // click.
    const auto loads = pendingPresetLoads.exchange (0);
    if (tailClearRequested.exchange (false) || loads > 0)
        chain.clearTailsAfterFade();

    if (loads > 0)
        applyEngineSettings (pendingPreset.load(), loads);

    for (int filter = 0; filter < numCutFilters; ++filter)
        chain.setCutoff ((CutFilter) filter, cutTargets[(size_t) filter].load());
}

void PresetHandOver::requestTailClear()
{
    if (audioThreadMayRun)
        tailClearRequested = true;
    else
        chain.plateEngine().clearTails();
}

void PresetHandOver::postEngineSettings (int presetIndex)
{
    if (audioThreadMayRun)
    {
        pendingPreset = presetIndex;
        pendingPresetLoads.fetch_add (1);
    }
    else
    {
        applyEngineSettings (presetIndex, 1);
        chain.plateEngine().clearTails();
    }
}

void PresetHandOver::applyEngineSettings (int presetIndex, int loads)
{
    const auto& preset = PlatePresets::all()[(size_t) presetIndex];
    auto& engine = chain.plateEngine();
    auto& s = engine.settings;
    s.inDamp = preset.inDamp;
    s.tankDamp = preset.tankDamp;
    s.outDamp = preset.outDamp;
    s.dcCut = preset.dcCut;
    s.spinDiff = preset.spinDiff;
    s.spinLim = preset.spinLim;
    s.wander = PlatePresets::wander;

    // A plain increment: the block chain re-applies everything at its next block even when no
    // value differs, and it wraps the counter itself when it stamps a change.
    s.changeCounter += loads;
}
