#pragma once

#include "PluginPaths.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>

#include <memory>

// An instance of the built VST3 bundle, scanned and instantiated the way a DAW does it; null if
// the bundle holds no single plug-in.
inline std::unique_ptr<juce::AudioPluginInstance> createHostedVst3 (double sampleRate, int blockSize)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, SOLVANE_VST3_BUNDLE);
    if (found.size() != 1)
        return {};

    juce::String error;
    return format.createInstanceFromDescription (*found[0], sampleRate, blockSize, error);
}

// The plug-in's own VST3 component behind a JUCE-hosted instance, for calls that must reach the
// plug-in exactly as a host makes them.
inline Steinberg::Vst::IComponent& componentOf (juce::AudioPluginInstance& instance)
{
    struct Visitor : juce::ExtensionsVisitor
    {
        void visitVST3Client (const VST3Client& client) override { component = client.getIComponentPtr(); }
        Steinberg::Vst::IComponent* component = nullptr;
    } visitor;

    instance.getExtensions (visitor);
    return *visitor.component;
}
