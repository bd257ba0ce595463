#pragma once

#include "PluginPaths.h"

#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/patch/patch.h>
#include <lv2/state/state.h>
#include <lv2/time/time.h>
#include <lv2/urid/urid.h>

#include <dlfcn.h>

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

// The built LV2 binary, instantiated the way an LV2 host does it, with the features that JUCE's
// LV2 wrapper asks for and its ports in the order that the bundle declares them: the audio
// inputs and outputs, then the event input and output, latency, free-wheeling and enabled.
class HostedLv2
{
public:
    static constexpr int numChannels = 2;

    HostedLv2 (double sampleRate, int maxBlockSize) : blockLength (maxBlockSize)
    {
        // Like most hosts, the library stays loaded until the process ends.
        auto* library = dlopen (SOLVANE_LV2_BINARY, RTLD_NOW | RTLD_LOCAL);
        auto* entry = library != nullptr ? (LV2_Descriptor_Function) dlsym (library, "lv2_descriptor") : nullptr;
        descriptor = entry != nullptr ? entry (0) : nullptr;
        if (descriptor == nullptr)
            return;

        const LV2_Options_Option options[] = {
            { LV2_OPTIONS_INSTANCE, 0, map (LV2_BUF_SIZE__maxBlockLength), sizeof (blockLength), map (LV2_ATOM__Int),
              &blockLength },
            { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr },
        };
        const LV2_Feature mapFeature { LV2_URID__map, &urids };
        const LV2_Feature boundedFeature { LV2_BUF_SIZE__boundedBlockLength, nullptr };
        const LV2_Feature optionsFeature { LV2_OPTIONS__options, const_cast<LV2_Options_Option*> (options) };
        const LV2_Feature* features[] = { &mapFeature, &boundedFeature, &optionsFeature, nullptr };

        handle = descriptor->instantiate (descriptor, sampleRate, SOLVANE_LV2_BUNDLE, features);
        if (handle == nullptr)
            return;

        state = static_cast<const LV2_State_Interface*> (descriptor->extension_data (LV2_STATE__interface));

        uint32_t port = 0;
        for (auto& channel : inputs)
            descriptor->connect_port (handle, port++, channel.data());
        for (auto& channel : outputs)
            descriptor->connect_port (handle, port++, channel.data());
        descriptor->connect_port (handle, port++, eventsIn.data());
        descriptor->connect_port (handle, port++, eventsOut.data());
        descriptor->connect_port (handle, port++, &latency);
        descriptor->connect_port (handle, port++, &freeWheeling);
        descriptor->connect_port (handle, port++, &enabled);

        lv2_atom_forge_init (&forge, &urids);
        beginEvents();
        descriptor->activate (handle);
    }

    ~HostedLv2()
    {
        if (handle != nullptr)
        {
            descriptor->deactivate (handle);
            descriptor->cleanup (handle);
        }
    }

    HostedLv2 (const HostedLv2&) = delete;
    HostedLv2& operator= (const HostedLv2&) = delete;

    bool isLoaded() const { return handle != nullptr && state != nullptr; }

    LV2_URID map (const std::string& uri)
    {
        for (size_t i = 0; i < uriList.size(); ++i)
            if (uriList[i] == uri)
                return (LV2_URID) i + 1;
        uriList.push_back (uri);
        return (LV2_URID) uriList.size();
    }

    // Starts the event input of the next block; setParameter adds to it.
    void beginEvents()
    {
        lv2_atom_forge_set_buffer (&forge, reinterpret_cast<uint8_t*> (eventsIn.data()), sizeof (eventsIn));
        lv2_atom_forge_sequence_head (&forge, &sequenceFrame, 0);
    }

    // A patch:Set of the parameter with the given LV2 URID to a plain value, as hosts automate.
    void setParameter (LV2_URID parameter, float value)
    {
        LV2_Atom_Forge_Frame objectFrame;
        lv2_atom_forge_frame_time (&forge, 0);
        lv2_atom_forge_object (&forge, &objectFrame, 0, patchSet);
        lv2_atom_forge_key (&forge, patchProperty);
        lv2_atom_forge_urid (&forge, parameter);
        lv2_atom_forge_key (&forge, patchValue);
        lv2_atom_forge_float (&forge, value);
        lv2_atom_forge_pop (&forge, &objectFrame);
    }

    // A time:Position of a rolling transport at `bpm`, as hosts send when their transport moves.
    void tellTransport (float bpm)
    {
        LV2_Atom_Forge_Frame objectFrame;
        lv2_atom_forge_frame_time (&forge, 0);
        lv2_atom_forge_object (&forge, &objectFrame, 0, map (LV2_TIME__Position));
        lv2_atom_forge_key (&forge, map (LV2_TIME__speed));
        lv2_atom_forge_float (&forge, 1.0f);
        lv2_atom_forge_key (&forge, map (LV2_TIME__beatsPerMinute));
        lv2_atom_forge_float (&forge, bpm);
        lv2_atom_forge_pop (&forge, &objectFrame);
    }

    // A patch:Get of every parameter, as Ardour asks when it shows the plug-in's controls.
    void getAllParameters()
    {
        LV2_Atom_Forge_Frame objectFrame;
        lv2_atom_forge_frame_time (&forge, 0);
        lv2_atom_forge_object (&forge, &objectFrame, 0, patchGet);
        lv2_atom_forge_pop (&forge, &objectFrame);
    }

