#pragma once

#include <juce_core/juce_core.h>

#include <initializer_list>

// The controls that joined in the plug-in's second version, which projects saved before then
// lack: Freeze, the synced pre-delay and the gate.
inline const std::initializer_list<const char*> newerParameterIds {
    "freeze", "preDelaySync", "preDelayNote", "gateOn", "gateThreshold", "gateHold", "gateRelease",
};

// The plug-in's own state as a project from before them holds it.
inline void removeNewerParameters (juce::XmlElement& state)
{
    for (const auto* id : newerParameterIds)
        state.removeChildElement (state.getChildByAttribute ("id", id), true);
}

// A parameter's value as the plug-in's own state holds it; -1 when the state has no such value.
inline double storedValueOf (const juce::XmlElement& state, const char* id)
{
    const auto* parameter = state.getChildByAttribute ("id", id);
    return parameter != nullptr ? parameter->getDoubleAttribute ("value", -1.0) : -1.0;
}