    // Processes one block of the input signal with the events added since beginEvents, and
    // starts the events of the next one. The values the plug-in reports in its output are kept.
    void run (uint32_t numSamples)
    {
        lv2_atom_forge_pop (&forge, &sequenceFrame);
        auto* out = reinterpret_cast<LV2_Atom*> (eventsOut.data());
        out->size = (uint32_t) (sizeof (eventsOut) - sizeof (LV2_Atom));
        out->type = 0;
        descriptor->run (handle, numSamples);
        readReportedValues();
        beginEvents();
    }

    std::vector<float>& input (int channel) { return inputs[(size_t) channel]; }
    std::vector<float>& output (int channel) { return outputs[(size_t) channel]; }

    // The plain values the plug-in has reported through patch:Set since the last call, by URID.
    std::map<LV2_URID, float> takeReportedValues() { return std::exchange (reported, {}); }

    // The state as the plug-in stores it in a session: the one string it saves.
    std::string save()
    {
        std::string saved;
        state->save (
            handle,
            [] (LV2_State_Handle destination, uint32_t, const void* value, size_t size, uint32_t, uint32_t)
            {
                static_cast<std::string*> (destination)->assign (static_cast<const char*> (value), size);
                return LV2_STATE_SUCCESS;
            },
            &saved, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, nullptr);
        return saved;
    }

    // Hands a stored string back as the plug-in's state string, the way a host restores a session.
    LV2_State_Status restore (const std::string& stored)
    {
        return restoreProperty (":StateString", LV2_ATOM__String, stored.data(), stored.size());
    }

    // Loads one of the bundle's presets, whose state is the program's index.
    LV2_State_Status restoreProgram (int32_t program)
    {
        return restoreProperty (":Program", LV2_ATOM__Int, &program, sizeof (program));
    }

private:
    LV2_State_Status restoreProperty (const char* keySuffix, const char* typeUri, const void* value, size_t size)
    {
        struct Source
        {
            const void* value;
            size_t size;
            LV2_URID key, type;
        } source { value, size, map (std::string (SOLVANE_LV2_URI) + keySuffix), map (typeUri) };

        return state->restore (
            handle,
            [] (LV2_State_Handle from, uint32_t key, size_t* size, uint32_t* type, uint32_t* flags) -> const void*
            {
                const auto& s = *static_cast<const Source*> (from);
                if (key != s.key)
                    return nullptr;
                *size = s.size;
                *type = s.type;
                *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
                return s.value;
            },
            &source, 0, nullptr);
    }

    void readReportedValues()
    {
        const auto* sequence = reinterpret_cast<const LV2_Atom_Sequence*> (eventsOut.data());
        if (sequence->atom.type != sequenceType)
            return;

        LV2_ATOM_SEQUENCE_FOREACH (sequence, event)
        {
            if (event->body.type != objectType)
                continue;

            const auto* object = reinterpret_cast<const LV2_Atom_Object*> (&event->body);
            if (object->body.otype != patchSet)
                continue;

            const LV2_Atom* property = nullptr;
            const LV2_Atom* value = nullptr;
            lv2_atom_object_get (object, patchProperty, &property, patchValue, &value, 0);
            if (property != nullptr && property->type == uridType && value != nullptr && value->type == floatType)
                reported[reinterpret_cast<const LV2_Atom_URID*> (property)->body] =
                    reinterpret_cast<const LV2_Atom_Float*> (value)->body;
        }
    }

    static LV2_URID mapUri (LV2_URID_Map_Handle self, const char* uri)
    {
        return static_cast<HostedLv2*> (self)->map (uri);
    }

    int32_t blockLength;
    std::vector<std::string> uriList;
    LV2_URID_Map urids { this, mapUri };
    const LV2_Descriptor* descriptor = nullptr;
    LV2_Handle handle = nullptr;
    const LV2_State_Interface* state = nullptr;

    std::array<std::vector<float>, numChannels> inputs { std::vector<float> ((size_t) blockLength),
                                                         std::vector<float> ((size_t) blockLength) };
    std::array<std::vector<float>, numChannels> outputs { std::vector<float> ((size_t) blockLength),
                                                          std::vector<float> ((size_t) blockLength) };
    alignas (8) std::array<char, 65536> eventsIn {};
    alignas (8) std::array<char, 65536> eventsOut {};
    float latency = 0.0f, freeWheeling = 0.0f, enabled = 1.0f;

    LV2_Atom_Forge forge;
    LV2_Atom_Forge_Frame sequenceFrame;
    const LV2_URID patchSet = map (LV2_PATCH__Set);
    const LV2_URID patchGet = map (LV2_PATCH__Get);
    const LV2_URID sequenceType = map (LV2_ATOM__Sequence);
    const LV2_URID objectType = map (LV2_ATOM__Object);
    const LV2_URID uridType = map (LV2_ATOM__URID);
    const LV2_URID floatType = map (LV2_ATOM__Float);
    std::map<LV2_URID, float> reported;
    const LV2_URID patchProperty = map (LV2_PATCH__property);
    const LV2_URID patchValue = map (LV2_PATCH__value);
};
